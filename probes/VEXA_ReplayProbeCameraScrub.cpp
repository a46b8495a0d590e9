// The replay probe's paused-scrub gate: a banked drive at full lock, then a
// paused replay on the Chase shot scrubbed through the turn. With time
// frozen only the camera's forced update on seek can move it, and its
// smoothing must run on the camera's own delta, so its heading follows the car.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

namespace {

constexpr const char* kScrubGate = "replay-camera-paused-scrub-chase";
// The drive ends on whichever budget runs out first: 4 s of game time normally, or 21 s of real
// time when the game clock advances slowly or not at all.
constexpr double kScrubDriveGameSeconds = 4.0;
constexpr double kScrubDriveRealSeconds = 21.0;
// A car turn smaller than this leaves the gate unjudged rather than failed. The not-provoked text
// spells the same number out by hand, so the two change together.
constexpr float kScrubMinCarTurn = 20.0f;  // degrees
constexpr float kScrubSettleSeconds = 0.2f;

constexpr const char* kScrubWhatFails =
    "In the default Chase shot (TPS2) a paused scrub through a turn does not turn the camera heading with the car: "
    "the camera's rotation smoothing multiplies by the scaled frame time (0 at time scale 0) instead of "
    "CameraSmoothDelta, so the camera keeps the heading it had before the seek and the car swings out of the "
    "picture. Also fails when a seek does not ask for the camera's forced update while time is frozen.";

double ScrubRealNow() { return platform::Time::realtimeSinceStartupAsDouble(); }

}  // namespace

// std::fmod keeps the sign of its first argument, so a negative yaw is lifted by one full turn:
// -90 becomes 270, and 370 becomes 10.
float VEXA_ReplayProbe::HeadingOf(platform::Quaternion rotation) {
  const float y = std::fmod(rotation.eulerAngles().y, 360.0f);
  return y < 0.0f ? y + 360.0f : y;
}

// Gives the shorter way round from a to b, positive for a rising heading; an exact half turn reads
// +180. From 350 to 10 the difference is -340, lifted to 20; from 10 to 350 it is 340, folded to
// -20. A turn of more than 180 degrees therefore reads as its shorter complement.
float VEXA_ReplayProbe::SignedHeadingChange(float a, float b) {
  float d = std::fmod(b - a, 360.0f);
  if (d < 0.0f) d += 360.0f;
  return d > 180.0f ? d - 360.0f : d;
}

// The second seek lands 0.15 s before the end, the first up to 2 s before it. A 10 s window gives
// 8.0 and 9.85; a 4 s window gives 2.6 and 3.85, because 35% of it is less than 2 s. The clamps
// keep very short windows from yielding negative times.
VEXA_ReplayProbe::PausedScrubSeeks VEXA_ReplayProbe::PausedScrubPositions(float length) {
  return {std::max(0.0f, length - std::min(0.35f * length, 2.0f)), std::max(0.0f, length - 0.15f)};
}

// Both changes are magnitudes in degrees. The turn is tested first, so a drive that barely turned
// stays unjudged even when the shot was wrong. The camera needs only half the car's turn, which
// lets one that is still easing pass: for a car turn of 40, 20 passes and 19 fails.
std::optional<bool> VEXA_ReplayProbe::JudgePausedScrub(float carChange, float cameraChange, bool inChase) {
  if (carChange < kScrubMinCarTurn) return std::nullopt;
  return cameraChange >= 0.5f * carChange && inChase;
}

