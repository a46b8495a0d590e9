// The replay probe's rewind experiment: the scripted drive recorded as the
// playback section drives it, then the end of its replay rewound twice, once
// with the car's assists as authored and once with ESP off. Each rewind
// records per wheel how often the replayed wheel turns against its live
// direction and the mean torques and wheel speed it saw, and how often ESP
// and ABS engaged; the figures are for a person comparing the two rewinds.
//
// ESP is held off only during the second rewind; the authored switch is kept
// in a marked field meanwhile, so RestoreAll gives it back however the run ends.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

constexpr const char* kRewindExperimentGate = "experiment-start";
constexpr const char* kRewindExperimentWhatFails = "StartReplay refused.";
constexpr float kRewindExperimentTimeout = 20.0f;  // s of real time one rewind log may take

std::string RewindExperimentMean(double sum, int samples) {
  return platform::Format(sum / static_cast<double>(std::max(1, samples)), "F1");
}

// Seeks the running replay to the drive's last recorded frame.
void RewindExperimentSeekToEnd(VEXA_ReplayDirector* d, std::int64_t lastFrame, float dt) {
  const VEXA_ReplayPlayback* playback = d != nullptr ? d->Playback() : nullptr;
  if (playback == nullptr) return;
  d->Seek(dt * static_cast<float>(lastFrame - playback->WindowStart()));
}

}  // namespace

platform::Coroutine VEXA_ReplayProbe::RunRewindExperimentRoutine() {
  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr) co_return;
  platform::Debug::Log(ProbeLine(ClassName, "rewind experiment on '" + vehicle->gameObject().name() +
                                                "' drivetrain=" + DescribeDrivetrain(vehicle)),
                       this);
  VEXA_ReplayDirector* d = director.get();
  if (d == nullptr || d->Buffer() == nullptr) {
    Check(kRewindExperimentGate, false, "no director / buffer", kRewindExperimentWhatFails);
    co_return;
  }
  const auto& wheels = vehicle->AllWheelColliders();
  probeWheels.assign(wheels.begin(), wheels.end());
  const float dt = d->Buffer()->StepSeconds;
  const int steps = DriveSteps(dt);
  Track live(steps);
  std::int64_t probeStart = -1;
  co_await DriveScriptedLive(live, probeStart, steps, dt);

  d = director.get();
  vehicle = car.get();
  if (d == nullptr || vehicle == nullptr) co_return;
  const VEXA_ReplayStartResult result = d->StartReplay();
  if (result != VEXA_ReplayStartResult::Started || d->Playback() == nullptr) {
    Check(kRewindExperimentGate, false,
          std::string("result=") + VEXA_ReplayStartResultName(result) + " '" + d->LastStartMessage() + "'",
          kRewindExperimentWhatFails);
    StopLeftoverReplay();
    co_return;
  }

  const platform::Ref<VEXA_Stability> stability = vehicle->GetComponentInChildren<VEXA_Stability>(true);
  const std::int64_t lastFrame = probeStart + steps - 1;
  RewindExperimentSeekToEnd(d, lastFrame, dt);
  co_await RewindLog("assistsAsAuthored", live, probeStart, steps, stability);

  const bool authoredEsp = stability && stability->ESP;
  if (VEXA_Stability* held = stability.get()) {
    rewindSavedEsp = authoredEsp;
    rewindEspChanged = held;
    held->ESP = false;
  }
  RewindExperimentSeekToEnd(director.get(), lastFrame, dt);
  co_await RewindLog("espOff", live, probeStart, steps, stability);

  if (VEXA_Stability* held = rewindEspChanged.get()) held->ESP = authoredEsp;
  rewindEspChanged = nullptr;
  const VEXA_Stability* now = stability.get();
  AddMetric("rewind.stability",
            now == nullptr ? std::string("no VEXA_Stability")
                           : "authored ESP=" + platform::FormatBool(authoredEsp) +
                                 " ABS=" + platform::FormatBool(now->ABS) + " TCS=" + platform::FormatBool(now->TCS) +
                                 "; ESP restored to " + platform::FormatBool(now->ESP));
  StopLeftoverReplay();
}

platform::Coroutine VEXA_ReplayProbe::RewindLog(std::string label, const Track& live, std::int64_t probeStart,
                                                int steps, platform::Ref<VEXA_Stability> stability) {
  if (VEXA_ReplayDirector* d = director.get(); d != nullptr && VEXA_ReplayDirector::IsActive()) {
    d->SetPaused(false);
    d->SetRewinding(true);
  }
  RewindCount count;
  RewindTally tally;
  tally.stability = std::move(stability);
  rewindWheelCounted.fill(0);
  rewindWheelFlipped.fill(0);
  const int judged = std::min(static_cast<int>(probeWheels.size()), static_cast<int>(rewindWheelCounted.size()));
  co_await RunReplaySteps(RewindSampler(live, probeStart, steps, judged, count, &tally), kRewindExperimentGate,
                          "the rewind experiment physics step", kRewindExperimentTimeout);
  if (VEXA_ReplayDirector* rewinding = director.get()) rewinding->SetRewinding(false);

  for (int j = 0; j < judged; ++j) {
    const auto at = static_cast<std::size_t>(j);
    const VEXA_WheelCollider* wheel = probeWheels[at].get();
    const VEXA_Axle* axle = wheel != nullptr ? wheel->connectedAxle.get() : nullptr;
    AddMetric("rewind." + label + ".wheel" + std::to_string(j),
              (wheel != nullptr ? wheel->gameObject().name() : std::string("null")) +
                  (axle != nullptr && axle->isPower ? "(driven)" : "(free)") +
                  " flip=" + std::to_string(rewindWheelFlipped[at]) + "/" + std::to_string(rewindWheelCounted[at]) +
                  " meanBrakeTorque=" + RewindExperimentMean(tally.brakeTorque[at], tally.samples) +
                  "Nm meanMotorTorque=" + RewindExperimentMean(tally.motorTorque[at], tally.samples) +
                  "Nm mean|rpm|=" + RewindExperimentMean(tally.absRpm[at], tally.samples));
  }
  AddMetric("rewind." + label + ".assists", "samples=" + std::to_string(tally.samples) +
                                                " ESPEngaged=" + std::to_string(tally.espSteps) +
                                                " ABSEngaged=" + std::to_string(tally.absSteps));
}

}  // namespace QuorvaneGames
