// The replay probe's playback section: the scripted drive sampled live while
// the director records, the same drive sampled again from its replay and
// compared step for step, a rewind inside that replay that must turn the
// wheels the other way, and the exit from the replay, which must put the
// live car back exactly as it was when the replay started.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/input/VEXA_Input.h"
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
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

constexpr const char* kPlaybackStartGate = "replay-start";
constexpr const char* kPlaybackDriftGate = "replay-pose-drift";
constexpr const char* kPlaybackRewindGate = "replay-rewind-spin";
constexpr const char* kPlaybackRestoreGate = "replay-restore-exact";
// Real seconds, used both as the allowance of the live drive and as that of the sampler that
// follows its replay.
constexpr double kPlaybackDriveRealSeconds = 70.0;
constexpr float kPlaybackReplayDriveTimeout = 70.0f;
constexpr float kPlaybackRewindTimeout = 20.0f;
constexpr double kPlaybackRestoreSampleSeconds = 5.0;
// The square of 15 m, because it is compared with a squared distance. The metric text below spells
// out "15 m", so the two must change together.
constexpr float kPlaybackFrozenNearSqr = 225.0f;
constexpr std::size_t kPlaybackFrozenNamesShown = 8;

constexpr const char* kPlaybackStartWhatFails =
    "StartReplay refused (see result/message) or its window does not cover the probe's recorded drive: a "
    "buffer-wide cut inside the drive, a window computed from the wrong end of the buffer, or the player car not "
    "slotted.";
constexpr const char* kPlaybackRewindWhatFails =
    "Rewind does not negate the pinned velocities (or steps frames forward), so the wheels keep rolling the recorded "
    "way.";
constexpr const char* kPlaybackRewindNoReplayWhatFails = "The replay ended before the rewind gate could run.";
constexpr const char* kPlaybackRestoreWhatFails =
    "VEXA_ReplayWorldState.Restore did not put the live world back: the pose was not teleported (or was rounded "
    "through the object's transform), the velocities were not restored, the gear and rpm override were not written "
    "on the first step, the damage snapshot was not restored, the kinematic flag, damage filter or input override "
    "were left in their replay state, or the time scale was not restored.";

// Real time does not follow the time scale, so the allowances measured with it still run out when
// the game is slowed down.
double PlaybackRealNow() { return platform::Time::realtimeSinceStartupAsDouble(); }

std::string PlaybackG4(float value) { return platform::Format(value, "G4"); }

// Gives the largest difference in one component, not an angle. A quaternion and its negative
// describe the same rotation but do not match here: (0,0,0,1) against (0,0,0,-1) gives 2. The
// restore has to bring back the same numbers, not just the same orientation.
float PlaybackRotationError(platform::Quaternion a, platform::Quaternion b) {
  return std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z), std::fabs(a.w - b.w)});
}

}  // namespace

