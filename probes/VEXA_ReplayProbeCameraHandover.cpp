// The replay probe's camera hand-over gates on the camera drive's clip: the
// clip played on its own buffer (trackside plan, focus and crash slow motion
// on the clip's data), and the trackside shot over a stretch a shell of
// cubes hides from every trackside position (TV stands in with Chase there,
// comes back where the plan has a position, and Auto leaves it).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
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
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayClip.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"

namespace QuorvaneGames {

namespace {

using HandoverShot = VEXA_ReplayDirector::ReplayShot;
using HandoverMode = VEXA_Camera::CameraMode;

// The clip gate reports under two names: this one takes the verdict on buffer, plan and focus, and
// the next one the crash slow motion. Exits before the clip plays report only under
// kHandoverClipGate.
constexpr const char* kHandoverClipFocusGate = "replay-camera-clip-mode-buffer-plan-focus";
constexpr const char* kHandoverClipGate = "replay-camera-clip-mode";
constexpr const char* kHandoverTvGate = "replay-camera-tv-handover";
// Both limits count real seconds, not timeline seconds, so a replay that slows down or stalls
// still lets the waiting loops end.
constexpr double kHandoverSlowMoRealSeconds = 6.0, kHandoverAutoRealSeconds = 8.0;
// Distance of the held pose from the player car's first recorded frame. The shell goes up around
// that pose, and the stretch containing that frame is the one expected to lose its position.
constexpr float kHandoverHeldSeconds = 1.5f;

constexpr const char* kHandoverClipWhatFails =
    "The camera director assumes the director's own recording buffer / capture instead of the active ones a saved "
    "clip swaps in (TV segments planned on the wrong frames, poses read from the wrong buffer, slots of the "
    "recording rather than the clip), or clip timeline impacts (flagged damaging, no snapshot ids) never reach the "
    "crash slow motion.";
constexpr const char* kHandoverTvWhatFails =
    "The TV shot shows a stretch its plan has no position for from another stretch's position (the nearest valid "
    "segment) \u2014 a camera hundreds of metres away behind walls; a hand-picked TV does not stand in with Chase "
    "there or does not return to TV afterwards; or an Auto TV shot stays on screen after its stretch has no view. "
    "Also fails when the shell does not empty the first stretch (provocation).";

// The shell's walls and roof: local position and scale (m).
struct HandoverShellCube {
  platform::Vector3 position, scale;
};
// The walls stand 4.5 m out and are 9.5 m long, so each reaches 4.75 m to both sides and the
// corners close without a gap. They run from 1 m below the root to 5 m above it, where the roof,
// spanning 4.75 to 5.25 m, overlaps their top edge.
constexpr std::array<HandoverShellCube, 5> kHandoverShellCubes = {{
    {{4.5f, 2.0f, 0.0f}, {0.5f, 6.0f, 9.5f}},
    {{-4.5f, 2.0f, 0.0f}, {0.5f, 6.0f, 9.5f}},
    {{0.0f, 2.0f, 4.5f}, {9.5f, 6.0f, 0.5f}},
    {{0.0f, 2.0f, -4.5f}, {9.5f, 6.0f, 0.5f}},
    {{0.0f, 5.0f, 0.0f}, {9.5f, 0.5f, 9.5f}},
}};

double HandoverRealNow() { return platform::Time::realtimeSinceStartupAsDouble(); }

std::string HandoverShotName(HandoverShot shot) { return VEXA_ReplayCameraDirector::ShotName(shot); }

// Null when there is no scene manager or no active player camera. The clip gate then sees no
// target vehicle, and the TV gate fails at once.
VEXA_Camera* HandoverPlayerCamera() {
  const VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  return manager != nullptr ? manager->activePlayerCamera.get() : nullptr;
}

// The five cubes around `position`, turned to the flat part of `forward`.
platform::GameObject* HandoverBuildShell(platform::Vector3 position, platform::Vector3 forward) {
  // One root carries the five cubes, so placing or destroying it handles the whole shell. The TV
  // gate keeps the root in cameraShell and destroys it before giving its verdict.
  platform::GameObject* shell = platform::GameObject::Create(VEXA_ReplayProbe::CameraTvShellName);
  for (const HandoverShellCube& c : kHandoverShellCubes) {
    platform::GameObject* cube = platform::GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
    cube->transform().SetParent(&shell->transform(), false);
    // Set after parenting, so the table's numbers count from the root. The root itself moves last
    // and takes the cubes with it.
    cube->transform().SetLocalPosition(c.position);
    cube->transform().SetLocalScale(c.scale);
  }
  // Dropping the height keeps the walls upright when the recorded car is pitched: a forward of
  // (0.6, 0.8, 0) becomes (0.6, 0, 0) and then (1, 0, 0).
  forward.y = 0.0f;
  // A car pointing straight up or down leaves almost nothing after flattening, and such a vector
  // gives no heading, so the shell stays unturned.
  const platform::Quaternion turn = forward.magnitude() <= 0.00001f
                                        ? platform::Quaternion::identity()
                                        : platform::Quaternion::LookRotation(forward.normalized(), platform::Vector3::up());
  shell->transform().SetPositionAndRotation(position, turn);
  return shell;
}

}  // namespace

// Works through one replay in order: the plan is judged right after the start, the focus is
// stepped forward and back while paused at 80 % of the timeline, and then the first impact is
// played. The director is read again after each wait, because it can disappear while the coroutine
// is suspended. In that case the routine ends without a verdict.
platform::Coroutine VEXA_ReplayProbe::RunCameraClipModeGate() {
  VEXA_ReplayDirector* d = director.get();
  // A shared copy keeps the clip alive over the waits even if the cameraClip member is reset
  // meanwhile.
  const std::shared_ptr<VEXA_ReplayClip> clip = cameraClip;
  if (d == nullptr || VEXA_ReplayDirector::IsActive() || clip == nullptr) {
    Check(kHandoverClipGate, false, "no director, a replay still active, or no clip captured from the camera drive",
          kHandoverClipWhatFails);
    co_return;
  }
  // Must be read before PlayClip: the later comparison with the buffer in use shows whether the
  // clip brought its own.
  const VEXA_ReplayBuffer* recordingBuffer = d->Buffer();
  const VEXA_ReplayStartResult result = d->PlayClip(*clip);
  const bool started = result == VEXA_ReplayStartResult::Started;
  if (!started) {
    Check(kHandoverClipGate, false,
          std::string("PlayClip=") + VEXA_ReplayStartResultName(result) + " '" + d->LastStartMessage() + "'",
          kHandoverClipWhatFails);
    co_return;
  }
  const bool clipBuffer = d->IsPlayingClip() && d->Buffer() != recordingBuffer;
  std::string planDetail;
  // Judged before FocusNext moves the focus, so plan and focus car belong together. The temporary
  // view lives until the end of this statement, long enough for the call.
  const bool planOk = EvaluateTvPlan(*DirectorTvPlan(d), planDetail);
  // Paused first, so the playhead stays where the seek puts it while the focus changes. On a 20 s
  // timeline that is 16 s.
  d->SetPaused(true);
  d->Seek(0.8f * d->TimelineLength());
  co_await platform::NextFrame{};

  d = director.get();
  if (d == nullptr) co_return;  // the scene took the director away; RestoreAll ends the replay
  const VEXA_ReplayCapture* capture = d->Capture();
  // Stays -1 without a second car or a capture. A negative slot means there is no second car to
  // step to, and focusOk then passes.
  const int secondSlot = cameraSecondCar && capture != nullptr ? capture->SlotOf(cameraSecondCar.get()) : -1;
  const platform::Ref<VEXA_CarController> focusBefore = d->FocusVehicle();
  d->FocusNext();
  co_await platform::NextFrame{};

  d = director.get();
  if (d == nullptr) co_return;
  const platform::Ref<VEXA_CarController> focusNext = d->FocusVehicle();
  // A missing camera or target is not on the next car. The next car is the
  // second car, or a recorded car of the scene's own slotted between the two.
  const VEXA_Camera* cam = HandoverPlayerCamera();
  const VEXA_CarController* target = cam != nullptr ? cam->TargetVehicle() : nullptr;
  const VEXA_CarController* next = focusNext.get();
  capture = d->Capture();
  // With the second car in slot 2, a different car in slot 1 is accepted as next, since 1 lies
  // before 2. One in slot 3 is not, and neither is the car that already had the focus.
  const bool nextIsSecond =
      next != nullptr && (next == cameraSecondCar.get() ||
                          (next != focusBefore.get() && capture != nullptr && capture->SlotOf(next) >= 0 &&
                           capture->SlotOf(next) < secondSlot));
  // It is not enough that the director names the next car: the camera's target must be that same
  // car.
  const bool focusOk = secondSlot < 0 || (nextIsSecond && target == next);
  // Steps back from the car FocusNext chose before the impact part begins.
  d->FocusPrevious();
  co_await platform::NextFrame{};

  d = director.get();
  if (d == nullptr) co_return;
  const int impacts = d->ImpactCount();
  bool slowed = false;
  // Read here so that the detail text has a shot to name even when there is no impact to play.
  HandoverShot shotDuring = d->ActiveShot();
  if (impacts == 0) {
    d->StopReplay();
    co_await platform::NextFrame{};
  } else {
    // The pick is left to the director, because the check below expects the active shot to turn to
    // Impact by itself.
    d->SelectShot(HandoverShot::Auto);
    d->SetPlaybackSpeed(1.0f);
    // Leaves 1.6 s of run-up: an impact at 5.0 s starts playback at 3.4 s, and one at 1.0 s starts
    // it at 0 instead of a negative time.
    d->Seek(std::max(0.0f, d->ImpactTime(0) - 1.6f));
    d->SetPaused(false);
    const double realStart = HandoverRealNow();
    // The director is fetched and tested for null first, which the later conditions rely on. The
    // loop ends on slow motion, on a pause or after six real seconds; only the flag read below
    // tells which of them it was.
    while ((d = director.get()) != nullptr && !d->IsCrashSlowMoActive() && !d->IsPaused() &&
           HandoverRealNow() - realStart < kHandoverSlowMoRealSeconds)
      co_await platform::NextFrame{};
    if (d == nullptr) co_return;
    // Read at once, while the shot is read one frame later, so the camera has a frame to change
    // over.
    slowed = d->IsCrashSlowMoActive();
    co_await platform::NextFrame{};
    d = director.get();
    if (d == nullptr) co_return;
    shotDuring = d->ActiveShot();
    d->StopReplay();
    co_await platform::NextFrame{};
  }

  const std::string detail =
      std::string("result=") + VEXA_ReplayStartResultName(result) +
      " playingClipOnItsOwnBuffer=" + platform::FormatBool(clipBuffer) + " | plan: " + planDetail + " | focus " +
      CarNameOrNull(focusBefore.get()) + " -> " + CarNameOrNull(focusNext.get()) + " (clip second-car slot " +
      std::to_string(secondSlot) + ") ok=" + platform::FormatBool(focusOk) +
      " | clip timeline impacts=" + std::to_string(impacts) + " slowMoTriggered=" + platform::FormatBool(slowed) +
      " shot=" + HandoverShotName(shotDuring);
  Check(kHandoverClipFocusGate, focusOk && planOk && clipBuffer && started, detail, kHandoverClipWhatFails);
  // Without an impact in the clip, slow motion had nothing to react to, so the gate is reported as
  // not provoked instead of passed or failed.
  if (impacts != 0)
    Check(kHandoverClipGate, slowed && shotDuring == HandoverShot::Impact, detail, kHandoverClipWhatFails);
  else
    CheckNotProvoked(kHandoverClipGate, "NOT PROVOKED (the clip's recording drive never landed an impact): " + detail,
                     kHandoverClipWhatFails);
}

// Finds a stretch without a trackside position and a later one with a position, then moves between
// them with TV picked by hand and again under Auto. With buildShell false nothing is put in the
// way, and the gate passes only if the scene itself leaves the first stretch without a position.
platform::Coroutine VEXA_ReplayProbe::RunCameraTvHandoverGate(bool buildShell) {
  VEXA_ReplayDirector* d = director.get();
  const std::shared_ptr<VEXA_ReplayClip> clip = cameraClip;
  if (d == nullptr || VEXA_ReplayDirector::IsActive() || clip == nullptr) {
    Check(kHandoverTvGate, false, "no director, a replay still active, or no clip", kHandoverTvWhatFails);
    co_return;
  }
  const platform::Ref<VEXA_Camera> camRef(HandoverPlayerCamera());
  if (!camRef) {
    Check(kHandoverTvGate, false, "no active VEXA_Camera", kHandoverTvWhatFails);
    co_return;
  }
  const VEXA_CarController* vehicle = car.get();
  // The clip knows its cars by name, so the player car is looked up that way. A missing car and an
  // unknown name both give end() and share the failure below.
  const auto named = vehicle != nullptr
                         ? std::find(clip->vehicleNames.begin(), clip->vehicleNames.end(), vehicle->gameObject().name())
                         : clip->vehicleNames.end();
  if (named == clip->vehicleNames.end()) {
    Check(kHandoverTvGate, false, "the player car is not in the camera clip", kHandoverTvWhatFails);
    co_return;
  }
  // The position in the name list is also the car's index in vehicleFirstFrame and its place
  // within each frame's group of rows.
  const auto v = static_cast<std::size_t>(named - clip->vehicleNames.begin());
  const std::int64_t first = v < clip->vehicleFirstFrame.size() ? clip->vehicleFirstFrame[v] : 0;
  // At a step of 0.02 s, 1.5 s become 75 frames. A step of zero gives no offset, which avoids
  // dividing by it.
  const std::int64_t offset =
      clip->fixedDeltaTime > 0.0f ? static_cast<std::int64_t>(std::nearbyint(kHandoverHeldSeconds / clip->fixedDeltaTime))
                                  : 0;
  const std::int64_t heldFrame = first + offset;
  const auto vehicles = static_cast<std::int64_t>(clip->VehicleCount());
  // Rows are stored frame by frame with one row per car: frame 75 of a two-car clip, second car,
  // is row 75 * 2 + 1 = 151. Only the row is clamped to the clip; heldFrame keeps its value for
  // the comparisons with the plan.
  const std::int64_t heldRow =
      std::clamp<std::int64_t>(heldFrame, 0, std::max<std::int64_t>(clip->frameCount - 1, 0)) * vehicles +
      static_cast<std::int64_t>(v);
  VEXA_ReplayVehicleFrame held;
  if (heldRow >= 0 && static_cast<std::size_t>(heldRow) < clip->vehicleFrames.size())
    held = clip->vehicleFrames[static_cast<std::size_t>(heldRow)];

  if (buildShell) {
    // The shell has to stand before PlayClip, since the plan is read straight after it, and the
    // wait lets physics take in the new cubes. A member holds the shell, so it can still be found
    // after an early exit.
    cameraShell = HandoverBuildShell(held.position, held.rotation * platform::Vector3::forward());
    co_await waitFixed;
  }

  d = director.get();
  if (d == nullptr) co_return;
  const VEXA_ReplayStartResult result = d->PlayClip(*clip);
  const bool started = result == VEXA_ReplayStartResult::Started;
  bool firstEmpty = false;
  int laterValid = -1;
  float laterSeconds = 0.0f, heldSeconds = 0.0f;
  if (started) {
    const auto plan = DirectorTvPlan(d);
    const float step = d->Buffer() != nullptr ? d->Buffer()->StepSeconds : 0.0f;
    const std::int64_t windowStart = plan->WindowStart();
    bool containing = false;
    for (int index = 0; index < plan->PlannedSegments(); ++index) {
      TvSegment s;
      if (!plan->Segment(index, s)) continue;
      // The first segment holding the frame decides, so a neighbour sharing the boundary frame
      // cannot overrule it. If no segment holds it, firstEmpty stays false and the gate counts as
      // unprovoked.
      if (!containing && s.startFrame <= heldFrame && heldFrame <= s.endFrame) {
        containing = true;
        firstEmpty = !s.valid;
      }
      // Takes the earliest positioned segment that starts after the held frame. Its anchor becomes
      // a timeline time: anchor 400 in a window from 100 at 0.02 s per frame is 6.0 s.
      if (laterValid < 0 && s.valid && s.startFrame > heldFrame) {
        laterValid = index;
        laterSeconds = step * static_cast<float>(s.anchorFrame - windowStart);
      }
    }
    heldSeconds = step * static_cast<float>(heldFrame - windowStart);
  }

  // These starting values fail the verdict if the steps below are skipped: Auto is neither the
  // Chase nor the TV expected, and autoAfterMove begins as TV, the one shot autoRight rejects.
  HandoverShot manualOnEmpty = HandoverShot::Auto, manualSelected = HandoverShot::Auto;
  HandoverShot manualOnValid = HandoverShot::Auto, autoAfterMove = HandoverShot::TV;
  HandoverMode manualModeOnEmpty = HandoverMode::TPS, manualModeOnValid = HandoverMode::TPS;
  bool autoReachedTv = false;
  // Looks the camera up on each call, as it may vanish between waits. The fallback TPS cannot pass
  // for the REPLAY mode required over the positioned stretch.
  const auto modeNow = [&camRef](HandoverMode fallback) {
    const VEXA_Camera* cam = camRef.get();
    return cam != nullptr ? cam->cameraMode : fallback;
  };
  if (started && firstEmpty && laterValid >= 0) {
    d->SetPaused(true);
    d->Seek(heldSeconds);
    d->SelectShot(HandoverShot::TV);
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};
    if ((d = director.get()) == nullptr) co_return;
    manualOnEmpty = d->ActiveShot();
    manualModeOnEmpty = modeNow(HandoverMode::TPS);
    // The selection must still say TV while Chase is on screen, which shows that Chase only stands
    // in and does not replace the pick.
    manualSelected = d->SelectedShot();

    // TV is not selected again here: it has to come back by itself once the playhead reaches a
    // stretch with a position.
    d->Seek(laterSeconds);
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};
    if ((d = director.get()) == nullptr) co_return;
    manualOnValid = d->ActiveShot();
    manualModeOnValid = modeNow(HandoverMode::TPS);