platform::Coroutine VEXA_ReplayProbe::RunCameraPausedScrubGate() {
  const VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  const platform::Ref<VEXA_Camera> camRef(manager != nullptr ? manager->activePlayerCamera.get() : nullptr);
  // This raw pointer is good only until the next wait, since the scene may drop the director
  // meanwhile; it is fetched and tested again after each one that precedes its use.
  VEXA_ReplayDirector* d = director.get();
  if (d == nullptr || VEXA_ReplayDirector::IsActive() || !camRef) {
    Check(kScrubGate, false, "no director / active VEXA_Camera, or a replay is still active", kScrubWhatFails);
    co_return;
  }
  const VEXA_Camera::TPSMode savedTpsMode = camRef->tPSMode;
  camRef->tPSMode = VEXA_Camera::TPSMode::TPS2;
  // Looks the camera up when called, so it does nothing if the camera has gone. The captured
  // reference stays valid across waits because camRef lives in the coroutine's own frame.
  const auto giveBackChaseStyle = [&camRef, savedTpsMode] {
    if (VEXA_Camera* cam = camRef.get()) cam->tPSMode = savedTpsMode;
  };
  if (t12HomeValid) {
    PlaceBody(car.get(), t12HomePosition, t12HomeRotation);
    co_await waitFixed;
  }

  AcquireDriveControl();
  const double driveStart = platform::Time::timeAsDouble();
  const double driveReal = ScrubRealNow();
  while (platform::Time::timeAsDouble() - driveStart < kScrubDriveGameSeconds &&
         ScrubRealNow() - driveReal < kScrubDriveRealSeconds) {
    // The inputs are handed over anew for each physics step until one of the two budgets is spent.
    HandOverInputs(0.7f, 0.0f, 1.0f, 0.0f);
    co_await waitFixed;
  }
  ReleaseControl();
  co_await platform::NextFrame{};

  d = director.get();
  if (d == nullptr) {
    giveBackChaseStyle();
    co_return;
  }
  const VEXA_ReplayStartResult result = d->StartReplay();
  if (result != VEXA_ReplayStartResult::Started) {
    // A refused start is a fault of the replay, not a drive too short to judge.
    Check(kScrubGate, false,
          std::string("StartReplay=") + VEXA_ReplayStartResultName(result) + " '" + d->LastStartMessage() +
              "' \u2014 the banked drive did not yield a >=1 s window",
          kScrubWhatFails);
    giveBackChaseStyle();
    co_return;
  }
  d->SelectShot(VEXA_ReplayDirector::ReplayShot::Chase);
  co_await platform::NextFrame{};

  d = director.get();
  if (d == nullptr || !camRef) co_return;  // RestoreAll ends the replay
  // Sampled before the pause, one frame after the shot was picked. The director's active shot and
  // the camera's own mode must agree, or the verdict fails even if the headings match.
  const bool inChase = d->ActiveShot() == VEXA_ReplayDirector::ReplayShot::Chase &&
                       camRef->cameraMode == VEXA_Camera::CameraMode::TPS;
  // Pausing comes before both seeks, so playback adds nothing to the turn measured between the two
  // samples.
  d->SetPaused(true);
  const float length = d->TimelineLength();
  const PausedScrubSeeks seeks = PausedScrubPositions(length);
  d->Seek(seeks.first);
  co_await WaitUnscaled(kScrubSettleSeconds);

  d = director.get();
  if (d == nullptr || !camRef || !car) co_return;
  // The first pair of headings is the reference and has to be read before the second seek moves
  // the car on.
  const float carYaw1 = HeadingOf(car->transform().rotation());
  const float camYaw1 = HeadingOf(camRef->transform().rotation());
  d->Seek(seeks.second);
  co_await WaitUnscaled(kScrubSettleSeconds);

  d = director.get();
  if (d == nullptr || !camRef || !car) co_return;
  const float carYaw2 = HeadingOf(car->transform().rotation());
  const float camYaw2 = HeadingOf(camRef->transform().rotation());
  // The replay is ended and given a frame before the car is put home, so that the home pose is
  // written after the replay has let go.
  d->StopReplay();
  co_await platform::NextFrame{};

  if (t12HomeValid) PlaceBody(car.get(), t12HomePosition, t12HomeRotation);
  giveBackChaseStyle();
  const float carChange = std::fabs(SignedHeadingChange(carYaw1, carYaw2));
  const float camChange = std::fabs(SignedHeadingChange(camYaw1, camYaw2));
  const std::string measured =
      "inChase=" + platform::FormatBool(inChase) + " window=" + platform::Format(length, "F2") + "s seek " +
      platform::Format(seeks.first, "F1") + "->" + platform::Format(seeks.second, "F1") + "s carYaw " +
      platform::Format(carYaw1, "F1") + " -> " + platform::Format(carYaw2, "F1") + " (delta " +
      platform::Format(carChange, "F1") + ") camYaw " + platform::Format(camYaw1, "F1") + " -> " +
      platform::Format(camYaw2, "F1") + " (delta " + platform::Format(camChange, "F1") + ")";
  // No value means the drive did not provoke the case, which is reported apart from a pass or a
  // failure.
  const std::optional<bool> verdict = JudgePausedScrub(carChange, camChange, inChase);
  if (!verdict)
    CheckNotProvoked(kScrubGate,
                     "NOT PROVOKED (heading change " + platform::Format(carChange, "F1") + " deg < 20): " + measured,
                     kScrubWhatFails);
  else
    Check(kScrubGate, *verdict, measured, kScrubWhatFails);
}

}  // namespace QuorvaneGames
