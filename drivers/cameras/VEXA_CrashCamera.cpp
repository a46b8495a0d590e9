/*
 * Films a hard impact of the player's vehicle in slow motion and then hands the view and the clock
 * back. A collision passes EvaluateImpact and BeginSequence, which picks a position, switches the
 * player camera's mode and slows time; the late pass then checks for an exit and moves the shot.
 * Ending restores the mode and starts a ramp back to normal speed. The last clock values written
 * are remembered, so a change of the time scale made elsewhere is noticed and left standing. Shot
 * timing uses real time, since scaled time is slowed.
 */
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"

#include <algorithm>
#include <cmath>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/detail/guarded_raise.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/cameras/VEXA_ShotScoring.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/audio/audio_mixer.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

namespace {

using platform::Mathf;
using platform::Time;
using platform::Vector3;

// Initialising this constant performs the registration before any camera exists; the value itself
// is not needed.
const bool g_crashCameraResets = platform::StaticResets::Register(&VEXA_CrashCamera::ResetStatics);

// The mixer of the stored settings' main group, or nullptr.
platform::AudioMixer* SettingsMixer() {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  platform::AudioMixerGroup* group = settings != nullptr ? settings->audioMixer : nullptr;
  return group != nullptr ? group->audioMixer() : nullptr;
}

VEXA_Camera* PlayerCamera(VEXA_SceneManager* manager) {
  return manager != nullptr ? manager->activePlayerCamera.get() : nullptr;
}

}  // namespace

void VEXA_CrashCamera::ResetStatics() {
  (void)g_crashCameraResets;
  IsActive = false;
  OwnsTimeNow = false;
}

// The anchor is kept in the vehicle's local frame, so it follows the damaged spot as the vehicle
// slides or rolls. Without a subject the camera's own position stands in.
Vector3 VEXA_CrashCamera::AnchorPoint() const {
  if (const VEXA_CarController* car = subject.get()) return car->transform().TransformPoint(localAnchorPoint);
  return transform().position();
}

Vector3 VEXA_CrashCamera::AnchorNormal() const {
  if (const VEXA_CarController* car = subject.get()) return car->transform().TransformDirection(localAnchorNormal);
  return Vector3::forward();
}

const platform::Transform* VEXA_CrashCamera::SubjectRoot() const {
  const VEXA_CarController* car = subject.get();
  return car != nullptr ? &car->transform() : nullptr;
}

bool VEXA_CrashCamera::IsSightlineBlocked(Vector3 from, Vector3 to) {
  bool crosses = false;
  return IsSightlineBlocked(from, to, crosses);
}

bool VEXA_CrashCamera::IsSightlineBlocked(Vector3 from, Vector3 to, bool& subjectCrossesLine) {
  return VEXA_ShotScoring::IsSightlineBlocked(from, to, occlusionMask, SubjectRoot(), *sightlineBuffer_,
                                              subjectCrossesLine);
}

// Reads the subject for the centre and for the sightline root, so the subject must be set before
// the call.
bool VEXA_CrashCamera::SelectShot(Vector3 anchor, Vector3 normal, Vector3& position) {
  const VEXA_CarController* car = subject.get();
  const Vector3 centre = car != nullptr ? car->transform().position() : anchor;
  return VEXA_ShotScoring::SelectImpactShot(anchor, normal, centre, shotDistance, occlusionMask, SubjectRoot(),
                                            *sightlineBuffer_, position);
}

// ---------------------------------------------------------------------------
// Starting a shot

void VEXA_CrashCamera::OnVEXACollision(VEXA_CarController* vehicle, const platform::Collision& collision) {
  // Contact 0 is read below, so a collision without contacts has to leave here.
  if (!autoTrigger || collision.contactCount() <= 0) return;
  const platform::ContactPoint contact = collision.GetContact(0);
  EvaluateImpact(vehicle, collision.impulse().magnitude(), contact.point, contact.normal);
}

