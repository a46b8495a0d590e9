// The catalog model: the rows of every page (assists, engine, drivetrain,
// physics, wheels, camera, lamps, light cones, audio and effects, damage,
// systems) in catalog order with their kinds, labels, categories, ranges,
// units and formats, every id once; two builds sharing their binding functions; availability without
// a player vehicle and with a predicate that throws; actions and readouts
// without a value; a captured value of the wrong kind refused on restore.

#include <set>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tests/featurelab/featurelab_test_support.h"

namespace featurelab_test {
namespace {

// Flat tag for the class of an entry, so that a table row can name the expected class and a
// mismatch shows up in a plain equality check.
enum class Kind { Toggle, Slider, Enum, Action, Readout };

// Finds the class by trying four casts in turn. Readout is what is left over, so an entry of some
// further class would also come back as Readout; a new kind needs its own cast here as well as a
// new enumerator.
Kind KindOf(const VEXA_FeatureLabEntry& entry) {
  if (dynamic_cast<const VEXA_FeatureLabToggle*>(&entry)) return Kind::Toggle;
  if (dynamic_cast<const VEXA_FeatureLabSlider*>(&entry)) return Kind::Slider;
  if (dynamic_cast<const VEXA_FeatureLabEnum*>(&entry)) return Kind::Enum;
  if (dynamic_cast<const VEXA_FeatureLabAction*>(&entry)) return Kind::Action;
  return Kind::Readout;
}

// What one catalog entry should look like. Rows are filled by position, and the defaults on the
// trailing members let a row stop after its category.
struct Row {
  const char* id;
  Kind kind;
  const char* label;
  VEXA_FeatureLabCategory category;
  // Compared for exact equality, so a limit changed in the catalog by any amount has to be changed
  // here too. A slider row that leaves them out expects the range 0 to 0.
  float min = 0.0f, max = 0.0f;  // sliders only
  const char* unit = "";
  // Expected of every slider row that doesn't give its own. As rows are positional, a row with its
  // own format must write the unit first, even an empty one, as "wheels-suspension-target-pos"
  // does.
  const char* format = "0.##";
};

// Short names for the categories, used only as the fourth column of the table below.
constexpr auto kA = VEXA_FeatureLabCategory::Assists;
constexpr auto kE = VEXA_FeatureLabCategory::Engine;
constexpr auto kD = VEXA_FeatureLabCategory::Drivetrain;
constexpr auto kP = VEXA_FeatureLabCategory::PhysicsAero;
constexpr auto kW = VEXA_FeatureLabCategory::Wheels;
constexpr auto kC = VEXA_FeatureLabCategory::Camera;
constexpr auto kL = VEXA_FeatureLabCategory::Lights;
constexpr auto kV = VEXA_FeatureLabCategory::AudioVfx;
constexpr auto kM = VEXA_FeatureLabCategory::Damage;
constexpr auto kS = VEXA_FeatureLabCategory::Systems;

// Position matters: row i is held against entry i of the built catalog, so an entry added, removed
// or moved there needs the same edit at the same place here. For example, "cruise-target-speed"
// expects a slider from 10 to 240 with unit "km/h" and, since it names none, the format "0.##".
// Limits, units and formats are looked at only when the built entry is a slider.
const Row kCatalogRows[] = {
    {"abs", Kind::Toggle, "ABS", kA},
    {"abs-intensity", Kind::Slider, "ABS Strength", kA, 0, 1},
    {"esp", Kind::Toggle, "Stability Control (ESP)", kA},
    {"esp-intensity", Kind::Slider, "ESP Strength", kA, 0, 1},
    {"esp-mode", Kind::Enum, "ESP Mode", kA},
    {"esp-preserve-speed", Kind::Slider, "ESP Speed Preservation", kA, 0, 1},
    {"tcs", Kind::Toggle, "Traction Control (TCS)", kA},
    {"tcs-intensity", Kind::Slider, "TCS Strength", kA, 0, 1},
    {"steering-helper", Kind::Toggle, "Steering Helper", kA},
    {"steering-helper-strength", Kind::Slider, "Steering Helper Strength", kA, 0, 1},
    {"traction-helper", Kind::Toggle, "Traction Helper", kA},
    {"traction-helper-strength", Kind::Slider, "Traction Helper Strength", kA, 0, 1},
    {"angular-drag-helper", Kind::Toggle, "Spin Damping Helper", kA},
    {"angular-drag-helper-strength", Kind::Slider, "Spin Damping Strength", kA, 0, 1},
    {"counter-steering", Kind::Toggle, "Auto Counter-Steer", kA},
    {"counter-steer-factor", Kind::Slider, "Counter-Steer Amount", kA, 0, 1},
    {"steering-limiter", Kind::Toggle, "Steering Limiter", kA},
    {"cruise-control", Kind::Toggle, "Cruise Control", kA},
    {"cruise-target-speed", Kind::Slider, "Cruise Target Speed", kA, 10, 240, "km/h"},
    {"hill-start-assist", Kind::Toggle, "Hill-Start Assist", kA},
    {"hill-hold-lamp", Kind::Readout, "Hill Hold Active", kA},
    {"speed-limiter-status", Kind::Readout, "Speed Limiter Active", kA},
    {"auto-reverse", Kind::Toggle, "Auto Reverse", kA},
    {"inverse-throttle-on-reverse", Kind::Toggle, "Swap Pedals In Reverse", kA},
    {"assist-authority", Kind::Readout, "Assist Authority", kA},
    {"engine-max-torque", Kind::Slider, "Max Torque", kE, 50, 1000, "Nm"},
    {"engine-max-rpm", Kind::Slider, "Max Engine RPM", kE, 5000, 10000, "RPM"},
    {"engine-min-rpm", Kind::Slider, "Min Engine RPM (Idle)", kE, 400, 1500, "RPM"},
    {"engine-rev-limiter", Kind::Toggle, "Rev Limiter", kE},
    {"engine-launch-control", Kind::Toggle, "Launch Control", kE},
    {"engine-launch-armed-lamp", Kind::Readout, "Launch ARMED", kE},
    {"engine-friction", Kind::Slider, "Engine Friction", kE, 0, 1},
    {"engine-inertia", Kind::Slider, "Engine Inertia", kE, 0.01f, 1},
    {"engine-auto-diff-ratio", Kind::Toggle, "Auto Gearing (Top Speed Match)", kE},
    {"engine-max-speed", Kind::Slider, "Max Speed", kE, 80, 400, "km/h"},
    {"engine-rev-cut-lamp", Kind::Readout, "Rev Cut", kE},
    {"drivetrain-transmission-type", Kind::Enum, "Transmission Type", kD},
    {"drivetrain-shift-up-rpm", Kind::Slider, "Shift-Up RPM", kD, 3000, 8000, "RPM"},
    {"drivetrain-shift-down-rpm", Kind::Slider, "Shift-Down RPM", kD, 1000, 5000, "RPM"},
    {"drivetrain-shift-threshold", Kind::Slider, "Shift Threshold", kD, 0.1f, 0.9f, "\u00d7"},
    {"drivetrain-shift-time", Kind::Slider, "Shift Time", kD, 0, 1.5f, "s"},
    {"drivetrain-clutch-inertia", Kind::Slider, "Clutch Inertia", kD, 0, 0.9f, "\u00d7"},
    {"drivetrain-differential-type", Kind::Enum, "Differential Type", kD},
    {"drivetrain-final-drive-ratio", Kind::Slider, "Final Drive Ratio", kD, 2, 6, ":1"},
    {"drivetrain-drive-type", Kind::Readout, "Drive Type", kD},
    {"drivetrain-gear-readout", Kind::Readout, "Current Gear", kD},
    {"drivetrain-shift-up-action", Kind::Action, "Shift Up", kD},
    {"drivetrain-shift-down-action", Kind::Action, "Shift Down", kD},
    {"drivetrain-shift-reverse-action", Kind::Action, "Shift to Reverse", kD},
    {"drivetrain-nos-amount", Kind::Readout, "NOS Remaining", kD},
    {"phys-downforce", Kind::Slider, "Downforce", kP, 0, 100},
    {"phys-downforce-applied", Kind::Readout, "Applied Downforce", kP},
    {"phys-air-drag", Kind::Slider, "Air Drag (Body Damping)", kP, 0, 1},
    {"phys-ignore-drag-on-accel", Kind::Toggle, "Cut Drag On Throttle", kP},
    {"phys-com-height", Kind::Slider, "Center of Mass Height", kP, -0.5f, 1.5f},
    {"phys-inertia-override", Kind::Toggle, "Custom Rotation Inertia", kP},
    {"phys-inertia-pitch", Kind::Slider, "Pitch Inertia (X)", kP, 0.25f, 3, "x"},
    {"phys-inertia-yaw", Kind::Slider, "Yaw Inertia (Y)", kP, 0.25f, 3, "x"},
    {"phys-inertia-roll", Kind::Slider, "Roll Inertia (Z)", kP, 0.25f, 3, "x"},
    {"phys-force-app-point", Kind::Slider, "Tire Force Height", kP, 0, 0.25f, "m"},
    {"phys-max-angular-velocity", Kind::Slider, "Max Spin Rate", kP, 0.5f, 20, "rad/s"},
    {"phys-behavior-preset", Kind::Enum, "Handling Preset", kP},
    {"phys-lock-manual-tuning", Kind::Toggle, "Lock Manual Tuning", kP},
    {"phys-mass", Kind::Readout, "Vehicle Mass", kP},
    {"wheels-suspension-spring", Kind::Slider, "Suspension Spring", kW, 10000, 150000, "N/m", "0"},
    {"wheels-suspension-damper", Kind::Slider, "Suspension Damper", kW, 500, 10000, "N\u00b7s/m", "0"},
    {"wheels-suspension-distance", Kind::Slider, "Suspension Travel", kW, 0.05f, 0.5f, "m", "0.00"},
    {"wheels-suspension-target-pos", Kind::Slider, "Ride Height (Rest Position)", kW, 0, 1, "", "0.00"},
    {"wheels-grip", Kind::Slider, "Tire Grip", kW, 0, 2, "x", "0.00"},
    {"wheels-camber", Kind::Slider, "Camber (Visual)", kW, -10, 10, "\u00b0", "0.0"},
    {"wheels-deflate", Kind::Action, "Deflate Tires", kW},
    {"wheels-inflate", Kind::Action, "Inflate Tires", kW},
    {"wheels-draw-skid", Kind::Toggle, "Skidmarks", kW},
    {"cam-mode", Kind::Enum, "Camera View", kC},
    {"cam-tpsdistance", Kind::Slider, "Chase Distance", kC, 0, 20, "m"},
    {"cam-tpsheight", Kind::Slider, "Chase Height", kC, 0, 10, "m"},
    {"cam-tpsautofocus", Kind::Toggle, "Auto-Fit Chase Camera", kC},
    {"cam-tpsfovmin", Kind::Slider, "Chase Zoom (Standing)", kC, 10, 90, "deg"},
    {"cam-tpsfovmax", Kind::Slider, "Chase Zoom (Top Speed)", kC, 10, 160, "deg"},
    {"cam-hoodfov", Kind::Slider, "Hood View Zoom", kC, 10, 160, "deg"},
    {"cam-wheelfov", Kind::Slider, "Wheel View Zoom", kC, 10, 160, "deg"},
    {"cam-tpsshake", Kind::Toggle, "Speed Shake", kC},
    {"cam-testcollisionshake", Kind::Action, "Test Collision Shake", kC},
    {"cam-autochange", Kind::Toggle, "Auto-Cycle Views", kC},
    {"cam-autochangeinterval", Kind::Slider, "Auto-Cycle Interval", kC, 1, 30, "s"},
    {"cam-muffle", Kind::Toggle, "Interior Audio Muffle", kC},
    {"cam-mufflecutoff", Kind::Slider, "Muffle Strength (Cutoff)", kC, 500, 22000, "Hz"},
    {"cam-muffleinhood", Kind::Toggle, "Muffle in Hood View", kC},
    {"cam-muffleinwheel", Kind::Toggle, "Muffle in Wheel View", kC},
    {"cam-occlusion", Kind::Toggle, "Camera Obstacle Avoidance", kC},
    {"cam-crashcam", Kind::Toggle, "Crash Cinematic", kC},
    {"cam-crashcam-slowmo", Kind::Slider, "Crash Slow Motion", kC, 0.05f, 1, "x"},
    {"cam-crashcam-trigger", Kind::Action, "Test Crash Cinematic", kC},
    {"lights-low-beam", Kind::Toggle, "Low Beam Headlights", kL},
    {"lights-high-beam", Kind::Toggle, "High Beam Headlights", kL},
    {"lights-indicator-left", Kind::Toggle, "Left Turn Signal", kL},
    {"lights-indicator-right", Kind::Toggle, "Right Turn Signal", kL},
    {"lights-hazards", Kind::Toggle, "Hazard Lights", kL},
    {"lights-brake-reverse-status", Kind::Readout, "Brake / Reverse Lamps", kL},
    {"lights-breakable", Kind::Toggle, "Breakable Lights", kL},
    {"lightcones-enabled", Kind::Toggle, "Fake Headlight Beams", kL},
    {"lightcones-cone-intensity", Kind::Slider, "Beam Brightness", kL, 0, 4, "", "0.00"},
    {"lightcones-ground-pool", Kind::Toggle, "Road Light Pool", kL},
    {"lightcones-pool-intensity", Kind::Slider, "Road Pool Brightness", kL, 0, 4, "", "0.00"},
    {"lightcones-front-fade", Kind::Slider, "Head-On Damping", kL, 0, 1, "", "0.00"},
    {"lightcones-trim-real-lights", Kind::Toggle, "Switch Off Real Headlights", kL},
    {"lightcones-status", Kind::Readout, "Beam Status", kL},
    {"audio-engine-volume", Kind::Slider, "Engine Volume", kV, 0, 1, "", "0.00"},
    {"audio-vehicle-sound", Kind::Toggle, "Vehicle Sound", kV},
    {"audio-engine-blend-mode", Kind::Enum, "Engine Blend Law", kV},
    {"audio-blend-regime", Kind::Readout, "Blend Regime", kV},
    {"audio-load-source", Kind::Enum, "Engine Load Source", kV},
    {"audio-load-blend", Kind::Slider, "Load Blend", kV, 0, 1, "", "0.00"},
    {"audio-engine-load", Kind::Readout, "Engine Load", kV},
    {"audio-pitch-randomness", Kind::Slider, "One-Shot Pitch Spread", kV, 0, 0.3f, "", "0.00"},
    {"audio-effect-smoothing", Kind::Slider, "Effect Volume Smoothing", kV, 0, 80, "", "0"},
    {"fx-exhaust-flames", Kind::Toggle, "Exhaust Flames", kV},
    {"fx-backfire-min-rpm", Kind::Slider, "Backfire Min RPM", kV, 1000, 8000, "RPM", "0"},
    {"fx-backfire-max-rpm", Kind::Slider, "Backfire Max RPM", kV, 1000, 9000, "RPM", "0"},
    {"fx-clean-skidmarks", Kind::Action, "Clean Skidmarks", kV},
    {"fx-wheel-blur", Kind::Toggle, "Wheel Blur", kV},
    {"fx-wheel-blur-speed", Kind::Slider, "Wheel Blur Spin Speed", kV, 0, 5, "", "0.00"},
    {"fx-ground-surface", Kind::Readout, "Ground Surface", kV},
    {"damage-enabled", Kind::Toggle, "Collision Damage", kM},
    {"damage-deformation-multiplier", Kind::Slider, "Deformation Strength", kM, 0, 10, "x", "F1"},
    {"damage-repair", Kind::Action, "Repair Vehicle", kM},
    {"fuel-refill", Kind::Action, "Refuel Tank", kM},
    {"fuel-level", Kind::Readout, "Fuel Level", kM},
    {"world-stations", Kind::Readout, "Demo World Stations", kM},
    {"world-spike-strip", Kind::Readout, "Spike Strips & Flat Tires", kM},
    {"damage-zone-health", Kind::Readout, "Zone Health", kM},
    {"damage-mechanics-enabled", Kind::Toggle, "Damage Mechanics", kM},
    {"damage-fire-status", Kind::Readout, "Fire Status", kM},
    {"damage-front-zone-test", Kind::Action, "Damage Front Zone (Test)", kM},
    {"damage-deformation-solver", Kind::Toggle, "Soft-Body Deformation", kM},
    {"damage-deformation-stiffness", Kind::Enum, "Body Stiffness", kM},
    {"damage-deformation-impact-front", Kind::Action, "Dent Front Panel (Test)", kM},
    {"damage-deformation-impact-rear", Kind::Action, "Dent Rear Panel (Test)", kM},
    {"damage-deformation-impact-left", Kind::Action, "Dent Left Panel (Test)", kM},
    {"damage-deformation-impact-right", Kind::Action, "Dent Right Panel (Test)", kM},
    {"damage-deformation-state", Kind::Readout, "Soft-Body State", kM},
    {"photo-enter", Kind::Action, "Enter Photo Mode", kS},
    {"photo-capture", Kind::Action, "Capture Photo", kS},
    {"photo-exit", Kind::Action, "Exit Photo Mode", kS},
    {"recorder-record", Kind::Action, "Record Drive", kS},
    {"recorder-replay", Kind::Action, "Replay Last Clip", kS},
    {"recorder-stop", Kind::Action, "Stop Record / Replay", kS},
    {"recorder-mode", Kind::Readout, "Recorder State", kS},
    {"telemetry-toggle", Kind::Toggle, "Telemetry Panel", kS},
    {"trailer-detach", Kind::Action, "Detach Trailer", kS},
    {"teleport-trailer", Kind::Action, "Teleport To Trailer", kS},
    {"respawn", Kind::Action, "Respawn Vehicle", kS},
    {"time-scale", Kind::Slider, "Slow Motion", kS, 0.05f, 1, "x"},
    {"mobile-enabled", Kind::Toggle, "Touch Controls", kS},
    {"mobile-scheme", Kind::Enum, "Touch Control Style", kS},
    {"engine-running", Kind::Toggle, "Engine", kS},
    {"factory-reset", Kind::Action, "Reset All Settings", kS},
    {"systems-deformation-budget", Kind::Toggle, "Deformation Budget", kS},
    {"systems-deformation-budget-ms", Kind::Slider, "Deformation Budget (ms)", kS, 0.25f, 20, "ms"},
    {"systems-deformation-budget-status", Kind::Readout, "Budget Status", kS},
    {"replay-start", Kind::Action, "Start Replay", kS},
    {"replay-stop", Kind::Action, "Stop Replay", kS},
    {"replay-slowmo-crashes", Kind::Toggle, "Slow-mo on Crashes", kS},
    {"replay-resume", Kind::Action, "Resume From Replay", kS},
    {"replay-open-at-current-moment", Kind::Toggle, "Open At Current Moment", kS},
    {"replay-status", Kind::Readout, "Replay Status", kS},
};

using CatalogTest = FeatureLabTest;

// Compares the whole catalog with the table, then checks by id the texts the table has no column
// for: option labels, button labels, vehicle hints and category titles.
TEST_F(CatalogTest, BuildListsThePagesRowsInTableOrder) {
  const VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
  // Must stop the test on a mismatch, because the loop below runs over the entries and uses the
  // same index into the table; a longer catalog would read past its end.
  ASSERT_EQ(entries.size(), std::size(kCatalogRows));
  std::set<std::string> ids;
  // insert reports false in its second member when the id is already in the set. This pass runs
  // before the row comparison and does not stop at a failure, so each repeated id is named by
  // itself.
  for (const auto& entry : entries) EXPECT_TRUE(ids.insert(entry->id).second) << "twice: " << entry->id;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Row& row = kCatalogRows[i];
    const VEXA_FeatureLabEntry& entry = *entries[i];
    // Adds the row's id to any failure raised in this turn of the loop; without it a message would
    // not tell which of the many rows is wrong.
    SCOPED_TRACE(row.id);
    EXPECT_EQ(entry.id, row.id);
    EXPECT_EQ(KindOf(entry), row.kind);
    EXPECT_EQ(entry.name, row.label);
    EXPECT_EQ(entry.category, row.category);
    EXPECT_FALSE(entry.description.empty());
    // Entries offered whenever a player vehicle exists need no reason.
    EXPECT_EQ(entry.availabilityReason.empty(), entry.availability == nullptr);
    // Skips the range columns for the other kinds. A slider row whose entry is not a slider has
    // already failed the kind check above, so nothing slips through here.
    if (const auto* slider = dynamic_cast<const VEXA_FeatureLabSlider*>(&entry)) {
      EXPECT_EQ(slider->min, row.min);
      EXPECT_EQ(slider->max, row.max);
      EXPECT_EQ(slider->unit, row.unit);
      EXPECT_EQ(slider->format, row.format);
    }
  }
  // Comparing whole vectors covers the number of options and their order as well as their wording.
  // Order counts because an enum entry's value is an int, not a text.
  EXPECT_EQ(EntryAs<VEXA_FeatureLabEnum>(entries, "esp-mode").labels, (std::vector<std::string>{"Normal", "Sport"}));
  EXPECT_EQ(EntryAs<VEXA_FeatureLabEnum>(entries, "drivetrain-transmission-type").labels,
            (std::vector<std::string>{"Manual", "Automatic", "Automatic (D/N/R/P)"}));
  EXPECT_EQ(EntryAs<VEXA_FeatureLabEnum>(entries, "drivetrain-differential-type").labels,
            (std::vector<std::string>{"Open", "Limited Slip", "Fully Locked", "Direct"}));
  // The button text is held apart from the row label. Here the two agree; the crash cinematic
  // action below is labelled "Test Crash Cinematic" in the table but has "Play Crash Cinematic" on
  // its button.
  EXPECT_EQ(EntryAs<VEXA_FeatureLabAction>(entries, "drivetrain-shift-reverse-action").buttonLabel,
            "Shift to Reverse");
  EXPECT_EQ(EntryAs<VEXA_FeatureLabEnum>(entries, "cam-mode").labels,
            (std::vector<std::string>{"Chase (TPS)", "Hood", "Wheel", "Fixed", "Cinematic", "Top"}));
  EXPECT_EQ(EntryAs<VEXA_FeatureLabAction>(entries, "cam-crashcam-trigger").buttonLabel, "Play Crash Cinematic");
  EXPECT_EQ(EntryAs<VEXA_FeatureLabAction>(entries, "wheels-deflate").buttonLabel, "Deflate Tires");
  EXPECT_EQ(EntryAs<VEXA_FeatureLabAction>(entries, "wheels-inflate").buttonLabel, "Inflate Tires");
  // Three samples of the hint: one specific to the engine, one general, and one left empty, which
  // shows that a hint is not required of an entry.
  EXPECT_EQ(Entry(entries, "engine-max-torque").vehicleHint, "Any VEXA vehicle (all have an engine).");
  EXPECT_EQ(Entry(entries, "engine-rev-limiter").vehicleHint, "Any VEXA vehicle.");
  EXPECT_EQ(Entry(entries, "abs").vehicleHint, "");
  EXPECT_EQ(EntryAs<VEXA_FeatureLabEnum>(entries, "audio-engine-blend-mode").labels,
            (std::vector<std::string>{"Legacy", "Equal Power"}));
  EXPECT_EQ(EntryAs<VEXA_FeatureLabEnum>(entries, "audio-load-source").labels,
            (std::vector<std::string>{"Throttle Pedal", "Engine Torque"}));
  EXPECT_EQ(EntryAs<VEXA_FeatureLabEnum>(entries, "damage-deformation-stiffness").labels,
            (std::vector<std::string>{"Soft", "Standard", "Stiff", "Custom"}));
  // The escape takes exactly four hex digits, so this is the character U+2212, a true minus sign,
  // followed by the digits 25. An ASCII hyphen in the catalog would not match.
  EXPECT_EQ(EntryAs<VEXA_FeatureLabAction>(entries, "damage-front-zone-test").buttonLabel, "Damage Front \u221225");
  EXPECT_EQ(EntryAs<VEXA_FeatureLabAction>(entries, "damage-deformation-impact-left").buttonLabel, "Dent Left Panel");
  // The label array is indexed by the numeric value of the category, so the enumerators and the
  // array must keep the same order. The std::string on the right makes this a comparison of
  // characters, not of addresses.
  EXPECT_EQ(VEXA_FeatureLabCategoryLabels[static_cast<int>(VEXA_FeatureLabCategory::PhysicsAero)], std::string("Physics & Aero"));
  EXPECT_EQ(VEXA_FeatureLabCategoryLabels[static_cast<int>(VEXA_FeatureLabCategory::AudioVfx)], std::string("Audio & VFX"));
}

// The binding functions every kind holds, in one list for comparison.
std::vector<const void*> BindingsOf(const VEXA_FeatureLabEntry& e) {
  // Brings function pointers of different signatures to one type so they fit in one vector; a null
  // pointer stays null. It compiles only while the bindings are plain function pointers, not
  // std::function objects or capturing lambdas.
  auto p = [](auto f) { return reinterpret_cast<const void*>(f); };
  // Goes first for every kind, so index 0 is the one slot that may be null whatever the entry is.
  // The test below starts at index 1 for that reason.
  std::vector<const void*> out{p(e.availability)};
  // Only the cast that fits the entry adds anything. A toggle, slider or enum ends with three
  // pointers, an action with three and a readout with two.
  if (const auto* t = dynamic_cast<const VEXA_FeatureLabToggle*>(&e)) out.insert(out.end(), {p(t->get), p(t->set)});
  if (const auto* s = dynamic_cast<const VEXA_FeatureLabSlider*>(&e)) out.insert(out.end(), {p(s->get), p(s->set)});
  if (const auto* n = dynamic_cast<const VEXA_FeatureLabEnum*>(&e)) out.insert(out.end(), {p(n->get), p(n->set)});
  // The status pointer has to stay last, because the null check in the test below leaves out an
  // action's final slot.
  if (const auto* a = dynamic_cast<const VEXA_FeatureLabAction*>(&e)) out.insert(out.end(), {p(a->invoke), p(a->status)});
  if (const auto* r = dynamic_cast<const VEXA_FeatureLabReadout*>(&e)) out.push_back(p(r->read));
  return out;
}

// Building again must give new entry objects, so that changing an entry in one list leaves the
// other list alone, while the functions behind them stay the same ones. Code that holds entries
// from different builds can therefore use them on the same vehicle with the same effect.
TEST_F(CatalogTest, TwoBuildsGiveDistinctEntriesSharingTheirBindings) {
  const VEXA_FeatureLabEntries first = VEXA_FeatureLabCatalog::Build();
  const VEXA_FeatureLabEntries second = VEXA_FeatureLabCatalog::Build();
  // Stops here on a difference, since the loop indexes both lists with one counter.
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(first[i]->id);
    // Compares the addresses of the objects, not their contents; a cached entry handed out twice
    // would fail.
    EXPECT_NE(first[i].get(), second[i].get());
    EXPECT_EQ(first[i]->id, second[i]->id);
    const std::vector<const void*> bindings = BindingsOf(*first[i]);
    // Vector equality also compares lengths, so the second entry must have as many bindings as the
    // first, with the same function in each slot.
    EXPECT_EQ(bindings, BindingsOf(*second[i]));
    // An action's status binding is optional.
    const bool action = dynamic_cast<const VEXA_FeatureLabAction*>(first[i].get()) != nullptr;
    // Every binding other than the predicate and an action's status must be set. For a toggle this
    // looks at slots 1 and 2, for a readout at slot 1, and for an action the bound is 3 - 1 = 2,
    // which leaves only slot 1, the invoke function. An action has three slots, so the unsigned
    // subtraction cannot wrap.
    for (std::size_t b = 1; b < bindings.size() - (action ? 1 : 0); ++b) EXPECT_NE(bindings[b], nullptr) << b;
  }
}

