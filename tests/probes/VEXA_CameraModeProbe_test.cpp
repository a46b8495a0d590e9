// The camera-mode probe on a player camera following a plain vehicle: the
// cases per mounted camera and their report, the verdicts on a pivot that a
// test component pushes off its base, the refusals, and how a run ends when
// it starts in a mode the camera cannot re-enter, is started twice, is
// disabled mid-case or has a case that throws.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_HoodCamera.h"
#include "vexa/drivers/cameras/VEXA_WheelCamera.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_CameraModeProbe.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "tests/drivers/camera_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using platform::Vector3;
using QuorvaneGames::VEXA_CameraModeProbe;
using CaseResult = VEXA_CameraModeProbe::CaseResult;

// Puts the pivot 0.4 m beside the base of the camera's mode after the
// camera's own passes, while `holds` says so.
class CameraModePivotPusher : public platform::Behaviour {
  PLATFORM_TYPE(CameraModePivotPusher, platform::Behaviour, "Tests.CameraModePivotPusher", 100)

 public:
  QuorvaneGames::VEXA_Camera* camera = nullptr;
  VEXA_CameraModeProbe* probe = nullptr;
  std::function<bool()> holds;

  void FixedUpdate() override { Push(); }
  void Update() override { Push(); }
  void LateUpdate() override { Push(); }

 private:
  void Push() {
    if (!holds || !holds()) return;
    camera->pivot.get()->transform().SetLocalPosition(probe->ExpectedBase(camera->cameraMode) +
                                                      Vector3(0.4f, 0.0f, 0.0f));
  }
};

class CameraModeProbeTest : public drivers_test::CameraTest {
 public:
  using ProbeMode = VEXA_CameraModeProbe::CameraMode;

  CameraModeProbeTest() {
    Follow();
    rt().RunFrames(2);
  }

  VEXA_CameraModeProbe* AddProbe() {
    return platform::GameObject::Create(VEXA_CameraModeProbe::ClassName)->AddComponent<VEXA_CameraModeProbe>();
  }
  void MountHoodCamera() {
    platform::GameObject::Create("HoodCamera", &vehicle->transform())
        ->AddComponent<QuorvaneGames::VEXA_HoodCamera>();
  }
  void MountWheelCamera() {
    platform::GameObject::Create("WheelCamera", &vehicle->transform())
        ->AddComponent<QuorvaneGames::VEXA_WheelCamera>();
  }
  // Starts a run and runs frames until it has ended (at most 120 s).
  void Run(VEXA_CameraModeProbe& probe) {
    probe.RunAll();
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    while (probe.running() && platform::Time::realtimeSinceStartupAsDouble() - start < 120.0) rt().Frame();
    EXPECT_FALSE(probe.running());
  }
  static std::vector<std::string> Order(const VEXA_CameraModeProbe& probe) {
    std::vector<std::string> order;
    for (const CaseResult& c : probe.report.cases) order.push_back(c.cameraMode + (c.collisionEffects ? " on" : " off"));
    return order;
  }
  static std::vector<std::filesystem::path> Reports() {
    std::vector<std::filesystem::path> paths;
    for (const auto& file :
         platform::Files::ListFiles(QuorvaneGames::ProbeReportFolder(VEXA_CameraModeProbe::ClassName)).value)
      paths.push_back(file.path);
    return paths;
  }
  // The final line of the last run, or empty.
  static std::string FinalLine(const platform_test::LogCapture& log) {
    std::string found;
    for (const auto& line : log.lines())
      if (line.text.starts_with("VEXA_CameraModeProbe: ALL PASS") || line.text.starts_with("VEXA_CameraModeProbe: FAILURES"))
        found = line.text;
    return found;
  }
};

