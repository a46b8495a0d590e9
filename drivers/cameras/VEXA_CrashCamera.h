#pragma once
// VEXA_CrashCamera: the scene singleton that turns a hard impact of the player
// vehicle into a short slow-motion shot. It picks a clear viewpoint near the
// impact, takes the player camera over (mode CRASH), slows the time scale and
// the physics step, lowers the mixer's pitch, orbits and closes in on the
// impact, and gives everything back when the shot ends. Its durations, the
// cooldown and the time recovery run on real time, so slow motion does not
// stretch them. Two static flags say who holds the view and the clock.

#include <array>
#include <string>

#include "vexa/core/scene/VEXA_Singleton.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Collision;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;

// Faults a crash camera can be made to show, for tests of code that must
// catch them; all off by default.
struct VEXA_CrashCameraTestFaults {
  bool startsDuringReplay = false;  // impact evaluation and shot start ignore a running replay
};

class VEXA_CrashCamera : public VEXA_Singleton<VEXA_CrashCamera> {
  PLATFORM_TYPE(VEXA_CrashCamera, VEXA_Singleton<VEXA_CrashCamera>, "QuorvaneGames.VEXA_CrashCamera", 0)

 public:
  // Faults for tests of code that must catch them; shared by every crash camera.
  static inline VEXA_CrashCameraTestFaults testFaults{};
  static constexpr float INPUT_CANCEL_THRESHOLD = 0.1f;     // an input above this counts as pressed
  static constexpr const char* MIXER_PITCH_PARAM = "VEXA_Pitch";

  VEXA_CrashCamera() = default;
  VEXA_CrashCamera(const VEXA_CrashCamera&) = default;

  inline static bool IsActive = false;     // a shot is running
  inline static bool OwnsTimeNow = false;  // the time scale is this camera's until it gives it back

  // Settings.
  bool autoTrigger = true;           // impacts start shots; off: only BeginSequence callers do
  float minimumDeltaV = 12.0f;       // m/s, smallest change of speed (impulse ÷ mass) that starts a shot
  float retriggerCooldown = 5.0f;    // s of real time between two automatic shots
  float slowMotionScale = 0.25f;     // factor on the time scale and the physics step during the shot
  float minimumDuration = 1.0f;      // s of real time before the shot may end as settled
  float maximumDuration = 3.0f;      // s of real time: the shot ends at this age
  float recoverDuration = 0.75f;     // s of real time of the time scale's ramp back; 0: at once
  float shotDistance = 5.0f;         // m from the impact point at the start
  float orbitSpeed = 7.0f;           // degrees per real second around the impact (negative: the other way)
  int occlusionMask = platform::Physics::kAllLayers;  // layers that block the view
  float crashFOV = 21.0f;            // degrees, the player camera's FOV in CRASH
  float crashPitch = 0.65f;          // audio mixer pitch during the shot
  bool cancelOnInput = false;        // a new driver input ends the shot

  // State.
  platform::Ref<VEXA_CarController> subject;   // the crashed vehicle
  platform::Vector3 localAnchorPoint;          // impact point in the subject's frame
  platform::Vector3 localAnchorNormal;         // impact normal in the subject's frame
  float shotAzimuth = 0.0f;                    // degrees, camera direction seen from the anchor
  float shotElevation = 0.0f;                  // degrees
  float shotStartDistance = 0.0f;              // m
  float sequenceStartUnscaled = 0.0f;          // s of real time at the start
  VEXA_Camera::CameraMode previousCameraMode = VEXA_Camera::CameraMode::TPS;  // the player camera's mode before
  bool cameraModePushed = false;               // the mode was changed and must be restored
  bool timeCaptured = false;                   // the clock is slowed by this camera
  float lastWrittenTimeScale = 0.0f;           // what this camera last wrote
  float lastWrittenFixedDeltaTime = 0.0f;      // s
  bool recovering = false;                     // the time scale is ramping back
  float recoverStartUnscaled = 0.0f;           // s of real time
  float recoverFromScale = 0.0f;               // time scale at the ramp's start
  bool throttleHeldAtStart = false;            // inputs already held when the shot began
  bool brakeHeldAtStart = false;
  bool steerHeldAtStart = false;
  bool handbrakeHeldAtStart = false;
  bool audioApplied = false;                   // the mixer pitch was set
  float lastTriggerUnscaled = -9999.0f;        // s of real time of the last automatic start
  float lastDeltaV = 0.0f;                     // m/s of the last evaluated impact

  bool InSequence() const { return inSequence_; }
  float CapturedTimeScale() const { return capturedTimeScale_; }
  float CapturedFixedDeltaTime() const { return capturedFixedDeltaTime_; }
  bool IsRecoveringTime() const { return recovering; }
  const std::string& LastExitReason() const { return lastExitReason_; }
  float LastDeltaV() const { return lastDeltaV; }
  // The impact point and normal in the world (this object's position and
  // world forward without a subject).
  platform::Vector3 AnchorPoint() const;
  platform::Vector3 AnchorNormal() const;

  // Starts a shot of `crashSubject` looking at the impact; false (changing
  // nothing) when refused or when no viewpoint is clear.
  bool BeginSequence(VEXA_CarController* crashSubject, platform::Vector3 worldPoint, platform::Vector3 worldNormal);
  // The impact test of the player vehicle (Δv, cooldown), then BeginSequence.
  bool EvaluateImpact(VEXA_CarController* vehicle, float impulseMagnitude, platform::Vector3 worldPoint,
                      platform::Vector3 worldNormal);
  // Ends the shot with a ramped time recovery; the shot ends without a
  // reason (LastExitReason empty).
  void EndSequence();
  // EndSequence, then the clock back at once.
  void EndSequenceImmediate();
  // Gives the clock back at once.
  void ForceRestoreTimeImmediate();
  void ResetCooldownForTesting() { lastTriggerUnscaled = -9999.0f; }

  bool IsSightlineBlocked(platform::Vector3 from, platform::Vector3 to);
  bool IsSightlineBlocked(platform::Vector3 from, platform::Vector3 to, bool& subjectCrossesLine);
  bool SelectShot(platform::Vector3 anchor, platform::Vector3 normal, platform::Vector3& position);

  // Both flags false (before a runtime's first scene and at its end).
  static void ResetStatics();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnApplicationQuit() override;

 private:
  void OnVEXACollision(VEXA_CarController* vehicle, const platform::Collision& collision);
  const platform::Transform* SubjectRoot() const;
  void SlowTime();
  void RestoreTime();
  void StepRecovery();
  bool ClockChangedBySomeoneElse();
  void RecordInputBaseline();
  bool InputRisingEdge();
  void ApplyAudioPitch();
  void ClearAudioPitch();
  void EvaluateExit();
  // Ends a running shot, recording why (empty: no exit reason).
  void EndShot(const char* reason);
  void UpdateShot();

  bool inSequence_ = false;
  float capturedTimeScale_ = 1.0f;
  float capturedFixedDeltaTime_ = 0.02f;
  std::string lastExitReason_;
  platform::Transient<std::array<platform::RaycastHit, 32>> sightlineBuffer_;
};

}  // namespace QuorvaneGames
