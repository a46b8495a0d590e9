#pragma once
// VEXA_WheelSlipParticles: sits on the root of a ground-material particle
// template (tire smoke on asphalt, dust on dirt, ...). The vehicle particle
// module copies each such template under every wheel and tells the copy each
// frame whether to emit, how strongly (a 0..1 volume from slip and tire
// temperature) and how dense the smoke is (a 0..1 normalised temperature). It
// drives the main particle system on its own object and an optional second
// system at the contact patch; it has no per-frame work of its own.

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_WheelSlipParticles : public VEXA_Component {
  PLATFORM_TYPE(VEXA_WheelSlipParticles, VEXA_Component, "QuorvaneGames.VEXA_WheelSlipParticles", 0)

 public:
  VEXA_WheelSlipParticles() = default;
  VEXA_WheelSlipParticles(const VEXA_WheelSlipParticles&) = default;

  platform::Ref<platform::ParticleSystem> wheelParticles;  // the main system, found on first use
  bool loggedMissingParticles = false;                     // the missing-system error was logged
  float minEmissionRate = 2.5f;                             // particles/s at volume 0, 0..100
  float maxEmissionRate = 25.0f;                            // particles/s at volume 1, 0..100
  platform::Ref<platform::ParticleSystem> contactPatchParticles;  // optional second system
  float minContactEmissionRate = 5.0f;                      // particles/s at volume 0, 0..200
  float maxContactEmissionRate = 80.0f;                     // particles/s at volume 1, 0..200
  float coldSmokeAlphaMultiplier = 0.55f;                   // start-colour alpha factor on a cold tire, 0..1
  bool baseColorsCached = false;                            // the two base colours were captured
  platform::MinMaxGradient baseStartColor;                  // main system's authored start colour
  platform::MinMaxGradient baseContactStartColor;           // contact-patch system's authored start colour

  // The main system: the one on this object, looked up when not yet stored.
  // None (with an error logged once) when the object has none.
  platform::ParticleSystem* WheelParticles();

  void Emit(bool state);
  // Switches both systems' emission to `state`, brings them to the matching
  // play state, then sets the rates for `volume` (0..1).
  void Emit(bool state, float volume);
  // As above, then the smoke density for the normalised temperature (0..1).
  void Emit(bool state, float volume, float temperatureNormalized);
  // Rates between the minimum and maximum by clamp01(volume).
  void SetEmissionRate(float volume);
  // Start-colour alpha: the authored one times coldSmokeAlphaMultiplier on a
  // cold tire, rising to the authored one on a hot tire (captured once, so
  // repeated updates never compound).
  void SetSmokeDensity(float temperatureNormalized);

  // Writes over `out` a copy of `color` with its alpha scaled: single and
  // two-colour specs are scaled, gradient and random modes copied unchanged;
  // `out` keeps the storage its gradients already have.
  static void ScaleAlpha(const platform::MinMaxGradient& color, float multiplier, platform::MinMaxGradient& out);
  // Plays a system that must emit and is not emitting (without its children);
  // stops the emission of one that must not (live particles fade) only when
  // its stop action is none. Nothing for an absent system.
  static void SyncPlayState(platform::ParticleSystem* system, bool emitting);
};

}  // namespace QuorvaneGames
