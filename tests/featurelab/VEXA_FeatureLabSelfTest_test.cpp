// The feature lab self-test: how one entry is judged (a table of small
// entries whose bindings agree, disagree, clamp or throw), and whole runs on
// the shared test vehicle: the report file and its tallies, the wait for a
// vehicle on the virtual real-time clock, the run's own host, vehicle names
// that would leave the report folder, a folder that cannot be written, and a
// run that leaves the car as it found it although several writes reach
// beyond their own value.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/damage/VEXA_DeformationBudget.h"
#include "vexa/ui/VEXA_Telemetry.h"
#include "vexa/featurelab/VEXA_FeatureLabSelfTest.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/storage/files.h"
#include "tests/featurelab/featurelab_test_support.h"
#include "tests/support/log_capture.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace featurelab_test {
namespace {

using Result = VEXA_FeatureLabSelfTest::EntryResult;

// The fixture entries' world: one value of each kind and a count of calls.
struct SelfTestWorld {
  bool flag = false;
  float number = 0.0f;
  float clampAt = 1e9f;  // a slider write is clamped to this
  int index = 0;
  // Raised by the getters, setters, action and readout of the case table. The availability test
  // and the bindings that throw leave it alone, so the count shows how far the judging of an entry
  // got.
  int calls = 0;
  bool available = true;
};
// The bindings are plain functions that capture nothing, so the values they work on have to be
// global. A test that uses them assigns a whole new world before it judges, which also puts the
// call count back to 0.
SelfTestWorld g_world;

bool WorldAvailable(const VEXA_FeatureLabContext&) { return g_world.available; }
// The comma operator counts the call first; its last operand, the flag, is what is returned. The
// other counting bindings below work the same way.
bool FlagGet(const VEXA_FeatureLabContext&) { return ++g_world.calls, g_world.flag; }
void FlagSet(const VEXA_FeatureLabContext&, bool v) { ++g_world.calls, g_world.flag = v; }
// The call is counted but the value is dropped, so the read-back finds the old flag: True written,
// False read.
void FlagIgnore(const VEXA_FeatureLabContext&, bool) { ++g_world.calls; }
// Throws before anything is counted. The single call expected of the WriteThrows case is therefore
// the read of the old value that comes before the write.
void FlagThrow(const VEXA_FeatureLabContext&, bool) { throw std::runtime_error("gearbox jammed"); }
float NumberGet(const VEXA_FeatureLabContext&) { return ++g_world.calls, g_world.number; }
// With clampAt at 12 a write of 20 stores 12. The default of 1e9 lies far above the slider's
// maximum of 20 and so clamps nothing.
void NumberSet(const VEXA_FeatureLabContext&, float v) { ++g_world.calls, g_world.number = std::min(v, g_world.clampAt); }
int IndexGet(const VEXA_FeatureLabContext&) { return ++g_world.calls, g_world.index; }
void IndexSet(const VEXA_FeatureLabContext&, int v) { ++g_world.calls, g_world.index = v; }
void IndexIgnore(const VEXA_FeatureLabContext&, int) { ++g_world.calls; }
void Invoke(const VEXA_FeatureLabContext&) { ++g_world.calls; }
std::string StatusThrow(const VEXA_FeatureLabContext&) { throw std::logic_error("no status today"); }
std::string Read(const VEXA_FeatureLabContext&) { return ++g_world.calls, "text"; }

struct JudgeCase {
  const char* label;
  // A factory and not an entry, because googletest copies its parameters and a unique_ptr cannot
  // be copied. Each run of a case builds its own entry.
  std::function<std::unique_ptr<VEXA_FeatureLabEntry>()> make;
  // Copied into g_world before judging, and compared with it afterwards to see that the old values
  // are back.
  SelfTestWorld world;
  bool invokeActions;
  const char* outcome;
  const char* detail;
  int calls;  // binding calls made, -1 when not checked
};

using C = VEXA_FeatureLabCatalog;
constexpr auto kCat = VEXA_FeatureLabCategory::Systems;

class SelfTestJudgeTest : public FeatureLabTest, public testing::WithParamInterface<JudgeCase> {};

// Sets up the world, entry and self-test component of one table row, judges that entry once and
// compares the outcome, the detail text and the number of binding calls. Judge is called directly,
// so no run is started and no frames are needed.
TEST_P(SelfTestJudgeTest, GivesTheOutcomeAndDetailOfOneEntry) {
  const JudgeCase& c = GetParam();
  SpawnBareCar();
  g_world = c.world;
  const std::unique_ptr<VEXA_FeatureLabEntry> entry = c.make();
  VEXA_FeatureLabSelfTest* test = platform::GameObject::Create("T")->AddComponent<VEXA_FeatureLabSelfTest>();
  test->invokeActions = c.invokeActions;
  const Result result = test->Judge(*entry, context);
  EXPECT_EQ(result.id, entry->id);
  EXPECT_EQ(result.outcome, c.outcome);
  EXPECT_EQ(result.detail, c.detail);
  if (c.calls >= 0) {
    EXPECT_EQ(g_world.calls, c.calls);
  }
  // A write and read-back that did not throw leaves the old value.
  if (std::string(c.outcome) == "pass" || std::string(c.outcome) == "mismatch") {
    // Putting the old value back goes through the same setter as the test write, so a clamp
    // applies to it too. The number is thus compared with the smaller of start and limit: 4 with a
    // limit of 12 must end at 4. Flag and index have no limit and must match exactly.
    EXPECT_EQ(g_world.flag, c.world.flag);
    EXPECT_EQ(g_world.number, std::min(c.world.number, c.world.clampAt));
    EXPECT_EQ(g_world.index, c.world.index);
  }
}

// The id is a parameter because the judging depends on it: "engine-running" is exempt from the
// read-back having to match, "t" is not. "reason t" is the text that must come back as the detail
// when the entry is unavailable.
std::unique_ptr<VEXA_FeatureLabEntry> Toggle(VEXA_FeatureLabBoolSet set, const char* id = "t") {
  return C::T(id, kCat, "T", "", &FlagGet, set, &WorldAvailable, "reason t", "");
}
// The range of 0 to 20 decides both the value written and the tolerance, so the numbers in the
// slider cases hold for these limits only. The format "0.##" is why the detail reads "20" and "12"
// without decimals.
std::unique_ptr<VEXA_FeatureLabEntry> Slider() {
  return C::S("s", kCat, "S", "", &NumberGet, &NumberSet, "", "0.##", 0.0f, 20.0f, &WorldAvailable, "", "");
}
// Three options give the valid indexes 0 to 2. A world that starts at 2 therefore stands on the
// last option, with no higher one to write.
std::unique_ptr<VEXA_FeatureLabEntry> Enum(VEXA_FeatureLabIntSet set) {
  return C::E("e", kCat, "E", "", {"a", "b", "c"}, &IndexGet, set, &WorldAvailable, "", "");
}
// A null status stands for an action without a status text; the judging has to cope with it, as
// two of the cases pass nullptr.
std::unique_ptr<VEXA_FeatureLabEntry> Action(VEXA_FeatureLabText status) {
  return C::A("a", kCat, "A", "", "Run", &Invoke, status, &WorldAvailable, "", "");
}

// The flag is left out of the parameters because it starts false in each case, which is why the
// toggle cases write True. The call count starts at 0 as well.
SelfTestWorld World(float number = 0.0f, float clampAt = 1e9f, int index = 0, bool available = true) {
  SelfTestWorld w;
  w.number = number;
  w.clampAt = clampAt;
  w.index = index;
  w.available = available;
  return w;
}

// Four calls mean a full exercise: read the old value, write another, read it back, write the old
// one. A readout is read once, and an invoked action is run once. StatusThrows ends in an error
// although invokeActions is false, so the status text is fetched even when the action itself is
// not run.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelfTestJudgeTest,
    testing::Values(
        JudgeCase{"ToggleReadBack", [] { return Toggle(&FlagSet); }, World(), false, "pass", "", 4},
        JudgeCase{"ToggleIgnored", [] { return Toggle(&FlagIgnore); }, World(), false, "mismatch",
                  "wrote True read False", 4},
        // A mismatch of a latency-exempt entry passes and keeps its detail.
        JudgeCase{"LatencyExempt", [] { return Toggle(&FlagIgnore, "engine-running"); }, World(), false, "pass",
                  "wrote True read False", 4},
        // Values already written stay written when a binding throws.
        JudgeCase{"WriteThrows", [] { return Toggle(&FlagThrow); }, World(), false, "error",
                  "std::runtime_error: gearbox jammed", 1},
        // 4 is not more than half the range from 0: written 20; 15 is: written 0.
        JudgeCase{"SliderNearMin", &Slider, World(4.0f), false, "pass", "", 4},
        JudgeCase{"SliderNearMax", &Slider, World(15.0f), false, "pass", "", 4},
        // 8 off against an allowed 20 x 0.075 = 1.5.
        JudgeCase{"SliderClamped", &Slider, World(4.0f, 12.0f), false, "mismatch", "wrote 20 read 12", 4},
        JudgeCase{"EnumWraps", [] { return Enum(&IndexSet); }, World(0.0f, 1e9f, 2), false, "pass", "", 4},
        JudgeCase{"EnumIgnored", [] { return Enum(&IndexIgnore); }, World(), false, "mismatch", "wrote 1 read 0", 4},
        JudgeCase{"ActionNotInvoked", [] { return Action(nullptr); }, World(), false, "skipped",
                  "action not invoked (invokeActions=false)", 0},
        JudgeCase{"ActionInvoked", [] { return Action(nullptr); }, World(), true, "pass", "", 1},
        JudgeCase{"StatusThrows", [] { return Action(&StatusThrow); }, World(), false, "error",
                  "std::logic_error: no status today", 0},
        JudgeCase{"Readout", [] { return C::R("r", kCat, "R", "", &Read, &WorldAvailable, "", ""); }, World(),
                  false, "pass", "", 1},
        // Nothing but the availability test is called.
        JudgeCase{"Unavailable", [] { return Toggle(&FlagSet); }, World(0.0f, 1e9f, 0, false), false, "unavailable",
                  "reason t", 0}),
    [](const testing::TestParamInfo<JudgeCase>& param) { return std::string(param.param.label); });

