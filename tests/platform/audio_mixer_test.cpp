/*
 * Loads audio mixers and an asset that refers to a mixer group from JSON files, and checks the
 * groups, parameters and routing that result. The fixture points the resource store at a temporary
 * folder, so a test writes a file first and then loads it by its name without the extension. Most
 * of the mixer tests share one authored mixer text and look its groups up by name. The asset type
 * declared here exists so that a group reference can be read from a field and written back. The
 * clip test at the end stands apart: it needs no runtime and no files.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "vexa/platform/audio/audio.h"
#include "vexa/platform/storage/resources.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::AudioMixer;
using platform::AudioMixerGroup;

class GroupHolder : public platform::Asset {
  PLATFORM_TYPE(GroupHolder, platform::Asset, "Tests.GroupHolder", 0)
 public:
  AudioMixerGroup* group = nullptr;
  AudioMixerGroup* unset = nullptr;
};

}  // namespace

PLATFORM_FIELDS_DERIVED(GroupHolder, platform::Asset, group, unset)

namespace {

class AudioMixerTest : public platform_test::RuntimeTest {
 protected:
  // The folder member is built before this body runs, so its path already exists when it becomes
  // the root.
  AudioMixerTest() { platform::ResourceStore::Current()->SetRoot(folder_.path()); }
  void Write(const std::string& name, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement. A load
    // on the next line therefore finds the whole text on disk.
    std::ofstream(folder_ / (name + ".json"), std::ios::binary) << text;
  }
  platform_test::TempFolder folder_;
};

// "Stray" names a parent that is not in the list, which exercises the fallback to the master
// group. The parameter's -3 is the authored value that clearing must bring back.
constexpr const char* kMixer = R"({"type": "platform.AudioMixer", "fields": {
  "groups": [{"name": "Master"}, {"name": "Engine", "parent": "Master"}, {"name": "Stray", "parent": "Nowhere"}],
  "exposedParameters": [{"name": "VEXA_EngineVolume", "value": -3}]}})";

TEST_F(AudioMixerTest, GroupsKnowTheirMixerAndParent) {
  Write("Mix", kMixer);
  AudioMixer* mixer = platform::Resources::Load<AudioMixer>("Mix");
  ASSERT_NE(mixer, nullptr);
  ASSERT_EQ(mixer->groupCount(), 3);
  AudioMixerGroup* master = mixer->masterGroup();
  AudioMixerGroup* engine = mixer->FindGroup("Engine");
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->audioMixer(), mixer);
  EXPECT_EQ(engine->parent(), master);
  EXPECT_EQ(master->parent(), nullptr);
  EXPECT_EQ(mixer->FindGroup("Stray")->parent(), master);  // unknown parent: under the master
  EXPECT_EQ(mixer->FindGroup("Missing"), nullptr);
}

TEST_F(AudioMixerTest, ExposedParametersSetAndClearBackToTheAuthoredValue) {
  Write("Mix", kMixer);
  AudioMixer* mixer = platform::Resources::Load<AudioMixer>("Mix");
  float value = 0.0f;
  ASSERT_TRUE(mixer->GetFloat("VEXA_EngineVolume", value));
  EXPECT_EQ(value, -3.0f);
  EXPECT_TRUE(mixer->SetFloat("VEXA_EngineVolume", -80.0f));
  mixer->GetFloat("VEXA_EngineVolume", value);
  EXPECT_EQ(value, -80.0f);
  EXPECT_TRUE(mixer->ClearFloat("VEXA_EngineVolume"));
  mixer->GetFloat("VEXA_EngineVolume", value);
  EXPECT_EQ(value, -3.0f);
  // A name the mixer does not expose is refused by set, get and clear alike; setting does not
  // create it.
  EXPECT_FALSE(mixer->SetFloat("VEXA_Pitch", 1.0f));
  EXPECT_FALSE(mixer->GetFloat("VEXA_Pitch", value));
  EXPECT_FALSE(mixer->ClearFloat("VEXA_Pitch"));
}

TEST_F(AudioMixerTest, OutputRoutesIntoAnotherMixerButNeverInALoop) {
  Write("Mix", kMixer);
  Write("Host", R"({"type": "platform.AudioMixer", "fields": {"groups": [{"name": "Master"}, {"name": "Sfx"}]}})");
  AudioMixer* mixer = platform::Resources::Load<AudioMixer>("Mix");
  AudioMixer* host = platform::Resources::Load<AudioMixer>("Host");
  EXPECT_EQ(mixer->outputAudioMixerGroup(), nullptr);
  EXPECT_FALSE(mixer->SetOutputAudioMixerGroup(mixer->FindGroup("Engine")));  // its own group
  EXPECT_TRUE(mixer->SetOutputAudioMixerGroup(host->FindGroup("Sfx")));
  EXPECT_EQ(mixer->outputAudioMixerGroup(), host->FindGroup("Sfx"));
  EXPECT_FALSE(host->SetOutputAudioMixerGroup(mixer->masterGroup()));  // host -> mix -> host
  EXPECT_EQ(host->outputAudioMixerGroup(), nullptr);
  EXPECT_TRUE(mixer->SetOutputAudioMixerGroup(nullptr));
  EXPECT_EQ(mixer->outputAudioMixerGroup(), nullptr);
}

TEST_F(AudioMixerTest, AssetFieldsNameGroupsByMixerAndGroup) {
  Write("Mix", kMixer);
  Write("Holder", R"({"type": "Tests.GroupHolder", "fields": {"group": {"mixer": "Mix", "group": "Engine"}, "unset": null}})");
  Write("Broken", R"({"type": "Tests.GroupHolder", "fields": {"group": {"mixer": "Mix", "group": "Nope"}}})");
  auto* holder = platform::Resources::Load<GroupHolder>("Holder");
  ASSERT_NE(holder, nullptr);
  ASSERT_NE(holder->group, nullptr);
  // Comparing pointers shows that the holder's field and a separate load of "Mix" reach the same
  // group object, not two equal copies.
  EXPECT_EQ(holder->group, platform::Resources::Load<AudioMixer>("Mix")->FindGroup("Engine"));
  EXPECT_EQ(holder->unset, nullptr);
  EXPECT_EQ(platform::ToJson(holder->group), nlohmann::ordered_json::parse(R"({"mixer": "Mix", "group": "Engine"})"));
  auto* broken = platform::Resources::Load<GroupHolder>("Broken");  // logged; the field stays empty
  // The holder itself still loads: a group name that cannot be found costs only that field, not
  // the asset.
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->group, nullptr);
}

TEST(AudioClipTest, LengthFromFramesAndFrequency) {
  platform::AudioClip clip;
  clip.channels = 2;
  clip.frequency = 100;
  clip.samples.assign(300, 0.0f);
  // 300 interleaved samples over 2 channels are 150 frames, and 150 frames at 100 per second last
  // 1.5 s.
  EXPECT_EQ(clip.sampleFrames(), 150);
  EXPECT_FLOAT_EQ(clip.length(), 1.5f);
  clip.frequency = 0;
  clip.channels = 0;
  // With zero channels and zero frequency the length is 0, so neither divisor may be used
  // unchecked.
  EXPECT_EQ(clip.length(), 0.0f);
}

}  // namespace
