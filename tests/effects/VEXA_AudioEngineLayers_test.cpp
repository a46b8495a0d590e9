// The static engine-layer mathematics and the blend-mode resolution.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "vexa/effects/VEXA_Audio.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/core/core_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using QuorvaneGames::VEXA_Audio;
using EngineSound = VEXA_Audio::EngineSound;

// The legacy gain in the documented order of operations, one rounding per
// step, for comparing bit for bit.
float ReferenceGain(const EngineSound& es, float rpm, bool isHighest) {
  // Both ends belong to the window. At either end the curve below gives 0, except that the top
  // layer keeps full volume at the upper one.
  if (es.minRPM <= rpm && rpm <= es.maxRPM) {
    // Each volatile store forces the value to be rounded to float. Without it the compiler could
    // keep extra precision or fuse a multiplication with an addition, and the last bit might
    // differ.
    volatile float span = es.maxRPM - es.minRPM;
    volatile float x = (rpm - es.minRPM) / span;
    float factor = 1.0f;
    // The top layer skips the falling half of the curve and stays at factor 1 from the middle up.
    if (!(isHighest && x >= 0.5f)) {
      volatile float twice = x + x;
      volatile float t = twice + (-1.0f);
      volatile float square = t * t;
      // The curve is 1 - (2x - 1)^2: x = 0 gives 0, x = 0.5 gives 1, x = 0.75 gives 0.75 and x = 1
      // gives 0 again.
      factor = 1.0f - square;
    }
    return factor * es.maxVolume;
  }
  // Above the window only the top layer still sounds; below it every layer is silent.
  return rpm > es.maxRPM && isHighest ? es.maxVolume : 0.0f;
}

// The reference speeds keep their defaults; tests of the proportional pitch set them afterwards.
EngineSound Layer(float minRPM, float maxRPM, float maxVolume) {
  EngineSound es;
  es.minRPM = minRPM;
  es.maxRPM = maxRPM;
  es.maxVolume = maxVolume;
  es.minPitch = 0.5f;
  es.maxPitch = 2.0f;
  return es;
}

TEST(EngineLayerMath, LegacyGainBitForBit) {
  const EngineSound es = Layer(1008.0f, 4000.0f, 0.7f);
  // This is 2504, and (2504 - 1008) / 2992 is exactly 0.5, so the curve peaks at exactly 1 and the
  // gain can be compared with 0.7 without a tolerance.
  const float middle = (1008.0f + 4000.0f) * 0.5f;
  EXPECT_EQ(VEXA_Audio::EvaluateLayerGain(&es, 1008.0f, false), 0.0f);
  EXPECT_EQ(VEXA_Audio::EvaluateLayerGain(&es, middle, false), 0.7f);
  EXPECT_EQ(VEXA_Audio::EvaluateLayerGain(&es, 4000.0f, false), 0.0f);  // 1 - 1 x 1
  EXPECT_EQ(VEXA_Audio::EvaluateLayerGain(&es, 900.0f, false), 0.0f);
  EXPECT_EQ(VEXA_Audio::EvaluateLayerGain(&es, 4500.0f, false), 0.0f);
  // The top layer is at full volume from its middle upward, also beyond.
  for (float rpm : {middle, 3700.0f, 4000.0f, 9000.0f}) EXPECT_EQ(VEXA_Audio::EvaluateLayerGain(&es, rpm, true), 0.7f);
  // The values lie close to both ends and on both sides of the middle. 2503.9 is just under it, so
  // even the top layer still takes the curve there.
  for (float rpm : {1009.5f, 1333.3f, 2011.0f, 2503.9f, 3333.3f, 3999.0f})
    for (bool top : {false, true}) {
      SCOPED_TRACE(rpm);
      // EXPECT_EQ on floats allows no tolerance, unlike EXPECT_FLOAT_EQ, so a single differing
      // rounding fails.
      EXPECT_EQ(VEXA_Audio::EvaluateLayerGain(&es, rpm, top), ReferenceGain(es, rpm, top));
    }
  EXPECT_EQ(VEXA_Audio::EvaluateLayerGain(nullptr, 2000.0f, true), 0.0f);
}

TEST(EngineLayerMath, LegacyPitchAndHighestLayer) {
  const EngineSound es = Layer(1000.0f, 3000.0f, 1.0f);
  EXPECT_EQ(VEXA_Audio::EvaluateLayerPitch(&es, 500.0f), 0.5f);  // held below the window
  // Halfway through the window: 0.5 + 0.5 x (2.0 - 0.5) = 1.25.
  EXPECT_EQ(VEXA_Audio::EvaluateLayerPitch(&es, 2000.0f), 1.25f);
  EXPECT_EQ(VEXA_Audio::EvaluateLayerPitch(&es, 3001.0f), 2.0f);  // jumps above it
  std::vector<std::optional<EngineSound>> layers(4);
  // Four slots without a layer give -1, so a caller has to check the index before using it.
  EXPECT_EQ(VEXA_Audio::HighestLayerIndex(layers), -1);
  layers[1] = Layer(0.0f, 5000.0f, 1.0f);
  layers[2] = Layer(0.0f, 9000.0f, 1.0f);
  layers[3] = Layer(0.0f, 9000.0f, 1.0f);
  EXPECT_EQ(VEXA_Audio::HighestLayerIndex(layers), 2);  // the first of a tie
}