    // Saved before the change, and the flag marks the saved value as valid for the restore. Crash
    // slow motion is off during the Auto part so that an impact does not take over playback.
    cameraSavedSlowMo = d->slowMoOnCrashes;
    cameraSlowMoOverridden = true;
    d->slowMoOnCrashes = false;
    d->SetPlaybackSpeed(1.0f);
    d->SelectShot(HandoverShot::Auto);
    d->Seek(laterSeconds - 0.5f);
    d->SetPaused(false);
    const double realStart = HandoverRealNow();
    while ((d = director.get()) != nullptr && d->ActiveShot() != HandoverShot::TV &&
           HandoverRealNow() - realStart < kHandoverAutoRealSeconds) {
      // Keeps Auto on a two-second piece around the anchor: with the anchor at 6.0 s it replays
      // 5.5 to 7.5 s until TV appears or the time limit runs out. A pause also sends it back.
      if (d->IsPaused() || d->TimelinePosition() > laterSeconds + 1.5f) {
        d->Seek(laterSeconds - 0.5f);
        d->SetPaused(false);
      }
      co_await platform::NextFrame{};
    }
    if (d == nullptr) co_return;
    // The loop also ends on its time limit, so the shot is checked again here.
    autoReachedTv = d->ActiveShot() == HandoverShot::TV;