// Judges from the values in `run` alone and reads no live object, so everything must have been
// collected beforehand.
VEXA_ReplayProbe::PlaybackVerdict VEXA_ReplayProbe::JudgeRestoreExact(const RestoreExactRun& run) {
  const float positionError = (run.restoredPosition - run.prePosition).magnitude();
  const float rotationError = PlaybackRotationError(run.restoredRotation, run.preRotation);
  const float velocityError = (run.restoredVelocity - run.preVelocity).magnitude();
  const float angularError = (run.restoredAngularVelocity - run.preAngularVelocity).magnitude();
  // Reported but not judged. It shows what is lost by merely writing the old position and reading
  // it back, so a reader can tell such a loss from an error of the restore. The two bitwise flags
  // below serve the same purpose.
  const float readBackError = (run.roundTripPosition - run.prePosition).magnitude();
  const bool positionExact = Same(run.restoredPosition, run.roundTripPosition);
  const bool rotationExact = Same(run.restoredRotation, run.roundTripRotation);
  // The sizes are compared first, so zone lists of different length count as unequal before their
  // contents are looked at.
  const bool zonesEqual =
      run.preZones.size() == run.postZones.size() && ZonesEqual(&run.preZones, &run.postZones);
  PlaybackVerdict verdict;
  // The pose and velocities have small tolerances; the filter, kinematic flag, time scale,
  // override, zones and gear must match exactly. `sampled` is required because without a sample
  // the restored values do not stem from this exit. A NaN error fails too, since no comparison
  // with a limit holds for it.
  verdict.pass = rotationError <= 1e-6f && positionError <= 1e-5f && run.sampled && velocityError <= 1e-4f &&
                 angularError <= 1e-4f && run.preDamageFilter == run.postDamageFilter &&
                 run.preKinematic == run.postKinematic && run.preTimeScale == run.postTimeScale &&
                 run.preOverride == run.postOverride && zonesEqual && run.preGear == run.postGear && !run.stillActive;
  verdict.detail =
      "sampled=" + platform::FormatBool(run.sampled) + " positionError=" + PlaybackG4(positionError) + "m (limit " +
      platform::FormatDouble(1e-5) + ") rotationError=" + PlaybackG4(rotationError) + " (limit " +
      platform::FormatDouble(1e-6) + " per component) positionExact=" + platform::FormatBool(positionExact) +
      " (pre " + V3(run.prePosition) + " post " + V3(run.restoredPosition) +
      ") rotationExact=" + platform::FormatBool(rotationExact) + " velocityError=" + PlaybackG4(velocityError) +
      " angularError=" + PlaybackG4(angularError) + " (limit 1e-4) gear " + std::to_string(run.preGear) + "->" +
      std::to_string(run.postGear) + " zones " + Zones(&run.preZones) + "->" + Zones(&run.postZones) +
      " isKinematic " + platform::FormatBool(run.preKinematic) + "->" + platform::FormatBool(run.postKinematic) +
      " damageFilter " + std::to_string(run.preDamageFilter) + "->" + std::to_string(run.postDamageFilter) +
      " timeScale " + platform::FormatFloat(run.preTimeScale) + "->" + platform::FormatFloat(run.postTimeScale) +
      " overridePlayerInputs " + platform::FormatBool(run.preOverride) + "->" + platform::FormatBool(run.postOverride) +
      " stillActive=" + platform::FormatBool(run.stillActive) +
      " | apiRoundTrip: write(pre)->read error=" + PlaybackG4(readBackError) +
      "m, restore error=" + PlaybackG4(positionError) +
      "m, restoredEqualsApiRoundTripBitwise=" + platform::FormatBool(positionExact && rotationExact);
  return verdict;
}

// Rounds the quotient instead of cutting it off, because a float step is seldom exact. Ten seconds
// divided by the float 0.05 gives about 199.999997, which truncation would turn into 199 steps
// instead of 200.
int VEXA_ReplayProbe::DriveSteps(float stepSeconds) {
  // Written this way round so that a NaN step also yields 0, along with zero and negative ones.
  if (!(stepSeconds > 0.0f)) return 0;
  // The default rounding mode sends halves to the even neighbour.
  return static_cast<int>(std::nearbyint(static_cast<double>(DRIVE_SECONDS) / static_cast<double>(stepSeconds)));
}

