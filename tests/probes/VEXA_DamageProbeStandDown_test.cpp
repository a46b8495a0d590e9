// The damage probe's stand-down and memory-pass sections on the shared test
// vehicle with the demo car's soft body, its islands built on the main
// thread, on flat ground beside the probe's crash lane and wall, with a main
// camera: the checks in order and what they give back, the skips, the view
// test, the off-screen hold, and disabling the probe mid-pass.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationBudget.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/demo/VEXA_DemoCarBody.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_DamageProbe.h"
#include "tests/core/core_test_support.h"
#include "tests/probes/damage_probe_test_support.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace {

using platform::GameObject;
using platform::Vector3;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_DamageProbe;
using QuorvaneGames::VEXA_DeformationBudget;
using QuorvaneGames::VEXA_DeformationSolver;

const std::vector<std::string>& kStandDownChecks = probes_test::kDamageProbeStandDownChecks;

// Runs `section` to its end, then raises `done`.
platform::Coroutine StandDownRun(platform::Coroutine section, bool* done) {
  co_await std::move(section);
  *done = true;
}

class DamageProbeStandDownTest : public core_test::CoreTest {
 protected:
  ~DamageProbeStandDownTest() override {
    VEXA_DeformationBudget::SetBudgetOverride(-1.0f);
    VEXA_DeformationBudget::SetMemoryCapOverride(-1.0f);
    VEXA_DeformationBudget::SetEnabledOverride(std::nullopt);
  }

  // Flat ground, the soft-bodied test vehicle as the player, and the probe
  // holding it; with a settings asset when `settings` (without one the
  // budget is switched on by its override), and a main camera looking down
  // +Z from behind the spawn point when `camera`.
  VEXA_CarController* Scene(bool settings, bool camera, bool solver = true) {
    if (settings)
      WriteSettings(R"("deformationBudgetEnabled": true, "deformationBuildBudget": 0)");
    else
      VEXA_DeformationBudget::SetEnabledOverride(true);
    GameObject* ground = GameObject::Create("Ground");
    ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<platform::BoxCollider>()->SetSize({200.0f, 1.0f, 200.0f});
    if (camera) {
      GameObject* rig = GameObject::Create("VEXA_Camera");
      GameObject* view = GameObject::Create("Main Camera", &rig->transform());
      view->SetTag("MainCamera");
      view->transform().SetPosition({0.0f, 3.0f, -8.0f});
      view->AddComponent<platform::Camera>()->SetFarClipPlane(500.0f);
      rig->AddComponent<QuorvaneGames::VEXA_Camera>();
    }
    vehicle_test::TestVehicleOptions options;
    options.audio = false;
    vehicle_test::RegisterTestVehicle("StandDownCar", options, [solver](GameObject& root) {
      if (solver)
        QuorvaneGames::VEXA_DemoCarBody::AddDeformationSolver(
            *root.GetComponentInChildren<QuorvaneGames::VEXA_Damage>(true), true);
    });
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle("StandDownCar", {0.0f, 0.6f, 0.0f});
    manager_ = QuorvaneGames::VEXA_SceneManager::Instance();
    manager_->RegisterPlayer(car);
    rt().RunFor(1.0);
    probe_ = GameObject::Create(VEXA_DamageProbe::ClassName)->AddComponent<VEXA_DamageProbe>();
    probe_->car = car;
    return car;
  }
  // Runs the routine until it ends (at most `seconds` of unscaled time);
  // false when it did not end.
  bool Run(platform::Coroutine section, double seconds = 300.0) {
    bool done = false;
    probe_->StartCoroutine(StandDownRun(std::move(section), &done));
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    while (!done && platform::Time::realtimeSinceStartupAsDouble() - start < seconds) rt().Frame();
    return done;
  }
  std::vector<std::string> Names() const { return probes_test::DamageProbeCheckNames(*probe_); }
  static std::vector<std::string> MemoryChecks(bool settings) {
    std::vector<std::string> names = {"budget-t3-reports-memory", "budget-t3-not-reached-by-cpu-pressure"};
    if (settings) names.push_back("budget-t3-honours-master-switch");
    for (const char* name : {"budget-t3-releases-over-cap", "budget-t3-mesh-state-preserved",
                             "budget-t3-bakes-before-dispose", "budget-t3-no-rebuild-while-dormant",
                             "budget-t3-releases-back-under-cap", "budget-t3-rebuilds-after-release"})
      names.push_back(name);
    return names;
  }
  static VEXA_DeformationSolver* SolverOf(VEXA_CarController* car) { return car->DeformationSolver().get(); }