// Turns the impulse into a change of speed by dividing by the mass: 6000 N s on 1500 kg gives 4
// m/s, which is held against minimumDeltaV. lastDeltaV is written before that test, so it also
// reports hits that start no shot.
bool VEXA_CrashCamera::EvaluateImpact(VEXA_CarController* vehicle, float impulseMagnitude, Vector3 worldPoint,
                                      Vector3 worldNormal) {
  if (vehicle == nullptr) return false;
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  if (manager == nullptr || manager->activePlayerVehicle.get() != vehicle) return false;
  const bool replaying = VEXA_ReplayDirector::IsActive() && !testFaults.startsDuringReplay;
  if (inSequence_ || VEXA_PhotoMode::IsActive || replaying) return false;
  const platform::Rigidbody* body = vehicle->Rigid().get();
  // Written as a negated comparison so that a NaN mass is refused as well as zero or less.
  if (body == nullptr || !(body->mass() > 0.0f)) return false;
  lastDeltaV = impulseMagnitude / body->mass();
  if (lastDeltaV < minimumDeltaV) return false;
  if (Time::realtimeSinceStartup() - lastTriggerUnscaled < retriggerCooldown) return false;
  if (!BeginSequence(vehicle, worldPoint, worldNormal)) return false;
  // The cooldown starts only after a shot has really begun; an impact with no usable camera
  // position does not block the next one.
  lastTriggerUnscaled = Time::realtimeSinceStartup();
  return true;
}

// Does not test impact strength or cooldown; EvaluateImpact has done so. Until a position is found
// only the subject and its anchor are written, and a failure clears the subject again, so the
// camera mode and clock are untouched.
bool VEXA_CrashCamera::BeginSequence(VEXA_CarController* crashSubject, Vector3 worldPoint, Vector3 worldNormal) {
  const bool replaying = VEXA_ReplayDirector::IsActive() && !testFaults.startsDuringReplay;
  if (inSequence_ || replaying || crashSubject == nullptr) return false;
  VEXA_Camera* camera = PlayerCamera(VEXA_SceneManager::Existing());
  if (camera == nullptr || !camera->useCrashCameraMode) return false;

  subject = platform::Ref<VEXA_CarController>(crashSubject);
  localAnchorPoint = crashSubject->transform().InverseTransformPoint(worldPoint);
  localAnchorNormal = crashSubject->transform().InverseTransformDirection(worldNormal);
  Vector3 position;
  if (!SelectShot(worldPoint, worldNormal, position)) {
    subject.Reset();
    return false;
  }

  transform().SetPosition(position);
  const Vector3 d = position - worldPoint;
  shotStartDistance = d.magnitude();
  // Stores the position as angles and distance around the impact for UpdateShot to orbit. An
  // offset of (0, 3, 4) gives distance 5, azimuth 0 and elevation asin(0.6), about 36.9 degrees.
  // The lower bound on the distance avoids a division by zero.
  shotAzimuth = std::atan2(d.x, d.z) * Mathf::Rad2Deg;
  shotElevation = std::asin(Mathf::Clamp(d.y / std::max(shotStartDistance, 0.001f), -1.0f, 1.0f)) * Mathf::Rad2Deg;
  sequenceStartUnscaled = Time::realtimeSinceStartup();
  transform().LookAt(worldPoint);

  // The old mode must be read before it is overwritten, because EndShot puts it back.
  previousCameraMode = camera->cameraMode;
  cameraModePushed = true;
  camera->cameraMode = VEXA_Camera::CameraMode::CRASH;
  camera->ResetCamera();

  SlowTime();
  RecordInputBaseline();
  ApplyAudioPitch();

  // Both flags are set before the event is raised, so listeners already see the shot as running.
  inSequence_ = true;
  IsActive = true;
  detail::GuardedRaise(*this, [&] { VEXA_Events::Event_OnVEXACrashCamStarted(crashSubject, worldPoint); });
  return true;
}

