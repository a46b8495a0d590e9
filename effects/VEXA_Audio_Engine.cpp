// The engine sound layers of VEXA_Audio: the per-step load sample, the
// per-frame engine pass with its legacy and equal-power blends, the layer
// mathematics and the smoothing every loop uses. All in single precision; the
// legacy gain and pitch keep their order of operations exactly.

#include <algorithm>
#include <cmath>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"

namespace QuorvaneGames {

using platform::Mathf;

// ---- Load sampling (per physics step) ----

void VEXA_Audio::UpdateEngineLoadSample() {
  // Sampled on the physics step and latched in members, which the per-frame engine pass then reads
  // through ResolveEngineLoad.
  VEXA_Engine* engine = cachedEngine->get();
  VEXA_CarController* vehicle = CarController();
  if (engine == nullptr || vehicle == nullptr) {
    engineOverrun01_ = 0.0f;
    latchedTorqueLoad = 0.0f;
    hasPoweredAxles = true;
    return;
  }
  hasPoweredAxles = !vehicle->PoweredAxles().empty();
  const float throttle = vehicle->throttleInput_P;
  const float cutoff = engine->engineBrakingThrottleCutoff;
  // How far the throttle is lifted: with a cutoff of 0.2, a throttle of 0.05 gives 0.75. A cutoff
  // of 0 turns the ramp into a switch that needs a fully released throttle.
  const float lift = cutoff > 0.0f ? Mathf::Clamp01(1.0f - throttle / cutoff) : (throttle <= 0.0f ? 1.0f : 0.0f);
  const float b = engine->engineBrakingMinRPMFactor * engine->maxEngineRPM;
  // Rises from 0 at the braking floor to 1 at maximum RPM. With a factor of 0.3 and a maximum of
  // 7000 the floor is 2100, so 4550 RPM gives 0.5. A floor at or above the maximum gives 0 instead
  // of dividing by zero.
  const float rpmFactor =
      engine->maxEngineRPM > b ? Mathf::Clamp01((engine->engineRPM - b) / (engine->maxEngineRPM - b)) : 0.0f;
  const float c = engine->GetEffectiveClutchInput();
  const float ratio = vehicle->currentGearRatio;
  // Overrun needs a closed drivetrain: in gear, with a usable ratio and the clutch input below
  // 0.9.
  const bool overrun = engine->engineBraking && engine->engineRunning && vehicle->gearInput_V > 0.0f && c < 0.9f &&
                       std::isfinite(ratio) && ratio != 0.0f;
  engineOverrun01_ =
      overrun ? lift * rpmFactor * (1.0f - c) * Mathf::Clamp01(engine->engineBrakingCoefficient / 0.15f) : 0.0f;
  const float fuel = engine->fuelInput;
  const float idle = engine->idleInput;
  // Torque share per unit of fuel, scaled by the fuel above idle. With 150 of 300 Nm, fuel 0.5 and
  // idle 0.2 this is 0.5 / 0.5 * (0.3 / 0.8) = 0.375. Fuel at or below idle gives 0, and the small
  // floors keep each divisor above zero.
  const float r = Mathf::Clamp01(engine->producedTorqueAsNM / std::fmax(engine->maximumTorqueAsNM, 0.001f) /
                                 std::fmax(fuel, 0.0001f) *
                                 (std::fmax(fuel - idle, 0.0f) / std::fmax(1.0f - idle, 0.0001f)));
  const float applied = vehicle->throttleInput_V;
  // engineLoadBlend of 0 follows the throttle and 1 follows the torque ratio. Halfway, a throttle
  // of 0.8 and a ratio of 0.4 give 0.6.
  latchedTorqueLoad = Mathf::Clamp01(applied + (r - applied) * Mathf::Clamp01(engineLoadBlend));
}

float VEXA_Audio::ResolveEngineLoad() {
  if (engineLoadSource == EngineLoadSource::TorqueRatio) return latchedTorqueLoad;
  VEXA_CarController* vehicle = CarController();
  if (vehicle == nullptr) return 0.0f;
  return hasPoweredAxles ? vehicle->throttleInput_V : vehicle->throttleInput_P;
}

// ---- Engine pass (per frame) ----

void VEXA_Audio::Engine() {
  if (!cachedEngine->IsPresent()) return;
  EngineStarter();
  if (!engineSounds.empty()) {
    CreateLayerSources();
    if (useProportionalBlend)
      EngineProportional();
    else
      EngineLegacy();
  }
  EngineTurbo();
  EngineBlowOff();
}

void VEXA_Audio::EngineLegacy() {
  VEXA_CarController* vehicle = CarController();
  if (vehicle == nullptr) return;
  for (std::optional<EngineSound>& es : engineSounds) {
    if (!es) continue;
    // Every loop with a source is kept running and is silenced by volume alone, so a layer that
    // fades in is already playing.
    for (platform::AudioSource* source : {es->audioSourceOn->get(), es->audioSourceOff->get()})
      if (source != nullptr && !source->isPlaying()) source->Play();
  }
  const int top = HighestLayerIndex(engineSounds);
  const float load = ResolveEngineLoad();
  const float rpm = vehicle->engineRPM;
  for (std::size_t i = 0; i < engineSounds.size(); ++i) {
    if (!engineSounds[i]) continue;
    const EngineSound& es = *engineSounds[i];
    const float gain = EvaluateLayerGain(&es, rpm, static_cast<int>(i) == top);
    // A NaN must not reach the smoothing, which adds to the previous volume and would keep the NaN
    // in the source for good.
    const float g = std::isnan(gain) ? 0.0f : gain;  // a window of no width at its only point
    const float p = EvaluateLayerPitch(&es, rpm);
    // The load splits the gain linearly: a load of 0.75 and a gain of 0.8 give 0.6 on and 0.2 off.
    LerpSource(es.audioSourceOn->get(), load * g, p);
    LerpSource(es.audioSourceOff->get(), (1.0f - load) * g, p);
  }
}

void VEXA_Audio::EngineProportional() {
  const std::vector<float>& refs = *sortedRefs;
  const std::vector<int>& layers = *sortedLayerIndexes;
  const std::size_t slots = refs.size();
  // The slot tables must agree in size, since one slot number indexes all four of them. Otherwise
  // the legacy blend takes over.
  if (slots == 0 || layers.size() != slots || savedTimeSamplesOn->size() != slots ||
      savedTimeSamplesOff->size() != slots) {
    EngineLegacy();
    return;
  }
  VEXA_CarController* vehicle = CarController();
  VEXA_Engine* engine = cachedEngine->get();
  if (vehicle == nullptr || engine == nullptr) return;
  const float rpm = vehicle->engineRPM;
  float load = ResolveEngineLoad();
  const int n = static_cast<int>(slots);
  int lo = 0;
  int hi = 0;
  float gLo = 1.0f;
  float gHi = 0.0f;
  if (n > 1) {
    // The clamp keeps lo + 1 a valid slot. With a single slot, lo and hi are both 0 and the slot
    // plays at full gain.
    lo = std::clamp(PickPair(rpm, refs, heldPairLo), 0, n - 2);
    hi = lo + 1;
    PairWeights(rpm, refs[static_cast<std::size_t>(lo)], refs[static_cast<std::size_t>(hi)], gLo, gHi);
  }
  // Once the engine stops running, its layers fade with the remaining RPM: 400 RPM against a
  // minimum of 800 leaves 0.5.
  float alive = 1.0f;
  if (!engine->engineRunning)
    alive = engine->engineRPM > 0.0f ? Mathf::Clamp01(engine->engineRPM / std::fmax(engine->minEngineRPM, 1.0f)) : 0.0f;
  load = Mathf::Clamp01(load);
  float wOn = 0.0f;
  float wOff = 0.0f;
  LoadWeights(load, wOn, wOff);
  for (int s = 0; s < n; ++s) {
    const int index = layers[static_cast<std::size_t>(s)];
    if (index < 0 || index >= static_cast<int>(engineSounds.size()) || !engineSounds[static_cast<std::size_t>(index)])
      continue;
    EngineSound& es = *engineSounds[static_cast<std::size_t>(index)];
    const float pOn = EvaluateProportionalPitch(&es, rpm, false);
    const float pOff = es.referenceRPMOff > 0.0f ? EvaluateProportionalPitch(&es, rpm, true) : pOn;
    const float e = alive * (s == lo ? gLo : s == hi ? gHi : 0.0f);
    if (es.audioClipOn != nullptr && es.audioClipOn == es.audioClipOff) {
      // One voice carries both loads.
      EnsureLayerPlaying(es, s, e > 0.0001f, false);
      // The load weights are left out: their squares add up to 1, so a single voice stands for
      // both at full gain.
      LerpSource(es.audioSourceOn->get(), e * es.maxVolume, pOn);
      // The spare off voice is removed and its reference cleared, so later passes find nothing to
      // play or destroy.
      if (platform::AudioSource* off = es.audioSourceOff->get()) platform::Destroy(&off->gameObject());
      *es.audioSourceOff = {};
    } else {
      const float vOff = ResolveSharedOffVolume(s, lo, hi, gLo, gHi, alive, rpm);
      // The off voice is engaged by its own volume, because a slot outside the current pair may be
      // voicing the off-loop for one inside it.
      EnsureLayerPlaying(es, s, e > 0.0001f, vOff > 0.0001f);
      LerpSource(es.audioSourceOn->get(), wOn * (e * es.maxVolume), pOn);
      LerpSource(es.audioSourceOff->get(), wOff * vOff, pOff);
    }
  }
}

// Starts a voice when it becomes audible and stops it only after its volume has faded to 0, saving
// the play position per slot so that the loop resumes where it left off.
void VEXA_Audio::EnsureLayerPlaying(EngineSound& es, int slot, bool onEngaged, bool offEngaged) {
  const auto voice = [slot](platform::AudioSource* source, bool engaged, std::vector<int>& saved) {
    if (source == nullptr) return;
    int& position = saved[static_cast<std::size_t>(slot)];
    if (engaged) {
      if (source->isPlaying()) return;
      source->Play();
      // The saved position is wrapped to the current clip's length: frame 100000 in a clip of
      // 48000 frames resumes at 4000.
      if (position > 0 && source->clip != nullptr && source->clip->sampleFrames() > 0)
        source->SetTimeSamples(position % source->clip->sampleFrames());
    } else if (source->isPlaying() && source->volume <= 0.0f) {
      position = source->timeSamples();
      source->Stop();
    }
  };
  voice(es.audioSourceOn->get(), onEngaged, *savedTimeSamplesOn);
  voice(es.audioSourceOff->get(), offEngaged, *savedTimeSamplesOff);
}

// Merges the off-loops of slots that would sound identical into one voice. Their volumes add as
// powers, so 0.6 and 0.8 become 1.0, and the load weight is applied by the caller.
float VEXA_Audio::ResolveSharedOffVolume(int slot, int lo, int hi, float gLo, float gHi, float alive,
                                         float rpm) const {
  const auto layerAt = [this](int s) -> const EngineSound* {
    const int index = (*sortedLayerIndexes)[static_cast<std::size_t>(s)];
    if (index < 0 || index >= static_cast<int>(engineSounds.size())) return nullptr;
    const std::optional<EngineSound>& es = engineSounds[static_cast<std::size_t>(index)];
    return es ? &*es : nullptr;
  };
  const auto pairGain = [&](int s) { return s == lo ? gLo : s == hi ? gHi : 0.0f; };
  const EngineSound* es = layerAt(slot);
  if (es == nullptr) return 0.0f;
  const float v = pairGain(slot) * es->maxVolume * alive;
  if (es->audioClipOff == nullptr || es->audioClipOn == es->audioClipOff) return v;
  const float ref = ResolveReferenceRPM(es, true);
  const float pitch = EvaluateProportionalPitch(es, rpm, true);
  float sum = v * v;
  const int n = static_cast<int>(sortedLayerIndexes->size());
  for (int j = 0; j < n; ++j) {
    if (j == slot) continue;
    const EngineSound* other = layerAt(j);
    if (other == nullptr || other->audioClipOff != es->audioClipOff || other->audioClipOn == other->audioClipOff)
      continue;
    const platform::Vector3 d = other->localPosition - es->localPosition;
    const float distance2 = d.x * d.x + d.y * d.y + d.z * d.z;
    // Reference, distances and pitch must match exactly and the positions almost so, because one
    // voice can only replace another that would play the same. The negated distance test also
    // rejects NaN.
    if (ResolveReferenceRPM(other, true) != ref || !(distance2 < 1e-5f * 1e-5f) ||
        other->minDistance != es->minDistance || other->maxDistance != es->maxDistance ||
        EvaluateProportionalPitch(other, rpm, true) != pitch)
      continue;
    if (j < slot) return 0.0f;  // the lowest sharing slot voices the off-loop
    const float vj = pairGain(j) * other->maxVolume * alive;
    sum += vj * vj;
  }
  return std::sqrt(sum);
}

// ---- Layer mathematics ----

int VEXA_Audio::HighestLayerIndex(const std::vector<std::optional<EngineSound>>& layers) {
  int best = -1;
  // A strict comparison, so the first of several equal layers wins. With no layers the result is
  // -1, which matches no index.
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layers[i] && (best < 0 || layers[i]->maxRPM > layers[static_cast<std::size_t>(best)]->maxRPM))
      best = static_cast<int>(i);
  return best;
}