// Saving and restoring state beyond the value wraps the write and read-back;
// a write that throws restores nothing.
void SideSave(const VEXA_FeatureLabContext&, VEXA_FeatureLabSideState& out) { out = {g_world.number}; }
// Relies on SideSave having stored the number at position 0; at() would throw on an empty state
// and turn the outcome into an error.
void SideRestore(const VEXA_FeatureLabContext&, const VEXA_FeatureLabSideState& in) { g_world.number = in.at(0); }
// Adds 1 on each call and not only on the first, so the test write and the write of the old value
// together move the number from 5 to 7. Only the side state can bring it back to 5.
void FlagSetAndSpill(const VEXA_FeatureLabContext&, bool v) { g_world.flag = v, g_world.number += 1.0f; }
// Throws after both values have changed, so the spilled number stays visible: 5 becomes 6 and
// remains there.
void FlagSpillThenThrow(const VEXA_FeatureLabContext& c, bool v) {
  FlagSetAndSpill(c, v);
  throw std::runtime_error("late");
}

// Judges the same toggle with two setters. The first finishes and the number returns from 7 to 5;
// the second throws during the test write, the restore is not reached and the number stays at 6.
TEST_F(FeatureLabTest, SideStateIsRestoredAroundTheExerciseUnlessABindingThrows) {
  SpawnBareCar();
  VEXA_FeatureLabSelfTest* test = platform::GameObject::Create("T")->AddComponent<VEXA_FeatureLabSelfTest>();
  for (auto [set, outcome, number] : {std::tuple{&FlagSetAndSpill, "pass", 5.0f},
                                      std::tuple{&FlagSpillThenThrow, "error", 6.0f}}) {
    // Needed in each round, as the second setter must start from 5 again and from a flag that is
    // false.
    g_world = World(5.0f);
    auto entry = Toggle(set);
    entry->saveSideState = &SideSave;
    entry->restoreSideState = &SideRestore;
    EXPECT_EQ(test->Judge(*entry, context).outcome, outcome);
    EXPECT_EQ(g_world.number, number) << outcome;
  }
}

