/*
 * Checks how the settings asset is found, cached, copied for runtime use and written back to JSON.
 * The tests write asset files first and then load them through VEXA_Settings::Instance(), which
 * keeps returning the same object until the resource store is cleared. VEXA_RuntimeSettings hands
 * out a separate writable copy of that stored asset, so several tests change the copy and then
 * look at the original. Pointers obtained before a Clear() are not used after it.
 */
#include <gtest/gtest.h>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/effects/VEXA_AudioCategory.h"
#include "vexa/platform/scene/scene.h"
#include "tests/core/core_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using QuorvaneGames::VEXA_AudioCategory;
using QuorvaneGames::VEXA_RuntimeSettings;
using QuorvaneGames::VEXA_Settings;

// Helpers take the inside of the JSON "fields" object, without its outer braces, so a test names
// just the fields it cares about.
class SettingsTest : public core_test::CoreTest {
 protected:
  // Four presets named P0..P3.
  void WritePresets(bool overrideBehavior, int index) {
    // The index goes into the JSON unchecked, so callers can pass values outside 0..3 on purpose.
    WriteSettings(R"("overrideBehavior": )" + std::string(overrideBehavior ? "true" : "false") +
                  R"(, "behaviorSelectedIndex": )" + std::to_string(index) +
                  R"(, "behaviorTypes": [{"behaviorName": "P0"}, {"behaviorName": "P1"},
                      {"behaviorName": "P2", "driftMode": true}, {"behaviorName": "P3"}])");
  }
};

TEST_F(SettingsTest, SelectedPresetNeedsTheOverrideAndAnIndexInsideTheList) {
  struct Case {
    bool overrideOn;
    int index;
    const char* expected;  // nullptr: no preset
  };
  // With four presets the valid indices are 0 to 3, so -1 and 4 sit just outside at either end.
  // The second row repeats index 2 with the override off, so the switch alone makes the
  // difference.
  const Case cases[] = {{true, 2, "P2"}, {false, 2, nullptr}, {true, -1, nullptr}, {true, 4, nullptr}, {true, 0, "P0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "override " << c.overrideOn << " index " << c.index);
    WritePresets(c.overrideOn, c.index);
    // Without this, Instance() would return the asset cached by the previous row and the newly
    // written file would go unread.
    platform::ResourceStore::Current()->Clear();
    VEXA_Settings* settings = VEXA_Settings::Instance();
    ASSERT_NE(settings, nullptr);
    const VEXA_Settings::BehaviorType* preset = settings->SelectedBehaviorType();
    if (c.expected == nullptr) {
      EXPECT_EQ(preset, nullptr);
    } else {
      ASSERT_NE(preset, nullptr);
      EXPECT_EQ(preset->behaviorName, c.expected);
    }
  }
  VEXA_Settings empty;  // a new asset holds no presets
  EXPECT_EQ(empty.SelectedBehaviorType(), nullptr);
}

TEST_F(SettingsTest, MissingOrOtherTypeCountsAsNoSettings) {
  EXPECT_EQ(VEXA_Settings::Instance(), nullptr);
  WriteAsset("VEXA_Settings", R"({"type": "QuorvaneGames.VEXA_GroundMaterials", "fields": {}})");
  // Capturing starts after the lookup with no file, so the error count covers the wrong-type asset
  // alone.
  platform_test::LogCapture log;
  EXPECT_EQ(VEXA_Settings::Instance(), nullptr);
  // Forces a fresh lookup, so the second null does not depend on anything remembered from the
  // first.
  platform::ResourceStore::Current()->Clear();
  EXPECT_EQ(VEXA_Settings::Instance(), nullptr);
  EXPECT_EQ(log.Count(platform::LogKind::Error), 0u);
}

TEST_F(SettingsTest, InstanceIsCachedAndLoadedAgainOnceFreed) {
  WriteSettings(R"("maxFPS": 30)");
  VEXA_Settings* first = VEXA_Settings::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(VEXA_Settings::Instance(), first);
  EXPECT_EQ(first->maxFPS, 30);
  EXPECT_EQ(first->fixedTimeStep, 0.02f);  // missing fields keep the defaults
  // From here `first` may dangle. The new pointer is not compared with it either, since a reloaded
  // object can land at the same address; the reloaded value is checked instead.
  platform::ResourceStore::Current()->Clear();
  ASSERT_NE(VEXA_Settings::Instance(), nullptr);
  EXPECT_EQ(VEXA_Settings::Instance()->maxFPS, 30);
}

TEST_F(SettingsTest, RuntimeCopyTakesWritesAndTheStoredAssetKeepsItsValues) {
  WriteSettings(R"("mobileController": 1)");
  VEXA_Settings* stored = VEXA_Settings::Instance();
  VEXA_Settings* copy = VEXA_RuntimeSettings::VEXASettingsInstance();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, stored);
  EXPECT_EQ(VEXA_RuntimeSettings::VEXASettingsInstance(), copy);  // never a second copy
  copy->mobileController = VEXA_Settings::MobileController::Joystick;
  // The stored 1 reads as Gyro, and writing Joystick to the copy must not reach it.
  EXPECT_EQ(stored->mobileController, VEXA_Settings::MobileController::Gyro);

  // Drops the copy along with its Joystick value; the next call builds a new one from the stored
  // asset, and `copy` must not be used any more.
  VEXA_RuntimeSettings::Clear();
  VEXA_Settings* again = VEXA_RuntimeSettings::VEXASettingsInstance();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->mobileController, VEXA_Settings::MobileController::Gyro);
}