TEST_F(CameraModeProbeTest, EachMountedCameraAddsItsModesCasesAndTheCameraIsGivenBack) {
  struct Case {
    const char* what;
    void (CameraModeProbeTest::*mount)();  // added before the run; none for the first
    std::vector<std::string> order;
  };
  const std::vector<std::string> four = {"TPS on", "TPS off", "TOP on", "TOP off"};
  std::vector<std::string> six = four;
  six.insert(six.end(), {"FPS on", "FPS off"});
  std::vector<std::string> eight = six;
  eight.insert(eight.end(), {"WHEEL on", "WHEEL off"});
  const Case cases[] = {
      {"no mounted camera", nullptr, four},
      {"a hood camera", &CameraModeProbeTest::MountHoodCamera, six},
      {"hood and wheel cameras", &CameraModeProbeTest::MountWheelCamera, eight},
  };
  camera->topCameraDistance = 30.0f;
  for (const Case& c : cases) {
    if (c.mount != nullptr) (this->*c.mount)();
    camera->ChangeCamera(ProbeMode::TOP);
    camera->enableCollisionEffects = false;
    platform_test::LogCapture log;
    VEXA_CameraModeProbe* probe = AddProbe();
    Run(*probe);

    EXPECT_EQ(Order(*probe), c.order) << c.what;
    EXPECT_EQ(probe->report.vehicleName, vehicle->gameObject().name()) << c.what;
    EXPECT_TRUE(probe->report.allPass) << c.what;
    for (const CaseResult& r : probe->report.cases) {
      const std::string at = std::string(c.what) + ", " + r.cameraMode + (r.collisionEffects ? " on" : " off");
      EXPECT_TRUE(r.pass) << at << ": " << r.note;
      EXPECT_EQ(r.note, "OK") << at;
      EXPECT_EQ(r.expectedBase, r.cameraMode == "TOP" ? Vector3(0.0f, 0.0f, -30.0f) : Vector3::zero()) << at;
      EXPECT_LE(r.settledError, probe->positionTolerance) << at;
      if (r.collisionEffects)
        EXPECT_GE(r.postShakeError, 0.0f) << at;
      else
        EXPECT_EQ(r.postShakeError, -1.0f) << at;
    }
    EXPECT_EQ(camera->cameraMode, ProbeMode::TOP) << c.what;
    EXPECT_FALSE(camera->enableCollisionEffects) << c.what;
    EXPECT_EQ(log.Count(platform::LogKind::Error), 0u) << c.what;

    // The report: "CameraModeProbe_" + the time stamp, named by the final line.
    const std::vector<std::filesystem::path> reports = Reports();
    ASSERT_EQ(reports.size(), 1u) << c.what;  // a later run of the same second replaces the file
    const std::string name = reports.front().filename().string();
    EXPECT_TRUE(name.starts_with("CameraModeProbe_") && name.ends_with(".json") && name.size() == 16u + 15u + 5u)
        << name;
    EXPECT_EQ(FinalLine(log), "VEXA_CameraModeProbe: ALL PASS (" + std::to_string(c.order.size()) +
                                  " cases). Report: " + reports.front().string())
        << c.what;
    const auto text = platform::Files::ReadAllText(reports.front());
    ASSERT_TRUE(text.ok());
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(text.value);
    std::vector<std::string> members;
    for (const auto& [key, value] : json.items()) members.push_back(key);
    EXPECT_EQ(members, (std::vector<std::string>{"vehicleName", "cases", "allPass"}));
    ASSERT_EQ(json["cases"].size(), c.order.size());
    std::vector<std::string> fields;
    for (const auto& [key, value] : json["cases"][2].items()) fields.push_back(key);
    EXPECT_EQ(fields, (std::vector<std::string>{"cameraMode", "collisionEffects", "expectedBase",
                                                "settledPivotLocalPos", "settledError", "postShakeError", "pass",
                                                "note"}));
    EXPECT_EQ(json["cases"][2]["expectedBase"], nlohmann::ordered_json::parse(R"({"x": 0.0, "y": 0.0, "z": -30.0})"));
    platform::Files::DeleteFile(reports.front());
  }
}

TEST_F(CameraModeProbeTest, APivotOffItsBaseFailsTheCaseWithTheReasonInItsNote) {
  struct Case {
    const char* what;
    // Whether the pusher holds the pivot, asked in every pass.
    std::function<bool(const VEXA_CameraModeProbe&)> holds;
    std::vector<std::string> notes;  // per case, whole or (ending "...") the start
  };
  const std::string settled = "Pivot settled 0.400 away from the expected base...";
  bool armed = false;
  const Case cases[] = {
      {"held from the start", [](const VEXA_CameraModeProbe&) { return true; },
       {settled, settled, settled, settled}},
      {"pushed off after the shake in TPS",
       [this, &armed](const VEXA_CameraModeProbe&) {
         return armed && camera->cameraMode == ProbeMode::TPS && camera->enableCollisionEffects;
       },
       {"Pivot did not return to the mode base after a collision shake (error 0.400).", "OK", "OK", "OK"}},
  };
  for (const Case& c : cases) {
    armed = false;
    platform_test::LogCapture log;
    VEXA_CameraModeProbe* probe = AddProbe();
    // Released before the settle reading: armed only once the reading is due.
    probe->onCaseSettled = [&armed](ProbeMode, bool) { armed = true; };
    auto* pusher = platform::GameObject::Create("Pusher")->AddComponent<CameraModePivotPusher>();
    pusher->camera = camera;
    pusher->probe = probe;
    pusher->holds = [&c, probe] { return c.holds(*probe); };
    Run(*probe);

    ASSERT_EQ(probe->report.cases.size(), c.notes.size()) << c.what;
    int failed = 0;
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      const CaseResult& r = probe->report.cases[i];
      const std::string& note = c.notes[i];
      if (note.ends_with("..."))
        EXPECT_TRUE(r.note.starts_with(note.substr(0, note.size() - 3))) << c.what << " " << i << ": " << r.note;
      else
        EXPECT_EQ(r.note, note) << c.what << " " << i;
      EXPECT_EQ(r.pass, note == "OK") << c.what << " " << i;
      failed += r.pass ? 0 : 1;
    }
    EXPECT_FALSE(probe->report.allPass) << c.what;
    EXPECT_TRUE(FinalLine(log).starts_with("VEXA_CameraModeProbe: FAILURES (4 cases). Report: ")) << FinalLine(log);
    EXPECT_GT(failed, 0) << c.what;
    platform::Destroy(&pusher->gameObject());
    rt().Frame();
  }
}