TEST(EngineLayerMath, PairChoiceHoldsAcrossAReference) {
  const std::vector<float> refs = {1000.0f, 2000.0f, 4000.0f};
  struct Case {
    float rpm;
    int expected;
  };
  // From slot 0 upward, then back down: each row starts from the last held pair.
  const Case cases[] = {{1500.0f, 0}, {2000.0f, 0}, {2040.0f, 0}, {2041.0f, 1}, {1961.0f, 1},
                        {1959.0f, 0}, {9000.0f, 1}, {500.0f, 0}};
  // PickPair reads and updates this value, so the cases form one sequence and cannot be reordered.
  // Around the reference 2000 the pair moves up between 2040 and 2041 and back down between 1961
  // and 1959, which fits a margin of 2 percent on either side and keeps a steady speed near a
  // reference from flipping the pair.
  int held = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rpm);
    EXPECT_EQ(VEXA_Audio::PickPair(c.rpm, refs, held), c.expected);
    // Beyond the references the outermost pair is used: 9000 gives pair 1 and 500 gives pair 0.
    EXPECT_EQ(held, c.expected);
  }
  // The default ladder at 6000 RPM: the slots of the references 4000 and 8731.
  int ladder = 0;
  // One call goes from pair 0 straight to pair 2, so the choice is not limited to neighbouring
  // pairs.
  EXPECT_EQ(VEXA_Audio::PickPair(6000.0f, {1008.0f, 2000.0f, 4000.0f, 8731.0f}, ladder), 2);
  // A single reference forms no pair, so the index left over from a longer list must be reset to
  // 0.
  int one = 3;
  EXPECT_EQ(VEXA_Audio::PickPair(1000.0f, {1000.0f}, one), 0);
  EXPECT_EQ(one, 0);
}

TEST(EngineLayerMath, CrossFadeKeepsThePower) {
  float gLo = 0.0f;
  float gHi = 0.0f;
  VEXA_Audio::PairWeights(1500.0f, 1000.0f, 2000.0f, gLo, gHi);
  // The position between the references is measured in logarithms, so equal speed ratios take
  // equal steps: 1500 lies at about 0.585 between 1000 and 2000, not at 0.5, and gLo comes to
  // about 0.607.
  const float t = std::log(1.5f) / std::log(2.0f);
  EXPECT_NEAR(gLo, std::cos(t * 3.1415927f * 0.5f), 1e-6f);
  EXPECT_NEAR(gLo * gLo + gHi * gHi, 1.0f, 1e-6f);
  VEXA_Audio::PairWeights(6000.0f, 4000.0f, 8731.0f, gLo, gHi);  // the default ladder's upper pair
  EXPECT_NEAR(gLo, 0.685f, 2e-3f);
  EXPECT_NEAR(gHi, 0.728f, 2e-3f);
  // Under the lower reference the position is held at 0, which gives exactly 1 and 0.
  VEXA_Audio::PairWeights(500.0f, 1000.0f, 2000.0f, gLo, gHi);
  EXPECT_EQ(gLo, 1.0f);
  EXPECT_EQ(gHi, 0.0f);
  VEXA_Audio::PairWeights(5000.0f, 1000.0f, 2000.0f, gLo, gHi);
  EXPECT_NEAR(gHi, 1.0f, 1e-6f);
  // Equal references make the logarithm of their ratio 0, so a plain division would be 0 / 0 and
  // yield NaN.
  VEXA_Audio::PairWeights(1000.0f, 1000.0f, 1000.0f, gLo, gHi);  // no span: still finite
  EXPECT_TRUE(std::isfinite(gLo) && std::isfinite(gHi));
  float wOn = 0.0f;
  float wOff = 0.0f;
  VEXA_Audio::LoadWeights(0.5f, wOn, wOff);
  EXPECT_NEAR(wOn, 0.70710678f, 1e-6f);
  EXPECT_NEAR(wOff, 0.70710678f, 1e-6f);
  // A load above 1 counts as 1, and the off weight must then be exactly 0.
  VEXA_Audio::LoadWeights(2.0f, wOn, wOff);
  EXPECT_EQ(wOn, 1.0f);
  EXPECT_EQ(wOff, 0.0f);
}

