/*
 * Checks how sound routing and volume calls reach the mixers, with no vehicle in the scene. The
 * routing tests write two mixers and the settings as JSON assets, call the static functions of
 * VEXA_Audio, and read the outcome back from the mixer itself: its output group, its exposed
 * parameters and the mask of written categories. The mixers must be written before anything is
 * looked up in them, since the lookups dereference what they load. The decibel and priority tests
 * need no assets, as they check plain arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/platform/audio/audio_mixer.h"
#include "tests/core/core_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using QuorvaneGames::VEXA_Audio;
using QuorvaneGames::VEXA_AudioCategory;

// The helpers are public because a free function further down reads a parameter through the
// fixture from outside the class.
class AudioRoutingTest : public core_test::CoreTest {
 public:
  // The system mixer "Mix" with its category groups and parameters, and a
  // host mixer "Game".
  void WriteMixers(const std::string& tiresGroup = R"({"mixer": "Mix", "group": "Tires"})") {
    // The two authored values differ on purpose for the checks: a clear that wrote a plain 0
    // instead of the authored value would pass for the engine but fail for the tires, which start
    // at -2. No other category has a parameter here.
    WriteAsset("Mix", R"({"type": "platform.AudioMixer", "fields": {
        "groups": [{"name": "VEXA"}, {"name": "Engine"}, {"name": "Tires"}],
        "exposedParameters": [{"name": "VEXA_EngineVolume", "value": 0}, {"name": "VEXA_TiresVolume", "value": -2}]}})");
    WriteAsset("Game", R"({"type": "platform.AudioMixer", "fields": {"groups": [{"name": "Master"}, {"name": "Sfx"}]}})");
    // The argument is pasted in last and unquoted, so a test can pass a group, null, or a group
    // followed by further settings fields.
    WriteSettings(R"("audioMixer": {"mixer": "Mix", "group": "VEXA"},
        "engineAudioGroup": {"mixer": "Mix", "group": "Engine"}, "tiresAudioGroup": )" + tiresGroup);
  }
  platform::AudioMixer& Mixer(const char* name) { return *platform::Resources::Load<platform::AudioMixer>(name); }
  float Parameter(const char* name) {
    // If GetFloat writes nothing, 1234 comes back, a value no test expects, so a missing parameter
    // can't pass for a volume of 0.
    float value = 1234.0f;
    Mixer("Mix").GetFloat(name, value);
    return value;
  }
};

TEST_F(AudioRoutingTest, OutputBusRoutesIntoTheHostAndBack) {
  WriteMixers();
  platform::AudioMixerGroup* sfx = Mixer("Game").FindGroup("Sfx");
  EXPECT_TRUE(VEXA_Audio::SetOutputBus(sfx));
  EXPECT_EQ(Mixer("Mix").outputAudioMixerGroup(), sfx);
  // A second reroute on top of the first. Were the remembered output replaced here, the clear
  // below would bring back Sfx instead of null.
  EXPECT_TRUE(VEXA_Audio::SetOutputBus(Mixer("Game").masterGroup()));
  VEXA_Audio::ClearOutputBus();  // back to what it was before the first reroute
  EXPECT_EQ(Mixer("Mix").outputAudioMixerGroup(), nullptr);
}

TEST_F(AudioRoutingTest, OutputBusRefusals) {
  {
    platform_test::LogCapture log;
    // The null argument is not the reason for this refusal: once the settings name a main group,
    // the same call succeeds and unroutes the mixer.
    EXPECT_FALSE(VEXA_Audio::SetOutputBus(nullptr));
    EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                             "VEXA_Audio.SetOutputBus: no VEXA audio mixer group is assigned in VEXA_Settings, "
                             "nothing to route."));
  }
  platform::ResourceStore::Current()->Clear();
  WriteMixers();
  platform_test::LogCapture log;
  // Engine lies on the mixer that is being routed, so accepting it would feed the mixer into
  // itself. The output must still be null after the refusal.
  EXPECT_FALSE(VEXA_Audio::SetOutputBus(Mixer("Mix").FindGroup("Engine")));
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                           "VEXA_Audio.SetOutputBus: the supplied group belongs to VEXA's own mixer, which would "
                           "create a routing cycle. Pass a group from the host game's mixer instead."));
  EXPECT_EQ(Mixer("Mix").outputAudioMixerGroup(), nullptr);
}

TEST_F(AudioRoutingTest, AnEmptyHostGroupSendsTheMixerStraightToTheListener) {
  WriteMixers();
  platform::AudioMixerGroup* sfx = Mixer("Game").FindGroup("Sfx");
  EXPECT_TRUE(VEXA_Audio::SetOutputBus(sfx));
  EXPECT_EQ(VEXA_Audio::OutputBus(), sfx);
  EXPECT_TRUE(VEXA_Audio::SetOutputBus(nullptr));
  EXPECT_EQ(VEXA_Audio::OutputBus(), nullptr);
  // Rerouting again after the null bus must not upset the remembered output: the clear still ends
  // at null, not at Sfx.
  EXPECT_TRUE(VEXA_Audio::SetOutputBus(sfx));
  VEXA_Audio::ClearOutputBus();
  EXPECT_EQ(VEXA_Audio::OutputBus(), nullptr);
  EXPECT_EQ(VEXA_Audio::ResolveOutputMixer(), &Mixer("Mix"));
}

TEST(AudioDecibels, VolumeToDecibels) {
  struct Case {
    float volume01;
    float db;
  };
  // The conversion is 20 * log10(volume), held between -80 and 0 dB: 0.1 gives -20, 2.0 stops at 0
  // so nothing is boosted, and 1e-6 would be -120 but stops at -80. Zero, negative values and NaN
  // land on the floor too.
  const Case cases[] = {{1.0f, 0.0f},       {0.5f, -6.0206f}, {0.1f, -20.0f}, {0.0001f, -80.0f},
                        {2.0f, 0.0f},       {0.0f, -80.0f},   {-1.0f, -80.0f}, {1e-6f, -80.0f},
                        {std::nanf(""), -80.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume01);
    EXPECT_NEAR(VEXA_Audio::VolumeToDecibels(c.volume01), c.db, 1e-3f);
  }
}

TEST_F(AudioRoutingTest, CategoryVolumesAreWrittenInDecibelsAndCleared) {
  WriteMixers();
  EXPECT_TRUE(VEXA_Audio::SetCategoryVolume(VEXA_AudioCategory::Engine, 0.0f));
  EXPECT_EQ(Parameter("VEXA_EngineVolume"), -80.0f);
  // The mask holds one bit per category: 1 for the engine alone, and 3 below once the tires are
  // written as well.
  EXPECT_EQ(VEXA_Audio::WrittenCategoryVolumes(), 1u);
  EXPECT_TRUE(VEXA_Audio::SetCategoryVolume(VEXA_AudioCategory::Engine, 0.1f));
  EXPECT_NEAR(Parameter("VEXA_EngineVolume"), -20.0f, 1e-4f);
  VEXA_Audio::ClearCategoryVolume(VEXA_AudioCategory::Engine);
  EXPECT_EQ(Parameter("VEXA_EngineVolume"), 0.0f);  // the authored value
  EXPECT_EQ(VEXA_Audio::WrittenCategoryVolumes(), 0u);

  EXPECT_TRUE(VEXA_Audio::SetCategoryVolume(VEXA_AudioCategory::Engine, 0.5f));
  EXPECT_TRUE(VEXA_Audio::SetCategoryVolume(VEXA_AudioCategory::Tires, 0.5f));
  EXPECT_EQ(VEXA_Audio::WrittenCategoryVolumes(), 3u);
  VEXA_Audio::ClearWrittenCategoryVolumes();
  EXPECT_EQ(VEXA_Audio::WrittenCategoryVolumes(), 0u);
  EXPECT_EQ(Parameter("VEXA_EngineVolume"), 0.0f);
  EXPECT_EQ(Parameter("VEXA_TiresVolume"), -2.0f);

  // A category outside 0..3 has no parameter: nothing set, nothing cleared.
  EXPECT_FALSE(VEXA_Audio::SetCategoryVolume(static_cast<VEXA_AudioCategory>(7), 0.5f));
  VEXA_Audio::ClearCategoryVolume(static_cast<VEXA_AudioCategory>(7));
  EXPECT_EQ(QuorvaneGames::VEXA_AudioCategories::VolumeParameter(static_cast<VEXA_AudioCategory>(7)), "");
}

TEST_F(AudioRoutingTest, AParameterTheMixerDoesNotExposeIsRefused) {
  // The argument closes the tires entry and adds a group for Other on the right mixer, so routing
  // is in order and the missing parameter is the sole reason to refuse.
  WriteMixers(R"({"mixer": "Mix", "group": "Tires"}, "otherAudioGroup": {"mixer": "Mix", "group": "Engine"})");
  platform_test::LogCapture log;
  EXPECT_FALSE(VEXA_Audio::SetCategoryVolume(VEXA_AudioCategory::Other, 0.5f));  // "VEXA_OtherVolume" is not exposed
  EXPECT_EQ(VEXA_Audio::WrittenCategoryVolumes(), 0u);
  // This refusal is silent, unlike that of an unrouted category, which warns.
  EXPECT_EQ(log.Count(platform::LogKind::Warning, ""), 0u);
}

// The warned mask lives for a run (each test has its own runtime), so each
// way of being unrouted has its own test.
void ExpectUnroutedTiresRefusedWithOneWarning(AudioRoutingTest& test) {
  platform_test::LogCapture log;
  EXPECT_FALSE(VEXA_Audio::SetCategoryVolume(VEXA_AudioCategory::Tires, 0.5f));
  EXPECT_FALSE(VEXA_Audio::SetCategoryVolume(VEXA_AudioCategory::Tires, 0.5f));
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "VEXA_Audio.SetCategoryVolume: "), 1u);
  EXPECT_TRUE(log.Contains(
      platform::LogKind::Warning,
      "VEXA_Audio.SetCategoryVolume: the Tires group in VEXA Settings is empty or not on the VEXA mixer, so its "
      "sounds do not play through it and the volume was not changed. Open VEXA Settings > Resources > Sound "
      "effects and click Use VEXA default groups."));
  // A refused call must leave the authored -2 alone; had 0.5 been written, about -6.02 would stand
  // here.
  EXPECT_EQ(test.Parameter("VEXA_TiresVolume"), -2.0f);
  EXPECT_EQ(VEXA_Audio::WrittenCategoryVolumes(), 0u);
}

TEST_F(AudioRoutingTest, AnEmptyCategoryGroupIsRefusedWithOneWarning) {
  WriteMixers("null");
  ExpectUnroutedTiresRefusedWithOneWarning(*this);
}

TEST_F(AudioRoutingTest, ACategoryGroupOnAnotherMixerIsRefusedWithOneWarning) {
  // Sfx is a real group, but it isn't on the mixer of the main group, so a volume written to that
  // mixer would not reach the tire sounds.
  WriteMixers(R"({"mixer": "Game", "group": "Sfx"})");
  ExpectUnroutedTiresRefusedWithOneWarning(*this);
}

TEST_F(AudioRoutingTest, GroupResolution) {
  WriteMixers();
  platform::AudioMixerGroup* main = Mixer("Mix").FindGroup("VEXA");
  platform::AudioMixerGroup* engine = Mixer("Mix").FindGroup("Engine");
  platform::AudioMixerGroup* other = Mixer("Game").FindGroup("Sfx");
  struct Case {
    platform::AudioMixerGroup* vehicle;
    platform::AudioMixerGroup* settings;
    platform::AudioMixerGroup* category;
    platform::AudioMixerGroup* expected;
  };
  const Case cases[] = {
      {nullptr, main, engine, nullptr},  // no vehicle group: no mixer at all
      {main, main, engine, engine},      // the main group: the category's group
      {main, main, nullptr, main},       // the category has no group
      {other, main, engine, other},      // another group takes every sound
      {main, nullptr, engine, main},     // no main group in the settings
  };
  for (const Case& c : cases)
    EXPECT_EQ(VEXA_Audio::ResolveGroup(c.vehicle, c.settings, c.category), c.expected);
  // GroupFor takes the main and category groups from the settings, where ResolveGroup above is
  // handed all three.
  EXPECT_EQ(VEXA_Audio::GroupFor(main, VEXA_AudioCategory::Engine), engine);
  EXPECT_EQ(VEXA_Audio::GroupFor(main, VEXA_AudioCategory::Impacts), main);  // no group for the category
  EXPECT_EQ(VEXA_Audio::GroupFor(other, VEXA_AudioCategory::Engine), other);
  EXPECT_EQ(VEXA_Audio::GroupFor(nullptr, VEXA_AudioCategory::Engine), nullptr);
}

TEST(AudioPriorities, EffectivePriorityClampsTheBiasedPriority) {
  VEXA_Audio audio;
  // The bias is added first and the sum is then clamped to 0..256: 128 - 32 = 96, 10 - 32 = -22
  // becomes 0, and 300 without a bias becomes 256.
  audio.priorityBias = -32;
  EXPECT_EQ(audio.EffectivePriority(128), 96);
  EXPECT_EQ(audio.EffectivePriority(10), 0);
  audio.priorityBias = 0;
  EXPECT_EQ(audio.EffectivePriority(300), 256);
}

}  // namespace
