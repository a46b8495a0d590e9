// The per-car input recorder: a take of 50 steps in the registry and as a
// compact JSON file that loads back equal, playback of empty and uneven
// takes, Stop releasing the car, loading past a garbage file, and take file
// names that stay inside "Replays".
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/app/application.h"
#include "vexa/replay/VEXA_RecordIO.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/replay/VEXA_Records.h"
#include "tests/replay/replay_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
namespace fs = std::filesystem;
using RecorderMode = VEXA_Recorder::RecorderMode;
using Clip = VEXA_Recorder::RecordedClip;

// Reads the file in binary, so line ends reach the checks unchanged. A file that can't be opened
// gives an empty string rather than an error, so callers check for empty text first.
std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Each test calls Car() before it steps or reads the car: `car` is null until then, and
// Overridden() dereferences it.
class RecorderTest : public replay_test::ReplayTest {
 protected:
  RecorderTest() {
    // The registry starts with no takes. Take names begin with the registry's count, so the "0_"
    // and "1_" names expected below depend on this.
    WriteAsset("VEXA_Records", R"({"type": "QuorvaneGames.VEXA_Records", "fields": {"records": []}})");
    vehicle_test::TestVehicleOptions options;
    // Without gravity the car, spawned at a height of 5, doesn't fall during a take, and a
    // velocity set by a test isn't disturbed by a landing.
    options.useGravity = false;
    options.particles = false;
    options.audio = false;
    vehicle_test::RegisterTestVehicle("RecorderCar", options);
  }
  // The object's name matters because it becomes the second half of the take's name, after the
  // count and an underscore.
  VEXA_Recorder* Car(const std::string& name = "Sedan") {
    car = vehicle_test::SpawnTestVehicle("RecorderCar", {0.0f, 5.0f, 0.0f});
    car->gameObject().SetName(name);
    VEXA_OtherAddons* addons = car->OtherAddonsManager().get();
    auto* recorder = platform::GameObject::Create("Recorder", &addons->transform())->AddComponent<VEXA_Recorder>();
    addons->SetRecorder(platform::Ref<VEXA_Recorder>(recorder));
    return recorder;
  }
  // True only when both flags are set, so a false result alone doesn't prove that both were
  // cleared.
  bool Overridden() const { return car->Inputs()->overridePlayerInputs && car->Inputs()->overrideExternalInputs; }
  static fs::path Folder() { return platform::Application::persistentDataPath() / "Replays"; }

  VEXA_CarController* car = nullptr;
};

TEST_F(RecorderTest, TwoRecordCallsStoreATakeInTheRegistryAndAsACompactFileThatLoadsBackEqual) {
  VEXA_Recorder* recorder = Car();
  car->Rigid()->SetVelocity({0.0f, 0.0f, 3.0f});
  recorder->Record();
  EXPECT_EQ(recorder->mode, RecorderMode::Record);
  Steps(50);
  // Record() toggles: the first call starts the take, this one ends it, stores it and writes its
  // file. The 50 steps between them give 50 entries in each list.
  recorder->Record();
  EXPECT_EQ(recorder->mode, RecorderMode::Neutral);

  VEXA_Records* registry = VEXA_Records::Instance();
  ASSERT_EQ(registry->records.size(), 1u);
  // A reference into the registry's list, read only before the second take below is added, since
  // growing the list may move its elements.
  const Clip& take = registry->records[0];
  EXPECT_EQ(take.recordName, "0_Sedan");
  EXPECT_EQ(take.inputs.size(), 50u);
  EXPECT_EQ(take.transforms.size(), 50u);
  EXPECT_EQ(take.rigids.size(), 50u);
  EXPECT_NEAR(take.rigids[0].velocity.z, 3.0f, 0.2f);
  EXPECT_EQ(recorder->recorded.recordName, "0_Sedan");

  const std::string text = ReadText(Folder() / "0_Sedan.json");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), std::string::npos) << "no indentation";
  const auto at = [&](const char* key) { return text.find(std::string("\"") + key + "\""); };
  // Index 0 is the opening brace, so a key whose quote stands at index 1 is the first in the
  // object.
  EXPECT_EQ(at("recordName"), 1u);
  EXPECT_LT(at("recordName"), at("inputs"));
  EXPECT_LT(at("inputs"), at("transforms"));
  EXPECT_LT(at("transforms"), at("rigids"));

  const std::vector<Clip> loaded = VEXA_RecordIO::LoadAll();
  ASSERT_EQ(loaded.size(), 1u);
  // Comparing the JSON text covers every written field at once, with no need for an equality
  // operator on the clip.
  EXPECT_EQ(platform::ToJsonText(loaded[0]), platform::ToJsonText(take)) << "read back equal";

  // A second take is named with the registry's count before it.
  recorder->Record();
  Steps(3);
  recorder->Record();
  EXPECT_EQ(registry->records.back().recordName, "1_Sedan");
}