// The need for a player vehicle belongs to IsAvailable itself and not to the predicates, so it
// must hold for entries that have none.
TEST_F(CatalogTest, WithoutAPlayerVehicleEveryEntryIsUnavailable) {
  const VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
  // One of the page's entries and a bare one without a predicate.
  entries.front()->availability = nullptr;
  // Has neither a read function nor a predicate. Only its availability is asked for in this test,
  // so the missing read function is never needed.
  auto bare = VEXA_FeatureLabCatalog::R("bare", VEXA_FeatureLabCategory::Systems, "Bare", "", nullptr, nullptr, "", "");
  SpawnCar();  // not registered yet: the scene manager announces it in its next frame
  // Leaves the car in the scene but without a registered player, so the checks below show that a
  // car merely being present is not enough.
  VEXA_SceneManager::Instance()->DeRegisterPlayer();
  // The precondition for all that follows: with a vehicle still in the context, the results below
  // would say nothing about the case without one.
  ASSERT_EQ(context.V(), nullptr);
  for (const auto& entry : entries) EXPECT_FALSE(entry->IsAvailable(&context)) << entry->id;
  EXPECT_FALSE(bare->IsAvailable(&context));
  // A null context has to answer false instead of being dereferenced.
  EXPECT_FALSE(bare->IsAvailable(nullptr));

  // The counter-check: the same bare entry becomes available once a player car exists, so the
  // refusals above came from the missing vehicle. The null context still answers false.
  VEXA_CarController* car = SpawnPlayer("Second");
  ASSERT_NE(car, nullptr);
  EXPECT_TRUE(bare->IsAvailable(&context));
  EXPECT_FALSE(bare->IsAvailable(nullptr));
}

