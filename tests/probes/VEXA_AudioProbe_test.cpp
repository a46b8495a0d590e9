// The audio probe: its frozen legacy reference (bit patterns, the zero-width
// layer, the top layer, the tie-break), the legacy gate against wrong
// production operations, the default-ladder gate with and without settings
// and when authoring throws, the equal-power maths checks, the blend-mode
// field and voice budget, and the run on the shared test vehicle: a full run
// that gives everything back, no player vehicle, a one-layer legacy vehicle,
// a section that throws, disabling mid-run, a second RunAll and RestoreAll.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_engine.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_AudioProbe.h"
#include "tests/core/core_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace {

using QuorvaneGames::VEXA_Audio;
using QuorvaneGames::VEXA_AudioProbe;
using QuorvaneGames::VEXA_CarController;
using EngineSound = VEXA_AudioProbe::EngineSound;
using EngineLayers = VEXA_AudioProbe::EngineLayers;
using Ops = VEXA_AudioProbe::EngineLayerOps;

// The search restarts one character after each hit, so overlapping matches count too: "aa" is
// found twice in "aaa". The tests below use it to prove that a marker stands exactly once in a
// detail text.
std::size_t Occurrences(const std::string& text, const std::string& fragment) {
  std::size_t n = 0;
  for (std::size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
  return n;
}

// Scene objects named as the default-ladder gate's scratch object, inactive ones included.
int ScratchObjects() {
  // The visitor adds to a local through a reference and the total is read right after the walk, so
  // the count belongs to this instant. Objects waiting for destruction at the end of the frame may
  // still be in it, which is why callers step a frame before they expect 0.
  int n = 0;
  platform::Runtime::Current().ForEachSceneObject([&n](platform::GameObject& object) {
    if (object.name() == VEXA_AudioProbe::ScratchObjectName) ++n;
  });
  return n;
}

// ---- The frozen reference ----

TEST(AudioProbeReference, BitEqualityTellsTheZerosApartAndTakesAnyTwoNaNs) {
  const float quiet = std::numeric_limits<float>::quiet_NaN();
  // Setting low mantissa bits leaves the exponent all ones, so the value stays a NaN but with
  // other bits than the quiet one. A plain comparison of the bits would call the two different.
  const float payload = std::bit_cast<float>(std::bit_cast<std::uint32_t>(quiet) | 0x1234u);
  struct Case {
    float a, b;
    bool equal;
  };
  // Ordinary == would get two of these pairs wrong: it calls 0.0 and -0.0 equal, and it never
  // calls a NaN equal to anything. The last pair is one representable step apart, so a comparison
  // with any tolerance would fail here.
  const Case cases[] = {{0.0f, -0.0f, false}, {-0.0f, -0.0f, true}, {quiet, payload, true},
                        {quiet, 1.0f, false}, {0.7f, 0.7f, true},   {0.7f, std::nextafter(0.7f, 1.0f), false}};
  for (const Case& c : cases)
    EXPECT_EQ(VEXA_AudioProbe::BitEquals(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(AudioProbeReference, TheZeroWidthLayerAndTheTopLayerAgreeInBothCopies) {
  // The arguments run lowest RPM, highest RPM, lowest pitch, highest pitch, volume, as the
  // Describe text at the end of this test shows. With both RPM bounds at 1500 the position inside
  // the window is 0/0 at exactly 1500.
  const EngineSound zero = VEXA_AudioProbe::MakeLayer(1500.0f, 1500.0f, 0.5f, 1.1f, 0.8f);
  const EngineSound top = VEXA_AudioProbe::MakeLayer(2000.0f, 6000.0f, 0.8f, 1.6f, 0.85f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    const EngineSound* layer;
    float rpm;
    bool highest;
    float gain;   // NaN: NaN
    float pitch;
  };
  // Worked example for the top layer, window 2000..6000 and pitch 0.8..1.6: at 5500 RPM the
  // position is 3500 / 4000 = 0.875, so the pitch is 0.8 + 0.8 * 0.875 = 1.5. Its gain stays at
  // the full 0.85 from the middle upwards because it is the highest layer; the same layer not
  // marked highest is silent at 9000.
  const Case cases[] = {
      {"zero width below", &zero, 1000.0f, false, 0.0f, 0.5f},
      {"zero width at its point", &zero, 1500.0f, false, nan, 0.5f},
      {"zero width above", &zero, 1525.0f, false, 0.0f, 1.1f},
      {"top layer below its window", &top, 1000.0f, true, 0.0f, 0.8f},
      {"top layer at its middle", &top, 4000.0f, true, 0.85f, 1.2f},
      {"top layer above its middle", &top, 5500.0f, true, 0.85f, 1.5f},
      {"top layer above its window", &top, 9000.0f, true, 0.85f, 1.6f},
      {"a lower layer above its window", &top, 9000.0f, false, 0.0f, 1.6f},
  };
  // 0/0 at the zero-width point is the case under test, not a fault.
  std::fenv_t env;
  // Saves the floating-point environment, clears its flags and turns trapping off, so the invalid
  // operation at the zero-width point yields a NaN even where the caller had traps enabled.
  std::feholdexcept(&env);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float reference = VEXA_AudioProbe::LegacyReferenceGain(c.layer, c.rpm, c.highest);
    const float production = VEXA_Audio::EvaluateLayerGain(c.layer, c.rpm, c.highest);
    // A NaN never compares equal, so the NaN row needs isnan on both sides. The bit comparison
    // after the branch still holds for it, since BitEquals takes any two NaNs as equal.
    if (std::isnan(c.gain)) {
      EXPECT_TRUE(std::isnan(reference));
      EXPECT_TRUE(std::isnan(production));
    } else {
      EXPECT_EQ(reference, c.gain);
    }
    EXPECT_TRUE(VEXA_AudioProbe::BitEquals(production, reference));
    // The table's pitches are decimal literals that the interpolation may miss by a rounding step,
    // so they are compared with a small tolerance. Production against reference is held to the
    // exact bits in the next check.
    EXPECT_FLOAT_EQ(VEXA_AudioProbe::LegacyReferencePitch(c.layer, c.rpm), c.pitch);
    EXPECT_TRUE(VEXA_AudioProbe::BitEquals(VEXA_Audio::EvaluateLayerPitch(c.layer, c.rpm),
                                           VEXA_AudioProbe::LegacyReferencePitch(c.layer, c.rpm)));
  }
  // Puts the saved environment back and thereby drops the invalid flag raised by 0/0, so nothing
  // later in the process sees it.
  std::fesetenv(&env);
  // A missing layer is silent and has pitch 0 in the reference, even when it is asked for as the
  // highest one.
  EXPECT_EQ(VEXA_AudioProbe::LegacyReferenceGain(nullptr, 1000.0f, true), 0.0f);
  EXPECT_EQ(VEXA_AudioProbe::LegacyReferencePitch(nullptr, 1000.0f), 0.0f);
  EXPECT_EQ(VEXA_AudioProbe::Describe(&zero), "rpm[1500,1500] pitch[0.5,1.1] vol=0.8");
  EXPECT_EQ(VEXA_AudioProbe::Describe(nullptr), "null");
}

// ---- "audio-legacy-bitwise" ----

std::vector<VEXA_AudioProbe::LayerSet> SyntheticSets(const EngineLayers& synthetic, const EngineLayers& sparse) {
  // The sets hold pointers to the caller's layer lists, so both lists must outlive the returned
  // vector; every caller keeps them as locals of the test. The names given here come back in the
  // detail text that the tests compare.
  return {{"synthetic-4layer-tie", &synthetic}, {"sparse-with-nulls", &sparse}};
}

TEST(AudioProbeLegacyGate, ProductionMatchesTheFrozenCopyBitForBit) {
  const EngineLayers synthetic = VEXA_AudioProbe::SyntheticTieLayers();
  const EngineLayers sparse = VEXA_AudioProbe::SparseWithNullsLayers();
  // Compares addresses, not values: the reference must return the layer inside this very vector.
  // Layers 1 and 2 share the highest top RPM, 6500, so a copy or the later of the two would fail.
  EXPECT_EQ(VEXA_AudioProbe::LegacyReferenceHighest(synthetic), &*synthetic[1]);  // the first of the tie
  const auto result = VEXA_AudioProbe::LegacyBitwiseCheck(SyntheticSets(synthetic, sparse));
  EXPECT_EQ(result.name, "audio-legacy-bitwise");
  EXPECT_TRUE(result.pass) << result.detail;
  // 0..9000 in steps of 25 gives 361 samples for a layer, and 2166 is 6 * 361. Adding a layer to
  // either synthetic list changes this number, and the full text must be updated with it.
  EXPECT_EQ(result.detail,
            "2 layer sets (synthetic-4layer-tie, sparse-with-nulls), 2166 rpm samples, 0..9000 step 25, bit-exact. "
            "gainMismatches=0 pitchMismatches=0 highestMismatches=0 tieKeepsFirstLayer=True degenerateInputsOk=True");
}

TEST(AudioProbeLegacyGate, AWrongProductionOperationFailsWithItsFirstFailureOnly) {
  Ops laterWins;
  // The only change from first-wins is >= in place of >, so the answer differs just where two
  // maxima are equal. That keeps the failure to the tie-break and leaves the empty inputs right.
  laterWins.highestLayerIndex = [](const EngineLayers& layers) {
    int best = -1;
    for (std::size_t i = 0; i < layers.size(); ++i)
      if (layers[i] && (best < 0 || layers[i]->maxRPM >= layers[static_cast<std::size_t>(best)]->maxRPM))
        best = static_cast<int>(i);
    return best;
  };
  Ops noneIsZero;
  // Hands the work to production and alters only its answer of -1. Every list with a real layer
  // still gets the right index, so this case can be caught only by the null, empty and all-null
  // inputs.
  noneIsZero.highestLayerIndex = [](const EngineLayers& layers) {
    const int index = VEXA_Audio::HighestLayerIndex(layers);
    return index < 0 ? 0 : index;
  };
  Ops fusedGain;  // the bell with one rounding less
  // Outside the window, and for a null layer, the production result is passed through, so that a
  // difference can come only from the rounding inside the bell.
  fusedGain.evaluateLayerGain = [](const EngineSound* es, float rpm, bool isHighest) {
    if (es == nullptr || !(es->minRPM <= rpm && rpm <= es->maxRPM))
      return VEXA_Audio::EvaluateLayerGain(es, rpm, isHighest);
    // Maps the window to t = -1..1 and shapes the gain as 1 - t * t. A quarter of the way in, x =
    // 0.25 gives t = -0.5 and a gain of 0.75 times the volume. The fused operation rounds once
    // where a separate multiply and subtract round twice, so some samples differ in the last bits.
    const float x = (rpm - es->minRPM) / (es->maxRPM - es->minRPM);
    if (isHighest && !(x < 0.5f)) return es->maxVolume;
    const float t = (x + x) + (-1.0f);
    return std::fma(-t, t, 1.0f) * es->maxVolume;
  };
  Ops pitchFromTheTop;  // the same line, interpolated from its other end
  pitchFromTheTop.evaluateLayerPitch = [](const EngineSound* es, float rpm) {
    if (es == nullptr || rpm > es->maxRPM) return VEXA_Audio::EvaluateLayerPitch(es, rpm);
    // A window of no width takes position 0 rather than dividing by zero, and the clamp keeps an
    // RPM below the window at its lower end.
    float x = es->minRPM != es->maxRPM ? (rpm - es->minRPM) / (es->maxRPM - es->minRPM) : 0.0f;
    x = std::clamp(x, 0.0f, 1.0f);
    // Equal to minPitch + (maxPitch - minPitch) * x on paper: for 0.8..1.6 and x = 0.875 both give
    // 1.5. The steps round differently, so only a comparison of the bits can tell the two apart.
    return es->maxPitch - (es->maxPitch - es->minPitch) * (1.0f - x);
  };
  struct Case {
    const char* what;
    Ops ops;
    const char* counters;  // fragment of the detail
    const char* failure;   // the text after " | FIRST FAILURE: " begins so
  };
  // The counters chosen for each case show that the neighbouring quantities stayed clean, so a
  // wrong gain is not blamed on the pitch or the other way round. The two rounding cases name only
  // the layer set, because which sample differs first hangs on the rounding.
  const Case cases[] = {
      {"equal maxima: the later wins", laterWins, "highestMismatches=1 tieKeepsFirstLayer=False",
       "tie-break: layers 1 and 2 both peak at 6500 RPM, expected index 1 (first wins) but got 2"},
      {"no layer answers 0", noneIsZero, "degenerateInputsOk=False",
       "HighestLayerIndex did not return -1 for null / empty / all-null input"},
      {"a fused bell", fusedGain, "pitchMismatches=0 highestMismatches=0", "synthetic-4layer-tie layer "},
      {"the pitch from the top", pitchFromTheTop, "highestMismatches=0 tieKeepsFirstLayer=True", "synthetic-4layer-tie layer "},
  };
  const EngineLayers synthetic = VEXA_AudioProbe::SyntheticTieLayers();
  const EngineLayers sparse = VEXA_AudioProbe::SparseWithNullsLayers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = VEXA_AudioProbe::LegacyBitwiseCheck(SyntheticSets(synthetic, sparse), c.ops);
    EXPECT_FALSE(result.pass);
    EXPECT_NE(result.detail.find(c.counters), std::string::npos) << result.detail;
    // A wrong operation can miss many samples, yet the detail must carry the marker once: later
    // mismatches add to the counters but do not replace or extend the first message.
    ASSERT_EQ(Occurrences(result.detail, " | FIRST FAILURE: "), 1u) << result.detail;
    // 18 is the length of the marker " | FIRST FAILURE: ", so the substring starts at the message
    // itself. A change to the marker's text needs a change to this number as well.
    const std::string failure = result.detail.substr(result.detail.find(" | FIRST FAILURE: ") + 18);
    EXPECT_TRUE(failure.starts_with(c.failure)) << failure;
  }
  // The sample failures name the quantity and both bit patterns' values.
  const auto gain = VEXA_AudioProbe::LegacyBitwiseCheck(SyntheticSets(synthetic, sparse), fusedGain);
  EXPECT_NE(gain.detail.find(": gain "), std::string::npos) << gain.detail;
  EXPECT_NE(gain.detail.find(" != reference "), std::string::npos) << gain.detail;
  const auto pitch = VEXA_AudioProbe::LegacyBitwiseCheck(SyntheticSets(synthetic, sparse), pitchFromTheTop);
  EXPECT_NE(pitch.detail.find(": pitch "), std::string::npos) << pitch.detail;
}

// ---- "audio-default-ladder" ----

using AudioProbeLadderTest = platform_test::RuntimeTest;  // with the repository's settings

// What the authoring hook saw of its component: inactive, hidden, not awake.
bool g_audioProbeScratchHidden = false;

TEST_F(AudioProbeLadderTest, TheDefaultLadderEngagesAndNoScratchObjectIsLeft) {
  ASSERT_NE(QuorvaneGames::VEXA_Settings::Instance(), nullptr);
  Ops throwing;
  throwing.applyDefaultEngineLayers = [](VEXA_Audio& audio) {
    const platform::GameObject& holder = audio.gameObject();
    // The hook records what it saw before it throws. A scratch component that was active or awake
    // at this moment would already run its own start-up while the ladder is being written.
    g_audioProbeScratchHidden = !holder.activeSelf() && audio.hiddenInInspector() && !audio.isAwake();
    throw std::runtime_error("no ladder today");
  };
  struct Case {
    const char* what;
    Ops ops;
    bool pass;
    const char* detail;  // fragment
  };
  // The four references are not in rising order: 8731 sits in slot 2 and 1008 in the last slot.
  // The layer with the highest top RPM is therefore expected at index 2, and code that simply
  // takes the last slot would fail. The fragment stops before the first clip's name, so clip names
  // can change freely.
  const Case cases[] = {
      {"the component's own ladder", Ops{}, true,
       "layers=4 (want 4) mode=EqualPower (want EqualPower) resolverEngaged=True (want True) "
       "refs=2000/4000/8731/1008 highestMaxRPMLayer=2 (want 2) clips[0="},
      {"authoring throws", throwing, false, "Threw while authoring the default ladder: std::runtime_error no ladder today"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = VEXA_AudioProbe::DefaultLadderCheck(c.ops);
    EXPECT_EQ(result.name, "audio-default-ladder");
    EXPECT_EQ(result.pass, c.pass);
    EXPECT_NE(result.detail.find(c.detail), std::string::npos) << result.detail;
    EXPECT_LE(ScratchObjects(), 1);  // destroyed at the end of the frame
    // Destruction is deferred, so one frame has to pass before the count can be 0. Running this
    // for both cases proves that the scratch object also goes away when authoring throws.
    rt().Frame();
    EXPECT_EQ(ScratchObjects(), 0);
  }
  // The flag starts false and is set only inside the throwing hook, so this also proves that the
  // hook was called.
  EXPECT_TRUE(g_audioProbeScratchHidden);
}

using AudioProbeNoSettingsTest = core_test::CoreTest;

TEST_F(AudioProbeNoSettingsTest, WithoutSettingsTheLadderHasNoClipsAndDoesNotEngage) {
  // The test rests on this: with settings present the ladder could find its clips, and the
  // missing-clip text expected below would not appear.
  ASSERT_EQ(QuorvaneGames::VEXA_Settings::Instance(), nullptr);
  const auto result = VEXA_AudioProbe::DefaultLadderCheck();
  // The ladder still has its four slots, but without clips the blend does not engage. The check
  // reports this as a failure whose detail names the absent settings, so the cause can be read
  // from the report.
  EXPECT_FALSE(result.pass);
  EXPECT_NE(result.detail.find("resolverEngaged=False (want True)"), std::string::npos) << result.detail;
  EXPECT_NE(result.detail.find("clips[0=<no clip>, 1=<no clip>, 2=<no clip>, 3=<no clip>] settingsPresent=False"),
            std::string::npos)
      << result.detail;
  rt().Frame();
  EXPECT_EQ(ScratchObjects(), 0);
}

// ---- The equal-power maths ----

using AudioProbeMathsTest = platform_test::RuntimeTest;  // for the components the checks read

// The pair split linearly (gLo = 1 - t, gHi = t) over the same log axis.
void AudioProbeLinearPair(float rpm, float refLo, float refHi, float& gLo, float& gHi) {
  float cosine = 0.0f;
  float sine = 0.0f;
  VEXA_Audio::PairWeights(rpm, refLo, refHi, cosine, sine);
  // PairWeights returns the cosine and sine of one angle, so atan2 recovers the angle and dividing
  // by a quarter turn gives t in 0..1. Midway both weights are 0.7071, t is 0.5 and the linear
  // pair becomes 0.5 / 0.5. The root of its squares is then 0.7071 instead of 1, far outside the
  // tolerance of 0.02.
  const float t = std::atan2(sine, cosine) / (3.1415927f * 0.5f);
  gLo = 1.0f - t;
  gHi = t;
}

TEST(AudioProbeBlendMaths, ThePowerAndLoadChecksRejectALinearSplit) {
  Ops linearPair;
  linearPair.pairWeights = &AudioProbeLinearPair;
  Ops linearLoad;
  // At half load this gives 0.5 and 0.5, where equal power wants 0.7071 each, so the combined
  // power falls to half. At load 0 and load 1 it agrees with the right curve, and only samples in
  // between can reject it.
  linearLoad.loadWeights = [](float load, float& wOn, float& wOff) {
    wOn = std::clamp(load, 0.0f, 1.0f);
    wOff = 1.0f - wOn;
  };
  struct Case {
    const char* what;
    VEXA_AudioProbe::CheckResult result;
    const char* name;
    bool pass;
    const char* detail;  // fragment
  };
  // The checks run while this table is built; the loop only compares the stored results. The 360
  // samples are 9000 / 25, since the sweep starts at 25 and leaves 0 out.
  const Case cases[] = {
      {"equal-power pair", VEXA_AudioProbe::BlendPowerFlatCheck(), "audio-blend-power-flat", true,
       "360 rpm samples 25..9000 step 25 over refs 727/2005/4025/6036: worst |sqrt(gLo^2 + gHi^2) - 1| = "},
      {"linear pair", VEXA_AudioProbe::BlendPowerFlatCheck(linearPair), "audio-blend-power-flat", false,
       " RPM (tolerance 0.02)."},
      {"equal-power load", VEXA_AudioProbe::LoadCrossfadeNoDipCheck(), "audio-load-crossfade-no-dip", true,
       "Half-load anchor: wOn=0.707107 wOff=0.707107 vs sqrt(0.5)=0.707107, worst deviation "},
      {"linear load", VEXA_AudioProbe::LoadCrossfadeNoDipCheck(linearLoad), "audio-load-crossfade-no-dip", false,
       "Half-load anchor: wOn=0.500000 wOff=0.500000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result.name, c.name);
    EXPECT_EQ(c.result.pass, c.pass) << c.result.detail;
    EXPECT_NE(c.result.detail.find(c.detail), std::string::npos) << c.result.detail;
  }
}

TEST_F(AudioProbeMathsTest, TheNoGapWindowIsTheEnginesAndASilentPairFailsIt) {
  // Idle and maximum are equal, which would leave a window of no width with nearly nothing to
  // sample. The expected window ends 1000 RPM above idle instead: 900..1900 in steps of 25 is 41
  // samples.
  QuorvaneGames::VEXA_Engine flat;
  flat.minEngineRPM = 900.0f;
  flat.maxEngineRPM = 900.0f;
  QuorvaneGames::VEXA_Engine usual;
  Ops silentAbove5000;
  // Uses the production weights up to and including 5000 RPM and silences both layers above it.
  // The sweep from 750 in steps of 25 lands on 5000 exactly, so the first silent sample is 5025,
  // and the detail must name that one although all later samples are just as low.
  silentAbove5000.pairWeights = [](float rpm, float refLo, float refHi, float& gLo, float& gHi) {
    VEXA_Audio::PairWeights(rpm, refLo, refHi, gLo, gHi);
    if (rpm > 5000.0f) gLo = gHi = 0.0f;
  };
  struct Case {
    const char* what;
    const QuorvaneGames::VEXA_Engine* engine;
    Ops ops;
    bool pass;
    const char* detail;  // the detail begins so
  };
  // The null engine and the default-constructed one are expected to give the same window,
  // 750..7000, which is 6250 / 25 + 1 = 251 samples. A missing engine is thus not a failure of
  // this check.
  const Case cases[] = {
      {"idle and maximum both 900", &flat, Ops{}, true,
       "41 rpm samples across the engine window 900..1900 step 25 (alive = 1): lowest total pair gain = "},
      {"no engine", nullptr, Ops{}, true, "251 rpm samples across the engine window 750..7000 step 25"},
      {"a silent pair", &usual, silentAbove5000, false,
       "251 rpm samples across the engine window 750..7000 step 25 (alive = 1): lowest total pair gain = 0.0000 at "
       "5025 RPM. Must be > 0."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = VEXA_AudioProbe::BlendNoGapCheck(c.engine, c.ops);
    EXPECT_EQ(result.name, "audio-blend-no-gap");
    EXPECT_EQ(result.pass, c.pass) << result.detail;
    EXPECT_TRUE(result.detail.starts_with(c.detail)) << result.detail;
  }
}

TEST(AudioProbeBlendMaths, ThePitchMustTrackTheRpmOnSamplesThatAreNotClamped) {
  // Slot 2 stays empty on purpose, so the ladder has a gap and the expected count is 3 layer
  // windows for 4 slots.
  EngineLayers seeded(4);
  seeded[0] = VEXA_AudioProbe::MakeLayer(1008.0f, 4000.0f, 0.5f, 2.0f, 0.7f);
  seeded[1] = VEXA_AudioProbe::MakeLayer(2000.0f, 8731.0f, 0.5f, 2.18f, 0.7f);
  seeded[3] = VEXA_AudioProbe::MakeLayer(350.0f, 2000.0f, 0.35f, 1.98f, 0.7f);
  // Seeding has to come before the two copies below: they take over the references and then change
  // one thing each, either the windows or the references.
  VEXA_AudioProbe::SeedReferenceLadder(seeded);
  EngineLayers clamped = seeded;  // windows far above three times their references
  // The highest seeded reference here is 4025, and three times that is 12075, well below the new
  // lower bound of 20000. No sample can then be inside both the layer's window and the limit of
  // three times its reference.
  for (auto& layer : clamped)
    if (layer) {
      layer->minRPM = 20000.0f;
      layer->maxRPM = 30000.0f;
    }
  EngineLayers unreferenced = seeded;
  // A reference of 0 means that the layer has none, so no layer window is left to sample. The
  // result differs from the clamped case, where windows exist but every sample in them is
  // excluded.
  VEXA_AudioProbe::SetAllReferenceRPMs(unreferenced, 0.0f);
  Ops offPitch;  // 5 % sharp
  offPitch.evaluateProportionalPitch = [](const EngineSound* es, float rpm) {
    return VEXA_Audio::EvaluateProportionalPitch(es, rpm) * 1.05f;
  };
  struct Case {
    const char* what;
    const EngineLayers* layers;
    Ops ops;
    bool pass;
    const char* detail;  // fragment
  };
  // With nothing sampled the worst error keeps its starting value of 0, on layer -1 at -1 RPM,
  // which would lie within the tolerance. The check must fail all the same, or a ladder that was
  // never tested would pass. The 5 % sharp pitch gives a relative error of 0.05 against the
  // allowed 0.02.
  const Case cases[] = {
      {"a seeded ladder", &seeded, Ops{}, true, " layer window(s) ("},
      {"every sample clamped", &clamped, Ops{}, false,
       "0 unclamped samples across 3 layer window(s) (195 excluded as clamped): worst |pitch * referenceRPM - rpm| / "
       "rpm = 0.000E+000 at -1 RPM on layer -1 (tolerance 0.02). FAIL: every sample was clamped, so nothing was "
       "actually tested."},
      {"no references", &unreferenced, Ops{}, false, "0 unclamped samples across 0 layer window(s) (0 excluded"},
      {"a sharp pitch", &seeded, offPitch, false, "worst |pitch * referenceRPM - rpm| / rpm = 5.000E-002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = VEXA_AudioProbe::PitchTracksRPMCheck(*c.layers, c.ops);
    EXPECT_EQ(result.name, "audio-pitch-tracks-rpm");
    EXPECT_EQ(result.pass, c.pass) << result.detail;
    EXPECT_NE(result.detail.find(c.detail), std::string::npos) << result.detail;
  }
}

TEST(AudioProbeBlendMaths, PairedLayersSoundInUnisonOnTheProbesOwnLadder) {
  EngineLayers live(3);
  live[0] = VEXA_AudioProbe::MakeLayer(0.0f, 6000.0f, 0.5f, 1.5f, 1.0f);
  live[2] = VEXA_AudioProbe::MakeLayer(1000.0f, 9000.0f, 0.5f, 1.5f, 1.0f);
  // Only this layer gets a reference for now, so the live list holds one referenced layer and no
  // pair. The check must still pass, because its verdict comes from its own ladder and the live
  // vehicle only adds a closing remark.
  live[0]->referenceRPM = 1500.0f;
  Ops sharpHigh;  // the upper rungs 5 % sharp
  sharpHigh.evaluateProportionalPitch = [](const EngineSound* es, float rpm) {
    const float p = VEXA_Audio::EvaluateProportionalPitch(es, rpm);
    // Only the rungs at 5000 and 12500 are sharpened. Raising every rung alike would keep
    // neighbours in unison and hide the error; this way the pair 2000 / 5000 disagrees by 5 %.
    return es->referenceRPM >= 5000.0f ? p * 1.05f : p;
  };
  const auto ok = VEXA_AudioProbe::LayerUnisonCheck(&live, nullptr);
  EXPECT_EQ(ok.name, "audio-layer-unison");
  EXPECT_TRUE(ok.pass) << ok.detail;
  EXPECT_NE(ok.detail.find(" rpm samples across 100..12000 step 25 on a self-contained 800/2000/5000/12500 ladder"),
            std::string::npos)
      << ok.detail;
  EXPECT_TRUE(ok.detail.ends_with(" Live vehicle for reference: only 1 layer(s) carry a reference.")) << ok.detail;
  EXPECT_FALSE(VEXA_AudioProbe::LayerUnisonCheck(&live, nullptr, sharpHigh).pass);
  EXPECT_EQ(VEXA_AudioProbe::CountLiveUnisonOverlap(nullptr, nullptr), "no layers");
  // With a second reference the live list has a pair, so the overlap can be counted. The windows
  // 0..6000 and 1000..9000 are wide enough that none of the shared samples is clamped.
  live[2]->referenceRPM = 4000.0f;
  EXPECT_TRUE(VEXA_AudioProbe::CountLiveUnisonOverlap(&live, nullptr)
                  .ends_with(" two-layer overlap samples under the probe's test ladder, 0 of them window-clamped"))
      << VEXA_AudioProbe::CountLiveUnisonOverlap(&live, nullptr);
  live[0]->maxRPM = 3000.0f;  // the lower layer's window now ends inside the overlap
  const std::string clamped = VEXA_AudioProbe::CountLiveUnisonOverlap(&live, nullptr);
  // Asks only that the clamped count is no longer 0. The exact number depends on the sampling and
  // is left open.
  EXPECT_EQ(clamped.find(", 0 of them window-clamped"), std::string::npos) << clamped;
}

TEST(AudioProbeBlendGate, TheSeededLadderGivesEachLayerItsRungInOrder) {
  EngineLayers layers(7);
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (i != 1) layers[i] = VEXA_AudioProbe::MakeLayer(0.0f, 9000.0f, 0.5f, 1.5f, 1.0f);
  VEXA_AudioProbe::SeedReferenceLadder(layers);
  // An empty slot uses up no rung: slot 1 is missing, so slot 2 gets the second value, 2005. Past
  // the fourth rung each further layer adds 2000, as in 6036, 8036, 10036. The 0 at index 1 is a
  // placeholder that the loop does not read.
  const float expected[] = {727.0f, 0.0f, 2005.0f, 4025.0f, 6036.0f, 8036.0f, 10036.0f};
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layers[i]) {
      EXPECT_EQ(layers[i]->referenceRPM, expected[i]) << i;
    }
  EXPECT_FALSE(layers[1].has_value());
  // Clears all references first, so that the next call can be seen to write one layer only: slot 0
  // takes 2500 and slot 2 stays at 0.
  VEXA_AudioProbe::SetAllReferenceRPMs(layers, 0.0f);
  VEXA_AudioProbe::SetFirstNonNullReferenceRPM(layers, 2500.0f);
  EXPECT_EQ(layers[0]->referenceRPM, 2500.0f);
  EXPECT_EQ(layers[2]->referenceRPM, 0.0f);
  EngineSound window = VEXA_AudioProbe::MakeLayer(1000.0f, 9000.0f, 0.5f, 1.5f, 1.0f);
  window.referenceRPM = 2000.0f;  // ratio window 0.5 .. 3 (4.5 lowered to 3)
  struct Case {
    float ratio;
    bool within;
  };
  // Both ends belong to the window. The lower end is 1000 / 2000 = 0.5; the upper one would be
  // 9000 / 2000 = 4.5 but is held at 3, so 3.01 is already outside although the layer's RPM window
  // goes on.
  for (const Case c : {Case{0.49f, false}, Case{0.5f, true}, Case{3.0f, true}, Case{3.01f, false}})
    EXPECT_EQ(VEXA_AudioProbe::IsWithinProportionalWindow(&window, c.ratio), c.within) << c.ratio;
  EXPECT_FALSE(VEXA_AudioProbe::IsWithinProportionalWindow(nullptr, 1.0f));
}

// ---- The blend-mode field and the voice budget ----

platform::ReflectedFieldInfo AudioProbeField(std::string_view name, std::vector<std::string_view> members = {}) {
  // The members are string views, so their text must outlive the field description; the tests pass
  // string literals. The described type is a plain int, which gives a field that can be found by
  // name but not read as a blend mode.
  return {name, std::type_index(typeid(int)), "int", std::move(members)};
}

TEST(AudioProbeVoiceBudget, TheBlendModeFieldIsFoundByNameThenByAnEqualPowerMember) {
  ASSERT_TRUE(VEXA_AudioProbe::ResolveBlendModeField().has_value());
  EXPECT_EQ(VEXA_AudioProbe::ResolveBlendModeField()->name, "engineBlendMode");
  EXPECT_EQ(VEXA_AudioProbe::ResolveBlendModeField()->enumMembers,
            (std::vector<std::string_view>{"Legacy", "EqualPower"}));
  struct Case {
    const char* what;
    std::vector<platform::ReflectedFieldInfo> fields;
    const char* found;  // nullptr: none
  };
  // In the first row "mode" stands earlier and has an EqualPower member, yet "blendMode" must be
  // found: a match by name goes before any match by member. Only when no known name is present
  // does the member decide, as with "mix".
  const Case cases[] = {
      {"the second name", {AudioProbeField("mode", {"EqualPower"}), AudioProbeField("blendMode")}, "blendMode"},
      {"an enumeration with EqualPower", {AudioProbeField("load", {"Low"}), AudioProbeField("mix", {"EqualPower"})},
       "mix"},
      {"nothing fits", {AudioProbeField("load", {"Low"}), AudioProbeField("count")}, nullptr},
  };
  for (const Case& c : cases) {
    const auto field = VEXA_AudioProbe::ResolveBlendModeField(c.fields);
    ASSERT_EQ(field.has_value(), c.found != nullptr) << c.what;
    if (field) {
      EXPECT_EQ(field->name, c.found) << c.what;
    }
  }
}

TEST_F(AudioProbeMathsTest, AtMostFourVoicesOnTheEqualPowerPathOnly) {
  // Each layer has an on-load and an off-load source, hence the 8 sources for 4 slots passed
  // below. The playing count is passed in as a number, so no sound has to run for this test.
  VEXA_Audio audio;  // four empty layer slots
  const std::vector<platform::ReflectedFieldInfo> own = platform::FieldsOf<VEXA_Audio>();
  struct Case {
    const char* what;
    VEXA_Audio::EngineBlendMode mode;
    std::vector<platform::ReflectedFieldInfo> fields;
    int playing;
    const char* name;
    bool pass;
    const char* detail;  // the detail begins so
  };
  // The last two rows differ on purpose. With no blend-mode field the budget is skipped and the
  // result passes under the skipped name; with a field that exists but cannot be read the check
  // fails, so an unknown mode is not taken for legacy.
  const Case cases[] = {
      {"four voices", VEXA_Audio::EngineBlendMode::EqualPower, own, 4, "audio-voice-count", true,
       "Equal-power path via 'engineBlendMode' = EqualPower: playing=4 (budget <= 4) layers=4 sources=8 playing=4"},
      {"five voices", VEXA_Audio::EngineBlendMode::EqualPower, own, 5, "audio-voice-count", false,
       "Equal-power path via 'engineBlendMode' = EqualPower: playing=5"},
      {"legacy", VEXA_Audio::EngineBlendMode::Legacy, own, 8, "audio-voice-count-legacy-skipped", true,
       "Blend-mode field 'engineBlendMode' reads 'Legacy', not EqualPower, so this vehicle runs the legacy path "
       "where all 2xN engine sources play by design. layers=4 sources=8 playing=8 \u2014 the <= 4 budget arms only "
       "on the equal-power path."},
      {"no field", VEXA_Audio::EngineBlendMode::EqualPower, {}, 8, "audio-voice-count-legacy-skipped", true,
       "VEXA_Audio has no engine blend-mode field"},
      {"a field that cannot be read", VEXA_Audio::EngineBlendMode::EqualPower, {AudioProbeField("blendMode")}, 8,
       "audio-voice-count", false,
       "Blend-mode field 'blendMode' (int) resolved on VEXA_Audio but its value could not be read, so the voice "
       "budget could not be evaluated. layers=4 sources=8 playing=8 value=null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The one component is reused, so the mode has to be set anew for each row. The last row
    // leaves it at EqualPower.
    audio.engineBlendMode = c.mode;
    const auto result = VEXA_AudioProbe::VoiceCountCheck(&audio, 8, c.playing, c.fields);
    EXPECT_EQ(result.name, c.name);
    EXPECT_EQ(result.pass, c.pass) << result.detail;
    EXPECT_TRUE(result.detail.starts_with(c.detail)) << result.detail;
  }
  EXPECT_FALSE(VEXA_AudioProbe::ReadUseProportionalBlend(nullptr));
  // The mode is EqualPower at this point, yet the answer is false: with four empty slots the mode
  // alone does not switch the proportional blend on.
  EXPECT_FALSE(VEXA_AudioProbe::ReadUseProportionalBlend(&audio));
}

// ---- The run on the shared test vehicle ----

class AudioProbeRunTest : public platform_test::RuntimeTest {
 protected:
  // The null output and a listener: sources advance and report playing.
  AudioProbeRunTest() {
    platform::AudioEngine::Current();
    platform::GameObject::Create("Listener")->AddComponent<platform::AudioListener>();
  }
  // A floating test car, made the player vehicle, with its sound running.
  VEXA_CarController* SpawnPlayer(const std::function<void(platform::GameObject&)>& extra = {}) {
    vehicle_test::TestVehicleOptions options;
    // Without gravity the car stays where it is spawned, five metres up, and needs no ground in
    // the scene.
    options.useGravity = false;
    vehicle_test::RegisterTestVehicle("AudioProbeCar", options, extra);
    VEXA_CarController* vehicle = vehicle_test::SpawnTestVehicle("AudioProbeCar", {0.0f, 5.0f, 0.0f});
    // Lets the car's components start and the car become the active player vehicle before anything
    // reads it. A test that saves the blend state earlier would record values from before
    // start-up.
    rt().RunFor(0.5);
    const auto* manager = QuorvaneGames::VEXA_SceneManager::Existing();
    // Existing() looks up the manager without making one, so a missing manager shows up as a
    // failure here. The check is not fatal and the vehicle is returned either way.
    EXPECT_TRUE(manager != nullptr && manager->activePlayerVehicle.get() == vehicle);
    return vehicle;
  }
  VEXA_AudioProbe* AddProbe() {
    return platform::GameObject::Create("VEXA_AudioProbe")->AddComponent<VEXA_AudioProbe>();
  }
  void RunUntilIdle(VEXA_AudioProbe& probe, double seconds = 10.0) {
    // The limit is in real time, so a run that hangs ends the loop even if the time scale has been
    // changed. Running out of time is not reported here; callers notice it through RunActive or a
    // missing report.
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    while (probe.RunActive() && platform::Time::realtimeSinceStartupAsDouble() - start < seconds) rt().Frame();
  }
  std::vector<platform::FileEntry> Reports() {
    return platform::Files::ListFiles(platform::Application::persistentDataPath() / VEXA_AudioProbe::ClassName)
        .value;
  }
  nlohmann::ordered_json OnlyReport() {
    const auto files = Reports();
    EXPECT_EQ(files.size(), 1u);
    // The size check above does not stop the test, so an empty list must leave before front(),
    // which is undefined on an empty vector.
    if (files.empty()) return {};
    return nlohmann::ordered_json::parse(platform::Files::ReadAllText(files.front().path).value);
  }
  static std::vector<std::string> CheckNames(const nlohmann::ordered_json& report) {
    std::vector<std::string> names;
    // Keeps the order of the report, so comparing the names also tests the order in which the
    // sections ran.
    for (const auto& check : report["checks"]) names.push_back(check["name"].get<std::string>());
    return names;
  }
  // What the run must give back: the blend mode, each layer's reference and the input override.
  struct BlendState {
    VEXA_Audio::EngineBlendMode mode;
    std::vector<float> refs;
    bool overridden;
    bool engaged;
    // Compares every member, the references as exact floats: a value put back only approximately
    // counts as not given back.
    friend bool operator==(const BlendState&, const BlendState&) = default;
  };
  static BlendState Blend(VEXA_CarController& vehicle) {
    VEXA_Audio* audio = vehicle.Audio().get();
    BlendState state{audio->engineBlendMode, {}, vehicle.Inputs()->overridePlayerInputs,
                     audio->ProportionalBlendActive()};
    // An empty slot is recorded as -1, so it differs from a layer whose reference is 0. A run that
    // lost or added a layer would therefore show up in the comparison.
    for (const auto& layer : audio->engineSounds) state.refs.push_back(layer ? layer->referenceRPM : -1.0f);
    return state;
  }
};

TEST_F(AudioProbeRunTest, AFullRunPassesOnTheTestCarAndGivesTheBlendBack) {
  VEXA_CarController* vehicle = SpawnPlayer();
  const BlendState before = Blend(*vehicle);
  // The blend has to be engaged before the run starts; otherwise the comparison at the end would
  // prove little and the equal-power checks would not start from their normal state.
  ASSERT_TRUE(before.engaged);
  VEXA_AudioProbe* probe = AddProbe();
  // The capture must exist before RunAll, because the first checks may log during that call.
  platform_test::LogCapture log;
  probe->RunAll();
  RunUntilIdle(*probe);
  ASSERT_FALSE(probe->RunActive());

  const nlohmann::ordered_json report = OnlyReport();
  std::vector<std::string> members;
  // ordered_json keeps the members in the order of the file, so this also fixes that allPass is
  // written before the checks.
  for (const auto& [key, value] : report.items()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"allPass", "checks"}));
  EXPECT_EQ(CheckNames(report),
            (std::vector<std::string>{"audio-legacy-bitwise", "audio-default-ladder", "audio-blend-power-flat",
                                      "audio-load-crossfade-no-dip", "audio-blend-no-gap",
                                      "audio-blend-gate-rejects-invalid-refs", "audio-blend-gate-accepts-valid-refs",
                                      "audio-pitch-tracks-rpm", "audio-layer-unison", "audio-voice-count"}));
  // Each result has to appear in the log exactly once, with the same name and detail as in the
  // report. The two outputs must be changed together.
  for (const auto& check : report["checks"]) {
    EXPECT_TRUE(check["pass"].get<bool>()) << check["name"] << ": " << check["detail"];
    EXPECT_EQ(log.Count(platform::LogKind::Log, "VEXA_AudioProbe: PASS " + check["name"].get<std::string>() +
                                                    " \u2014 " + check["detail"].get<std::string>()),
              1u);
  }
  EXPECT_TRUE(report["allPass"].get<bool>());
  // The car's own layers join the two synthetic sets. 3610 is 10 * 361 samples against 6 * 361
  // without a vehicle, so the test car contributes four layers.
  EXPECT_TRUE(report["checks"][0]["detail"].get<std::string>().starts_with(
      "3 layer sets (synthetic-4layer-tie, sparse-with-nulls, vehicle-serialized), 3610 rpm samples"));
  EXPECT_EQ(log.Count(platform::LogKind::Log, "VEXA_AudioProbe: DONE allPass=True -> " + Reports()[0].path.string()),
            1u);
  EXPECT_EQ(Blend(*vehicle), before);
  EXPECT_EQ(probe->results.size(), 10u);  // kept readable until the next run
}

TEST_F(AudioProbeRunTest, WithoutAPlayerVehicleTheGatesAndAFailedSetupAreReported) {
  VEXA_AudioProbe* probe = AddProbe();
  probe->RunAll();
  RunUntilIdle(*probe);
  const nlohmann::ordered_json report = OnlyReport();
  // The two gates need no vehicle and are reported before the search for one fails. Nothing after
  // "setup" may run, and that one failed entry is enough to make allPass false.
  EXPECT_EQ(CheckNames(report), (std::vector<std::string>{"audio-legacy-bitwise", "audio-default-ladder", "setup"}));
  EXPECT_FALSE(report["allPass"].get<bool>());
  EXPECT_TRUE(report["checks"][0]["detail"].get<std::string>().starts_with(
      "2 layer sets (synthetic-4layer-tie, sparse-with-nulls), 2166 rpm samples"));
  EXPECT_EQ(report["checks"][2]["detail"],
            "No player vehicle with both VEXA_Audio and VEXA_Input in scene. car=False audio=False inputs=False");
  EXPECT_EQ(QuorvaneGames::VEXA_SceneManager::Existing(), nullptr);  // nothing made on the way
}

TEST_F(AudioProbeRunTest, AOneLayerLegacyVehicleSkipsThePairChecksButNotTheBudget) {
  // The changes are made through the registration hook, so the car is built with them, and its
  // audio starts up with the short layer list rather than losing layers while it plays.
  VEXA_CarController* vehicle = SpawnPlayer([](platform::GameObject& root) {
    auto* audio = root.GetComponentInChildren<VEXA_Audio>(true);
    audio->engineSounds.resize(2);
    // Leaves two slots with only the second one filled. The expected detail speaks of 1 non-null
    // layer, so the probe must count layers and not slots.
    audio->engineSounds[0].reset();
    audio->engineBlendMode = VEXA_Audio::EngineBlendMode::Legacy;
  });
  const BlendState before = Blend(*vehicle);
  VEXA_AudioProbe* probe = AddProbe();
  probe->RunAll();
  RunUntilIdle(*probe);
  const nlohmann::ordered_json report = OnlyReport();
  // The skipped entry takes the place of all checks that need a pair, and the voice check still
  // follows under its legacy name. Both entries count as passes, so a legacy car does not fail the
  // run.
  EXPECT_EQ(CheckNames(report),
            (std::vector<std::string>{"audio-legacy-bitwise", "audio-default-ladder", "audio-blend-power-flat",
                                      "audio-load-crossfade-no-dip", "audio-blend-no-gap",
                                      "audio-equalpower-section-skipped", "audio-voice-count-legacy-skipped"}));
  EXPECT_TRUE(report["allPass"].get<bool>());
  EXPECT_EQ(report["checks"][5]["detail"],
            "Vehicle has 1 non-null engine layer(s); the pairwise crossfade needs at least 2. The three pure-maths "
            "assertions above are unaffected.");
  EXPECT_TRUE(report["checks"][6]["detail"].get<std::string>().starts_with(
      "Blend-mode field 'engineBlendMode' reads 'Legacy', not EqualPower, "));
  EXPECT_TRUE(report["checks"][0]["detail"].get<std::string>().starts_with("3 layer sets (") );
  EXPECT_EQ(Blend(*vehicle), before);
}

TEST_F(AudioProbeRunTest, ASectionThatThrowsIsReportedAndTheBlendComesBack) {
  VEXA_CarController* vehicle = SpawnPlayer();
  const BlendState before = Blend(*vehicle);
  VEXA_AudioProbe* probe = AddProbe();
  int calls = 0;
  probe->onEqualPowerStep = [&calls] {
    // The throw comes at the third step, when the section has already changed the car's blend, so
    // there is something to put back. The counter is captured by reference and must live until the
    // run has ended.
    if (++calls == 3) throw std::runtime_error("hook failed");
  };
  platform_test::LogCapture log;
  probe->RunAll();
  RunUntilIdle(*probe);
  // The exception must not skip the restore: mode, references and input override have to equal the
  // values from before the run.
  EXPECT_EQ(Blend(*vehicle), before);
  const nlohmann::ordered_json report = OnlyReport();
  const std::vector<std::string> names = CheckNames(report);
  // back() on an empty vector is undefined, so the test stops here if the report has no checks.
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "section-threw");
  EXPECT_EQ(report["checks"].back()["detail"], "RunEqualPowerBlend threw std::runtime_error: hook failed");
  EXPECT_FALSE(report["allPass"].get<bool>());
  // The exception is logged once and the run still ends with its DONE line and a written report,
  // so a broken section cannot pass unnoticed.
  EXPECT_EQ(log.Count(platform::LogKind::Exception), 1u);
  EXPECT_EQ(log.Count(platform::LogKind::Log, "VEXA_AudioProbe: DONE allPass=False -> "), 1u);
}

TEST_F(AudioProbeRunTest, DisablingMidRunGivesEverythingBackWithoutAReport) {
  VEXA_CarController* vehicle = SpawnPlayer();
  const BlendState before = Blend(*vehicle);
  struct Case {
    const char* what;
    int call;  // the hook call that disables the probe: 1 right after seeding, later ones in the wait
  };
  for (const Case c : {Case{"right after seeding", 1}, Case{"during the wait", 5}}) {
    SCOPED_TRACE(c.what);
    VEXA_AudioProbe* probe = AddProbe();
    int calls = 0;
    // The counter is captured by reference and the case by value. Equality, not >=, makes the hook
    // disable the probe once, at the chosen step.
    probe->onEqualPowerStep = [&calls, probe, c] {
      if (++calls == c.call) probe->SetEnabled(false);
    };
    probe->RunAll();
    RunUntilIdle(*probe);
    // Runs on for a moment after the probe has gone idle, so that a late report or a late write to
    // the blend would be seen by the checks below.
    rt().RunFor(0.2);
    EXPECT_FALSE(probe->RunActive());
    // Both flags must be down as well as the values back. A flag left set would make a later
    // RestoreAll write old values over the car's current ones.
    EXPECT_FALSE(probe->blendConfigMutated);
    EXPECT_FALSE(probe->inputsOverriddenByUs);
    EXPECT_EQ(Blend(*vehicle), before);
    EXPECT_TRUE(Reports().empty());
    // Destroys the probe at once instead of at the end of the frame, so the next round starts with
    // a single probe in the scene.
    platform::DestroyImmediate(&probe->gameObject());
  }
}

TEST_F(AudioProbeRunTest, ASecondRunAllDuringARunIsIgnoredAndTheFirstGivesBack) {
  VEXA_CarController* vehicle = SpawnPlayer();
  const BlendState before = Blend(*vehicle);
  VEXA_AudioProbe* probe = AddProbe();
  bool again = false;
  probe->onEqualPowerStep = [&again, probe] {
    // The hook is called at many steps, but only the first call may start the nested RunAll;
    // otherwise the count of exactly one warning would not hold.
    if (again) return;
    again = true;
    probe->RunAll();
  };
  platform_test::LogCapture log;
  probe->RunAll();
  // Holds straight after the call, with no frame in between: RunAll marks the run as active before
  // it returns, and a second call in the same frame can be refused.
  EXPECT_TRUE(probe->RunActive());
  RunUntilIdle(*probe);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "VEXA_AudioProbe: a run is already active; RunAll ignored."), 1u);
  EXPECT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Blend(*vehicle), before);
  // The ignored call must leave nothing behind that blocks a later one. This run saves its values
  // from the car as the first run gave it back, so the same state is expected again at the end.
  probe->RunAll();  // idle again: a new run starts
  EXPECT_TRUE(probe->RunActive());
  RunUntilIdle(*probe);
  EXPECT_EQ(Blend(*vehicle), before);
}

