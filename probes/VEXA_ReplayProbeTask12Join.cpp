// Two gates of the replay probe's Task-12 section: a vehicle that joins the
// scene during a replay and a participant destroyed during it neither break
// nor stop the replay, and the joined car is live and recorded afterwards;
// and the rest of the system runs without a director while the facade
// refuses cleanly.

#include <cmath>
#include <string>

#include "vexa/core/VEXA.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/widgets.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPanel.h"

namespace QuorvaneGames {

namespace {

constexpr const char* kT12JoinGate = "replay-mid-replay-join";
constexpr const char* kT12NoDirectorGate = "replay-no-director";
constexpr double kT12JoinSlotSeconds = 3.0;     // s of real time the refresh after the exit may take
constexpr double kT12NoDirectorDrive = 20.0;    // s of game time
constexpr double kT12NoDirectorDriveReal = 80.0;  // s of real time at most

constexpr const char* kT12JoinWhatFails =
    "A vehicle registered or destroyed mid-replay throws (a slot array indexed by a car the capture never saw, a "
    "destroyed participant dereferenced in ApplyFrame / Restore), stops the replay, or the joined car is left "
    "kinematic / gated / locked after the exit.";
constexpr const char* kT12NoDirectorWhatFails =
    "Replay code (a core hook, the HUD, the settings button, the facade) assumes a director exists: an error or "
    "warning while driving without one, the Replay button visible, or the facade not returning NoDirector with "
    "exactly one warning.";

// Gives -1 without a playback. The judge asks for rising frames from zero on, so a replay that has
// stopped by itself fails there.
std::int64_t T12JoinFrame(const VEXA_ReplayDirector* d) {
  const VEXA_ReplayPlayback* playback = d != nullptr ? d->Playback() : nullptr;
  return playback != nullptr ? playback->Frame() : -1;
}

// A slot of zero or more means the capture records this car; a null anywhere on the way counts as
// not recorded.
bool T12JoinSlotted(const VEXA_ReplayDirector* d, const VEXA_CarController* vehicle) {
  return d != nullptr && vehicle != nullptr && d->Capture() != nullptr && d->Capture()->SlotOf(vehicle) >= 0;
}

// Live means free to move, to collide and to be driven. A car without an input component passes
// because it has no lock to release, while one without a body does not.
bool T12JoinLive(VEXA_CarController* vehicle) {
  if (vehicle == nullptr) return false;
  const platform::Rigidbody* body = vehicle->Rigid().get();
  const VEXA_Input* input = vehicle->Inputs().get();
  return body != nullptr && !body->isKinematic() && !vehicle->replaySuppressLiveContacts &&
         (input == nullptr || !input->replayLocked);
}

}  // namespace

// ---------------------------------------------------------------------------
// Mid-replay join

VEXA_ReplayProbe::T12Verdict VEXA_ReplayProbe::JudgeMidReplayJoin(const T12JoinRun& run) {
  T12Verdict v;
  // Both steps must rise strictly: 18, 54, 90 passes, while 18, 54, 54 is a stalled replay and 18,
  // 54, -1 a stopped one. The replay must also have ended when it was told to.
  const bool kept = run.frameAtJoin < run.frameAfterJoin && run.frameAfterJoin < run.frameAfterDestroy &&
                    run.frameAtJoin >= 0 && !run.activeAfter;
  // joinedKinematicDuring is left out on purpose and only printed in the detail.
  v.pass = run.recorded && run.errors == 0 && kept && run.joinedLive &&
           run.result == VEXA_ReplayStartResult::Started && run.participantSlotted;
  v.detail = "result=" + std::string(VEXA_ReplayStartResultName(run.result)) +
             " participantSlotted=" + platform::FormatBool(run.participantSlotted) + " | replay frames: at join " +
             std::to_string(run.frameAtJoin) + ", 0.6 s later " + std::to_string(run.frameAfterJoin) +
             ", 0.6 s after destroying a participant " + std::to_string(run.frameAfterDestroy) +
             " (must keep advancing)=" + platform::FormatBool(kept) +
             " | joined car: kinematic during the replay=" + platform::FormatBool(run.joinedKinematicDuring) +
             " (a car that joins mid-replay is not captured, so it is not frozen: a known gap, not gated)" +
             ", fully live after the exit=" + platform::FormatBool(run.joinedLive) +
             ", recorded by the next refresh=" + platform::FormatBool(run.recorded) +
             " | errors logged=" + std::to_string(run.errors);
  if (!run.firstLog.empty()) v.detail += " (first logged in the section: " + run.firstLog + ")";
  return v;
}

platform::Coroutine VEXA_ReplayProbe::RunMidReplayJoinGate() {
  T12JoinRun run;
  // Spawned and slotted before the start, so the capture knows this car when it is destroyed
  // later. The car spawned during the replay is the opposite case, one the capture has not seen.
  VEXA_CarController* spawned = SpawnT12Car(SecondCarTemplate(), {-9.0f, 0.0f, 4.0f});
  const platform::Ref<VEXA_CarController> participant = spawned;
  co_await WaitSlotted(participant, 2.0f, 8.0f);

  // The counter runs on through the whole section, so only its growth belongs to this gate.
  const int errorsBefore = t12Errors;
  run.participantSlotted = T12JoinSlotted(director.get(), participant.get());
  if (VEXA_ReplayDirector* d = director.get()) run.result = d->StartReplay();
  platform::Ref<VEXA_CarController> joined;
  if (run.result != VEXA_ReplayStartResult::Started) {
    // No replay was started, so no car joins; the empty reference makes joinedLive and recorded
    // false further down.
    co_await waitFixed;
  } else {
    if (VEXA_ReplayDirector* d = director.get()) {
      // Playing from the window start leaves the most room for the 1.5 s of waits that follow,
      // during which the frame has to keep rising.
      d->SetPaused(false);
      d->Seek(0.0f);
    }
    co_await WaitGameSeconds(0.3f, false, kT12JoinGate);
    // Taken right before the spawn, so that the next reading covers playing with the new car in
    // the scene.
    run.frameAtJoin = T12JoinFrame(director.get());
    joined = SpawnT12Car(SecondCarTemplate(), {9.0f, 0.0f, -6.0f});
    co_await WaitGameSeconds(0.6f, false, kT12JoinGate);
    run.frameAfterJoin = T12JoinFrame(director.get());
    VEXA_CarController* joinedCar = joined.get();
    run.joinedKinematicDuring =
        joinedCar != nullptr && joinedCar->Rigid() != nullptr && joinedCar->Rigid()->isKinematic();
    if (VEXA_CarController* p = participant.get()) DestroyTracked(t12Spawned, &p->gameObject());
    co_await WaitGameSeconds(0.6f, false, kT12JoinGate);
    run.frameAfterDestroy = T12JoinFrame(director.get());
    if (VEXA_ReplayDirector* d = director.get()) d->StopReplay();
    // Lets one physics step pass after the exit before the joined car's state is judged.
    co_await waitFixed;
  }

  // Read before the wait for a slot, so it shows what the exit itself left behind and not what a
  // later refresh may have changed.
  run.joinedLive = T12JoinLive(joined.get());
  run.activeAfter = VEXA_ReplayDirector::IsActive();
  // Recording picks the new car up at a later refresh, so this polls once per frame in real time.
  // An empty or destroyed car ends the loop at once.
  const double start = platform::Time::realtimeSinceStartupAsDouble();
  while (joined && !T12JoinSlotted(director.get(), joined.get()) &&
         platform::Time::realtimeSinceStartupAsDouble() - start < kT12JoinSlotSeconds)
    co_await platform::NextFrame{};
  run.recorded = T12JoinSlotted(director.get(), joined.get());
  run.errors = t12Errors - errorsBefore;
  // The first log of the whole section, which may be older than this gate; the detail text words
  // it that way.
  run.firstLog = t12FirstLog;
  if (VEXA_CarController* j = joined.get()) DestroyTracked(t12Spawned, &j->gameObject());

  const T12Verdict verdict = JudgeMidReplayJoin(run);
  Check(kT12JoinGate, verdict.pass, verdict.detail, kT12JoinWhatFails);
}

// ---------------------------------------------------------------------------
// No director

VEXA_ReplayProbe::T12Verdict VEXA_ReplayProbe::JudgeNoDirector(const T12NoDirectorRun& run) {
  T12Verdict v;
  // The counts are exact: one warning from the start, none from the stop and none while driving. A
  // second warning from the start fails just as a silent refusal does.
  v.pass = !run.active && run.currentAgain && run.buttonHidden && run.currentNull && run.driveErrors == 0 &&
           run.driveWarnings == 0 && run.facade == VEXA_ReplayStartResult::NoDirector && run.startWarnings == 1 &&
           run.stopWarnings == 0;
  v.detail = "director deactivated, Current null=" + platform::FormatBool(run.currentNull) +
             " | 20 s of driving: errors " + std::to_string(run.driveErrors) + " warnings " +
             std::to_string(run.driveWarnings);
  if (!run.firstLog.empty()) v.detail += " (first logged in the section: " + run.firstLog + ")";
  v.detail += " | settings Replay button hidden=" + platform::FormatBool(run.buttonHidden);
  if (!run.panelFound) v.detail += " (no VEXA_UI_ReplayPanel in the scene)";
  v.detail += " | VEXA.StartReplay()=" + std::string(VEXA_ReplayStartResultName(run.facade)) + " with " +
              std::to_string(run.startWarnings) + " warning(s) (must be 1) | VEXA.StopReplay() warnings=" +
              std::to_string(run.stopWarnings) + " | IsReplayActive=" + platform::FormatBool(run.active) +
              " | director back as Current after re-activation=" + platform::FormatBool(run.currentAgain);
  return v;
}

platform::Coroutine VEXA_ReplayProbe::RunNoDirectorGate() {
  T12NoDirectorRun run;
  if (VEXA_ReplayDirector* d = director.get()) {
    // The object is remembered at once so that it can be switched on again at the end of the gate.
    d->gameObject().SetActive(false);
    t12DeactivatedDirector = &d->gameObject();
  }
  co_await platform::NextFrame{};
  run.currentNull = VEXA_ReplayDirector::Current() == nullptr;

  // Taken after the deactivation, so messages logged by switching the director off are not charged
  // to the drive.
  const int errorsBefore = t12Errors, warningsBefore = t12Warnings;
  AcquireDriveControl();
  const double t0 = platform::Time::timeAsDouble();
  const double realStart = platform::Time::realtimeSinceStartupAsDouble();
  for (;;) {
    const double s = platform::Time::timeAsDouble() - t0;
    if (s >= kT12NoDirectorDrive || platform::Time::realtimeSinceStartupAsDouble() - realStart >= kT12NoDirectorDriveReal)
      break;
    // A cycle of 10 s: throttle with weaving for 6 s, a handbrake turn at full steer for 2 s, full
    // brake for 2 s. At s = 17 the phase is 7, so handbrake and steer are 1 while throttle and
    // brake are 0.
    const double phase = std::fmod(s, 10.0);
    const float throttle = phase < 6.0 ? 0.7f : 0.0f;
    const float brake = phase >= 8.0 ? 1.0f : 0.0f;
    // The sine runs on s and not on the phase, so successive cycles weave differently. It swings
    // to 0.6 either way with a period of about 4.8 s.
    const float steer = phase < 6.0 ? static_cast<float>(0.6 * std::sin(1.3 * s)) : (phase < 8.0 ? 1.0f : 0.0f);
    const float handbrake = phase >= 6.0 && phase < 8.0 ? 1.0f : 0.0f;
    HandOverInputs(throttle, brake, steer, handbrake);
    co_await waitFixed;
  }
  co_await WaitGameSeconds(1.0f, true);
  ReleaseControl();
  // Read after the extra second, so messages that come late in the drive still count.
  run.driveErrors = t12Errors - errorsBefore;
  run.driveWarnings = t12Warnings - warningsBefore;
  run.firstLog = t12FirstLog;

  const VEXA_UI_ReplayPanel* panel = platform::FindObjectOfType<VEXA_UI_ReplayPanel>(true);
  run.panelFound = panel != nullptr;
  const platform::Button* button = panel != nullptr ? panel->settingsReplayButton.get() : nullptr;
  // A scene without the panel or the button counts as hidden; panelFound lets the detail say when
  // there was no panel.
  run.buttonHidden = panel == nullptr || button == nullptr || !button->gameObject().activeSelf();
  // Read anew before each facade call, so a warning is charged to the call that logged it.
  int before = t12Warnings;
  run.facade = VEXA::StartReplay();
  run.startWarnings = t12Warnings - before;
  before = t12Warnings;
  VEXA::StopReplay();
  run.stopWarnings = t12Warnings - before;
  // Asked while the director is still switched off; afterwards it would no longer show what the
  // facade says without one.
  run.active = VEXA::IsReplayActive();
  // Restored before the judgement, so later work finds a director whatever the verdict is.
  if (platform::GameObject* holder = t12DeactivatedDirector.get()) holder->SetActive(true);
  t12DeactivatedDirector = nullptr;
  co_await platform::NextFrame{};
  // One frame after the re-activation Current must be the same director as before, not merely some
  // director.
  run.currentAgain = director && VEXA_ReplayDirector::Current() == director.get();

  const T12Verdict verdict = JudgeNoDirector(run);
  Check(kT12NoDirectorGate, verdict.pass, verdict.detail, kT12NoDirectorWhatFails);
}

}  // namespace QuorvaneGames