// Whole runs: frames of 0.02 s until the run ends or a minute of real time.
class SelfTestRunTest : public FeatureLabTest {
 protected:
  VEXA_FeatureLabSelfTest* AddSelfTest() {
    return platform::GameObject::Create("SelfTest")->AddComponent<VEXA_FeatureLabSelfTest>();
  }
  // RunAll does nothing while a run is in progress, so a test may start the run itself, act during
  // the wait and then call this to finish it. The limit of 3000 frames at 0.02 s is 60 s, well
  // beyond the 15 s wait for a vehicle; a run that hangs fails the check below and does not block
  // the suite.
  void RunToEnd(VEXA_FeatureLabSelfTest& test) {
    test.RunAll();
    for (int frame = 0; frame < 3000 && test.IsRunning(); ++frame) Steps(1);
    EXPECT_FALSE(test.IsRunning());
  }
  std::filesystem::path Folder() const {
    return platform::Application::persistentDataPath() / VEXA_FeatureLabSelfTest::ReportFolderName;
  }
  std::vector<std::filesystem::path> Reports() const {
    std::vector<std::filesystem::path> found;
    for (const auto& file : platform::Files::ListFiles(Folder(), ".json").value) found.push_back(file.path);
    return found;
  }
  // The last argument turns parse exceptions off: broken text gives a discarded value, for which
  // is_object() is false. The ordered type keeps the keys as they stand in the file, which the
  // check of their order needs.
  nlohmann::ordered_json ReadReport(const std::string& path) const {
    const auto text = platform::Files::ReadAllText(path);
    EXPECT_TRUE(text.ok()) << path;
    return nlohmann::ordered_json::parse(text.value, nullptr, false);
  }
};

