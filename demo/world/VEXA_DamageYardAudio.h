#pragma once
// VEXA_DamageYardAudio: a damage-yard machine's sound. A looping motor whose
// volume follows the body's speed (angular for rotating machines, linear for
// pistons) and fades over unscaled time, silent while the game is paused or
// the body sleeps; and a metal accent when a vehicle hits the machine hard
// enough, louder and lower for harder hits, at most one per 0.2 s. Both
// sources sit at `soundPosition` on the moving body.

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class AudioClip;
class AudioSource;
class GameObject;
class Rigidbody;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_DamageYardAudio : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_DamageYardAudio, platform::Behaviour, "QuorvaneGames.VEXA_DamageYardAudio", 0)

 public:
  static constexpr float MinimumImpulse = 1000.0f;      // N·s below which a hit plays nothing
  static constexpr float FullVolumeImpulse = 8000.0f;   // N·s at full accent volume
  static constexpr float LowestPitchImpulse = 12000.0f;  // N·s at the lowest accent pitch
  static constexpr float ImpactInterval = 0.2f;         // s of game time between accents

  VEXA_DamageYardAudio() = default;
  VEXA_DamageYardAudio(const VEXA_DamageYardAudio&) = default;

  platform::AudioClip* motorClip = nullptr;   // seamless mono loop
  platform::AudioClip* impactClip = nullptr;  // short metal accent
  bool rotating = false;                      // angular speed (rad/s) instead of linear speed (m/s)
  float referenceSpeed = 5.0f;                // speed at full volume, >= 0.01 in use
  float motorVolume = 0.24f;                  // 0..1
  float impactVolume = 0.45f;                 // 0..1
  platform::Vector3 soundPosition;            // emitter, local to the body

  platform::Ref<platform::Rigidbody> body;
  platform::Ref<platform::AudioSource> motor;
  platform::Ref<platform::AudioSource> impact;
  float lastImpact = -1.0f;  // game time of the last accent

  // A hit of `impulse` N·s by `other`: plays the accent when the component is
  // active and enabled, has its clip, the hitter belongs to a vehicle, the
  // hit is hard enough and the last accent is 0.2 s old (collisions call it).
  void Impact(float impulse, const platform::GameObject* other);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnCollisionEnter(const platform::Collision& collision) override;
};

}  // namespace QuorvaneGames