void VEXA_CrashCamera::SlowTime() {
  if (timeCaptured) return;
  // A ramp still under way is finished first, and any scene override released, so that the values
  // captured below are the ones to return to and not half-recovered ones.
  if (recovering) ForceRestoreTimeImmediate();
  detail::GuardedRaise(*this, [] { VEXA_Events::ReleaseSceneTimeOverride(); });
  capturedTimeScale_ = Time::timeScale();
  capturedFixedDeltaTime_ = Time::fixedDeltaTime();
  timeCaptured = true;
  Time::SetTimeScale(capturedTimeScale_ * slowMotionScale);
  // The physics step shrinks with the time scale, which keeps the number of steps per real second
  // the same: at a scale of 0.25, 0.02 becomes 0.005.
  Time::SetFixedDeltaTime(capturedFixedDeltaTime_ * slowMotionScale);
  // Read back instead of reusing the product, because the later check compares for exact equality
  // with what the clock reports.
  lastWrittenTimeScale = Time::timeScale();
  lastWrittenFixedDeltaTime = Time::fixedDeltaTime();
  OwnsTimeNow = true;
}

// Notes which controls are already pressed at the impact, so that a driver still on the throttle
// does not cancel the shot at once.
void VEXA_CrashCamera::RecordInputBaseline() {
  throttleHeldAtStart = brakeHeldAtStart = steerHeldAtStart = handbrakeHeldAtStart = false;
  VEXA_CarController* car = subject.get();
  const VEXA_Input* input = car != nullptr ? car->Inputs().get() : nullptr;
  if (input == nullptr) return;
  throttleHeldAtStart = input->throttleInput > INPUT_CANCEL_THRESHOLD;
  brakeHeldAtStart = input->brakeInput > INPUT_CANCEL_THRESHOLD;
  steerHeldAtStart = std::fabs(input->steerInput) > INPUT_CANCEL_THRESHOLD;
  handbrakeHeldAtStart = input->handbrakeInput > INPUT_CANCEL_THRESHOLD;
}

// audioApplied takes the result of SetFloat, so ClearAudioPitch touches the mixer only after a
// successful change.
void VEXA_CrashCamera::ApplyAudioPitch() {
  if (Mathf::Approximately(crashPitch, 1.0f)) return;
  if (platform::AudioMixer* mixer = SettingsMixer()) audioApplied = mixer->SetFloat(MIXER_PITCH_PARAM, crashPitch);
}

void VEXA_CrashCamera::ClearAudioPitch() {
  if (!audioApplied) return;
  if (platform::AudioMixer* mixer = SettingsMixer()) mixer->ClearFloat(MIXER_PITCH_PARAM);
  audioApplied = false;
}

// ---------------------------------------------------------------------------
// The late pass

void VEXA_CrashCamera::LateUpdate() {
  // Comes first so that EndSequence finds the clock already released and leaves the foreign time
  // scale alone.
  if (ClockChangedBySomeoneElse()) EndSequence();
  if (recovering) StepRecovery();
  if (inSequence_) {
    EvaluateExit();
    // Tested again because EvaluateExit may just have ended the shot and cleared the subject.
    if (inSequence_) UpdateShot();
  }
}

// Detects another writer by exact comparison with the last scale written here. It then gives up
// ownership without touching the time scale; every write of the scale must therefore update
// lastWrittenTimeScale.
bool VEXA_CrashCamera::ClockChangedBySomeoneElse() {
  if (!timeCaptured && !recovering) return false;
  if (Time::timeScale() == lastWrittenTimeScale) return false;
  // The physics step goes back only while it still holds what this camera wrote.
  if (timeCaptured && Time::fixedDeltaTime() == lastWrittenFixedDeltaTime)
    Time::SetFixedDeltaTime(capturedFixedDeltaTime_);
  timeCaptured = false;
  recovering = false;
  OwnsTimeNow = false;
  return true;
}