// Starts a run, tries to start it again while it is going, and then checks the one report against
// the host's entries: file name, key order, the rule for each outcome, and totals recounted from
// the results.
TEST_F(SelfTestRunTest, WritesOneReportWhoseCountsAreItsResultsTallies) {
  VEXA_FeatureLab* host = AddHost();
  // Spawning appends "(Clone)" to the name. The report keeps "Lab Car 2(Clone)" as it is, while
  // the file name has underscores in place of the spaces.
  AddPlayerCamera(SpawnPlayer("Lab Car 2"));
  VEXA_FeatureLabSelfTest* test = AddSelfTest();
  test->RunAll();
  Steps(1);
  test->RunAll();  // ignored: a run is in progress
  RunToEnd(*test);

  const std::vector<std::filesystem::path> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].string(), test->LastReportPath());
  EXPECT_TRUE(reports[0].filename().string().starts_with("selftest_Lab_Car_2(Clone)_")) << reports[0];
  const nlohmann::ordered_json report = ReadReport(test->LastReportPath());
  ASSERT_TRUE(report.is_object());
  std::vector<std::string> keys;
  for (const auto& [key, value] : report.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"vehicle", "timestamp", "total", "passed", "mismatched", "skipped",
                                            "unavailable", "errors", "results"}));
  EXPECT_EQ(report["vehicle"], "Lab Car 2(Clone)");
  // Indexing the map creates a missing outcome with 0, so an outcome that did not occur still
  // compares correctly with its count in the report.
  std::map<std::string, int> tally;
  for (const auto& result : report["results"]) {
    ++tally[result["outcome"].get<std::string>()];
    const VEXA_FeatureLabEntry& entry = Entry(host->Entries(), result["id"].get<std::string>());
    // Unavailable actions are left out, because availability is judged first and gives its own
    // outcome and detail.
    if (dynamic_cast<const VEXA_FeatureLabAction*>(&entry) != nullptr && result["outcome"] != "unavailable") {
      EXPECT_EQ(result["kind"], "VEXA_FeatureLabAction");
      EXPECT_EQ(result["outcome"], "skipped") << entry.id;
      EXPECT_EQ(result["detail"], "action not invoked (invokeActions=false)");
    }
    // The test car has no hood camera: the hood view is refused.
    if (result["id"] == "engine-running") {
      // Holds whatever the read-back gave, since this id is exempt from a match.
      EXPECT_EQ(result["outcome"], "pass");
    }
    if (result["outcome"] == "mismatch") {
      // The only entry allowed to mismatch on this car: the refused view makes the value read
      // differ from the one written.
      EXPECT_EQ(result["id"], "cam-mode");
    }
    if (result["outcome"] == "unavailable") {
      EXPECT_EQ(result["detail"], entry.availabilityReason);
    }
    EXPECT_TRUE(result["detail"].is_string());
  }
  EXPECT_EQ(report["total"], host->Entries().size());
  EXPECT_EQ(report["total"], report["results"].size());
  EXPECT_EQ(report["passed"], tally["pass"]);
  EXPECT_EQ(report["mismatched"], tally["mismatch"]);
  EXPECT_EQ(report["skipped"], tally["skipped"]);
  EXPECT_EQ(report["unavailable"], tally["unavailable"]);
  EXPECT_EQ(report["errors"], tally["error"]);
  EXPECT_EQ(tally["error"], 0);
}

