/*
 * Ties a module to its VEXA_CarController and gives it access to the shared runtime assets. A
 * module gets its vehicle either through Initialize or when CarController() searches the parents,
 * as Awake does, and a vehicle found either way leads to Register. Register walks an ordered rule
 * table, and the first rule whose type matches decides what the vehicle does with the module: fill
 * a slot, collect the differentials again, or add it to the axle list or the add-on container. The
 * same module can pass through Register more than once, so the axle step checks for an existing
 * entry.
 */
#include "core/VEXA_Component.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/VEXA_AeroDynamics.h"
#include "core/VEXA_Axle.h"
#include "core/VEXA_Axles.h"
#include "core/VEXA_CarController.h"
#include "core/VEXA_ChangableWheels.h"
#include "core/VEXA_Clutch.h"
#include "core/VEXA_Differential.h"
#include "core/VEXA_Engine.h"
#include "core/VEXA_FuelTank.h"
#include "core/VEXA_Gearbox.h"
#include "core/VEXA_GroundMaterials.h"
#include "core/VEXA_Limiter.h"
#include "core/VEXA_Modules.h"
#include "core/VEXA_Nos.h"
#include "core/VEXA_OtherAddons.h"
#include "core/VEXA_RuntimeSettings.h"
#include "core/VEXA_SceneManager.h"
#include "core/VEXA_Settings.h"
#include "core/VEXA_Stability.h"
#include "core/VEXA_TrailerAttacher.h"
#include "core/detail/cached.h"
#include "core/detail/module_types.h"
#include "core/detail/type_lookup.h"
#include "platform/app/debug.h"
#include "platform/scene/game_object.h"

namespace QuorvaneGames {

namespace {

using Slot = VEXA_MainComponent::Slot;
using AddOn = VEXA_OtherAddons::AddOn;

// What registering a module of a kind does to its vehicle.
enum class Effect { Cache, Differentials, AxleIntoManager, Nothing, Lamp, AddOnRule };

// slot is read only for Effect::Cache and addOn only for Effect::AddOnRule; in the other rules
// they keep Count as a filler.
struct Rule {
  std::string_view type;  // full type name; the first rule the module's type is (or derives from) decides
  Effect effect;
  Slot slot = Slot::Count;
  AddOn addOn = AddOn::Count;
};

// The registration table, in the order the types are tested.
const std::vector<Rule>& Rules() {
  // Built once, on the first call. A derived type also matches the rule of its base, so a rule for
  // a derived type has to stand above the rule for that base.
  static const std::vector<Rule> rules = {
      {VEXA_Engine::StaticType().fullName, Effect::Cache, Slot::Engine},
      {VEXA_Clutch::StaticType().fullName, Effect::Cache, Slot::Clutch},
      {VEXA_Gearbox::StaticType().fullName, Effect::Cache, Slot::Gearbox},
      {VEXA_Differential::StaticType().fullName, Effect::Differentials},
      {VEXA_Axles::StaticType().fullName, Effect::Cache, Slot::AxleManager},
      {VEXA_Axle::StaticType().fullName, Effect::AxleIntoManager},
      {detail::kWheelColliderType, Effect::Nothing},
      {detail::kWheelSolverType, Effect::Cache, Slot::WheelSolver},
      {VEXA_AeroDynamics::StaticType().fullName, Effect::Cache, Slot::AeroDynamics},
      {detail::kAudioType, Effect::Cache, Slot::Audio},
      {detail::kInputType, Effect::Cache, Slot::Inputs},
      {detail::kLightsType, Effect::Cache, Slot::Lights},
      {detail::kLightType, Effect::Lamp},
      {VEXA_Stability::StaticType().fullName, Effect::Cache, Slot::Stability},
      {detail::kDamageType, Effect::Cache, Slot::Damage},
      {detail::kDamageMechanicsType, Effect::Cache, Slot::DamageMechanics},
      {detail::kDeformationSolverType, Effect::Cache, Slot::DeformationSolver},
      {detail::kParticlesType, Effect::Cache, Slot::Particles},
      {detail::kCustomizerType, Effect::Cache, Slot::Customizer},
      {detail::kLodType, Effect::Cache, Slot::LOD},
      {detail::kRecorderType, Effect::AddOnRule, Slot::Count, AddOn::Recorder},
      {VEXA_Modules::StaticType().fullName, Effect::Cache, Slot::ModulesManager},
      {VEXA_OtherAddons::StaticType().fullName, Effect::Cache, Slot::OtherAddonsManager},
      {detail::kExhaustsType, Effect::AddOnRule, Slot::Count, AddOn::Exhausts},
      {VEXA_Limiter::StaticType().fullName, Effect::AddOnRule, Slot::Count, AddOn::Limiter},
      {VEXA_Nos::StaticType().fullName, Effect::AddOnRule, Slot::Count, AddOn::Nos},
      {VEXA_TrailerAttacher::StaticType().fullName, Effect::AddOnRule, Slot::Count, AddOn::TrailAttacher},
      {detail::kVisualDashboardType, Effect::AddOnRule, Slot::Count, AddOn::Dashboard},
      {detail::kExteriorCamerasType, Effect::AddOnRule, Slot::Count, AddOn::ExteriorCameras},
      {detail::kAIType, Effect::AddOnRule, Slot::Count, AddOn::AI},
      {detail::kWheelBlurType, Effect::AddOnRule, Slot::Count, AddOn::WheelBlur},
      {VEXA_FuelTank::StaticType().fullName, Effect::AddOnRule, Slot::Count, AddOn::FuelTank},
      {detail::kBodyTiltType, Effect::AddOnRule, Slot::Count, AddOn::BodyTilt},
  };
  return rules;
}

}  // namespace

void VEXA_Component::Initialize(VEXA_CarController* vehicle) {
  // Stored first so that CarController() below returns this vehicle without a search. With a null
  // vehicle it searches the parents instead; one found there is registered inside that call and
  // then again here.
  carController_.get() = platform::Ref<VEXA_CarController>(vehicle);
  Register(CarController(), this);
}

VEXA_CarController* VEXA_Component::CarController() {
  if (VEXA_CarController* present = carController_->get()) return present;
  VEXA_CarController* found = GetComponentInParent<VEXA_CarController>(true);
  // A failed search stores null, so the next call searches the parents again.
  carController_.get() = platform::Ref<VEXA_CarController>(found);
  if (found != nullptr) Register(found, this);
  return found;
}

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
  // Goes through the runtime settings; VEXA_ChangableWheels::Instance() would return the stored
  // asset instead.
  return detail::Cached(changableWheels_, &VEXA_RuntimeSettings::VEXAChangableWheelsInstance);
}

