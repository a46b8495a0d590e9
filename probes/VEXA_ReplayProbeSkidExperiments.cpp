// The replay probe's skid experiments: the scripted drive recorded as the
// playback section drives it, then replayed and sampled once per physics
// step at the same recorded frames.
//
// The skid shot comparison replays the drive on the Chase, Orbit and Chase
// shots and logs how far the summed wheel slip and the skid sound's
// audibility differ between the shots; it records nothing and writes no
// report. The pacing experiment samples the live drive and two replays on
// the Chase shot: raw and filtered slip per wheel, skid audibility, physics
// steps per rendered frame and the steps on which the assists engaged, and
// records them as metrics. Its switches (the capture frame step, the
// assists) are applied by the run's set-up and given back by RestoreAll.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vexa/core/assets/VEXA_GroundMaterials.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

using SkidExpShot = VEXA_ReplayDirector::ReplayShot;

constexpr const char* kSkidExpGate = "experiment-start";
constexpr double kSkidShotAllowance = 70.0;    // s of real time for the drive and for each replay pass
constexpr double kSkidPacingAllowance = 106.0;  // the same for the pacing experiment
// Judged on the largest difference over the wheels, so one wheel that slips differently is enough
// to keep a step from counting as near live.
constexpr float kSkidPacingNearLive = 0.02f;         // largest per-wheel raw slip difference still near the live one
constexpr float kSkidPacingIdenticalRaw = 1e-4f;     // raw slip differences below this on every wheel are identical
constexpr float kSkidPacingFilteredDiffers = 0.001f; // a filtered slip difference above this still differs
constexpr float kSkidPacingDefaultThreshold = 0.25f; // skid threshold without ground materials
// This is also the row stride of the flat raw and filtered arrays, whatever the car's wheel count.
// Wheels past the eighth are left out of the pacing experiment, because each wheel count there is
// clamped to this.
constexpr std::size_t kSkidPacingSlots = 8;          // wheel slots per sampled step

double SkidExpRealNow() { return platform::Time::realtimeSinceStartupAsDouble(); }

// The slip threshold of the default surface (the first friction entry).
float SkidPacingThreshold() {
  // The fallback covers both a missing material asset and one without friction entries, so the
  // caller gets a usable threshold either way.
  const VEXA_GroundMaterials* materials = VEXA_GroundMaterials::Instance();
  if (materials == nullptr || materials->frictions.empty()) return kSkidPacingDefaultThreshold;
  return materials->frictions.front().slip;
}

// Maps step i to a part of the drive by the time at which the step ends. With dt = 0.02, i = 198
// ends at 3.98 s and is phase 0, while i = 200 ends at 4.02 s and is phase 1. The limits repeat
// the start times in the staging file's drive table, so a change to one needs the same change in
// the other. Times from 9 s on are phase 4 without an upper limit.
int SkidPacingPhase(int i, float dt) {
  const float t = static_cast<float>(i + 1) * dt;
  if (t < 4.0f) return 0;
  if (t < 6.0f) return 1;
  if (t < 7.0f) return 2;
  if (t < 9.0f) return 3;
  return 4;
}

// Rows are steps and columns are wheels: step 3, wheel 2 is element 3 * 8 + 2 = 26. The wheel must
// be below kSkidPacingSlots, or the index lands in the next step's row.
std::size_t SkidPacingAt(int step, int wheel) {
  return static_cast<std::size_t>(step) * kSkidPacingSlots + static_cast<std::size_t>(wheel);
}

}  // namespace

// ---------------------------------------------------------------------------
// Replaying the drive