float VEXA_Audio::EvaluateLayerGain(const EngineSound* es, float rpm, bool isHighest) {
  if (es == nullptr) return 0.0f;
  if (es->minRPM <= rpm && rpm <= es->maxRPM) {
    // Exactly these operations in this order (the harness holds them to a
    // frozen copy bit for bit): a window of no width divides 0 by 0 at its only
    // point, which the top layer holds at full volume and any other layer
    // answers with NaN (the engine pass plays that as silence).
    const float x = (rpm - es->minRPM) / (es->maxRPM - es->minRPM);
    float factor;
    if (isHighest && !(x < 0.5f)) {
      factor = 1.0f;
    } else {
      // A parabola that peaks mid-window. For 1000 to 3000 RPM at 1500, x is 0.25, t is -0.5 and
      // the factor is 0.75. The top layer leaves the curve at its peak and stays at full volume.
      const float t = (x + x) + (-1.0f);
      factor = 1.0f - t * t;
    }
    return factor * es->maxVolume;
  }
  if (rpm > es->maxRPM && isHighest) return es->maxVolume;
  return 0.0f;
}

float VEXA_Audio::EvaluateLayerPitch(const EngineSound* es, float rpm) {
  if (es == nullptr) return 0.0f;
  if (rpm > es->maxRPM) return es->maxPitch;
  // Below the window the pitch stays at minPitch, as it does for a window of no width.
  const float x = es->minRPM != es->maxRPM ? Mathf::Clamp01((rpm - es->minRPM) / (es->maxRPM - es->minRPM)) : 0.0f;
  return es->minPitch + (es->maxPitch - es->minPitch) * x;
}