TEST_F(SettingsTest, APresetChosenOnTheCopyOutlivesSceneLoads) {
  // The stored asset has the override off, so a preset found later can come only from the edits to
  // the copy.
  WritePresets(false, 0);
  platform::SceneManager::RegisterScene("First", "Scenes/First", [](platform::Scene&) {});
  platform::SceneManager::RegisterScene("Second", "Scenes/Second", [](platform::Scene&) {});
  platform::SceneManager::LoadScene("First");
  rt().Frame();
  VEXA_Settings* copy = VEXA_RuntimeSettings::VEXASettingsInstance();
  ASSERT_NE(copy, nullptr);
  copy->overrideBehavior = true;
  copy->behaviorSelectedIndex = 3;
  platform::SceneManager::LoadScene("Second");
  rt().Frame();
  rt().Frame();
  // Proves that the scene really changed; otherwise the copy's survival would show nothing.
  ASSERT_EQ(platform::SceneManager::GetActiveScene()->name(), "Second");
  VEXA_Settings* after = VEXA_RuntimeSettings::VEXASettingsInstance();
  // Same address, so the copy was kept and not rebuilt with the edits lost.
  EXPECT_EQ(after, copy);
  ASSERT_NE(after->SelectedBehaviorType(), nullptr);
  EXPECT_EQ(after->SelectedBehaviorType()->behaviorName, "P3");
  EXPECT_EQ(VEXA_Settings::Instance()->SelectedBehaviorType(), nullptr);  // the stored asset never changed
}

TEST_F(SettingsTest, ANewRuntimeStartsFromTheStoredValues) {
  WriteSettings("");
  VEXA_RuntimeSettings::VEXASettingsInstance()->verboseLog = false;
  // Destroys the old runtime before the new one is built. Assigning make_unique directly would
  // construct the second while the first still existed.
  runtime_.reset();
  runtime_ = std::make_unique<platform::Runtime>();
  // The new runtime needs the resource root set before the first lookup; the settings file written
  // above is still in that directory.
  platform::ResourceStore::Current()->SetRoot(resources_.path());
  ASSERT_NE(VEXA_RuntimeSettings::VEXASettingsInstance(), nullptr);
  EXPECT_TRUE(VEXA_RuntimeSettings::VEXASettingsInstance()->verboseLog);
}

TEST_F(SettingsTest, NoCopyWithoutAStoredAssetIsReportedOnce) {
  platform_test::LogCapture log;
  EXPECT_EQ(VEXA_RuntimeSettings::VEXASettingsInstance(), nullptr);
  // The second failing call still returns null but adds no further error, hence the count of 1
  // below.
  EXPECT_EQ(VEXA_RuntimeSettings::VEXASettingsInstance(), nullptr);
  EXPECT_EQ(log.Count(platform::LogKind::Error, "'VEXA_Settings' is missing"), 1u);
}

