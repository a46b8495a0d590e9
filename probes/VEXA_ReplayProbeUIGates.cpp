// The replay probe's panel section: one replay of the camera drive, started
// from the settings page's Replay button, with the replay panel operated the
// way a player would (its buttons clicked through their click events, its
// pressable parts through their scrub relays), and after each action a check
// of what the panel shows and what the director does. Then the dashboard's
// replaying indicator against the panel. What the section changes is kept in
// the probe's ui* fields and given back by RestoreUISection.

#include "vexa/probes/VEXA_ReplayProbeUIGates.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPanel.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"

namespace QuorvaneGames {

namespace {

using UIGatesShot = VEXA_ReplayDirector::ReplayShot;

std::string UIGatesB(bool b) { return platform::FormatBool(b); }

bool UIGatesNear(float a, float b) { return std::fabs(a - b) <= 1e-6f * std::max(std::fabs(a), std::fabs(b)); }

// Null counts as inactive, so a "shown" check fails on an unset reference, while a negated
// "hidden" check passes on one. The object's parents count as well, unlike in the activeSelf reads
// used further down.
bool UIGatesActive(const platform::GameObject* object) { return object != nullptr && object->activeInHierarchy(); }

// Null in gives null out, so a control that isn't set reaches the caller as a null object instead
// of being dereferenced.
platform::GameObject* UIGatesObjectOf(const platform::Component* component) {
  return component != nullptr ? &component->gameObject() : nullptr;
}

// An unset label reads as empty text, so comparisons such as the ones with "2x" or "CHASE" fail
// cleanly.
std::string UIGatesText(const platform::Text* label) { return label != nullptr ? label->text : std::string(); }

// Raises the click event directly, with no pointer involved. Callers read the director's state on
// the very next line, so they depend on the listeners doing their work inside Invoke. A null
// button does nothing, and the state check that follows is what reports it.
void UIGatesClick(const platform::Button* button) {
  if (button != nullptr) button->onClick.Invoke();
}

// The shot's enum value is the index into shotButtons, so the order of the buttons has to match
// the order of ReplayShot. An index outside the list gives null.
const platform::Button* UIGatesShotButton(const VEXA_UI_ReplayPanel::Controls& set, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < set.shotButtons.size()
             ? set.shotButtons[static_cast<std::size_t>(index)].get()
             : nullptr;
}

// Compares the color the button's graphic has now with the given one. A button without a graphic
// gives false, so "not painted" alone doesn't prove that there was anything to paint; the Auto
// check in RunUIGates tests the graphic separately for that reason.
bool UIGatesPainted(const platform::Button* button, platform::Color color) {
  const platform::Graphic* graphic = button != nullptr ? button->targetGraphic.get() : nullptr;
  if (graphic == nullptr) return false;
  const platform::Color d = graphic->color - color;
  // The squared distance over all four channels, alpha included, is held below 1e-10, which is a
  // distance of 0.00001. A single channel off by 1/255 squares to about 0.000015 and counts as
  // another color.
  return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < 1e-10f;
}

// The buffer's step sets the position tolerance in the scrub and marker judgements. Without a
// director or buffer it is zero, and those judgements then ask for an exact match.
float UIGatesStep(const VEXA_ReplayDirector* d) {
  const VEXA_ReplayBuffer* buffer = d != nullptr ? d->Buffer() : nullptr;
  return buffer != nullptr ? buffer->StepSeconds : 0.0f;
}

// Takes the baseline for the hidden and restored checks. names and before are parallel lists in
// the panel's order, and a null entry keeps its slot as "null" and off, so the indices still line
// up with what UIGatesHudNow reads later.
VEXA_ReplayProbeUI::HudRoots UIGatesReadHud(const VEXA_UI_ReplayPanel& panel) {
  VEXA_ReplayProbeUI::HudRoots roots;
  for (const platform::Ref<platform::GameObject>& ref : panel.hideWhileReplaying) {
    const platform::GameObject* root = ref.get();
    roots.names.push_back(root != nullptr ? root->name() : std::string("null"));
    roots.before.push_back(root != nullptr && root->activeSelf());
  }
  // Only a starting value: both users of the baseline overwrite now with a fresh UIGatesHudNow
  // reading before judging.
  roots.now = roots.before;
  return roots;
}

// Has to walk the same list in the same order as UIGatesReadHud, because the judgements pair the
// entries by index alone. It reads each root's own switch, so a disabled parent doesn't make a
// root look hidden.
std::vector<bool> UIGatesHudNow(const VEXA_UI_ReplayPanel& panel) {
  std::vector<bool> now;
  for (const platform::Ref<platform::GameObject>& ref : panel.hideWhileReplaying)
    now.push_back(ref.get() != nullptr && ref->activeSelf());
  return now;
}

// This text and the ones below are handed to Check as its last argument and list the likely causes
// of a failure. The marker text serves both marker checks and the mobile text both mobile checks,
// so keep those two wide enough for either.
constexpr const char* kUIVisibilityWhatFails =
    "The replay overlay is not shown while a replay plays (VEXA_UI_ReplayPanel not on an always-active object, or "
    "neither its director state handler nor its per-frame update shows panelRoot), the wrong layout root is active "
    "for mobileControllerEnabled = false, the settings Replay button is hidden although a director exists, or its "
    "calls are missing (CloseSettings, then StartReplayFromSettings).";
constexpr const char* kUIHudHiddenWhatFails =
    "A heads-up root stays visible over the replay: VEXA_UI_ReplayPanel does not hide hideWhileReplaying on start, "
    "a root is missing from the panel's list, or the modern dashboard's per-frame gear-selector and recorder-indicator "
    "writes still run during a replay and put the gear-up button back on; the gate is blind unless GearUpButton is on "
    "before the replay (manual gearbox).";
constexpr const char* kUIMarkersWhatFails =
    "Markers are not rebuilt at replay start (count differs from ImpactCount), not placed at ImpactTime / "
    "TimelineLength, the marker's click does not seek 1.5 s before its impact, or cut ticks do not follow "
    "VEXA_ReplayDirector.CutCount.";
constexpr const char* kUIScrubWhatFails =
    "The scrubber does not pause on press (no VEXA_UI_ReplayScrubHandler on the slider, or BeginScrub not wired), a "
    "drag does not seek (OnTimelineValueChanged is not the slider's value-changed call, or it only seeks when not "
    "scrubbing), the pressed point is not seeked, or release does not give the pause state back (always resumes or "
    "always stays paused).";
constexpr const char* kUIButtonsWhatFails =
    "A transport or shot button is not wired (missing call to TogglePause / CycleSpeed / SelectShotIndex), the "
    "play/pause icons or speed label are not refreshed, the rewind relay does not hold SetRewinding, the selected shot "
    "is not highlighted, the Hood button ignores IsShotAvailable, or the tag is not 'REPLAY | <shot>'.";
constexpr const char* kUIMobileWhatFails =
    "The layout is not re-evaluated from the runtime settings copy within 0.5 s, mobile markers are not merged below "
    "markerMergeDistance or lack the count badge, or the AUTO popup does not open / select / close / relabel.";
constexpr const char* kUIAutoHideWhatFails =
    "The overlay does not fade after the director's autoHideSeconds without input, the mobile reveal blocker is not "
    "armed while hidden, or its tap does not bring the overlay back or reaches a control; a mouse moved over the "
    "running game view resets the idle timer, so nothing may touch the game window while this runs.";
constexpr const char* kUIHudRestoredWhatFails =
    "Exit is not wired to StopReplay, the overlay stays up after the replay, a HUD root does not get back exactly its "
    "pre-replay state (restored to a fixed value instead of the saved one), or the ReplayIndicator stays on after the "
    "director replay ended.";
constexpr const char* kUIReplayKeyWhatFails =
    "VEXA_ReplayDirector does not subscribe to VEXA_InputManager.OnReplay (or unsubscribes it), toggles when the car "
    "has a legacy recorder, or a press logs a warning (VEXA_Input's legacy handler / the facade complaining about a "
    "missing recorder). ARMING: the player car must have no VEXA_Recorder.";
constexpr const char* kUISettingsButtonWhatFails =
    "VEXA_UI_ReplayPanel does not drive settingsReplayButton from VEXA_ReplayDirector.Current every frame (a scene "
    "without a director would show a dead Replay button).";
constexpr const char* kUIIndicatorWhatFails =
    "VEXA_UI_ModernDashboard shows ReplayIndicator during a replay although the replay panel is shown (it must defer "
    "to a shown VEXA_UI_ReplayPanel; on a 4:3 screen the mobile top bar sits on top of it), the two fight over it "
    "frame to frame, it is not given back its pre-replay state after StopReplay, or it no longer shows during a "
    "replay on a canvas without a working replay panel.";
constexpr const char* kUIConsoleWhatFails =
    "The replay interface throws or logs an error (a missing template reference, a null director, a marker template "
    "without a button).";

}  // namespace

// ---------------------------------------------------------------------------
// Judgements

VEXA_ReplayProbeUI::Verdict VEXA_ReplayProbeUI::JudgeVisibility(const VisibilityRun& r) {
  // All six flags must hold. The start message is only reported: when the click starts no replay,
  // the detail then carries what the director said about it.
  return {r.panelHiddenBefore && r.buttonShownBefore && r.replayActive && r.panelShown && r.desktopRootOnly &&
              r.settingsClosed,
          "before: panelHidden=" + UIGatesB(r.panelHiddenBefore) + " settingsReplayButton=" +
              UIGatesB(r.buttonShownBefore) + " | settings Replay button \u2192 replayActive=" +
              UIGatesB(r.replayActive) + " '" + r.startMessage + "' panelShown=" + UIGatesB(r.panelShown) +
              " desktopRootOnly=" + UIGatesB(r.desktopRootOnly) + " settingsClosed=" + UIGatesB(r.settingsClosed)};
}

// Writes one "name=state" pair per root. A before list shorter than names reads as off for the
// rest instead of running past its end.
std::string VEXA_ReplayProbeUI::HudSnapshot(const HudRoots& roots) {
  std::string text;
  for (std::size_t i = 0; i < roots.names.size(); ++i)
    text += roots.names[i] + "=" + UIGatesB(i < roots.before.size() && roots.before[i]) + " ";
  return text;
}

// Passes when no root is left on, the recording indicator is off and the check was armed: the list
// has entries and GearUpRootName was on before the replay. If that button was already off
// beforehand, the result is a failure even with nothing visible, because hiding it was never put
// to the test.
VEXA_ReplayProbeUI::Verdict VEXA_ReplayProbeUI::JudgeHudHidden(const HudHiddenRun& r) {
  std::string still;
  bool gearUpBefore = false;
  for (std::size_t i = 0; i < r.roots.names.size(); ++i) {
    // Collects the names of the roots still on, so the report says which one stayed up and an
    // empty string means all are hidden.
    if (i < r.roots.now.size() && r.roots.now[i]) still += r.roots.names[i] + " ";
    if (r.roots.names[i] == GearUpRootName && i < r.roots.before.size() && r.roots.before[i]) gearUpBefore = true;
  }
  const bool pass = still.empty() && r.recordingIndicatorOff && !r.roots.names.empty() && gearUpBefore;
  // The replaying indicator's state is printed here but has no part in this verdict;
  // RunIndicatorOverlapGate judges it.
  return {pass, "hideWhileReplaying=" + std::to_string(r.roots.names.size()) + " before: " + HudSnapshot(r.roots) +
                    "| still active during replay: [" + still + "] RecIndicator off=" +
                    UIGatesB(r.recordingIndicatorOff) + " (ReplayIndicator=" + UIGatesB(r.replayingIndicatorOn) +
                    ", judged by replay-ui-no-indicator-overlap) (arming: GearUpButton on before the replay=" +
                    UIGatesB(gearUpBefore) + ")"};
}

// One detail line for both marker checks and for the not-provoked report. A first marker that
// doesn't exist prints as "none", so its default position isn't mistaken for a marker at the left
// end of the track.
std::string VEXA_ReplayProbeUI::MarkerDetail(const MarkerRun& r) {
  return "ImpactCount=" + std::to_string(r.impactCount) + " desktop markers=" + std::to_string(r.markers) +
         " marker0.x=" + (r.marker0 ? platform::Format(r.marker0X, "F4") : std::string("none")) + " expected " +
         platform::Format(r.expectedX, "F4") + " | click \u2192 position " + platform::Format(r.clickPosition, "F3") +
         " s (expected " + platform::Format(r.expectedSeek, "F3") + " = impact \u2212 1.5 s) | CutCount=" +
         std::to_string(r.cutCount) + " cut ticks=" + std::to_string(r.cutTicks);
}

// One marker per impact, the first one within a thousandth of the track's width, and its click
// landing within one buffer step plus one percent. With a step of 0.05 s, a seek expected at 4.5 s
// may land up to 0.0505 s away.
bool VEXA_ReplayProbeUI::ImpactMarkersPass(const MarkerRun& r) {
  return r.markers == r.impactCount && r.marker0 && std::fabs(r.marker0X - r.expectedX) < 0.001f &&
         std::fabs(r.clickPosition - r.expectedSeek) <= r.stepSeconds * 1.01f;
}

// The factors 0.25 and 0.6 repeat the slider values RunUIGates sets, so they have to change
// together. On a 20 s timeline the press is expected at 5 s and the drag at 12 s, each within one
// buffer step plus one percent. The second scrub, made while paused, is judged by its pause state
// alone.
VEXA_ReplayProbeUI::Verdict VEXA_ReplayProbeUI::JudgeScrub(const ScrubRun& r) {
  const float pressExpect = 0.25f * r.length, dragExpect = 0.6f * r.length;
  const float tolerance = r.stepSeconds * 1.01f;
  const bool pass = std::fabs(r.pressPosition - pressExpect) <= tolerance &&
                    std::fabs(r.dragPosition - dragExpect) <= tolerance && r.pausedAfterPress && r.pausedDuringDrag &&
                    r.playingAfterRelease && r.pausedAfterPausedScrub;
  return {pass, "playing \u2192 press: paused=" + UIGatesB(r.pausedAfterPress) + " position " +
                    platform::Format(r.pressPosition, "F3") + " (expect " + platform::Format(pressExpect, "F3") +
                    ") drag: " + platform::Format(r.dragPosition, "F3") + " (expect " +
                    platform::Format(dragExpect, "F3") + ") paused=" + UIGatesB(r.pausedDuringDrag) +
                    " \u2192 release: playing=" + UIGatesB(r.playingAfterRelease) +
                    " | paused \u2192 press/drag/release: paused=" + UIGatesB(r.pausedAfterPausedScrub)};
}

// Combines the readings from the transport buttons, the rewind hold, the shot buttons and the tag
// into one verdict, so the detail string is needed to tell which of them failed.
VEXA_ReplayProbeUI::Verdict VEXA_ReplayProbeUI::JudgeButtons(const ButtonsRun& r) {
  // The first click has to go from 1 to 2 and three more have to come back to 1, so this expects a
  // cycle of four speeds. Adding or removing a speed in the director means changing the number of
  // clicks in RunUIGates too.
  const bool speeds = UIGatesNear(r.firstSpeed, 1.0f) && UIGatesNear(r.secondSpeed, 2.0f) && r.speedLabel == "2x" &&
                      UIGatesNear(r.lastSpeed, 1.0f);
  // The Hood button has to agree with the shot's availability in either direction: shown while
  // unavailable fails just like hidden while available. Of the tag only the prefix is compared, so
  // the name of the current shot doesn't matter.
  const bool pass = r.pausedByClick && r.playingBySecondClick && r.pauseIconWhilePlaying && speeds &&
                    r.rewindingWhileHeld && r.stoppedRewindingOnRelease && r.orbitSelected && r.orbitPainted &&
                    r.autoSelected && r.hoodShown == r.hoodAvailable && r.tag.starts_with("REPLAY | ");
  return {pass, "play/pause " + UIGatesB(r.pausedByClick) + "/" + UIGatesB(r.playingBySecondClick) +
                    " pauseIconWhilePlaying=" + UIGatesB(r.pauseIconWhilePlaying) + " | speed " +
                    platform::FormatFloat(r.firstSpeed) + " \u2192 " + platform::FormatFloat(r.secondSpeed) +
                    " label '" + r.speedLabel + "' \u2192 \u00d73 \u2192 " + platform::FormatFloat(r.lastSpeed) +
                    " | rewind hold on/off " + UIGatesB(r.rewindingWhileHeld) + "/" +
                    UIGatesB(r.stoppedRewindingOnRelease) + " | Orbit selected=" + UIGatesB(r.orbitSelected) +
                    " painted=" + UIGatesB(r.orbitPainted) + " \u2192 Auto " + UIGatesB(r.autoSelected) +
                    " | Hood button shown=" + UIGatesB(r.hoodShown) + " available=" + UIGatesB(r.hoodAvailable) +
                    " | tag '" + r.tag + "'"};
}

// Works out how many markers the merged mobile track should show and how many impacts the first
// one stands for. Each impact is measured against its neighbor, not against the start of its
// group, so close impacts form chains. Times 1.0, 1.2, 1.4 and 5.0 on a 10 s timeline, 500 units
// wide and merging below 12, lie 10, 10 and 180 units apart: two groups, the first holding three.
// The times must be in ascending order.
int VEXA_ReplayProbeUI::ExpectedMarkerGroups(const std::vector<float>& times, float length, float width,
                                             float mergeDistance, int& firstGroup) {
  // firstGroup is written on every path, and for an empty list both results are zero.
  firstGroup = times.empty() ? 0 : 1;
  int groups = times.empty() ? 0 : 1;
  bool inFirst = true;
  for (std::size_t i = 1; i < times.size(); ++i) {
    // Seconds become track units here. A timeline without length puts the impacts at distance
    // zero, so they fall into one group as long as the merge distance is above zero.
    const float distance = length > 0.0f ? width * (times[i] - times[i - 1]) / length : 0.0f;
    // A gap exactly equal to the merge distance starts a new group; only a smaller one merges.
    if (mergeDistance <= distance) {
      ++groups;
      // Never set back to true, so merges in later groups don't add to the first group's count.
      inFirst = false;
    } else if (inFirst) {
      ++firstGroup;
    }
  }
  return groups;
}

// Shared by the layout check and the marker check, so each report shows the measurements of both.
// A badge that wasn't found prints as "none", which keeps it apart from one with empty text.
std::string VEXA_ReplayProbeUI::MobileDetail(const MobileRun& r) {
  return "runtime clone mobileControllerEnabled=true \u2192 mobile root=" + UIGatesB(r.mobileLayout) +
         " | impacts " + std::to_string(r.impacts) + " \u2192 mobile markers " + std::to_string(r.mobileMarkers) +
         " (expected " + std::to_string(r.expectedGroups) + " groups at " + platform::FormatFloat(r.mergeDistance) +
         " units over a " + platform::Format(r.trackWidth, "F0") + "-unit track), first group " +
         std::to_string(r.firstGroup) + " badge '" + (r.badgeFound ? r.badgeText : std::string("none")) +
         "' shown=" + UIGatesB(r.badgeShown) + " | popup opened=" + UIGatesB(r.popupOpened) +
         " Chase picked & closed=" + UIGatesB(r.chasePickedAndClosed) + " popup label '" + r.popupLabel + "'";
}

// Leaves the markers out, so the layout and popup can be judged even when the drive produced no
// impacts. The label comparison is exact, capitals included.
bool VEXA_ReplayProbeUI::MobilePopupPass(const MobileRun& r) {
  return r.mobileLayout && r.popupOpened && r.chasePickedAndClosed && r.popupLabel == "CHASE";
}

// The badge must exist in both cases. With a single impact in the first group it has to be hidden;
// with three it has to be shown and read "3". The number of markers must also equal the number of
// groups worked out from the times.
bool VEXA_ReplayProbeUI::MobileMarkersPass(const MobileRun& r) {
  const bool badge = r.badgeFound && (r.firstGroup <= 1 ? !r.badgeShown
                                                        : r.badgeShown && r.badgeText == std::to_string(r.firstGroup));
  return badge && r.mobileMarkers == r.expectedGroups;
}

// Both the panel's own visibility and the canvas alpha have to be below 0.05. The wait in
// RunUIGates also ends after six seconds, and a panel that never faded then fails here by its
// visibility. The seconds are only reported.
VEXA_ReplayProbeUI::Verdict VEXA_ReplayProbeUI::JudgeAutoHide(const AutoHideRun& r) {
  return {r.alpha < 0.05f && r.visibility < 0.05f && r.blockerArmed && r.revealed && r.swallowed,
          "autoHideSeconds 0.5 \u2192 hidden after " + platform::Format(r.seconds, "F2") + " s (visibility " +
              platform::Format(r.visibility, "F2") + ", alpha " + platform::Format(r.alpha, "F2") +
              ") revealBlocker armed=" + UIGatesB(r.blockerArmed) + " | tap on the blocker \u2192 revealed=" +
              UIGatesB(r.revealed) + " swallowed (pause/shot/replay unchanged)=" + UIGatesB(r.swallowed)};
}

// Compares each root with its own state before the replay, not with "on": a root that was off
// beforehand must be off again, and one wrongly switched on is listed as a mismatch too.
VEXA_ReplayProbeUI::Verdict VEXA_ReplayProbeUI::JudgeHudRestored(const HudRestoredRun& r) {
  std::string mismatches;
  for (std::size_t i = 0; i < r.roots.names.size(); ++i) {
    const bool before = i < r.roots.before.size() && r.roots.before[i];
    const bool now = i < r.roots.now.size() && r.roots.now[i];
    if (before != now) mismatches += r.roots.names[i] + " " + UIGatesB(before) + "\u2192" + UIGatesB(now) + " ";
  }
  return {!r.activeAfterExit && mismatches.empty() && r.panelHidden && r.replayingIndicatorOff,
          "Exit button \u2192 replayActive=" + UIGatesB(r.activeAfterExit) + " | HUD mismatches vs before: [" +
              mismatches + "] panelHidden=" + UIGatesB(r.panelHidden) +
              " ReplayIndicator off=" + UIGatesB(r.replayingIndicatorOff)};
}

// A car with a legacy recorder fails whatever the key did, since the check isn't armed then.
// Warnings count here as well as errors, unlike in JudgeConsoleErrors.
VEXA_ReplayProbeUI::Verdict VEXA_ReplayProbeUI::JudgeReplayKey(const ReplayKeyRun& r) {
  std::string detail = "player has VEXA_Recorder=" + UIGatesB(r.legacyRecorder) + " | Replay action \u2192 started=" +
                       UIGatesB(r.started) + " \u2192 again stopped=" + UIGatesB(r.stopped) + " | warnings " +
                       std::to_string(r.warnings) + " errors " + std::to_string(r.errors);
  if (!r.firstLog.empty()) detail += " (first logged: " + r.firstLog + ")";
  return {!r.legacyRecorder && r.started && r.stopped && r.warnings == 0 && r.errors == 0, detail};
}

// Both halves are needed: a button that is always hidden satisfies the first and one that is
// always shown satisfies the second. Without a director both flags stay false and the check fails.
VEXA_ReplayProbeUI::Verdict VEXA_ReplayProbeUI::JudgeSettingsButton(bool hiddenWithoutDirector,
                                                                    bool shownWithDirector) {
  return {hiddenWithoutDirector && shownWithDirector,
          "director disabled (Current null) \u2192 button hidden=" + UIGatesB(hiddenWithoutDirector) +
              " | re-enabled \u2192 shown=" + UIGatesB(shownWithDirector)};
}

// Judges two replays with opposite expectations: with the panel working the indicator must stay
// off, with the panel disabled it must come on. Both starts must have succeeded, because an
// indicator that is off while nothing plays proves nothing. A single sampled frame with the
// indicator on is enough to fail, which catches flicker the two snapshots could miss.
VEXA_ReplayProbeUI::Verdict VEXA_ReplayProbeUI::JudgeIndicator(const IndicatorRun& r) {
  const bool pass = r.first == VEXA_ReplayStartResult::Started && r.second == VEXA_ReplayStartResult::Started &&
                    r.desktopShown && r.mobileShown && r.desktopHidden && r.mobileHidden && r.onFrames == 0 &&
                    r.restored && r.shownWithoutPanel && r.restoredWithoutPanel;
  return {pass, "pre-replay indicator=" + UIGatesB(r.preReplay) + " | desktop: start=" +
                    VEXA_ReplayStartResultName(r.first) + " panelShown=" + UIGatesB(r.desktopShown) +
                    " indicatorHidden=" + UIGatesB(r.desktopHidden) + " | mobile: panelShown=" +
                    UIGatesB(r.mobileShown) + " indicatorHidden=" + UIGatesB(r.mobileHidden) +
                    " | indicator on in " + std::to_string(r.onFrames) + "/" + std::to_string(r.sampledFrames) +
                    " sampled replay frames | after StopReplay back to pre-replay=" + UIGatesB(r.restored) +
                    " | panel component disabled: start=" + VEXA_ReplayStartResultName(r.second) +
                    " indicator shown during the replay=" + UIGatesB(r.shownWithoutPanel) +
                    " back after StopReplay=" + UIGatesB(r.restoredWithoutPanel)};
}

// Only errors decide; warnings and the first logged line are there to help the reader of the
// report.
VEXA_ReplayProbeUI::Verdict VEXA_ReplayProbeUI::JudgeConsoleErrors(int errors, int warnings,
                                                                   const std::string& firstLog) {
  std::string detail = "errors/exceptions logged during the UI section: " + std::to_string(errors) + " (warnings " +
                       std::to_string(warnings) + ")";
  if (!firstLog.empty()) detail += " first: " + firstLog;
  return {errors == 0, detail};
}

// ---------------------------------------------------------------------------
// The section

platform::Coroutine VEXA_ReplayProbe::RunUIGates() {
  using UI = VEXA_ReplayProbeUI;
  // U1: the panel under test.
  uiPanel = platform::FindObjectOfType<VEXA_UI_ReplayPanel>(false);
  // No panel means there is nothing to test, so this is recorded as a pass under its own name. The
  // section ends here before it has changed any setting.
  if (!uiPanel) {
    Check("replay-ui-section-skipped", true,
          "No VEXA_UI_ReplayPanel in the scene (no VEXA_Canvas): UI gates not applicable.", "Sentinel \u2014 never fails.");
    co_return;
  }
  co_await platform::NextFrame{};

  // U2: the director, the dashboard's parts, the log listener, the desktop
  // layout without auto-hide, then the drive that puts impacts on the timeline.
  if (VEXA_ReplayDirector* current = VEXA_ReplayDirector::Current()) director = current;
  // The raw panel pointer is good only until the next wait, because the object may be destroyed
  // while the coroutine is suspended. After a wait it is taken from uiPanel again and tested
  // before use; do the same when adding steps.
  VEXA_UI_ReplayPanel* panel = uiPanel.get();
  // The dashboard above the panel comes first, and any dashboard in the scene is the fallback, so
  // with several canvases the one that belongs to the panel is read.
  VEXA_UI_ModernDashboard* dash = panel != nullptr ? panel->GetComponentInParent<VEXA_UI_ModernDashboard>(true) : nullptr;
  if (dash == nullptr) dash = platform::FindObjectOfType<VEXA_UI_ModernDashboard>(true);
  // These three are kept as refs because they are read again after many waits; the dashboard
  // pointer itself isn't used past this block.
  const platform::Ref<platform::GameObject> replaying = dash != nullptr ? dash->replayingIndicator : nullptr;
  const platform::Ref<platform::GameObject> recording = dash != nullptr ? dash->recordingIndicator : nullptr;
  const platform::Ref<platform::GameObject> settingsPage = dash != nullptr ? dash->settings : nullptr;
  // Cleared so that the console check at the end counts this section's log lines and not those of
  // an earlier run.
  uiLoggedErrors = uiLoggedWarnings = 0;
  uiFirstLog.clear();
  // The flag keeps a repeated run from subscribing twice, which would count lines double. The
  // callback holds a raw this, so the subscription must not outlive the probe.
  if (!uiLogHooked) {
    platform::Debug::Subscribe(UILogKey(), [this](const platform::LogLine& line) { OnUILog(line); });
    uiLogHooked = true;
  }
  // Kept in a field because the later layout switches, here and in RunIndicatorOverlapGate, write
  // through it.
  uiSettingsClone = platform::Ref<VEXA_Settings>(VEXA_RuntimeSettings::VEXASettingsInstance());
  if (VEXA_Settings* settings = uiSettingsClone.get()) {
    // Saves the value only the first time. Without the flag, a second pass would store the probe's
    // own setting as the one to give back.
    if (!uiMobileOverridden) {
      uiSavedMobile = settings->mobileControllerEnabled;
      uiMobileOverridden = true;
    }
    settings->mobileControllerEnabled = false;
  }
  if (VEXA_ReplayDirector* d = director.get()) {
    // A negative saved value means nothing has been saved yet, so the original delay is taken once
    // and not replaced by the zero written on the next line.
    if (uiSavedAutoHide < 0.0f) uiSavedAutoHide = d->autoHideSeconds;
    d->autoHideSeconds = 0.0f;
  }
  // A wall still standing is removed so that it plays no part in the drive recorded next, and the
  // ref is cleared at once so that nothing uses an object already handed to Destroy.
  if (platform::GameObject* wall = cameraWall.get()) platform::Destroy(wall);
  cameraWall = nullptr;
  co_await RecordCameraDrive();

  // U3: a manual gearbox, so the dashboard shows its gear buttons.
  if (VEXA_CarController* vehicle = car.get())
    if (VEXA_Gearbox* gearbox = vehicle->Gearbox().get()) {
      // The gearbox is stored together with its old type, so the value can be given back to the
      // very gearbox it came from even if the probe's car changes meanwhile.
      if (!uiTransmissionOverridden) {
        uiGearbox = gearbox;
        uiSavedTransmission = gearbox->transmissionType;
        uiTransmissionOverridden = true;
      }
      gearbox->transmissionType = VEXA_Gearbox::TransmissionType::Manual;
    }
  // The dashboard needs some frames to react to the manual gearbox. Reading the baseline earlier
  // could find the gear-up button still off, and JudgeHudHidden would then report an unarmed
  // check.
  co_await WaitUnscaled(0.2f);

  // U4: the heads-up display before the replay; the settings page open.
  panel = uiPanel.get();
  if (panel == nullptr) co_return;
  // This one baseline serves both the hidden check and the restored check, so it has to be read
  // after the gearbox change and before the replay starts.
  UI::HudRoots hud = UIGatesReadHud(*panel);
  UI::VisibilityRun visibility;
  visibility.panelHiddenBefore = panel->panelRoot && !panel->panelRoot->activeInHierarchy();
  const platform::Button* settingsButton = panel->settingsReplayButton.get();
  // Looks at the button's own switch, because the settings page around it may be closed at this
  // point and would make it inactive in the hierarchy.
  visibility.buttonShownBefore = settingsButton != nullptr && settingsButton->gameObject().activeSelf();
  // The page is opened so that the later settingsClosed reading shows the Replay button closing
  // it, not a page that was never open.
  if (platform::GameObject* page = settingsPage.get()) page->SetActive(true);
  co_await platform::NextFrame{};

  // U5: the settings page's Replay button.
  panel = uiPanel.get();
  if (panel == nullptr) co_return;
  UIGatesClick(panel->settingsReplayButton.get());
  // Read with no wait after the click, so the start has to happen within the click itself. A start
  // put off to a later frame would be reported as no replay.
  visibility.replayActive = VEXA_ReplayDirector::IsActive();
  visibility.startMessage = director ? director->LastStartMessage() : std::string();
  // Ten frames give other per-frame code, such as the dashboard's, its chance to switch a hidden
  // root back on before the state is read.
  for (int i = 0; i < 10; ++i) co_await platform::NextFrame{};
  co_await WaitUnscaled(0.3f);

  // U6: what the running replay shows.
  panel = uiPanel.get();
  VEXA_ReplayDirector* d = director.get();
  if (panel == nullptr) co_return;
  visibility.panelShown = panel->IsShown() && UIGatesActive(panel->panelRoot.get());
  // Checks both what is displayed and what the panel reports: the desktop root on, the mobile root
  // present but off, and IsMobileLayout agreeing.
  visibility.desktopRootOnly = UIGatesActive(panel->desktopRoot.get()) && panel->mobileRoot &&
                               !panel->mobileRoot->activeSelf() && !panel->IsMobileLayout();
  visibility.settingsClosed = !settingsPage || !settingsPage->activeSelf();
  UI::Verdict verdict = UI::JudgeVisibility(visibility);
  Check("replay-ui-panel-visibility", verdict.pass, verdict.detail, kUIVisibilityWhatFails);
  UI::HudHiddenRun hidden;
  hidden.roots = hud;
  hidden.roots.now = UIGatesHudNow(*panel);
  // With no recording indicator in the scene there is nothing that could stay on, so that counts
  // as off.
  hidden.recordingIndicatorOff = !recording || !recording->activeSelf();
  hidden.replayingIndicatorOn = replaying && replaying->activeInHierarchy();
  verdict = UI::JudgeHudHidden(hidden);
  Check("replay-ui-hud-hidden", verdict.pass, verdict.detail, kUIHudHiddenWhatFails);

  UI::MarkerRun markers;
  markers.stepSeconds = UIGatesStep(d);
  markers.impactCount = d != nullptr ? d->ImpactCount() : 0;
  const float length = d != nullptr ? d->TimelineLength() : 0.0f;
  markers.markers = panel->ActiveImpactMarkerCount();
  const platform::GameObject* marker0 = panel->ActiveImpactMarker(0);
  if (markers.impactCount > 0 && d != nullptr) {
    // The expected position is a fraction of the timeline: an impact at 6 s of 20 s belongs at
    // 0.3.
    markers.expectedX = length > 0.0f ? d->ImpactTime(0) / length : 0.0f;
    // An impact closer to the start than the lead expects a seek to zero, not to a negative time.
    markers.expectedSeek = std::max(0.0f, d->ImpactTime(0) - UI::MarkerLeadSeconds);
  }
  if (marker0 != nullptr) {
    markers.marker0 = true;
    // The marker's left anchor is its position as a fraction of its parent's width, which makes it
    // directly comparable with the impact's share of the timeline.
    if (const auto* rect = marker0->GetComponent<platform::RectTransform>()) markers.marker0X = rect->anchorMin().x;
    // Paused first, so the position read after the click comes from the marker's seek and not from
    // playback moving on.
    if (d != nullptr) d->SetPaused(true);
    UIGatesClick(marker0->GetComponent<platform::Button>());
    markers.clickPosition = d != nullptr ? d->TimelinePosition() : -1.0f;
  }
  markers.cutCount = d != nullptr ? d->CutCount() : 0;
  markers.cutTicks = panel->ActiveCutMarkerCount();
  // Cut ticks are judged whether or not the drive had impacts, which is why they have a check of
  // their own.
  Check("replay-ui-impact-markers-cut-ticks", UI::CutTicksPass(markers), UI::MarkerDetail(markers),
        kUIMarkersWhatFails);
  // Without impacts there is no marker to place or click, so the check is reported as not provoked
  // instead of as passed or failed.
  if (markers.impactCount > 0)
    Check("replay-ui-impact-markers", UI::ImpactMarkersPass(markers), UI::MarkerDetail(markers), kUIMarkersWhatFails);
  else
    CheckNotProvoked("replay-ui-impact-markers", std::string(UI::NotProvokedPrefix) + UI::MarkerDetail(markers),
                     kUIMarkersWhatFails);
  const platform::Ref<platform::Slider> timeline = panel->desktop.timeline;
  // The first scrub has to begin from a playing replay, so the pause set for the marker click is
  // lifted.
  if (d != nullptr) d->SetPaused(false);
  co_await platform::NextFrame{};

  // U7: scrubbing while playing, then while paused.
  UI::ScrubRun scrub;
  d = director.get();
  scrub.length = d != nullptr ? d->TimelineLength() : 0.0f;
  scrub.stepSeconds = UIGatesStep(d);
  platform::GameObject* slider = UIGatesObjectOf(timeline.get());
  // The slider already stands at 0.25 when the press comes, so the position read after it shows
  // whether the press seeks to the pressed point.
  if (platform::Slider* s = timeline.get()) s->SetValue(0.25f);
  Press(slider);
  scrub.pausedAfterPress = d != nullptr && d->IsPaused();
  scrub.pressPosition = d != nullptr ? d->TimelinePosition() : 0.0f;
  // Moving the slider while it is held stands for the drag: the director must follow the value and
  // still be paused.
  if (platform::Slider* s = timeline.get()) s->SetValue(0.6f);
  scrub.dragPosition = d != nullptr ? d->TimelinePosition() : 0.0f;
  scrub.pausedDuringDrag = d != nullptr && d->IsPaused();
  Release(slider);
  scrub.playingAfterRelease = d != nullptr && !d->IsPaused();
  // The second scrub starts paused, and its release must leave the replay paused. A handler that
  // always resumes would pass the first scrub and fail here.
  if (d != nullptr) d->SetPaused(true);
  Press(slider);
  if (platform::Slider* s = timeline.get()) s->SetValue(0.4f);
  Release(slider);
  scrub.pausedAfterPausedScrub = d != nullptr && d->IsPaused();
  verdict = UI::JudgeScrub(scrub);
  Check("replay-ui-scrub", verdict.pass, verdict.detail, kUIScrubWhatFails);
  if (d != nullptr) d->SetPaused(false);
  co_await platform::NextFrame{};

  // U8-U10: play/pause, the icons, the speed button, the rewind hold, Orbit.
  UI::ButtonsRun buttons;
  panel = uiPanel.get();
  d = director.get();
  if (panel == nullptr) co_return;
  // Two clicks, with the state read after each: the first must pause and the second must resume,
  // so a button that can only pause fails.
  UIGatesClick(panel->desktop.playPauseButton.get());
  buttons.pausedByClick = d != nullptr && d->IsPaused();
  UIGatesClick(panel->desktop.playPauseButton.get());
  buttons.playingBySecondClick = d != nullptr && !d->IsPaused();
  co_await platform::NextFrame{};
  panel = uiPanel.get();
  if (panel == nullptr) co_return;
  // The icons are read a frame after the clicks because the panel refreshes them on its own
  // update. While playing, the pause icon has to be on and the play icon present but off.
  buttons.pauseIconWhilePlaying = UIGatesActive(panel->desktop.pauseIcon.get()) && panel->desktop.playIcon &&
                                  !panel->desktop.playIcon->activeSelf();
  buttons.firstSpeed = d != nullptr ? d->PlaybackSpeed() : 0.0f;
  UIGatesClick(panel->desktop.speedButton.get());
  co_await platform::NextFrame{};
  panel = uiPanel.get();
  if (panel == nullptr) co_return;
  // The speed changes with the click, but the label is given a frame to follow before both are
  // read.
  buttons.secondSpeed = d != nullptr ? d->PlaybackSpeed() : 0.0f;
  buttons.speedLabel = UIGatesText(panel->desktop.speedLabel.get());
  // Together with the click above this makes four, which must lead back to the first speed.
  for (int i = 0; i < 3; ++i) UIGatesClick(panel->desktop.speedButton.get());
  buttons.lastSpeed = d != nullptr ? d->PlaybackSpeed() : 0.0f;
  platform::GameObject* rewind = UIGatesObjectOf(panel->desktop.rewindButton.get());
  // Rewind is a hold and not a toggle, so the director is asked once while the button is down and
  // once after it is released.
  Press(rewind);
  buttons.rewindingWhileHeld = d != nullptr && d->IsRewinding();
  Release(rewind);
  buttons.stoppedRewindingOnRelease = d != nullptr && !d->IsRewinding();
  UIGatesClick(UIGatesShotButton(panel->desktop, static_cast<int>(UIGatesShot::Orbit)));
  co_await platform::NextFrame{};

  // U11: the shot highlight, Auto again, Hood's availability and the tag.
  panel = uiPanel.get();
  d = director.get();
  if (panel == nullptr) co_return;
  buttons.orbitSelected = d != nullptr && d->SelectedShot() == UIGatesShot::Orbit;
  const platform::Button* orbit = UIGatesShotButton(panel->desktop, static_cast<int>(UIGatesShot::Orbit));
  const platform::Button* autoShot = UIGatesShotButton(panel->desktop, static_cast<int>(UIGatesShot::Auto));
  // Orbit must carry the highlight and Auto must not, so a panel that paints all its buttons alike
  // fails. Auto's graphic is tested first because UIGatesPainted also gives false when there is no
  // graphic.
  buttons.orbitPainted = UIGatesPainted(orbit, panel->selectedShotColor) && autoShot != nullptr &&
                         autoShot->targetGraphic && !UIGatesPainted(autoShot, panel->selectedShotColor);
  // Selecting Auto again tests the way back and leaves the director on Auto for the mobile steps.
  UIGatesClick(autoShot);
  buttons.autoSelected = d != nullptr && d->SelectedShot() == UIGatesShot::Auto;
  const platform::Button* hood = UIGatesShotButton(panel->desktop, static_cast<int>(UIGatesShot::Hood));
  buttons.hoodShown = hood != nullptr && hood->gameObject().activeSelf();
  buttons.hoodAvailable = d != nullptr && d->IsShotAvailable(UIGatesShot::Hood);
  buttons.tag = UIGatesText(panel->desktop.tagLabel.get());
  verdict = UI::JudgeButtons(buttons);
  Check("replay-ui-buttons", verdict.pass, verdict.detail, kUIButtonsWhatFails);
  // From here the layout switches to mobile through the settings alone. The 0.7 s wait is longer
  // than the 0.5 s within which the panel is expected to look at them again.
  if (VEXA_Settings* settings = uiSettingsClone.get()) settings->mobileControllerEnabled = true;
  co_await WaitUnscaled(0.7f);

  // U12: the mobile layout, its merged markers and the shot popup.
  UI::MobileRun mobile;
  panel = uiPanel.get();
  d = director.get();
  if (panel == nullptr) co_return;
  mobile.mobileLayout = panel->IsMobileLayout() && UIGatesActive(panel->mobileRoot.get()) &&
                        panel->desktopRoot && !panel->desktopRoot->activeSelf();
  const platform::Button* mobileTemplate = panel->mobile.impactMarkerTemplate.get();
  // The parent of the marker template is taken as the track, so its width is the scale for the
  // expected merging. A width of zero would expect the impacts in a single group when the merge
  // distance is above zero.
  const platform::Transform* track = mobileTemplate != nullptr ? mobileTemplate->transform().parent() : nullptr;
  const auto* trackRect = track != nullptr ? track->gameObject().GetComponent<platform::RectTransform>() : nullptr;
  mobile.trackWidth = trackRect != nullptr ? trackRect->rect().width() : 0.0f;
  mobile.mergeDistance = panel->mobile.markerMergeDistance;
  mobile.impacts = d != nullptr ? d->ImpactCount() : 0;
  std::vector<float> times;
  // The loop runs only when there is a director, since impacts is zero without one; that is why d
  // isn't tested here.
  for (int i = 0; i < mobile.impacts; ++i) times.push_back(d->ImpactTime(i));
  // The groups are worked out from the director's times, independently of the panel, and then
  // compared with the markers it really shows.
  mobile.expectedGroups = UI::ExpectedMarkerGroups(times, d != nullptr ? d->TimelineLength() : 0.0f,
                                                   mobile.trackWidth, mobile.mergeDistance, mobile.firstGroup);
  mobile.mobileMarkers = panel->ActiveImpactMarkerCount();
  if (const platform::GameObject* first = panel->ActiveImpactMarker(0))
    if (const platform::Text* badge = first->GetComponentInChildren<platform::Text>(true)) {
      mobile.badgeFound = true;
      mobile.badgeText = badge->text;
      mobile.badgeShown = badge->gameObject().activeSelf();
    }
  UIGatesClick(panel->mobile.shotPopupButton.get());
  mobile.popupOpened = UIGatesActive(panel->mobile.shotPopupRoot.get());
  // The pick goes through the mobile set's own button and must do two things at once: select Chase
  // and close the popup.
  UIGatesClick(UIGatesShotButton(panel->mobile, static_cast<int>(UIGatesShot::Chase)));
  mobile.chasePickedAndClosed = d != nullptr && d->SelectedShot() == UIGatesShot::Chase && panel->mobile.shotPopupRoot &&
                                !panel->mobile.shotPopupRoot->activeSelf();
  co_await platform::NextFrame{};

  // U13: the popup's label, Auto again, the two mobile checks, a short auto-hide.
  panel = uiPanel.get();
  d = director.get();
  if (panel == nullptr) co_return;
  // Read one frame after the pick, so the panel has had an update in which to write the new shot's
  // name. It has to be read before Auto is clicked, or the label could have moved on.
  mobile.popupLabel = UIGatesText(panel->mobile.shotPopupLabel.get());
  UIGatesClick(UIGatesShotButton(panel->mobile, static_cast<int>(UIGatesShot::Auto)));
  Check("replay-ui-mobile-layout-popup", UI::MobilePopupPass(mobile), UI::MobileDetail(mobile), kUIMobileWhatFails);
  if (mobile.impacts > 0)
    Check("replay-ui-mobile-layout", UI::MobileMarkersPass(mobile), UI::MobileDetail(mobile), kUIMobileWhatFails);
  else
    CheckNotProvoked("replay-ui-mobile-layout", std::string(UI::NotProvokedPrefix) + UI::MobileDetail(mobile),
                     kUIMobileWhatFails);
  // The short delay is set only after the mobile checks, so the overlay can't fade while they are
  // read. Timing starts right after it.
  if (d != nullptr) d->autoHideSeconds = 0.5f;
  const double fadeStart = platform::Time::realtimeSinceStartupAsDouble();

  // U14: the fade, then a tap on the reveal blocker.
  for (;;) {
    // Ends as soon as the overlay has faded, when the panel is gone, or after six seconds, so a
    // panel that never fades can't hold up the probe.
    panel = uiPanel.get();
    if (panel == nullptr || panel->Visibility() < 0.05f ||
        platform::Time::realtimeSinceStartupAsDouble() - fadeStart >= 6.0)
      break;
    co_await platform::NextFrame{};
  }
  panel = uiPanel.get();
  d = director.get();
  if (panel == nullptr) co_return;
  UI::AutoHideRun fade;
  fade.seconds = static_cast<float>(platform::Time::realtimeSinceStartupAsDouble() - fadeStart);
  fade.visibility = panel->Visibility();
  // No canvas group counts as fully opaque, so the fade check fails instead of passing on a value
  // nobody read.
  fade.alpha = panel->canvasGroup ? panel->canvasGroup->alpha : 1.0f;
  platform::GameObject* blocker = UIGatesObjectOf(panel->revealBlocker.get());
  fade.blockerArmed = blocker != nullptr && blocker->activeSelf();
  // The pause state and shot are noted before the tap, since the tap may only reveal the overlay
  // and must not reach a control under it.
  const bool pausedBefore = d != nullptr && d->IsPaused();
  const UIGatesShot shotBefore = d != nullptr ? d->SelectedShot() : UIGatesShot::Auto;
  // The press alone has to bring the overlay back and switch the blocker off: both are read before
  // the release and with no frame in between.
  Press(blocker);
  fade.revealed = panel->Visibility() >= 0.99f && !(blocker != nullptr && blocker->activeSelf());
  fade.swallowed = d != nullptr && d->IsPaused() == pausedBefore && d->SelectedShot() == shotBefore &&
                   VEXA_ReplayDirector::IsActive();
  Release(blocker);
  // Auto-hide goes back to zero so the overlay doesn't fade again during the waits ahead.
  if (d != nullptr) d->autoHideSeconds = 0.0f;
  verdict = UI::JudgeAutoHide(fade);
  Check("replay-ui-autohide-reveal", verdict.pass, verdict.detail, kUIAutoHideWhatFails);
  // The Exit button used next belongs to the desktop set, so that layout is brought back first,
  // with the same 0.7 s allowance.
  if (VEXA_Settings* settings = uiSettingsClone.get()) settings->mobileControllerEnabled = false;
  co_await WaitUnscaled(0.7f);

  // U15-U16: Exit, and the heads-up display given back.
  UI::HudRestoredRun restored;
  panel = uiPanel.get();
  if (panel == nullptr) co_return;
  UIGatesClick(panel->desktop.exitButton.get());
  // The replay must end within the click. The overlay and the heads-up roots get half a second
  // before they are read.
  restored.activeAfterExit = VEXA_ReplayDirector::IsActive();
  co_await WaitUnscaled(0.5f);
  panel = uiPanel.get();
  if (panel == nullptr) co_return;
  restored.roots = hud;
  restored.roots.now = UIGatesHudNow(*panel);
  // Asks the panel and also looks at its root, so a panel that only reports itself hidden doesn't
  // pass.
  restored.panelHidden = !panel->IsShown() && !UIGatesActive(panel->panelRoot.get());
  restored.replayingIndicatorOff = !replaying || !replaying->activeInHierarchy();
  verdict = UI::JudgeHudRestored(restored);
  Check("replay-ui-hud-restored", verdict.pass, verdict.detail, kUIHudRestoredWhatFails);
  co_await WaitGameSeconds(1.5f, false);

  // U17: the replay input action, twice.
  UI::ReplayKeyRun key;
  // The counters run for the whole section, so their values are noted here and subtracted later to
  // leave what the two presses logged. With 3 warnings before and 4 after, one is charged to the
  // key.
  const int warningsBefore = uiLoggedWarnings, errorsBefore = uiLoggedErrors;
  // Stays false when there is no car or no addons manager, which counts as having no legacy
  // recorder.
  if (VEXA_CarController* vehicle = car.get())
    if (VEXA_OtherAddons* addons = vehicle->OtherAddonsManager().get()) key.legacyRecorder = addons->Recorder() != nullptr;
  VEXA_InputManager* input = VEXA_InputManager::Instance();
  // The same action is raised twice: the first must start a replay and the second must stop it.
  // Without an input manager nothing starts and the check fails.
  if (input != nullptr) input->Replay();
  key.started = VEXA_ReplayDirector::IsActive();
  co_await WaitUnscaled(0.2f);
  input = VEXA_InputManager::Existing();
  if (input != nullptr) input->Replay();
  key.stopped = !VEXA_ReplayDirector::IsActive();
  // Leaves time for log lines that come a little after the second press, so they are still
  // counted.
  co_await WaitUnscaled(0.2f);
  key.warnings = uiLoggedWarnings - warningsBefore;
  key.errors = uiLoggedErrors - errorsBefore;
  // This is the section's first logged line as kept since the counters were cleared, not
  // necessarily one written by the key presses.
  key.firstLog = uiFirstLog;
  verdict = UI::JudgeReplayKey(key);
  Check("replay-ui-replay-key", verdict.pass, verdict.detail, kUIReplayKeyWhatFails);

  // U18: the settings Replay button follows the director.
  bool hiddenWithout = false, shownWith = false;
  if (VEXA_ReplayDirector* own = director.get()) {
    // Disabling the director should leave Current null, as in a scene without one. The two frames
    // that follow let the panel's update notice it.
    own->SetEnabled(false);
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};
    panel = uiPanel.get();
    const platform::Button* button = panel != nullptr ? panel->settingsReplayButton.get() : nullptr;
    hiddenWithout = VEXA_ReplayDirector::Current() == nullptr && button != nullptr && !button->gameObject().activeSelf();
    // Enabled again before the verdict and whatever the first reading was, since the replays of
    // the overlap gate need a working director.
    if (VEXA_ReplayDirector* again = director.get()) again->SetEnabled(true);
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};
    panel = uiPanel.get();
    button = panel != nullptr ? panel->settingsReplayButton.get() : nullptr;
    // Current has to be this same director again; some other one taking its place doesn't count.
    shownWith = director && VEXA_ReplayDirector::Current() == director.get() && button != nullptr &&
                button->gameObject().activeSelf();
  }
  verdict = UI::JudgeSettingsButton(hiddenWithout, shownWith);
  Check("replay-ui-settings-button", verdict.pass, verdict.detail, kUISettingsButtonWhatFails);

  // U19-U20.
  co_await RunIndicatorOverlapGate(replaying);
  // Judged after the overlap gate so that errors logged during its two replays are included.
  verdict = UI::JudgeConsoleErrors(uiLoggedErrors, uiLoggedWarnings, uiFirstLog);
  Check("replay-ui-no-console-errors", verdict.pass, verdict.detail, kUIConsoleWhatFails);
  // Comes last because the checks above still rely on the overridden settings.
  RestoreUISection();
}