float VEXA_Audio::ResolveReferenceRPM(const EngineSound* es, bool off) {
  if (es == nullptr) return 0.0f;
  return off && es->referenceRPMOff > 0.0f ? es->referenceRPMOff : es->referenceRPM;
}

float VEXA_Audio::EvaluateProportionalPitch(const EngineSound* es, float rpm, bool off) {
  if (es == nullptr) return 0.0f;
  const float ref = ResolveReferenceRPM(es, off);
  if (ref <= 0.0f) return EvaluateLayerPitch(es, rpm);
  // The layer's own RPM window limits the stretch. A reference of 2000 with a window of 1000 to
  // 5000 allows 0.5 to 2.5, so 3000 RPM plays at 1.5 and 6000 RPM at 2.5.
  const float lo = std::clamp(es->minRPM > 0.0f ? es->minRPM / ref : 0.05f, 0.05f, 3.0f);
  const float hi = std::clamp(es->maxRPM > 0.0f ? es->maxRPM / ref : 3.0f, 0.05f, 3.0f);
  const float p = rpm / ref;
  if (p < lo) return lo;
  // If the limits cross, the lower one wins.
  if (p > std::fmax(hi, lo)) return std::fmax(hi, lo);
  return p;
}

// Picks the lower slot of the pair around the RPM, with hysteresis, so that an RPM hovering at a
// reference does not flip pairs. It expects refs in ascending order. With references 1000, 2000
// and 4000, the upper pair takes over above 2040 and gives way below 1960.
int VEXA_Audio::PickPair(float rpm, const std::vector<float>& refs, int& held) {
  const int count = static_cast<int>(refs.size());
  if (count < 2) {
    held = 0;
    return 0;
  }
  // The held slot may come from a longer table, so it is brought into range first.
  int i = std::clamp(held, 0, count - 2);
  held = i;
  while (i < count - 2 && refs[static_cast<std::size_t>(i + 1)] * 1.02f < rpm) {
    ++i;
    held = i;
  }
  if (i >= 1) {
    while (refs[static_cast<std::size_t>(i)] * 0.98f > rpm) {
      held = i - 1;
      // Leaves at slot 0 before the index could drop below the table.
      if (i < 2) return 0;
      --i;
    }
  }
  return i;
}