// Car, director and playback are fetched again after the long waits, because each may have gone
// meanwhile. The order matters: the old state is recorded right before the replay starts, and the
// rewind runs before the stop because it needs an active replay.
platform::Coroutine VEXA_ReplayProbe::RunPlaybackGates() {
  VEXA_ReplayDirector* d = director.get();
  if (d == nullptr || d->Buffer() == nullptr || d->Capture() == nullptr) {
    Check(kPlaybackStartGate, false, "no director / buffer", kPlaybackStartWhatFails);
    co_return;
  }
  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr) co_return;

  DisableAIForRun();
  // The position in this list is the wheel index used by the rewind check for the live track and
  // the per-wheel counters, so the list must keep its order until the gates are done.
  probeWheels = vehicle->AllWheelColliders();
  CollectAudioSources();
  // The step comes from the buffer, so the script's time, the number of samples and the seek
  // position all count in recorded frames.
  const float dt = d->Buffer()->StepSeconds;
  const int steps = DriveSteps(dt);
  // Both tracks have the same length and are indexed by frame minus probeStart, so entry i of one
  // can be held against entry i of the other.
  Track live(steps), replay(steps);
  // -1 means that no recorded frame has been seen yet; DriveScripted replaces it with the first
  // one.
  std::int64_t probeStart = -1;

  // The drive: counting, the collision counter and the control handle end
  // with it however the routine leaves this scope.
  {
    // Reset before subscribing, so the count starts from zero for this drive.
    liveImpacts = 0;
    countImpacts = true;
    VEXA_Events::OnVEXACollisionEnter.Subscribe(this, &VEXA_ReplayProbe::OnProbeCollisionEnter);
    struct PlaybackDriveEnd {
      VEXA_ReplayProbe* probe;
      ~PlaybackDriveEnd() {
        probe->countImpacts = false;
        VEXA_Events::OnVEXACollisionEnter.Unsubscribe(probe, &VEXA_ReplayProbe::OnProbeCollisionEnter);
        // DriveScripted has a guard of its own that releases control, so on the normal path this
        // is the second release in a row and ReleaseControl has to tolerate that.
        probe->ReleaseControl();
      }
    } driveEnd{this};
    co_await DriveScriptedLive(live, probeStart, steps, dt);
  }

  d = director.get();
  vehicle = car.get();
  if (d == nullptr || vehicle == nullptr) co_return;
  VEXA_ReplayCapture* capture = d->Capture();
  // -1 stands for no capture; the start gate below demands a slot of at least 0.
  const int slot = capture != nullptr ? capture->SlotOf(vehicle) : -1;
  platform::Rigidbody* body = vehicle->Rigid().get();
  RestoreExactRun restore;
  if (body != nullptr) {
    // The state is taken with no wait between here and StartReplay, so no physics step can fall
    // between the record and the start. Reading it later would pick up what the replay has already
    // changed.
    restore.prePosition = body->position();
    restore.preRotation = body->rotation();
    restore.preVelocity = body->velocity();
    restore.preAngularVelocity = body->angularVelocity();
    restore.preKinematic = body->isKinematic();
  }
  const VEXA_Gearbox* gearbox = vehicle->Gearbox().get();
  restore.preGear = gearbox != nullptr ? gearbox->currentGear : 0;
  restore.preZones = CopyZones(vehicle);
  const VEXA_Damage* damage = vehicle->Damage().get();
  restore.preDamageFilter = damage != nullptr ? damage->damageFilter : 0;
  restore.preTimeScale = platform::Time::timeScale();
  const VEXA_Input* input = vehicle->Inputs().get();
  restore.preOverride = input != nullptr && input->overridePlayerInputs;

  const VEXA_ReplayStartResult result = d->StartReplay();
  VEXA_ReplayPlayback* playback = d->Playback();
  const std::int64_t windowStart = playback != nullptr ? playback->WindowStart() : -1;
  const std::int64_t windowEnd = playback != nullptr ? playback->WindowEnd() : -1;
  // The whole drive must lie inside the window, both ends included. With probeStart 100 and 50
  // steps the last frame is 149, so the window must begin at 100 or earlier and end at 149 or
  // later.
  const bool started = result == VEXA_ReplayStartResult::Started && playback != nullptr && probeStart >= 0 &&
                       windowStart <= probeStart && probeStart + steps - 1 <= windowEnd && slot >= 0;
  Check(kPlaybackStartGate, started,
        std::string("result=") + VEXA_ReplayStartResultName(result) + " message='" + d->LastStartMessage() +
            "' slot=" + std::to_string(slot) + " probeStart=" + std::to_string(probeStart) + " window=" +
            (playback != nullptr ? std::to_string(windowStart) + ".." + std::to_string(windowEnd) : "n/a") +
            " liveSteps=" + std::to_string(CountValid(live)) + "/" + std::to_string(steps) +
            " liveImpacts=" + std::to_string(liveImpacts),
        kPlaybackStartWhatFails);
  // A replay may have started and still fail the gate, for instance through a window that is too
  // short, so it is stopped before leaving.
  if (!started) {
    StopLeftoverReplay();
    co_return;
  }

  // The frozen bodies go into a metric for the reader of the report; no gate here depends on them.
  std::vector<platform::Rigidbody*> frozen;
  d->CopyFrozenBodies(frozen);
  std::vector<std::string> near;
  const platform::Vector3 carPosition = body != nullptr ? body->position() : vehicle->transform().position();
  // A body 9 m away along one axis and 12 m along another gives 81 + 144 = 225 and still counts as
  // near.
  for (const platform::Rigidbody* frozenBody : frozen)
    if (frozenBody != nullptr && (frozenBody->position() - carPosition).sqrMagnitude() <= kPlaybackFrozenNearSqr)
      near.push_back(frozenBody->gameObject().name());
  std::string frozenNear = std::to_string(near.size()) + " of " + std::to_string(frozen.size()) +
                           " frozen bodies within 15 m";
  if (!near.empty()) {
    frozenNear += ": ";
    // Caps the names but not the count: with eleven bodies near, the text says 11 and lists eight.
    for (std::size_t k = 0; k < near.size() && k < kPlaybackFrozenNamesShown; ++k)
      frozenNear += (k > 0 ? ", " : "") + near[k];
  }
  AddMetric("replay.frozenNearCar", frozenNear);

  // Seek takes seconds from the start of the window, not a frame number. With the window at 40,
  // the drive at 100 and a step of 0.02 s, the replay goes to 1.2 s.
  d->Seek(dt * static_cast<float>(probeStart - windowStart));
  // Read after the seek, so the later difference holds the impacts applied during the replayed
  // drive and none from before it.
  const int impactsBefore = playback->AppliedImpacts(slot);
  // -1 stays in each step that is not sampled, which keeps it apart from a step with 0 suppressed
  // contacts.
  std::vector<int> replayContacts(static_cast<std::size_t>(steps), -1);
  co_await RunReplaySteps(ReplayDriveSampler(replay, replayContacts, probeStart, steps), kPlaybackDriftGate,
                          "the replay drive physics step", kPlaybackReplayDriveTimeout);

  d = director.get();
  playback = d != nullptr ? d->Playback() : nullptr;
  // If the playback is gone, the earlier count stands in, so the difference becomes 0 and not a
  // negative number.
  const int impactsAfter = playback != nullptr ? playback->AppliedImpacts(slot) : impactsBefore;
  EvaluateDriveGates(live, replay, probeStart, slot, steps, impactsAfter - impactsBefore, &replayContacts);

  // Follows the forward pass directly, because rewinding from the position reached there leads
  // back over frames that have a live sample to compare with.
  co_await RunRewindGate(live, probeStart, steps);

  // The exit: the first physics step after the stop is sampled against the pre-replay pose.
  restoreReferencePosition = restore.prePosition;
  restoreReferenceRotation = restore.preRotation;
  if (VEXA_ReplayDirector* stopping = director.get()) stopping->StopReplay();
  // The old result is cleared before the request is raised, so a sample left from an earlier exit
  // cannot end the wait below.
  restoreSampled = false;
  restoreSampleRequested = true;
  const double sampleReal = PlaybackRealNow();
  while (!restoreSampled && PlaybackRealNow() - sampleReal < kPlaybackRestoreSampleSeconds)
    co_await platform::NextFrame{};
  // Withdrawn even after a timeout, so that the request does not stay open beyond this gate.
  restoreSampleRequested = false;

  vehicle = car.get();
  body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
  restore.sampled = restoreSampled;
  restore.restoredPosition = restoredPosition;
  restore.restoredRotation = restoredRotation;
  restore.restoredVelocity = restoredVelocity;
  restore.restoredAngularVelocity = restoredAngularVelocity;
  // The gear belongs to the sampled step, like the pose and the velocities. The zones, filter,
  // time scale, override and kinematic flag are read here, after the wait.
  restore.postGear = restoredGear;
  restore.roundTripPosition = apiRoundTripPosition;
  restore.roundTripRotation = apiRoundTripRotation;
  restore.postKinematic = body != nullptr && body->isKinematic();
  restore.postZones = CopyZones(vehicle);
  const VEXA_Damage* damageNow = vehicle != nullptr ? vehicle->Damage().get() : nullptr;
  restore.postDamageFilter = damageNow != nullptr ? damageNow->damageFilter : 0;
  restore.postTimeScale = platform::Time::timeScale();
  const VEXA_Input* inputNow = vehicle != nullptr ? vehicle->Inputs().get() : nullptr;
  restore.postOverride = inputNow != nullptr && inputNow->overridePlayerInputs;
  restore.stillActive = VEXA_ReplayDirector::IsActive();
  const PlaybackVerdict verdict = JudgeRestoreExact(restore);
  Check(kPlaybackRestoreGate, verdict.pass, verdict.detail, kPlaybackRestoreWhatFails);
}

