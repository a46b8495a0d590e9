/*
 * Two sources made at wake are driven separately: the motor loop runs all the while the component
 * is enabled and only its volume and pitch follow the body, whereas the impact source is started
 * by single hits. `Update` polls the body every frame; collisions go through `Impact`, which
 * filters them and keeps the time of the last accent.
 */
#include "vexa/demo/world/VEXA_DamageYardAudio.h"

#include <algorithm>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_AudioSource.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

using platform::Mathf;

namespace {

platform::Ref<platform::AudioSource> DamageYardSource(platform::AudioMixerGroup* group, platform::GameObject& owner,
                                                      const char* name, float volume, platform::AudioClip* clip,
                                                      bool loop, int priority, platform::Vector3 at) {
  platform::Ref<platform::AudioSource> source =
      VEXA_AudioSource::NewAudioSource(group, owner, name, 3.0f, 40.0f, volume, clip, loop, false, false, priority);
  if (platform::AudioSource* s = source.get()) {
    // Without Doppler the machine's own swinging does not bend the pitch, which is set from speed
    // and impulse alone.
    s->dopplerLevel = 0.0f;
    s->rolloffMode = platform::AudioRolloffMode::Linear;
    s->transform().SetPosition(owner.transform().TransformPoint(at));
  }
  return source;
}

}  // namespace

void VEXA_DamageYardAudio::Awake() {
  body = platform::Ref<platform::Rigidbody>(GetComponent<platform::Rigidbody>());
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  platform::AudioMixerGroup* group =
      VEXA_Audio::GroupFor(settings != nullptr ? settings->audioMixer : nullptr, VEXA_AudioCategory::Other);
  motor = DamageYardSource(group, gameObject(), "Machine Motor", 0.0f, motorClip, true, 150, soundPosition);
  impact = DamageYardSource(group, gameObject(), "Machine Impact", impactVolume, impactClip, false, 96, soundPosition);
}

void VEXA_DamageYardAudio::OnEnable() {
  platform::AudioSource* m = motor.get();
  if (m == nullptr || motorClip == nullptr) return;
  // The loop starts silent, so switching the component on fades the motor in through `Update`.
  m->volume = 0.0f;
  m->Play();
}

void VEXA_DamageYardAudio::OnDisable() {
  if (platform::AudioSource* m = motor.get()) m->Stop();
  if (platform::AudioSource* i = impact.get()) i->Stop();
}

void VEXA_DamageYardAudio::Update() {
  const platform::Rigidbody* b = body.get();
  platform::AudioSource* m = motor.get();
  if (b == nullptr || m == nullptr) return;
  float level = 0.0f;
  if (platform::Time::timeScale() > 0.0f && !b->IsSleeping()) {
    const float speed = rotating ? b->angularVelocity().magnitude() : b->velocity().magnitude();
    // The floor of 0.01 prevents a division by zero. At the default reference of 5, a speed of 2.5
    // gives level 0.5, hence a target volume of 0.12 and a pitch of 0.9.
    level = Mathf::Clamp01(speed / std::max(referenceSpeed, 0.01f));
  }
  m->volume = Mathf::MoveTowards(m->volume, level * motorVolume,
                                 6.0f * motorVolume * platform::Time::unscaledDeltaTime());
  m->pitch = 0.7f + 0.4f * level;
}

void VEXA_DamageYardAudio::OnCollisionEnter(const platform::Collision& collision) {
  Impact(collision.impulse().magnitude(), collision.gameObject());
}

void VEXA_DamageYardAudio::Impact(float j, const platform::GameObject* other) {
  platform::AudioSource* i = impact.get();
  // `Impact` is public and may be called directly, so it checks for itself that the component is
  // on.
  if (!isActiveAndEnabled() || i == nullptr || i->clip == nullptr) return;
  const float now = platform::Time::time();
  if (now - lastImpact < ImpactInterval) return;
  if (other == nullptr || other->GetComponentInParent<VEXA_CarController>() == nullptr) return;
  if (j < MinimumImpulse) return;
  // The time is stored only once a hit has passed every test, so weak or non-vehicle hits do not
  // hold back a real one.
  lastImpact = now;
  // A hit of 4000 N·s plays at half of `impactVolume` and at a pitch of about 1.01; volume peaks
  // at 8000 N·s, while pitch goes on falling to 0.90 at 12000 N·s.
  i->volume = impactVolume * Mathf::Clamp01(j / FullVolumeImpulse);
  i->pitch = 1.06f - 0.16f * Mathf::Clamp01(j / LowestPitchImpulse);
  i->Play();
}

}  // namespace QuorvaneGames
