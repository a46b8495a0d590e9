// The physics and aero page: downforce and the downforce applied now, body
// drag and the drag cut on throttle, centre-of-mass height, the inertia
// override with its per-axis multipliers, the tyre force height (shown from
// the first wheel, written to all), the body's spin limit, the handling preset
// for every vehicle, the per-vehicle lock against presets and the mass.
#include <cmath>
#include <string>
#include <vector>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/modules/VEXA_AeroDynamics.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog_Internal.h"
#include "vexa/featurelab/VEXA_FeatureLabContext.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "vexa/wheels/models/VEXA_WheelConstants.h"

namespace QuorvaneGames {

namespace {

using featurelab_detail::FieldGet;
using featurelab_detail::FieldSet;
using featurelab_detail::Require;
using featurelab_detail::Vehicle;
using featurelab_detail::WithSideState;
using Ctx = VEXA_FeatureLabContext;
using Aero = VEXA_AeroDynamics;

// Fills the physics and aero page, reading and writing the player vehicle through three routes:
// the aerodynamics module, the rigid body and the wheel list, with the handling preset going
// through the shared settings instead. Setters that change the centre of mass or an inertia input
// finish by having the module work out the inertia again, so the order of write first, recompute
// last matters throughout. Entries whose write spreads beyond the one value they show save and
// restore the rest as a flat list of floats. The preset entry also supplies a reason to skip its
// exercise when the write would reach tuned cars.
constexpr VEXA_FeatureLabCategory kPhysics = VEXA_FeatureLabCategory::PhysicsAero;
// The module pushes down with forward speed² × downForce × this, shared by the wheels.
constexpr float kPhysicsDownForceScale = 0.15f;
const char* const kPhysicsOff = "Off";

// This and PhysicsBody return references for the getters and setters; the predicates below look at
// the raw pointer themselves, so they can answer for a vehicle without the module.
VEXA_AeroDynamics& PhysicsAeroModule(const Ctx& c) { return Require(Vehicle(c).AeroDynamics(), "VEXA_AeroDynamics"); }
platform::Rigidbody& PhysicsBody(const Ctx& c) { return Require(Vehicle(c).Rigid(), "Rigidbody"); }
bool PhysicsHasAero(const Ctx& c) { return Vehicle(c).AeroDynamics().get() != nullptr; }
// The drag cut rewrites the damping every physics step while on.
bool PhysicsDragFree(const Ctx& c) {
  const VEXA_AeroDynamics* aero = Vehicle(c).AeroDynamics().get();
  // No module counts as free: the drag belongs to the rigid body, and without the module there is
  // no flag that could claim it. The slider therefore stays usable on a car that has no
  // aerodynamics at all.
  return aero == nullptr || !aero->ignoreBodyDragOnAccelerate;
}
bool PhysicsInertiaOverridden(const Ctx& c) {
  const VEXA_AeroDynamics* aero = Vehicle(c).AeroDynamics().get();
  // Guards the three multiplier sliders, which have no effect until the override is on. The null
  // test comes first so that the flag is read only from a module that exists.
  return aero != nullptr && aero->overrideInertiaTensor;
}
bool PhysicsHasWheels(const Ctx& c) { return !Vehicle(c).AllWheelColliders().empty(); }
bool PhysicsHasPresets(const Ctx& c) {
  const VEXA_Settings* settings = c.S();
  return settings != nullptr && !settings->behaviorTypes.empty();
}

std::string PhysicsAppliedDownforce(const Ctx& c) {
  VEXA_CarController& v = Vehicle(c);
  // An airborne car reports zero whatever its speed, and this return comes before the module is
  // asked for.
  if (!v.IsGrounded()) return platform::FormatFloat(0.0f);
  // Dividing by 3.6 turns km/h into m/s, and the absolute value makes reversing count like driving
  // forward. At 180 the speed is 50, so a downForce of 25 shows 25 × 2500 × 0.15 = 9375; at half
  // the speed it is a quarter of that.
  const float speed = std::fabs(v.speed) / 3.6f;
  return platform::FormatFloat(PhysicsAeroModule(c).downForce * speed * speed * kPhysicsDownForceScale);
}

// Drag is read from and written to the rigid body directly, so the slider shows the live damping
// and not a figure stored in the module.
float PhysicsGetDrag(const Ctx& c) { return PhysicsBody(c).drag(); }
void PhysicsSetDrag(const Ctx& c, float drag) { PhysicsBody(c).SetDrag(drag); }

float PhysicsGetComHeight(const Ctx& c) { return PhysicsAeroModule(c).COM()->localPosition().y; }
// The inertia depends on the centre of mass, so it is worked out again.
void PhysicsSetComHeight(const Ctx& c, float height) {
  VEXA_AeroDynamics& aero = PhysicsAeroModule(c);
  // Taken as a copy before the move so that x and z can be handed back unchanged. From (0, 0.2,
  // 0.1), a height of 0.5 gives (0, 0.5, 0.1).
  const platform::Vector3 p = aero.COM()->localPosition();
  aero.SetCOMOffset(p.x, height, p.z);
  aero.RecomputeInertia();
}

void PhysicsSetInertiaOverride(const Ctx& c, bool on) {
  VEXA_AeroDynamics& aero = PhysicsAeroModule(c);
  // The flag is set before the recompute, which would otherwise work from the old choice. A plain
  // field write would leave the body with its former inertia, which is why this toggle has its own
  // setter.
  aero.overrideInertiaTensor = on;
  aero.RecomputeInertia();
}

// One axis of the multipliers (0 pitch, 1 yaw, 2 roll). Moving one switches
// a vehicle authored with absolute values to per-axis multipliers.
template <int Axis>
float PhysicsGetInertiaAxis(const Ctx& c) {
  // The axis number indexes the vector directly, so 0, 1 and 2 are its x, y and z, the same order
  // PhysicsSaveInertia writes them in.
  return PhysicsAeroModule(c).inertiaTensorScale[Axis];
}
template <int Axis>
void PhysicsSetInertiaAxis(const Ctx& c, float multiplier) {
  VEXA_AeroDynamics& aero = PhysicsAeroModule(c);
  // Works on a copy and writes the whole vector back, so the other two axes keep their values:
  // setting axis 1 to 2 turns (1, 1, 1) into (1, 2, 1).
  platform::Vector3 scale = aero.inertiaTensorScale;
  scale[Axis] = multiplier;
  aero.inertiaTensorScale = scale;
  // The mode has to change before the recompute, or a vehicle in another mode would not use the
  // multiplier just written. The change outlasts the slider move, so the side state records the
  // mode too.
  aero.inertiaTensorMode = Aero::InertiaTensorMode::Multiplier;
  aero.RecomputeInertia();
}

// The first wheel's height; the default when that element is missing.
float PhysicsGetForceHeight(const Ctx& c) {
  const auto& wheels = Vehicle(c).AllWheelColliders();
  // Checked before front(), which is undefined on an empty list. An empty list is an error,
  // whereas a missing first element falls back to the default height.
  if (wheels.empty()) throw std::runtime_error("VEXA_WheelCollider is missing on the player vehicle");
  const VEXA_WheelCollider* first = wheels.front().get();
  return first != nullptr ? first->ForceAppPointDistance() : VEXA_WheelSettingsDefaults::ForceAppPointDistance;
}
// Every existing wheel, the array asked for again at each step; missing
// elements are skipped.
void PhysicsSetForceHeight(const Ctx& c, float height) {
  VEXA_CarController& v = Vehicle(c);
  // Without this test an empty list would skip the loop and the write would seem to have worked.
  if (v.AllWheelColliders().empty()) throw std::runtime_error("VEXA_WheelCollider is missing on the player vehicle");
  for (std::size_t i = 0; i < v.AllWheelColliders().size(); ++i)
    if (VEXA_WheelCollider* wheel = v.AllWheelColliders()[i].get()) wheel->SetForceAppPointDistance(height);
}

// Like drag, the spin limit lives on the rigid body, so neither this entry nor its setter needs
// the aerodynamics module.
float PhysicsGetMaxSpin(const Ctx& c) { return PhysicsBody(c).maxAngularVelocity(); }
void PhysicsSetMaxSpin(const Ctx& c, float limit) { PhysicsBody(c).SetMaxAngularVelocity(limit); }

VEXA_Settings& PhysicsSettings(const Ctx& c) {
  VEXA_Settings* settings = c.S();
  // The getter, setter and side state of the preset entry all pass through here and fail with this
  // message when there is no copy; PhysicsHasPresets tests the pointer itself and answers false.
  if (settings == nullptr) throw std::runtime_error("there is no runtime settings copy");
  return *settings;
}
// The preset in force for all vehicles, or the index of "Off".
int PhysicsGetPreset(const Ctx& c) {
  const VEXA_Settings& s = PhysicsSettings(c);
  const int count = static_cast<int>(s.behaviorTypes.size());
  // All three conditions must hold: a switch that is on with an index of -1, or one beyond the
  // list, still reads as Off. With four presets the valid results are 0 to 3 and Off is 4, the
  // slot PhysicsPresetLabels gives it.
  if (s.overrideBehavior && s.behaviorSelectedIndex >= 0 && s.behaviorSelectedIndex < count)
    return s.behaviorSelectedIndex;
  return count;
}
// An index outside the presets ("Off" among them) clears preset control.
void PhysicsSetPreset(const Ctx& c, int index) {
  // The settings are read here only for the number of presets; the change itself goes through the
  // VEXA calls, with an index already known to be in range.
  const int count = static_cast<int>(PhysicsSettings(c).behaviorTypes.size());
  if (index < 0 || index >= count)
    VEXA::ClearBehavior();
  else
    VEXA::SetBehavior(index);
}
std::vector<std::string> PhysicsPresetLabels() {
  std::vector<std::string> labels;
  // Runs without a context and so asks for the settings instance itself. With no settings the list
  // holds Off alone.
  if (const VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance()) {
    labels.reserve(settings->behaviorTypes.size() + 1);
    for (const VEXA_Settings::BehaviorType& preset : settings->behaviorTypes) labels.push_back(preset.behaviorName);
  }
  // Off has to come last, because PhysicsGetPreset returns the number of presets for it and
  // PhysicsSetPreset takes that number as a request to clear.
  labels.emplace_back(kPhysicsOff);
  return labels;
}

std::string PhysicsMass(const Ctx& c) { return platform::FormatFloat(PhysicsBody(c).mass()); }

// Side state of the tyre force height: each wheel's own value (-1 for a
// missing element).
void PhysicsSaveForceHeights(const Ctx& c, VEXA_FeatureLabSideState& out) {
  // Needed because the setter gives every wheel one height. Front wheels at 0.1 and rear at 0.2
  // would both end at the first wheel's 0.1 if only the shown value were written back.
  for (const auto& wheel : Vehicle(c).AllWheelColliders())
    out.push_back(wheel ? wheel->ForceAppPointDistance() : -1.0f);
}
void PhysicsRestoreForceHeights(const Ctx& c, const VEXA_FeatureLabSideState& in) {
  const auto& wheels = Vehicle(c).AllWheelColliders();
  // Bounded by the shorter list, so a wheel count that changed since the save cannot lead past
  // either end. The negative mark is never written to a wheel that has since appeared in that
  // slot.
  for (std::size_t i = 0; i < wheels.size() && i < in.size(); ++i)
    if (VEXA_WheelCollider* wheel = wheels[i].get(); wheel != nullptr && in[i] >= 0.0f)
      wheel->SetForceAppPointDistance(in[i]);
}

// Side state of the multiplier sliders: the mode and the three multipliers;
// the inertia is worked out again after the restore.
void PhysicsSaveInertia(const Ctx& c, VEXA_FeatureLabSideState& out) {
  const VEXA_AeroDynamics& aero = PhysicsAeroModule(c);
  // Four slots: the mode, then x, y and z. The mode travels as a float because the state holds
  // nothing else, and small whole numbers survive that exactly.
  out.push_back(static_cast<float>(aero.inertiaTensorMode));
  out.push_back(aero.inertiaTensorScale.x);
  out.push_back(aero.inertiaTensorScale.y);
  out.push_back(aero.inertiaTensorScale.z);
}
void PhysicsRestoreInertia(const Ctx& c, const VEXA_FeatureLabSideState& in) {
  // Anything shorter than the four slots is dropped before a field changes, so mode and
  // multipliers always come back as a set.
  if (in.size() < 4) return;
  VEXA_AeroDynamics& aero = PhysicsAeroModule(c);
  // Assigned directly instead of through PhysicsSetInertiaAxis, which would force the mode to
  // Multiplier and lose the saved one.
  aero.inertiaTensorMode = static_cast<Aero::InertiaTensorMode>(static_cast<int>(in[0]));
  aero.inertiaTensorScale = platform::Vector3(in[1], in[2], in[3]);
  aero.RecomputeInertia();
}

// Side state of the preset entry: the settings copy's switch and selection.
void PhysicsSavePreset(const Ctx& c, VEXA_FeatureLabSideState& out) {
  const VEXA_Settings& s = PhysicsSettings(c);
  // Both raw fields are kept because the shown value merges them: a switch that is off with index
  // 2 reads as Off, and restoring from that alone would forget the 2.
  out.push_back(s.overrideBehavior ? 1.0f : 0.0f);
  out.push_back(static_cast<float>(s.behaviorSelectedIndex));
}
void PhysicsRestorePreset(const Ctx& c, const VEXA_FeatureLabSideState& in) {
  if (in.size() < 2) return;
  VEXA_Settings& s = PhysicsSettings(c);
  // Puts the two fields back as they were, out-of-range indexes included, without calling
  // SetBehavior or ClearBehavior.
  s.overrideBehavior = in[0] > 0.5f;
  s.behaviorSelectedIndex = static_cast<int>(in[1]);
}
// The write and its restore each make every vehicle not locked against
// presets apply the preset in force one physics step later, over what was
// tuned since. That is harmless only while no such vehicle has a preset in
// force; otherwise the exercise would change the cars after it ended.
std::string PhysicsPresetSkipReason(const Ctx&) {
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  // No scene manager means no list of cars to look through, so no reason is given.
  if (manager == nullptr) return {};
  for (const platform::Ref<VEXA_CarController>& ref : manager->allVehicles) {
    VEXA_CarController* car = ref.get();
    // Passes over empty references, cars locked by ineffectiveBehavior and cars without a preset
    // in force. The null test must stay first, since the other two follow the pointer. The first
    // car left over is enough to skip, and its name goes into the message.
    if (car == nullptr || car->ineffectiveBehavior || car->GetVehicleBehaviorType() == nullptr) continue;
    return "a handling preset is in force on '" + car->gameObject().name() +
           "': writing this entry would re-apply it one physics step later and overwrite that car's tuned values";
  }
  return {};
}

// Fixes the category and number format for this page's sliders, so an entry states only its range,
// unit and functions.
std::unique_ptr<VEXA_FeatureLabSlider> PhysicsSlider(const char* id, const char* name, const char* description,
                                                     VEXA_FeatureLabFloatGet get, VEXA_FeatureLabFloatSet set,
                                                     const char* unit, float min, float max,
                                                     VEXA_FeatureLabPredicate availability, const char* reason,
                                                     const char* hint = "") {
  return VEXA_FeatureLabCatalog::S(id, kPhysics, name, description, get, set, unit, "0.##", min, max, availability,
                                   reason, hint);
}

// Binds getter, setter, range and side state to one axis. All three axes save the full set, since
// moving any of them can also change the mode they share.
template <int Axis>
std::unique_ptr<VEXA_FeatureLabSlider> PhysicsInertiaSlider(const char* id, const char* name, const char* description,
                                                            const char* reason) {
  return WithSideState(PhysicsSlider(id, name, description, &PhysicsGetInertiaAxis<Axis>,
                                     &PhysicsSetInertiaAxis<Axis>, "x", 0.25f, 3.0f, &PhysicsInertiaOverridden, reason),
                       &PhysicsSaveInertia, &PhysicsRestoreInertia);
}

}  // namespace

void VEXA_FeatureLabCatalog::BuildPhysicsAero(VEXA_FeatureLabEntries& entries) {
  entries.push_back(PhysicsSlider(
      "phys-downforce", "Downforce",
      "Presses the car onto the road as speed builds. Higher = more grip in fast corners; the push grows with the "
      "square of your speed.",
      &FieldGet<&PhysicsAeroModule, &Aero::downForce>, &FieldSet<&PhysicsAeroModule, &Aero::downForce>, "", 0.0f,
      100.0f, &PhysicsHasAero,
      "VEXA_AeroDynamics is an optional child component; VEXA_MainComponent.AeroDynamics returns null when absent.",
      "Per-vehicle (active player vehicle)."));
  // Shares PhysicsHasAero with the downforce slider because the figure is worked out from that
  // slider's coefficient.
  entries.push_back(R("phys-downforce-applied", kPhysics, "Applied Downforce",
                      "How much downward force the car is getting right now. Grows with the square of your speed and "
                      "drops to zero while airborne.",
                      &PhysicsAppliedDownforce, &PhysicsHasAero,
                      "Needs the aerodynamics component for the downForce coefficient.", ""));
  // Depends on PhysicsDragFree, so turning on the throttle cut in the next entry takes this slider
  // away, and turning it off brings it back.
  entries.push_back(PhysicsSlider(
      "phys-air-drag", "Air Drag (Body Damping)",
      "Overall movement damping on the car body. Higher = the car coasts to a stop sooner and tops out at a lower "
      "speed.",
      &PhysicsGetDrag, &PhysicsSetDrag, "", 0.0f, 1.0f, &PhysicsDragFree,
      "While VEXA_AeroDynamics.ignoreBodyDragOnAccelerate is ON, its FixedUpdate() overwrites Rigid.drag (the Bullet "
      "body's linear damping) every physics step (defaultDrag*(1-throttle)) \u2014 the slider would silently fight "
      "it, so it is disabled."));
  entries.push_back(T("phys-ignore-drag-on-accel", kPhysics, "Cut Drag On Throttle",
                      "Fades body drag out while you hold the throttle, so acceleration feels punchier. Drag returns "
                      "as you lift off the pedal.",
                      &FieldGet<&PhysicsAeroModule, &Aero::ignoreBodyDragOnAccelerate>,
                      &FieldSet<&PhysicsAeroModule, &Aero::ignoreBodyDragOnAccelerate>, &PhysicsHasAero,
                      "Field lives on the optional VEXA_AeroDynamics component.", ""));
  entries.push_back(PhysicsSlider(
      "phys-com-height", "Center of Mass Height",
      "Raises or lowers the car's balance point. Lower = flatter, more stable cornering; higher = more body roll and "
      "easier rollovers.",
      &PhysicsGetComHeight, &PhysicsSetComHeight, "", -0.5f, 1.5f, &PhysicsHasAero,
      "COM handling lives on VEXA_AeroDynamics; the COM property auto-creates a 'COM' child if missing, but the "
      "component itself may be absent."));
  // Turning this on is what makes the three inertia sliders after it available, as their predicate
  // reads the same flag.
  entries.push_back(T("phys-inertia-override", kPhysics, "Custom Rotation Inertia",
                      "Takes manual control of how easily the car rotates. Turn on to use the Pitch/Yaw/Roll sliders "
                      "below; off returns to Bullet's automatic value.",
                      &FieldGet<&PhysicsAeroModule, &Aero::overrideInertiaTensor>, &PhysicsSetInertiaOverride,
                      &PhysicsHasAero, "Inertia tuning (V2.53) lives on VEXA_AeroDynamics.", ""));
  entries.push_back(PhysicsInertiaSlider<0>(
      "phys-inertia-pitch", "Pitch Inertia (X)",
      "Resistance to nose-diving and squatting. Lower = livelier pitch under braking and throttle; higher = a calmer, "
      "heavier feel.",
      "inertiaTensorScale is consumed only while the override is active \u2014 slider is meaningless (inert) with the "
      "override off."));
  entries.push_back(PhysicsInertiaSlider<1>(
      "phys-inertia-yaw", "Yaw Inertia (Y)",
      "Resistance to turning left/right. Lower = snappier direction changes and easier spins; higher = more stable "
      "and slower to rotate.",
      "Consumed only while overrideInertiaTensor is on."));
  entries.push_back(PhysicsInertiaSlider<2>(
      "phys-inertia-roll", "Roll Inertia (Z)",
      "Resistance to leaning side to side in corners. Lower = quicker, livelier body lean; higher = slower, more "
      "damped roll.",
      "Consumed only while overrideInertiaTensor is on."));
  // The slider's upper limit of 0.25 and lower limit of 0 keep real heights clear of the -1 used
  // for missing wheels.
  entries.push_back(WithSideState(
      PhysicsSlider("phys-force-app-point", "Tire Force Height",
                    "Where tire forces push on the body. 0 = realistic body sway in corners; 0.25 = most stable with "
                    "almost no lean.",
                    &PhysicsGetForceHeight, &PhysicsSetForceHeight, "m", 0.0f, 0.25f, &PhysicsHasWheels,
                    "Needs at least one VEXA_WheelCollider; the array getter re-scans children when empty."),
      &PhysicsSaveForceHeights, &PhysicsRestoreForceHeights));
  entries.push_back(PhysicsSlider("phys-max-angular-velocity", "Max Spin Rate",
                                  "Caps how fast the car can rotate overall. Lower stops violent spins after big "
                                  "hits; higher allows wilder spin-outs.",
                                  &PhysicsGetMaxSpin, &PhysicsSetMaxSpin, "rad/s", 0.5f, 20.0f, nullptr, ""));
  // The labels are built once, at this call, while the getter and setter count the presets each
  // time they run. Adding or removing presets afterwards would shift the Off index away from its
  // label.
  auto preset = WithSideState(
      E("phys-behavior-preset", kPhysics, "Handling Preset",
        "Applies a whole handling personality (grip, helpers, suspension feel) to every car in the scene. Off stops "
        "preset control but keeps current values.",
        PhysicsPresetLabels(), &PhysicsGetPreset, &PhysicsSetPreset, &PhysicsHasPresets,
        "Needs the behaviorTypes preset array on the runtime settings clone.", ""),
      &PhysicsSavePreset, &PhysicsRestorePreset);
  // Kept in a local until here so that the skip reason can be attached; the move on the next step
  // leaves the local empty, so anything else to set must come before it.
  preset->selfTestSkipReason = &PhysicsPresetSkipReason;
  entries.push_back(std::move(preset));
  // Bound to the car controller itself, with no module in between, so it needs no predicate of its
  // own. It writes the same flag that PhysicsPresetSkipReason checks, so a locked car no longer
  // holds back the preset exercise.
  entries.push_back(T("phys-lock-manual-tuning", kPhysics, "Lock Manual Tuning",
                      "Protects this car's slider tweaks from being overwritten when a handling preset is applied. "
                      "Turn on before hand-tuning.",
                      &FieldGet<&Vehicle, &VEXA_CarController::ineffectiveBehavior>,
                      &FieldSet<&Vehicle, &VEXA_CarController::ineffectiveBehavior>, nullptr, "", ""));
  entries.push_back(R("phys-mass", kPhysics, "Vehicle Mass",
                      "The car's total weight in kilograms. Heavier cars accelerate and stop more slowly but carry "
                      "more momentum through impacts.",
                      &PhysicsMass, nullptr, "", ""));
}

}  // namespace QuorvaneGames