// Runs two replays: one with the panel, in the desktop and then the mobile layout, where the
// indicator must stay off, and one with the panel component disabled, where it must come on. The
// ref is taken by value, so the coroutine holds its own copy across the waits.
platform::Coroutine VEXA_ReplayProbe::RunIndicatorOverlapGate(platform::Ref<platform::GameObject> indicator) {
  constexpr const char* kGate = "replay-ui-no-indicator-overlap";
  // I1.
  if (!indicator || !director) {
    // Unlike a scene without a panel, this is a failure: with a panel present, the indicator and
    // the director are expected too.
    Check(kGate, false, "no dashboard replayingIndicator or no director", kUIIndicatorWhatFails);
    co_return;
  }
  // I2-I3.
  co_await WaitGameSeconds(1.5f, false);
  VEXA_ReplayProbeUI::IndicatorRun run;
  // The reference for both "back again" comparisons, so it has to be read before the first start.
  run.preReplay = indicator && indicator->activeSelf();
  if (VEXA_Settings* settings = uiSettingsClone.get()) settings->mobileControllerEnabled = false;
  if (VEXA_ReplayDirector* d = director.get()) run.first = d->StartReplay();
  co_await platform::NextFrame{};
  // I4-I5: ten frames in the desktop layout, twenty in the mobile one.
  const auto sample = [&run, &indicator]() {
    // Counts frames instead of taking a single look, because two scripts writing the indicator in
    // turn could leave it off at the moment of a snapshot.
    ++run.sampledFrames;
    if (UIGatesActive(indicator.get())) ++run.onFrames;
  };
  for (int i = 0; i < 10; ++i) {
    sample();
    co_await platform::NextFrame{};
  }
  const VEXA_UI_ReplayPanel* panel = uiPanel.get();
  run.desktopShown = panel != nullptr && panel->IsShown() && !panel->IsMobileLayout();
  run.desktopHidden = !UIGatesActive(indicator.get());
  if (VEXA_Settings* settings = uiSettingsClone.get()) settings->mobileControllerEnabled = true;
  // No samples are taken while the layout changes over, so the total is thirty: ten desktop frames
  // and twenty mobile ones.
  co_await WaitUnscaled(0.7f);
  panel = uiPanel.get();
  run.mobileShown = panel != nullptr && panel->IsShown() && panel->IsMobileLayout();
  run.mobileHidden = !UIGatesActive(indicator.get());
  for (int i = 0; i < 20; ++i) {
    sample();
    co_await platform::NextFrame{};
  }
  // I6: stopped, the indicator back to its own state.
  if (VEXA_Settings* settings = uiSettingsClone.get()) settings->mobileControllerEnabled = false;
  if (VEXA_ReplayDirector* d = director.get()) d->StopReplay();
  co_await WaitUnscaled(0.5f);
  // Compared with the state before the replay and not with "off", since the indicator may have
  // been on to begin with. An indicator destroyed meanwhile fails.
  run.restored = indicator && indicator->activeSelf() == run.preReplay;
  co_await WaitGameSeconds(1.5f, false);
  // I7-I8: without a working panel the indicator shows during the replay.
  if (VEXA_UI_ReplayPanel* p = uiPanel.get()) {
    // Only the component is switched off, so the panel no longer counts as working and the
    // dashboard has to show its own indicator. The flag records that the probe did this, so the
    // panel is enabled again only in that case.
    p->SetEnabled(false);
    uiPanelDisabledByProbe = true;
  }
  if (VEXA_ReplayDirector* d = director.get()) run.second = d->StartReplay();
  for (int i = 0; i < 5; ++i) co_await platform::NextFrame{};
  run.shownWithoutPanel = UIGatesActive(indicator.get());
  if (VEXA_ReplayDirector* d = director.get()) d->StopReplay();
  co_await WaitUnscaled(0.3f);
  run.restoredWithoutPanel = indicator && indicator->activeSelf() == run.preReplay;
  // Done before the verdict, so the panel works again whatever the outcome. The flag is cleared
  // even if the panel has gone, as there is nothing left to enable.
  if (uiPanelDisabledByProbe) {
    if (VEXA_UI_ReplayPanel* p = uiPanel.get()) p->SetEnabled(true);
    uiPanelDisabledByProbe = false;
  }
  co_await platform::NextFrame{};
  // I9.
  const VEXA_ReplayProbeUI::Verdict verdict = VEXA_ReplayProbeUI::JudgeIndicator(run);
  Check(kGate, verdict.pass, verdict.detail, kUIIndicatorWhatFails);
}

}  // namespace QuorvaneGames
