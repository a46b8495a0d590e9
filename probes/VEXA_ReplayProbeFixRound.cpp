// The replay probe's fix-round section: photo mode entered over a paused
// replay must not leave the game frozen once the replay stops, and a replay
// started in the middle of a timed gear shift must not leave the gearbox
// stuck in that shift (judged against a run of the same car without a
// replay). Each gate undoes what it set up; the gear the runs end in is
// shifted back to the one the car had before the gate. The section's last
// three gates, which need content of their own, are in
// VEXA_ReplayProbeContentGates.cpp.

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"

namespace QuorvaneGames {

namespace {

// Brings the replay into two awkward states and compares the game after StopReplay with the game
// before it. RunFixRoundGates awaits its gates one after the other, since they share the director
// and the car, and the two gates here fail at once if a replay is still active. The photo gate
// measures first and cleans up afterwards. The shift gate calls MidShiftRun without and then with
// a replay; both runs report through the same midShift fields, so the control's figures are copied
// out before the second run overwrites them.
constexpr const char* kFixRoundPhotoGate = "replay-photomode-timescale";
constexpr const char* kFixRoundPhotoWhatFails =
    "StopReplay restores the global time scale while photo mode is still active, so photo mode's own exit later "
    "writes back the replay's paused time scale (0) and the game stays frozen after the replay; or SetPaused writes "
    "the time scale while photo mode owns it; or the global audio-listener pause is not captured at the start and "
    "restored at the exit.";
constexpr const char* kFixRoundShiftRunGate = "replay-restore-mid-shift-replay-run";
constexpr const char* kFixRoundShiftGate = "replay-restore-mid-shift";
constexpr const char* kFixRoundShiftWhatFails =
    "The restore writes back a captured shiftingNow = true; the shift routine that owned the flag finished during "
    "the replay, so nothing clears it again, the gearbox parks in neutral and VEXA_Clutch holds the clutch pressed, "
    "so the car does not drive after the replay. Judged against a run of the same car without a replay: the "
    "full-throttle second after the replay must gain what the control run gains, within tolerance (not provoked "
    "when the control run itself did not drive).";
constexpr const char* kFixRoundShiftStep = "the mid-shift physics step";

}  // namespace

platform::Coroutine VEXA_ReplayProbe::RunFixRoundGates() {
  co_await RunPhotoModeTimeScaleGate();
  co_await RunMidShiftGate();
  co_await RunBrokenPartGate();
  co_await RunNoLiveContactEffectsGate();
  co_await RunTrimTerminatesGate();
}

// ---------------------------------------------------------------------------
// Photo mode over a paused replay

platform::Coroutine VEXA_ReplayProbe::RunPhotoModeTimeScaleGate() {
  if (!director || VEXA_ReplayDirector::IsActive()) {
    Check(kFixRoundPhotoGate, false, "no director, or a replay is still active", kFixRoundPhotoWhatFails);
    co_return;
  }
  co_await WaitGameSeconds(1.5f, false);

  platform::Ref<VEXA_PhotoMode> photo = platform::FindObjectOfType<VEXA_PhotoMode>(true);
  bool hostCreated = false;
  if (!photo) {
    platform::GameObject* host = platform::GameObject::Create(FixRoundPhotoModeHostName);
    photo = host->AddComponent<VEXA_PhotoMode>();
    // Set only for a host made here, so the clean-up below destroys the probe's own object and
    // leaves a photo mode found in the scene alone.
    probePhotoModeHost = host;
    hostCreated = true;
  }
  // Both values are read before StartReplay, because the replay and photo mode change them from
  // then on.
  const float preScale = platform::Time::timeScale();
  const bool prePause = platform::AudioListener::pause();

  VEXA_ReplayDirector* d = director.get();
  const VEXA_ReplayStartResult result = d != nullptr ? d->StartReplay() : VEXA_ReplayStartResult::NoDirector;
  const bool started = result == VEXA_ReplayStartResult::Started;
  bool photoEntered = false;
  // Stays at -1 when the replay did not start, which tells "not measured" from a real time scale
  // of 0. It is reported but does not decide the gate.
  float inPhotoWhilePaused = -1.0f;
  if (started) {
    // The order is the provocation: with the replay paused first, photo mode is entered while the
    // replay's paused time scale is in force, and that is the value it could write back later.
    d->SetPaused(true);
    if (VEXA_PhotoMode* mode = photo.get()) mode->EnterPhotoMode();
    photoEntered = VEXA_PhotoMode::IsActive;
    co_await platform::NextFrame{};
    inPhotoWhilePaused = platform::Time::timeScale();
    // The director is fetched again because it may have been destroyed during the frame spent
    // waiting.
    if (VEXA_ReplayDirector* now = director.get()) now->StopReplay();
  }
  // The three results are read straight after StopReplay, before the clean-up, which sets the time
  // scale and the audio pause itself and would hide a failure.
  const float afterScale = platform::Time::timeScale();
  const bool photoAfter = VEXA_PhotoMode::IsActive;
  const bool pauseAfter = platform::AudioListener::pause();

  // The scene as it was, whatever the replay system left.
  if (VEXA_PhotoMode::IsActive)
    if (VEXA_PhotoMode* mode = photo.get()) mode->ExitPhotoMode();
  if (platform::GameObject* host = probePhotoModeHost.get()) platform::Destroy(host);
  probePhotoModeHost = nullptr;
  if (platform::Time::timeScale() != preScale) platform::Time::SetTimeScale(preScale);
  platform::AudioListener::SetPause(prePause);

  // The time scales are compared exactly, because a restore should write back the stored number
  // without arithmetic: 1 before and 1 after passes, 1 before and 0 after fails. Photo mode must
  // also have been entered, or the pass would prove nothing.
  const bool pass = started && photoEntered && afterScale == preScale && !photoAfter && pauseAfter == prePause;
  Check(kFixRoundPhotoGate, pass,
        ProbeText("result=", VEXA_ReplayStartResultName(result), " photoEntered=", photoEntered,
                  " timeScale pre=", preScale, " inPhotoWhilePaused=", inPhotoWhilePaused,
                  " afterStopReplay=", afterScale, " photoActiveAfterStop=", photoAfter,
                  " AudioListener.pause pre=", prePause, " afterStop=", pauseAfter,
                  " photoHostCreatedByProbe=", hostCreated),
        kFixRoundPhotoWhatFails);
}

// ---------------------------------------------------------------------------
// A replay started in the middle of a timed shift

std::pair<int, int> VEXA_ReplayProbe::MidShiftGears(int ratioCount) {
  // The pair is the start gear, then the target. With 6 ratios top is 5, so the run starts in gear
  // 1 and shifts down to 0; two ratios are enough for the same pair.
  const int top = ratioCount - 1;
  return top > 0 ? std::pair{1, 0} : std::pair{0, 1};
}

float VEXA_ReplayProbe::MidShiftWait(float shiftingTime) { return std::max(0.5f, 3.0f * shiftingTime); }

// Folds reverse into the gear number as -1, so one integer can be saved, compared and handed back
// to ShiftToGear.
int VEXA_ReplayProbe::MidShiftGearOf(const VEXA_Gearbox& gearbox) {
  return gearbox.IsInReverseGear() ? -1 : gearbox.currentGear;
}

platform::Coroutine VEXA_ReplayProbe::RunMidShiftGate() {
  VEXA_CarController* vehicle = car.get();
  VEXA_Gearbox* gearbox = vehicle != nullptr ? vehicle->Gearbox().get() : nullptr;
  if (!director || gearbox == nullptr || VEXA_ReplayDirector::IsActive()) {
    Check(kFixRoundShiftGate, false, "no director / gearbox, or a replay is still active", kFixRoundShiftWhatFails);
    co_return;
  }
  const auto [startGear, target] = MidShiftGears(static_cast<int>(gearbox->gearRatios.size()));
  const float wait = MidShiftWait(gearbox->shiftingTime);
  // Noted before the first run, which already changes the gear.
  midShiftGearbox = gearbox;
  midShiftSavedGear = MidShiftGearOf(*gearbox);

  co_await MidShiftRun(startGear, target, wait, false);
  const float controlGain = midShiftGain;
  const bool controlAtStart = midShiftShiftingAtStart, controlAfter = midShiftShiftingAfter;
  co_await MidShiftRun(startGear, target, wait, true);

  const float difference = std::fabs(midShiftGain - controlGain);
  // The absolute floor keeps the limit from shrinking towards zero when the control run gained
  // little; for larger gains the relative part takes over.
  const float limit = std::max(MIDSHIFT_ABS_TOLERANCE_KMH, MIDSHIFT_REL_TOLERANCE * std::fabs(controlGain));
  const std::string detail = ProbeText(
      "result=", VEXA_ReplayStartResultName(midShiftResult), " shift ", startGear, "->", target,
      " | replay run: shiftingAtStart=", midShiftShiftingAtStart,
      " last replayed frame recorded Shifting=", midShiftLastFrameShifting,
      " (must be true: provoked) shiftingNow just before StopReplay=", midShiftShiftingBeforeExit,
      " shiftingAfterExit=", midShiftShiftingAfter, " gearAfterExit=", midShiftGearAfter,
      " full-throttle 1 s gain=", platform::Format(midShiftGain, "F2"),
      " km/h | no-replay control: shiftingAtStart=", controlAtStart, " shiftingAfterWait=", controlAfter,
      " gain=", platform::Format(controlGain, "F2"), " km/h (must be >= ", MIDSHIFT_MIN_CONTROL_KMH,
      ", else not provoked) | |replay - control|=", platform::Format(difference, "F2"),
      " km/h (limit <= ", platform::Format(limit, "F2"), " = max(", MIDSHIFT_ABS_TOLERANCE_KMH, ", ",
      MIDSHIFT_REL_TOLERANCE * 100.0f, "% of control))");
  // This gate asks for the provocation as well as the result: the shift was under way at the start
  // and the last replayed frame recorded it. Without both, a cleared flag at the end would say
  // nothing about the restore.
  Check(kFixRoundShiftRunGate,
        midShiftResult == VEXA_ReplayStartResult::Started && midShiftShiftingAtStart && midShiftLastFrameShifting &&
            !midShiftShiftingAfter,
        detail, kFixRoundShiftWhatFails);
  // A control car that hardly gained speed gives no yardstick, so the comparison is then reported
  // as not provoked instead of passed or failed.
  if (controlGain >= MIDSHIFT_MIN_CONTROL_KMH)
    Check(kFixRoundShiftGate, difference <= limit, detail, kFixRoundShiftWhatFails);
  else
    CheckNotProvoked(kFixRoundShiftGate,
                     ProbeText("NOT PROVOKED (the no-replay control itself never gained ", MIDSHIFT_MIN_CONTROL_KMH,
                               " km/h): ", detail),
                     kFixRoundShiftWhatFails);

  // Back to the gear from before the gate, the car held while it shifts.
  if (VEXA_Gearbox* box = midShiftGearbox.get(); box != nullptr && MidShiftGearOf(*box) != midShiftSavedGear) {
    AcquireDriveControl();
    box->ShiftToGear(midShiftSavedGear);
    co_await WaitGameSeconds(wait, true);
    ReleaseControl();
  }
  midShiftGearbox = nullptr;
}

// Settles the car in startGear, starts the shift to target, spends the wait either in a replay or
// in live driving time, then measures one second of full throttle. Results go to the midShift
// fields. Without a gearbox it returns at once and leaves those fields as they were.
platform::Coroutine VEXA_ReplayProbe::MidShiftRun(int startGear, int target, float wait, bool withReplay) {
  const platform::Ref<VEXA_Gearbox> gearbox = car ? car->Gearbox() : platform::Ref<VEXA_Gearbox>{};
  if (!gearbox) co_return;
  AcquireDriveControl();
  gearbox->ShiftToGear(startGear);
  // Outlasts the first shift by half a second, with 1.5 s as the minimum: a shifting time of 0.35
  // s gives 1.5 s, one of 1.2 s gives 1.7 s. The gearbox is tested again after each wait because
  // it can vanish meanwhile.
  co_await WaitGameSeconds(std::max(1.5f, gearbox ? gearbox->shiftingTime + 0.5f : 1.5f), true);
  ReleaseControl();
  co_await WaitForReplayStep(kFixRoundShiftRunGate, kFixRoundShiftStep);
  if (gearbox) gearbox->ShiftToGear(target);
  for (int i = 0; i < 2; ++i) co_await WaitForReplayStep(kFixRoundShiftRunGate, kFixRoundShiftStep);
  midShiftShiftingAtStart = gearbox && gearbox->shiftingNow;
  // Reset here because a run without a replay does not write these two.
  midShiftLastFrameShifting = false;
  midShiftShiftingBeforeExit = false;

  if (withReplay) {
    VEXA_ReplayDirector* d = director.get();
    midShiftResult = d != nullptr ? d->StartReplay() : VEXA_ReplayStartResult::NoDirector;
    if (midShiftResult == VEXA_ReplayStartResult::Started) {
      d->SetPaused(false);
      // Starts just far enough from the end to play the wait plus 0.1 s: a 20 s timeline with a
      // wait of 1.05 s seeks to 18.85 s. A timeline shorter than that plays from 0.
      d->Seek(std::max(0.0f, d->TimelineLength() - wait - 0.1f));
      const double startReal = platform::Time::realtimeSinceStartupAsDouble();
      // Real-time limit with room for slow playback: a wait of 1.05 s allows 9.2 s.
      const double limit = static_cast<double>(wait) * 4.0 + 5.0;
      // Steps until the replay ends, pauses or reaches its window's end, or the limit passes.
      auto replayWait = [](VEXA_ReplayProbe& probe, double since, double seconds) -> platform::Coroutine {
        // The lambda captures nothing and takes its values as parameters, because a coroutine's
        // parameters are kept in its frame while captures stay in the closure object.
        for (;;) {
          const VEXA_ReplayDirector* now = probe.director.get();
          const VEXA_ReplayPlayback* playback = now != nullptr ? now->Playback() : nullptr;
          if (!VEXA_ReplayDirector::IsActive() || now == nullptr || now->IsPaused() || playback == nullptr ||
              playback->Frame() >= playback->WindowEnd() ||
              platform::Time::realtimeSinceStartupAsDouble() - since >= seconds)
            co_return;
          co_await probe.waitFixed;
        }
      };
      co_await RunReplaySteps(replayWait(*this, startReal, limit), kFixRoundShiftRunGate,
                              "the mid-shift replay physics step", static_cast<float>(limit));
      d = director.get();
      const VEXA_ReplayCapture* capture = d != nullptr ? d->Capture() : nullptr;
      VEXA_ReplayBuffer* buffer = d != nullptr ? d->Buffer() : nullptr;
      const VEXA_ReplayPlayback* playback = d != nullptr ? d->Playback() : nullptr;
      const int slot = capture != nullptr ? capture->SlotOf(car.get()) : -1;
      // The frame is looked up only if the car has a slot and the buffer still holds that frame;
      // otherwise the flag stays false and the run gate fails as not provoked.
      if (slot >= 0 && buffer != nullptr && playback != nullptr && buffer->Contains(playback->Frame()))
        midShiftLastFrameShifting =
            HasFlag(buffer->Vehicle(playback->Frame(), slot).flags, VEXA_ReplayVehicleFlags::Shifting);
      midShiftShiftingBeforeExit = gearbox && gearbox->shiftingNow;
      if (d != nullptr) d->StopReplay();
    }
  } else {
    // The control spends the same wait in live game time, so its shift can finish on its own.
    co_await WaitGameSeconds(wait, false);
  }
  for (int i = 0; i < 3; ++i) co_await WaitForReplayStep(kFixRoundShiftRunGate, kFixRoundShiftStep);

  midShiftShiftingAfter = gearbox && gearbox->shiftingNow;
  midShiftGearAfter = gearbox ? gearbox->currentGear : 0;
  AcquireDriveControl();
  HandOverInputs(1.0f, 0.0f, 0.0f, 0.0f);
  const float speedBefore = car ? car->speed : 0.0f;
  const double startGame = platform::Time::timeAsDouble();
  const double startReal = platform::Time::realtimeSinceStartupAsDouble();
  // One second of game time is measured. The real-time cap ends the loop if the game runs slowly:
  // at a time scale of 0.1 it stops after 6 s with about 0.6 s of game time driven.
  while (platform::Time::timeAsDouble() - startGame < 1.0 &&
         platform::Time::realtimeSinceStartupAsDouble() - startReal < 6.0) {
    HandOverInputs(1.0f, 0.0f, 0.0f, 0.0f);
    co_await waitFixed;
  }
  midShiftGain = car ? car->speed - speedBefore : 0.0f;
  // The car is held for a while before control is released, so the next run does not begin at
  // full-throttle speed.
  co_await WaitGameSeconds(1.5f, true);
  ReleaseControl();
}

}  // namespace QuorvaneGames
