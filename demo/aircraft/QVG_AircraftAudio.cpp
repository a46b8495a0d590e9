/*
 * Maps engine speed and throttle to a pitch shared by both loops and a gain for each, then moves
 * the sources towards them. TargetsFor is a pure calculation; Update feeds it from the flight
 * model found in Awake and applies the result gradually. Starting at volume 0 in OnEnable lets
 * that same easing serve as the fade-in.
 */
#include "vexa/demo/aircraft/QVG_AircraftAudio.h"

#include <cmath>

#include "vexa/demo/aircraft/QVG_AircraftPhysics.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"

namespace QuorvaneGames::Aircraft {

using platform::Mathf;

namespace {

void AircraftAudioStart(platform::AudioSource* source) {
  if (source == nullptr || source->clip == nullptr) return;
  source->loop = true;
  source->volume = 0.0f;
  source->Play();
}

void AircraftAudioEase(platform::AudioSource* source, float pitch, float gain, float k) {
  if (source == nullptr) return;
  source->pitch += (pitch - source->pitch) * k;
  source->volume += (gain - source->volume) * k;
}

}  // namespace

QVG_AircraftAudio::Targets QVG_AircraftAudio::TargetsFor(float engineRpm, float throttle) const {
  const float n = Mathf::Clamp01(engineRpm / 500.0f);  // fades in as the engine winds up
  const float t = Mathf::Clamp01(throttle);
  Targets out;
  // The floor of 100 keeps a zero referenceRpm from dividing by zero. With 1200 as reference, 600
  // RPM gives pitch 0.5.
  out.pitch = Mathf::Clamp(engineRpm / std::fmax(referenceRpm, 100.0f), 0.1f, 3.0f);
  // At full throttle, 500 RPM or more and volume 0.85 this is 0.7 * 0.85 = 0.595.
  out.engineGain = (0.25f + 0.45f * t) * n * volume;
  out.propellerGain = (0.06f + 0.65f * t) * n * volume;
  return out;
}

void QVG_AircraftAudio::Awake() {
  physics_ = platform::Ref<QVG_AircraftPhysics>(GetComponent<QVG_AircraftPhysics>());
}

void QVG_AircraftAudio::OnEnable() {
  AircraftAudioStart(engineSource.get());
  AircraftAudioStart(propellerSource.get());
}

void QVG_AircraftAudio::OnDisable() {
  if (engineSource) engineSource->Stop();
  if (propellerSource) propellerSource->Stop();
}

void QVG_AircraftAudio::Update() {
  const QVG_AircraftPhysics* physics = physics_.get();
  if (physics == nullptr) return;
  const Targets targets = TargetsFor(physics->EngineRpm(), physics->throttle);
  // The exponential makes the easing independent of frame rate: two short frames cover as much as
  // one of double length. At 1/60 s k is about 0.08, and it stays below 1, so nothing overshoots.
  const float k = 1.0f - std::exp(-5.0f * platform::Time::deltaTime());
  AircraftAudioEase(engineSource.get(), targets.pitch, targets.engineGain, k);
  AircraftAudioEase(propellerSource.get(), targets.pitch, targets.propellerGain, k);
}

}  // namespace QuorvaneGames::Aircraft
