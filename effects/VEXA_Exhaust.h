#pragma once
// VEXA_Exhaust: one exhaust tip of a vehicle, on the object that carries its
// smoke particle system; an optional child system is the flame, with a light
// below it and an optional lens flare. Once per frame the tip sets its smoke
// from the throttle, the speed and engine knock (dark smoke while knocking),
// and decides whether it pops a flame: on a throttle release inside the pop
// window, while launch control cuts fuel, or while nitrous is in use. A pop
// starts with a flash of the flame light, a pop sound from the tip, a camera
// shake for the player's vehicle and a random flame speed; a continuing flame
// glows with a flicker and turns from the flame colour to the nitrous colour.
// VEXA_ExhaustVibration shakes a visual exhaust group with the engine.

#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/math/animation_curve.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/gradient.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class AudioClip;
class AudioSource;
class Camera;
class Light;
class LensFlareComponent;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_Audio;
class VEXA_Engine;

class VEXA_Exhaust : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Exhaust, VEXA_Component, "QuorvaneGames.VEXA_Exhaust", 0)

 public:
  VEXA_Exhaust() = default;
  VEXA_Exhaust(const VEXA_Exhaust&) = default;

  // ---- Pop window ----
  bool flameOnCutOff = false;        // throttle releases in the pop window make flames
  bool flameOnLaunchControl = true;  // pop continuously while launch control cuts fuel
  float backfireMinRPM = 5000.0f;    // RPM >= 0, lowest of the pop window
  float backfireMaxRPM = 5500.0f;    // RPM >= 0, highest of the pop window
  bool useOverrunGate = false;       // the engine-braking strength instead of the RPM window
  float overrunThreshold = 0.5f;     // 0..1, engine-braking strength needed for a pop
  float backfireChance = 1.0f;       // 0..1, chance that a release pops, rolled once per release
  bool popDuringShifting = true;     // release pops also during gear changes
  float backfirePitchRandomness = 0.15f;  // 0..0.3, random pitch range of a pop
  bool backfireArmed = false;        // the current release has been rolled
  bool backfireRollPassed = true;    // that roll's result

  // ---- Systems (authored) ----
  platform::Ref<platform::ParticleSystem> flame;  // the flame; none: no flames
  float flareBrightness = 1.0f;       // >= 0, flare strength before distance and angle
  float finalFlareBrightness = 0.0f;  // the last computed flare factor
  float flameTime = 0.0f;             // s popped since the throttle was last at 0.25 or more
  platform::Color flameColor{1.0f, 0.0f, 0.0f, 1.0f};
  platform::Color boostFlameColor{0.0f, 0.0f, 1.0f, 1.0f};  // reached with nitrous
  bool usePixelLight = true;
  float flameLightRange = 3.0f;                // m
  float flameLightIntensityMultiplier = 8.0f;
  float flameLightFlashDuration = 0.2f;        // s
  platform::AnimationCurve flameLightCurve{{0.0f, 0.0f, 0.0f, 0.0f}, {0.05f, 1.0f, 0.0f, 0.0f},
                                           {0.2f, 0.0f, 0.0f, 0.0f}};  // flash over x 0..1
  float flameLightBaseIntensity = 0.3f;        // glow after the flash
  float flameLightFlicker = 0.1f;              // flicker amplitude of the glow
  float flameLightFlickerFrequency = 15.0f;

  // ---- Pop sound and shake ----
  bool playBackfireSound = true;  // the tip plays its own pop sound
  std::vector<platform::AudioClip*> backfireClips;  // empty: the settings' exhaustFlameClips at start
  float backfireSoundVolume = 0.5f;       // 0..1
  float backfireSoundMinDistance = 1.0f;  // m
  float backfireSoundMaxDistance = 15.0f;  // m
  bool triggerCameraShake = true;
  float backfireShakeIntensity = 0.5f;
  float nosIgnitionShakeIntensity = 0.3f;
  float nosColorTransitionDuration = 0.25f;  // s from flameColor to boostFlameColor

  // ---- Smoke ----
  float minEmission = 5.0f, maxEmission = 20.0f;  // particles/s, throttle closed and open
  float minSize = 1.0f, maxSize = 4.0f;           // m
  float minSpeed = 0.1f, maxSpeed = 1.0f;         // m/s

  // ---- State ----
  bool popping = false;  // the tip makes a flame now
  float currentFlashTime = 0.0f;
  bool wasPopping = false, wasNosActive = false;
  float noiseOffset = 0.0f;
  float nosActiveTime = 0.0f;
  float smokeKnock = 0.0f;  // 0..1, smoothed knock

  void FindMainCamera();
  void CacheSmokeColor();
  void Smoke(float deltaTime);
  void Flame();
  void LensFlare_SRP();
  void SyncPlayStates();
  static void SyncPlayState(platform::ParticleSystem* system, bool emitting);
  const platform::MinMaxGradient& GetSmokeColor();
  static platform::Color TintSmokeColor(platform::Color color, float amount);
  static void TintSmokeGradient(const platform::Gradient& source, platform::Gradient& target,
                                std::vector<platform::GradientColorKey>& keys, float amount);
  static void CopySmokeGradient(const platform::Gradient& source, std::vector<platform::GradientColorKey>& keys);
  void TriggerCameraShake(float intensity);

  platform::ParticleSystem* particle() const { return particle_->get(); }
  platform::Light* flameLight() const;
  platform::AudioSource* audioSource() const;
  platform::LensFlareComponent* lensFlare() const;
  const platform::MinMaxGradient& normalSmokeColor() const { return *normalSmokeColor_; }

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;

 private:
  VEXA_Engine* EngineOf();
  platform::Transient<platform::Ref<platform::Camera>> mainCam;
  platform::Transient<platform::Ref<VEXA_Audio>> cachedAudio;
  platform::Transient<platform::Ref<platform::ParticleSystem>> particle_;
  platform::Transient<platform::Ref<platform::Light>> flameLight_;
  platform::Transient<platform::Ref<platform::LensFlareComponent>> lensFlare_SRP_;
  platform::Transient<platform::Ref<platform::AudioSource>> audioSource_;
  platform::Transient<platform::MinMaxGradient> normalSmokeColor_;
  platform::Transient<platform::MinMaxGradient> tintedSmokeColor_;
  platform::Transient<std::vector<platform::GradientColorKey>> smokeMinColorKeys, smokeMaxColorKeys;
  platform::Transient<platform::MinMaxCurve> flameStartSpeed_;
  platform::Transient<bool> flameStartSpeedCaptured_;
  float cameraSearchTimer_ = 0.0f;
};

class VEXA_ExhaustVibration : public VEXA_Component {
  PLATFORM_TYPE(VEXA_ExhaustVibration, VEXA_Component, "QuorvaneGames.VEXA_ExhaustVibration", 0)

 public:
  VEXA_ExhaustVibration() = default;
  VEXA_ExhaustVibration(const VEXA_ExhaustVibration&) = default;

  float amplitude = 0.0025f;  // m >= 0, the largest movement
  platform::Vector3 restPosition;    // local position when enabled
  platform::Vector3 localDirection;  // the vehicle's up axis in the parent's space
  bool initialized = false;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  platform::Transient<platform::Ref<VEXA_Engine>> engine;
};

}  // namespace QuorvaneGames
