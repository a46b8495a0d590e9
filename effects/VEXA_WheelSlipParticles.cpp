/*
 * Switches a wheel's smoke or dust on and off and scales its rate and opacity. The Emit overloads
 * build on each other: the shortest supplies a volume, the middle one sets emission, play state
 * and rates, and the longest adds smoke density. The main system is required, and without it these
 * calls change nothing, not even the contact-patch system.
 */
#include "vexa/effects/VEXA_WheelSlipParticles.h"

#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

using platform::MinMaxGradient;
using platform::ParticleSystem;

ParticleSystem* VEXA_WheelSlipParticles::WheelParticles() {
  if (ParticleSystem* stored = wheelParticles.get()) return stored;
  if (auto* found = GetComponent<ParticleSystem>()) {
    wheelParticles = found;
    return found;
  }
  // The flag keeps calls that come every frame from repeating the error.
  if (!loggedMissingParticles) {
    loggedMissingParticles = true;
    platform::Debug::LogError("VEXA_WheelSlipParticles on '" + gameObject().name() +
                                  "': no particle system was found on this object; its template needs one for "
                                  "wheel slip effects.",
                              this);
  }
  return nullptr;
}

// Half volume: with the default limits 13.75 particles/s for the main system and 42.5 for the
// contact patch.
void VEXA_WheelSlipParticles::Emit(bool state) { Emit(state, 0.5f); }

void VEXA_WheelSlipParticles::Emit(bool state, float volume) {
  ParticleSystem* main = WheelParticles();
  if (main == nullptr) return;
  ParticleSystem* contact = contactPatchParticles.get();
  main->emission.enabled = state;
  if (contact != nullptr) contact->emission.enabled = state;
  SyncPlayState(main, state);
  SyncPlayState(contact, state);
  // The rates are written even when emission is switched off.
  SetEmissionRate(volume);
}

void VEXA_WheelSlipParticles::Emit(bool state, float volume, float temperatureNormalized) {
  Emit(state, volume);
  SetSmokeDensity(temperatureNormalized);
}

void VEXA_WheelSlipParticles::SetEmissionRate(float volume) {
  ParticleSystem* main = WheelParticles();
  if (main == nullptr) return;
  const float v = platform::Mathf::Clamp01(volume);
  main->emission.rateOverTime = minEmissionRate + (maxEmissionRate - minEmissionRate) * v;
  if (ParticleSystem* contact = contactPatchParticles.get())
    contact->emission.rateOverTime = minContactEmissionRate + (maxContactEmissionRate - minContactEmissionRate) * v;
}

void VEXA_WheelSlipParticles::SetSmokeDensity(float temperatureNormalized) {
  ParticleSystem* main = WheelParticles();
  if (main == nullptr) return;
  ParticleSystem* contact = contactPatchParticles.get();
  // The authored colours must be captured before the first ScaleAlpha below overwrites them; every
  // later call scales from these copies.
  if (!baseColorsCached) {
    baseStartColor = main->main.startColor;
    if (contact != nullptr) baseContactStartColor = contact->main.startColor;
    baseColorsCached = true;
  }
  const float t = platform::Mathf::Clamp01(temperatureNormalized);
  // With the default 0.55 the factor is 0.55 at t = 0, 0.775 at 0.5 and 1 at 1.
  const float m = coldSmokeAlphaMultiplier + (1.0f - coldSmokeAlphaMultiplier) * t;
  ScaleAlpha(baseStartColor, m, main->main.startColor);
  if (contact != nullptr) ScaleAlpha(baseContactStartColor, m, contact->main.startColor);
}

void VEXA_WheelSlipParticles::ScaleAlpha(const MinMaxGradient& color, float multiplier, MinMaxGradient& out) {
  switch (color.mode) {
    case MinMaxGradient::Mode::TwoColors: {
      platform::Color min = color.colorMin;
      platform::Color max = color.colorMax;
      min.a *= multiplier;
      max.a *= multiplier;
      out.SetTwoColors(min, max);
      return;
    }
    // A single colour is held in colorMax.
    case MinMaxGradient::Mode::Color: {
      platform::Color c = color.colorMax;
      c.a *= multiplier;
      out = c;
      return;
    }
    case MinMaxGradient::Mode::Gradient:
    case MinMaxGradient::Mode::TwoGradients:
    case MinMaxGradient::Mode::RandomColor: break;
  }
  out = color;
}

void VEXA_WheelSlipParticles::SyncPlayState(ParticleSystem* system, bool emitting) {
  if (system == nullptr) return;
  if (emitting) {
    // Tests emitting rather than playing, since a stopped system still counts as playing while its
    // last particles live and must be started again.
    if (!system->isEmitting()) system->Play(false);
  } else if (system->isPlaying() && system->main.stopAction == platform::ParticleSystemStopAction::None) {
    // Other stop actions are left alone because they would run once the stopped system has
    // finished, and could disable or destroy the object.
    system->Stop(false, platform::ParticleSystemStopBehavior::StopEmitting);
  }
}

}  // namespace QuorvaneGames
