// The replay probe's overlap gate: a second car recorded for 2 s while its
// body overlaps the player car's sideways, then replayed. Pinned to their
// recorded frames, neither car may be pushed off its recording while the
// replay keeps the two cars' colliders apart; a control pass with the
// collisions back on must push, which shows the measurement can see a push.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "vexa/core/VEXA.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"

namespace QuorvaneGames {

namespace {

// Stages two overlapping cars, records them, and replays the same stretch twice with a sampler
// reading the push in each physics step. RunOverlapGate holds the player car still, spawns and
// stages the second one, moves it out again after the recording, and then runs the isolated and
// the control sampler from the same seek point. Both samplers write into one OverlapRun owned by
// the gate's coroutine, which stays suspended while they run. JudgeOverlap turns that record into
// the verdict once the scene is cleaned up.
constexpr const char* kOverlapGate = "replay-overlap-isolated";
constexpr double kOverlapSettleRealSeconds = 8.0;
constexpr double kOverlapRecordRealSeconds = 10.0;
constexpr float kOverlapIsolatedTimeout = 15.0f;
constexpr float kOverlapControlTimeout = 10.0f;
constexpr float kOverlapSpawnSide = 10.0f, kOverlapSpawnLift = 0.3f, kOverlapMoveOut = 10.0f;
constexpr float kOverlapStillKmh = 1.0f;
constexpr float kOverlapCountedPushCm = 1.0f;
// In centimetres. From here on the report text stops attributing a push to a wheel resting on the
// other car.
constexpr float kOverlapUnexplainedCm = 100.0f;

constexpr const char* kOverlapWhatFails =
    "The replay's freeze does not make every pair of participant colliders of different participants ignore each "
    "other (or a restore or seek switches them back on), so pinned overlapping cars push each other apart every "
    "step. Also fails when the control pass with collisions re-enabled does not push: the measurement is blind.";

double OverlapRealNow() { return platform::Time::realtimeSinceStartupAsDouble(); }

std::string OverlapF(float value, const char* pattern) { return platform::Format(value, pattern); }

}  // namespace

VEXA_ReplayProbe::PlaybackVerdict VEXA_ReplayProbe::JudgeOverlap(const OverlapRun& run) {
  PlaybackVerdict verdict;
  // At least one isolated step is required, so a replay that was not sampled cannot pass on a
  // maximum that was never raised. The control must exceed the same limit that the isolated pass
  // must stay under.
  verdict.pass = run.started && run.slotA >= 0 && run.slotB >= 0 && run.isolatedMax < OVERLAP_PUSH_MAX_CM &&
                 run.isolatedSteps > 0 && run.controlMax > OVERLAP_PUSH_MAX_CM;
  verdict.detail =
      "isolatedMaxPush=" + OverlapF(run.isolatedMax, "F3") + "cm over " + std::to_string(run.isolatedSteps) +
      " steps (limit < " + OverlapF(OVERLAP_PUSH_MAX_CM, "F0") + ") at frame movedIn+" +
      std::to_string(run.isolatedMaxFrame - run.movedIn) + " on the " + run.isolatedMaxWho +
      ", whose RECORDED move over that same step was " + OverlapF(run.isolatedMaxRecorded, "F3") +
      "cm; steps over 1cm=" + std::to_string(run.isolatedOver1) +
      "; controlMaxPush(collisions re-enabled)=" + OverlapF(run.controlMax, "F3") + "cm over " +
      std::to_string(run.controlSteps) + " steps (must exceed the limit); result=" +
      VEXA_ReplayStartResultName(run.result) + " slots=" + std::to_string(run.slotA) + "/" +
      std::to_string(run.slotB) + " template=" + run.templateName + " overlap=" +
      platform::FormatFloat(OVERLAP_SIDE_METERS) + "m offset=" + OverlapF(run.offset, "F2") + "m frames " +
      std::to_string(run.movedIn) + ".." + std::to_string(run.movedOut) + " pairs=" + std::to_string(run.pairsA) +
      "x" + std::to_string(run.pairsB) + " (the isolated pass excludes the first step after the seek)=" +
      std::to_string(run.excludedSteps) + " step, push on it=" + OverlapF(run.excludedMax, "F3") +
      "cm (not gated); control max on settled steps only=" + OverlapF(run.controlSettledMax, "F3") +
      "cm (diagnostic)";
  // The larger threshold is tested first, since a push of 250 cm would also meet the second test.
  // Both branches only add text; the verdict is already set.
  if (run.isolatedMax >= kOverlapUnexplainedCm)
    verdict.detail += ". The isolated push of " + OverlapF(run.isolatedMax, "F0") +
                      "cm is far beyond a plausible wheel-grounding push (below 100 cm): this is NOT that known "
                      "limitation. The live world is still restored exactly on exit.";
  else if (run.isolatedMax >= OVERLAP_PUSH_MAX_CM)
    verdict.detail +=
        ". KNOWN LIMITATION: a wheel resting on another participant's body cannot be isolated the way body colliders "
        "are. The live world is still restored exactly on exit.";
  return verdict;
}

// Holds the car until it is at 1 km/h or less in either direction, is gone, or the real time is
// used up. Drive control is taken here and not given back, so the caller has to call
// ReleaseControl.
platform::Coroutine VEXA_ReplayProbe::HoldUntilStill(double realSeconds) {
  AcquireDriveControl();
  const double startReal = OverlapRealNow();
  while (OverlapRealNow() - startReal < realSeconds) {
    const VEXA_CarController* vehicle = car.get();
    if (vehicle == nullptr || std::fabs(vehicle->speed) <= kOverlapStillKmh) break;
    SetHold();
    co_await waitFixed;
  }
}

platform::Coroutine VEXA_ReplayProbe::RunOverlapGate() {
  VEXA_ReplayDirector* d = director.get();
  if (d == nullptr || VEXA_ReplayDirector::IsActive()) {
    Check(kOverlapGate, false, "no director, or a replay is still active", kOverlapWhatFails);
    co_return;
  }
  const VEXA_CarController* secondTemplate = SecondCarTemplate();
  OverlapRun run;
  run.templateName = secondTemplate != nullptr ? secondTemplate->gameObject().name() : "null";

  co_await HoldUntilStill(kOverlapSettleRealSeconds);
  VEXA_CarController* vehicle = car.get();
  VEXA_CarController* other = nullptr;
  if (vehicle != nullptr && secondTemplate != nullptr) {
    const platform::Transform& frame = vehicle->transform();
    // Spawned 10 m to the right and 0.3 m up, clear of the player car, so that it can come to rest
    // before StageOverlapCar moves it into the overlap.
    other = VEXA::SpawnVEXO(secondTemplate,
                            frame.position() + frame.right() * kOverlapSpawnSide +
                                platform::Vector3::up() * kOverlapSpawnLift,
                            frame.rotation(), false, false, true);
  }
  if (other == nullptr) {
    ReleaseControl();
    Check(kOverlapGate, false, "SpawnVEXO returned null for template " + run.templateName, kOverlapWhatFails);
    co_return;
  }
  overlapCar = other;
  co_await WaitSlotted(overlapCar, 1.5f, static_cast<float>(kOverlapSettleRealSeconds));

  // Pointers from before the wait may be stale, so director and cars are fetched again; the same
  // is done after the recording loop.
  d = director.get();
  vehicle = car.get();
  other = overlapCar.get();
  VEXA_ReplayCapture* capture = d != nullptr ? d->Capture() : nullptr;
  VEXA_ReplayBuffer* buffer = d != nullptr ? d->Buffer() : nullptr;
  if (capture == nullptr || buffer == nullptr || vehicle == nullptr || other == nullptr) co_return;
  run.slotA = capture->SlotOf(vehicle);
  run.slotB = capture->SlotOf(other);
  run.offset = StageOverlapCar(other);
  // Read after StageOverlapCar, so the counts describe the cars as staged.
  run.pairsA = static_cast<int>(overlapPairA.size());
  run.pairsB = static_cast<int>(overlapPairB.size());
  // Taken after the staging, so this is the first frame recorded with the cars overlapping. With
  // 0.02 s steps, 2 s of recording from frame 500 put movedOut at 600, one past the last
  // overlapped frame.
  run.movedIn = buffer->NextFrame();

  AcquireDriveControl();
  const double recordGame = platform::Time::timeAsDouble();
  const double recordReal = OverlapRealNow();
  while (platform::Time::timeAsDouble() - recordGame < static_cast<double>(OVERLAP_RECORD_SECONDS) &&
         OverlapRealNow() - recordReal < kOverlapRecordRealSeconds) {
    SetHold();
    co_await waitFixed;
  }
  d = director.get();
  buffer = d != nullptr ? d->Buffer() : nullptr;
  vehicle = car.get();
  other = overlapCar.get();
  if (buffer == nullptr || vehicle == nullptr || other == nullptr) co_return;
  run.movedOut = buffer->NextFrame();
  // The second car is moved 10 m aside before collisions come back on below, because live cars
  // still overlapping would be pushed apart. The two steps that follow let the move take effect.
  if (const platform::Rigidbody* body = other->Rigid().get())
    PlaceBody(other, body->position() + vehicle->transform().right() * kOverlapMoveOut, body->rotation());
  co_await waitFixed;
  co_await waitFixed;

  // The probe's own ignoring is lifted before StartReplay, so in the isolated pass it is the
  // replay that has to keep the cars apart.
  SetOverlapPairsIgnored(false, false);
  overlapIgnoredByProbe = false;
  ReleaseControl();
  d = director.get();
  if (d == nullptr) co_return;
  run.result = d->StartReplay();
  run.started = run.result == VEXA_ReplayStartResult::Started;
  const VEXA_ReplayPlayback* playback = d->Playback();
  // If the window no longer reaches back to the staged frame, both passes are skipped and the gate
  // fails. Otherwise the frame distance becomes seconds: movedIn 500 with a window start of 380
  // and 0.02 s steps seeks to 2.4 s.
  if (run.started && playback != nullptr && run.movedIn >= playback->WindowStart()) {
    const float seekSeconds = static_cast<float>(run.movedIn - playback->WindowStart()) * d->Buffer()->StepSeconds;
    d->Seek(seekSeconds);
    overlapFirstAfterSeek = true;
    co_await RunReplaySteps(OverlapIsolatedSampler(run), kOverlapGate, "the isolated overlap physics step",
                            kOverlapIsolatedTimeout);
    if (VEXA_ReplayDirector* again = director.get(); again != nullptr && VEXA_ReplayDirector::IsActive()) {
      again->Seek(seekSeconds);
      // Switched on after the seek, so nothing the seek does to the pairs can undo it for the
      // control pass.
      SetOverlapPairsIgnored(false, true);
      overlapFirstAfterSeek = true;
      co_await RunReplaySteps(OverlapControlSampler(run), kOverlapGate, "the overlap control physics step",
                              kOverlapControlTimeout);
      // The replayed cars may still overlap here, so their pairs are ignored again until the
      // replay has been stopped.
      SetOverlapPairsIgnored(true, true);
      overlapIgnoredByProbe = true;
    }
  }

  StopLeftoverReplay();
  // Every pair collides again before the second car goes.
  SetOverlapPairsIgnored(false, true);
  overlapIgnoredByProbe = false;
  if (VEXA_CarController* second = overlapCar.get()) {
    second->gameObject().SetActive(false);
    platform::Destroy(&second->gameObject());
  }
  overlapCar = nullptr;
  // Judged from the recorded figures alone, so the clean-up above has no influence on the result.
  const PlaybackVerdict verdict = JudgeOverlap(run);
  Check(kOverlapGate, verdict.pass, verdict.detail, kOverlapWhatFails);
}

platform::Coroutine VEXA_ReplayProbe::OverlapIsolatedSampler(OverlapRun& run) {
  const double startReal = OverlapRealNow();
  for (;;) {
    const VEXA_ReplayDirector* d = director.get();
    const VEXA_ReplayPlayback* playback = d != nullptr ? d->Playback() : nullptr;
    // Ends two frames before movedOut, so with movedOut at 600 sampling stops once frame 598 is
    // reached, ahead of the jump recorded when the car was moved aside.
    if (!VEXA_ReplayDirector::IsActive() || playback == nullptr || playback->Frame() >= run.movedOut - 2 ||
        OverlapRealNow() - startReal >= static_cast<double>(kOverlapIsolatedTimeout))
      co_return;
    co_await waitFixed;
    d = director.get();
    playback = d != nullptr ? d->Playback() : nullptr;
    if (playback == nullptr) co_return;
    const std::int64_t f = playback->Frame();
    const float push = MaxPush(f, run.slotA, run.slotB, run.movedIn, run.movedOut);
    // The first step after a seek is counted apart and does not enter the gated maximum; its push
    // is still reported.
    if (overlapFirstAfterSeek) {
      overlapFirstAfterSeek = false;
      ++run.excludedSteps;
      run.excludedMax = std::max(run.excludedMax, push);
      continue;
    }
    if (push >= 0.0f) {
      // The car's name and its recorded move come from fields that belong to the latest MaxPush
      // call, so they are copied now, before the next step replaces them. On a tie the earlier
      // step is kept.
      if (push > run.isolatedMax) {
        run.isolatedMax = push;
        run.isolatedMaxFrame = f;
        run.isolatedMaxWho = overlapMaxWho;
        run.isolatedMaxRecorded = overlapMaxRecordedStep;
      }
      // Pushes of 0.2, 1.4 and 0.9 cm give a maximum of 1.4, one step over 1 cm and three steps in
      // all. A negative push is not counted as a step.
      if (push > kOverlapCountedPushCm) ++run.isolatedOver1;
      ++run.isolatedSteps;
    }
    // A paused replay would give the same frame again and again, so sampling ends.
    if (d->IsPaused()) co_return;
  }
}

// Same measurement with collisions on, bounded by game time as well as real time. Unlike the
// isolated pass it counts the first step after the seek in the gated maximum.
platform::Coroutine VEXA_ReplayProbe::OverlapControlSampler(OverlapRun& run) {
  const double startGame = platform::Time::timeAsDouble();
  const double startReal = OverlapRealNow();
  for (;;) {
    if (!VEXA_ReplayDirector::IsActive() ||
        platform::Time::timeAsDouble() - startGame >= static_cast<double>(OVERLAP_CONTROL_SECONDS) ||
        OverlapRealNow() - startReal >= static_cast<double>(kOverlapControlTimeout))
      co_return;
    co_await waitFixed;
    const VEXA_ReplayDirector* d = director.get();
    const VEXA_ReplayPlayback* playback = d != nullptr ? d->Playback() : nullptr;
    if (playback == nullptr) co_return;
    const float push = MaxPush(playback->Frame(), run.slotA, run.slotB, run.movedIn, run.movedOut);
    if (push >= 0.0f) {
      ++run.controlSteps;
      run.controlMax = std::max(run.controlMax, push);
      // The maximum without that first step is kept for the report only, to show whether the push
      // lasts beyond the seek.
      if (!overlapFirstAfterSeek) run.controlSettledMax = std::max(run.controlSettledMax, push);
    }
    overlapFirstAfterSeek = false;
  }
}

}  // namespace QuorvaneGames
