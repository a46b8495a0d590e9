// The replay probe's crash slow-motion gates, run inside the camera
// section's replay: slow motion belongs to the Auto shot alone, begins within
// the lead before the first timeline impact on the Impact shot with the
// impact's car in focus, ends after the tail with speed, focus and shot given
// back, and composes with pause, photo mode, playback speed, rewinding and
// seeking. The replay is left running, paused, on Auto at speed 1.

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/cameras/VEXA_ShotScoring.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"

namespace QuorvaneGames {

namespace {

using SlowShot = VEXA_ReplayDirector::ReplayShot;

// The early exits and the two final reports use the same gate names and failure texts, so a gate
// keeps its identity whichever way the run ends.
constexpr const char* kSlowMoGate = "replay-camera-crash-slowmo";
constexpr const char* kSlowMoCompositionGate = "replay-camera-slowmo-composition";
// Collider overlap within this distance of the Impact camera counts as the camera being inside
// geometry.
constexpr float kSlowMoInsideRadius = 0.25f;  // m
// Field of view expected while the Impact shot is on screen, compared with a tolerance of 0.01.
constexpr float kSlowMoImpactFov = 30.0f;

constexpr const char* kSlowMoWhatFails =
    "Auto does not cut to Impact, focus the impact's car or slow the replay 1.5 s before a timeline impact; the "
    "Impact camera sits inside geometry or cannot be seen from the car; the slowed time scale is not "
    "crashSlowMoScale x the user speed; the slow motion does not end 1 s after the impact with the user speed, the "
    "previous focus and the previous shot given back; a shot chosen by hand still slows the replay (slow motion "
    "belongs to the Auto shot only); or a crash that has slowed once is never slowed again after a seek back made "
    "while a hand-picked shot was on screen.";
constexpr const char* kSlowMoCompositionWhatFails =
    "Crash slow motion does not compose with the director's time control: pausing does not give a time scale of 0 "
    "or loses the slow motion; the director writes the time scale while photo mode owns it, or does not apply its "
    "own value again when photo mode ends (also when photo mode was entered while paused); a speed below 1 is "
    "multiplied by crashSlowMoScale instead of ending the slow motion; rewinding keeps the slow motion; or one "
    "impact slows the replay twice.";

// The loop limits use real time because the tested code changes the time scale. A limit in scaled
// time would stretch during slow motion and would not run out at all at scale 0.
double SlowMoRealNow() { return platform::Time::realtimeSinceStartupAsDouble(); }
// Reads the engine's global scale rather than a value the director reports, so a director that
// believes it has slowed the replay but did not write the scale is noticed.
float SlowMoScale() { return platform::Time::timeScale(); }
bool SlowMoNear(float a, float b) { return std::fabs(a - b) < 0.0001f; }
std::string SlowMoFlag(bool v) { return platform::FormatBool(v); }
std::string SlowMoNumber(float v) { return platform::FormatFloat(v); }
std::string SlowMoName(SlowShot shot) { return VEXA_ReplayCameraDirector::ShotName(shot); }

// Waits in frames, not seconds, so it also finishes while the replay is paused at time scale 0. A
// count of 0 returns without waiting.
platform::Coroutine SlowMoFrames(int frames) {
  for (int i = 0; i < frames; ++i) co_await platform::NextFrame{};
}

// An impact early in the timeline would give a negative target: with the impact at 1.0 s, a seek
// to 1.6 s before it asks for -0.6 and goes to 0 instead.
void SlowMoSeek(VEXA_ReplayDirector& d, float seconds) { d.Seek(std::max(0.0f, seconds)); }

// Playing, not rewinding, at speed 1 or more, on a crash slow motion.
bool SlowMoActive(const VEXA_ReplayDirector& d) { return d.IsCrashSlowMoActive(); }

}  // namespace

// Drives the replay through a chain of phases, samples the results into locals, and reports both
// gates at the end from those locals. The order matters: pause, photo mode and the half-speed step
// all work on the one slow motion started by the first Auto run, and the later phases seek back to
// get a new one.
platform::Coroutine VEXA_ReplayProbe::RunCameraSlowMoGates(platform::Ref<VEXA_Camera> cam, int secondSlot) {
  VEXA_ReplayDirector* d = director.get();
  // The null test comes first because the other two conditions and the impact count in the text
  // depend on it. Both gates fail here, since the caller is expected to have a replay running.
  if (d == nullptr || d->Playback() == nullptr || !VEXA_ReplayDirector::IsActive()) {
    const std::string text =
        "no replay active for the slow-mo sub-section (unexpected \u2014 the parent section should already be "
        "replaying): impacts=" +
        std::to_string(d != nullptr ? d->ImpactCount() : 0);
    Check(kSlowMoGate, false, text, kSlowMoWhatFails);
    Check(kSlowMoCompositionGate, false, text, kSlowMoCompositionWhatFails);
    co_return;
  }
  // Without an impact there is nothing to slow down for, so both gates are reported as not
  // provoked instead of failed.
  if (d->ImpactCount() == 0) {
    const std::string text =
        "NOT PROVOKED \u2014 no timeline impact in the window (the drop box / wall provocation did not land one): "
        "impacts=0";
    CheckNotProvoked(kSlowMoGate, text, kSlowMoWhatFails);
    CheckNotProvoked(kSlowMoCompositionGate, text, kSlowMoCompositionWhatFails);
    co_return;
  }

  // Timeline time of the first impact, the origin of the later seeks and windows. With t0 = 10 the
  // usual seek goes to 8.4, the slow motion may begin between 8.4 and 10, and it may end from
  // 10.95 on.
  const float t0 = d->ImpactTime(0);
  // Slot of the car that recorded the impact, which the Impact shot must focus. It stays -1 when
  // the playback gives no event index or there is no buffer.
  int eventSlot = -1;
  {
    const int index = d->Playback()->ImpactEventIndex(0);
    if (index >= 0 && d->Buffer() != nullptr) eventSlot = d->Buffer()->EventAt(index).slot;
  }
  // The slowed phases run at playback speed 1, so this factor is itself the time scale expected
  // during slow motion.
  const float slowScale = d->crashSlowMoScale;

  // Hand-picked Chase through the impact: never slowed.
  d->SetPlaybackSpeed(1.0f);
  d->SelectShot(SlowShot::Chase);
  // 1.6 s lies just outside the 1.5 s lead, so the replay plays into the slow-motion window
  // instead of starting inside it.
  SlowMoSeek(*d, t0 - 1.6f);
  d->SetPaused(false);
  // Sticky: one slowed frame anywhere in the Chase run is enough, and later normal frames do not
  // clear it.
  bool manualSlowed = false;
  double realStart = SlowMoRealNow();
  // The stretch is 1.6 + 0.3 = 1.9 s of timeline at speed 1, so 8 s of real time is a guard
  // against a timeline that does not advance. A replay that pauses itself also ends the loop.
  while (d->TimelinePosition() < t0 + 0.3f && !d->IsPaused() && SlowMoRealNow() - realStart < 8.0) {
    // Both the director's flag and the real time scale are watched, so a scale changed without the
    // flag counts as well.
    if (SlowMoActive(*d) || SlowMoScale() != 1.0f) manualSlowed = true;
    co_await platform::NextFrame{};
    // The director can be destroyed while the coroutine is suspended, so the raw pointer is
    // fetched again after each wait. If it is gone, the run stops here without reporting the
    // gates.
    if ((d = director.get()) == nullptr) co_return;
  }

  // Auto slow motion.
  d->SelectShot(SlowShot::Auto);
  // The Chase run ended past the impact, so the timeline has to go back before Auto can meet the
  // same impact.
  SlowMoSeek(*d, t0 - 1.6f);
  d->SetPaused(false);
  co_await platform::NextFrame{};
  if ((d = director.get()) == nullptr) co_return;
  // Focus is moved to secondSlot beforehand, so the switch to the impact's car becomes visible
  // when the two slots differ.
  StepFocusTo(*d, secondSlot);
  int focusBefore = d->FocusSlot();
  SlowShot shotBefore = d->ActiveShot();
  realStart = SlowMoRealNow();
  // Shot and focus are stored on each frame that is not yet slowed. When the loop sees the slow
  // motion, the stored pair therefore still describes the frame before it.
  while (!SlowMoActive(*d) && !d->IsPaused() && SlowMoRealNow() - realStart < 6.0) {
    shotBefore = d->ActiveShot();
    focusBefore = d->FocusSlot();
    co_await platform::NextFrame{};
    if ((d = director.get()) == nullptr) co_return;
  }
  // False when the loop ended through a pause or the 6 s limit; the samples below are then taken
  // anyway and the gate fails on this flag.
  const bool triggered = SlowMoActive(*d);
  // Read before the next wait, because one more frame would move the position away from the point
  // where the slow motion was first seen.
  const float triggerPosition = d->TimelinePosition();
  co_await platform::NextFrame{};
  if ((d = director.get()) == nullptr) co_return;

  // Sampled one frame after the trigger, so the time scale, shot, focus and camera have had a
  // frame to follow it. The phases below change them again.
  const float scaleDuring = SlowMoScale();
  const SlowShot shotDuring = d->ActiveShot();
  const int focusDuring = d->FocusSlot();
  const VEXA_Camera* camera = cam.get();
  const platform::Transform* rig = d->ExistingCameraRig();
  // The camera must be in replay mode and be a direct child of the director's rig; being somewhere
  // deeper below the rig does not count.
  const bool underRig = camera != nullptr && camera->cameraMode == VEXA_Camera::CameraMode::REPLAY &&
                        rig != nullptr && camera->transform().parent() == rig;
  const platform::Camera* render = camera != nullptr ? camera->actualCamera.get() : nullptr;
  // Without a render camera the field of view is reported as -1, which is far from 30 and fails
  // the gate. The zero position used in the geometry tests then cannot turn the result into a
  // pass.
  const float fovDuring = render != nullptr ? render->fieldOfView() : -1.0f;
  const platform::Vector3 impactCameraPosition = render != nullptr ? render->transform().position() : platform::Vector3();
  // Room for eight hits is enough because the test asks whether the count is above zero. Trigger
  // volumes are ignored, as they are not solid geometry.
  std::array<platform::Collider*, 8> overlaps{};
  const bool impactCameraInside =
      platform::Physics::OverlapSphereNonAlloc(impactCameraPosition, kSlowMoInsideRadius, overlaps,
                                               platform::Physics::kAllLayers,
                                               platform::QueryTriggerInteraction::Ignore) > 0;
  bool impactCameraHidden = false;
  if (const VEXA_CarController* focus = d->FocusVehicle()) {
    // Required by the call as an output; its value plays no part in the result.
    bool crosses = false;
    impactCameraHidden = VEXA_ShotScoring::IsSightlineBlocked(
        focus->transform().position() + platform::Vector3::up() * CAMERA_LOOK_HEIGHT, impactCameraPosition, -1,
        &focus->transform(), std::span<platform::RaycastHit>(probeHits), crosses);
  }

  // Pause keeps the slow motion.
  d->SetPaused(true);
  // Read straight after the pause call and again two frames later, which separates a pause that
  // does not apply at once from one that the director's update overwrites.
  const float pausedScale = SlowMoScale();
  const bool slowKeptWhilePaused = SlowMoActive(*d);
  co_await SlowMoFrames(2);
  if ((d = director.get()) == nullptr) co_return;
  const float pausedScaleLater = SlowMoScale();
  d->SetPaused(false);
  // No frame passes after resuming, so the resume call itself has to restore the slowed scale.
  const float resumedScale = SlowMoScale();

  // Photo mode while slowed.
  VEXA_PhotoMode* photo = platform::FindObjectOfType<VEXA_PhotoMode>(true);
  // An existing photo mode, active or not, is reused. A host created here is kept in a member so
  // that it can be told apart from the scene's own object and destroyed later.
  if (photo == nullptr) {
    platform::GameObject* host = platform::GameObject::Create(PhotoModeHostName);
    photo = host->AddComponent<VEXA_PhotoMode>();
    probePhotoModeHost = host;
  }
  // The component may disappear during the waits, so each later use asks this reference again.
  platform::Ref<VEXA_PhotoMode> photoRef = photo;
  photo->EnterPhotoMode();
  const bool photoEntered = VEXA_PhotoMode::IsActive;
  co_await SlowMoFrames(3);
  if ((d = director.get()) == nullptr) co_return;
  // After three frames in photo mode the scale must still be 0. A director that kept writing its
  // own value would show up here as the slowed scale.
  const float photoScaleHeld = SlowMoScale();
  // Unpausing would normally write the slowed scale. While photo mode owns the time scale, the
  // pair of calls must leave it at 0.
  d->SetPaused(true);
  d->SetPaused(false);
  const float photoScaleAfterPauseCalls = SlowMoScale();
  if (VEXA_PhotoMode* p = photoRef.get()) p->ExitPhotoMode();
  co_await SlowMoFrames(2);
  if ((d = director.get()) == nullptr) co_return;
  // Once photo mode ends, the slowed scale must return and the slow motion must still be running,
  // not just the normal speed.
  const float afterPhotoScale = SlowMoScale();
  const bool slowAfterPhoto = SlowMoActive(*d);

  // Second pass, entered while the scale is already 0 and unpaused inside. Putting back the scale
  // found on entry would leave the replay frozen, so the director's current value has to be
  // applied on exit.
  d->SetPaused(true);
  if (VEXA_PhotoMode* p = photoRef.get()) p->EnterPhotoMode();
  co_await platform::NextFrame{};
  if ((d = director.get()) == nullptr) co_return;
  d->SetPaused(false);
  if (VEXA_PhotoMode* p = photoRef.get()) p->ExitPhotoMode();
  co_await SlowMoFrames(2);
  if ((d = director.get()) == nullptr) co_return;
  const float afterPausedPhotoScale = SlowMoScale();
  // Destroys just the host made by this method; a photo mode that was already in the scene is left
  // in place.
  if (platform::GameObject* host = probePhotoModeHost.get()) platform::Destroy(host);
  probePhotoModeHost = nullptr;

  // A speed below 1 ends the slow motion; back at 1 the same impact does not slow again.
  d->SetPlaybackSpeed(0.5f);
  // Multiplying is the error looked for: with a crash scale of 0.2, speed 0.5 must give 0.5 and
  // not 0.1.
  const float halfSpeedScale = SlowMoScale();
  co_await SlowMoFrames(2);
  if ((d = director.get()) == nullptr) co_return;
  const VEXA_ReplayCameraDirector* cameraDirector = d->CameraDirector();
  // The director and the camera director each report a slow-motion state, and both must have
  // dropped it.
  const bool slowAfterHalf = SlowMoActive(*d) || (cameraDirector != nullptr && cameraDirector->IsCrashSlowMo());
  d->SetPlaybackSpeed(1.0f);
  co_await SlowMoFrames(3);
  if ((d = director.get()) == nullptr) co_return;
  const float backToOneScale = SlowMoScale();
  const bool sameImpactRetriggered = SlowMoActive(*d);

  // A seek back arms the impact again; rewinding never slows.
  SlowMoSeek(*d, t0 - 1.6f);
  d->SetPaused(false);
  realStart = SlowMoRealNow();
  while (!SlowMoActive(*d) && !d->IsPaused() && SlowMoRealNow() - realStart < 6.0) {
    co_await platform::NextFrame{};
    if ((d = director.get()) == nullptr) co_return;
  }
  // Rewinding is a meaningful test just when a slow motion was running beforehand, so the gate
  // requires this flag too.
  const bool rewindArmed = SlowMoActive(*d);
  d->SetRewinding(true);
  // Taken before a frame passes, so starting to rewind must itself bring the scale back to 1; the
  // five frames after it check that it stays there.
  const float rewindScale = SlowMoScale();
  bool slowWhileRewinding = SlowMoActive(*d);
  for (int k = 0; k < 5; ++k) {
    co_await platform::NextFrame{};
    if ((d = director.get()) == nullptr) co_return;
    if (SlowMoActive(*d) || SlowMoScale() != 1.0f) slowWhileRewinding = true;
  }
  d->SetRewinding(false);
  d->SetPaused(false);
  // Rewinding has moved the timeline, so the natural-end phase needs its own seek to the point
  // before the lead.
  SlowMoSeek(*d, t0 - 1.6f);
  co_await platform::NextFrame{};
  if ((d = director.get()) == nullptr) co_return;

  // The natural end gives back speed, focus and shot.
  StepFocusTo(*d, secondSlot);
  // Starting values for the same frame-by-frame tracking as in the first Auto run; this time the
  // pair is compared with what is given back at the end.
  int naturalFocusBefore = d->FocusSlot();
  SlowShot naturalShotBefore = d->ActiveShot();
  realStart = SlowMoRealNow();
  while (!SlowMoActive(*d) && !d->IsPaused() && SlowMoRealNow() - realStart < 6.0) {
    naturalShotBefore = d->ActiveShot();
    naturalFocusBefore = d->FocusSlot();
    co_await platform::NextFrame{};
    if ((d = director.get()) == nullptr) co_return;
  }
  const bool naturalTriggered = SlowMoActive(*d);
  // The window spans up to 1.5 + 1 = 2.5 s of timeline, which takes longer in real time when
  // slowed, for example 10 s at a scale of 0.25. That is why this limit is 15 s and not 6 s.
  realStart = SlowMoRealNow();
  while (SlowMoActive(*d) && SlowMoRealNow() - realStart < 15.0) {
    co_await platform::NextFrame{};
    if ((d = director.get()) == nullptr) co_return;
  }
  // The position belongs to the frame in which the end was noticed. Scale, focus and shot are read
  // one frame later, so that they have been given back by then.
  const float endPosition = d->TimelinePosition();
  co_await platform::NextFrame{};
  if ((d = director.get()) == nullptr) co_return;
  const float endScale = SlowMoScale();
  const int endFocus = d->FocusSlot();
  const SlowShot endShot = d->ActiveShot();
  // If the last shot noted before the trigger was already Impact, returning to it would not be a
  // return, so Chase is expected instead.
  const SlowShot expectedBack = naturalShotBefore == SlowShot::Impact ? SlowShot::Chase : naturalShotBefore;
  d->SetPaused(true);
  // Chase is selected before the seek, so the timeline goes back while a hand-picked shot is
  // active. The two frames after it let the director run in that state.
  d->SelectShot(SlowShot::Chase);
  SlowMoSeek(*d, t0 - 1.6f);
  co_await SlowMoFrames(2);
  if ((d = director.get()) == nullptr) co_return;

  // A seek made under a hand-picked shot, then Auto: the impact slows again.
  d->SelectShot(SlowShot::Auto);
  // From 1.6 s to 1.4 s before the impact is a short step forward, so the only seek back in this
  // phase is the one made under Chase. It also lands inside the 1.5 s lead.
  SlowMoSeek(*d, t0 - 1.4f);
  d->SetPaused(false);
  realStart = SlowMoRealNow();
  // The extra position limit ends the wait soon after the impact has passed, when a slow motion
  // for it can no longer begin in time.
  while (!SlowMoActive(*d) && !d->IsPaused() && d->TimelinePosition() < t0 + 0.2f &&
         SlowMoRealNow() - realStart < 6.0) {
    co_await platform::NextFrame{};
    if ((d = director.get()) == nullptr) co_return;
  }
  const bool slowedAgain = SlowMoActive(*d);
  // Auto and speed 1 are already set at this point, so pausing completes the state handed back to
  // the caller.
  d->SetPaused(true);

  // The bounds carry small tolerances for frame steps: 0.1 s before the lead and 0.05 s before the
  // end of the tail. The end has no upper bound here, but a slow motion outlasting the 15 s wait
  // fails on its time scale.
  const bool slowPass =
      slowedAgain && naturalTriggered && endPosition >= t0 + 1.0f - 0.05f && std::fabs(endScale - 1.0f) < 0.0001f &&
      endFocus == naturalFocusBefore && endShot == expectedBack && underRig &&
      std::fabs(fovDuring - kSlowMoImpactFov) < 0.01f && !impactCameraInside && !impactCameraHidden &&
      SlowMoNear(scaleDuring, slowScale) && focusDuring == eventSlot && triggered && !manualSlowed &&
      triggerPosition >= t0 - 1.5f - 0.1f && triggerPosition <= t0 && shotDuring == SlowShot::Impact;
  // The text also prints secondSlot and the first run's shot and focus before the trigger. They do
  // not decide the result but help to read a failure.
  Check(kSlowMoGate, slowPass,
        "t0=" + platform::Format(t0, "F2") + " s eventSlot=" + std::to_string(eventSlot) +
            " secondSlot=" + std::to_string(secondSlot) + " crashSlowMoScale=" + SlowMoNumber(slowScale) +
            " | manual Chase through the impact slowed=" + SlowMoFlag(manualSlowed) +
            " | Auto: triggered=" + SlowMoFlag(triggered) + " at " + platform::Format(triggerPosition, "F2") +
            " s (window " + platform::Format(t0 - 1.5f, "F2") + ".." + platform::Format(t0, "F2") + ") shot " +
            SlowMoName(shotBefore) + " -> " + SlowMoName(shotDuring) + " focus " + std::to_string(focusBefore) +
            " -> " + std::to_string(focusDuring) + " timeScale=" + SlowMoNumber(scaleDuring) +
            " cameraUnderRig=" + SlowMoFlag(underRig) + " fov=" + platform::Format(fovDuring, "F1") +
            " impactCamera " + platform::FormatVector(impactCameraPosition, "F2") +
            " insideGeometry=" + SlowMoFlag(impactCameraInside) + " hiddenFromCar=" + SlowMoFlag(impactCameraHidden) +
            " | natural end: triggered=" + SlowMoFlag(naturalTriggered) + " ended at " +
            platform::Format(endPosition, "F2") + " s (>= " + platform::Format(t0 + 1.0f, "F2") +
            ") timeScale=" + SlowMoNumber(endScale) + " focus " + std::to_string(naturalFocusBefore) + " -> " +
            std::to_string(endFocus) + " shot " + SlowMoName(naturalShotBefore) + " -> " + SlowMoName(endShot) +
            " (expected " + SlowMoName(expectedBack) + ") | seek back under Chase, then Auto: slowed again=" +
            SlowMoFlag(slowedAgain),
        kSlowMoWhatFails);

  // Zero is compared exactly because a paused replay must stand still; the other scales allow
  // 0.0001 for rounding.
  const bool compositionPass =
      pausedScale == 0.0f && pausedScaleLater == 0.0f && slowKeptWhilePaused && SlowMoNear(resumedScale, slowScale) &&
      photoEntered && photoScaleHeld == 0.0f && photoScaleAfterPauseCalls == 0.0f &&
      SlowMoNear(afterPhotoScale, slowScale) && slowAfterPhoto && SlowMoNear(afterPausedPhotoScale, slowScale) &&
      SlowMoNear(halfSpeedScale, 0.5f) && !slowAfterHalf && SlowMoNear(backToOneScale, 1.0f) &&
      !sameImpactRetriggered && rewindArmed && SlowMoNear(rewindScale, 1.0f) && !slowWhileRewinding;
  Check(kSlowMoCompositionGate, compositionPass,
        "pause: timeScale " + SlowMoNumber(pausedScale) + "/" + SlowMoNumber(pausedScaleLater) +
            " slowKept=" + SlowMoFlag(slowKeptWhilePaused) + " resumed=" + SlowMoNumber(resumedScale) +
            " | photo (playing): entered=" + SlowMoFlag(photoEntered) + " held=" + SlowMoNumber(photoScaleHeld) +
            " afterSetPausedCalls=" + SlowMoNumber(photoScaleAfterPauseCalls) +
            " afterExit=" + SlowMoNumber(afterPhotoScale) + " slowKept=" + SlowMoFlag(slowAfterPhoto) +
            " | photo entered paused, unpaused inside, exited: " + SlowMoNumber(afterPausedPhotoScale) +
            " (expect " + SlowMoNumber(slowScale) + ") | speed 0.5: timeScale=" + SlowMoNumber(halfSpeedScale) +
            " slowAfter=" + SlowMoFlag(slowAfterHalf) + " back to 1: timeScale=" + SlowMoNumber(backToOneScale) +
            " sameImpactRetriggered=" + SlowMoFlag(sameImpactRetriggered) + " | rewind: armed=" +
            SlowMoFlag(rewindArmed) + " timeScale=" + SlowMoNumber(rewindScale) +
            " slowWhileRewinding=" + SlowMoFlag(slowWhileRewinding),
        kSlowMoCompositionWhatFails);
}

}  // namespace QuorvaneGames
