/*
 * Ties a vehicle module to the vehicle above it in the scene. Awake looks the vehicle up through
 * CarController, which on a first hit passes it to Register; Register remembers it and hands the
 * module to RegisterWith, which files it with the vehicle by dynamic type. The vehicle, settings
 * and scene manager references are filled on first use and kept in transient caches. A vehicle
 * must be found before anything can be filed, and a module without one is disabled, apart from a
 * few kinds that Awake lets stand alone.
 */
#include "vexa/core/vehicle/VEXA_Component.h"

#include <algorithm>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_ChangableWheels.h"
#include "vexa/core/assets/VEXA_GroundMaterials.h"
#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/detail/cached.h"
#include "vexa/core/detail/module_search.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Clutch.h"
#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_AeroDynamics.h"
#include "vexa/core/modules/VEXA_FuelTank.h"
#include "vexa/core/modules/VEXA_Limiter.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/modules/VEXA_TrailerAttacher.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_Modules.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/cameras/VEXA_Exterior_Cameras.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_BodyTilt.h"
#include "vexa/effects/VEXA_Exhausts.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/effects/VEXA_Lod.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/effects/VEXA_WheelSlipParticles.h"
#include "vexa/effects/VEXA_Visual_Dashboard.h"
#include "vexa/effects/VEXA_WheelBlur.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/unit_work.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/ui/VEXA_Customizer.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "vexa/wheels/VEXA_WheelSolver.h"