platform::Coroutine VEXA_ReplayProbe::ReplaySkidPass(int shot, std::int64_t probeStart, int steps, float dt,
                                                     double allowanceSeconds, std::string waitingFor,
                                                     std::function<void(int)> sample) {
  // Plays the recorded drive once from its first frame and calls the sampler during the physics
  // steps. It needs a replay that has already been started. Without one it ends quietly, and the
  // caller's sample arrays keep their initial values.
  VEXA_ReplayDirector* d = director.get();
  const VEXA_ReplayPlayback* playback = d != nullptr ? d->Playback() : nullptr;
  if (playback == nullptr || !VEXA_ReplayDirector::IsActive()) co_return;
  // The replay stays paused through the shot change, the seek and the frame wait, so that playback
  // does not run on from probeStart before the sampler is waiting for it.
  d->SetPaused(true);
  d->SetPlaybackSpeed(1.0f);
  d->SelectShot(static_cast<SkidExpShot>(shot));
  // Seek takes seconds from the start of the replay window, not a frame number. With probeStart
  // 500, a window starting at frame 200 and dt = 0.02, it seeks to 300 * 0.02 = 6 s.
  d->Seek(dt * static_cast<float>(probeStart - playback->WindowStart()));
  co_await platform::NextFrame{};
  // The director may have gone away or the replay may have ended while this coroutine was
  // suspended, so both are looked up again rather than trusting the pointer from before the wait.
  d = director.get();
  if (d == nullptr || !VEXA_ReplayDirector::IsActive()) co_return;
  d->SetPaused(false);
  // The clock starts after the seek and the frame wait, so the allowance is spent on the replayed
  // steps alone. The same allowance also goes to RunReplaySteps as its timeout.
  const double realStart = SkidExpRealNow();
  co_await RunReplaySteps(ReplayStepSampler(probeStart, steps, realStart, allowanceSeconds, std::move(sample)),
                          kSkidExpGate, std::move(waitingFor), static_cast<float>(allowanceSeconds));
}

// ---------------------------------------------------------------------------
// Skid shot comparison

std::string VEXA_ReplayProbe::SkidShotComparisonLine(const std::vector<SkidShotPass>& passes, int steps) {
  // Bounded by the pass's own length as well as by steps, so a shorter pass is counted as far as
  // it goes.
  const auto audibleSteps = [steps](const SkidShotPass& pass) {
    int n = 0;
    for (int i = 0; i < steps && i < static_cast<int>(pass.audible.size()); ++i)
      if (pass.audible[static_cast<std::size_t>(i)]) ++n;
    return n;
  };
  std::string line = "steps " + std::to_string(steps) +
                     " audibleSteps(Chase#1)=" + std::to_string(passes.empty() ? 0 : audibleSteps(passes[0]));
  // Starts at the second pass because the first is the base for each comparison. With no passes or
  // just one, the loop body does not run and passes[0] is not touched.
  for (std::size_t p = 1; p < passes.size(); ++p) {
    const SkidShotPass& base = passes[0];
    const SkidShotPass& pass = passes[p];
    float largest = 0.0f;
    int audibleDiffers = 0, loudDiffers = 0, playingDiffers = 0;
    for (int i = 0; i < steps; ++i) {
      const auto at = static_cast<std::size_t>(i);
      // Only the slip lengths are tested. The three flag arrays are indexed on the strength of
      // that, so they have to be as long as slip, which is how RunSkidShotComparisonRoutine sizes
      // them.
      if (at >= base.slip.size() || at >= pass.slip.size()) break;
      // Compares sums over the wheels, so a rise at one wheel and an equal drop at another cancel
      // out. It is the largest gap in a single step, not a total.
      largest = std::max(largest, std::fabs(pass.slip[at] - base.slip[at]));
      if (pass.audible[at] != base.audible[at]) ++audibleDiffers;
      if (pass.loud[at] != base.loud[at]) ++loudDiffers;
      if (pass.playing[at] != base.playing[at]) ++playingDiffers;
    }
    // The 0.05 is written into the text. Changing SKID_AUDIBLE_VOLUME, which SampleSkidShot tests,
    // does not change what this line prints.
    line += " | pass " + pass.shotName + " vs pass Chase#1: maxSummedSlipDiff=" + platform::Format(largest, "G4") +
            " stepsWhereAudibleDiffers=" + std::to_string(audibleDiffers) + " (volume>=0.05 differs " +
            std::to_string(loudDiffers) + ", isPlaying differs " + std::to_string(playingDiffers) +
            ") audibleSteps=" + std::to_string(audibleSteps(pass));
  }
  return line;
}