TEST_F(AudioProbeRunTest, EngineSourcesAreCollectedPerLayerOnThenOffAndCanBeSilenced) {
  VEXA_CarController* vehicle = SpawnPlayer();
  VEXA_Audio* audio = vehicle->Audio().get();
  VEXA_AudioProbe* probe = AddProbe();
  // Done before the expected list is built, so the list and the probe both see the gap.
  audio->engineSounds[1].reset();  // a missing layer adds nothing
  std::vector<platform::AudioSource*> expected;
  for (const auto& layer : audio->engineSounds) {
    if (!layer) continue;
    if (platform::AudioSource* on = layer->audioSourceOn->get()) expected.push_back(on);
    if (platform::AudioSource* off = layer->audioSourceOff->get()) expected.push_back(off);
  }
  // The volumes below are set through index 1 and index 2, so at least three sources are needed.
  ASSERT_GE(expected.size(), 3u);
  probe->CollectEngineSources(audio);
  std::vector<platform::AudioSource*> collected;
  for (const auto& source : probe->EngineSources()) collected.push_back(source.get());
  // Compares pointers in order: for each layer the on-load source, then the off-load one, with the
  // layers in slot order.
  EXPECT_EQ(collected, expected);
  probe->ZeroEngineSources();
  for (const platform::AudioSource* source : expected) EXPECT_EQ(source->volume, 0.0f);
  expected[1]->volume = 0.6f;
  expected[2]->volume = 0.3f;
  // All sources were set to 0 just before, so the loudest one can only be one of the two changed
  // here, 0.6 against 0.3.
  EXPECT_EQ(probe->LoudestVolume(), 0.6f);
  // Collecting from no audio must empty the list and not keep the sources of the last call. The
  // loudest volume of an empty list is 0.
  probe->CollectEngineSources(nullptr);
  EXPECT_TRUE(probe->EngineSources().empty());
  EXPECT_EQ(probe->LoudestVolume(), 0.0f);
}

