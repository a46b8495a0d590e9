// The drivetrain page: the transmission type and the automatic gearbox's
// shift points, threshold and shift time, the automatic clutch's inertia, the
// differential type and final drive (shown from the first differential,
// written to all), the driven wheels, the current gear, the nitrous left and
// three gear-shift commands the gearbox may quietly refuse.
#include <algorithm>
#include <string>
#include <vector>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Clutch.h"
#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog_Internal.h"
#include "vexa/platform/app/text_format.h"

namespace QuorvaneGames {

namespace {

using featurelab_detail::FieldGet;
using featurelab_detail::FieldSet;
using featurelab_detail::Require;
using featurelab_detail::Vehicle;
using featurelab_detail::WithSideState;
using Ctx = VEXA_FeatureLabContext;
using Gb = VEXA_Gearbox;
using DiffList = std::vector<platform::Ref<VEXA_Differential>>;

// Pairs each entry's texts and range with free functions that take the context and look up the
// module again on every call, so nothing here holds on to a vehicle between calls. The Has
// functions return false for an absent module and decide whether an entry is available; the
// getters, setters and commands go through Require and throw an error naming the module instead.
// The two differential entries read the first differential but write to the whole list, so they
// share one save and restore pair. That pair passes a flat list of floats, and both halves must
// agree on its layout. BuildDrivetrain touches no vehicle itself: it only hands over function
// pointers.
constexpr VEXA_FeatureLabCategory kDrivetrain = VEXA_FeatureLabCategory::Drivetrain;
const char* const kDrivetrainReasonGearbox = "Vehicle has no gearbox component.";
const char* const kDrivetrainReasonDiff = "Vehicle has no differential component.";
const char* const kDrivetrainDiffName = "VEXA_Differential";

// The returned reference is to the module itself, not to the handle the getter gave. Callers use
// it at once and look it up again next time.
VEXA_Gearbox& DrivetrainGearbox(const Ctx& c) { return Require(Vehicle(c).Gearbox(), "VEXA_Gearbox"); }
VEXA_Clutch& DrivetrainClutch(const Ctx& c) { return Require(Vehicle(c).Clutch(), "VEXA_Clutch"); }
// Tests the raw pointer rather than calling Require, so a missing gearbox gives false. A missing
// player vehicle still throws, from Vehicle.
bool DrivetrainHasGearbox(const Ctx& c) { return Vehicle(c).Gearbox().get() != nullptr; }
bool DrivetrainHasClutch(const Ctx& c) { return Vehicle(c).Clutch().get() != nullptr; }
// Only tells that the list has elements. An empty handle inside a non-empty list passes this check
// and is caught later by Require.
bool DrivetrainHasDiffs(const Ctx& c) { return !Vehicle(c).Differentials().empty(); }
// Asks for the axle manager alone; a missing front or rear axle is handled in DrivetrainDriveType.
bool DrivetrainHasAxles(const Ctx& c) { return Vehicle(c).AxleManager().get() != nullptr; }
// The container first; only then is it asked for its nitrous.
bool DrivetrainHasNos(const Ctx& c) {
  const platform::Ref<VEXA_OtherAddons> addons = Vehicle(c).OtherAddonsManager();
  return addons && addons->Nos().get() != nullptr;
}

// Turns an empty list into a named error before any caller uses it. DrivetrainFirstDiff depends on
// that, because front() on an empty vector is undefined behaviour.
const DiffList& DrivetrainDiffs(const Ctx& c) {
  const DiffList& diffs = Vehicle(c).Differentials();
  if (diffs.empty()) throw std::runtime_error("VEXA_Differential is missing on the player vehicle");
  return diffs;
}
// A non-empty list may still start with an empty handle, so the element goes through Require as
// well.
VEXA_Differential& DrivetrainFirstDiff(const Ctx& c) { return Require(DrivetrainDiffs(c).front(), kDrivetrainDiffName); }

// The entry works with the enumerator's integer value. The labels in BuildDrivetrain carry no
// values of their own, so their order has to follow the enumerators.
int DrivetrainGetTransmission(const Ctx& c) { return static_cast<int>(DrivetrainGearbox(c).transmissionType); }
void DrivetrainSetTransmission(const Ctx& c, int type) {
  // The cast checks no range, so the caller must pass the value of an existing enumerator.
  DrivetrainGearbox(c).transmissionType = static_cast<Gb::TransmissionType>(type);
}

// Speaks for the first differential only. If the others have another type, the entry does not show
// it until a write makes them all alike.
int DrivetrainGetDiffType(const Ctx& c) { return static_cast<int>(DrivetrainFirstDiff(c).differentialType); }
// Every differential in array order; a missing one stops the loop after
// those before it were written.
void DrivetrainSetDiffType(const Ctx& c, int type) {
  // Differentials that differed before end up with the same type. Their individual values survive
  // only in the list that DrivetrainSaveDiffs took beforehand.
  for (const auto& diff : DrivetrainDiffs(c))
    Require(diff, kDrivetrainDiffName).differentialType = static_cast<VEXA_Differential::DifferentialType>(type);
}

float DrivetrainGetRatio(const Ctx& c) { return DrivetrainFirstDiff(c).finalDriveRatio; }
// Automatic gearing off first, so the engine does not derive the ratio
// from its top speed again and overwrite the value written next.
void DrivetrainSetRatio(const Ctx& c, float ratio) {
  // The engine is optional here: without one there is no flag to clear and the ratios are still
  // written. The flag stays off after this call, which is why the side state carries it along with
  // the ratios.
  if (const platform::Ref<VEXA_Engine> engine = Vehicle(c).Engine()) engine->autoCalculateDifferentialRatio = false;
  for (const auto& diff : DrivetrainDiffs(c)) Require(diff, kDrivetrainDiffName).finalDriveRatio = ratio;
}

std::string DrivetrainDriveType(const Ctx& c) {
  VEXA_CarController& v = Vehicle(c);
  (void)Require(v.AxleManager(), "VEXA_Axles");
  // Either axle may be absent, so both handles are tested before isPower is read. A missing axle
  // counts as unpowered: a powered front axle with no rear axle gives "FWD".
  const platform::Ref<VEXA_Axle> front = v.FrontAxle();
  const platform::Ref<VEXA_Axle> rear = v.RearAxle();
  const bool rearPowered = rear && rear->isPower;
  // The rear result is worked out first so that this one test can tell "AWD" from "FWD".
  if (front && front->isPower) return rearPowered ? "AWD" : "FWD";
  if (rearPowered) return "RWD";
  // Reached when neither the front nor the rear axle is powered. A vehicle driven only by some
  // other axle still has an entry in PoweredAxles and reads "Custom"; an empty list reads "None".
  return v.PoweredAxles().empty() ? "None" : "Custom";
}

std::string DrivetrainGear(const Ctx& c) {
  const VEXA_Gearbox& gearbox = DrivetrainGearbox(c);
  // Park, neutral and reverse return straight from the switch, before the shift flag is looked at.
  // The "..." text can therefore appear only while the state is a forward gear.
  switch (gearbox.currentGearState.gearState) {
    case Gb::GearState::Park:
      return "P";
    case Gb::GearState::Neutral:
      return "N";
    case Gb::GearState::InReverseGear:
      return "R";
    case Gb::GearState::InForwardGear:
      break;
  }
  if (gearbox.shiftingNow) return "...";
  // currentGear counts from zero, so 0 is shown as "1" and 3 as "4".
  return std::to_string(gearbox.currentGear + 1);
}

std::string DrivetrainShiftStatus(const Ctx& c) { return DrivetrainGearbox(c).shiftingNow ? "SHIFTING" : "READY"; }
// The same comparison the gearbox refuses reverse with.
std::string DrivetrainReverseStatus(const Ctx& c) {
  const VEXA_Gearbox& gearbox = DrivetrainGearbox(c);
  // Tested before the speed, so a car already in reverse reads "IN REVERSE" however fast it rolls.
  if (gearbox.currentGearState.gearState == Gb::GearState::InReverseGear) return "IN REVERSE";
  // The comparison is strict: with a limit of 20, a speed of exactly 20 still reads "READY" and
  // 20.5 reads "TOO FAST". The shift flag plays no part in this text.
  if (Vehicle(c).speed > gearbox.maxSpeedToShiftReverse) return "TOO FAST";
  return "READY";
}
// The three commands pass the request on and report nothing back. A refused shift raises no error
// here and shows only in the status and gear texts.
void DrivetrainShiftUp(const Ctx& c) { DrivetrainGearbox(c).ShiftUp(); }
void DrivetrainShiftDown(const Ctx& c) { DrivetrainGearbox(c).ShiftDown(); }
void DrivetrainShiftReverse(const Ctx& c) { DrivetrainGearbox(c).ShiftReverse(); }

std::string DrivetrainNosAmount(const Ctx& c) {
  // Takes the same two steps as DrivetrainHasNos, container and then nitrous, but throws at
  // whichever is absent instead of returning false.
  const platform::Ref<VEXA_OtherAddons> addons = Require(Vehicle(c).OtherAddonsManager(), "VEXA_OtherAddons");
  const VEXA_Nos& nos = Require(addons->Nos(), "VEXA_Nos");
  // The share is the timer over its full duration: 1.5 left of 3 gives 0.5. The lower bound of
  // 0.01 keeps a zero duration from dividing by zero. The quotient is not clamped.
  return platform::FormatFloat(nos.timer / std::max(nos.durationTime, 0.01f));
}

// Side state of the differential entries: the engine's automatic gearing
// flag (-1 without an engine), then each differential's ratio and type.
void DrivetrainSaveDiffs(const Ctx& c, VEXA_FeatureLabSideState& out) {
  const platform::Ref<VEXA_Engine> engine = Vehicle(c).Engine();
  // The flag travels as a float because the list holds nothing else. The negative value lets the
  // restore tell "no engine" apart from "flag was off", which is 0.
  out.push_back(engine ? (engine->autoCalculateDifferentialRatio ? 1.0f : 0.0f) : -1.0f);
  // Each differential adds two floats, ratio first. Two differentials give five values in all:
  // flag, ratio, type, ratio, type.
  for (const auto& diff : DrivetrainDiffs(c)) {
    const VEXA_Differential& d = Require(diff, kDrivetrainDiffName);
    out.push_back(d.finalDriveRatio);
    out.push_back(static_cast<float>(d.differentialType));
  }
}
// Reads back the layout DrivetrainSaveDiffs wrote, by fixed positions. A value added to one of the
// two functions must be added to the other, or ratios and types land in the wrong fields.
void DrivetrainRestoreDiffs(const Ctx& c, const VEXA_FeatureLabSideState& in) {
  // Only the flag is assigned; the engine is not asked to re-gear, since the saved ratios are
  // written directly below. The negative marker and an empty list both leave the flag as it is.
  if (const platform::Ref<VEXA_Engine> engine = Vehicle(c).Engine(); engine && !in.empty() && in[0] >= 0.0f)
    engine->autoCalculateDifferentialRatio = in[0] > 0.5f;
  const DiffList& diffs = DrivetrainDiffs(c);
  // The bound tests the position of the type, the second value of the pair, so a differential is
  // restored only from a complete pair. With five saved values, i = 1 reads positions 3 and 4, and
  // i = 2 would need position 6 and stops the loop.
  for (std::size_t i = 0; i < diffs.size() && 2 + 2 * i < in.size(); ++i) {
    VEXA_Differential& d = Require(diffs[i], kDrivetrainDiffName);
    d.finalDriveRatio = in[1 + 2 * i];
    // Small enumerator values are exact in a float, so the trip through the list and back to int
    // returns the same type.
    d.differentialType = static_cast<VEXA_Differential::DifferentialType>(static_cast<int>(in[2 + 2 * i]));
  }
}

// The member pointer is a template argument, so each slider gets its own getter and setter
// functions and needs no stored state. The helper is tied to the gearbox: the look-up, the
// presence check and the reason all name it.
template <auto Field>
std::unique_ptr<VEXA_FeatureLabSlider> DrivetrainGearboxSlider(const char* id, const char* name,
                                                               const char* description, const char* unit, float min,
                                                               float max) {
  return VEXA_FeatureLabCatalog::S(id, kDrivetrain, name, description, &FieldGet<&DrivetrainGearbox, Field>,
                                   &FieldSet<&DrivetrainGearbox, Field>, unit, "0.##", min, max,
                                   &DrivetrainHasGearbox, kDrivetrainReasonGearbox, "");
}

}  // namespace

namespace featurelab_detail {

// Reads the list directly instead of through DrivetrainDiffs, so a vehicle without differentials
// saves an empty list and does not throw. It writes one ratio per differential with no leading
// flag, so its list must not be given to DrivetrainRestoreDiffs.
void SaveFinalDrives(const Ctx& c, VEXA_FeatureLabSideState& out) {
  for (const auto& diff : Vehicle(c).Differentials()) out.push_back(Require(diff, kDrivetrainDiffName).finalDriveRatio);
}
// Stops at the shorter of the two lists, so a differential with no saved ratio keeps its current
// one. Used by the engine page, where automatic gearing changes the ratios.
void RestoreFinalDrives(const Ctx& c, const VEXA_FeatureLabSideState& in) {
  const DiffList& diffs = Vehicle(c).Differentials();
  for (std::size_t i = 0; i < diffs.size() && i < in.size(); ++i)
    Require(diffs[i], kDrivetrainDiffName).finalDriveRatio = in[i];
}

}  // namespace featurelab_detail

void VEXA_FeatureLabCatalog::BuildDrivetrain(VEXA_FeatureLabEntries& entries) {
  // The labels stand in for the enumerators in order; inserting or moving one changes which
  // transmission type a choice writes.
  entries.push_back(E("drivetrain-transmission-type", kDrivetrain, "Transmission Type",
                      "How gears change: Manual (you shift), Automatic (shifts itself), or Automatic with a D/N/R/P "
                      "selector like a real automatic car.",
                      {"Manual", "Automatic", "Automatic (D/N/R/P)"}, &DrivetrainGetTransmission,
                      &DrivetrainSetTransmission, &DrivetrainHasGearbox, kDrivetrainReasonGearbox, ""));
  entries.push_back(DrivetrainGearboxSlider<&Gb::shiftUpRPM>(
      "drivetrain-shift-up-rpm", "Shift-Up RPM",
      "Engine speed where the automatic gearbox shifts to the next gear. Higher = revvier, sportier shifts; lower = "
      "relaxed early shifts.",
      "RPM", 3000.0f, 8000.0f));
  entries.push_back(DrivetrainGearboxSlider<&Gb::shiftDownRPM>(
      "drivetrain-shift-down-rpm", "Shift-Down RPM",
      "Engine speed where the automatic gearbox drops a gear. Higher = eager downshifts when slowing; lower = holds "
      "the current gear longer.",
      "RPM", 1000.0f, 5000.0f));
  entries.push_back(DrivetrainGearboxSlider<&Gb::shiftThreshold>(
      "drivetrain-shift-threshold", "Shift Threshold",
      "How much of each gear's speed range is used before shifting up. Higher = holds gears longer for a sportier "
      "feel; lower = short-shifts early.",
      "\u00d7", 0.1f, 0.9f));
  entries.push_back(DrivetrainGearboxSlider<&Gb::shiftingTime>(
      "drivetrain-shift-time", "Shift Time",
      "How long a gear change takes. Lower = instant race-style shifts; higher = slow, deliberate shifts with a "
      "torque gap.",
      "s", 0.0f, 1.5f));
  // Built with S directly because the gearbox helper cannot resolve a clutch. Resolver, presence
  // check and reason must all name the same module.
  entries.push_back(S("drivetrain-clutch-inertia", kDrivetrain, "Clutch Inertia",
                      "How quickly the automatic clutch engages and releases. Lower = snappy, aggressive engagement; "
                      "higher = smooth and gradual.",
                      &FieldGet<&DrivetrainClutch, &VEXA_Clutch::clutchInertia>,
                      &FieldSet<&DrivetrainClutch, &VEXA_Clutch::clutchInertia>, "\u00d7", "0.##", 0.0f, 0.9f,
                      &DrivetrainHasClutch, "Vehicle has no clutch component.", ""));
  // Needs the side state because one choice overwrites the type of every differential, while the
  // entry's own getter returns only the first one's.
  entries.push_back(WithSideState(
      E("drivetrain-differential-type", kDrivetrain, "Differential Type",
        "How engine power splits between left and right wheels. Open = easy cruising, Limited = balanced grip, "
        "Locked/Direct = both wheels spin together (drifty).",
        {"Open", "Limited Slip", "Fully Locked", "Direct"}, &DrivetrainGetDiffType, &DrivetrainSetDiffType,
        &DrivetrainHasDiffs, kDrivetrainReasonDiff, ""),
      &DrivetrainSaveDiffs, &DrivetrainRestoreDiffs));
  // The ratio setter also clears the engine's automatic gearing flag. The pair shared with the
  // type entry covers the flag, each ratio and each type, so undoing either entry needs nothing
  // more.
  entries.push_back(WithSideState(
      S("drivetrain-final-drive-ratio", kDrivetrain, "Final Drive Ratio",
        "Overall gearing multiplier. Higher = quicker acceleration but lower top speed; lower = taller gearing for a "
        "higher top speed.",
        &DrivetrainGetRatio, &DrivetrainSetRatio, ":1", "0.##", 2.0f, 6.0f, &DrivetrainHasDiffs,
        kDrivetrainReasonDiff, ""),
      &DrivetrainSaveDiffs, &DrivetrainRestoreDiffs));
  // The presence check asks for the same axle manager that DrivetrainDriveType requires, so an
  // available entry does not throw for lack of one.
  entries.push_back(R("drivetrain-drive-type", kDrivetrain, "Drive Type",
                      "Which wheels are powered right now: front (FWD), rear (RWD), or all (AWD). Read live from the "
                      "vehicle's drivetrain.",
                      &DrivetrainDriveType, &DrivetrainHasAxles, "Vehicle has no axle manager.", ""));
  entries.push_back(R("drivetrain-gear-readout", kDrivetrain, "Current Gear",
                      "The gear the vehicle is in right now: P, R, N, or the forward gear number. Shows '...' while a "
                      "shift is in progress.",
                      &DrivetrainGear, &DrivetrainHasGearbox, kDrivetrainReasonGearbox, ""));
  entries.push_back(A("drivetrain-shift-up-action", kDrivetrain, "Shift Up",
                      "Shift to the next gear. Works in any transmission mode; from reverse it goes to 1st.",
                      "Shift Up", &DrivetrainShiftUp, &DrivetrainShiftStatus, &DrivetrainHasGearbox,
                      kDrivetrainReasonGearbox, ""));
  entries.push_back(A("drivetrain-shift-down-action", kDrivetrain, "Shift Down",
                      "Drop one gear. At 1st gear this tries reverse instead, which only works near standstill.",
                      "Shift Down", &DrivetrainShiftDown, &DrivetrainShiftStatus, &DrivetrainHasGearbox,
                      kDrivetrainReasonGearbox, ""));
  // Uses the reverse status instead of the shift status, so that a refusal for speed can be seen
  // beforehand. The figure in the description is fixed text, while the status reads
  // maxSpeedToShiftReverse from the gearbox; a change to that limit needs a change to the text.
  entries.push_back(A("drivetrain-shift-reverse-action", kDrivetrain, "Shift to Reverse",
                      "Put the gearbox in reverse. Quietly refused while still rolling forward faster than about 20 "
                      "km/h \u2014 slow down first.",
                      "Shift to Reverse", &DrivetrainShiftReverse, &DrivetrainReverseStatus, &DrivetrainHasGearbox,
                      kDrivetrainReasonGearbox, ""));
  entries.push_back(R("drivetrain-nos-amount", kDrivetrain, "NOS Remaining",
                      "How much nitrous boost is left, as a share of a full tank. Refills on its own after a short "
                      "pause when boost is not being used.",
                      &DrivetrainNosAmount, &DrivetrainHasNos, "Vehicle has no NOS addon.", ""));
}

}  // namespace QuorvaneGames
