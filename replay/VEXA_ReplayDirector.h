#pragma once
// VEXA_ReplayDirector: the scene's replay controller. While a replay plays,
// the live world is frozen and IsActive is set; Current is the scene's
// current director.

#include <string>

#include "core/vehicle/VEXA_GenericComponent.h"
#include "platform/scene/ref.h"
#include "replay/VEXA_ReplayStartResult.h"

namespace platform {
class Transform;
class GameObject;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_ReplayClip;
struct ReplayDirectorTestAccess;

class VEXA_ReplayDirector : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_ReplayDirector, VEXA_GenericComponent, "QuorvaneGames.VEXA_ReplayDirector", -13)

 public:
  static constexpr const char* CAMERA_RIG_NAME = "VEXA_ReplayCameraRig";

  VEXA_ReplayDirector() = default;
  VEXA_ReplayDirector(const VEXA_ReplayDirector&) = default;

  // True while a replay plays back and the live world is frozen.
  static bool IsActive();
  // The scene's current director, or nullptr.
  static VEXA_ReplayDirector* Current();

  // Starts a replay of the recorded history; the reason of a refusal is in
  // LastStartMessage.
  VEXA_ReplayStartResult StartReplay();
  // Stops a playing replay and restores the live world; nothing when none plays.
  void StopReplay();
  // A replay plays, resuming is enabled, it is no loaded clip and the resume
  // budget is not used up.
  bool CanResume() const;
  // Resumes live play from the playhead when CanResume.
  bool ResumeFromReplay();
  // Captures the recorded buffer as a clip and writes it; false with a reason.
  bool SaveClip(const std::string& clipName, std::string& path, std::string& error);
  // Plays a loaded clip, with the same refusals as StartReplay.
  VEXA_ReplayStartResult PlayClip(const VEXA_ReplayClip& clip);
  // The reason text of the last refused start; empty after a clean start.
  const std::string& LastStartMessage() const { return lastStartMessage_; }
  // True while the replay plays backwards.
  bool IsRewinding() const { return rewinding; }
  // The replay camera rig, created on first use.
  platform::Transform* CameraRig();

  // Clears the process-wide replay flags; runs before any scene loads.
  static void ResetStatics();

 protected:
  // The first director of a scene becomes its current one.
  void Awake() override;

 private:
  friend struct ReplayDirectorTestAccess;  // tests stand in for a playing replay
  static inline bool isActive_ = false;

  bool rewinding = false;  // the replay plays backwards
  std::string lastStartMessage_;
  platform::Ref<platform::GameObject> cameraRig_;
};

}  // namespace QuorvaneGames
