// The engine page: torque, redline and idle, rev limiter, launch control,
// friction and inertia, automatic gearing to a target top speed, and the
// launch and fuel-cut lamps, all on the vehicle's engine stage.
#include <string>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog_Internal.h"

namespace QuorvaneGames {

namespace {

using featurelab_detail::FieldBoolText;
using featurelab_detail::FieldGet;
using featurelab_detail::FieldSet;
using featurelab_detail::Require;
using featurelab_detail::Vehicle;
using Ctx = VEXA_FeatureLabContext;

// Binds engine fields to sliders, toggles and lamps through three small templates that take the
// member as a template argument. Reads go straight to the field, and so do writes unless an entry
// passes its own setter. The redline, idle and automatic gearing setters do more than write: they
// have the engine rebuild its torque curve or its gearing afterwards, so the field must be written
// first. Automatic gearing also changes the differentials, and its entry borrows the save and
// restore functions defined on the drivetrain page.
constexpr VEXA_FeatureLabCategory kEngine = VEXA_FeatureLabCategory::Engine;
const char* const kEngineReason = "Engine sub-component may be missing (lazy null-returning property).";
const char* const kEngineAnyVehicle = "Any VEXA vehicle.";

VEXA_Engine& EngineOf(const Ctx& c) { return Require(Vehicle(c).Engine(), "VEXA_Engine"); }
bool EngineExists(const Ctx& c) { return Vehicle(c).Engine().get() != nullptr; }
// Returns false without an engine, so the Max Speed slider can use this single check for both "no
// engine" and "automatic gearing off".
bool EngineAutoGearing(const Ctx& c) {
  const platform::Ref<VEXA_Engine> engine = Vehicle(c).Engine();
  return engine && engine->autoCalculateDifferentialRatio;
}

// A new redline reshapes the torque curve and, with automatic gearing, the
// final drives; the engine is asked for again at each step.
void EngineSetMaxRpm(const Ctx& c, float rpm) {
  // Written before the two calls below, so that the curve and the gearing are worked out from the
  // new redline and not from the previous one.
  EngineOf(c).maxEngineRPM = rpm;
  EngineOf(c).CheckAndCreateNMCurve();
  // With automatic gearing off the final drives belong to the user, so a new redline must not
  // touch them.
  if (EngineOf(c).autoCalculateDifferentialRatio) EngineOf(c).UpdateMaximumSpeed();
}

// A new idle speed reshapes the torque curve; the gearing stays.
void EngineSetMinRpm(const Ctx& c, float rpm) {
  EngineOf(c).minEngineRPM = rpm;
  // There is no gearing step here, even with automatic gearing on; that is the difference from
  // EngineSetMaxRpm.
  EngineOf(c).CheckAndCreateNMCurve();
}

// Switching automatic gearing on re-gears at once; off leaves the ratios.
void EngineSetAutoGearing(const Ctx& c, bool on) {
  VEXA_Engine& engine = EngineOf(c);
  // The flag is set before the engine is asked to re-gear, so UpdateMaximumSpeed runs with
  // automatic gearing already on.
  engine.autoCalculateDifferentialRatio = on;
  if (on) engine.UpdateMaximumSpeed();
}

// A setter passed in replaces only the write; the value shown still comes from Field. It is the
// last parameter, so an entry that needs one must spell out the reason and the hint too, even
// where the reason is the default.
template <auto Field>
std::unique_ptr<VEXA_FeatureLabSlider> EngineSlider(const char* id, const char* name, const char* description,
                                                    const char* unit, float min, float max,
                                                    const char* reason = kEngineReason, const char* hint = "",
                                                    VEXA_FeatureLabFloatSet set = &FieldSet<&EngineOf, Field>) {
  return VEXA_FeatureLabCatalog::S(id, kEngine, name, description, &FieldGet<&EngineOf, Field>, set, unit, "0.##",
                                   min, max, &EngineExists, reason, hint);
}
// Unlike the slider it takes no reason, since every engine toggle shares the same one. A custom
// setter therefore comes directly after the hint.
template <auto Field>
std::unique_ptr<VEXA_FeatureLabToggle> EngineToggle(const char* id, const char* name, const char* description,
                                                    const char* hint = "",
                                                    VEXA_FeatureLabBoolSet set = &FieldSet<&EngineOf, Field>) {
  return VEXA_FeatureLabCatalog::T(id, kEngine, name, description, &FieldGet<&EngineOf, Field>, set, &EngineExists,
                                   kEngineReason, hint);
}
// Read-only: there is no setter, and the flag is turned into "True" or "False" text by
// FieldBoolText.
template <auto Field>
std::unique_ptr<VEXA_FeatureLabReadout> EngineLamp(const char* id, const char* name, const char* description) {
  return VEXA_FeatureLabCatalog::R(id, kEngine, name, description, &FieldBoolText<&EngineOf, Field>, &EngineExists,
                                   kEngineReason, "");
}

}  // namespace

// Adds the entries in a fixed order and touches no engine itself. The Max Speed entry comes after
// the automatic gearing toggle that decides whether it is available.
void VEXA_FeatureLabCatalog::BuildEngine(VEXA_FeatureLabEntries& entries) {
  using En = VEXA_Engine;
  // Gives its own reason and hint but keeps the plain setter, so a write changes the field and
  // calls nothing on the engine.
  entries.push_back(EngineSlider<&En::maximumTorqueAsNM>(
      "engine-max-torque", "Max Torque",
      "Peak pulling power of the engine in newton-meters. Higher = harder acceleration; lower makes the car feel tame.",
      "Nm", 50.0f, 1000.0f,
      "Engine is a lazy property on VEXA_MainComponent that returns null when the vehicle has no VEXA_Engine child.",
      "Any VEXA vehicle (all have an engine)."));
  // Needs EngineSetMaxRpm: a plain write would change the number and leave the torque curve built
  // for the old redline.
  entries.push_back(EngineSlider<&En::maxEngineRPM>(
      "engine-max-rpm", "Max Engine RPM",
      "The engine's redline. Higher lets each gear stretch further before the limiter kicks in and reshapes the power "
      "band toward the top end.",
      "RPM", 5000.0f, 10000.0f, kEngineReason, kEngineAnyVehicle, &EngineSetMaxRpm));
  // Needs its own setter for the torque curve, as the redline does.
  entries.push_back(EngineSlider<&En::minEngineRPM>(
      "engine-min-rpm", "Min Engine RPM (Idle)",
      "Idle speed of the engine. Higher keeps the engine spinning faster at rest and fattens low-end response; lower "
      "gives a lazier idle.",
      "RPM", 400.0f, 1500.0f, kEngineReason, kEngineAnyVehicle, &EngineSetMinRpm));
  entries.push_back(EngineToggle<&En::engineRevLimiter>(
      "engine-rev-limiter", "Rev Limiter",
      "Cuts fuel just below the redline to protect the engine \u2014 the classic stutter at max revs. Off removes the "
      "stutter and lets revs pin at the ceiling.",
      kEngineAnyVehicle));
  entries.push_back(EngineToggle<&En::launchControlEnabled>(
      "engine-launch-control", "Launch Control",
      "Holds engine revs at a launch-friendly RPM while you stand on the throttle at a standstill, for consistent hard "
      "launches. Arms automatically."));
  // Shows launchControlActive, the engine's momentary state, whereas the toggle before it writes
  // launchControlEnabled, the permission. The lamp can be off while the toggle is on.
  entries.push_back(EngineLamp<&En::launchControlActive>(
      "engine-launch-armed-lamp", "Launch ARMED",
      "Lights while launch control is holding the revs for a launch. Stand still and hold the throttle to arm it "
      "\u2014 it engages on its own."));
  entries.push_back(EngineSlider<&En::engineFriction>(
      "engine-friction", "Engine Friction",
      "How much internal drag the engine has. Higher makes revs fall faster when you lift off the throttle; lower "
      "keeps the engine spinning freely.",
      "", 0.0f, 1.0f));
  // The range starts at 0.01 and not at zero, unlike friction.
  entries.push_back(EngineSlider<&En::engineInertia>(
      "engine-inertia", "Engine Inertia",
      "How heavy the engine's spinning parts feel. Lower = revs jump instantly with the pedal; higher = slow, "
      "truck-like rev buildup.",
      "", 0.01f, 1.0f));
  // Switched on it re-gears every differential, and switched off again it
  // leaves them so: the self-test saves and restores the ratios around it.
  entries.push_back(featurelab_detail::WithSideState(
      EngineToggle<&En::autoCalculateDifferentialRatio>(
          "engine-auto-diff-ratio", "Auto Gearing (Top Speed Match)",
          "Automatically re-gears the car so its top speed matches the Max Speed slider. Off lets you hand-tune "
          "gearing; Max Speed then becomes a label.",
          kEngineAnyVehicle, &EngineSetAutoGearing),
      &featurelab_detail::SaveFinalDrives, &featurelab_detail::RestoreFinalDrives));
  // The engine re-gears by itself on its next per-frame pass when the top
  // speed changed, and only with automatic gearing on.
  entries.push_back(S("engine-max-speed", kEngine, "Max Speed",
                      "Target top speed in km/h. The car re-gears itself on the fly to top out at this value. Only "
                      "active while Auto Gearing is on.",
                      &FieldGet<&EngineOf, &En::maximumSpeed>, &FieldSet<&EngineOf, &En::maximumSpeed>, "km/h",
                      "0.##", 80.0f, 400.0f, &EngineAutoGearing,
                      "With autoCalculateDifferentialRatio OFF the field is INERT at runtime (Update() detector skips "
                      "it), so the slider grays out rather than lying; Engine itself may also be missing.",
                      ""));
  // One flag stands for every cause of a fuel cut, so the lamp cannot tell which of them is at
  // work.
  entries.push_back(EngineLamp<&En::cutFuel>(
      "engine-rev-cut-lamp", "Rev Cut",
      "Lights whenever fuel is being cut \u2014 by the rev limiter at redline, by launch control holding revs, or by a "
      "speed limiter."));
}

}  // namespace QuorvaneGames