  QuorvaneGames::VEXA_SceneManager* manager_ = nullptr;
  VEXA_DamageProbe* probe_ = nullptr;
};

// Stand-down with the probe's wall, then the memory pass; with and without
// a settings asset (only with one is the master switch checked).
TEST_F(DamageProbeStandDownTest, BothSectionsPassInOrderAndGiveBackTheSlotTheOverridesAndTheCamera) {
  for (const bool settings : {false, true}) {
    SCOPED_TRACE(settings ? "with a settings asset" : "without a settings asset");
    runtime_.reset();
    runtime_ = std::make_unique<platform::Runtime>();
    platform::ResourceStore::Current()->SetRoot(resources_.path());
    std::filesystem::remove(resources_ / "VEXA_Settings.json");
    VEXA_DeformationBudget::SetEnabledOverride(std::nullopt);
    VEXA_CarController* car = Scene(settings, true);
    VEXA_DeformationSolver* solver = SolverOf(car);
    ASSERT_NE(solver, nullptr);
    ASSERT_TRUE(solver->IslandsBuilt());
    bool staged = false;
    probe_->StartCoroutine(StandDownRun(probe_->StageCrash(), &staged));
    while (!staged) rt().Frame();
    ASSERT_NE(probe_->wall.get(), nullptr);

    ASSERT_TRUE(Run(probe_->RunBudgetDemotion(solver)));
    std::vector<std::string> expected = kStandDownChecks;
    for (const std::string& name : MemoryChecks(settings)) expected.push_back(name);
    EXPECT_EQ(Names(), expected);
    for (const auto& check : probe_->results) EXPECT_TRUE(check.pass) << check.name << " — " << check.detail;

    EXPECT_EQ(manager_->activePlayerVehicle.get(), car);
    EXPECT_EQ(VEXA_DeformationBudget::BudgetOverrideMs(), -1.0f);
    EXPECT_EQ(VEXA_DeformationBudget::MemoryCapOverrideMB(), -1.0f);
    EXPECT_EQ(VEXA_DeformationBudget::EnabledOverride(), settings ? std::nullopt : std::optional<bool>(true));
    const auto* camera = GameObject::Find("VEXA_Camera")->GetComponent<QuorvaneGames::VEXA_Camera>();
    EXPECT_TRUE(camera->enabled());
    EXPECT_FALSE(probe_->budgetCameraDisabledByUs);
    EXPECT_TRUE(car->Damage()->repaired);
  }
}