TEST_F(RecorderTest, AnEmptyTakeEndsAtOnceAndPlayWithoutATakeDoesNothing) {
  VEXA_Recorder* recorder = Car();
  recorder->Play();
  EXPECT_EQ(recorder->mode, RecorderMode::Neutral) << "no take";
  // No physics step runs between this call and the next check, so the take has to end inside
  // Play() itself.
  recorder->Play(Clip{});
  EXPECT_EQ(recorder->mode, RecorderMode::Neutral) << "the first routine step ends an empty take";
  EXPECT_FALSE(Overridden());
  Steps(2);
  EXPECT_EQ(recorder->mode, RecorderMode::Neutral);
  EXPECT_FALSE(Overridden());
}

TEST_F(RecorderTest, FewerVelocitiesThanInputsEndTheWholePlaybackAndStopReleasesAtOnce) {
  VEXA_Recorder* recorder = Car();
  Clip take;
  take.recordName = "Uneven";
  take.inputs.resize(20);
  take.transforms.push_back({{4.0f, 5.0f, 1.0f}, platform::Quaternion::identity()});
  // Five velocities against 20 inputs: after 3 steps playback still runs, after 6 it has passed
  // the fifth velocity and ended. The single transform doesn't end it early.
  take.rigids.resize(5, {{0.0f, 0.0f, 2.0f}, {}});
  recorder->Play(take);
  EXPECT_EQ(recorder->mode, RecorderMode::Play);
  EXPECT_TRUE(Overridden());
  EXPECT_NEAR(car->transform().position().x, 4.0f, 1e-4f) << "placed at the first transform";
  Steps(3);
  EXPECT_EQ(recorder->mode, RecorderMode::Play);
  Steps(3);
  EXPECT_EQ(recorder->mode, RecorderMode::Neutral) << "the velocities ran out first";
  EXPECT_FALSE(Overridden());

  // With 20 velocities to match the 20 inputs, the take is still running after 2 steps, so it is
  // Stop() that ends it.
  take.rigids.resize(20);
  recorder->Play(take);
  Steps(2);
  ASSERT_EQ(recorder->mode, RecorderMode::Play);
  recorder->Stop();
  EXPECT_EQ(recorder->mode, RecorderMode::Neutral);
  EXPECT_FALSE(Overridden()) << "released at once";
  // Further steps show that the stopped playback doesn't take the inputs over again.
  Steps(2);
  EXPECT_FALSE(Overridden());
}

TEST_F(RecorderTest, LoadAllSkipsAGarbageFileSilently) {
  fs::create_directories(Folder());
  Clip take;
  take.recordName = "Valid";
  take.inputs.resize(2);
  VEXA_RecordIO::Save(&take);
  // The temporary stream closes at the end of this statement, so the bytes are on disk before
  // LoadAll() reads the folder.
  std::ofstream(Folder() / "garbage.json", std::ios::binary) << "\x01\x02{[not a take";
  // Capture starts after the files are written, so only lines logged from loading onwards count.
  platform_test::LogCapture log;
  const std::vector<Clip> loaded = VEXA_RecordIO::LoadAll();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].recordName, "Valid");
  EXPECT_EQ(loaded[0].inputs.size(), 2u);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RecorderTest, TakeFileNamesStayInsideReplays) {
  // Separators and reserved characters each become one underscore while dots stay, so "../../x"
  // gives ".._.._x". An empty name or a bare ".." falls back to "record".
  const std::pair<const char*, const char*> names[] = {
      {"", "record"}, {"a/b", "a_b"}, {"../../x", ".._.._x"}, {"..", "record"}, {"c:*?|<>\"\\", "c________"}};
  for (auto [name, safe] : names) EXPECT_EQ(VEXA_RecordIO::MakeSafeFileName(name), safe) << name;

  // The count goes in front and both slashes are replaced, so this car's take lands in a single
  // file directly in the folder.
  VEXA_Recorder* recorder = Car("../evil/..");
  recorder->Record();
  Steps(2);
  recorder->Record();
  ASSERT_EQ(VEXA_Records::Instance()->records.size(), 1u);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(Folder())) {
    ++files;
    EXPECT_EQ(entry.path().parent_path(), Folder());
  }
  EXPECT_EQ(files, 1);
  EXPECT_FALSE(fs::exists(platform::Application::persistentDataPath() / "evil"));

  Clip empty;  // an empty name writes "record.json", a second one replaces it
  empty.recordName = "";
  VEXA_RecordIO::Save(&empty);
  // One input tells the second save from the first, which had none.
  empty.inputs.resize(1);
  VEXA_RecordIO::Save(&empty);
  Clip back;
  ASSERT_TRUE(VEXA_RecordIO::ParseTake(ReadText(Folder() / "record.json"), back));
  EXPECT_EQ(back.inputs.size(), 1u);
}

}  // namespace