VEXA_SceneManager* VEXA_Component::VEXASceneManager() {
  return detail::Cached(sceneManager_, &VEXA_Singleton<VEXA_SceneManager>::Instance);
}

void VEXA_Component::Register(VEXA_CarController* carController, IVEXA_Component* component) {
  // Null when component is null or is not a platform::Component. The error below then names this
  // module instead, and with a valid vehicle only the reference to it is stored.
  auto* registering = dynamic_cast<platform::Component*>(component);
  if (carController == nullptr) {
    const platform::Component& named = registering != nullptr ? *registering : *this;
    platform::Debug::LogError("This component named " + named.ToString() +
                                  " is missing VEXA_CarController on parent. Be sure this component is a child "
                                  "object of the VEXA_CarController!",
                              this);
    // Switches off the module Register was called on, which need not be the one passed as
    // component.
    SetEnabled(false);
    return;
  }
  carController_.get() = platform::Ref<VEXA_CarController>(carController);
  if (registering == nullptr) return;

  for (const Rule& rule : Rules()) {
    if (!detail::IsOfType(*registering, rule.type)) continue;
    switch (rule.effect) {
      case Effect::Cache:
        carController->SetModule(rule.slot, registering);
        break;
      case Effect::Differentials:
        // Collects the whole list again instead of appending, so registering the same differential
        // twice adds no second entry.
        carController->UpdateDifferentials();
        break;
      case Effect::AxleIntoManager: {
        platform::Ref<VEXA_Axles> manager = carController->AxleManager();
        if (!manager) {
          SetEnabled(false);
          break;
        }
        // The cast relies on the rule's type test having matched VEXA_Axle.
        const platform::Ref<VEXA_Axle> axle(static_cast<VEXA_Axle*>(registering));
        auto& axles = manager->Axles;
        // An axle registered by Awake and later by Initialize must appear once: a second entry
        // would put it twice into the powered, braked, steered or handbraked groups built from
        // this list.
        if (std::find(axles.begin(), axles.end(), axle) == axles.end()) axles.push_back(axle);
        break;
      }
      case Effect::Nothing:
        break;
      case Effect::Lamp:
        // A lamp joins the lamp set only if the vehicle has a lights manager; without one it is
        // left alone and stays enabled.
        if (detail::ComponentOf(carController->Lights()) != nullptr)
          if (auto* lamp = dynamic_cast<VEXA_Component*>(registering)) lamp->JoinLampSet();
        break;
      case Effect::AddOnRule: {
        platform::Ref<VEXA_OtherAddons> container = carController->OtherAddonsManager();
        // An add-on has nowhere to be stored without the container, so it is disabled, as an axle
        // is without its manager.
        if (!container) {
          SetEnabled(false);
          break;
        }
        container->Set(rule.addOn, registering);
        break;
      }
    }
    // The breaks above leave only the switch; this return ends the walk so that no later rule can
    // act on the same module.
    return;
  }
}

// Enable and disable share this one hook, so an override of ReloadOnEnableDisable cannot tell from
// the call which of the two happened.
void VEXA_Component::CheckOnEnableDisable() { ReloadOnEnableDisable(); }

void VEXA_Component::Awake() {
  // This lookup also registers the module when it finds a vehicle, so nothing is left to do here.
  if (CarController() != nullptr) return;
  // Lamps, trailer hitches and wheel-slip particles may live outside a vehicle.
  const platform::Object& self = *this;
  // The test is on the exact type: a class derived from one of these is not exempt and gets
  // disabled below.
  if (detail::IsExactlyType(self, detail::kLightType) ||
      detail::IsExactlyType(self, VEXA_TrailerAttacher::StaticType().fullName) ||
      detail::IsExactlyType(self, detail::kWheelSlipParticlesType))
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