// The clock stopped once the round trip is judged: no physics step runs and
// the tiers never change, so the later checks fail; but every wait ends by
// its unscaled bound (the Legacy crash's 4 game seconds after 21 unscaled
// ones) and both sections end and give back.
TEST_F(DamageProbeStandDownTest, OnAClockStoppedBeforeTheLegacyCrashBothSectionsEndAndGiveBack) {
  VEXA_CarController* car = Scene(false, true);
  bool staged = false;
  probe_->StartCoroutine(StandDownRun(probe_->StageCrash(), &staged));
  while (!staged) rt().Frame();
  bool done = false;
  probe_->StartCoroutine(StandDownRun(probe_->RunBudgetDemotion(SolverOf(car)), &done));
  const double start = platform::Time::realtimeSinceStartupAsDouble();
  while (!done && platform::Time::realtimeSinceStartupAsDouble() - start < 900.0) {
    rt().Frame();
    if (probe_->results.size() == kStandDownChecks.size() - 1) platform::Time::SetTimeScale(0.0f);
  }
  platform::Time::SetTimeScale(1.0f);
  ASSERT_TRUE(done);
  // Nothing dents on the stopped clock, so the memory pass skips itself.
  std::vector<std::string> expected = kStandDownChecks;
  expected.push_back("budget-t3-reports-memory");
  expected.push_back("budget-t3-section-skipped");
  ASSERT_EQ(Names(), expected);
  EXPECT_FALSE(probe_->results[kStandDownChecks.size() - 1].pass);  // the crash never moved
  EXPECT_EQ(probe_->results.back().detail.rfind("the solver produced no measurable dent to carry across a dispose", 0),
            0u);
  EXPECT_EQ(manager_->activePlayerVehicle.get(), car);
  EXPECT_EQ(VEXA_DeformationBudget::BudgetOverrideMs(), -1.0f);
  EXPECT_EQ(VEXA_DeformationBudget::MemoryCapOverrideMB(), -1.0f);
}

TEST_F(DamageProbeStandDownTest, WithoutTheWallTheLegacyCrashIsLeftOut) {
  VEXA_CarController* car = Scene(false, false);
  ASSERT_TRUE(Run(probe_->RunBudgetDemotion(SolverOf(car))));
  std::vector<std::string> expected(kStandDownChecks.begin(), kStandDownChecks.end() - 1);
  expected.push_back("budget-t3-reports-memory");
  expected.push_back("budget-t3-section-skipped");
  EXPECT_EQ(Names(), expected);
  for (const auto& check : probe_->results) EXPECT_TRUE(check.pass) << check.name << " — " << check.detail;
  EXPECT_EQ(probe_->results.back().detail,
            "no VEXA_SceneManager with an active main camera \u2014 every vehicle reads as on screen by design, so "
            "no vehicle is ever eligible for the memory pass in this scene");
  EXPECT_EQ(manager_->activePlayerVehicle.get(), car);
  EXPECT_EQ(VEXA_DeformationBudget::BudgetOverrideMs(), -1.0f);
}

TEST_F(DamageProbeStandDownTest, WithoutBuiltIslandsOnlyTheSkipIsRecordedAndNoMemorySectionRuns) {
  Scene(false, true, false);
  ASSERT_TRUE(Run(probe_->RunBudgetDemotion(nullptr)));
  ASSERT_EQ(Names(), (std::vector<std::string>{"budget-t2-section-skipped"}));
  EXPECT_TRUE(probe_->results[0].pass);
  EXPECT_EQ(probe_->results[0].detail,
            "no live solver with built islands and readable mesh data \u2014 no budget-t2-* assertion emitted");
}

