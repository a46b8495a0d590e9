// The audio probe's two immediate gates: the legacy layer maths against a
// frozen copy kept here, bit for bit, and the default layer ladder of a new
// audio component. The frozen copy lives in the toolkit library so it is
// built with the same flags as VEXA_Audio (no fused multiply-add anywhere):
// every operation below rounds once, in the order written.

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <typeinfo>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_AudioProbe.h"

namespace QuorvaneGames {

namespace {

// Sample indices run 0 to 360, so both ends are hit: 360 * 25 = 9000. The check's detail text
// spells out "0..9000 step 25" as a literal and has to be changed along with either constant.
constexpr int kAudioProbeRpmSamples = 361;     // 0..9000 RPM
// Whole multiples of 25 in this range are exact in a float, so the sampling adds no rounding of
// its own. The band edges of both built-in layer sets are multiples of 25 too, so those edges are
// sampled exactly and not just near them.
constexpr float kAudioProbeRpmStep = 25.0f;    // RPM between samples

// The legacy gate evaluates a zero-width layer at its only point on purpose,
// where both copies divide 0 by 0; the floating-point environment is held
// non-stop over the sampling, so traps a caller enabled do not fire on that
// expected NaN, and put back as it was afterwards.
class AudioProbeQuietFloatingPoint {
 public:
  // feholdexcept stores the environment, clears the exception flags and turns trapping off in one
  // call, so there is no moment between saving and silencing.
  AudioProbeQuietFloatingPoint() { std::feholdexcept(&saved_); }
  // The whole environment goes back, flags included, so an invalid-operation flag raised by the
  // expected NaN does not leak out to the caller.
  ~AudioProbeQuietFloatingPoint() { std::fesetenv(&saved_); }
  // Not copyable: a copy would write the saved environment back a second time, at whatever point
  // that copy ended.
  AudioProbeQuietFloatingPoint(const AudioProbeQuietFloatingPoint&) = delete;
  AudioProbeQuietFloatingPoint& operator=(const AudioProbeQuietFloatingPoint&) = delete;