// Fills one step of a pass from the live wheels and skid sources. The arrays must be sized
// beforehand, since an index outside them is ignored. A step that is never sampled keeps slip 0
// and false flags.
void VEXA_ReplayProbe::SampleSkidShot(SkidShotPass& pass, int i) const {
  if (i < 0 || static_cast<std::size_t>(i) >= pass.slip.size()) return;
  const auto at = static_cast<std::size_t>(i);
  // Adds the absolute forward and sideways slip of the wheels that touch the ground. Two wheels at
  // -0.10 forward and 0.05 sideways give 0.30. A wheel in the air or destroyed adds nothing.
  float slip = 0.0f;
  for (const platform::Ref<VEXA_WheelCollider>& entry : probeWheels) {
    const VEXA_WheelCollider* wheel = entry.get();
    platform::WheelHit hit;
    if (wheel != nullptr && wheel->GetGroundHit(hit)) slip += std::fabs(hit.forwardSlip) + std::fabs(hit.sidewaysSlip);
  }
  pass.slip[at] = slip;
  for (const platform::Ref<platform::AudioSource>& entry : skidSources) {
    const platform::AudioSource* source = entry.get();
    if (source == nullptr) continue;
    const bool playing = source->isActiveAndEnabled() && source->isPlaying();
    const bool loud = source->volume >= SKID_AUDIBLE_VOLUME;
    if (playing) pass.playing[at] = true;
    if (loud) pass.loud[at] = true;
    // Audible needs one source that is both playing and loud. If one source plays at volume 0.01
    // and another is stopped at 0.5, playing and loud are both set for the step but audible is
    // not.
    if (playing && loud) pass.audible[at] = true;
  }
}

// Records the drive once, then replays it three times within a single replay session and logs one
// line. The wheel list and the audio sources are gathered before the drive, since SampleSkidShot
// reads them from the fields.
platform::Coroutine VEXA_ReplayProbe::RunSkidShotComparisonRoutine() {
  VEXA_CarController* vehicle = car.get();
  VEXA_ReplayDirector* d = director.get();
  if (vehicle == nullptr || d == nullptr || d->Buffer() == nullptr) co_return;
  const auto& wheels = vehicle->AllWheelColliders();
  probeWheels.assign(wheels.begin(), wheels.end());
  CollectAudioSources();
  const float dt = d->Buffer()->StepSeconds;
  const int steps = DriveSteps(dt);
  std::int64_t probeStart = -1;
  // No step callback is passed: the live drive is only recorded here, and the passes are compared
  // with each other rather than with it.
  co_await DriveScripted(probeStart, steps, dt, kSkidShotAllowance, {});

  d = director.get();
  // probeStart still holds -1 if the drive did not get as far as setting it, and then StartReplay
  // is not called at all. StopLeftoverReplay runs in each of the three failure cases.
  if (d == nullptr || probeStart < 0 || d->StartReplay() != VEXA_ReplayStartResult::Started) {
    StopLeftoverReplay();
    co_return;
  }
  // Chase comes twice on purpose for the reading of the result: the last pass shows how far two
  // replays on the same shot differ, which is the scale for judging Orbit's difference.
  const SkidExpShot shots[] = {SkidExpShot::Chase, SkidExpShot::Orbit, SkidExpShot::Chase};
  std::vector<SkidShotPass> passes;
  for (const SkidExpShot shot : shots) {
    // This reference is good only until the next emplace_back, which may move the elements. All
    // passes are therefore built before the first replay, and the sampler below reaches its pass
    // by index.
    SkidShotPass& pass = passes.emplace_back();
    pass.shotName = VEXA_ReplayCameraDirector::ShotName(shot);
    pass.slip.assign(static_cast<std::size_t>(steps), 0.0f);
    pass.playing.assign(static_cast<std::size_t>(steps), false);
    pass.loud.assign(static_cast<std::size_t>(steps), false);
    pass.audible.assign(static_cast<std::size_t>(steps), false);
  }
  // The sampler refers to passes, a local of this coroutine. That holds because the co_await keeps
  // this coroutine suspended, and its locals alive, until the replay pass has ended.
  for (std::size_t p = 0; p < passes.size(); ++p)
    co_await ReplaySkidPass(static_cast<int>(shots[p]), probeStart, steps, dt, kSkidShotAllowance,
                            "the skid shot replay physics step",
                            [this, &passes, p](int i) { SampleSkidShot(passes[p], i); });
  platform::Debug::Log(
      ProbeLine(ClassName, "METRIC camera.skidShotComparison = " + SkidShotComparisonLine(passes, steps)), this);
  StopLeftoverReplay();
}

