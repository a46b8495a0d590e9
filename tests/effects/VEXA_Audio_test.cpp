#include <gtest/gtest.h>

#include "core/assets/VEXA_Settings.h"
#include "effects/VEXA_Audio.h"
#include "platform/audio/audio_mixer.h"
#include "tests/core/core_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using QuorvaneGames::VEXA_Audio;
using QuorvaneGames::VEXA_AudioCategory;

class AudioRoutingTest : public core_test::CoreTest {
 protected:
  // The system mixer "Mix" with its category groups and parameters, and a
  // host mixer "Game".
  void WriteMixers(const std::string& tiresGroup = R"({"mixer": "Mix", "group": "Tires"})") {
    WriteAsset("Mix", R"({"type": "platform.AudioMixer", "fields": {
        "groups": [{"name": "VEXA"}, {"name": "Engine"}, {"name": "Tires"}],
        "exposedParameters": [{"name": "VEXA_EngineVolume", "value": 0}, {"name": "VEXA_TiresVolume", "value": -2}]}})");
    WriteAsset("Game", R"({"type": "platform.AudioMixer", "fields": {"groups": [{"name": "Master"}, {"name": "Sfx"}]}})");
    WriteSettings(R"("audioMixer": {"mixer": "Mix", "group": "VEXA"},
        "engineAudioGroup": {"mixer": "Mix", "group": "Engine"}, "tiresAudioGroup": )" + tiresGroup);
  }
  platform::AudioMixer& Mixer(const char* name) { return *platform::Resources::Load<platform::AudioMixer>(name); }
  float Parameter(const char* name) {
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
  EXPECT_TRUE(VEXA_Audio::SetOutputBus(Mixer("Game").masterGroup()));
  VEXA_Audio::ClearOutputBus();  // back to what it was before the first reroute
  EXPECT_EQ(Mixer("Mix").outputAudioMixerGroup(), nullptr);
}

TEST_F(AudioRoutingTest, OutputBusRefusals) {
  {
    platform_test::LogCapture log;
    EXPECT_FALSE(VEXA_Audio::SetOutputBus(nullptr));
    EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                             "VEXA_Audio.SetOutputBus: no VEXA audio mixer group is assigned in VEXA_Settings, "
                             "nothing to route."));
  }
  platform::ResourceStore::Current()->Clear();
  WriteMixers();
  platform_test::LogCapture log;
  EXPECT_FALSE(VEXA_Audio::SetOutputBus(Mixer("Mix").FindGroup("Engine")));
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                           "VEXA_Audio.SetOutputBus: the supplied group belongs to VEXA's own mixer, which would "
                           "create a routing cycle. Pass a group from the host game's mixer instead."));
  EXPECT_EQ(Mixer("Mix").outputAudioMixerGroup(), nullptr);
}

TEST_F(AudioRoutingTest, CategoryVolumesInDecibels) {
  WriteMixers();
  struct Case {
    float volume01;
    float db;
  };
  const Case cases[] = {{1.0f, 0.0f}, {2.0f, 0.0f}, {0.1f, -20.0f}, {0.0f, -80.0f}, {-1.0f, -80.0f}, {1e-6f, -80.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume01);
    EXPECT_TRUE(VEXA_Audio::SetCategoryVolume(VEXA_AudioCategory::Engine, c.volume01));
    EXPECT_NEAR(Parameter("VEXA_EngineVolume"), c.db, 1e-4f);
  }
  VEXA_Audio::ClearCategoryVolume(VEXA_AudioCategory::Engine);
  EXPECT_EQ(Parameter("VEXA_EngineVolume"), 0.0f);
  EXPECT_FALSE(VEXA_Audio::SetCategoryVolume(VEXA_AudioCategory::Other, 0.5f));  // no parameter
  EXPECT_FALSE(VEXA_Audio::SetCategoryVolume(static_cast<VEXA_AudioCategory>(7), 0.5f));
}

TEST_F(AudioRoutingTest, ACategoryGroupOffTheSystemMixerWarnsOnce) {
  WriteMixers(R"({"mixer": "Game", "group": "Sfx"})");
  platform_test::LogCapture log;
  EXPECT_FALSE(VEXA_Audio::SetCategoryVolume(VEXA_AudioCategory::Tires, 0.5f));
  EXPECT_FALSE(VEXA_Audio::SetCategoryVolume(VEXA_AudioCategory::Tires, 0.5f));
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "VEXA_Audio.SetCategoryVolume: "), 1u);
  EXPECT_EQ(Parameter("VEXA_TiresVolume"), -2.0f);
}

TEST_F(AudioRoutingTest, GroupsAndPriorities) {
  WriteMixers();
  platform::AudioMixerGroup* own = Mixer("Game").FindGroup("Sfx");
  EXPECT_EQ(VEXA_Audio::GroupFor(own, VEXA_AudioCategory::Engine), Mixer("Mix").FindGroup("Engine"));
  EXPECT_EQ(VEXA_Audio::GroupFor(own, VEXA_AudioCategory::Impacts), own);  // no group for the category
  VEXA_Audio audio;
  audio.priorityBias = -32;
  EXPECT_EQ(audio.EffectivePriority(128), 96);
  EXPECT_EQ(audio.EffectivePriority(10), 0);
  audio.priorityBias = 0;
  EXPECT_EQ(audio.EffectivePriority(300), 256);
}

}  // namespace