void VEXA_Audio::PairWeights(float rpm, float refLo, float refHi, float& gLo, float& gHi) {
  const float a = std::fmax(refLo, 1.0f);
  // Keeps the two references at least a hair apart, so the logarithm below never divides by zero.
  const float b = a * 1.0001f < refHi ? refHi : a * 1.0001f;
  // Position between the references on a logarithmic scale: 2000 RPM between 1000 and 4000 is
  // halfway and gives both sides about 0.707. The cosine and sine keep the summed power at 1.
  const float t = Mathf::Clamp01(std::log(std::fmax(rpm, 1.0f) / a) / std::log(b / a));
  const float angle = (t * 3.1415927f) * 0.5f;
  gLo = std::cos(angle);
  gHi = std::sin(angle);
}

void VEXA_Audio::LoadWeights(float load, float& wOn, float& wOff) {
  const float l = Mathf::Clamp01(load);
  // Square roots keep the summed power constant: a load of 0.36 gives 0.6 on and 0.8 off.
  wOn = std::sqrt(l);
  wOff = std::sqrt(1.0f - l);
}

// ---- Smoothing ----

namespace {

// Moves `value` toward `target` at `rate` per second of scaled time (at once
// for a rate of 0 or less). A target below the dead zone counts as 0, and a
// value fading to 0 snaps to it once under the dead zone.
void Approach(float& value, float target, float rate, float deadzone) {
  if (target < deadzone) target = 0.0f;
  if (rate <= 0.0f) {
    value = target;
    return;
  }
  // The exponential makes the approach independent of frame rate. A rate of 80 over 0.01 s covers
  // about 55 percent of the gap, and a frame of no scaled time moves nothing.
  value += (target - value) * Mathf::Clamp01(1.0f - std::exp(-rate * platform::Time::deltaTime()));
  // The exact 0 matters: EnsureLayerPlaying stops a voice only at a volume of 0, which the curve
  // alone would merely approach.
  if (target == 0.0f && value < deadzone) value = 0.0f;
}

}  // namespace

// Volume moves a little faster than pitch here, and a source without a clip keeps its values.
void VEXA_Audio::LerpSource(platform::AudioSource* src, float targetVol, float targetPitch) {
  if (src == nullptr || src->clip == nullptr) return;
  Approach(src->volume, targetVol, 80.0f, AUDIO_DEADZONE);
  Approach(src->pitch, targetPitch, 60.0f, PITCH_DEADZONE);
}

void VEXA_Audio::LerpVolume(platform::AudioSource* src, float targetVol, float rate) {
  if (src == nullptr || src->clip == nullptr) return;
  Approach(src->volume, targetVol, rate, AUDIO_DEADZONE);
}

void VEXA_Audio::LerpPitch(platform::AudioSource* src, float targetPitch, float rate) {
  if (src == nullptr || src->clip == nullptr) return;
  Approach(src->pitch, targetPitch, rate, PITCH_DEADZONE);
}

}  // namespace QuorvaneGames
