// The systems page: photo mode, the per-car input recorder, the telemetry
// panel, trailer and position shortcuts, the global time scale, touch
// controls, the engine switch, a reset of the shared settings, the global
// deformation budget and the scene's replay director. Most entries act on
// scene-wide services and the runtime settings copy rather than on one
// module of the player vehicle.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/damage/VEXA_DeformationBudget.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/featurelab/VEXA_FeatureLab.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog.h"
#include "vexa/featurelab/VEXA_FeatureLabCatalog_Internal.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/json_record.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/ui/VEXA_Telemetry.h"

namespace QuorvaneGames {

namespace {

using featurelab_detail::Require;
using featurelab_detail::Vehicle;
using featurelab_detail::WithSideState;
using Ctx = VEXA_FeatureLabContext;
using Budget = VEXA_DeformationBudget;
using RecMode = VEXA_Recorder::RecorderMode;

// Fills the systems page by joining small free functions to entries: predicates decide when an
// entry can be used, actions and setters mostly pass on to the VEXA calls, and status functions
// turn state into short words. Very little is kept here; the state lives in the photo mode, the
// recorder, the replay director, the deformation budget, the scene and the runtime settings copy,
// and is looked up again on each call. Photo mode, the crash camera and a replay share one clock
// with the time scale slider, which gives way to them. The telemetry and budget entries save side
// state, since their writes can create a panel or an override that was not there before.
constexpr VEXA_FeatureLabCategory kSystems = VEXA_FeatureLabCategory::Systems;

// The VEXA calls for recording, transport and the engine take a reference object, so the vehicle's
// address is wrapped here for them.
platform::Ref<VEXA_CarController> SystemsVehicleRef(const Ctx& c) { return platform::Ref<VEXA_CarController>(&Vehicle(c)); }
VEXA_Settings& SystemsSettings(const Ctx& c) {
  VEXA_Settings* settings = c.S();
  // Getters and setters of the settings entries stop with this message, while predicates such as
  // SystemsMobileAvailable test the pointer themselves and answer false.
  if (settings == nullptr) throw std::runtime_error("the runtime VEXA_Settings copy is missing");
  return *settings;
}

// --- photo mode ---
bool SystemsPhotoOff(const Ctx& c) { return !VEXA_PhotoMode::IsActive && c.V() != nullptr; }
// Not the exact opposite of SystemsPhotoOff, which also wants a vehicle: with photo mode off and
// no vehicle both are false, so none of the three photo buttons is offered.
bool SystemsPhotoOn(const Ctx&) { return VEXA_PhotoMode::IsActive; }
std::string SystemsPhotoStatus(const Ctx&) { return VEXA_PhotoMode::IsActive ? "Active" : "Off"; }
void SystemsPhotoEnter(const Ctx&) { VEXA::EnterPhotoMode(); }
// The result is dropped on purpose, as an action has no way to hand one back.
void SystemsPhotoCapture(const Ctx&) { (void)VEXA::CapturePhoto(); }
void SystemsPhotoExit(const Ctx&) { VEXA::ExitPhotoMode(); }

// --- the recorder ---
VEXA_Recorder* SystemsRecorderOrNull(const Ctx& c) {
  // Follows vehicle, add-ons and recorder in turn and gives null at the first one missing. The
  // predicates and status texts rely on this, since they may be asked when there is nothing to
  // find.
  VEXA_CarController* v = c.V();
  if (v == nullptr) return nullptr;
  const platform::Ref<VEXA_OtherAddons> addons = v->OtherAddonsManager();
  return addons ? addons->Recorder().get() : nullptr;
}
VEXA_Recorder& SystemsRecorder(const Ctx& c) {
  // The strict form for SystemsRecorderMode: each link is required separately and under its own
  // name, so a failure can be told apart as missing add-ons or a missing recorder.
  const platform::Ref<VEXA_OtherAddons> addons = Require(Vehicle(c).OtherAddonsManager(), "VEXA_OtherAddons");
  return Require(addons->Recorder(), "VEXA_Recorder");
}
bool SystemsHasRecorder(const Ctx& c) { return SystemsRecorderOrNull(c) != nullptr; }
bool SystemsRecorderBusy(const Ctx& c) {
  const VEXA_Recorder* recorder = SystemsRecorderOrNull(c);
  // A missing recorder counts as not busy, which keeps the stop button away both when there is no
  // recorder and when it is Neutral.
  return recorder != nullptr && recorder->mode != RecMode::Neutral;
}
std::string SystemsRecordStatus(const Ctx& c) {
  const VEXA_Recorder* recorder = SystemsRecorderOrNull(c);
  // Only Record shows here; a recorder that is playing reads as Idle on this button, and
  // SystemsReplayStatus does the reverse. The full three-way state is the work of
  // SystemsRecorderMode.
  return recorder != nullptr && recorder->mode == RecMode::Record ? "Recording" : "Idle";
}
std::string SystemsReplayStatus(const Ctx& c) {
  const VEXA_Recorder* recorder = SystemsRecorderOrNull(c);
  return recorder != nullptr && recorder->mode == RecMode::Play ? "Replaying" : "Idle";
}
// One call both starts and stops, so the button has no on or off of its own and leans on the
// status text to show which of the two the next press will do.
void SystemsRecord(const Ctx& c) { VEXA::StartStopRecord(SystemsVehicleRef(c)); }
void SystemsReplay(const Ctx& c) { VEXA::StartStopReplay(SystemsVehicleRef(c)); }
void SystemsStopRecorder(const Ctx& c) { VEXA::StopRecordReplay(SystemsVehicleRef(c)); }
std::string SystemsRecorderMode(const Ctx& c) {
  switch (SystemsRecorder(c).mode) {
    case RecMode::Neutral:
      return "Neutral";
    case RecMode::Play:
      return "Play";
    case RecMode::Record:
      return "Record";
  }
  // Reached only if the mode holds a value outside the three cases; the function still has to
  // return some text then.
  return "Neutral";
}

// --- the telemetry panel ---
VEXA_Telemetry* SystemsTelemetryPanel() { return platform::FindObjectOfType<VEXA_Telemetry>(true); }
bool SystemsTelemetryAvailable(const Ctx& c) {
  const VEXA_Settings* settings = c.S();
  // Either source is enough: a template to build a panel from, or a panel already in the scene.
  // The scene search stands last so that it is skipped whenever the template exists.
  return (settings != nullptr && static_cast<bool>(settings->VEXATelemetry)) || SystemsTelemetryPanel() != nullptr;
}
bool SystemsTelemetryShown(const Ctx&) {
  const VEXA_Telemetry* panel = SystemsTelemetryPanel();
  // Finding a panel does not mean it is visible, so the object's state is tested too.
  // activeInHierarchy is also false when a parent is switched off, which matches what the player
  // sees.
  return panel != nullptr && panel->gameObject().activeInHierarchy();
}
// Writing true without a panel makes one from the template; writing false
// only hides a panel and never makes one.
void SystemsTelemetrySet(const Ctx& c, bool shown) {
  // An existing panel is always reused, hidden or not, so switching off and on again does not pile
  // up copies.
  VEXA_Telemetry* panel = SystemsTelemetryPanel();
  if (panel == nullptr && shown) {
    const VEXA_Settings* settings = c.S();
    // Without settings, or without a template in them, the panel stays null and the write ends
    // with no effect.
    if (settings != nullptr) {
      if (const platform::GameObject* source = settings->VEXATelemetry.get()) {
        platform::GameObject* copy =
            platform::Instantiate(*source, platform::Vector3::zero(), platform::Quaternion::identity());
        // The component may sit below the root of the copy, so the children are searched as well.
        if (copy != nullptr) panel = copy->GetComponentInChildren<VEXA_Telemetry>(true);
      }
    }
  }
  // Serves both the panel that was found and the one just made, so a new panel gets its state set
  // explicitly instead of keeping the template's.
  if (panel != nullptr) panel->gameObject().SetActive(shown);
}
// Side state: whether a panel was there; a panel the exercise made goes again.
void SystemsTelemetrySave(const Ctx&, VEXA_FeatureLabSideState& out) {
  // A single slot, 1 for a panel that existed and 0 for none. Writing the shown value back could
  // only hide a new panel, not remove it.
  out.push_back(SystemsTelemetryPanel() != nullptr ? 1.0f : 0.0f);
}
void SystemsTelemetryRestore(const Ctx&, const VEXA_FeatureLabSideState& in) {
  // Nothing is removed when the state is empty or a panel was there before, which protects a panel
  // that belongs to the scene.
  if (in.empty() || in[0] > 0.5f) return;
  // Removes the whole object tree from its root, since the component can sit deeper in the copy.
  // The immediate form has it gone before the next search, which could otherwise still find it.
  for (VEXA_Telemetry* panel : platform::FindObjectsOfType<VEXA_Telemetry>(true))
    platform::DestroyImmediate(&panel->transform().root().gameObject());
}

// --- trailer and anchors ---
bool SystemsHasTrailer(const Ctx& c) { return Vehicle(c).ConnectedTrailer() != nullptr; }
std::string SystemsTrailerStatus(const Ctx& c) { return Vehicle(c).ConnectedTrailer() != nullptr ? "Attached" : "None"; }
void SystemsDetach(const Ctx& c) {
  // Looks for the trailer again at the moment of the press, as it may have come loose since the
  // button was offered.
  if (VEXA_TrailerController* trailer = Vehicle(c).ConnectedTrailer()) trailer->DetachTrailer();
}
platform::Transform* SystemsTrailerAnchor() {
  // A scene without the lab has no anchor either, so both anchor lookups give null and the
  // matching buttons are not available.
  const VEXA_FeatureLab* lab = VEXA_FeatureLab::Instance();
  return lab != nullptr ? lab->trailerAnchor.get() : nullptr;
}
platform::Transform* SystemsSpawnAnchor() {
  const VEXA_FeatureLab* lab = VEXA_FeatureLab::Instance();
  return lab != nullptr ? lab->spawnAnchor.get() : nullptr;
}
// Both halves are needed for a move: a place to go and a vehicle to take there.
bool SystemsHasTrailerAnchor(const Ctx& c) { return SystemsTrailerAnchor() != nullptr && c.V() != nullptr; }
bool SystemsHasSpawnAnchor(const Ctx& c) { return SystemsSpawnAnchor() != nullptr && c.V() != nullptr; }
void SystemsMoveTo(const Ctx& c, const platform::Transform* anchor) {
  // The anchor is looked up afresh for each press, so it can be null here even though the
  // predicate saw one earlier; the press then does nothing.
  if (anchor == nullptr) return;
  // Position and rotation are both passed, so the car also ends up facing the way the anchor does.
  VEXA::Transport(SystemsVehicleRef(c), anchor->position(), anchor->rotation());
}
void SystemsTeleportTrailer(const Ctx& c) { SystemsMoveTo(c, SystemsTrailerAnchor()); }
void SystemsRespawn(const Ctx& c) { SystemsMoveTo(c, SystemsSpawnAnchor()); }

// --- time scale, touch controls, engine ---
bool SystemsClockFree(const Ctx&) { return !VEXA_PhotoMode::IsActive && !VEXA_ReplayDirector::IsActive(); }
// Reads the engine's clock and not a stored slider value, so it also shows a scale that something
// else has set.
float SystemsTimeScale(const Ctx&) { return platform::Time::timeScale(); }
// Photo mode, the crash camera and a replay own the clock while active.
void SystemsSetTimeScale(const Ctx&, float scale) {
  // The write is dropped and not kept for later, so the scale the owner has set stays in force and
  // the slider has to be moved again afterwards.
  if (VEXA_PhotoMode::IsActive || VEXA_CrashCamera::IsActive || VEXA_ReplayDirector::IsActive()) return;
  // The lower bound keeps this entry from stopping the game: 0 becomes 0.05, and 3 becomes 1. The
  // limits are the same as those of the slider.
  platform::Time::SetTimeScale(std::clamp(scale, 0.05f, 1.0f));
}
bool SystemsMobileEnabled(const Ctx& c) { return SystemsSettings(c).mobileControllerEnabled; }
// Changes only the runtime copy, which is why SystemsFactoryReset can bring the stored value back.
void SystemsSetMobileEnabled(const Ctx& c, bool on) { SystemsSettings(c).mobileControllerEnabled = on; }
// Tests the pointer before the field and avoids SystemsSettings, which would throw where a
// predicate should simply say no.
bool SystemsMobileAvailable(const Ctx& c) { return c.S() != nullptr && c.S()->mobileControllerEnabled; }
// The enum's number is used as the position in the option list, and the setter casts that position
// straight back. The labels given in BuildSystems must therefore stay in the enum's numeric order.
int SystemsMobileScheme(const Ctx& c) { return static_cast<int>(SystemsSettings(c).mobileController); }
void SystemsSetMobileScheme(const Ctx&, int scheme) {
  VEXA::SetMobileController(static_cast<VEXA_Settings::MobileController>(scheme));
}
bool SystemsHasEngine(const Ctx& c) { return Vehicle(c).Engine().get() != nullptr; }
// Read from the vehicle's own flag but written through VEXA::SetEngine, so the value shown is what
// the vehicle reports and not merely what was asked for.
bool SystemsEngineRunning(const Ctx& c) { return Vehicle(c).engineRunning; }
void SystemsSetEngine(const Ctx& c, bool on) { VEXA::SetEngine(SystemsVehicleRef(c), on); }

// The stored asset copied over the runtime copy field by field; the vehicles
// apply their behaviour preset again on the next physics step.
void SystemsFactoryReset(const Ctx& c) {
  // Both the stored asset and the runtime copy are checked before anything is copied, so a missing
  // one leaves the settings as they were.
  const VEXA_Settings* stored = VEXA_Settings::Instance();
  if (stored == nullptr) throw std::runtime_error("the stored VEXA_Settings asset is missing");
  VEXA_Settings& runtime = SystemsSettings(c);
  // Goes out to JSON text and back into the existing object. The runtime copy stays at its
  // address, so pointers to it held elsewhere remain valid.
  const platform::JsonResult read = platform::FromJsonText(platform::ToJsonText(*stored), runtime);
  // Leaves before the event, so the vehicles are not told of a change when the copy failed; the
  // reader's own message is passed along.
  if (!read.ok) throw std::runtime_error("the stored VEXA_Settings could not be copied: " + read.message);
  // Must come after the copy, or the listeners would apply the old settings.
  VEXA_Events::Event_OnBehaviorChanged();
}

// --- the deformation budget ---
bool SystemsBudgetOn(const Ctx&) { return Budget::IsEnabled(); }
// Sets an override and does not touch whatever setting lies beneath it. From then on there is an
// explicit on or off, which is the reason for the saved state below.
void SystemsSetBudgetOn(const Ctx&, bool on) { Budget::SetEnabledOverride(on); }
// Gives the budget in effect, which can come from something other than the override. Saving this
// figure and writing it back would turn a case without an override into one with it.
float SystemsBudgetMs(const Ctx&) { return Budget::EffectiveBudgetMs(); }
void SystemsSetBudgetMs(const Ctx&, float ms) { Budget::SetBudgetOverride(ms); }
// Side state of both budget entries: the two overrides, none included.
void SystemsBudgetSave(const Ctx&, VEXA_FeatureLabSideState& out) {
  // Two slots are needed for an optional flag: none is saved as 0, 0, an override to off as 1, 0
  // and an override to on as 1, 1. The third slot is the override in milliseconds, taken as it
  // stands.
  const std::optional<bool> enabled = Budget::EnabledOverride();
  out.insert(out.end(), {enabled.has_value() ? 1.0f : 0.0f, enabled.value_or(false) ? 1.0f : 0.0f,
                         Budget::BudgetOverrideMs()});
}
void SystemsBudgetRestore(const Ctx&, const VEXA_FeatureLabSideState& in) {
  // Requires all three slots before it writes, so the two overrides are never restored one without
  // the other.
  if (in.size() < 3) return;
  // A first slot of 0 clears the override instead of setting it to false; otherwise a budget that
  // had no override would end up forced off.
  Budget::SetEnabledOverride(in[0] > 0.5f ? std::optional<bool>(in[1] > 0.5f) : std::nullopt);
  Budget::SetBudgetOverride(in[2]);
}
std::string SystemsBudgetStatus(const Ctx&) {
  // The figures are left out while the budget is disabled, so the line cannot be taken for a live
  // measurement.
  if (!Budget::IsEnabled()) return "disabled";
  // Measured time first, then the limit, then the share of vehicles in the full tier. A solve of
  // 1.25 against a limit of 4, with three of five vehicles in that tier, reads "1.25 / 4.0 ms · 3
  // of 5 at full quality", apart from the wider spacing.
  std::string text = platform::Format(Budget::LastMeasuredSolveMs(), "F2") + " / " +
                     platform::Format(Budget::EffectiveBudgetMs(), "F1") + " ms   \u00b7   " +
                     std::to_string(Budget::TierCount(VEXA_DeformationTier::Full)) + " of " +
                     std::to_string(Budget::RegisteredCount()) + " at full quality";
  // Added only when the load is over the limit and no vehicle is left to demote; being over while
  // demotion is still possible does not show it.
  if (Budget::OverBudgetWithNothingToDemote()) text += "   \u00b7   OVER BUDGET";
  return text;
}

// --- the replay director ---
bool SystemsHasDirector(const Ctx&) { return VEXA_ReplayDirector::Current() != nullptr; }
bool SystemsCanStartReplay(const Ctx&) {
  // Wants a director that is idle, so the start and stop buttons are never both available.
  return VEXA_ReplayDirector::Current() != nullptr && !VEXA_ReplayDirector::IsActive();
}
bool SystemsReplaying(const Ctx&) { return VEXA_ReplayDirector::IsActive(); }
bool SystemsCanResume(const Ctx&) {
  const VEXA_ReplayDirector* director = VEXA_ReplayDirector::Current();
  // CanResume is asked last, and only of a director that exists while a replay runs; the order
  // also keeps the null pointer from being used.
  return VEXA_ReplayDirector::IsActive() && director != nullptr && director->CanResume();
}
// As with the photo capture, the outcome is dropped; what happened shows in the replay status
// entry.
void SystemsStartReplay(const Ctx&) { (void)VEXA::StartReplay(); }
void SystemsStopReplay(const Ctx&) { VEXA::StopReplay(); }
void SystemsResume(const Ctx&) { (void)VEXA::ResumeFromReplay(); }
bool SystemsSlowMo(const Ctx&) {
  const VEXA_ReplayDirector* director = VEXA_ReplayDirector::Current();
  // No director reads as off, and SystemsSetSlowMo ignores a write in that case.
  // SystemsOpenAtCurrent and its setter follow the same rule.
  return director != nullptr && director->slowMoOnCrashes;
}
void SystemsSetSlowMo(const Ctx&, bool on) {
  if (VEXA_ReplayDirector* director = VEXA_ReplayDirector::Current()) director->slowMoOnCrashes = on;
}
bool SystemsOpenAtCurrent(const Ctx&) {
  const VEXA_ReplayDirector* director = VEXA_ReplayDirector::Current();
  return director != nullptr && director->openAtCurrentMoment;
}
void SystemsSetOpenAtCurrent(const Ctx&, bool on) {
  // The flag lives on the director in the scene, not in the settings copy, so SystemsFactoryReset
  // does not copy over it.
  if (VEXA_ReplayDirector* director = VEXA_ReplayDirector::Current()) director->openAtCurrentMoment = on;
}
std::string SystemsReplayState(const Ctx&) {
  const VEXA_ReplayDirector* director = VEXA_ReplayDirector::Current();
  // Tested before the state is read, which gives the status entry a meaningful text in a scene
  // without a director and lets it do without a predicate.
  if (director == nullptr) return "No Director";
  // There are only two answers here: any state other than Replaying is shown as Recording.
  return director->State() == VEXA_ReplayDirector::ReplayState::Replaying ? "Replaying" : "Recording";
}

const char* const kSystemsRecorderReason =
    "Requires the Recorder addon under OtherAddons (facade warn-and-noops without it).";
const char* const kSystemsDirectorReason =
    "The setting lives on the scene's VEXA_ReplayDirector instance; hidden without one.";

}  // namespace

void VEXA_FeatureLabCatalog::BuildSystems(VEXA_FeatureLabEntries& entries) {
  entries.push_back(A("photo-enter", kSystems, "Enter Photo Mode",
                      "Pause the action and fly a free camera around your car to line up the perfect shot. The "
                      "regular driving UI hides while photo mode is on.",
                      "Enter Photo Mode", &SystemsPhotoEnter, &SystemsPhotoStatus, &SystemsPhotoOff,
                      "Photo mode is a no-op while already active, and EnterPhotoMode warn-aborts when no active "
                      "player vehicle exists.",
                      ""));
  entries.push_back(A("photo-capture", kSystems, "Capture Photo",
                      "Save a high-resolution screenshot of the current photo-mode view. Photos are written to the "
                      "game's data folder.",
                      "Capture Photo", &SystemsPhotoCapture, nullptr, &SystemsPhotoOn,
                      "Capture only makes sense from the photo camera; outside photo mode it would shoot the normal "
                      "gameplay view with HUD.",
                      ""));
  entries.push_back(A("photo-exit", kSystems, "Exit Photo Mode",
                      "Leave photo mode and resume driving. Game speed and audio return to exactly how they were "
                      "before.",
                      "Exit Photo Mode", &SystemsPhotoExit, nullptr, &SystemsPhotoOn,
                      "Nothing to exit when photo mode is not active.", ""));
  entries.push_back(A("recorder-record", kSystems, "Record Drive",
                      "Start recording your driving; press again to stop and save the clip. Saved clips can be "
                      "replayed as a ghost of your run.",
                      "Record Drive", &SystemsRecord, &SystemsRecordStatus, &SystemsHasRecorder,
                      "Requires the Recorder addon under OtherAddons; the facade warn-and-noops without it, so hide "
                      "the button instead.",
                      ""));
  entries.push_back(A("recorder-replay", kSystems, "Replay Last Clip",
                      "Play back the last recorded clip; press again to stop. The car drives itself from your "
                      "recorded inputs and control returns when the replay ends.",
                      "Replay Last Clip", &SystemsReplay, &SystemsReplayStatus, &SystemsHasRecorder,
                      kSystemsRecorderReason, ""));
  entries.push_back(A("recorder-stop", kSystems, "Stop Record / Replay",
                      "Stop any recording or replay that is currently running and hand control back to you.",
                      "Stop Record / Replay", &SystemsStopRecorder, nullptr, &SystemsRecorderBusy,
                      "Only useful while the recorder is actually in Record or Play; also requires the Recorder "
                      "addon.",
                      ""));
  entries.push_back(R("recorder-mode", kSystems, "Recorder State",
                      "Shows what the recorder is doing right now: Neutral (idle), Record, or Play.",
                      &SystemsRecorderMode, &SystemsHasRecorder,
                      "The lamp reads VEXA_Recorder.mode, which only exists when the Recorder addon is present on "
                      "the vehicle.",
                      ""));
  // Its availability does not depend on a panel being present, since switching on can build one
  // from the template; the save and restore pair removes such a panel again.
  entries.push_back(WithSideState(
      T("telemetry-toggle", kSystems, "Telemetry Panel",
        "Show or hide the on-screen telemetry panel with live wheel, engine, and input numbers. Handy for seeing how "
        "your tweaks change the physics.",
        &SystemsTelemetryShown, &SystemsTelemetrySet, &SystemsTelemetryAvailable,
        "Needs the telemetry panel template on the settings copy (VEXA_Settings.VEXATelemetry) to create a panel, or "
        "a VEXA_Telemetry panel already in the scene (there is one when VEXA_Settings.useTelemetry was on when the "
        "scene manager woke).",
        ""),
      &SystemsTelemetrySave, &SystemsTelemetryRestore));
  entries.push_back(A("trailer-detach", kSystems, "Detach Trailer",
                      "Unhook the trailer currently attached to your vehicle. To hook it back up, just reverse slowly "
                      "into the trailer's coupling.",
                      "Detach Trailer", &SystemsDetach, &SystemsTrailerStatus, &SystemsHasTrailer,
                      "ConnectedTrailer is null unless a trailer is trigger-attached right now; there is no attach "
                      "API, so the button only appears while towing.",
                      ""));
  entries.push_back(A("teleport-trailer", kSystems, "Teleport To Trailer",
                      "Instantly move your vehicle to the trailer parking spot so you can try towing. The car arrives "
                      "stopped, lined up with the marker.",
                      "Teleport To Trailer", &SystemsTeleportTrailer, nullptr, &SystemsHasTrailerAnchor,
                      "Needs the scene-authored trailerAnchor placement on the VEXA_FeatureLab manager; hidden when "
                      "the scene has no trailer area.",
                      ""));
  entries.push_back(A("respawn", kSystems, "Respawn Vehicle",
                      "Teleport your vehicle back to the starting point and stop it there. Useful if you get stuck or "
                      "flip over.",
                      "Respawn Vehicle", &SystemsRespawn, nullptr, &SystemsHasSpawnAnchor,
                      "Needs the scene-authored spawnAnchor placement on the VEXA_FeatureLab manager.", ""));
  // SystemsClockFree takes the slider away during photo mode and replays, and the setter checks
  // again for itself, so a write that arrives by another way is refused as well.
  entries.push_back(S("time-scale", kSystems, "Slow Motion",
                      "Slow the whole game down for a closer look at the physics. 1 is normal speed; lower values are "
                      "slow motion.",
                      &SystemsTimeScale, &SystemsSetTimeScale, "x", "0.##", 0.05f, 1.0f, &SystemsClockFree,
                      "Photo mode owns the global time scale while it is active (it sets 0 and restores its "
                      "remembered value on exit), and so does a replay, so the slider must not fight them.",
                      ""));
  entries.push_back(T("mobile-enabled", kSystems, "Touch Controls",
                      "Switch between keyboard/gamepad input and on-screen touch controls. The touch UI appears as "
                      "soon as this is on.",
                      &SystemsMobileEnabled, &SystemsSetMobileEnabled, nullptr, "", ""));
  // Four labels for positions 0 to 3, handed to SystemsSetMobileScheme as plain numbers.
  // Reordering them would make a label select a different scheme without any error.
  entries.push_back(E("mobile-scheme", kSystems, "Touch Control Style",
                      "Choose how the touch controls steer the car: buttons, phone tilt, an on-screen wheel, or a "
                      "joystick.",
                      {"Touch Screen", "Gyro / Tilt", "Steering Wheel", "Joystick"}, &SystemsMobileScheme,
                      &SystemsSetMobileScheme, &SystemsMobileAvailable,
                      "The scheme only has a visible effect while touch controls are enabled; hiding it avoids a dead "
                      "dropdown.",
                      ""));
  entries.push_back(T("engine-running", kSystems, "Engine",
                      "Start or stop the engine. With the engine off the car ignores the throttle but still steers "
                      "and brakes.",
                      &SystemsEngineRunning, &SystemsSetEngine, &SystemsHasEngine,
                      "SetEngine routes to Engine.engineRunning; without an VEXA_Engine the facade warn-and-noops, so "
                      "hide the toggle.",
                      ""));
  // Has no predicate, so it can be pressed even when the stored asset or the runtime copy is
  // missing; SystemsFactoryReset then throws with a message.
  entries.push_back(A("factory-reset", kSystems, "Reset All Settings",
                      "Restore shared VEXA settings to their shipped values and re-apply behavior presets. Your car's "
                      "position and damage stay as they are.",
                      "Reset All Settings", &SystemsFactoryReset, nullptr, nullptr, "", ""));
  // Always available, because the budget slider below depends on it: SystemsBudgetOn is this
  // toggle's getter and that slider's predicate.
  entries.push_back(WithSideState(
      T("systems-deformation-budget", kSystems, "Deformation Budget",
        "Caps the total cost of soft-body deformation across every vehicle in the scene. Over budget, lower-priority "
        "vehicles soften and then fall back to classic denting. Your vehicle is never degraded.",
        &SystemsBudgetOn, &SystemsSetBudgetOn, nullptr, "", ""),
      &SystemsBudgetSave, &SystemsBudgetRestore));
  // Uses the same save and restore pair as the toggle above, so exercising either entry puts both
  // overrides back.
  entries.push_back(WithSideState(
      S("systems-deformation-budget-ms", kSystems, "Deformation Budget (ms)",
        "Milliseconds per physics step allowed for soft-body deformation across all vehicles combined. Lower it to "
        "see vehicles degrade; raise it for full quality everywhere.",
        &SystemsBudgetMs, &SystemsSetBudgetMs, "ms", "0.##", 0.25f, 20.0f, &SystemsBudgetOn,
        "Needs the Deformation Budget enabled.", ""),
      &SystemsBudgetSave, &SystemsBudgetRestore));
  entries.push_back(R("systems-deformation-budget-status", kSystems, "Budget Status",
                      "Live scene-wide deformation load and how many vehicles are currently degraded.",
                      &SystemsBudgetStatus, nullptr, "", ""));
  entries.push_back(A("replay-start", kSystems, "Start Replay",
                      "Jump back into the last few seconds and watch them again through an automatic TV-style camera. "
                      "Press Stop Replay (or Esc, or the P key) to return to driving.",
                      "Start Replay", &SystemsStartReplay, nullptr, &SystemsCanStartReplay,
                      "Needs an VEXA_ReplayDirector in the scene and no replay already running (StartReplay would "
                      "otherwise refuse with AlreadyActive).",
                      ""));
  entries.push_back(A("replay-stop", kSystems, "Stop Replay", "End the running replay and hand control back immediately.",
                      "Stop Replay", &SystemsStopReplay, nullptr, &SystemsReplaying,
                      "StopReplay is a silent no-op without a running replay; hide the button instead.", ""));
  entries.push_back(T("replay-slowmo-crashes", kSystems, "Slow-mo on Crashes",
                      "While the automatic camera director is running a replay, ease into slow motion around big "
                      "impacts and cut to the crash.",
                      &SystemsSlowMo, &SystemsSetSlowMo, &SystemsHasDirector, kSystemsDirectorReason, ""));
  // Available only while SystemsCanResume agrees, which is narrower than for the stop button: a
  // replay that may not be resumed can still be stopped.
  entries.push_back(A("replay-resume", kSystems, "Resume From Replay",
                      "Drive on from the replay's current moment (the flashback): rewind first, then resume. Every "
                      "car keeps the replayed pose, speed and damage, and the recording after that moment is "
                      "discarded.",
                      "Resume From Replay", &SystemsResume, nullptr, &SystemsCanResume,
                      "Needs a running replay the director allows resuming from: Allow Resume on, the Max Resumes "
                      "budget not spent, and not a saved clip.",
                      ""));
  entries.push_back(T("replay-open-at-current-moment", kSystems, "Open At Current Moment",
                      "Open the replay paused at the current moment so you rewind from where you are (the flashback "
                      "flow). Off opens it playing from the start of the window.",
                      &SystemsOpenAtCurrent, &SystemsSetOpenAtCurrent, &SystemsHasDirector, kSystemsDirectorReason,
                      ""));
  entries.push_back(R("replay-status", kSystems, "Replay Status",
                      "Shows what the Replay Director is doing right now: Recording, Replaying, or No Director if the "
                      "scene has none.",
                      &SystemsReplayState, nullptr, "", ""));
}

}  // namespace QuorvaneGames