// ---------------------------------------------------------------------------
// Skid pacing experiment

VEXA_ReplayProbe::PacingRunSamples::PacingRunSamples(int steps)
    : raw(static_cast<std::size_t>(std::max(0, steps)) * kSkidPacingSlots, 0.0f),
      filtered(raw.size(), 0.0f),
      audible(static_cast<std::size_t>(std::max(0, steps)), false),
      valid(audible.size(), false),
      frameOf(audible.size(), -1) {}

// Sorts the steps valid in both runs by skid audibility: audible live is recorded, audible in both
// is hit, audible only in the replay is extra. The slip comparison is made for extra steps alone,
// to show whether the raw slip or just the filtered slip set them apart.
std::string VEXA_ReplayProbe::PacingLiveVs(const PacingRunSamples& live, const PacingRunSamples& replay, int steps,
                                           const std::vector<std::string>& wheelNames, float threshold, float dt,
                                           std::array<int, 5>* extraByPhase) {
  const int wheelCount = std::min(static_cast<int>(wheelNames.size()), static_cast<int>(kSkidPacingSlots));
  int recorded = 0, hit = 0, extra = 0, nearLive = 0, filteredAbove = 0;
  std::vector<int> perWheel(static_cast<std::size_t>(wheelCount), 0);
  for (int i = 0; i < steps; ++i) {
    const auto s = static_cast<std::size_t>(i);
    if (s >= live.valid.size() || s >= replay.valid.size() || !live.valid[s] || !replay.valid[s]) continue;
    if (live.audible[s]) {
      ++recorded;
      if (replay.audible[s]) ++hit;
      continue;
    }
    if (!replay.audible[s]) continue;
    ++extra;
    // Adds to whatever the caller's array already holds, so the caller has to clear it first.
    // Passing null leaves the phases uncounted.
    if (extraByPhase != nullptr) ++(*extraByPhase)[static_cast<std::size_t>(SkidPacingPhase(i, dt))];
    float largest = 0.0f;
    bool above = false;
    for (int w = 0; w < wheelCount; ++w) {
      const std::size_t at = SkidPacingAt(i, w);
      largest = std::max(largest, std::fabs(replay.raw[at] - live.raw[at]));
      // A value exactly at the threshold is not above it on either side. With a threshold of 0.25,
      // replay 0.27 against live 0.25 counts for this wheel, and 0.27 against 0.26 does not.
      if (replay.filtered[at] > threshold && !(live.filtered[at] > threshold)) {
        above = true;
        ++perWheel[static_cast<std::size_t>(w)];
      }
    }
    // The two counts are independent, so one extra step can be in both: raw slip close to live
    // while the filtered slip is over the threshold only in the replay.
    if (largest < kSkidPacingNearLive) ++nearLive;
    if (above) ++filteredAbove;
  }
  std::string wheels;
  for (int w = 0; w < wheelCount; ++w) {
    if (w > 0) wheels += " ";
    wheels += wheelNames[static_cast<std::size_t>(w)] + "=" + std::to_string(perWheel[static_cast<std::size_t>(w)]);
  }
  // The share is relative to the steps audible live, not to all steps: 5 extra against 40 recorded
  // is 12.5, and more extra than recorded gives over 100. With nothing recorded there is no base
  // to divide by, hence n/a.
  const std::string share =
      recorded < 1 ? std::string("n/a")
                   : platform::Format(static_cast<float>(extra) * 100.0f / static_cast<float>(recorded), "F1");
  return "recordedSkidSteps=" + std::to_string(recorded) + " hit=" + std::to_string(hit) +
         " extra=" + std::to_string(extra) + " (" + share +
         "%) | extra steps whose max per-wheel RAW slip differs from live by < 0.02: " + std::to_string(nearLive) +
         "; extra steps where a wheel's FILTERED TotalSlip is above the threshold in the replay but not live: " +
         std::to_string(filteredAbove) + " | per wheel (filtered above in replay, not live): " + wheels;
}