// The first matching reason wins. Input can end the shot before minimumDuration, while a settled
// deformation counts only after it, and maximumDuration ends the shot in any case.
void VEXA_CrashCamera::EvaluateExit() {
  const float t = Time::realtimeSinceStartup() - sequenceStartUnscaled;
  VEXA_CarController* car = subject.get();
  const char* reason = nullptr;
  if (car == nullptr || VEXA_PhotoMode::IsActive) {
    reason = "preempted";
  } else if (VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
             manager != nullptr && manager->activePlayerVehicle.get() != car) {
    reason = "vehicle-changed";
  } else if (t >= maximumDuration) {
    reason = "duration";
  } else if (cancelOnInput && car->Inputs() && InputRisingEdge()) {
    reason = "input";
  } else if (t >= minimumDuration) {
    const VEXA_DeformationSolver* solver = car->DeformationSolver().get();
    if (solver != nullptr && solver->IslandsBuilt() && solver->IsFullySettled()) reason = "settled";
  }
  if (reason != nullptr) EndShot(reason);
}

// Reports a fresh press: a throttle held since the impact is ignored until it is released once,
// and the next press counts. All four controls are checked without an early exit so that each
// release is noticed. The caller has made sure that the subject and its inputs exist.
bool VEXA_CrashCamera::InputRisingEdge() {
  const VEXA_Input* input = subject->Inputs().get();
  bool edge = false;
  auto check = [&edge](bool pressed, bool& heldAtStart) {
    if (!pressed) heldAtStart = false;
    if (pressed && !heldAtStart) edge = true;
  };
  check(input->throttleInput > INPUT_CANCEL_THRESHOLD, throttleHeldAtStart);
  check(input->brakeInput > INPUT_CANCEL_THRESHOLD, brakeHeldAtStart);
  check(input->handbrakeInput > INPUT_CANCEL_THRESHOLD, handbrakeHeldAtStart);
  check(std::fabs(input->steerInput) > INPUT_CANCEL_THRESHOLD, steerHeldAtStart);
  return edge;
}

void VEXA_CrashCamera::UpdateShot() {
  const Vector3 anchor = AnchorPoint();
  shotAzimuth += orbitSpeed * Time::unscaledDeltaTime();
  const float u =
      Mathf::Clamp((Time::realtimeSinceStartup() - sequenceStartUnscaled) / std::max(maximumDuration, 0.001f), 0.0f,
                   1.0f);
  // Ease-out curve: halfway through, u = 0.5 gives 0.75. The distance closes to three quarters of
  // its start, so a shot begun at 8 m stands at 6.5 m then and ends at 6 m.
  const float ease = Mathf::Clamp(1.0f - (1.0f - u) * (1.0f - u), 0.0f, 1.0f);
  const float distance = shotStartDistance + (0.75f * shotStartDistance - shotStartDistance) * ease;
  // The elevation is negated because a positive pitch turns forward downwards.
  const Vector3 candidate =
      anchor + platform::Quaternion::Euler(-shotElevation, shotAzimuth, 0.0f) * Vector3::forward() * distance;
  // A blocked candidate leaves the camera where it was, still aimed at the anchor. The azimuth
  // keeps advancing, so the camera picks up further round the orbit once the line is clear.
  if (!IsSightlineBlocked(candidate, anchor)) transform().SetPosition(candidate);
  transform().LookAt(anchor);
}

// ---------------------------------------------------------------------------
// Ending a shot and giving the clock back

// A shot ended from outside its exit evaluation (another writer of the
// clock, photo mode, the camera disabled) has no reason of its own: the
// reason of an earlier shot must not be read as this one's.
void VEXA_CrashCamera::EndSequence() { EndShot(""); }

