#pragma once
// LindmoorHydrantSpray: the water of a broken hydrant, on its own object at
// the pipe. Three particle systems spray straight up (a stretched jet, a
// mist, a splash) with a looping water sound. The water rises over a quarter
// second, fades out over its last three seconds, stops at `Duration` and the
// object removes itself 2.1 s later. It runs on game time, so a paused game
// holds it.

#include <array>

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class AudioClip;
class AudioMixerGroup;
class AudioSource;
class Material;
class ParticleSystem;
}  // namespace platform

namespace QuorvaneGames {

class LindmoorHydrantSpray : public platform::Behaviour {
  PLATFORM_TYPE(LindmoorHydrantSpray, platform::Behaviour, "QuorvaneGames.LindmoorHydrantSpray", 0)

 public:
  static constexpr float MinDuration = 4.0f;    // s
  static constexpr float FadeSeconds = 3.0f;    // s at the end
  static constexpr float RiseRate = 4.0f;       // strength per second at the start
  static constexpr float LingerSeconds = 2.1f;  // s after the water stops before the object goes
  static constexpr float WaterVolume = 0.5f;    // at full strength
  // Emission at full strength, particles per second: jet, mist, splash.
  static constexpr std::array<float, 3> Rates = {160.0f, 35.0f, 65.0f};

  LindmoorHydrantSpray() = default;
  LindmoorHydrantSpray(const LindmoorHydrantSpray&) = default;

  void Initialize(platform::AudioClip* loop, platform::AudioMixerGroup* output, platform::Material* material,
                  float duration);

  platform::AudioSource* WaterSource() const;
  float Age() const { return *age_; }
  float Duration() const { return *duration_; }
  // Jet, mist and splash.
  platform::ParticleSystem* System(int index) const;

 protected:
  void Update() override;

 private:
  platform::Transient<platform::Ref<platform::AudioSource>> waterSource_;
  platform::Transient<std::array<platform::Ref<platform::ParticleSystem>, 3>> systems_;
  platform::Transient<float> age_;
  platform::Transient<float> duration_;
  platform::Transient<bool> stopped_;
};

}  // namespace QuorvaneGames