// Measures how repeatable the replay is by comparing two passes over the same frames. Steps that
// are not valid in both are skipped, yet the total printed after the slash is the full step count.
std::string VEXA_ReplayProbe::PacingReplayVsReplay(const PacingRunSamples& first, const PacingRunSamples& second,
                                                   int steps, int wheelCount) {
  const int wheels = std::min(wheelCount, static_cast<int>(kSkidPacingSlots));
  int differing = 0, identical = 0, identicalFilteredDiffers = 0;
  float largestRaw = 0.0f, largestFiltered = 0.0f;
  for (int i = 0; i < steps; ++i) {
    const auto s = static_cast<std::size_t>(i);
    if (s >= first.valid.size() || s >= second.valid.size() || !first.valid[s] || !second.valid[s]) continue;
    if (first.audible[s] != second.audible[s]) ++differing;
    float raw = 0.0f, filtered = 0.0f;
    for (int w = 0; w < wheels; ++w) {
      const std::size_t at = SkidPacingAt(i, w);
      raw = std::max(raw, std::fabs(first.raw[at] - second.raw[at]));
      filtered = std::max(filtered, std::fabs(first.filtered[at] - second.filtered[at]));
    }
    largestRaw = std::max(largestRaw, raw);
    largestFiltered = std::max(largestFiltered, filtered);
    // raw is the maximum over the wheels, so being below the limit means every compared wheel is.
    // A filtered difference on such a step does not come from that step's raw slip.
    if (raw < kSkidPacingIdenticalRaw) {
      ++identical;
      if (filtered > kSkidPacingFilteredDiffers) ++identicalFilteredDiffers;
    }
  }
  return "steps where skid audibility differs=" + std::to_string(differing) + "/" + std::to_string(steps) +
         " | max per-wheel RAW slip difference=" + platform::Format(largestRaw, "G4") +
         " max FILTERED TotalSlip difference=" + platform::Format(largestFiltered, "G4") +
         " | steps with identical raw slip (< 1e-4 on every wheel)=" + std::to_string(identical) +
         ", of which the filtered TotalSlip still differs by > 1e-3=" + std::to_string(identicalFilteredDiffers);
}