// No host and no car are added, so the run has to create the host itself and wait out its full
// time. The clock is virtual and moves with the frames, so the 15 s do not cost the test 15 s.
TEST_F(SelfTestRunTest, WithoutAVehicleWaitsFifteenSecondsOfRealTimeWithItsOwnHost) {
  VEXA_FeatureLabSelfTest* test = AddSelfTest();
  const double start = platform::Time::realtimeSinceStartupAsDouble();
  RunToEnd(*test);
  // The lower bound only; the upper one is the frame limit in RunToEnd.
  EXPECT_GE(platform::Time::realtimeSinceStartupAsDouble() - start, 15.0);
  // The run's own host stays.
  ASSERT_NE(VEXA_FeatureLab::Instance(), nullptr);
  EXPECT_EQ(VEXA_FeatureLab::Instance()->gameObject().name(), VEXA_FeatureLabSelfTest::OwnHostName);
  const nlohmann::ordered_json report = ReadReport(test->LastReportPath());
  EXPECT_EQ(report["vehicle"], "NO VEHICLE");
  EXPECT_EQ(report["total"], 0);
  EXPECT_TRUE(report["results"].empty());
  EXPECT_TRUE(test->LastReportPath().find("selftest_NO_VEHICLE_") != std::string::npos);
}

TEST_F(SelfTestRunTest, UsesACarRegisteredDuringTheWait) {
  AddHost();
  VEXA_FeatureLabSelfTest* test = AddSelfTest();
  test->RunAll();
  // 5 s is inside the 15 s wait, so the run must still be looking for a vehicle when the car
  // appears.
  rt().RunFor(5.0);
  ASSERT_TRUE(test->IsRunning());
  SpawnCar("Late");
  RunToEnd(*test);
  const nlohmann::ordered_json report = ReadReport(test->LastReportPath());
  EXPECT_EQ(report["vehicle"], "Late(Clone)");
  EXPECT_GT(report["total"].get<int>(), 0);
}