TEST_F(DamageProbeStandDownTest, TheViewTestAndTheOffScreenHold) {
  VEXA_CarController* car = Scene(false, true);
  rt().Frame();
  platform::Camera* camera = manager_->activeMainCamera.get();
  ASSERT_NE(camera, nullptr);
  platform::Rigidbody* body = car->Rigid().get();
  const auto place = [&](Vector3 at) {
    body->SetPosition(at);
    car->transform().SetPosition(at);
  };
  struct Case {
    const char* what;
    bool withCamera, withVehicle;
    Vector3 at;
    bool outside;
  };
  const Vector3 cameraAt = camera->transform().position();
  const Case cases[] = {
      {"no camera", false, true, cameraAt - Vector3(0.0f, 2.5f, 25.0f), false},
      {"no vehicle", true, false, cameraAt - Vector3(0.0f, 2.5f, 25.0f), false},
      {"25 m behind the camera", true, true, cameraAt - Vector3(0.0f, 2.5f, 25.0f), true},
      {"25 m in front of it", true, true, cameraAt + Vector3(0.0f, -2.5f, 25.0f), false},
  };
  for (const Case& c : cases) {
    place(c.at);
    probe_->car = c.withVehicle ? car : nullptr;
    EXPECT_EQ(probe_->IsVehicleOutsideFrustum(c.withCamera ? camera : nullptr), c.outside) << c.what;
  }
  probe_->car = car;

  // The hold keeps the body still for 6.5 s of physics-clock time; on a
  // stopped clock it ends after 40 unscaled seconds.
  struct Hold {
    float timeScale;
    double physicsSeconds, unscaledSeconds;  // what has passed when it ends, at least
  };
  const Hold holds[] = {{1.0f, 6.5, 0.0}, {0.0f, 0.0, 40.0}};
  for (const Hold& h : holds) {
    place({0.0f, 0.6f, 0.0f});
    body->SetVelocity({0.0f, 0.0f, 8.0f});
    platform::Time::SetTimeScale(h.timeScale);
    const double physicsStart = platform::Time::fixedTimeAsDouble();
    const double unscaledStart = platform::Time::realtimeSinceStartupAsDouble();
    ASSERT_TRUE(Run(probe_->HoldOffScreen(6.5f), 60.0));
    const double physics = platform::Time::fixedTimeAsDouble() - physicsStart;
    const double unscaled = platform::Time::realtimeSinceStartupAsDouble() - unscaledStart;
    platform::Time::SetTimeScale(1.0f);
    EXPECT_GE(physics, h.physicsSeconds) << h.timeScale;
    EXPECT_LT(physics, h.physicsSeconds + 0.1) << h.timeScale;
    EXPECT_GE(unscaled, h.unscaledSeconds) << h.timeScale;
    EXPECT_LT(unscaled, h.timeScale > 0.0f ? 6.6 : 40.1) << h.timeScale;
    EXPECT_LT((car->transform().position() - Vector3(0.0f, 0.6f, 0.0f)).magnitude(), 0.3f) << h.timeScale;
  }
}

TEST_F(DamageProbeStandDownTest, DisablingTheProbeMidPassGivesBackAtOnceWithoutAReport) {
  VEXA_CarController* car = Scene(false, true);
  // The run's first step, as RunAll takes it: the overrides in force then.
  VEXA_DeformationBudget::SetBudgetOverride(3.0f);
  VEXA_DeformationBudget::SetMemoryCapOverride(50.0f);
  probe_->savedBudgetOverrideMs = 3.0f;
  probe_->savedMemoryCapOverrideMB = 50.0f;
  probe_->budgetOverridesCaptured = true;
  const auto* camera = GameObject::Find("VEXA_Camera")->GetComponent<QuorvaneGames::VEXA_Camera>();

  bool done = false;
  probe_->StartCoroutine(StandDownRun(probe_->RunBudgetMemoryPass(SolverOf(car)), &done));
  bool offScreenSeen = false;
  for (int frame = 0; frame < 3000 && !done && !offScreenSeen; ++frame) {
    rt().Frame();
    offScreenSeen = probe_->budgetCameraDisabledByUs && VEXA_DeformationBudget::MemoryCapOverrideMB() == 0.0f;
  }
  ASSERT_TRUE(offScreenSeen);
  EXPECT_FALSE(camera->enabled());
  EXPECT_EQ(manager_->activePlayerVehicle.get(), nullptr);

  probe_->SetEnabled(false);
  EXPECT_TRUE(camera->enabled());
  EXPECT_EQ(VEXA_DeformationBudget::BudgetOverrideMs(), 3.0f);
  EXPECT_EQ(VEXA_DeformationBudget::MemoryCapOverrideMB(), 50.0f);
  EXPECT_EQ(manager_->activePlayerVehicle.get(), car);
  rt().RunFrames(3);
  EXPECT_FALSE(done);
  const auto files = platform::Files::ListFiles(platform::Application::persistentDataPath() / VEXA_DamageProbe::ClassName);
  EXPECT_TRUE(files.value.empty());
}

}  // namespace