// Adds the track sampling to DriveScripted. The callback refers to the caller's track, which must
// exist until the drive has ended; the awaiting routine keeps it alive.
platform::Coroutine VEXA_ReplayProbe::DriveScriptedLive(Track& live, std::int64_t& probeStart, int steps,
                                                        float dt) {
  co_await DriveScripted(probeStart, steps, dt, kPlaybackDriveRealSeconds,
                         [this, &live](int i) { SampleTrack(live, i); });
}

// Runs the drive by recorded frame number rather than by elapsed time. `probeStart` must come in
// as -1 and leaves as the first recorded frame, or still -1 if none came within the allowance. A
// frame number that is skipped leaves its step unsampled.
platform::Coroutine VEXA_ReplayProbe::DriveScripted(std::int64_t& probeStart, int steps, float dt,
                                                    double allowanceSeconds, std::function<void(int)> sample) {
  // Declared before control is taken, so control is given back on every way out, including a
  // coroutine destroyed while it waits.
  struct PlaybackControlEnd {
    VEXA_ReplayProbe* probe;
    ~PlaybackControlEnd() { probe->ReleaseControl(); }
  } controlEnd{this};
  AcquireDriveControl();
  // Sets the inputs for script time 0 before the first wait, so the first physics step already
  // runs with them.
  SetDrive(0.0f);
  const double driveReal = PlaybackRealNow();
  while (PlaybackRealNow() - driveReal < allowanceSeconds) {
    co_await waitFixed;
    VEXA_ReplayDirector* recording = director.get();
    if (recording == nullptr) break;
    const std::int64_t frame = recording->CurrentFrame();
    // A negative number means there is no frame to count from yet; the loop waits on, and the
    // real-time allowance keeps running.
    if (frame < 0) continue;
    if (probeStart < 0) probeStart = frame;
    const std::int64_t i = frame - probeStart;
    // With three steps, indices 0, 1 and 2 are sampled and index 3 ends the drive before it can
    // reach the callback.
    if (i >= steps) break;
    if (sample) sample(static_cast<int>(i));
    // The inputs set now act on the following step, hence i + 1: after frame 0 the script moves to
    // one step length, after frame 1 to two.
    SetDrive(dt * static_cast<float>(i + 1));
  }
}