TEST(EngineLayerMath, EqualPowerPitch) {
  EngineSound es = Layer(1000.0f, 6000.0f, 1.0f);
  es.referenceRPM = 2000.0f;
  es.referenceRPMOff = 4000.0f;
  struct Case {
    float rpm;
    bool off;
    float pitch;
  };
  // Pitch is the speed, held within 1000 to 6000, divided by the reference: 500 becomes 1000 /
  // 2000 = 0.5, 9000 becomes 6000 / 2000 = 3, and 200 on the off-clip becomes 1000 / 4000 = 0.25.
  const Case cases[] = {{3000.0f, false, 1.5f}, {500.0f, false, 0.5f},   // held at minRPM / reference
                        {9000.0f, false, 3.0f}, {3000.0f, true, 0.75f},  // the off-clip's own reference
                        {200.0f, true, 0.25f}};
  for (const Case& c : cases) EXPECT_EQ(VEXA_Audio::EvaluateProportionalPitch(&es, c.rpm, c.off), c.pitch);
  // With both bounds at 0 the speed is no longer held by the window and the pitch limits show: 50
  // / 2000 = 0.025 is raised to 0.05, and 20000 / 2000 = 10 is cut to 3.
  es.minRPM = 0.0f;
  es.maxRPM = 0.0f;
  EXPECT_EQ(VEXA_Audio::EvaluateProportionalPitch(&es, 50.0f, false), 0.05f);    // lowest limit
  EXPECT_EQ(VEXA_Audio::EvaluateProportionalPitch(&es, 20000.0f, false), 3.0f);  // highest limit
  // Without a reference there is nothing to divide by, so the result has to equal the legacy
  // pitch.
  es.referenceRPM = 0.0f;
  es.referenceRPMOff = 0.0f;
  EXPECT_EQ(VEXA_Audio::EvaluateProportionalPitch(&es, 3000.0f, false), VEXA_Audio::EvaluateLayerPitch(&es, 3000.0f));
  EXPECT_EQ(VEXA_Audio::ResolveReferenceRPM(nullptr, false), 0.0f);
}

// Without settings, so the default ladder comes without clips.
class EngineBlendModeTest : public core_test::CoreTest {};

TEST_F(EngineBlendModeTest, EqualPowerIsRefusedForLayersThatDoNotQualify) {
  platform::AudioClip on;
  VEXA_Audio audio;
  audio.ApplyDefaultEngineLayers();
  // One clip serves every layer, since the blend check needs clips to be present and not to
  // differ.
  for (std::optional<EngineSound>& es : audio.engineSounds) es->audioClipOn = es->audioClipOff = &on;
  audio.ReloadBlendMode();
  // The unspoiled layers must qualify first; otherwise the refusals below would prove nothing.
  ASSERT_TRUE(audio.ProportionalBlendActive());

  struct Case {
    const char* what;
    std::function<void(VEXA_Audio&)> spoil;
  };
  const Case cases[] = {
      {"a shared reference", [](VEXA_Audio& a) { a.engineSounds[1]->referenceRPM = 2000.0f; }},
      {"a reference of 1", [](VEXA_Audio& a) { a.engineSounds[0]->referenceRPM = 1.0f; }},
      {"no reference", [](VEXA_Audio& a) { a.engineSounds[2]->referenceRPM = 0.0f; }},
      {"a reference that is not a number",
       [](VEXA_Audio& a) { a.engineSounds[2]->referenceRPM = std::numeric_limits<float>::quiet_NaN(); }},
      {"a layer without its on-clip", [](VEXA_Audio& a) { a.engineSounds[3]->audioClipOn = nullptr; }},
      {"the legacy mode", [](VEXA_Audio& a) { a.engineBlendMode = VEXA_Audio::EngineBlendMode::Legacy; }},
      {"no layers", [](VEXA_Audio& a) { a.engineSounds.assign(4, std::nullopt); }},
  };
  platform_test::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VEXA_Audio copy;
    copy.engineSounds = audio.engineSounds;
    copy.engineBlendMode = audio.engineBlendMode;
    c.spoil(copy);
    // The mode is decided in this call, so it has to follow the spoiling.
    copy.ReloadBlendMode();
    EXPECT_FALSE(copy.ProportionalBlendActive());
  }
  EXPECT_EQ(log.Count(platform::LogKind::Warning), 0u);  // refused without a message
  EXPECT_EQ(log.Count(platform::LogKind::Error), 0u);
  // Empty entries are skipped, not refused.
  audio.engineSounds[1].reset();
  audio.ReloadBlendMode();
  EXPECT_TRUE(audio.ProportionalBlendActive());
}

}  // namespace

