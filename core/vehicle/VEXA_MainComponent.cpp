/*
 * Finds a vehicle's parts, caches references to them and starts them up. Awake runs
 * GetAllComponents, which fills the caches through the getters, gathers modules and upgrade
 * managers into two lists and then initialises their entries. Most module getters go through slots
 * that search on demand by way of ResolveModule, while the axle queries work out their answers
 * afresh from the axle manager's current list. The wheel and differential lists are kept between
 * calls, each with its own rule for when a new search happens.
 */
#include "vexa/core/vehicle/VEXA_MainComponent.h"

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/detail/module_search.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Clutch.h"
#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_AeroDynamics.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_GetBounds.h"
#include "vexa/core/vehicle/VEXA_Modules.h"
#include "vexa/core/vehicle/VEXA_VehicleView.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/effects/VEXA_Lod.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/ui/VEXA_Customizer.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "vexa/wheels/VEXA_WheelSolver.h"

namespace QuorvaneGames {

namespace {

// The local z of an axle's left wheel, else its right one, along the wheel's
// parent's forward axis; false for an axle without wheels.
bool AxleForwardPosition(const VEXA_Axle& axle, float& z) {
  const VEXA_WheelCollider* wheel = axle.leftWheelCollider.get();
  if (wheel == nullptr) wheel = axle.rightWheelCollider.get();
  // z is left untouched here, so a caller must test the result before reading it.
  if (wheel == nullptr) return false;
  z = wheel->transform().localPosition().z;
  return true;
}

}  // namespace

// A derived class that overrides Awake has to call this one or GetAllComponents, otherwise no
// module gets initialised at wake-up.
void VEXA_MainComponent::Awake() { GetAllComponents(); }

template <class T>
T* VEXA_MainComponent::ResolveModule() {
  // The root's own levels come first, so a module there wins over one of the same type under the
  // container. As the container is itself a direct child, its search reaches one level deeper:
  // root, container, group, module.
  if (T* found = detail::FindTwoLevelsBelow<T>(gameObject())) return found;
  if (platform::Ref<VEXA_Modules> modules = ModulesManager()) return detail::FindTwoLevelsBelow<T>(modules->gameObject());
  return nullptr;
}
// The template's body lives in this source file, so a use from another translation unit links only
// with this explicit instantiation. The wheel solver needs it because it has a slot but no
// accessor pair below.
template VEXA_WheelSolver* VEXA_MainComponent::ResolveModule<VEXA_WheelSolver>();

// A failed lookup is not remembered here: while no controller is known, each call looks on this
// object again.
VEXA_CarController* VEXA_MainComponent::CarController() {
  if (VEXA_CarController* present = carController_->get()) return present;
  VEXA_CarController* found = GetComponent<VEXA_CarController>();
  carController_.get() = platform::Ref<VEXA_CarController>(found);
  return found;
}

void VEXA_MainComponent::SetCarController(VEXA_CarController* value) {
  carController_.get() = platform::Ref<VEXA_CarController>(value);
}

platform::Ref<platform::Rigidbody> VEXA_MainComponent::Rigid() {
  // The body sits on the root itself, so GetComponent is used instead of ResolveModule, which
  // looks below the root.
  return modules_->rigid.Get(gameObject(), [this] { return GetComponent<platform::Rigidbody>(); });
}

// Getters and setters of the module kinds found by module resolution.
#define VEXA_MODULE_ACCESSORS(Name, Type, slot)                                                 \
  platform::Ref<Type> VEXA_MainComponent::Name() {                                              \
    return modules_->slot.Get(gameObject(), [this] { return ResolveModule<Type>(); });          \
  }                                                                                             \
  void VEXA_MainComponent::Set##Name(platform::Ref<Type> value) { modules_->slot.Set(value); }

// Each line defines one getter and setter pair. The third argument must name a member of
// ModuleSlots, and both methods must be declared in the class, so a new module kind needs all
// three edits.
VEXA_MODULE_ACCESSORS(Engine, VEXA_Engine, engine)
VEXA_MODULE_ACCESSORS(Clutch, VEXA_Clutch, clutch)
VEXA_MODULE_ACCESSORS(Gearbox, VEXA_Gearbox, gearbox)
VEXA_MODULE_ACCESSORS(AxleManager, VEXA_Axles, axleManager)
VEXA_MODULE_ACCESSORS(AeroDynamics, VEXA_AeroDynamics, aeroDynamics)
VEXA_MODULE_ACCESSORS(Inputs, VEXA_Input, inputs)
VEXA_MODULE_ACCESSORS(Audio, VEXA_Audio, audio)
VEXA_MODULE_ACCESSORS(Lights, VEXA_Lights, lights)
VEXA_MODULE_ACCESSORS(Stability, VEXA_Stability, stability)
VEXA_MODULE_ACCESSORS(Damage, VEXA_Damage, damage)
VEXA_MODULE_ACCESSORS(DamageMechanics, VEXA_DamageMechanics, damageMechanics)
VEXA_MODULE_ACCESSORS(DeformationSolver, VEXA_DeformationSolver, deformationSolver)
VEXA_MODULE_ACCESSORS(Particles, VEXA_Particles, particles)
VEXA_MODULE_ACCESSORS(Customizer, VEXA_Customizer, customizer)
VEXA_MODULE_ACCESSORS(LOD, VEXA_Lod, lod)
VEXA_MODULE_ACCESSORS(OtherAddonsManager, VEXA_OtherAddons, otherAddonsManager)

#undef VEXA_MODULE_ACCESSORS

platform::Ref<VEXA_Modules> VEXA_MainComponent::ModulesManager() {
  // This search must not go through ResolveModule, which calls ModulesManager itself when the
  // root's own levels hold no match and would recurse on a vehicle without a container.
  return modules_->modulesManager.Get(gameObject(),
                                      [this] { return gameObject().GetComponentInDirectChildren<VEXA_Modules>(); });
}

void VEXA_MainComponent::SetModulesManager(platform::Ref<VEXA_Modules> value) { modules_->modulesManager.Set(value); }

const std::vector<platform::Ref<VEXA_Differential>>& VEXA_MainComponent::Differentials() {
  // The flag is tested rather than emptiness, so a vehicle without differentials is searched once
  // and not on every call. A differential added later stays out of the list until
  // UpdateDifferentials runs.
  if (!*differentialsCollected_) UpdateDifferentials();
  return *differentials_;
}

void VEXA_MainComponent::SetDifferentials(std::vector<platform::Ref<VEXA_Differential>> value) {
  differentials_.get() = std::move(value);
  // Marks the given list as final, even an empty one; otherwise the next Differentials call could
  // replace it with a search.
  differentialsCollected_.get() = true;
}

void VEXA_MainComponent::UpdateDifferentials() {
  std::vector<VEXA_Differential*> found;
  gameObject().GetComponentsInChildren(found, true);
  differentials_->assign(found.begin(), found.end());
  differentialsCollected_.get() = true;
}

platform::Ref<VEXA_Axle> VEXA_MainComponent::EndAxle(bool front) {
  platform::Ref<VEXA_Axle> best;
  platform::Ref<VEXA_Axles> manager = AxleManager();
  // The size counts list entries, including absent or wheelless axles that the loop then passes
  // over. With two entries of which one has no wheels, the other is returned as both front and
  // rear axle.
  if (manager && manager->Axles.size() >= 2) {
    // This start value is never compared, because the first usable axle is taken through the !best
    // test whatever its sign. With z values 1.4, -1.3 and -1.3, front gives the first axle and
    // rear gives the third.
    float bestZ = 0.0f;
    for (const platform::Ref<VEXA_Axle>& axle : manager->Axles) {
      float z = 0.0f;
      if (!axle || !AxleForwardPosition(*axle, z)) continue;
      // On equal positions the later axle in the list wins.
      if (!best || (front ? z >= bestZ : z <= bestZ)) {
        best = axle;
        bestZ = z;
      }
    }
  }
  (front ? frontAxle_ : rearAxle_).get() = best;
  return best;
}

platform::Ref<VEXA_Axle> VEXA_MainComponent::FrontAxle() { return EndAxle(true); }

platform::Ref<VEXA_Axle> VEXA_MainComponent::RearAxle() { return EndAxle(false); }

const std::vector<platform::Ref<VEXA_Axle>>& VEXA_MainComponent::AxleGroup(std::vector<platform::Ref<VEXA_Axle>>& list,
                                                                             int flag) {
  // Clearing before the manager check makes a missing manager yield an empty list instead of the
  // previous call's axles. The result refers to the list passed in, so a caller that holds on to
  // it sees it change at the next call of the same getter.
  list.clear();
  platform::Ref<VEXA_Axles> manager = AxleManager();
  if (!manager) return list;
  for (const platform::Ref<VEXA_Axle>& axle : manager->Axles) {
    const VEXA_Axle* a = axle.get();
    if (a == nullptr) continue;
    // Any flag other than 0, 1 or 2 selects the handbrake; HandbrakedAxles passes 3.
    const bool set = flag == 0 ? a->isPower : flag == 1 ? a->isBrake : flag == 2 ? a->isSteer : a->isHandbrake;
    if (set) list.push_back(axle);
  }
  return list;
}

const std::vector<platform::Ref<VEXA_Axle>>& VEXA_MainComponent::PoweredAxles() { return AxleGroup(*_poweredAxles, 0); }
const std::vector<platform::Ref<VEXA_Axle>>& VEXA_MainComponent::BrakedAxles() { return AxleGroup(*_brakedAxles, 1); }
const std::vector<platform::Ref<VEXA_Axle>>& VEXA_MainComponent::SteeredAxles() { return AxleGroup(*_steeredAxles, 2); }
const std::vector<platform::Ref<VEXA_Axle>>& VEXA_MainComponent::HandbrakedAxles() {
  return AxleGroup(*_handbrakedAxles, 3);
}

const std::vector<platform::Ref<VEXA_WheelCollider>>& VEXA_MainComponent::AllWheelColliders() {
  // An empty list is collected again, once something below the root changed.
  const std::uint64_t version = gameObject().structureVersion() + 1;
  // The stored version is offset by one so that 0 can stand for "never searched". At structure
  // version 0 the first call compares 0 with 1 and searches; if no wheel turns up, 1 is stored and
  // later calls skip the search until the version moves. A non-empty list is returned as it is,
  // even after wheels were added.
  if (allWheelColliders_->empty() && *wheelsFoundAt_ != version) {
    std::vector<VEXA_WheelCollider*> found;
    gameObject().GetComponentsInChildren(found, true);
    allWheelColliders_->assign(found.begin(), found.end());
    wheelsFoundAt_.get() = version;
  }
  return *allWheelColliders_;
}

void VEXA_MainComponent::SetAllWheelColliders(std::vector<platform::Ref<VEXA_WheelCollider>> value) {
  allWheelColliders_.get() = std::move(value);
}

int VEXA_MainComponent::ActiveDifferentials() {
  int count = 0;
  for (const platform::Ref<VEXA_Differential>& d : Differentials()) {
    const VEXA_Differential* differential = d.get();
    // Cached references can outlive their objects, hence the null test. Of three differentials,
    // one disabled and one without an axle, the count is 1.
    if (differential != nullptr && differential->isActiveAndEnabled() && differential->connectedAxle) ++count;
  }
  return count;
}

platform::Vector3 VEXA_MainComponent::CenterPosition() {
  platform::GameObject* center = centerPosition_.get();
  // The centre is measured only when the object is absent. Afterwards it rides along as a child of
  // the root, so later changes to the renderers do not shift it.
  if (center == nullptr) {
    center = platform::GameObject::Create("_CenterPosition");
    const VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
    if (settings != nullptr && settings->setLayers && !settings->VEXALayer.empty()) {
      const int layer = platform::LayerMask::NameToLayer(settings->VEXALayer);
      // A negative index means no usable layer for that name, and the object keeps the layer it
      // was created with.
      if (layer >= 0) center->SetLayer(layer);
    }
    center->transform().SetParent(&transform(), true);
    // The renderers' box, with the wheel models where a drawn frame puts them.
    VEXA_VehicleView::PlaceWheelModels(AllWheelColliders());
    // The wheel models must be in place before this measurement: a wheel left at an old position
    // would distort the box, and the resulting offset would stay for the object's lifetime.
    center->transform().SetPositionAndRotation(VEXA_GetBounds::GetBoundsCenter(transform()), transform().rotation());
    centerPosition_ = platform::Ref<platform::GameObject>(center);
  }
  return center->transform().position();
}

void VEXA_MainComponent::GetAllComponents() {
  // When this object is itself the controller, the cache is set directly and the CarController
  // call below returns at once.
  if (auto* self = dynamic_cast<VEXA_CarController*>(this)) SetCarController(self);

  // The results are dropped on purpose: these calls run for their side effect of filling the
  // caches and lists before any module's Initialize can ask for them.
  CarController();
  Rigid();
  Engine();
  Clutch();
  Gearbox();
  Differentials();
  AxleManager();
  FrontAxle();
  RearAxle();
  AllWheelColliders();
  AeroDynamics();
  Inputs();
  Audio();
  Lights();
  Stability();
  Damage();
  DamageMechanics();
  Particles();
  Customizer();
  LOD();
  OtherAddonsManager();
  PoweredAxles();
  BrakedAxles();
  SteeredAxles();
  HandbrakedAxles();

  std::vector<IVEXA_Component*> modules;
  gameObject().GetComponentsInChildren(modules, true);
  // Emptying the list first keeps a repeated call from entering modules twice.
  components.clear();
  for (IVEXA_Component* m : modules) components.push_back(platform::InterfaceRef<IVEXA_Component>::Of(m));
  std::vector<IVEXA_UpgradeComponent*> upgrades;
  gameObject().GetComponentsInChildren(upgrades, true);
  upgradeComponents.clear();
  for (IVEXA_UpgradeComponent* u : upgrades)
    upgradeComponents.push_back(platform::InterfaceRef<IVEXA_UpgradeComponent>::Of(u));

  // The caches and both lists are complete before the first Initialize runs. No Initialize may add
  // to or remove from these two lists, since that would invalidate the loops' iterators.
  VEXA_CarController* root = CarController();
  // A module initialised earlier may have destroyed a later one: each entry
  // is read again when its turn comes.
  for (const auto& entry : components)
    if (IVEXA_Component* module = entry.get()) module->Initialize(root);
  // Upgrade managers come second, so each one starts after the modules' Initialize calls have
  // finished.
  for (const auto& entry : upgradeComponents)
    if (IVEXA_UpgradeComponent* upgrade = entry.get()) upgrade->Initialize(root);
}

// Only the controller's fields are written, so the rigid body's motion is not changed here.
// Without a controller the call does nothing.
void VEXA_MainComponent::ResetVehicle() {
  VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  car->engineRPM = 0.0f;
  car->currentGear = 0;
  // Ratios rest at 1 rather than 0, the value that leaves a product unchanged.
  car->currentGearRatio = 1.0f;
  car->lastGearRatio = 1.0f;
  car->differentialRatio = 1.0f;
  car->speed = 0.0f;
  car->wheelRPM2Speed = 0.0f;
  car->tractionWheelRPM2EngineRPM = 0.0f;
  car->targetWheelSpeedForCurrentGear = 0.0f;
  car->maximumSpeed = 0.0f;
  car->producedEngineTorque = 0.0f;
  car->producedGearboxTorque = 0.0f;
  car->producedDifferentialTorque = 0.0f;
  car->direction = 1;
  car->engineStarting = false;
  car->engineRunning = false;
  car->shiftingNow = false;
  car->NGearNow = false;
  car->reversingNow = false;
  car->steerAngle = 0.0f;
  car->fuelInput_V = 0.0f;
  car->throttleInput_V = 0.0f;
  car->brakeInput_V = 0.0f;
  car->steerInput_V = 0.0f;
  car->handbrakeInput_V = 0.0f;
  car->clutchInput_V = 0.0f;
  car->gearInput_V = 0.0f;
  car->nosInput_V = 0.0f;
  car->throttleInput_P = 0.0f;
  car->brakeInput_P = 0.0f;
  car->steerInput_P = 0.0f;
  car->handbrakeInput_P = 0.0f;
  car->clutchInput_P = 0.0f;
  car->nosInput_P = 0.0f;
  car->lowBeamLights = false;
  car->highBeamLights = false;
  car->indicatorsLeftLights = false;
  car->indicatorsRightLights = false;
  car->indicatorsAllLights = false;
}

}  // namespace QuorvaneGames
