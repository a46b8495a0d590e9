#pragma once
// VEXA_Audio: the vehicle's sound. Its static operations route the system's
// mixer into a host game's mixer and set the category volumes.

#include "core/vehicle/VEXA_Component.h"
#include "effects/VEXA_AudioCategory.h"
#include "platform/math/vector3.h"

namespace platform {
class AudioMixerGroup;
class Collision;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_Audio : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Audio, VEXA_Component, "QuorvaneGames.VEXA_Audio", 0)

 public:
  VEXA_Audio() = default;
  VEXA_Audio(const VEXA_Audio&) = default;

  platform::AudioMixerGroup* audioMixer = nullptr;  // the vehicle's own group; none: not routed by the vehicle
  int priorityBias = 0;                             // 0, or -32 for the player vehicle

  // A crash sound at the contact point for a live contact or a recorded impact.
  virtual void OnCollision(const platform::Collision& collision);
  virtual void OnCollisionRaw(platform::Vector3 worldPoint, float impulseMagnitude);
  // The deflate and inflate sounds of a wheel.
  void DeflateWheel();
  void InflateWheel();

  // The group a sound of the category plays through: the settings' group of
  // the category, else the vehicle's group (also when there are no settings).
  static platform::AudioMixerGroup* GroupFor(platform::AudioMixerGroup* vehicleGroup, VEXA_AudioCategory category);
  // basePriority plus the bias, clamped to 0..256.
  int EffectivePriority(int basePriority) const;

  // Routes the system mixer's output into a group of the host game's mixer,
  // remembering the previous output group the first time. False (with a
  // warning) without a system mixer or for a group of the system mixer.
  static bool SetOutputBus(platform::AudioMixerGroup* hostGroup);
  // Puts the remembered output group back when the output was rerouted.
  static void ClearOutputBus();
  // Sets the category's volume parameter to 20·log10(min(volume01, 1)) dB,
  // at least -80 (-80 for 0 or less). False without a mixer or parameter, or
  // (after a one-time warning) when the category's group is not on the
  // system mixer.
  static bool SetCategoryVolume(VEXA_AudioCategory category, float volume01);
  // Back to the mixer's own value.
  static void ClearCategoryVolume(VEXA_AudioCategory category);

  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
};

}  // namespace QuorvaneGames