void VEXA_CrashCamera::EndShot(const char* reason) {
  if (!inSequence_) return;
  lastExitReason_ = reason;
  // Taken before the subject is reset, since the closing event still needs it; it is null if the
  // vehicle is already gone.
  VEXA_CarController* ended = subject.get();
  if (cameraModePushed)
    if (VEXA_Camera* camera = PlayerCamera(VEXA_SceneManager::Existing())) {
      camera->cameraMode = previousCameraMode;
      camera->ResetCamera();
    }
  cameraModePushed = false;
  subject.Reset();
  RestoreTime();
  ClearAudioPitch();
  inSequence_ = false;
  IsActive = false;
  detail::GuardedRaise(*this, [ended] { VEXA_Events::Event_OnVEXACrashCamEnded(ended); });
}

// Gives the physics step back at once and the time scale over recoverDuration. OwnsTimeNow stays
// true during that ramp, although IsActive is already false.
void VEXA_CrashCamera::RestoreTime() {
  if (!timeCaptured) return;
  if (ClockChangedBySomeoneElse()) return;
  if (Time::fixedDeltaTime() == lastWrittenFixedDeltaTime) Time::SetFixedDeltaTime(capturedFixedDeltaTime_);
  if (recoverDuration > 0.0f) {
    recovering = true;
    recoverStartUnscaled = Time::realtimeSinceStartup();
    recoverFromScale = Time::timeScale();
  } else {
    Time::SetTimeScale(capturedTimeScale_);
    lastWrittenTimeScale = Time::timeScale();
    OwnsTimeNow = false;
  }
  timeCaptured = false;
}

// Ramps linearly in real time: from 0.25 to 1 over 0.5 s, the scale after 0.2 s is 0.25 + 0.75 *
// 0.4 = 0.55.
void VEXA_CrashCamera::StepRecovery() {
  if (!recovering || ClockChangedBySomeoneElse()) return;
  const float elapsed = Time::realtimeSinceStartup() - recoverStartUnscaled;
  if (elapsed >= recoverDuration) {
    Time::SetTimeScale(capturedTimeScale_);
    lastWrittenTimeScale = Time::timeScale();
    recovering = false;
    OwnsTimeNow = false;
    return;
  }
  Time::SetTimeScale(recoverFromScale +
                     (capturedTimeScale_ - recoverFromScale) * Mathf::Clamp(elapsed / recoverDuration, 0.0f, 1.0f));
  lastWrittenTimeScale = Time::timeScale();
}

void VEXA_CrashCamera::ForceRestoreTimeImmediate() {
  // If someone else has set the scale, this clears both flags and neither branch below writes to
  // the clock.
  ClockChangedBySomeoneElse();
  if (timeCaptured) {
    Time::SetTimeScale(capturedTimeScale_);
    if (Time::fixedDeltaTime() == lastWrittenFixedDeltaTime) Time::SetFixedDeltaTime(capturedFixedDeltaTime_);
    timeCaptured = false;
  } else if (recovering) {
    // The physics step was already dealt with when the ramp began, so only the scale is left.
    Time::SetTimeScale(capturedTimeScale_);
  }
  recovering = false;
  OwnsTimeNow = false;
  ClearAudioPitch();
}

void VEXA_CrashCamera::EndSequenceImmediate() {
  EndSequence();
  // EndSequence may only have started a ramp; this completes it in the same call.
  ForceRestoreTimeImmediate();
}

// ---------------------------------------------------------------------------
// Lifecycle

void VEXA_CrashCamera::OnEnable() { VEXA_Events::OnVEXACollision.Subscribe(this, &VEXA_CrashCamera::OnVEXACollision); }

void VEXA_CrashCamera::OnDisable() {
  VEXA_Events::OnVEXACollision.Unsubscribe(this, &VEXA_CrashCamera::OnVEXACollision);
  EndSequence();
  // A disabled camera gets no late pass to step the ramp, so the clock has to be restored here in
  // full.
  ForceRestoreTimeImmediate();
}

void VEXA_CrashCamera::OnApplicationQuit() { ForceRestoreTimeImmediate(); }

}  // namespace QuorvaneGames