platform::Coroutine VEXA_ReplayProbe::ReplayDriveSampler(Track& replay, std::vector<int>& replayContacts,
                                                         std::int64_t probeStart, int steps) {
  co_await ReplayStepSampler(probeStart, steps, PlaybackRealNow(), kPlaybackDriveRealSeconds,
                             [this, &replay, &replayContacts](int i) {
                               SampleTrack(replay, i);
                               const VEXA_CarController* vehicle = car.get();
                               // Read in the same step as the track sample, so the count and the
                               // pose belong to one frame. ReplayStepSampler passes indices from 0
                               // to steps - 1, which is exactly the range of this list.
                               replayContacts[static_cast<std::size_t>(i)] =
                                   vehicle != nullptr ? vehicle->replaySuppressedContacts : -1;
                             });
}

// Follows the playback until the last step, a pause, the end of the replay or the end of the
// allowance. Unlike in DriveScripted, `sample` must not be empty, because it is called without a
// test.
platform::Coroutine VEXA_ReplayProbe::ReplayStepSampler(std::int64_t probeStart, int steps, double realStart,
                                                        double allowanceSeconds, std::function<void(int)> sample) {
  for (;;) {
    if (!VEXA_ReplayDirector::IsActive() || PlaybackRealNow() - realStart >= allowanceSeconds) co_return;
    co_await waitFixed;
    const VEXA_ReplayDirector* d = director.get();
    const VEXA_ReplayPlayback* playback = d != nullptr ? d->Playback() : nullptr;
    if (playback == nullptr) co_return;
    const std::int64_t diff = playback->Frame() - probeStart;
    // A position before the drive is passed over and the loop waits on.
    if (diff >= 0 && diff < steps) sample(static_cast<int>(diff));
    // Tested after sampling, so the last frame is still recorded: with 50 steps, index 49 is
    // sampled and then ends the loop. A paused playback also ends it, rather than letting it wait
    // out the allowance on one frame.
    if (diff >= steps - 1 || d->IsPaused()) co_return;
  }
}