TEST_F(AudioProbeRunTest, RestoreAllGivesEachFlaggedValueBackOnce) {
  VEXA_CarController* vehicle = SpawnPlayer();
  VEXA_AudioProbe* probe = AddProbe();
  VEXA_Audio* audio = vehicle->Audio().get();
  QuorvaneGames::VEXA_Engine* engine = vehicle->Engine().get();
  QuorvaneGames::VEXA_Gearbox* gearbox = vehicle->Gearbox().get();
  QuorvaneGames::VEXA_Input* input = vehicle->Inputs().get();
  QuorvaneGames::VEXA_CrashCamera* crashCamera = QuorvaneGames::VEXA_CrashCamera::Instance();
  // The audio component will hold a pointer to this local, so it must live until RestoreAll has
  // put the real clips back.
  platform::AudioClip limiterClip;

  // Nothing flagged: nothing changes.
  platform::Time::SetTimeScale(0.5f);
  probe->RestoreAll();
  EXPECT_EQ(platform::Time::timeScale(), 0.5f);

  // Every item changed after its value was saved, as the sections do.
  const auto change = [&] {
    probe->car = vehicle;
    probe->timeScaleMutated = true;
    probe->savedTimeScale = 1.0f;
    probe->savedFixedDeltaTime = 0.02f;
    platform::Time::SetTimeScale(0.25f);
    platform::Time::SetFixedDeltaTime(0.01f);
    probe->inputsOverriddenByUs = true;
    input->OverrideInputs(std::make_shared<QuorvaneGames::VEXA_Inputs>());
    probe->crashCameraUnderTest = crashCamera;
    probe->crashCameraDisabledByUs = true;
    crashCamera->SetEnabled(false);
    probe->frameRateMutated = true;
    probe->savedTargetFrameRate = -1;
    probe->savedVSyncCount = 1;
    platform::FrameRate::SetTargetFrameRate(30);
    platform::FrameRate::SetVSyncCount(0);
    probe->autoReverseInputUnderTest = input;
    probe->autoReverseMutated = true;
    probe->savedAutoReverse = true;
    input->autoReverse = false;
    probe->turboEngineUnderTest = engine;
    probe->turboChargedMutated = true;
    probe->savedTurboCharged = false;
    engine->turboCharged = true;
    probe->limiterAudioUnderTest = audio;
    probe->limiterClipsMutated = true;
    probe->savedLimiterClips = audio->limiterSound.audioClips;
    audio->limiterSound.audioClips = {&limiterClip};
    probe->blendAudioUnderTest = audio;
    probe->blendConfigMutated = true;
    probe->savedBlendMode = audio->engineBlendMode;
    // This lambda runs twice, so the list has to be emptied first; otherwise the second round's
    // values would follow the first round's and no longer match the slots. Empty slots store a 0
    // to keep the indexes in step.
    probe->savedReferenceRPMs.clear();
    for (const auto& layer : audio->engineSounds) probe->savedReferenceRPMs.push_back(layer ? layer->referenceRPM : 0.0f);
    VEXA_AudioProbe::SetAllReferenceRPMs(audio->engineSounds, 0.0f);
    audio->engineBlendMode = VEXA_Audio::EngineBlendMode::Legacy;
    probe->loadAudioUnderTest = audio;
    probe->loadConfigMutated = true;
    probe->savedLoadSource = audio->engineLoadSource;
    probe->savedLoadBlend = audio->engineLoadBlend;
    audio->engineLoadSource = VEXA_Audio::EngineLoadSource::TorqueRatio;
    audio->engineLoadBlend = 0.25f;
    probe->overrunEngineUnderTest = engine;
    probe->engineBrakingMutated = true;
    probe->savedEngineBraking = engine->engineBraking;
    // Inverted rather than set to a fixed value, so the live value differs from the saved one
    // whatever the test car starts with. The neutral flag below is handled the same way.
    engine->engineBraking = !engine->engineBraking;
    probe->overrunGearboxUnderTest = gearbox;
    probe->forceNGearMutated = true;
    probe->savedForceToNGear = gearbox->forceToNGear;
    gearbox->forceToNGear = !gearbox->forceToNGear;
  };
  // The originals are read before the first change; read later they would only confirm the altered
  // values.
  const std::vector<platform::AudioClip*> limiterClips = audio->limiterSound.audioClips;
  const BlendState before = Blend(*vehicle);
  const bool braking = engine->engineBraking;
  const bool neutral = gearbox->forceToNGear;
  const auto expectGivenBack = [&] {
    // The time scale was 0.5 when the change was made, while the saved value is 1. Finding 1 here
    // proves that the saved field is used and not whatever the scale was before.
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
    EXPECT_EQ(platform::Time::fixedDeltaTime(), 0.02f);
    EXPECT_TRUE(crashCamera->enabled());
    EXPECT_EQ(platform::FrameRate::targetFrameRate(), -1);
    EXPECT_EQ(platform::FrameRate::vSyncCount(), 1);
    EXPECT_TRUE(input->autoReverse);
    EXPECT_FALSE(engine->turboCharged);
    EXPECT_EQ(audio->limiterSound.audioClips, limiterClips);
    // Covers three items at once: the blend mode, the references and the input override, which has
    // no check of its own in this list.
    EXPECT_EQ(Blend(*vehicle), before);
    EXPECT_EQ(audio->engineLoadSource, VEXA_Audio::EngineLoadSource::Throttle);
    EXPECT_EQ(audio->engineLoadBlend, 1.0f);
    EXPECT_EQ(engine->engineBraking, braking);
    EXPECT_EQ(gearbox->forceToNGear, neutral);
  };
  change();
  probe->RestoreAll();
  expectGivenBack();

  // A second call finds every flag cleared and gives nothing back again.
  platform::Time::SetTimeScale(0.75f);
  engine->turboCharged = true;
  input->autoReverse = false;
  probe->RestoreAll();
  EXPECT_EQ(platform::Time::timeScale(), 0.75f);
  EXPECT_TRUE(engine->turboCharged);
  EXPECT_FALSE(input->autoReverse);

  // An object gone since is skipped; the other items still go back.
  change();
  // The camera pointer dangles from here on. The shared expectations read the camera and cannot be
  // used again, so the remaining checks look at single items.
  platform::DestroyImmediate(&crashCamera->gameObject());
  probe->RestoreAll();
  // The flag must drop even though there is no camera left to enable, or the probe would try again
  // at every later restore.
  EXPECT_FALSE(probe->crashCameraDisabledByUs);
  EXPECT_EQ(platform::Time::timeScale(), 1.0f);
  EXPECT_FALSE(engine->turboCharged);
}

}  // namespace