TEST_F(CameraModeProbeTest, WithoutACameraWithPivotOrAPlayerVehicleTheRunIsRefused) {
  struct Case {
    const char* what;
    std::function<void()> stage, undo;
    const char* line;
  };
  platform::Ref<platform::GameObject> pivot;
  const Case cases[] = {
      {"no active camera", [this] { camera->gameObject().SetActive(false); },
       [this] { camera->gameObject().SetActive(true); }, "VEXA_CameraModeProbe: no VEXA_Camera (with pivot) in the scene."},
      {"a camera without pivot", [this, &pivot] { pivot = camera->pivot; camera->pivot = {}; },
       [this, &pivot] { camera->pivot = pivot; },
       "VEXA_CameraModeProbe: no VEXA_Camera (with pivot) in the scene."},
      {"no player vehicle", [this] { camera->SetTarget(nullptr); }, [] {},
       "VEXA_CameraModeProbe: VEXA_Camera has no player vehicle."},
  };
  camera->ChangeCamera(ProbeMode::TOP);
  camera->enableCollisionEffects = false;
  for (const Case& c : cases) {
    c.stage();
    platform_test::LogCapture log;
    VEXA_CameraModeProbe* probe = AddProbe();
    probe->RunAll();
    rt().Frame();
    EXPECT_FALSE(probe->running()) << c.what;
    EXPECT_EQ(log.Count(platform::LogKind::Error), 1u) << c.what;
    EXPECT_TRUE(log.Contains(platform::LogKind::Error, c.line)) << c.what;
    EXPECT_TRUE(Reports().empty()) << c.what;
    EXPECT_EQ(camera->cameraMode, ProbeMode::TOP) << c.what;
    EXPECT_FALSE(camera->enableCollisionEffects) << c.what;
    c.undo();
  }
}

TEST_F(CameraModeProbeTest, ASecondRunAllDuringARunIsIgnored) {
  platform_test::LogCapture log;
  VEXA_CameraModeProbe* probe = AddProbe();
  probe->RunAll();
  rt().Frame();
  probe->RunAll();
  EXPECT_EQ(log.Count(platform::LogKind::Warning,
                      "VEXA_CameraModeProbe: a run is already active; RunAll ignored."),
            1u);
  while (probe->running()) rt().Frame();
  EXPECT_EQ(probe->report.cases.size(), 4u);
  Run(*probe);  // the guard lifts with the run's end
  EXPECT_EQ(log.Count(platform::LogKind::Log, "VEXA_CameraModeProbe: ALL PASS (4 cases)"), 2u);
}

// However the run ends, the switch comes back; the mode too, unless the
// camera refuses to enter it.
TEST_F(CameraModeProbeTest, TheModeAndSwitchComeBackHoweverTheRunEnds) {
  struct Case {
    const char* what;
    ProbeMode start;
    const char* hook;  // in the TOP-on case: "disable", "throw" or none
    ProbeMode end;
    std::size_t cases;
    bool report;
  };
  const Case cases[] = {
      {"started in CRASH", ProbeMode::CRASH, nullptr, ProbeMode::TOP, 4, true},
      {"disabled mid-case", ProbeMode::TPS, "disable", ProbeMode::TPS, 2, false},
      {"a case throws", ProbeMode::TPS, "throw", ProbeMode::TPS, 4, true},
  };
  for (const Case& c : cases) {
    camera->cameraMode = c.start;
    camera->enableCollisionEffects = false;
    platform_test::LogCapture log;
    VEXA_CameraModeProbe* probe = AddProbe();
    probe->onCaseSettled = [probe, &c](ProbeMode mode, bool effects) {
      if (c.hook == nullptr || mode != ProbeMode::TOP || !effects) return;
      if (std::string(c.hook) == "disable") {
        probe->SetEnabled(false);
        return;
      }
      throw std::runtime_error("hook failed");
    };
    Run(*probe);
    EXPECT_EQ(camera->cameraMode, c.end) << c.what;
    EXPECT_FALSE(camera->enableCollisionEffects) << c.what;
    EXPECT_EQ(probe->report.cases.size(), c.cases) << c.what;
    EXPECT_EQ(Reports().size(), c.report ? 1u : 0u) << c.what;
    if (std::string(c.what) == "a case throws") {
      const CaseResult& top = probe->report.cases[2];
      EXPECT_EQ(top.cameraMode, "TOP");
      EXPECT_TRUE(top.collisionEffects);
      EXPECT_FALSE(top.pass);
      EXPECT_EQ(top.note, "case threw std::runtime_error: hook failed");
      EXPECT_TRUE(probe->report.cases[3].pass);
      EXPECT_TRUE(FinalLine(log).starts_with("VEXA_CameraModeProbe: FAILURES (4 cases). Report: ")) << FinalLine(log);
    }
    for (const auto& report : Reports()) platform::Files::DeleteFile(report);
  }
}

}  // namespace
