/*
 * Finds, caches and hands out the parts of a vehicle: modules by slot, differentials, axles,
 * wheels and the centre point. Most module getters go through Module(), which tries the cached
 * object id, then searches the vehicle's own hierarchy and that of its modules manager. Awake runs
 * GetAllComponents, which calls the getters to fill the caches and then initialises each component
 * and upgrade with the vehicle root. Axle groups and the end axles are worked out again at each
 * call, so they follow axles that register later.
 */
#include "core/VEXA_MainComponent.h"

#include <string_view>

#include "core/VEXA_AeroDynamics.h"
#include "core/VEXA_Axle.h"
#include "core/VEXA_Axles.h"
#include "core/VEXA_CarController.h"
#include "core/VEXA_Clutch.h"
#include "core/VEXA_Differential.h"
#include "core/VEXA_Engine.h"
#include "core/VEXA_Gearbox.h"
#include "core/VEXA_GetBounds.h"
#include "core/VEXA_Modules.h"
#include "core/VEXA_OtherAddons.h"
#include "core/VEXA_RuntimeSettings.h"
#include "core/VEXA_Settings.h"
#include "core/VEXA_Stability.h"
#include "core/detail/module_types.h"
#include "core/detail/type_lookup.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/layers.h"

namespace QuorvaneGames {

namespace {

using Slot = VEXA_MainComponent::Slot;

// Gives the type name Module() searches for when a slot is empty. A new slot needs a case here as
// well as a registration rule; without the case the name comes back empty.
std::string_view SlotType(Slot slot) {
  switch (slot) {
    case Slot::Engine:
      return VEXA_Engine::StaticType().fullName;
    case Slot::Clutch:
      return VEXA_Clutch::StaticType().fullName;
    case Slot::Gearbox:
      return VEXA_Gearbox::StaticType().fullName;
    case Slot::AxleManager:
      return VEXA_Axles::StaticType().fullName;
    case Slot::AeroDynamics:
      return VEXA_AeroDynamics::StaticType().fullName;
    case Slot::Inputs:
      return detail::kInputType;
    case Slot::Audio:
      return detail::kAudioType;
    case Slot::Lights:
      return detail::kLightsType;
    case Slot::Stability:
      return VEXA_Stability::StaticType().fullName;
    case Slot::Damage:
      return detail::kDamageType;
    case Slot::DamageMechanics:
      return detail::kDamageMechanicsType;
    case Slot::DeformationSolver:
      return detail::kDeformationSolverType;
    case Slot::Particles:
      return detail::kParticlesType;
    case Slot::Customizer:
      return detail::kCustomizerType;
    case Slot::LOD:
      return detail::kLodType;
    case Slot::OtherAddonsManager:
      return VEXA_OtherAddons::StaticType().fullName;
    case Slot::ModulesManager:
      return VEXA_Modules::StaticType().fullName;
    case Slot::WheelSolver:
      return detail::kWheelSolverType;
    case Slot::Count:
      break;
  }
  return {};
}

// The local z of an axle's left wheel, else its right one, along the wheel's
// parent's forward axis; false for an axle without wheels.
bool AxleForwardPosition(const VEXA_Axle& axle, float& z) {
  // The left wheel stands for the whole axle, and the right one is used only if the left is
  // missing. When the result is false, z keeps the caller's value.
  platform::Component* wheel = detail::ComponentOf(axle.leftWheelCollider);
  if (wheel == nullptr) wheel = detail::ComponentOf(axle.rightWheelCollider);
  if (wheel == nullptr) return false;
  z = wheel->transform().localPosition().z;
  return true;
}

}  // namespace

void VEXA_MainComponent::Awake() { GetAllComponents(); }

platform::Component* VEXA_MainComponent::CachedModule(Slot slot) const {
  // A slot holds an object id, not a pointer, so the object is looked up afresh at each call and
  // nothing here keeps a module alive.
  const platform::ObjectId id = (*modules_)[static_cast<std::size_t>(slot)];
  return dynamic_cast<platform::Component*>(platform::ObjectTable::Get().Find(id));
}

platform::Component* VEXA_MainComponent::Module(Slot slot) {
  if (platform::Component* present = CachedModule(slot)) return present;
  platform::Component* resolved = ResolveModule(SlotType(slot));
  // A failed search is stored as an empty slot, so a missing module costs a new search at every
  // call.
  SetModule(slot, resolved);
  return resolved;
}

void VEXA_MainComponent::SetModule(Slot slot, const platform::Component* module) {
  (*modules_)[static_cast<std::size_t>(slot)] = module != nullptr ? module->objectId() : platform::ObjectId{};
}

platform::Component* VEXA_MainComponent::ResolveModule(std::string_view fullName) {
  // The vehicle's own hierarchy comes first; the modules manager is asked only if nothing turns up
  // there.
  if (platform::Component* found = detail::FindTwoLevelsBelow(gameObject(), fullName)) return found;
  if (platform::Ref<VEXA_Modules> modules = ModulesManager())
    return detail::FindTwoLevelsBelow(modules->gameObject(), fullName);
  return nullptr;
}

VEXA_CarController* VEXA_MainComponent::CarController() {
  if (VEXA_CarController* present = carController_->get()) return present;
  // Looks on this same object, unlike VEXA_Component::CarController(), which searches the parents.
  VEXA_CarController* found = GetComponent<VEXA_CarController>();
  carController_.get() = platform::Ref<VEXA_CarController>(found);
  return found;
}

void VEXA_MainComponent::SetCarController(VEXA_CarController* value) {
  carController_.get() = platform::Ref<VEXA_CarController>(value);
}

platform::Ref<platform::Rigidbody> VEXA_MainComponent::Rigid() {
  // Not cached: each call asks the object again.
  return platform::Ref<platform::Rigidbody>(GetComponent<platform::Rigidbody>());
}

// Getters and setters of the module kinds that go through Module().
#define VEXA_MODULE_ACCESSORS(Name, Type)                                                           \
  platform::Ref<Type> VEXA_MainComponent::Name() { return detail::RefTo<Type>(Module(Slot::Name)); } \
  void VEXA_MainComponent::Set##Name(platform::Ref<Type> value) { SetModule(Slot::Name, detail::ComponentOf(value)); }

// Each line defines a getter and a setter. The first argument names both the method and its Slot,
// so it must match an enumerator exactly; the second is the type the reference is given.
VEXA_MODULE_ACCESSORS(Engine, VEXA_Engine)
VEXA_MODULE_ACCESSORS(Clutch, VEXA_Clutch)
VEXA_MODULE_ACCESSORS(Gearbox, VEXA_Gearbox)
VEXA_MODULE_ACCESSORS(AxleManager, VEXA_Axles)
VEXA_MODULE_ACCESSORS(AeroDynamics, VEXA_AeroDynamics)
VEXA_MODULE_ACCESSORS(Inputs, VEXA_Input)
VEXA_MODULE_ACCESSORS(Audio, VEXA_Audio)
VEXA_MODULE_ACCESSORS(Lights, VEXA_Lights)
VEXA_MODULE_ACCESSORS(Stability, VEXA_Stability)
VEXA_MODULE_ACCESSORS(Damage, VEXA_Damage)
VEXA_MODULE_ACCESSORS(DamageMechanics, VEXA_DamageMechanics)
VEXA_MODULE_ACCESSORS(DeformationSolver, VEXA_DeformationSolver)
VEXA_MODULE_ACCESSORS(Particles, VEXA_Particles)
VEXA_MODULE_ACCESSORS(Customizer, VEXA_Customizer)
VEXA_MODULE_ACCESSORS(LOD, VEXA_Lod)
VEXA_MODULE_ACCESSORS(OtherAddonsManager, VEXA_OtherAddons)

#undef VEXA_MODULE_ACCESSORS

platform::Ref<VEXA_Modules> VEXA_MainComponent::ModulesManager() {
  // Must not go through Module(): that calls ResolveModule, which calls this method again, and
  // without a modules manager the calls would never end.
  platform::Component* modules = CachedModule(Slot::ModulesManager);
  if (modules == nullptr) {
    // Searches direct children only, so a modules manager nested deeper is not found here.
    modules = detail::FindInDirectChildren(gameObject(), VEXA_Modules::StaticType().fullName);
    SetModule(Slot::ModulesManager, modules);
  }
  return detail::RefTo<VEXA_Modules>(modules);
}

void VEXA_MainComponent::SetModulesManager(platform::Ref<VEXA_Modules> value) {
  SetModule(Slot::ModulesManager, value.get());
}

const std::vector<platform::Ref<VEXA_Differential>>& VEXA_MainComponent::Differentials() {
  // A flag, not an empty list, marks the search as done, so a vehicle without differentials is not
  // searched at every read.
  if (!*differentialsCollected_) UpdateDifferentials();
  return *differentials_;
}

void VEXA_MainComponent::SetDifferentials(std::vector<platform::Ref<VEXA_Differential>> value) {
  differentials_.get() = std::move(value);
  // Marks the given list as collected; otherwise the next Differentials() call would replace it
  // with a search result.
  differentialsCollected_.get() = true;
}

void VEXA_MainComponent::UpdateDifferentials() {
  std::vector<VEXA_Differential*> found;
  gameObject().GetComponentsInChildren(found, true);
  // Replaces the old list, turning the raw pointers into references.
  differentials_->assign(found.begin(), found.end());
  differentialsCollected_.get() = true;
}

platform::Ref<VEXA_Axle> VEXA_MainComponent::EndAxle(bool front) {
  platform::Ref<VEXA_Axle> best;
  platform::Ref<VEXA_Axles> manager = AxleManager();
  // With fewer than two axles there is neither a front nor a rear one, and both getters return an
  // empty reference.
  if (manager && manager->Axles.size() >= 2) {
    // This start value is never compared, because the first usable axle is taken through the !best
    // test. With axles at z 1.4 and -1.3, the front search keeps 1.4 and the rear search moves on
    // to -1.3.
    float bestZ = 0.0f;
    for (const platform::Ref<VEXA_Axle>& axle : manager->Axles) {
      float z = 0.0f;
      // Empty references and axles without wheels cannot be placed, so they are passed over.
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
  // The list is a member that is refilled at each call, and callers get a reference to it. A
  // second call for the same group clears it, so copy it before doing anything that may ask again.
  list.clear();
  platform::Ref<VEXA_Axles> manager = AxleManager();
  if (!manager) return list;
  for (const platform::Ref<VEXA_Axle>& axle : manager->Axles) {
    const VEXA_Axle* a = axle.get();
    if (a == nullptr) continue;
    // flag picks the property: 0 power, 1 brake, 2 steer, and any other value handbrake. An axle
    // can be in several groups at once.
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
  // Only an empty list starts a search. Wheels added after the first successful one do not appear
  // until SetAllWheelColliders is called; passing it an empty list makes the next read search
  // again.
  if (allWheelColliders_->empty()) {
    std::vector<platform::Component*> found;
    detail::FindAllBelow(gameObject(), detail::kWheelColliderType, found);
    for (const platform::Component* wheel : found) allWheelColliders_->push_back(detail::RefTo<VEXA_WheelCollider>(wheel));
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
    // A differential counts only while it is active, enabled and connected to an axle. Of three,
    // with one disabled and one unconnected, the result is 1.
    if (differential != nullptr && differential->isActiveAndEnabled() && differential->connectedAxle) ++count;
  }
  return count;
}

platform::Vector3 VEXA_MainComponent::CenterPosition() {
  platform::GameObject* center = centerPosition_.get();
  // The marker object is created on the first call and placed at the centre of the bounds at that
  // moment. Later calls only read its position, so a change in the vehicle's shape does not move
  // it.
  if (center == nullptr) {
    center = platform::GameObject::Create("_CenterPosition");
    const VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
    if (settings != nullptr && settings->setLayers && !settings->VEXALayer.empty()) {
      const int layer = platform::LayerMask::NameToLayer(settings->VEXALayer);
      // A negative index means that no layer has this name; the marker then keeps the layer it was
      // created with.
      if (layer >= 0) center->SetLayer(layer);
    }
    center->transform().SetParent(&transform(), true);
    // Set after parenting, so this is the final world pose; as a child, the marker then follows
    // the vehicle.
    center->transform().SetPositionAndRotation(VEXA_GetBounds::GetBoundsCenter(transform()), transform().rotation());
    centerPosition_ = platform::Ref<platform::GameObject>(center);
  }
  return center->transform().position();
}

void VEXA_MainComponent::GetAllComponents() {
  // When this object is itself the controller it stores itself, which saves CarController() the
  // component search.
  if (auto* self = dynamic_cast<VEXA_CarController*>(this)) SetCarController(self);

  // The getters from here on are called for their side effects, and their results are dropped. A
  // module that is missing now is searched for again when it is next asked for.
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
  // Both lists are cleared before filling, so running this again leaves no duplicates.
  components.clear();
  for (IVEXA_Component* m : modules) components.push_back(platform::InterfaceRef<IVEXA_Component>::Of(m));
  std::vector<IVEXA_UpgradeComponent*> upgrades;
  gameObject().GetComponentsInChildren(upgrades, true);
  upgradeComponents.clear();
  for (IVEXA_UpgradeComponent* u : upgrades)
    upgradeComponents.push_back(platform::InterfaceRef<IVEXA_UpgradeComponent>::Of(u));

  // Fetched once and passed to everything below. An Initialize must not add to or clear components
  // or upgradeComponents, because the loops walk these vectors directly.
  VEXA_CarController* root = CarController();
  // A module initialised earlier may have destroyed a later one: each entry
  // is read again when its turn comes.
  for (const auto& entry : components)
    if (IVEXA_Component* module = entry.get()) module->Initialize(root);
  // Upgrades come after all components, so the modules have already been registered when an
  // upgrade is initialised.
  for (const auto& entry : upgradeComponents)
    if (IVEXA_UpgradeComponent* upgrade = entry.get()) upgrade->Initialize(root);
}

void VEXA_MainComponent::ResetVehicle() {
  VEXA_CarController* car = CarController();
  // Without a controller there is nothing to reset. All writes below go through car; fields of the
  // engine, clutch and gearbox modules are not written here.
  if (car == nullptr) return;
  car->engineRPM = 0.0f;
  car->currentGear = 0;
  // The ratios go back to 1, which leaves a multiplied value unchanged, while speeds, torques and
  // inputs go to 0.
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
  // Starts again at 1, not 0, matching the cleared reversingNow.
  car->direction = 1;
  car->engineStarting = false;
  // The vehicle is left with its engine marked as off, and engineStarting is cleared too, so no
  // start is shown as pending.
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