    d->SetPaused(true);
    // Still under Auto, the paused playhead jumps into the stretch without a position; TV must
    // leave the screen although no playback time passes.
    d->Seek(heldSeconds);
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};
    if ((d = director.get()) == nullptr) co_return;
    autoAfterMove = d->ActiveShot();
  }

  // Reached also when the clip did not start or the plan was not as needed, so each piece is
  // undone only if it is there.
  d = director.get();
  if (VEXA_ReplayDirector::IsActive() && d != nullptr) d->StopReplay();
  if (cameraSlowMoOverridden && d != nullptr) {
    d->slowMoOnCrashes = cameraSavedSlowMo;
    cameraSlowMoOverridden = false;
  }
  if (platform::GameObject* shell = cameraShell.get()) platform::Destroy(shell);
  cameraShell = nullptr;
  co_await platform::NextFrame{};

  // Unlike the clip gate's impact part, a missing provocation fails this gate, since the shell was
  // meant to bring it about.
  const bool provoked = started && firstEmpty && laterValid >= 0;
  const bool manualRight = manualOnEmpty == HandoverShot::Chase && manualModeOnEmpty == HandoverMode::TPS &&
                           manualSelected == HandoverShot::TV && manualOnValid == HandoverShot::TV &&
                           manualModeOnValid == HandoverMode::REPLAY;
  // Which shot Auto moves to is left open; it only has to be something other than TV.
  const bool autoRight = autoReachedTv && autoAfterMove != HandoverShot::TV;
  Check(kHandoverTvGate, provoked && manualRight && autoRight,
        std::string("PlayClip=") + VEXA_ReplayStartResultName(result) + " shell around the held pose at (" +
            platform::Format(held.position.x, "F1") + ", " + platform::Format(held.position.y, "F1") + ", " +
            platform::Format(held.position.z, "F1") + ") | plan: stretch at " + platform::Format(heldSeconds, "F2") +
            " s has a position=" + platform::FormatBool(!firstEmpty) + " next stretch with one=#" +
            std::to_string(laterValid) + " (anchor " + platform::Format(laterSeconds, "F2") +
            " s) | hand-picked TV: over the empty stretch active=" + HandoverShotName(manualOnEmpty) +
            " mode=" + VEXA_Camera::ModeName(manualModeOnEmpty) + " selected=" + HandoverShotName(manualSelected) +
            "; over the next stretch active=" + HandoverShotName(manualOnValid) +
            " mode=" + VEXA_Camera::ModeName(manualModeOnValid) +
            " | Auto: reached TV=" + platform::FormatBool(autoReachedTv) +
            " after moving into the empty stretch (paused) active=" + HandoverShotName(autoAfterMove),
        kHandoverTvWhatFails);
}

}  // namespace QuorvaneGames