namespace {

// Two layers that share one off-loop recording: the lower slot voices it for
// both, summed in power; a layer placed elsewhere keeps its own voice.
TEST_F(EngineBlendModeTest, ASharedOffClipIsVoicedOnceFromTheLowerSlot) {
  platform::AudioClip onLow;
  platform::AudioClip onHigh;
  platform::AudioClip sharedOff;
  VEXA_Audio audio;
  audio.engineBlendMode = VEXA_Audio::EngineBlendMode::EqualPower;
  audio.engineSounds.assign(2, std::nullopt);
  for (int i = 0; i < 2; ++i) {
    EngineSound& es = audio.engineSounds[static_cast<std::size_t>(i)].emplace();
    es.audioClipOn = i == 0 ? &onHigh : &onLow;  // listed high first: the slots sort by reference
    es.audioClipOff = &sharedOff;
    es.referenceRPM = i == 0 ? 4000.0f : 2000.0f;
    es.referenceRPMOff = 3000.0f;
    es.maxVolume = i == 0 ? 0.6f : 0.8f;
  }
  audio.ReloadBlendMode();
  ASSERT_TRUE(audio.ProportionalBlendActive());
  float gLo = 0.0f;
  float gHi = 0.0f;
  // At 2800 the weights are about 0.723 and 0.691. With the layer volumes this gives 0.578 and
  // 0.414, and the root of the summed squares is about 0.712.
  VEXA_Audio::PairWeights(2800.0f, 2000.0f, 4000.0f, gLo, gHi);
  const float vLow = gLo * 0.8f;
  const float vHigh = gHi * 0.6f;
  EXPECT_NEAR(audio.ResolveSharedOffVolume(0, 0, 1, gLo, gHi, 1.0f, 2800.0f), std::sqrt(vLow * vLow + vHigh * vHigh),
              1e-6f);
  // The lower slot already carries both shares, so the upper one must be exactly silent or the
  // recording would sound twice.
  EXPECT_EQ(audio.ResolveSharedOffVolume(1, 0, 1, gLo, gHi, 1.0f, 2800.0f), 0.0f);

  // Entry 0 has the reference 4000 and so is the upper slot. The new position counts at the next
  // call, with no ReloadBlendMode in between.
  audio.engineSounds[0]->localPosition = {0.0f, 0.0f, -1.5f};  // not the same place: no sharing
  EXPECT_NEAR(audio.ResolveSharedOffVolume(0, 0, 1, gLo, gHi, 1.0f, 2800.0f), vLow, 1e-6f);
  EXPECT_NEAR(audio.ResolveSharedOffVolume(1, 0, 1, gLo, gHi, 0.5f, 2800.0f), vHigh * 0.5f, 1e-6f);
}

}  // namespace

namespace {

TEST_F(EngineBlendModeTest, SmoothingMovesTowardTheTargetAndSnapsUnderTheDeadZone) {
  // Fixes the step at 0.02 s, so the exponents below are known; the frame that follows puts it
  // into effect.
  platform::Time::SetCaptureDeltaTime(0.02f);
  rt().Frame();
  platform::AudioClip clip;
  auto* src = platform::GameObject::Create("Voice")->AddComponent<platform::AudioSource>();
  src->volume = 0.0f;
  src->pitch = 1.0f;
  VEXA_Audio::LerpSource(src, 0.5f, 1.2f);  // no clip: untouched
  EXPECT_EQ(src->volume, 0.0f);
  src->clip = &clip;
  VEXA_Audio::LerpSource(src, 0.5f, 1.2f);
  // With a step of 0.02 s the exponent 1.6 means a rate of 80 per second for volume, and 1.2 means
  // 60 for pitch. One step brings the volume to about 0.399 and the pitch to about 1.140.
  EXPECT_NEAR(src->volume, 0.5f * (1.0f - std::exp(-1.6f)), 1e-6f);
  EXPECT_NEAR(src->pitch, 1.0f + 0.2f * (1.0f - std::exp(-1.2f)), 1e-6f);
  src->volume = 0.05f;
  // One step takes 0.05 to 0.05 x exp(-1.6), about 0.010, which is under 0.04 and so becomes
  // exactly 0.
  VEXA_Audio::LerpSource(src, 0.03f, 1.2f);  // a target in the dead zone is 0, and 0.05 fades under 0.04
  EXPECT_EQ(src->volume, 0.0f);
  VEXA_Audio::LerpVolume(src, 0.7f, 0.0f);  // rate 0: at once
  EXPECT_EQ(src->volume, 0.7f);
  src->pitch = 1.0f;
  VEXA_Audio::LerpPitch(src, 2.0f, 10.0f);
  // Rate 10 over 0.02 s covers 1 - exp(-0.2), about 18 percent of the way from 1 to 2.
  EXPECT_NEAR(src->pitch, 2.0f - std::exp(-0.2f), 1e-6f);
  // The clip is a local variable while the source lives on in the scene, so the pointer is cleared
  // before the clip goes away.
  src->clip = nullptr;
}

}  // namespace