namespace QuorvaneGames {

// A null vehicle clears the cache, so CarController searches the parents and registers on success;
// Register then runs a second time with the same vehicle, or logs and disables when the search
// found none.
void VEXA_Component::Initialize(VEXA_CarController* vehicle) {
  carController_.get() = platform::Ref<VEXA_CarController>(vehicle);
  Register(CarController(), this);
}

// A filled cache returns at once without registering, so filing happens only on the call that
// finds the vehicle. A failed search is not remembered and runs again on the next call.
VEXA_CarController* VEXA_Component::CarController() {
  if (VEXA_CarController* present = carController_->get()) return present;
  VEXA_CarController* found = GetComponentInParent<VEXA_CarController>(true);
  // Stored before Register runs, so a nested CarController call during filing reads the cache
  // instead of searching and registering again.
  carController_.get() = platform::Ref<VEXA_CarController>(found);
  if (found != nullptr) Register(found, this);
  return found;
}

// Only swaps the cached reference: nothing is filed with the new vehicle, and null makes the next
// CarController call search the parents again.
void VEXA_Component::SetCarController(VEXA_CarController* value) {
  carController_.get() = platform::Ref<VEXA_CarController>(value);
}

VEXA_Settings* VEXA_Component::VEXASettings() {
  return detail::Cached(settings_, &VEXA_RuntimeSettings::VEXASettingsInstance);
}

VEXA_GroundMaterials* VEXA_Component::VEXAGroundMaterials() {
  return detail::Cached(groundMaterials_, &VEXA_RuntimeSettings::VEXAGroundMaterialsInstance);
}

VEXA_ChangableWheels* VEXA_Component::VEXAChangableWheels() {
  return detail::Cached(changableWheels_, &VEXA_RuntimeSettings::VEXAChangableWheelsInstance);
}

VEXA_SceneManager* VEXA_Component::VEXASceneManager() {
  if (!platform::UnitWork::InsideUnit())
    return detail::Cached(sceneManager_, &VEXA_Singleton<VEXA_SceneManager>::Instance);
  // Inside a unit a missing manager is made on the main thread; until then
  // the step goes without it.
  VEXA_SceneManager* present = detail::Cached(sceneManager_, &VEXA_Singleton<VEXA_SceneManager>::Existing);
  // Posted on every call that still finds no manager, so callers inside a unit must accept null.
  if (present == nullptr) platform::UnitWork::OnMainThread([] { VEXA_Singleton<VEXA_SceneManager>::Instance(); });
  return present;
}

void VEXA_Component::Register(VEXA_CarController* carController, IVEXA_Component* component) {
  // A cross-cast from the interface to the scene component; it gives null for a null argument or
  // an implementer that is not a platform::Component.
  auto* registering = dynamic_cast<platform::Component*>(component);
  if (carController == nullptr) {
    const platform::Component& named = registering != nullptr ? *registering : *this;
    platform::Debug::LogError("This component named " + named.ToString() +
                                  " is missing VEXA_CarController on parent. Be sure this component is a child "
                                  "object of the VEXA_CarController!",
                              this);
    // This object is switched off, even when `component` is a different one.
    SetEnabled(false);
    return;
  }
  carController_.get() = platform::Ref<VEXA_CarController>(carController);
  if (registering == nullptr) return;

  RegisterWith(*carController, *registering);
}

namespace {

// Caches the module in the slot when it is a T; true when it is.
template <class T>
bool CacheAs(detail::ModuleSlot<T>& slot, platform::Component& module) {
  T* typed = dynamic_cast<T*>(&module);
  if (typed != nullptr) slot.Set(platform::Ref<T>(typed));
  return typed != nullptr;
}

template <class T>
bool IsA(platform::Component& module) {
  return dynamic_cast<T*>(&module) != nullptr;
}

}  // namespace

// The first kind the module is (or derives from), in this order, decides:
// a kind the root caches one of is cached; a differential collects the
// differentials again; an axle joins the axle manager; a lamp joins the lamp
// set; an add-on goes into the add-on container. A module that needs a
// manager the vehicle lacks disables itself.
void VEXA_Component::RegisterWith(VEXA_CarController& car, platform::Component& c) {
  auto& m = *car.modules_;
  // Files an add-on in the container's slot for T. It returns true on a type match even when the
  // container is missing, so the chain of tests still stops there.
  auto addOn = [&]<class T>(detail::ModuleSlot<T> VEXA_OtherAddons::AddOnSlots::*member) {
    T* typed = dynamic_cast<T*>(&c);
    if (typed == nullptr) return false;
    if (platform::Ref<VEXA_OtherAddons> container = car.OtherAddonsManager())
      ((*container->addOns_).*member).Set(platform::Ref<T>(typed));
    else
      SetEnabled(false);
    return true;
  };
  using Slots = VEXA_OtherAddons::AddOnSlots;

  if (CacheAs(m.engine, c) || CacheAs(m.clutch, c) || CacheAs(m.gearbox, c)) return;
  if (IsA<VEXA_Differential>(c)) {
    car.UpdateDifferentials();
    return;
  }
  if (CacheAs(m.axleManager, c)) return;
  if (auto* axle = dynamic_cast<VEXA_Axle*>(&c)) {
    platform::Ref<VEXA_Axles> manager = car.AxleManager();
    if (!manager) {
      SetEnabled(false);
      return;
    }
    const platform::Ref<VEXA_Axle> ref(axle);
    auto& axles = manager->Axles;
    // The same axle can register more than once, for example through Initialize with null, so it
    // is added only when absent.
    if (std::find(axles.begin(), axles.end(), ref) == axles.end()) axles.push_back(ref);
    return;
  }
  // Wheel colliders leave the vehicle's caches untouched, and returning here spares them the
  // remaining casts.
  if (IsA<VEXA_WheelCollider>(c)) return;
  if (CacheAs(m.wheelSolver, c) || CacheAs(m.aeroDynamics, c) || CacheAs(m.audio, c) || CacheAs(m.inputs, c) ||
      CacheAs(m.lights, c))
    return;
  if (IsA<VEXA_Light>(c)) {
    // JoinLampSet is virtual, so the lamp's own override runs. The cast is unchecked and relies on
    // VEXA_Light deriving from VEXA_Component.
    if (car.Lights()) static_cast<VEXA_Component&>(c).JoinLampSet();
    return;
  }
  if (CacheAs(m.stability, c) || CacheAs(m.damage, c) || CacheAs(m.damageMechanics, c) ||
      CacheAs(m.deformationSolver, c) || CacheAs(m.particles, c) || CacheAs(m.customizer, c) || CacheAs(m.lod, c))
    return;
  if (addOn(&Slots::recorder)) return;
  if (CacheAs(m.modulesManager, c) || CacheAs(m.otherAddonsManager, c)) return;
  // A module that matches none of these kinds either leaves the vehicle unchanged.
  if (addOn(&Slots::exhausts) || addOn(&Slots::limiter) || addOn(&Slots::nos) || addOn(&Slots::trailAttacher) ||
      addOn(&Slots::dashboard) || addOn(&Slots::exteriorCameras) || addOn(&Slots::ai) || addOn(&Slots::wheelBlur) ||
      addOn(&Slots::fuelTank) || addOn(&Slots::bodyTilt))
    return;
}

// Enable and disable share one path, so a reload override that needs to know the direction has to
// read the state itself.
void VEXA_Component::CheckOnEnableDisable() { ReloadOnEnableDisable(); }

void VEXA_Component::Awake() {
  // The lookup also registers the module when the cache was empty, so a subclass that skips this
  // base hook may never be filed.
  if (CarController() != nullptr) return;
  // Lamps, trailer hitches and wheel-slip particles may live outside a vehicle.
  const platform::Object& self = *this;
  if (detail::IsExactly<VEXA_Light>(self) || detail::IsExactly<VEXA_TrailerAttacher>(self) ||
      detail::IsExactly<VEXA_WheelSlipParticles>(self))
    return;
  platform::Debug::LogError(
      "Couldn't find VEXA_CarController in parent, this component named " + gameObject().name() + " is disabled!",
      this);
  SetEnabled(false);
}

void VEXA_Component::Start() {}

void VEXA_Component::OnEnable() { CheckOnEnableDisable(); }

void VEXA_Component::OnDisable() { CheckOnEnableDisable(); }

}  // namespace QuorvaneGames