 private:
  std::fenv_t saved_{};
};

// Joins the names with ", " for the detail text; an empty list gives an empty string.
std::string AudioProbeSetNames(const std::vector<VEXA_AudioProbe::LayerSet>& sets) {
  std::string names;
  for (const VEXA_AudioProbe::LayerSet& set : sets) {
    if (!names.empty()) names += ", ";
    names += set.name;
  }
  return names;
}

// The fixed sentence of the default-ladder gate that says what breaks it.
constexpr const char* kAudioProbeLadderFailures =
    "sorted referenceRPMs that stop being strictly increasing or drop to 0 (the resolver falls back to Legacy "
    "and the default vehicle silently loses the equal-power blend), a layer left without a throttle-on clip, a "
    "blend mode not written at the end of the default set-up, or a maxRPM change that moves the redline layer "
    "off index 2 and so changes which layer the legacy path treats as the top of the range.";

}  // namespace

// ---- Frozen reference ----

std::string VEXA_AudioProbe::Describe(const EngineSound* layer) {
  // Null is a legitimate input here: either side of the highest-layer comparison may have found no
  // layer, and the failure text describes both.
  if (layer == nullptr) return "null";
  return "rpm[" + platform::FormatFloat(layer->minRPM) + "," + platform::FormatFloat(layer->maxRPM) + "] pitch[" +
         platform::FormatFloat(layer->minPitch) + "," + platform::FormatFloat(layer->maxPitch) +
         "] vol=" + platform::FormatFloat(layer->maxVolume);
}

// Returns a pointer into the caller's own container, which is what lets the check compare identity
// instead of values; it dies with any change to that container. Empty slots are passed over, and a
// set without layers gives null. Because a later layer must be strictly greater to replace the
// best, the earliest of several equal tops is kept.
const VEXA_AudioProbe::EngineSound* VEXA_AudioProbe::LegacyReferenceHighest(const EngineLayers& layers) {
  const EngineSound* best = nullptr;
  for (const std::optional<EngineSound>& layer : layers)
    if (layer && (best == nullptr || layer->maxRPM > best->maxRPM)) best = &*layer;
  return best;
}

// The gain is a parabola over the layer's range, 0 at both ends and 1 in the middle, scaled by
// maxVolume. For a range of 0..3000 at 750 RPM, t = 0.25, a = -0.5 and g = 0.75. The highest layer
// follows only the rising half and then stays at full volume, so the sound does not die away at
// the top of the range.
float VEXA_AudioProbe::LegacyReferenceGain(const EngineSound* layer, float rpm, bool isHighest) {
  if (layer == nullptr) return 0.0f;
  // Both ends are inclusive. That is how a layer with minRPM equal to maxRPM gets in at its single
  // point and divides 0 by 0.
  if (layer->minRPM <= rpm && rpm <= layer->maxRPM) {
    const float t = (rpm - layer->minRPM) / (layer->maxRPM - layer->minRPM);
    float g;
    // Written as a negated "less than" so that a NaN t takes this branch: a zero-width highest
    // layer yields its full volume, while a zero-width layer that is not the highest yields NaN.
    // Turning it into t >= 0.5f would change that result.
    if (isHighest && !(t < 0.5f)) {
      g = 1.0f;
    } else {
      // Maps t from 0..1 to -1..1. The form and order of the operations are part of the reference;
      // an algebraically equal form such as 4 * t * (1 - t) can round differently and fail the bit
      // comparison.
      const float a = (t + t) + (-1.0f);
      g = 1.0f - a * a;
    }
    return g * layer->maxVolume;
  }
  // Past its range only the highest layer keeps sounding; the others fall silent there, as does
  // any layer below its range.
  if (rpm > layer->maxRPM && isHighest) return layer->maxVolume;
  return 0.0f;
}

// Pitch rises linearly from minPitch to maxPitch over the range and is held at the nearer end
// outside it. Which layer is the highest plays no part.
float VEXA_AudioProbe::LegacyReferencePitch(const EngineSound* layer, float rpm) {
  if (layer == nullptr) return 0.0f;
  float t = 0.0f;
  // Unlike the gain, the pitch avoids the zero-width division: t stays 0, so such a layer gives
  // minPitch at or below its point and maxPitch above it.
  if (layer->minRPM != layer->maxRPM) {
    t = (rpm - layer->minRPM) / (layer->maxRPM - layer->minRPM);
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
  }
  // Returns maxPitch itself; the interpolation at t = 1 computes min + (max - min), which may
  // round to a neighbouring value.
  if (rpm > layer->maxRPM) return layer->maxPitch;
  return layer->minPitch + (layer->maxPitch - layer->minPitch) * t;
}

// Two NaNs count as equal whatever their sign or payload, since those bits carry no meaning here.
// Everything else must match in all 32 bits, so +0 and -0 differ and so do neighbouring floats.
bool VEXA_AudioProbe::BitEquals(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The expected highest index is 1. The zero-width layer sits at 1500 RPM, which is sample 60 (60 *
// 25), so the NaN path is really exercised.
VEXA_AudioProbe::EngineLayers VEXA_AudioProbe::SyntheticTieLayers() {
  // Layers 1 and 2 both end at 6500 RPM (a tie); layer 3 has no width.
  return {MakeLayer(0.0f, 3000.0f, 0.6f, 1.3f, 0.7f), MakeLayer(2000.0f, 6500.0f, 0.8f, 1.6f, 0.85f),
          MakeLayer(4000.0f, 6500.0f, 0.9f, 1.4f, 0.95f), MakeLayer(1500.0f, 1500.0f, 0.5f, 1.1f, 0.8f)};
}

// The empty slots shift the indices: the highest layer is the second one present but sits at index
// 3, so an index that counted only present layers would be caught.
VEXA_AudioProbe::EngineLayers VEXA_AudioProbe::SparseWithNullsLayers() {
  return {std::nullopt, MakeLayer(500.0f, 4000.0f, 0.7f, 1.5f, 0.6f), std::nullopt,
          MakeLayer(3500.0f, 7200.0f, 0.85f, 1.35f, 0.9f)};
}

// ---- "audio-legacy-bitwise" ----

VEXA_AudioProbe::CheckResult VEXA_AudioProbe::LegacyBitwiseCheck(const std::vector<LayerSet>& sets,
                                                                  const EngineLayerOps& ops) {
  int gainMismatches = 0;
  int pitchMismatches = 0;
  int highestMismatches = 0;
  int samples = 0;
  std::string firstFailure;
  {
    const AudioProbeQuietFloatingPoint quiet;
    for (const LayerSet& set : sets) {
      // The set only borrows its layers through a pointer, which must not be null. Both lookups
      // below work on this one container, so their addresses are comparable.
      const EngineLayers& layers = *set.layers;
      const EngineSound* ref = LegacyReferenceHighest(layers);
      const int idx = ops.highestLayerIndex(layers);
      // The index becomes a pointer only if it is in range and its slot is filled. Otherwise it
      // becomes null, so a bad index is counted as a mismatch instead of being read out of bounds,
      // while -1 agrees with a reference that found nothing.
      const EngineSound* prod =
          idx >= 0 && idx < static_cast<int>(layers.size()) && layers[static_cast<std::size_t>(idx)]
              ? &*layers[static_cast<std::size_t>(idx)]
              : nullptr;
      // Addresses are compared, not contents, so picking an identical layer in another slot still
      // counts.
      if (prod != ref) {
        ++highestMismatches;
        if (firstFailure.empty())
          firstFailure = set.name + ": highest layer resolved to index " + std::to_string(idx) + " (" +
                         Describe(prod) + ") but the frozen reference chose " + Describe(ref) +
                         " \u2014 the tie-break is a strict '>' (first wins).";
      }
      for (std::size_t k = 0; k < layers.size(); ++k) {
        if (!layers[k]) continue;
        const EngineSound* layer = &*layers[k];
        for (int l = 0; l < kAudioProbeRpmSamples; ++l) {
          const float rpm = static_cast<float>(l) * kAudioProbeRpmStep;
          // One sample covers both a gain and a pitch comparison. The two built-in sets have 4 and
          // 2 filled layers, giving 6 * 361 = 2166 samples.
          ++samples;
          const auto sampleText = [&](const char* what, float production, float reference) {
            return set.name + " layer " + std::to_string(k) + " " + Describe(layer) + " @rpm " +
                   platform::FormatFloat(rpm) + ": " + what + " " + platform::Format(production, "R") +
                   " != reference " + platform::Format(reference, "R");
          };
          // Each side uses its own choice of highest layer, so a wrong choice can show up in the
          // gain counts as well as in highestMismatches.
          const float gP = ops.evaluateLayerGain(layer, rpm, static_cast<int>(k) == idx);
          const float gR = LegacyReferenceGain(layer, rpm, layer == ref);
          if (!BitEquals(gP, gR)) {
            ++gainMismatches;
            if (firstFailure.empty()) firstFailure = sampleText("gain", gP, gR);
          }
          const float pP = ops.evaluateLayerPitch(layer, rpm);
          const float pR = LegacyReferencePitch(layer, rpm);
          if (!BitEquals(pP, pR)) {
            ++pitchMismatches;
            if (firstFailure.empty()) firstFailure = sampleText("pitch", pP, pR);
          }
        }
      }
    }
  }

  // The tie-break and degenerate-input findings name their cause directly,
  // so they are the failure reported even after a sample's.
  const EngineLayers synthetic = SyntheticTieLayers();
  // Checked against the literal index 1 and not against the reference, so the tie rule holds even
  // if both copies were changed together.
  const int tieIndex = ops.highestLayerIndex(synthetic);
  const bool tie = tieIndex == 1;
  if (!tie)
    firstFailure = "tie-break: layers 1 and 2 both peak at 6500 RPM, expected index 1 (first wins) but got " +
                   std::to_string(tieIndex);
  const EngineLayers empty;
  // Three slots, none holding a layer, as opposed to the container with no slots at all.
  const EngineLayers allMissing(3);
  const bool degenerate = ops.highestLayerIndex(empty) == -1 && ops.highestLayerIndex(allMissing) == -1;
  if (!degenerate) firstFailure = "HighestLayerIndex did not return -1 for null / empty / all-null input";

  CheckResult result;
  result.name = "audio-legacy-bitwise";
  result.pass = tie && degenerate && gainMismatches == 0 && pitchMismatches == 0 && highestMismatches == 0;
  result.detail = std::to_string(sets.size()) + " layer sets (" + AudioProbeSetNames(sets) + "), " +
                  std::to_string(samples) + " rpm samples, 0..9000 step 25, bit-exact. gainMismatches=" +
                  std::to_string(gainMismatches) + " pitchMismatches=" + std::to_string(pitchMismatches) +
                  " highestMismatches=" + std::to_string(highestMismatches) +
                  " tieKeepsFirstLayer=" + platform::FormatBool(tie) +
                  " degenerateInputsOk=" + platform::FormatBool(degenerate);
  if (!result.pass) result.detail += " | FIRST FAILURE: " + firstFailure;
  return result;
}

void VEXA_AudioProbe::RunLegacyBitwiseGate() {
  const EngineLayers synthetic = SyntheticTieLayers();
  const EngineLayers sparse = SparseWithNullsLayers();
  // The sets point at the two locals above, so they are valid only until this function returns;
  // the check runs to its end before that.
  std::vector<LayerSet> sets = {{"synthetic-4layer-tie", &synthetic}, {"sparse-with-nulls", &sparse}};
  const VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  VEXA_CarController* player = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
  // The vehicle's own layers join only if manager, player and audio all exist; otherwise the gate
  // runs on the two built-in sets alone.
  if (const VEXA_Audio* audio = player != nullptr ? player->Audio().get() : nullptr)
    sets.push_back({"vehicle-serialized", &audio->engineSounds});
  CheckResult result = LegacyBitwiseCheck(sets, layerOps);
  Check(std::move(result.name), result.pass, std::move(result.detail));
}

// ---- "audio-default-ladder" ----

VEXA_AudioProbe::CheckResult VEXA_AudioProbe::DefaultLadderCheck(const EngineLayerOps& ops) {
  CheckResult result;
  result.name = "audio-default-ladder";
  // Declared outside the try block so that the clean-up after it can reach the object when a later
  // step throws.
  platform::Ref<platform::GameObject> scratch;
  try {
    // Inactive before the component joins, so it neither starts nor plays;
    // the component is kept out of the authored listing.
    platform::GameObject* holder = platform::GameObject::Create(ScratchObjectName);
    scratch = holder;
    holder->SetActive(false);
    VEXA_Audio* audio = holder->AddComponent<VEXA_Audio>();
    if (audio == nullptr) throw std::runtime_error("the scratch object refused its VEXA_Audio");
    audio->SetHiddenInInspector(true);
    ops.applyDefaultEngineLayers(*audio);
    // The blend mode is reloaded after the ladder is applied and before the resolver state is read
    // below, so the reading belongs to the new layers.
    audio->ReloadBlendMode();

    const EngineLayers& layers = audio->engineSounds;
    const int n = static_cast<int>(layers.size());
    const VEXA_Audio::EngineBlendMode mode = audio->engineBlendMode;
    const bool engaged = ReadUseProportionalBlend(audio);
    const int highest = ops.highestLayerIndex(layers);
    // Missing clips are forgiven only when there is no settings object; the layer count, mode,
    // resolver and highest index are required either way.
    const bool settingsPresent = VEXA_Settings::Instance() != nullptr;
    bool clipsOk = false;
    std::string clips;
    std::string refs;
    if (n == 4) {
      clipsOk = true;
      for (std::size_t i = 0; i < layers.size(); ++i) {
        const std::optional<EngineSound>& layer = layers[i];
        // Once false this stays false, but the loop goes on so that the detail lists each slot's
        // clip.
        clipsOk = clipsOk && layer && layer->audioClipOn != nullptr;
        if (i > 0) {
          clips += ", ";
          refs += "/";
        }
        clips += std::to_string(i) + "=" +
                 (!layer                            ? std::string("<null layer>")
                  : layer->audioClipOn == nullptr ? std::string("<no clip>")
                                                    : layer->audioClipOn->name());
        refs += layer ? platform::Format(layer->referenceRPM, "F0") : std::string("-");
      }
    }
    result.pass = n == 4 && mode == VEXA_Audio::EngineBlendMode::EqualPower && highest == 2 && engaged &&
                  (clipsOk || !settingsPresent);
    const std::optional<std::string_view> modeName = platform::EnumMemberName(mode);
    result.detail = "ApplyDefaultEngineLayers() on a scratch component: layers=" + std::to_string(n) +
                    " (want 4) mode=" + std::string(modeName.value_or("?")) +
                    " (want EqualPower) resolverEngaged=" + platform::FormatBool(engaged) + " (want True) refs=" +
                    refs + " highestMaxRPMLayer=" + std::to_string(highest) + " (want 2) clips[" + clips +
                    "] settingsPresent=" + platform::FormatBool(settingsPresent) + ". WHAT FAILS THIS: " +
                    kAudioProbeLadderFailures;
  } catch (const std::exception& error) {
    // The name was set before the try block, so a throw is still reported as a failure of this
    // same gate.
    result.pass = false;
    result.detail = "Threw while authoring the default ladder: " + platform::Demangled(typeid(error).name()) + " " +
                    error.what();
  } catch (...) {
    result.pass = false;
    result.detail = "Threw while authoring the default ladder: an exception of unknown type";
  }
  // Reached after success and after an exception alike; the reference is empty if creation itself
  // failed.
  if (platform::GameObject* holder = scratch.get()) {
    if (platform::Application::isPlaying())
      platform::Destroy(holder);
    else
      platform::DestroyImmediate(holder);
  }
  return result;
}

void VEXA_AudioProbe::RunDefaultLadderGate() {
  CheckResult result = DefaultLadderCheck(layerOps);
  Check(std::move(result.name), result.pass, std::move(result.detail));
}

}  // namespace QuorvaneGames