// Whatever a predicate throws must stay inside IsAvailable and count as a no, so one failing
// predicate does not break the caller.
TEST_F(CatalogTest, APredicateThatThrowsMakesTheEntryUnavailable) {
  // Needed because an entry without a player vehicle is unavailable anyway: the "true" case would
  // fail and the throwing ones would pass without their predicates mattering.
  SpawnPlayer();
  struct Case {
    const char* what;
    VEXA_FeatureLabPredicate predicate;
    bool available;
  };
  // The two throwing lambdas state their return type because their bodies return nothing; it would
  // otherwise be deduced as void and they would not convert to the predicate type. The thrown int
  // is not derived from std::exception, so a handler for that class alone would let it through.
  const Case cases[] = {
      {"true", [](const VEXA_FeatureLabContext&) { return true; }, true},
      {"false", [](const VEXA_FeatureLabContext&) { return false; }, false},
      {"a standard error", [](const VEXA_FeatureLabContext&) -> bool { throw std::runtime_error("boom"); }, false},
      {"anything else", [](const VEXA_FeatureLabContext&) -> bool { throw 7; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the predicate differs from case to case. The read function is null, as availability
    // alone is judged.
    auto entry = VEXA_FeatureLabCatalog::R("x", VEXA_FeatureLabCategory::Systems, "X", "", nullptr, c.predicate, "", "");
    EXPECT_EQ(entry->IsAvailable(&context), c.available);
  }
}

// At namespace scope because the bindings are plain function pointers: a lambda that captured a
// local counter could not be passed as one.
int g_catalogActionRuns = 0;

// First shows that the two kinds without a value ignore capture and restore, then that the kinds
// with a value accept only their own type.
TEST_F(CatalogTest, ActionsAndReadoutsHaveNoValueAndTogglesRefuseAValueOfAnotherKind) {
  SpawnPlayer();
  // The counter outlives a single test run, so it is cleared here for the case that the test is
  // repeated in one process.
  g_catalogActionRuns = 0;
  auto action = VEXA_FeatureLabCatalog::A("run", VEXA_FeatureLabCategory::Systems, "Run", "", "Run",
                                          [](const VEXA_FeatureLabContext&) { ++g_catalogActionRuns; }, nullptr,
                                          nullptr, "", "");
  auto readout = VEXA_FeatureLabCatalog::R("read", VEXA_FeatureLabCategory::Systems, "Read", "",
                                           [](const VEXA_FeatureLabContext&) -> std::string {
                                             // Counts into the same variable as the action, so the
                                             // single check for zero below covers both bindings.
                                             ++g_catalogActionRuns;
                                             return "x";
                                           },
                                           nullptr, "", "");
  // Both pointers are cast to the base class because a braced list in a range-for needs one
  // element type, and the two factories return different ones.
  for (const VEXA_FeatureLabEntry* entry : {static_cast<const VEXA_FeatureLabEntry*>(action.get()),
                                            static_cast<const VEXA_FeatureLabEntry*>(readout.get())}) {
    // An empty optional is how these kinds say they have nothing to save.
    EXPECT_FALSE(entry->CaptureValue(context).has_value());
    // Must neither throw nor do anything for these kinds, in contrast to the refusals at the end
    // of this test.
    entry->RestoreValue(context, VEXA_FeatureLabValue(true));
  }
  // Saving and restoring must not press a button or run a readout: had either binding been called,
  // the counter would be above zero.
  EXPECT_EQ(g_catalogActionRuns, 0);

  const VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
  const VEXA_FeatureLabEntry& abs = Entry(entries, "abs");
  const VEXA_FeatureLabEntry& torque = Entry(entries, "engine-max-torque");
  const VEXA_FeatureLabEntry& mode = Entry(entries, "esp-mode");
  // Each kind fills its own alternative of the value type: bool for a toggle, float for a slider,
  // int for an enum. The restores below are judged by exactly these alternatives.
  EXPECT_TRUE(std::holds_alternative<bool>(*abs.CaptureValue(context)));
  EXPECT_TRUE(std::holds_alternative<float>(*torque.CaptureValue(context)));
  EXPECT_TRUE(std::holds_alternative<int>(*mode.CaptureValue(context)));
  // No conversion is attempted, even where the language has one: a float 1 is not taken as true,
  // an int 1 not as the float 1, and false not as option 0. The literal types matter, since each
  // selects the alternative that the value holds.
  EXPECT_THROW(abs.RestoreValue(context, VEXA_FeatureLabValue(1.0f)), std::invalid_argument);
  EXPECT_THROW(torque.RestoreValue(context, VEXA_FeatureLabValue(1)), std::invalid_argument);
  EXPECT_THROW(mode.RestoreValue(context, VEXA_FeatureLabValue(false)), std::invalid_argument);
}

}  // namespace
}  // namespace featurelab_test