platform::Coroutine VEXA_ReplayProbe::RunRewindGate(const Track& live, std::int64_t probeStart, int steps) {
  VEXA_ReplayDirector* d = director.get();
  if (!VEXA_ReplayDirector::IsActive() || d == nullptr || d->Playback() == nullptr) {
    Check(kPlaybackRewindGate, false, "no active replay", kPlaybackRewindNoReplayWhatFails);
    co_return;
  }
  // The forward pass may have ended on a paused playback, so the pause is lifted before the
  // direction is reversed.
  d->SetPaused(false);
  d->SetRewinding(true);
  RewindCount count;
  count.startFrame = d->Playback()->Frame();
  // Starts equal to the first frame, so a rewind that never gets a step is reported as no movement
  // at all.
  count.reachedFrame = count.startFrame;
  // These counters are members and outlast one run, so they must be zeroed here.
  rewindWheelCounted.fill(0);
  rewindWheelFlipped.fill(0);
  // The counters have a fixed size, so wheels beyond it are left out instead of being written past
  // the end.
  const int judged = std::min(static_cast<int>(probeWheels.size()), static_cast<int>(rewindWheelCounted.size()));
  co_await RunReplaySteps(RewindSampler(live, probeStart, steps, judged, count), kPlaybackRewindGate,
                          "the rewind physics step", kPlaybackRewindTimeout);
  if (VEXA_ReplayDirector* rewinding = director.get()) {
    if (const VEXA_ReplayPlayback* playback = rewinding->Playback()) count.reachedFrame = playback->Frame();
    // Switched off even when the sampler stopped early, so the replay does not stay in reverse for
    // what follows.
    rewinding->SetRewinding(false);
  }

  // Without a counted wheel-step the share is 0 and nothing is divided; the gate then fails,
  // because it also demands a count above 0. With 190 flipped of 200 the share is 0.95.
  const float share = count.counted > 0 ? static_cast<float>(count.flipped) / static_cast<float>(count.counted) : 0.0f;
  std::string perWheel;
  for (int j = 0; j < judged; ++j) {
    const VEXA_WheelCollider* wheel = probeWheels[static_cast<std::size_t>(j)].get();
    // A wheel without an axle is listed as free. The label affects the report and not the verdict.
    const VEXA_Axle* axle = wheel != nullptr ? wheel->connectedAxle.get() : nullptr;
    if (j > 0) perWheel += " ";
    perWheel += (wheel != nullptr ? wheel->gameObject().name() : std::string("null")) +
                (axle != nullptr && axle->isPower ? "(driven)" : "(free)") + "=" +
                std::to_string(rewindWheelFlipped[static_cast<std::size_t>(j)]) + "/" +
                std::to_string(rewindWheelCounted[static_cast<std::size_t>(j)]);
  }
  Check(kPlaybackRewindGate, count.counted > 0 && share >= REWIND_MIN_FLIP,
        "flipped=" + std::to_string(count.flipped) + "/" + std::to_string(count.counted) + " (" +
            platform::Format(share * 100.0f, "F1") + "%, limit >= " + platform::Format(REWIND_MIN_FLIP * 100.0f, "F0") +
            "%) wheel-steps with |live rpm| > " + platform::Format(REWIND_MIN_RPM, "F0") + "; rewound frames " +
            std::to_string(count.startFrame) + " -> " + std::to_string(count.reachedFrame) + " over " +
            platform::Format(REWIND_SECONDS, "F0") + "s (first " + platform::FormatFloat(REWIND_SETTLE_SECONDS) +
            "s settle not sampled) perWheel=[" + perWheel + "]",
        kPlaybackRewindWhatFails);
}