// The name holds a parent step, a separator and a colon. Had the separator survived, the report's
// parent path would not be the report folder.
TEST_F(SelfTestRunTest, AVehicleNameWithPathCharactersStaysDirectlyInTheFolder) {
  AddHost();
  SpawnPlayer("../Left:Car");
  VEXA_FeatureLabSelfTest* test = AddSelfTest();
  RunToEnd(*test);
  ASSERT_FALSE(test->LastReportPath().empty());
  EXPECT_EQ(std::filesystem::path(test->LastReportPath()).parent_path(), Folder());
  EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(SelfTestRunTest, AReportThatCannotBeWrittenIsLoggedAndKeepsTheLastPath) {
  AddHost();
  SpawnPlayer();
  VEXA_FeatureLabSelfTest* test = AddSelfTest();
  RunToEnd(*test);
  const std::string first = test->LastReportPath();
  ASSERT_FALSE(first.empty());
  // A file where the folder should be.
  ASSERT_TRUE(platform::Files::DeleteDirectory(Folder(), true).ok());
  ASSERT_TRUE(platform::Files::WriteAllText(Folder(), "in the way").ok());
  // Created after the first run, so it holds only the lines of the failing one; the check that no
  // ordinary log line appears depends on this.
  platform_test::LogCapture log;
  RunToEnd(*test);
  EXPECT_EQ(test->LastReportPath(), first);
  EXPECT_TRUE(log.Contains(platform::LogKind::Error, "VEXA_FeatureLabSelfTest: the report could not be written to " +
                                                         Folder().string()));
  EXPECT_FALSE(log.Contains(platform::LogKind::Log, "VEXA_FeatureLabSelfTest: "));
}

TEST_F(SelfTestRunTest, AFullRunLeavesWhatWritesReachBeyondTheirValueAsItWas) {
  AddHost();
  VEXA_CarController* car = SpawnPlayer();
  VEXA_Engine& engine = *car->Engine();
  engine.autoCalculateDifferentialRatio = false;
  std::vector<VEXA_WheelCollider*> wheels;
  // Borrowed pointers; the car owns the wheels and must outlive the list.
  for (const auto& wheel : car->AllWheelColliders()) wheels.push_back(wheel.get());
  ASSERT_EQ(wheels.size(), 4u);
  // Front and rear differ in everything the wheels page writes to all.
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    const bool rear = i >= 2;
    wheels[i]->BaseSuspensionSpring = rear ? 60000.0f : 40000.0f;
    wheels[i]->BaseSuspensionDamper = rear ? 5000.0f : 3000.0f;
    // Comes after the two base values are set, as it passes them on as the current spring and
    // damper.
    wheels[i]->SetSuspensionForces(wheels[i]->BaseSuspensionSpring, wheels[i]->BaseSuspensionDamper);
    wheels[i]->SetSuspensionDistance(rear ? 0.25f : 0.15f);
    wheels[i]->SetSuspensionTargetPosition(rear ? 0.6f : 0.4f);
    wheels[i]->grip = rear ? 1.1f : 0.9f;
    wheels[i]->camber = rear ? -2.0f : 1.0f;
    wheels[i]->drawSkid = !rear;
  }
  const float damping = car->Rigid()->angularDrag();
  VEXA_Camera* camera = AddPlayerCamera(car);
  ASSERT_TRUE(camera->TPSAutoFocus);
  // No telemetry panel, but its template; no budget override.
  rt().RegisterTemplate("SelfTestTelemetry", [](platform::GameObject& root) {
    platform::GameObject::Create("Panel", &root.transform())->AddComponent<VEXA_Telemetry>();
  });
  settings->VEXATelemetry = platform::TemplateRef("SelfTestTelemetry");
  // These three are preconditions: with a panel or an override already there, finding none after
  // the run would say nothing about the clean-up.
  ASSERT_TRUE(platform::FindObjectsOfType<VEXA_Telemetry>(true).empty());
  ASSERT_FALSE(VEXA_DeformationBudget::EnabledOverride().has_value());
  ASSERT_LT(VEXA_DeformationBudget::BudgetOverrideMs(), 0.0f);
  // Holds the current spring and damper beside the base ones, since either pair could change
  // alone. The defaulted comparison is exact, so each value must come back bit for bit.
  struct WheelState {
    float spring, damper, baseSpring, baseDamper, distance, target, grip, camber;
    bool skid;
    bool operator==(const WheelState&) const = default;
  };
  auto wheelStates = [&] {
    std::vector<WheelState> states;
    for (VEXA_WheelCollider* w : wheels)
      states.push_back({w->SuspensionSpring(), w->SuspensionDamper(), w->BaseSuspensionSpring,
                        w->BaseSuspensionDamper, w->SuspensionDistance(), w->SuspensionTargetPosition(), w->grip,
                        w->camber, w->drawSkid});
    return states;
  };
  const std::vector<WheelState> before = wheelStates();
  auto ratios = [&] {
    std::vector<float> r;
    for (const auto& d : car->Differentials()) r.push_back(d->finalDriveRatio);
    return r;
  };
  const std::vector<float> ratiosBefore = ratios();

  VEXA_FeatureLabSelfTest* test = AddSelfTest();
  RunToEnd(*test);
  EXPECT_FALSE(engine.autoCalculateDifferentialRatio);
  EXPECT_EQ(ratios(), ratiosBefore);
  EXPECT_TRUE(wheelStates() == before);
  EXPECT_FLOAT_EQ(car->Rigid()->angularDrag(), damping);
  EXPECT_TRUE(camera->TPSAutoFocus);
  EXPECT_TRUE(platform::FindObjectsOfType<VEXA_Telemetry>(true).empty());
  EXPECT_FALSE(VEXA_DeformationBudget::EnabledOverride().has_value());
  EXPECT_LT(VEXA_DeformationBudget::BudgetOverrideMs(), 0.0f);
}

}  // namespace
}  // namespace featurelab_test
