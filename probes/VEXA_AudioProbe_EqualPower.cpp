// The audio probe's equal-power section: three checks on the blend maths
// alone, the gate that decides whether a vehicle may use the blend, the layer
// pitch, and the voice budget of the player vehicle while it runs on the
// blend. The vehicle's blend mode and reference RPMs are changed for the
// gate, pitch and budget checks and given back at the section's end, also
// when it throws.

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <typeinfo>
#include <utility>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/probes/VEXA_AudioProbe.h"
#include "vexa/probes/VEXA_ProbeSupport.h"

namespace QuorvaneGames {

namespace {

// This limit applies to the root, that is to total loudness. A linear split of 0.5 and 0.5 gives
// 0.707 there, an error of 0.293, so it fails by a wide margin, while small rounding in the gains
// passes.
constexpr float kAudioProbePowerTolerance = 0.02f;   // |sqrt(gLo^2 + gHi^2) - 1| allowed
// About eight float steps at 1.0, so single-precision rounding passes but a change of blend curve
// does not.
constexpr float kAudioProbeLoadTolerance = 1e-6f;    // load power and half-load anchor error allowed
constexpr float kAudioProbeHalfPower = 0.70710677f;  // sqrt(0.5) in single precision
constexpr float kAudioProbePitchTolerance = 0.02f;   // relative pitch error allowed
// LayerUnisonCheck and CountLiveUnisonOverlap both use this limit, and both gains must exceed it.
// Near the end of a crossfade one layer is almost silent, so a pitch mismatch there would not be
// heard.
constexpr float kAudioProbeAudibleWeight = 0.1f;     // pair gain above which a layer counts as heard
constexpr float kAudioProbeThrottle = 0.5f;          // throttle held while the voices are counted
constexpr float kAudioProbeFirstLayerRef = 2500.0f;  // the lone reference of the gate's second case (RPM)

// "727/2005/4025/6036": a ladder in F0 joined by "/".
template <class Ladder>
std::string AudioProbeLadderText(const Ladder& ladder) {
  std::string text;
  for (const float rung : ladder) {
    // The separator goes in only once there is text, so the first rung has no slash before it and
    // an empty ladder gives an empty string.
    if (!text.empty()) text += "/";
    text += platform::Format(rung, "F0");
  }
  return text;
}

// The lower index of the active pair over `refs`, clamped to a valid pair.
int AudioProbePair(const VEXA_AudioProbe::EngineLayerOps& ops, float rpm, const std::vector<float>& refs, int& held) {
  // Callers index refs[b] and refs[b + 1], so the result must stop one short of the last entry:
  // four references allow 0 to 2. At least two references are required, since with fewer the upper
  // bound drops below 0 and std::clamp is undefined. The held variable is passed on by reference,
  // so each sweep needs its own, starting at 0.
  return std::clamp(ops.pickPair(rpm, refs, held), 0, static_cast<int>(refs.size()) - 2);
}

int AudioProbeLayerCount(const VEXA_AudioProbe::EngineLayers& layers) {
  // Counts filled slots only, so the result can be lower than layers.size(), the number
  // VoiceCountCheck prints. The crossfade needs two real layers, which is why the section's entry
  // test uses this count.
  return static_cast<int>(
      std::count_if(layers.begin(), layers.end(), [](const auto& layer) { return layer.has_value(); }));
}

}  // namespace

// ---- Helpers ----

void VEXA_AudioProbe::EngineWindow(const VEXA_Engine* engine, float& lo, float& hi) {
  // Without an engine the sweep still runs, over 750 to 7000 RPM, so the blend checks do not
  // depend on a vehicle being present.
  lo = engine != nullptr ? engine->minEngineRPM : 750.0f;
  hi = engine != nullptr ? engine->maxEngineRPM : 7000.0f;
  // An empty or inverted window would leave the callers' loops without a single sample. Limits of
  // 3000 and 3000 become 3000 to 4000, which is 41 samples at a step of 25.
  if (lo >= hi) hi = lo + 1000.0f;
}

std::optional<platform::ReflectedFieldInfo> VEXA_AudioProbe::ResolveBlendModeField(
    const std::vector<platform::ReflectedFieldInfo>& fields) {
  // The names form the outer loop, so engineBlendMode wins over blendMode even when it comes later
  // in the field list.
  for (const std::string_view name : {std::string_view("engineBlendMode"), std::string_view("blendMode")})
    for (const platform::ReflectedFieldInfo& field : fields)
      if (field.name == name) return field;
  // With neither name present, the first field whose enumeration has an EqualPower member is
  // taken. A renamed field is thus still found, and VoiceCountCheck does not report the budget as
  // skipped.
  for (const platform::ReflectedFieldInfo& field : fields)
    if (std::find(field.enumMembers.begin(), field.enumMembers.end(), "EqualPower") != field.enumMembers.end())
      return field;
  return std::nullopt;
}

// Tells whether rpm / referenceRPM lies inside the layer's own RPM range, cut to ratios of 0.05 to
// 3.0. The pitch checks drop samples outside it as clamped, because a clamped pitch cannot follow
// the engine and would count as an error. Both ends are included.
bool VEXA_AudioProbe::IsWithinProportionalWindow(const EngineSound* layer, float ratio) {
  // Also keeps the divisions below from using a zero reference.
  if (layer == nullptr || layer->referenceRPM <= 0.0f) return false;
  const float ref = layer->referenceRPM;
  // With a reference of 2000 and a range of 500 to 5000 RPM, the ratios run from 0.25 to 2.5, so
  // 5500 RPM (2.75) is outside. A limit of zero or less counts as unset and gives 0.05 or 3.0
  // instead.
  const float lo = std::max(layer->minRPM > 0.0f ? layer->minRPM / ref : 0.05f, 0.05f);
  const float hi = std::min(layer->maxRPM > 0.0f ? layer->maxRPM / ref : 3.0f, 3.0f);
  return lo <= ratio && ratio <= hi;
}

// Writes to filled slots only. Zero is the value the gate check uses for a layer without a
// reference.
void VEXA_AudioProbe::SetAllReferenceRPMs(EngineLayers& layers, float value) {
  for (std::optional<EngineSound>& layer : layers)
    if (layer) layer->referenceRPM = value;
}

// Changes one layer and leaves the others as they are, so a caller who wants exactly one reference
// must zero them all first.
void VEXA_AudioProbe::SetFirstNonNullReferenceRPM(EngineLayers& layers, float value) {
  for (std::optional<EngineSound>& layer : layers)
    if (layer) {
      layer->referenceRPM = value;
      return;
    }
}

void VEXA_AudioProbe::SeedReferenceLadder(EngineLayers& layers) {
  int i = 0;
  for (std::optional<EngineSound>& layer : layers) {
    if (!layer) continue;
    // The index counts filled slots, not positions, so an empty slot uses up no rung. The fifth
    // filled layer gets the last seed plus 2000 RPM, the sixth the last seed plus 4000, which
    // keeps the ladder rising past the four seeds.
    layer->referenceRPM = i < 4 ? SeedReferenceRPMs[static_cast<std::size_t>(i)]
                                : static_cast<float>(i - 3) * 2000.0f + SeedReferenceRPMs[3];
    ++i;
  }
}

// Puts back the mode and references that RunEqualPowerBlend saved. GiveBackOnce on the flag
// decides whether there is anything to give back, so a call without a saved state changes nothing.
void VEXA_AudioProbe::RestoreBlendConfig() {
  if (!GiveBackOnce(blendConfigMutated)) return;
  VEXA_Audio* audio = blendAudioUnderTest.get();
  // The component may have gone away since the save, and then there is nothing left to restore.
  if (audio == nullptr) return;
  audio->engineBlendMode = savedBlendMode;
  // The layer list may have changed length since the save, so only slots present in both lists are
  // written. Saved values match by position.
  const std::size_t count = std::min(audio->engineSounds.size(), savedReferenceRPMs.size());
  for (std::size_t i = 0; i < count; ++i)
    if (audio->engineSounds[i]) audio->engineSounds[i]->referenceRPM = savedReferenceRPMs[i];
  // Must come after the mode and all references are back, so that the component resolves its blend
  // from the restored values and not from a mix with the test ladder.
  audio->ReloadBlendMode();
}

// ---- The pure-maths checks ----

VEXA_AudioProbe::CheckResult VEXA_AudioProbe::BlendPowerFlatCheck(const EngineLayerOps& ops) {
  const std::vector<float> refs(SeedReferenceRPMs.begin(), SeedReferenceRPMs.end());
  // One variable serves the whole rising sweep, so the pair picker sees its own held state from
  // sample to sample as it would while an engine revs up.
  int held = 0;
  float worst = 0.0f;
  float worstRpm = -1.0f;
  constexpr int kSamples = 360;
  for (int i = 1; i <= kSamples; ++i) {
    // Computed from the integer counter, so no rounding error builds up: i = 1 gives 25 RPM and i
    // = 360 gives 9000.
    const float rpm = static_cast<float>(i) * 25.0f;
    const int b = AudioProbePair(ops, rpm, refs, held);
    float gLo = 0.0f;
    float gHi = 0.0f;
    ops.pairWeights(rpm, refs[static_cast<std::size_t>(b)], refs[static_cast<std::size_t>(b) + 1], gLo, gHi);
    // Loudness of two unrelated sounds adds as power, so the squares must sum to 1. Gains of 0.6
    // and 0.8 give 0.36 + 0.64 = 1 and no error.
    const float e = std::fabs(std::sqrt(gLo * gLo + gHi * gHi) - 1.0f);
    if (e > worst) {
      worst = e;
      worstRpm = rpm;
    }
  }
  return {"audio-blend-power-flat", worst < kAudioProbePowerTolerance,
          std::to_string(kSamples) + " rpm samples 25..9000 step 25 over refs " +
              AudioProbeLadderText(SeedReferenceRPMs) + ": worst |sqrt(gLo^2 + gHi^2) - 1| = " +
              platform::Format(worst, "E3") + " at " + platform::Format(worstRpm, "F0") +
              " RPM (tolerance 0.02)."};
}

VEXA_AudioProbe::CheckResult VEXA_AudioProbe::LoadCrossfadeNoDipCheck(const EngineLayerOps& ops) {
  float worst = 0.0f;
  float worstLoad = -1.0f;
  constexpr int kSteps = 20;
  for (int i = 0; i <= kSteps; ++i) {
    const float load = static_cast<float>(i) * 0.05f;
    float wOn = 0.0f;
    float wOff = 0.0f;
    ops.loadWeights(load, wOn, wOff);
    // Compares the power itself, without the root BlendPowerFlatCheck takes, because the tolerance
    // here is far tighter and is meant for the squared sum.
    const float e = std::fabs(wOn * wOn + wOff * wOff - 1.0f);
    if (e > worst) {
      worst = e;
      worstLoad = load;
    }
  }
  float wOn = 0.0f;
  float wOff = 0.0f;
  // The sweep alone would accept a hard switch, since weights of 1 and 0 also have a power of 1 at
  // every load. This anchor rejects it: both weights must be near 0.7071 at half load, and the
  // switch is off by 0.293.
  ops.loadWeights(0.5f, wOn, wOff);
  const float d = std::max(std::fabs(wOn - kAudioProbeHalfPower), std::fabs(wOff - kAudioProbeHalfPower));
  return {"audio-load-crossfade-no-dip", d < kAudioProbeLoadTolerance && worst < kAudioProbeLoadTolerance,
          std::to_string(kSteps + 1) +
              " load samples 0..1 step 0.05 through VEXA_Audio.LoadWeights: worst |wOn^2 + wOff^2 - 1| = " +
              platform::Format(worst, "E3") + " at load " + platform::Format(worstLoad, "F2") +
              " (tolerance 1e-6). Half-load anchor: wOn=" + platform::Format(wOn, "F6") +
              " wOff=" + platform::Format(wOff, "F6") + " vs sqrt(0.5)=" + platform::Format(kAudioProbeHalfPower, "F6") +
              ", worst deviation " + platform::Format(d, "E3") + " (a linear split would read 0.500000 here)."};
}

VEXA_AudioProbe::CheckResult VEXA_AudioProbe::BlendNoGapCheck(const VEXA_Engine* engine, const EngineLayerOps& ops) {
  float lo = 0.0f;
  float hi = 0.0f;
  EngineWindow(engine, lo, hi);
  const std::vector<float> refs(SeedReferenceRPMs.begin(), SeedReferenceRPMs.end());
  int held = 0;
  int samples = 0;
  // Starts at the largest float so that the first sample replaces it. EngineWindow keeps lo below
  // hi, so the loop takes at least that one.
  float lowest = std::numeric_limits<float>::max();
  float lowestRpm = -1.0f;
  for (float rpm = lo; rpm <= hi; rpm += 25.0f) {
    const int b = AudioProbePair(ops, rpm, refs, held);
    float gLo = 0.0f;
    float gHi = 0.0f;
    ops.pairWeights(rpm, refs[static_cast<std::size_t>(b)], refs[static_cast<std::size_t>(b) + 1], gLo, gHi);
    // A plain sum, not power, because the question here is only whether something can be heard. It
    // reaches zero when both members are silent; a pair at equal power stays between 1 and about
    // 1.414.
    const float s = gLo + gHi;
    ++samples;
    if (s < lowest) {
      lowest = s;
      lowestRpm = rpm;
    }
  }
  return {"audio-blend-no-gap", lowest > 0.0f,
          std::to_string(samples) + " rpm samples across the engine window " + platform::Format(lo, "F0") + ".." +
              platform::Format(hi, "F0") + " step 25 (alive = 1): lowest total pair gain = " +
              platform::Format(lowest, "F4") + " at " + platform::Format(lowestRpm, "F0") + " RPM. Must be > 0."};
}

// ---- The layer pitch ----

VEXA_AudioProbe::CheckResult VEXA_AudioProbe::PitchTracksRPMCheck(const EngineLayers& layers,
                                                                  const EngineLayerOps& ops) {
  int windows = 0;
  int samples = 0;
  int excluded = 0;
  float worst = 0.0f;
  float worstRpm = -1.0f;
  int worstLayer = -1;
  for (std::size_t j = 0; j < layers.size(); ++j) {
    // Written as a negated comparison so that a NaN reference is skipped along with zero and
    // negative ones.
    if (!layers[j] || !(layers[j]->referenceRPM > 0.0f)) continue;
    const EngineSound& layer = *layers[j];
    // The error below is divided by rpm, so a layer whose range begins at 0 is sampled from 1 RPM.
    const float start = std::max(layer.minRPM, 1.0f);
    // At most about 65 samples per layer, and never closer than 25 RPM. A range of 1000 to 2000
    // would give a step of 15.6, so it uses 25 and takes 41 samples.
    const float step = std::max((layer.maxRPM - start) / 64.0f, 25.0f);
    if (layer.maxRPM <= start) continue;
    ++windows;
    for (float rpm = start; rpm <= layer.maxRPM; rpm += step) {
      if (!IsWithinProportionalWindow(&layer, rpm / layer.referenceRPM)) {
        ++excluded;
        continue;
      }
      const float p = ops.evaluateProportionalPitch(&layer, rpm);
      // Pitch times reference is the engine speed the listener hears. With a reference of 2000 at
      // 3000 RPM the right pitch is 1.5; a pitch of 1.55 sounds like 3100 RPM, an error of 0.033,
      // and fails.
      const float e = std::fabs(p * layer.referenceRPM - rpm) / rpm;
      ++samples;
      if (e > worst) {
        worst = e;
        worstRpm = rpm;
        worstLayer = static_cast<int>(j);
      }
    }
  }
  std::string detail = std::to_string(samples) + " unclamped samples across " + std::to_string(windows) +
                       " layer window(s) (" + std::to_string(excluded) +
                       " excluded as clamped): worst |pitch * referenceRPM - rpm| / rpm = " +
                       platform::Format(worst, "E3") + " at " + platform::Format(worstRpm, "F0") + " RPM on layer " +
                       std::to_string(worstLayer) + " (tolerance 0.02).";
  if (samples == 0) detail += " FAIL: every sample was clamped, so nothing was actually tested.";
  // With no samples the worst error stays 0 and would pass, so the sample count is part of the
  // verdict.
  return {"audio-pitch-tracks-rpm", worst < kAudioProbePitchTolerance && samples > 0, std::move(detail)};
}

VEXA_AudioProbe::CheckResult VEXA_AudioProbe::LayerUnisonCheck(const EngineLayers* liveLayers,
                                                               const VEXA_Engine* engine, const EngineLayerOps& ops) {
  // The verdict rests on this fixed ladder and on layers built here, so it does not vary with the
  // vehicle. The live layers only add a sentence to the detail text.
  const std::vector<float> ladder(UnisonReferenceRPMs.begin(), UnisonReferenceRPMs.end());
  std::vector<EngineSound> test;
  for (const float rung : ladder) {
    EngineSound layer = MakeLayer(0.0f, 3.0f * rung, 0.8f, 1.2f, 1.0f);
    layer.referenceRPM = rung;
    test.push_back(std::move(layer));
  }
  int held = 0;
  int samples = 0;
  int excluded = 0;
  float worst = 0.0f;
  float worstRpm = -1.0f;
  for (int i = 0; i < 476; ++i) {
    const float rpm = 100.0f + static_cast<float>(i) * 25.0f;  // 100..12000
    const int b = AudioProbePair(ops, rpm, ladder, held);
    const std::size_t lo = static_cast<std::size_t>(b);
    float gLo = 0.0f;
    float gHi = 0.0f;
    ops.pairWeights(rpm, ladder[lo], ladder[lo + 1], gLo, gHi);
    if (gLo <= kAudioProbeAudibleWeight || gHi <= kAudioProbeAudibleWeight) continue;
    const EngineSound& a = test[lo];
    const EngineSound& c = test[lo + 1];
    if (!IsWithinProportionalWindow(&a, rpm / a.referenceRPM) ||
        !IsWithinProportionalWindow(&c, rpm / c.referenceRPM)) {
      ++excluded;
      continue;
    }
    // The two layers are compared with each other, not with rpm. At 3000 RPM with references of
    // 2000 and 4000, pitches of 1.5 and 0.75 both sound like 3000 and the error is 0. An error
    // shared by both layers would cancel out here; PitchTracksRPMCheck is the one that catches it.
    const float pA = ops.evaluateProportionalPitch(&a, rpm);
    const float pB = ops.evaluateProportionalPitch(&c, rpm);
    const float e = std::fabs(pA * a.referenceRPM - pB * c.referenceRPM) / rpm;
    ++samples;
    if (e > worst) {
      worst = e;
      worstRpm = rpm;
    }
  }
  std::string detail = std::to_string(samples) + " rpm samples across 100..12000 step 25 on a self-contained " +
                       AudioProbeLadderText(ladder) + " ladder, where both pair members exceed gain 0.1 (" +
                       std::to_string(excluded) + " excluded as clamped): worst |pitchA * refA - pitchB * refB| / rpm = " +
                       platform::Format(worst, "E3") + " at " + platform::Format(worstRpm, "F0") +
                       " RPM (tolerance 0.02).";
  if (samples == 0) detail += " FAIL: no unclamped two-layer overlap was found, so nothing was actually tested.";
  detail += " Live vehicle for reference: " + CountLiveUnisonOverlap(liveLayers, engine, ops) + ".";
  return {"audio-layer-unison", worst < kAudioProbePitchTolerance && samples > 0, std::move(detail)};
}

std::string VEXA_AudioProbe::CountLiveUnisonOverlap(const EngineLayers* liveLayers, const VEXA_Engine* engine,
                                                    const EngineLayerOps& ops) {
  if (liveLayers == nullptr) return "no layers";
  // Holds pointers into the live layer list, so that list must not be resized while this runs.
  std::vector<const EngineSound*> carrying;
  for (const std::optional<EngineSound>& layer : *liveLayers)
    if (layer && layer->referenceRPM > 0.0f) carrying.push_back(&*layer);
  // AudioProbePair needs two references, so a smaller set ends here with a text instead of a
  // sweep.
  if (carrying.size() < 2) return "only " + std::to_string(carrying.size()) + " layer(s) carry a reference";
  // The pair logic works on rising references, while the vehicle's layers may be stored in any
  // order. The references are copied out after the sort, so refs[b] always belongs to carrying[b].
  std::stable_sort(carrying.begin(), carrying.end(),
                   [](const EngineSound* a, const EngineSound* b) { return a->referenceRPM < b->referenceRPM; });
  std::vector<float> refs;
  for (const EngineSound* layer : carrying) refs.push_back(layer->referenceRPM);
  float lo = 0.0f;
  float hi = 0.0f;
  EngineWindow(engine, lo, hi);
  int held = 0;
  int overlap = 0;
  int clamped = 0;
  for (float rpm = lo; rpm <= hi; rpm += 25.0f) {
    const std::size_t b = static_cast<std::size_t>(AudioProbePair(ops, rpm, refs, held));
    float gLo = 0.0f;
    float gHi = 0.0f;
    ops.pairWeights(rpm, refs[b], refs[b + 1], gLo, gHi);
    if (gLo <= kAudioProbeAudibleWeight || gHi <= kAudioProbeAudibleWeight) continue;
    ++overlap;
    // One clamped member is enough to count the sample. It also stays in the overlap total, unlike
    // in LayerUnisonCheck, where clamped samples are left out.
    if (!IsWithinProportionalWindow(carrying[b], rpm / refs[b]) ||
        !IsWithinProportionalWindow(carrying[b + 1], rpm / refs[b + 1]))
      ++clamped;
  }
  return std::to_string(overlap) + " two-layer overlap samples under the probe's test ladder, " +
         std::to_string(clamped) + " of them window-clamped";
}

// ---- The gate and the budget ----

VEXA_AudioProbe::CheckResult VEXA_AudioProbe::GateRejectsInvalidRefsCheck(bool allZeroEngaged,
                                                                          bool firstOnlyEngaged) {
  // Passes only when both requests were refused. The single-reference case matters because a test
  // for any nonzero reference would catch the first case but let this one through, with no second
  // reference to form a pair.
  return {"audio-blend-gate-rejects-invalid-refs", !allZeroEngaged && !firstOnlyEngaged,
          "EqualPower requested with all referenceRPM = 0 -> engaged=" + platform::FormatBool(allZeroEngaged) +
              "; with only the first layer authored -> engaged=" + platform::FormatBool(firstOnlyEngaged) +
              ". Both must be false, i.e. the component falls back to Legacy. This is the state every shipped "
              "vehicle would be in if a user flipped the mode without authoring refs."};
}

VEXA_AudioProbe::CheckResult VEXA_AudioProbe::GateAcceptsValidRefsCheck(bool engaged, int layers) {
  return {"audio-blend-gate-accepts-valid-refs", engaged,
          std::string("ResolveBlendMode ") + (engaged ? "accepted" : "REJECTED") + " a strictly increasing " +
              std::to_string(layers) + "-layer ladder seeded from " + AudioProbeLadderText(SeedReferenceRPMs) +
              ". If this is false the voice budget below measures the LEGACY path."};
}

VEXA_AudioProbe::CheckResult VEXA_AudioProbe::SectionSkippedCheck(int layers) {
  // Recorded as a pass, since a vehicle with too few layers is not a failure of the blend.
  return {"audio-equalpower-section-skipped", true,
          "Vehicle has " + std::to_string(layers) +
              " non-null engine layer(s); the pairwise crossfade needs at least 2. The three pure-maths assertions "
              "above are unaffected."};
}

// Decides in steps: no blend field or another mode gives a passing skip, an unreadable value gives
// a failure, and only a mode of EqualPower puts the playing count up against the budget.
VEXA_AudioProbe::CheckResult VEXA_AudioProbe::VoiceCountCheck(
    const VEXA_Audio* audio, int sources, int playing, const std::vector<platform::ReflectedFieldInfo>& fields) {
  const int layers = audio != nullptr ? static_cast<int>(audio->engineSounds.size()) : 0;
  const std::string counts =
      "layers=" + std::to_string(layers) + " sources=" + std::to_string(sources) + " playing=" + std::to_string(playing);
  const std::optional<platform::ReflectedFieldInfo> field = ResolveBlendModeField(fields);
  if (!field)
    return {"audio-voice-count-legacy-skipped", true,
            "VEXA_Audio has no engine blend-mode field, so this vehicle runs the legacy path where all 2xN engine "
            "sources play. " +
                counts +
                ". Fields searched: engineBlendMode, blendMode, any instance field of an enumeration type with an "
                "'EqualPower' member; the <= 4 budget is not armed."};
  const std::string name(field->name);
  const std::string unread = "Blend-mode field '" + name + "' (" + field->typeName +
                             ") resolved on VEXA_Audio but its value could not be read, so the voice budget could "
                             "not be evaluated. " +
                             counts;
  std::optional<std::string> value;
  // A failed read becomes a failed check with the error in its text, so the probe goes on. Without
  // a component the value stays empty and the next test reports it as null.
  try {
    if (audio != nullptr) value = platform::FieldValueText(*audio, field->name);
  } catch (const std::exception& error) {
    return {"audio-voice-count", false,
            unread + " error=" + platform::Demangled(typeid(error).name()) + ": " + error.what()};
  }
  if (!value) return {"audio-voice-count", false, unread + " value=null"};
  if (*value != "EqualPower")
    return {"audio-voice-count-legacy-skipped", true,
            "Blend-mode field '" + name + "' reads '" + *value +
                "', not EqualPower, so this vehicle runs the legacy path where all 2xN engine sources play by "
                "design. " +
                counts + " \u2014 the <= 4 budget arms only on the equal-power path."};
  return {"audio-voice-count", playing <= VoiceBudget,
          "Equal-power path via '" + name + "' = " + *value + ": playing=" + std::to_string(playing) +
              " (budget <= 4) " + counts};
}

void VEXA_AudioProbe::RunVoiceCount() {
  VEXA_CarController* vehicle = car.get();
  const VEXA_Audio* audio = vehicle != nullptr ? vehicle->Audio().get() : nullptr;
  // Must run before the count, which walks the list of sources gathered here.
  CollectEngineSources(audio);
  int playing = 0;
  // A source that has gone away since it was gathered is not counted as playing, but it still
  // counts in the total number of sources.
  for (const platform::Ref<platform::AudioSource>& ref : *engineSources_)
    if (const platform::AudioSource* source = ref.get(); source != nullptr && source->isPlaying()) ++playing;
  CheckResult result =
      VoiceCountCheck(audio, static_cast<int>(engineSources_->size()), playing, platform::FieldsOf<VEXA_Audio>());
  Check(std::move(result.name), result.pass, std::move(result.detail));
}

// ---- The section ----

platform::Coroutine VEXA_AudioProbe::RunEqualPowerBlend() {
  const auto record = [this](CheckResult result) {
    Check(std::move(result.name), result.pass, std::move(result.detail));
  };
  VEXA_CarController* vehicle = car.get();
  const VEXA_Engine* engine = vehicle != nullptr ? vehicle->Engine().get() : nullptr;
  // The three maths checks come first because they need no audio component, so they report even
  // when the vehicle is absent or has too few layers.
  record(BlendPowerFlatCheck(layerOps));
  record(LoadCrossfadeNoDipCheck(layerOps));
  record(BlendNoGapCheck(engine, layerOps));

  VEXA_Audio* audio = vehicle != nullptr ? vehicle->Audio().get() : nullptr;
  const int layers = audio != nullptr ? AudioProbeLayerCount(audio->engineSounds) : 0;
  // Leaves before anything is saved or changed, so no restore is needed on this path. The voice
  // count still runs, in the vehicle's own blend mode.
  if (layers < 2) {
    record(SectionSkippedCheck(layers));
    RunVoiceCount();
    co_return;
  }

  // With an earlier save still pending, the component holds test values; saving again would
  // overwrite the real ones.
  if (!blendConfigMutated) {
    blendAudioUnderTest = audio;
    savedBlendMode = audio->engineBlendMode;
    savedReferenceRPMs.clear();
    // Empty slots store 0 as a placeholder, which keeps the saved list in step with the layer
    // positions for RestoreBlendConfig.
    for (const std::optional<EngineSound>& layer : audio->engineSounds)
      savedReferenceRPMs.push_back(layer ? layer->referenceRPM : 0.0f);
    // Set only after the copy is complete. If the copying throws, the flag stays false and no
    // half-filled list is ever written back.
    blendConfigMutated = true;
  }
  // The section's clean-up step: the blend configuration goes back however
  // the rest ends (a stopped run gives it back through RestoreAll).
  try {
    co_await EqualPowerOnVehicle(*audio, layers);
  } catch (...) {
    RestoreBlendConfig();
    throw;
  }
  RestoreBlendConfig();
}

platform::Coroutine VEXA_AudioProbe::EqualPowerOnVehicle(VEXA_Audio& target, int layers) {
  const auto record = [this](CheckResult result) {
    Check(std::move(result.name), result.pass, std::move(result.detail));
  };
  // The coroutine spans many frames, in which the component may be destroyed. The plain references
  // to it do not notice that, so this handle is asked before the count at the end.
  const platform::Ref<VEXA_Audio> audioRef(&target);
  EngineLayers& sounds = target.engineSounds;

  SetAllReferenceRPMs(sounds, 0.0f);
  target.engineBlendMode = VEXA_Audio::EngineBlendMode::EqualPower;
  // The flag read next shows the outcome of this reload, so each change of mode or references
  // needs a reload before ReadUseProportionalBlend.
  target.ReloadBlendMode();
  const bool allZeroEngaged = ReadUseProportionalBlend(&target);
  SetAllReferenceRPMs(sounds, 0.0f);
  SetFirstNonNullReferenceRPM(sounds, kAudioProbeFirstLayerRef);
  target.ReloadBlendMode();
  const bool firstOnlyEngaged = ReadUseProportionalBlend(&target);
  record(GateRejectsInvalidRefsCheck(allZeroEngaged, firstOnlyEngaged));

  // Everything from here on, the pitch checks and the voice count included, runs on this ladder.
  // Moving it later would leave them with the single reference of the gate's second case.
  SeedReferenceLadder(sounds);
  target.ReloadBlendMode();
  record(GateAcceptsValidRefsCheck(ReadUseProportionalBlend(&target), layers));
  if (onEqualPowerStep) {
    onEqualPowerStep();
    if (!runActive_) co_await platform::NextFrame{};  // stopped from the hook: the run ends here
  }

  VEXA_CarController* vehicle = car.get();
  const VEXA_Engine* engine = vehicle != nullptr ? vehicle->Engine().get() : nullptr;
  record(PitchTracksRPMCheck(sounds, layerOps));
  record(LayerUnisonCheck(&sounds, engine, layerOps));

  if (vehicle != nullptr) {
    // The budget is about a running engine under load, so a stopped one is started and half
    // throttle is held before the voices are counted.
    if (engine != nullptr && !engine->engineRunning) vehicle->StartEngine();
    if (VEXA_Input* input = vehicle->Inputs().get()) {
      auto throttle = std::make_shared<VEXA_Inputs>();
      throttle->throttleInput = kAudioProbeThrottle;
      input->OverrideInputs(std::move(throttle));
      // Records that the override came from the probe, as this method ends with it still in place.
      inputsOverriddenByUs = true;
    }
  }

  const double start = platform::Time::realtimeSinceStartupAsDouble();
  // Gives the component VoiceWaitSeconds of real time to settle on the new blend. Each pass calls
  // the hook and then yields a frame.
  while (platform::Time::realtimeSinceStartupAsDouble() - start < static_cast<double>(VoiceWaitSeconds)) {
    if (onEqualPowerStep) onEqualPowerStep();
    co_await platform::NextFrame{};
  }
  if (!audioRef.IsPresent()) co_return;  // the component went away during the wait
  // Runs before the caller restores the configuration; after the restore it would count the voices
  // of the vehicle's own mode.
  RunVoiceCount();
}

}  // namespace QuorvaneGames
