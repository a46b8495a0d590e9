#pragma once
// Shared by the crash-camera probe's suites: the names of its checks in run
// order, and the state a run captures and must give back, read from the
// scene.

#include <string>
#include <vector>

#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/runtime/time.h"

namespace probes_test {

inline const std::vector<std::string> kCrashCamProbeChecks = {
    "crashcam-enters-crash-mode",
    "crashcam-restores-camera-mode",
    "crashcam-slows-time",
    "crashcam-scales-fixeddeltatime",
    "crashcam-restores-timescale",
    "crashcam-restores-fixeddeltatime",
    "crashcam-retrigger-during-recovery-keeps-baseline",
    "crashcam-ignores-scrape",
    "crashcam-triggers-above-threshold",
    "crashcam-cooldown-blocks-retrigger",
    "crashcam-null-vehicle-rejected",
    "crashcam-ignores-non-player-vehicle",
    "crashcam-photomode-wins",
    "crashcam-facade-trigger-works",
    "crashcam-finds-open-shot",
    "crashcam-rejects-occluded-shots",
    "crashcam-aborts-when-fully-occluded",
    "crashcam-shot-moves",
    "crashcam-shot-pushes-in",
    "crashcam-shot-stays-unoccluded",
    "crashcam-exits-on-duration",
    "crashcam-held-input-does-not-cancel",
    "crashcam-cancel-on-input",
    "crashcam-exits-on-solver-settled",
    "crashcam-clears-mixer-pitch",
    "crashcam-photomode-during-sequence-restores-timescale",
    "crashcam-photomode-during-recovery-restores-timescale",
};

// The time scale, the physics step, the crash camera's four fields, photo
// mode and the player camera's mode (-1 without a camera).
struct CrashCamGlobals {
  float timeScale, fixedDeltaTime;
  bool autoTrigger;
  float maximumDuration, minimumDuration;
  bool cancelOnInput, photoActive;
  int cameraMode;
  bool operator==(const CrashCamGlobals&) const = default;
};

inline CrashCamGlobals ReadCrashCamGlobals(const QuorvaneGames::VEXA_CrashCamera& crash,
                                           const QuorvaneGames::VEXA_Camera* camera) {
  return {platform::Time::timeScale(),
          platform::Time::fixedDeltaTime(),
          crash.autoTrigger,
          crash.maximumDuration,
          crash.minimumDuration,
          crash.cancelOnInput,
          QuorvaneGames::VEXA_PhotoMode::IsActive,
          camera != nullptr ? static_cast<int>(camera->cameraMode) : -1};
}

}  // namespace probes_test
