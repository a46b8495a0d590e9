// The replay probe's playing-allocation gate: while a replay plays, the
// playback's steps, the replay camera's per-frame work and its automatic cuts
// and the entry into a director shot allocate nothing. Each piece of work is
// repeated many times inside one frame; the quietest of five such frames is
// held against the quietest frame of a replay that merely plays, with a
// positive control that proves the counter sees allocations at all. The
// player camera's own target change is the one allocation the cut check
// reports and does not gate.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"

namespace QuorvaneGames {

namespace {

// Both names are gate identifiers handed to Check. A run that gets as far as the judgement reports
// under both, from the same measurements.
constexpr const char* kT12PlayingGate = "replay-playing-alloc-free";
constexpr const char* kT12CutGate = "replay-playing-cut-alloc-free";
constexpr const char* kT12ShotEntryMetric = "playingAlloc.shotEntry";
// At 0.1 s per Tick this is 40 s of camera time inside one frame; a hold of 5 s, for example,
// would give about eight cuts to measure.
constexpr int kT12AllocCutTicks = 400;
constexpr int kT12AllocEntryPairs = 50;  // each pair enters two shots
// Divisor of both per-entry figures. The verdict texts spell out "100", so a change of the pair
// count has to change them too.
constexpr int kT12AllocEntries = 2 * kT12AllocEntryPairs;
// The drive ends at whichever limit comes first, so game time that runs slowly cannot hold the
// gate for longer than the real-time limit.
constexpr double kT12AllocDriveSeconds = 8.0, kT12AllocDriveReal = 30.0;
constexpr float kT12AllocDriveKmh = 30.0f;
// The control must show at least this much per object over the floor. A counter that reads nothing
// would otherwise let the zero checks pass.
constexpr double kT12AllocMinBytesPerObject = 8.0;

constexpr const char* kT12PlayingWhatFails =
    "Per-step or per-frame allocation on the playing path: the playback's early and late steps (pinning, inputs, "
    "gear, events, props) or the Auto director's per-frame work (hold timer, crash slow-motion look-ahead) allocate "
    "through a string, a physics query that allocates its results, a component lookup, boxing, a closure or a list "
    "growth. Also fails when the instrument is dead or the window holds an impact (not armed); the cut path is gated "
    "by replay-playing-cut-alloc-free.";
constexpr const char* kT12CutWhatFails =
    "The replay's own cut path allocates: the sightline queries of ShotClearFor, the cut bookkeeping, or a "
    "director-shot entry (the player camera's REPLAY mode, which must cost 0 B). The cost of entering a player-camera "
    "mode belongs to the player camera's SetTarget, is excluded, and is printed so that a regression there stays "
    "visible. Also fails when no automatic cut happened, the instrument is dead or the window holds an impact.";

using T12Shot = VEXA_ReplayDirector::ReplayShot;

// Sorts a cut by who pays for it. Shots listed here are entered through the player camera and
// their cost is subtracted from the cut frame; the others count as director shots, whose cost has
// to be zero.
bool T12AllocPlayerCameraShot(T12Shot shot) {
  return shot == T12Shot::Chase || shot == T12Shot::Hood || shot == T12Shot::Top || shot == T12Shot::Cinematic;
}

// Reads the frame that has ended, so the work has to be done first, then one frame awaited, then
// this called. The result is signed because a reading minus the floor may be negative.
std::int64_t T12AllocLastFrame() { return static_cast<std::int64_t>(platform::AllocationCounter::LastFrameBytes()); }

// Empties the control sink however the gate ends.
struct T12AllocSinkGuard {
  // Not owned; the probe has to outlive the guard, which is a local of the probe's own coroutine.
  VEXA_ReplayProbe* probe;
  // Runs on every co_return after the guard is built, and also when a suspended coroutine is
  // destroyed.
  ~T12AllocSinkGuard() {
    for (auto& slot : probe->controlSink) slot.reset();
  }
};

}  // namespace

// Half the window, held between 50 and 300 steps: 450 frames give 225. The limits meet the halves
// without a jump, since 100 gives 50 and 601 gives 300. An empty window also gives 50.
int VEXA_ReplayProbe::PlayingAllocStepsPerFrame(std::int64_t windowFrames) {
  if (windowFrames < 100) return 50;
  if (windowFrames > 601) return 300;
  return static_cast<int>(windowFrames / 2);
}

// Works from the recorded numbers and constants alone and touches neither scene nor counter, so
// all measuring has to be finished before it is called.
VEXA_ReplayProbe::T12AllocVerdict VEXA_ReplayProbe::JudgePlayingAlloc(const T12AllocRun& run) {
  T12AllocVerdict v;
  // A replay that merely plays may allocate too, so each reading is judged by what it adds to the
  // quietest such frame. The result is negative when the amplified frame was the quieter one.
  const auto overFloor = [&](std::int64_t best) { return best - run.baselineMin; };
  const double perObject = static_cast<double>(overFloor(run.controlBest)) / ALLOC_CONTROL_OBJECTS;
  const bool alive = perObject >= kT12AllocMinBytesPerObject;
  // The limit is inclusive: a reading of exactly the floor plus the tolerance still passes. The
  // work is repeated many times per frame, so even a small allocation per step adds up beyond it.
  const bool stepsClean = run.stepBest <= run.baselineMin + ALLOC_TOLERANCE_BYTES;
  const bool holdClean = run.holdBest <= run.baselineMin + ALLOC_TOLERANCE_BYTES;
  const bool directorClean = run.directorEntryBest <= run.baselineMin + ALLOC_TOLERANCE_BYTES;
  // With a floor of 300 B and a best frame of 5300 B, the 100 entries cost 50.0 B each.
  const double perDirectorEntry = static_cast<double>(overFloor(run.directorEntryBest)) / kT12AllocEntries;
  const double perCameraEntry = static_cast<double>(overFloor(run.cameraEntryBest)) / kT12AllocEntries;
  // What the cut frame cost beyond its player-camera entries. Cut frame 3000 B, floor 1000 B, 16
  // entries at 120 B: 2000 - 1920 leaves 80 B for the sightline queries and the bookkeeping. The
  // entry count has to come from the same frame as cutBest.
  const std::int64_t residual =
      overFloor(run.cutBest) -
      static_cast<std::int64_t>(std::nearbyint(perCameraEntry * static_cast<double>(run.cutBestVexaEntries)));
  // For whole bytes this means at most the tolerance. A negative residual passes; it arises when
  // the entries cost less in the cut frame than in the phase that priced them.
  const bool residualClean = residual < ALLOC_TOLERANCE_BYTES + 1;

  // Filled whatever the verdict, because the caller records it as a metric and a dearer
  // player-camera entry shows up only there and in the cut detail.
  v.shotEntry = "director shots (Orbit/TV, REPLAY mode): " + platform::Format(perDirectorEntry, "F1") +
                " B per entry; VEXA_Camera modes (Chase/Top, VEXA_Camera.SetTarget): " +
                platform::Format(perCameraEntry, "F1") + " B per entry (floor " + std::to_string(run.baselineMin) +
                " B, 100 entries per frame)";

  const std::string head =
      "window " + std::to_string(run.windowFrames) + " frames, impacts in it=" + std::to_string(run.impacts) +
      " (must be 0) | baselineFrameMin (replay playing at 1x)=" + std::to_string(run.baselineMin) +
      " B; control=" + std::to_string(run.controlBest) + " B -> " + platform::Format(perObject, "F1") +
      " B/object (instrumentAlive=" + platform::FormatBool(alive) +
      ") | rule: the smallest amplified frame may exceed the smallest quiet frame by at most " +
      std::to_string(ALLOC_TOLERANCE_BYTES) + " B";

  // An impact in the window fails the gate whatever the byte counts say, because the measured
  // steps would then no longer be plain playing.
  v.playing.pass = stepsClean && holdClean && alive && run.impacts == 0;
  v.playing.detail = head + " | playback EarlyStep+LateStep x" + std::to_string(run.stepsPerFrame) + "=" +
                     std::to_string(run.stepBest) + " B (" + std::to_string(overFloor(run.stepBest)) +
                     " over floor, zero=" + platform::FormatBool(stepsClean) +
                     ") | Auto hold + slow-mo look-ahead, " + std::to_string(CAMERA_ALLOC_TICKS) +
                     " Ticks=" + std::to_string(run.holdBest) + " B (" + std::to_string(overFloor(run.holdBest)) +
                     " over floor, zero=" + platform::FormatBool(holdClean) + ")";

  // Without a single cut a small residual would prove nothing, hence cuts > 0. The player-camera
  // price per entry enters only through the residual and has no limit of its own.
  v.cut.pass = directorClean && residualClean && alive && run.impacts == 0 && run.cuts > 0;
  v.cut.detail = head + " | Auto cuts, " + std::to_string(kT12AllocCutTicks) + " Ticks of 0.1 s=" +
                 std::to_string(run.cutBest) + " B (" + std::to_string(overFloor(run.cutBest)) +
                 " over floor; cuts over the " + std::to_string(ALLOC_REPEATS) + " frames=" +
                 std::to_string(run.cuts) + "; in the quietest frame " + std::to_string(run.cutBestVexaEntries) +
                 " entries into an VEXA_Camera mode (Chase/Cinematic/Top) and " +
                 std::to_string(run.cutBestDirectorEntries) +
                 " into a director shot (TV/Orbit)) | GATED: 100 director-shot entries=" +
                 std::to_string(run.directorEntryBest) + " B (" + platform::Format(perDirectorEntry, "F1") +
                 " B per entry, zero=" + platform::FormatBool(directorClean) +
                 "); residual of the cut frame after the VEXA_Camera entries (ShotClearFor + cut bookkeeping)=" +
                 std::to_string(residual) + " B (zero=" + platform::FormatBool(residualClean) +
                 ") | REPORTED, not gated: an entry into a VEXA_Camera mode costs " +
                 platform::Format(perCameraEntry, "F1") +
                 " B inside core VEXA_Camera.SetTarget \u2014 the same allocation a live vehicle switch makes; an "
                 "Auto cut lands one every " +
                 platform::FormatFloat(run.autoCutMinSeconds) + "-" + platform::FormatFloat(run.autoCutMaxSeconds) +
                 " s";
  return v;
}

// Drives, starts a replay, then measures in phases: floor, positive control, steps, hold, cuts,
// director entries, player-camera entries. Each phase does its work in one frame, awaits the next
// and keeps the smallest reading. The judgement comes last because the phases are compared with
// the floor and the cut phase needs the entry price.
platform::Coroutine VEXA_ReplayProbe::RunPlayingAllocGate() {
  co_await WaitGameSeconds(1.2f, false);

  // A short drive under 30 km/h, so the window holds motion and no impact.
  AcquireDriveControl();
  const double t0 = platform::Time::timeAsDouble();
  const double realStart = platform::Time::realtimeSinceStartupAsDouble();
  while (platform::Time::timeAsDouble() - t0 < kT12AllocDriveSeconds &&
         platform::Time::realtimeSinceStartupAsDouble() - realStart < kT12AllocDriveReal) {
    // Looked up on each pass because the car may be gone after a suspension; a missing car counts
    // as standing still.
    const VEXA_CarController* vehicle = car.get();
    const float kmh = vehicle != nullptr ? std::fabs(vehicle->speed) : 0.0f;
    // Half throttle below the limit and none from it on: 29.9 km/h still pushes, 30.0 km/h coasts.
    HandOverInputs(kmh < kT12AllocDriveKmh ? 0.5f : 0.0f, 0.0f, 0.0f, 0.0f);
    co_await waitFixed;
  }
  co_await WaitGameSeconds(1.0f, true);
  ReleaseControl();

  VEXA_ReplayDirector* d = director.get();
  // A missing director is turned into a start result, so one branch reports both it and a refused
  // start.
  const VEXA_ReplayStartResult started = d != nullptr ? d->StartReplay() : VEXA_ReplayStartResult::NoDirector;
  if (started != VEXA_ReplayStartResult::Started) {
    Check(kT12PlayingGate, false,
          "StartReplay=" + std::string(VEXA_ReplayStartResultName(started)) + " '" +
              (d != nullptr ? d->LastStartMessage() : std::string()) + "'",
          kT12PlayingWhatFails);
    co_return;
  }

  T12AllocRun run;
  const VEXA_ReplayPlayback* playback = d->Playback();
  run.impacts = d->ImpactCount();
  // Without a playback the window counts as empty, which still yields a valid step count.
  run.windowFrames = playback != nullptr ? playback->WindowEnd() - playback->WindowStart() : 0;
  run.stepsPerFrame = PlayingAllocStepsPerFrame(run.windowFrames);
  run.autoCutMinSeconds = d->autoCutMinSeconds;
  run.autoCutMaxSeconds = d->autoCutMaxSeconds;
  // Auto shot, normal speed, running, from the window start: the floor is taken in this state, and
  // the later readings are compared with it.
  d->SelectShot(T12Shot::Auto);
  d->SetPlaybackSpeed(1.0f);
  d->SetPaused(false);
  d->Seek(0.0f);

  // Built before the first early exit that follows, so the sink is emptied on that path as well.
  const T12AllocSinkGuard sinkGuard{this};
  // A missing counter fails the gate instead of passing it unmeasured. The replay is stopped first
  // so that it does not run on after the gate.
  if (!platform::AllocationCounter::FrameCounterAvailable()) {
    d->StopReplay();
    Check(kT12PlayingGate, false,
          "the platform's per-frame allocation counter is not available in this runtime; the playing path was not "
          "measured",
          kT12PlayingWhatFails);
    co_return;
  }

  // What the phases act on, looked up again after every frame (a stopped replay ends the gate's work).
  const auto playbackNow = [this]() -> VEXA_ReplayPlayback* {
    // Null once the director is gone or the replay has ended. The pointer is meant for use up to
    // the next co_await only, as a frame in between may end the replay.
    VEXA_ReplayDirector* now = director.get();
    return now != nullptr && VEXA_ReplayDirector::IsActive() ? now->Playback() : nullptr;
  };
  const auto cameraNow = [this]() -> VEXA_ReplayCameraDirector* {
    VEXA_ReplayDirector* now = director.get();
    return now != nullptr && VEXA_ReplayDirector::IsActive() ? now->CameraDirector() : nullptr;
  };
  const auto seekStart = [this] {
    if (VEXA_ReplayDirector* now = director.get()) now->Seek(0.0f);
  };
  const auto select = [this](T12Shot shot) {
    if (VEXA_ReplayDirector* now = director.get()) now->SelectShot(shot);
  };

  // The largest value lets the first reading of each phase replace it, whatever its size.
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  run.baselineMin = run.controlBest = run.stepBest = run.holdBest = run.cutBest = kLargest;
  run.directorEntryBest = run.cameraEntryBest = kLargest;
  // Two frames pass unread, which keeps the cost of the start, the shot selection and the seek out
  // of the floor.
  co_await platform::NextFrame{};
  co_await platform::NextFrame{};
  for (int i = 0; i < ALLOC_BASELINE_FRAMES; ++i) {
    co_await platform::NextFrame{};
    // Unrelated work can only add bytes to a frame, so the minimum over several frames comes
    // closest to the true cost.
    run.baselineMin = std::min(run.baselineMin, T12AllocLastFrame());
  }
  for (int i = 0; i < ALLOC_REPEATS; ++i) {
    RunPositiveControl();
    co_await platform::NextFrame{};
    run.controlBest = std::min(run.controlBest, T12AllocLastFrame());
  }
  for (int i = 0; i < ALLOC_REPEATS; ++i) {
    // The seek gets a frame of its own: seek in frame n, steps in frame n+1, and the reading after
    // the second wait covers n+1 alone. Without the wait in between, the seek's cost would be
    // charged to the steps.
    seekStart();
    co_await platform::NextFrame{};
    if (VEXA_ReplayPlayback* p = playbackNow())
      for (int step = 0; step < run.stepsPerFrame; ++step) {
        p->EarlyStep();
        p->LateStep();
      }
    co_await platform::NextFrame{};
    run.stepBest = std::min(run.stepBest, T12AllocLastFrame());
  }
  seekStart();
  co_await platform::NextFrame{};
  for (int i = 0; i < ALLOC_REPEATS; ++i) {
    // Ticks of 1 ms hardly move the hold timer, a thousand of them making one second, so this
    // phase is about holding a shot and not about cutting.
    if (VEXA_ReplayCameraDirector* camera = cameraNow())
      for (int tick = 0; tick < CAMERA_ALLOC_TICKS; ++tick) camera->Tick(0.001f);
    co_await platform::NextFrame{};
    run.holdBest = std::min(run.holdBest, T12AllocLastFrame());
  }
  // The cut index runs on from earlier phases, so only its growth from here on counts as cuts of
  // this phase.
  const VEXA_ReplayCameraDirector* cutCamera = cameraNow();
  const int cutsBefore = cutCamera != nullptr ? cutCamera->DebugAutoCutIndex() : 0;
  for (int i = 0; i < ALLOC_REPEATS; ++i) {
    int vexaEntries = 0, directorEntries = 0;
    if (VEXA_ReplayCameraDirector* camera = cameraNow()) {
      T12Shot shot = camera->ActiveShot();
      for (int tick = 0; tick < kT12AllocCutTicks; ++tick) {
        camera->Tick(0.1f);
        const T12Shot now = camera->ActiveShot();
        // A cut is seen as a change of the active shot between two Ticks. The conditional picks
        // which of the two counters is raised.
        if (now != shot) (T12AllocPlayerCameraShot(now) ? vexaEntries : directorEntries) += 1;
        shot = now;
      }
    }
    co_await platform::NextFrame{};
    // Bytes and entry counts are taken over together, since the residual prices the entries of
    // exactly this frame. On equal bytes the earlier frame stays.
    if (const std::int64_t bytes = T12AllocLastFrame(); bytes < run.cutBest) {
      run.cutBest = bytes;
      run.cutBestVexaEntries = vexaEntries;
      run.cutBestDirectorEntries = directorEntries;
    }
  }
  if (const VEXA_ReplayCameraDirector* camera = cameraNow()) run.cuts = camera->DebugAutoCutIndex() - cutsBefore;
  for (int i = 0; i < ALLOC_REPEATS; ++i) {
    for (int k = 0; k < kT12AllocEntryPairs; ++k) {
      // Alternating two shots makes each call a real change; selecting the same shot repeatedly
      // might measure no entry at all.
      select(T12Shot::Orbit);
      select(T12Shot::TV);
    }
    co_await platform::NextFrame{};
    run.directorEntryBest = std::min(run.directorEntryBest, T12AllocLastFrame());
  }
  for (int i = 0; i < ALLOC_REPEATS; ++i) {
    for (int k = 0; k < kT12AllocEntryPairs; ++k) {
      // These two stand for the player-camera shots, and their average price is applied to all
      // such entries in the cut frame.
      select(T12Shot::Chase);
      select(T12Shot::Top);
    }
    co_await platform::NextFrame{};
    run.cameraEntryBest = std::min(run.cameraEntryBest, T12AllocLastFrame());
  }
  select(T12Shot::Auto);
  for (auto& slot : controlSink) slot.reset();

  const T12AllocVerdict verdict = JudgePlayingAlloc(run);
  AddMetric(kT12ShotEntryMetric, verdict.shotEntry);
  // Fetched again because many frames have passed since the pointer taken at the start.
  if (VEXA_ReplayDirector* now = director.get()) now->StopReplay();
  Check(kT12PlayingGate, verdict.playing.pass, verdict.playing.detail, kT12PlayingWhatFails);
  Check(kT12CutGate, verdict.cut.pass, verdict.cut.detail, kT12CutWhatFails);
}

}  // namespace QuorvaneGames