TEST_F(SettingsTest, AudioGroupsByCategory) {
  // "Master" comes first and belongs to no category, so a lookup that ignored the group name and
  // took the first entry would fail.
  WriteAsset("Mix", R"({"type": "platform.AudioMixer", "fields": {"groups": [{"name": "Master"},
      {"name": "Engine"}, {"name": "Tires"}, {"name": "Impacts"}, {"name": "Other"}]}})");
  WriteSettings(R"("engineAudioGroup": {"mixer": "Mix", "group": "Engine"},
      "tiresAudioGroup": {"mixer": "Mix", "group": "Tires"},
      "impactsAudioGroup": {"mixer": "Mix", "group": "Impacts"},
      "otherAudioGroup": {"mixer": "Mix", "group": "Other"})");
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  ASSERT_NE(settings, nullptr);
  // The order must match the numeric values of VEXA_AudioCategory, because the loop casts its
  // index: 0 is Engine, 3 is Other.
  const char* names[] = {"Engine", "Tires", "Impacts", "Other"};
  for (int i = 0; i < 4; ++i) {
    platform::AudioMixerGroup* group = settings->GetAudioGroup(static_cast<VEXA_AudioCategory>(i));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name(), names[i]);
  }
  // 4 and -1 are the nearest values outside the categories and give null, not a neighbouring
  // group.
  EXPECT_EQ(settings->GetAudioGroup(static_cast<VEXA_AudioCategory>(4)), nullptr);
  EXPECT_EQ(settings->GetAudioGroup(static_cast<VEXA_AudioCategory>(-1)), nullptr);
}

TEST_F(SettingsTest, ANewPresetsSteeringCurve) {
  const VEXA_Settings::BehaviorType preset;
  EXPECT_FLOAT_EQ(preset.steeringCurve.Evaluate(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(preset.steeringCurve.Evaluate(50.0f), 0.5f);
  EXPECT_FLOAT_EQ(preset.steeringCurve.Evaluate(200.0f), 0.125f);
}

// Every field writes and reads back, references included.
TEST_F(SettingsTest, TheWholeAssetRoundTripsThroughItsFile) {
  // Both referenced assets must exist before Resources::Load asks for them below.
  WriteAsset("Click", R"({"type": "platform.AudioClip", "fields": {"frequency": 8000}})");
  WriteAsset("Cone", R"({"type": "platform.Material", "fields": {"shader": "Cone"}})");
  VEXA_Settings authored;
  // Only the second preset is edited, so the first one round-trips with its defaults.
  authored.behaviorTypes.resize(2);
  authored.behaviorTypes[1].behaviorName = "Drift";
  authored.behaviorTypes[1].differentialType = QuorvaneGames::VEXA_Differential::DifferentialType::Limited;
  authored.reflectionCullingMask = platform::LayerMask(0x0F);
  authored.VEXAMainCamera = platform::TemplateRef("MainCamera");
  authored.lightsSetupData.headlightColor = platform::Color(0.5f, 0.5f, 0.5f, 1.0f);
  // One empty slot: a null reference inside a list has to be written and read back too.
  authored.gearClips = {nullptr};
  authored.turboClip = platform::Resources::Load<platform::AudioClip>("Click");
  authored.lightConeMaterial = platform::Resources::Load<platform::Material>("Cone");
  nlohmann::ordered_json file = {{"type", "QuorvaneGames.VEXA_Settings"}, {"fields", platform::ToJson(authored)}};
  WriteAsset("VEXA_Settings", platform::DumpJson(file, true));

  // Starts before the load so that warnings raised while reading the file are counted.
  platform_test::LogCapture log;
  const VEXA_Settings* loaded = VEXA_Settings::Instance();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(log.Count(platform::LogKind::Warning), 0u);
  // Comparing the JSON forms covers the fields ToJson writes without naming them one by one.
  EXPECT_EQ(platform::ToJson(*loaded), platform::ToJson(authored));
  // Pointer equality: the reference resolves to the clip already loaded, not to a second object
  // with equal contents.
  EXPECT_EQ(loaded->turboClip, authored.turboClip);
  // The test never sets this curve, so 5 is the length of a new preset's default curve and changes
  // with it.
  EXPECT_EQ(loaded->behaviorTypes[1].steeringCurve.length(), 5);
}

}  // namespace