// Samples the live drive into runs[0] and two replays into runs[1] and runs[2], then reports. Both
// flags serve only for the report here, so they must match what the run's set-up applied.
platform::Coroutine VEXA_ReplayProbe::RunSkidPacingExperimentRoutine(bool fixedPacing, bool assistsOff) {
  VEXA_CarController* vehicle = car.get();
  VEXA_ReplayDirector* d = director.get();
  if (vehicle == nullptr || d == nullptr || d->Buffer() == nullptr) co_return;
  // If the set-up has already saved and replaced the capture step, the current value is the
  // replacement, so the saved one is taken for the report.
  const float savedCapture = pacingCaptureSaved ? pacingSavedCaptureDeltaTime : platform::Time::captureDeltaTime();
  CollectAudioSources();
  const auto& carWheels = vehicle->AllWheelColliders();
  probeWheels.assign(carWheels.begin(), carWheels.end());
  const float dt = d->Buffer()->StepSeconds;
  const int steps = DriveSteps(dt);
  const int wheelCount = std::min(static_cast<int>(probeWheels.size()), static_cast<int>(kSkidPacingSlots));
  // Sized once and not grown afterwards, because the sampling callbacks hold a reference to it
  // across the waits.
  std::vector<PacingRunSamples> runs(3, PacingRunSamples(steps));
  // These counters are fields and outlast a run, so they are cleared before the first step is
  // sampled.
  pacingEngaged.fill(0);
  pacingExtraByPhase.fill(0);
  pacingRun = 0;
  std::int64_t probeStart = -1;
  co_await DriveScripted(probeStart, steps, dt, kSkidPacingAllowance, [this, &runs, wheelCount](int i) {
    PacingRunSamples& live = runs[0];
    SamplePacing(live.raw, live.filtered, live.audible, live.frameOf, live.valid, i, wheelCount);
  });

  d = director.get();
  if (d == nullptr) co_return;
  // A replay that did start is also given up when the drive left no start frame, and
  // StopLeftoverReplay then ends it.
  if (const VEXA_ReplayStartResult result = d->StartReplay();
      result != VEXA_ReplayStartResult::Started || probeStart < 0) {
    Check(kSkidExpGate, false, "StartReplay refused: " + d->LastStartMessage(),
          "The experiment could not start its replay.");
    StopLeftoverReplay();
    co_return;
  }
  // pacingRun is set before each pass so that it gives the index of the run in progress. It is 0
  // during the live drive and goes to -1 once the replays are done.
  for (int r = 1; r <= 2; ++r) {
    pacingRun = r;
    co_await ReplaySkidPass(static_cast<int>(SkidExpShot::Chase), probeStart, steps, dt, kSkidPacingAllowance,
                            "the skid pacing replay physics step", [this, &runs, r, wheelCount](int i) {
                              PacingRunSamples& run = runs[static_cast<std::size_t>(r)];
                              SamplePacing(run.raw, run.filtered, run.audible, run.frameOf, run.valid, i,
                                           wheelCount);
                            });
  }
  pacingRun = -1;
  StopLeftoverReplay();
  const float threshold = SkidPacingThreshold();

  std::vector<std::string> wheelNames;
  for (int w = 0; w < wheelCount; ++w) {
    // A destroyed wheel still gets a name, which keeps the names lined up with the wheel columns
    // of the samples.
    const VEXA_WheelCollider* wheel = probeWheels[static_cast<std::size_t>(w)].get();
    wheelNames.push_back(wheel != nullptr ? wheel->gameObject().name() : std::string("null"));
  }
  vehicle = car.get();
  AddMetric("pacing.setup",
            "fixedPacing=" + platform::FormatBool(fixedPacing) + " captureDeltaTime=" +
                platform::FormatFloat(fixedPacing ? platform::Time::fixedDeltaTime() : savedCapture) +
                " fixedDeltaTime=" + platform::FormatFloat(platform::Time::fixedDeltaTime()) +
                " steps=" + std::to_string(steps) + " wheels=" + std::to_string(wheelCount) +
                " skid threshold (ground material 0 slip)=" + platform::FormatFloat(threshold) +
                " vehicle=" + (vehicle != nullptr ? vehicle->gameObject().name() : std::string("null")));
  const char* runNames[] = {"live", "replay#1", "replay#2"};
  for (std::size_t r = 0; r < runs.size(); ++r)
    AddMetric(std::string("pacing.stepsPerRenderedFrame.") + runNames[r],
              StepsPerFrame(runs[r].frameOf, runs[r].valid, steps));
  // Only the first replay is given the phase array. Passing it to the second comparison too would
  // add both replays into the same five counts.
  AddMetric("pacing.liveVsreplay#1",
            PacingLiveVs(runs[0], runs[1], steps, wheelNames, threshold, dt, &pacingExtraByPhase));
  AddMetric("pacing.liveVsreplay#2", PacingLiveVs(runs[0], runs[2], steps, wheelNames, threshold, dt, nullptr));
  const auto& phase = pacingExtraByPhase;
  // The labels follow the limits in SkidPacingPhase and are plain text, so they have to be edited
  // along with it.
  AddMetric("pacing.extraByPhase.replay#1",
            "launch(0-4 s)=" + std::to_string(phase[0]) + " steer+throttle(4-6 s)=" + std::to_string(phase[1]) +
                " handbrake(6-7 s)=" + std::to_string(phase[2]) + " brake(7-9 s)=" + std::to_string(phase[3]) +
                " cruise(9-12 s)=" + std::to_string(phase[4]) + " (no impact in this drive)");
  // Each run owns three neighbouring counters, in the order ESP, TCS, ABS. Run 2 reads elements 6,
  // 7 and 8.
  const auto engaged = [this](int run) {
    const auto at = static_cast<std::size_t>(run) * 3;
    return std::to_string(pacingEngaged[at]) + "/" + std::to_string(pacingEngaged[at + 1]) + "/" +
           std::to_string(pacingEngaged[at + 2]);
  };
  AddMetric("pacing.assistSteps", "assistsOff=" + platform::FormatBool(assistsOff) +
                                      " | steps with ESP / TCS / ABS engaged: live " + engaged(0) + ", replay#1 " +
                                      engaged(1) + ", replay#2 " + engaged(2));
  AddMetric("pacing.replay1VsReplay2", PacingReplayVsReplay(runs[1], runs[2], steps, wheelCount));
}

}  // namespace QuorvaneGames