// Compares each wheel's spin during the rewind with its live spin at the same recorded frame.
// Results go into `count` and the per-wheel members; `tally` is optional and gathers extra sums
// when given.
platform::Coroutine VEXA_ReplayProbe::RewindSampler(const Track& live, std::int64_t probeStart, int steps, int judged,
                                                    RewindCount& count, RewindTally* tally) {
  // Game time measures the rewind and its settling phase, while real time serves as a limit in
  // case the game runs slowly.
  const double startGame = platform::Time::timeAsDouble();
  const double startReal = PlaybackRealNow();
  for (;;) {
    const VEXA_ReplayDirector* d = director.get();
    if (!VEXA_ReplayDirector::IsActive() || d == nullptr || !d->IsRewinding() ||
        platform::Time::timeAsDouble() - startGame >= static_cast<double>(REWIND_SECONDS) ||
        PlaybackRealNow() - startReal >= static_cast<double>(kPlaybackRewindTimeout))
      co_return;
    co_await waitFixed;
    d = director.get();
    const VEXA_ReplayPlayback* playback = d != nullptr ? d->Playback() : nullptr;
    // Goes back to the top rather than leaving, so the conditions there decide whether the rewind
    // is over.
    if (playback == nullptr) continue;
    count.reachedFrame = playback->Frame();
    // Wheels that were just rolling forward need a moment to turn round, so the first steps are
    // not judged. The frame reached is noted before this test and so includes them.
    if (platform::Time::timeAsDouble() - startGame < static_cast<double>(REWIND_SETTLE_SECONDS)) continue;
    const std::int64_t i = playback->Frame() - probeStart;
    // The range test must come before the lookup in `valid`. A frame the live drive did not sample
    // has no reference and is passed over.
    if (i < 0 || i >= steps || !live.valid[static_cast<std::size_t>(i)]) continue;
    if (tally != nullptr) {
      // Counted once per step, whereas the torque and rpm sums below grow once per wheel and step.
      ++tally->samples;
      if (const VEXA_Stability* stability = tally->stability.get()) {
        if (stability->ESPEngaged) ++tally->espSteps;
        if (stability->ABSEngaged) ++tally->absSteps;
      }
    }
    for (int j = 0; j < judged; ++j) {
      // The live speeds lie in one flat list, a full row of wheels for each step. If a row held 8
      // wheels, wheel 2 of step 3 would be at 3 * 8 + 2 = 26.
      const float liveRpm =
          live.wheelRpm[static_cast<std::size_t>(i) * TRACK_MAX_WHEELS + static_cast<std::size_t>(j)];
      const VEXA_WheelCollider* wheel = probeWheels[static_cast<std::size_t>(j)].get();
      if (wheel == nullptr) continue;
      // Comes before the speed limit, so the sums also take in wheels that turn too slowly to be
      // judged. The torques keep their sign while the rpm is added as a magnitude.
      if (tally != nullptr) {
        const auto at = static_cast<std::size_t>(j);
        tally->brakeTorque[at] += static_cast<double>(wheel->AppliedBrakeTorque());
        tally->motorTorque[at] += static_cast<double>(wheel->AppliedMotorTorque());
        tally->absRpm[at] += std::fabs(static_cast<double>(wheel->Rpm()));
      }
      // Near standstill the sign of the speed says little, so such a wheel-step enters neither the
      // count nor the flips and leaves the share unchanged.
      if (std::fabs(liveRpm) <= REWIND_MIN_RPM) continue;
      ++count.counted;
      ++rewindWheelCounted[static_cast<std::size_t>(j)];
      // The product is negative only when the directions are opposite: 300 live and -290 now
      // counts as flipped. A wheel standing at exactly 0 gives 0 and counts as not flipped.
      if (liveRpm * wheel->Rpm() < 0.0f) {
        ++count.flipped;
        ++rewindWheelFlipped[static_cast<std::size_t>(j)];
      }
    }
  }
}

}  // namespace QuorvaneGames
