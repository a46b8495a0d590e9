// The audio probe's slow-motion section: with the throttle held, the player
// vehicle's engine sources are forced silent at each of the time scales 1,
// 0.2, 0.02 and 0; the sound must come back within 5 s of real time at every
// running scale, stay at exactly 0 while the clock stands still and come back
// once it runs again. The time scale and physics step go back at the
// section's end; the crash camera (disabled so that it cannot take the clock
// over) and the throttle override are left to RestoreAll.

#include <algorithm>
#include <array>
#include <string>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/probes/VEXA_AudioProbe.h"
#include "vexa/probes/VEXA_ProbeSupport.h"

namespace QuorvaneGames {

namespace {

constexpr const char* kSlowMotionSection = "RunSlowMotionSilence";
constexpr std::array<float, 4> kSlowMotionScales = {1.0f, 0.2f, 0.02f, 0.0f};
constexpr float kSlowMotionWarmUpSeconds = 6.0f;   // s of real time for the engine to become audible
constexpr float kSlowMotionRecoverSeconds = 5.0f;  // s of real time the sound has to come back
constexpr float kSlowMotionFrozenSeconds = 0.5f;   // s of real time watched at a time scale of 0

}  // namespace

platform::Coroutine VEXA_AudioProbe::RunSlowMotionSilence() {
  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr) co_return;
  const platform::Ref<VEXA_Audio> audioRef = vehicle->Audio();

  // The crash camera could take the clock over during the section.
  const std::vector<VEXA_CrashCamera*> crashCameras = platform::FindObjectsOfType<VEXA_CrashCamera>(true);
  crashCameraUnderTest = crashCameras.empty() ? platform::Ref<VEXA_CrashCamera>() : crashCameras.front();
  if (VEXA_CrashCamera* crashCamera = crashCameraUnderTest.get(); crashCamera != nullptr && crashCamera->enabled()) {
    crashCamera->SetEnabled(false);
    crashCameraDisabledByUs = true;
  }
  if (const VEXA_Engine* engine = vehicle->Engine().get(); engine != nullptr && !engine->engineRunning)
    vehicle->StartEngine();
  OverrideCarInputs(1.0f, 0.0f, 0.0f);

  bool audible = false;
  co_await PollUntil(kSlowMotionSection, kSlowMotionWarmUpSeconds, [this, &audioRef] {
    CollectEngineSources(audioRef.get());
    return LoudestVolume() > 0.0f;
  }, audible);
  CollectEngineSources(audioRef.get());
  if (engineSources_->empty()) {
    Check("audio-slowmo-skipped", true,
          "Vehicle has no instantiated engine audio sources (no engine clips assigned) \u2014 nothing to sample.");
    co_return;
  }
  if (!audible) {
    vehicle = car.get();
    Check("audio-slowmo-no-silence", false,
          "Engine never became audible during a 6 s warm-up at timeScale 1 with throttle held. sources=" +
              std::to_string(engineSources_->size()) +
              " engineRPM=" + platform::FormatFloat(vehicle != nullptr ? vehicle->engineRPM : 0.0f) +
              " throttle_V=" + platform::FormatFloat(vehicle != nullptr ? vehicle->throttleInput_V : 0.0f));
    co_return;
  }

  if (!timeScaleMutated) {
    savedTimeScale = platform::Time::timeScale();
    savedFixedDeltaTime = platform::Time::fixedDeltaTime();
    timeScaleMutated = true;
  }
  bool pass = true;
  std::string firstFailure;
  std::string perScale;
  for (const float scale : kSlowMotionScales) {
    const std::string ts = platform::FormatFloat(scale);
    platform::Time::SetTimeScale(scale);
    co_await platform::NextFrame{};
    CollectEngineSources(audioRef.get());
    ZeroEngineSources();
    const bool zeroedOk = LoudestVolume() == 0.0f;
    OverrideCarInputs(1.0f, 0.0f, 0.0f);

    // Loudness is read right after collecting the sources again.
    const auto loudest = [this, &audioRef] {
      CollectEngineSources(audioRef.get());
      return LoudestVolume();
    };
    bool scalePass = false;
    std::string failure;
    if (scale > 0.0f) {
      float peak = 0.0f;
      const double start = platform::Time::realtimeSinceStartupAsDouble();
      double recovery = 0.0;
      bool resumed = false;
      co_await PollUntil(kSlowMotionSection, kSlowMotionRecoverSeconds, [&] {
        const float now = loudest();
        peak = std::max(peak, now);
        recovery = platform::Time::realtimeSinceStartupAsDouble() - start;
        return now > 0.0f;
      }, resumed);
      scalePass = zeroedOk && resumed;
      failure = "ts=" + ts + ": zeroedOk=" + platform::FormatBool(zeroedOk) +
                " recovered=" + platform::FormatBool(resumed) + " peak=" + platform::Format(peak, "F5") +
                " \u2014 engine stayed silent for 5 s after throttle was applied at this timeScale (absorbing zero "
                "on fade-in)";
      perScale += "[ts=" + ts + " zeroed=" + platform::FormatBool(zeroedOk) +
                  " recovered=" + platform::FormatBool(resumed) +
                  " in=" + platform::Format(resumed ? recovery : 0.0, "F3") + "s] ";
    } else {
      float maxWhileFrozen = 0.0f;
      int frozenTicks = 0;
      bool watched = false;
      co_await PollUntil(kSlowMotionSection, kSlowMotionFrozenSeconds, [&] {
        maxWhileFrozen = std::max(maxWhileFrozen, loudest());
        ++frozenTicks;
        return false;
      }, watched);
      platform::Time::SetTimeScale(1.0f);
      const double start = platform::Time::realtimeSinceStartupAsDouble();
      double recovery = 0.0;
      bool resumed = false;
      co_await PollUntil(kSlowMotionSection, kSlowMotionRecoverSeconds, [&] {
        recovery = platform::Time::realtimeSinceStartupAsDouble() - start;
        return loudest() > 0.0f;
      }, resumed);
      scalePass = zeroedOk && maxWhileFrozen == 0.0f && resumed;
      failure = "ts=0: zeroedOk=" + platform::FormatBool(zeroedOk) +
                " maxWhileFrozen=" + platform::FormatFloat(maxWhileFrozen) +
                " recoveredAfterResume=" + platform::FormatBool(resumed) +
                (resumed ? std::string() : std::string(" (still silent 5 s after the clock resumed)"));
      perScale += "[ts=0 frozenTicks=" + std::to_string(frozenTicks) +
                  " maxWhileFrozen=" + platform::Format(maxWhileFrozen, "F4") +
                  " recoveredOnResume=" + platform::FormatBool(resumed) +
                  " in=" + platform::Format(resumed ? recovery : 0.0, "F3") + "s] ";
    }
    if (!scalePass) {
      pass = false;
      if (firstFailure.empty()) firstFailure = failure;
    }
  }

  if (GiveBackOnce(timeScaleMutated)) {
    platform::Time::SetTimeScale(savedTimeScale);
    platform::Time::SetFixedDeltaTime(savedFixedDeltaTime);
  }
  std::string detail =
      "semantics: recovers to audible within 5 s realtime after being forced to zero AT each timeScale (fade-in "
      "repro), not never-silent. sources=" +
      std::to_string(engineSources_->size()) + " " + perScale;
  if (!pass) detail += "| FIRST FAILURE: " + firstFailure;
  Check("audio-slowmo-no-silence", pass, std::move(detail));
}

}  // namespace QuorvaneGames
