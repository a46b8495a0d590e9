#pragma once
// The type-level operations core calls on the folders above it: making their
// components and their static operations. Each of those folders installs its
// entries from one registration file when the program loads (see its
// CMakeLists.txt, which keeps that file linked); an entry of a folder that is
// not linked stays empty and core skips the call.

#include <string>

namespace platform {
class AudioClip;
class AudioMixerGroup;
class AudioSource;
class Component;
class GameObject;
}  // namespace platform

namespace QuorvaneGames {
class VEXA_Camera;
class VEXA_UIManager;
}  // namespace QuorvaneGames

namespace QuorvaneGames::detail {

struct ModuleHooks {
  // wheels: adds a VEXA_WheelSolver to the object.
  platform::Component* (*addWheelSolver)(platform::GameObject& object) = nullptr;
  // wheels: adds a VEXA_WheelCollider to the object.
  platform::Component* (*addWheelCollider)(platform::GameObject& object) = nullptr;
  // effects: adds a VEXA_AudioTimeScale to the object.
  platform::Component* (*addAudioTimeScale)(platform::GameObject& object) = nullptr;
  // effects: the scene's skid-mark manager, made by the first request.
  platform::Component* (*skidmarksManager)() = nullptr;
  // effects: VEXA_AudioSource::NewAudioSource (a group of none plays unrouted).
  platform::AudioSource* (*newAudioSource)(platform::AudioMixerGroup* group, platform::GameObject& owner,
                                           const std::string& name, float minDistance, float maxDistance,
                                           float volume, platform::AudioClip* clip, bool loop, bool playNow,
                                           bool destroyAfterFinished, int priority) = nullptr;
  // effects: VEXA_Audio::GroupFor with the category's number.
  platform::AudioMixerGroup* (*audioGroupFor)(platform::AudioMixerGroup* vehicleGroup, int category) = nullptr;
  // replay: VEXA_ReplayDirector::IsActive.
  bool (*replayActive)() = nullptr;
  // drivers: VEXA_RebindSaveLoad::Load and Save.
  void (*loadInputRebinds)() = nullptr;
  void (*saveInputRebinds)() = nullptr;
  // drivers and ui: the component a camera or canvas announced on the bus is
  // (the bus hands them over by their own types, which core cannot convert).
  platform::Component* (*cameraComponent)(VEXA_Camera* camera) = nullptr;
  platform::Component* (*canvasComponent)(VEXA_UIManager* canvas) = nullptr;
};

// The process-wide table (constant-initialised, so registration files may
// write it during static initialisation).
ModuleHooks& Hooks();

// Whether a replay plays back (false without the replay folder).
bool ReplayActive();

}  // namespace QuorvaneGames::detail
