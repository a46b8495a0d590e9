// The damage probe's deformation-solver and budget integration sections:
// their verdicts on hand-made measurements, the gates, the section on the
// soft-bodied test vehicle handing its solver on, what the integration
// section gives back when it throws, and disabling the probe mid-section.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationBudget.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/demo/VEXA_DemoCarBody.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_DamageProbe.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "tests/core/core_test_support.h"
#include "tests/probes/damage_probe_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace {

using platform::GameObject;
using platform::Vector3;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_Damage;
using QuorvaneGames::VEXA_DamageProbe;
using QuorvaneGames::VEXA_DeformationBudget;
using QuorvaneGames::VEXA_DeformationSolver;

// ---------------------------------------------------------------------------
// Verdicts

TEST(DamageProbeSolverVerdicts, TheFoldOverAllowanceIsATenthOfTheTrianglesAndNeverBelow500) {
  // The tenth is a whole number rounded down: 5009 gives 500, which the floor gives as well, so
  // 5010 is the first count whose result, 501, comes from the tenth. A body of 0 triangles still
  // gets the floor of 500.
  const struct {
    int total, allowance;
  } cases[] = {{0, 500}, {3000, 500}, {5009, 500}, {5010, 501}, {12000, 1200}};
  for (const auto& c : cases) EXPECT_EQ(VEXA_DamageProbe::FoldOverAllowance(c.total), c.allowance) << c.total;
}

TEST(DamageProbeSolverVerdicts, TheSeamMismatchMustStayStrictlyBelowTheBoundUnlessThereIsNone) {
  // With a maximum damage of 0.3 m the bound is 1.4 x 0.3 = 0.42 m. The first row sits at 0.999 of
  // it, about 0.4196 m, and passes, while the bound itself fails. A mismatch of -1 goes with 0
  // pairs and is printed as n/a, and a maximum damage of 0 switches the bound off, so that even 5
  // m passes.
  const float md = 0.3f;
  const struct {
    const char* what;
    float mismatch;
    int pairs;
    float maximumDamage;
    bool pass;
    const char* detailHas;
  } cases[] = {
      {"just inside", 1.4f * md * 0.999f, 12, md, true, " over 12 seam pairs (ratio "},
      {"exactly at the bound", 1.4f * md, 12, md, false, "vs bound 1.40 x = 0.42 m"},
      {"no seam pairs", -1.0f, 0, md, true, "mismatch=n/a (no seam pairs) over 0 seam pairs (ratio n/a x"},
      {"an unclamped vehicle", 5.0f, 3, 0.0f, true, "unclamped vehicle (maximumDamage=0)"},
  };
  for (const auto& c : cases) {
    const VEXA_DamageProbe::CheckResult r = VEXA_DamageProbe::JudgeSeamSeparation(c.mismatch, c.pairs, c.maximumDamage);
    EXPECT_EQ(r.name, "xpbd-seam-separation-bounded");
    EXPECT_EQ(r.pass, c.pass) << c.what << ": " << r.detail;
    EXPECT_NE(r.detail.find(c.detailHas), std::string::npos) << c.what << ": " << r.detail;
  }
}

TEST(DamageProbeSolverVerdicts, TheReloadedDentMustMatchTheSavedMeanStrictlyWithinItsTolerance) {
  const float saved = 0.004f;  // tolerance max(4e-6, 1e-5) = 1e-5 m
  // Every failing row differs from the first one in a single value, so a wrong verdict points at
  // the one condition that was not judged. A thousandth of the saved mean would be 4e-6 m, hence
  // the floor of 1e-5 m is what decides here.
  const struct {
    const char* what;
    bool built;
    int islands;
    float loaded;
    bool live;
    bool pass;
  } cases[] = {
      {"the same mean", true, 6, saved, false, true},
      {"just inside the tolerance", true, 6, saved + 0.9e-5f, false, true},
      {"exactly the tolerance above", true, 6, saved + 1e-5f, false, false},
      {"exactly the tolerance below", true, 6, saved - 1e-5f, false, false},
      {"another island count", true, 5, saved, false, false},
      {"islands not built", false, 6, saved, false, false},
      {"islands still live", true, 6, saved, true, false},
  };
  for (const auto& c : cases) {
    const VEXA_DamageProbe::CheckResult r =
        VEXA_DamageProbe::JudgeSaveLoadRebind(c.built, c.islands, 6, saved, c.loaded, c.live, c.live ? 1 : 0);
    EXPECT_EQ(r.pass, c.pass) << c.what << ": " << r.detail;
    // The tolerance is expected in each detail, also where the verdict fails for a reason other
    // than the mean, such as islands that were not built.
    EXPECT_NE(r.detail.find("(tolerance 0.0000100)"), std::string::npos) << r.detail;
  }
}

TEST(DamageProbeSolverVerdicts, AHiddenMeshNeedsALiveImpactOnlyWhereANeighbourCouldDent) {
  // A hidden mesh that did not move proves something only if the impact reached the solver. With
  // four meshes and a neighbour in range, a step count that stays at 10 therefore fails, and 14,
  // four steps more, passes. With a single mesh or no neighbour in range the unchanged count is
  // accepted. A drift of 1e-6 fails although the solver stepped, because the tolerance is a strict
  // limit.
  const struct {
    const char* what;
    float drift;
    int stepsAfter;  // before: 10
    bool neighbourInRange;
    int meshes;
    bool pass;
  } cases[] = {
      {"a body of one mesh, the solver never stepped", 0.0f, 10, true, 1, true},
      {"no neighbour in range, the solver never stepped", 0.0f, 10, false, 4, true},
      {"a neighbour in range, the solver never stepped", 0.0f, 10, true, 4, false},
      {"a neighbour in range, the solver stepped", 0.0f, 14, true, 4, true},
      {"the hidden mesh moved by the tolerance", 1e-6f, 14, true, 4, false},
  };
  for (const auto& c : cases) {
    const VEXA_DamageProbe::CheckResult r =
        VEXA_DamageProbe::JudgeHiddenMesh(2, c.drift, 10, c.stepsAfter, c.neighbourInRange, c.meshes, 1.25f);
    EXPECT_EQ(r.name, "xpbd-hidden-mesh-unmutated");
    EXPECT_EQ(r.pass, c.pass) << c.what << ": " << r.detail;
  }
}

TEST(DamageProbeSolverVerdicts, TheRepairCutShortDriftIsTheLargestSingleAxisDifference) {
  // One component is moved to the next float above 2, about 2.4e-7 away. The drift must come back
  // as exactly that difference, so the comparison may neither round nor apply a tolerance of its
  // own.
  const std::vector<Vector3> a = {{0.1f, 0.2f, 0.3f}, {1.0f, 2.0f, 3.0f}};
  std::vector<Vector3> oneUlp = a;
  oneUlp[1].y = std::nextafter(2.0f, 3.0f);
  // The second point differs only in z, 3.5 against 3.0, which gives the 0.5. The third point has
  // no partner in the shorter list; if it were compared with anything, the result would be larger.
  const std::vector<Vector3> longer = {{0.1f, 0.2f, 0.3f}, {1.0f, 2.0f, 3.5f}, {9.0f, 9.0f, 9.0f}};
  EXPECT_EQ(VEXA_DamageProbe::MaxAxisDrift(&a, &a), 0.0f);
  EXPECT_EQ(VEXA_DamageProbe::MaxAxisDrift(&a, &oneUlp), std::nextafter(2.0f, 3.0f) - 2.0f);
  EXPECT_EQ(VEXA_DamageProbe::MaxAxisDrift(&a, &longer), 0.5f);  // over the shorter list
  // A list that is not there gives -1, which keeps it apart from the 0 of two equal lists.
  EXPECT_EQ(VEXA_DamageProbe::MaxAxisDrift(nullptr, &a), -1.0f);
}

TEST(DamageProbeSolverVerdicts, AnIntervalBelowTwoGivesAOneStepStaggerWindow) {
  // The window is the interval itself from 1 upwards; 0 and negative values are raised to 1, so a
  // count over the window covers at least one step.
  const struct {
    int interval, window;
  } cases[] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}};
  for (const auto& c : cases) EXPECT_EQ(VEXA_DamageProbe::StaggerWindow(c.interval), c.window) << c.interval;
}

// ---------------------------------------------------------------------------
// On the test vehicle

platform::Coroutine SolverRun(platform::Coroutine section, bool* done) {
  // The section is passed by value and awaited from here, so this routine holds it until it ends.
  // The flag is raised only after the await has returned normally; a section that throws past this
  // point leaves it false.
  co_await std::move(section);
  *done = true;
}

// Scene() has to come first in a test: it fills manager_ and probe_, which Run(), Names() and
// Find() use without a null check. A test that goes through several cases replaces the runtime and
// calls Scene() again, so that both pointers refer to the new scene.
class DamageProbeSolverTest : public core_test::CoreTest {
 protected:
  // The overrides are static and outlive the runtime, and Scene() sets one of them. Without this
  // the next test in the process would start with a forced budget. The values -1 and nullopt stand
  // for no override.
  ~DamageProbeSolverTest() override {
    VEXA_DeformationBudget::SetBudgetOverride(-1.0f);
    VEXA_DeformationBudget::SetEnabledOverride(std::nullopt);
  }

  // Flat ground and the test vehicle as the player, with the demo car's soft
  // body when `solver`, its mesh deformation as `meshDeformation`; the probe
  // holds it, has staged its lane and wall and counts the car's events.
  VEXA_CarController* Scene(bool solver, bool meshDeformation = true) {
    // The budget is forced on whatever the settings say. A test that needs it off has to set its
    // own override after calling Scene(), or this line would undo it.
    VEXA_DeformationBudget::SetEnabledOverride(true);
    GameObject* ground = GameObject::Create("Ground");
    // The box is 1 m high, so a centre at -0.5 puts its upper face at y = 0, the level the spawn
    // height of 0.6 m is measured from.
    ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<platform::BoxCollider>()->SetSize({200.0f, 1.0f, 200.0f});
    vehicle_test::TestVehicleOptions options;
    options.audio = false;
    vehicle_test::RegisterTestVehicle("SolverProbeCar", options, [solver, meshDeformation](GameObject& root) {
      auto* damage = root.GetComponentInChildren<VEXA_Damage>(true);
      damage->meshDeformation = meshDeformation;
      // Without this the car has no deformation solver of its own, and the solver section has to
      // make one on an object of the probe. The tests use the two cases to tell what must be kept
      // from what must be removed.
      if (solver) QuorvaneGames::VEXA_DemoCarBody::AddDeformationSolver(*damage, true);
    });
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle("SolverProbeCar", {0.0f, 0.6f, 0.0f});
    manager_ = QuorvaneGames::VEXA_SceneManager::Instance();
    manager_->RegisterPlayer(car);
    // Gives the car a second to come down from its spawn height before the probe stages anything
    // around it.
    rt().RunFor(1.0);
    probe_ = GameObject::Create(VEXA_DamageProbe::ClassName)->AddComponent<VEXA_DamageProbe>();
    probe_->car = car;
    // The tests start single sections instead of RunAll(), so the staging and the event
    // subscription they rely on are done here. EXPECT is used because the fatal ASSERT macros
    // return without a value and cannot stand in a function that returns a pointer.
    EXPECT_TRUE(Run(probe_->StageCrash(), 30.0));
    EXPECT_TRUE(Run(probe_->SubscribeBus(), 1.0));
    return car;
  }
  // Returns false if the section has not ended after `seconds` of real time, so that a section
  // that hangs fails the caller's assertion instead of looping for ever. The limit does not depend
  // on the game's time scale.
  bool Run(platform::Coroutine section, double seconds = 600.0) {
    bool done = false;
    probe_->StartCoroutine(SolverRun(std::move(section), &done));
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    while (!done && platform::Time::realtimeSinceStartupAsDouble() - start < seconds) rt().Frame();
    return done;
  }
  std::vector<std::string> Names() const { return probes_test::DamageProbeCheckNames(*probe_); }
  const VEXA_DamageProbe::CheckResult* Find(const std::string& name) const {
    return probes_test::FindDamageProbeCheck(*probe_, name);
  }

  QuorvaneGames::VEXA_SceneManager* manager_ = nullptr;
  VEXA_DamageProbe* probe_ = nullptr;
};

TEST_F(DamageProbeSolverTest, WithMeshDeformationOffOnlyTheSkipIsRecordedAndWarned) {
  VEXA_CarController* car = Scene(true, false);
  // The capture has to exist before the section starts, since the warning is logged while it runs.
  platform_test::LogCapture log;
  ASSERT_TRUE(Run(probe_->XpbdSolverSection()));
  // Both counts are read from the car itself, so the expected text does not depend on how many
  // meshes the test vehicle has. Original mesh data that is not there counts as 0.
  const std::size_t filters = car->Damage()->meshFilters.size();
  const std::size_t originals = car->Damage()->originalMeshData ? car->Damage()->originalMeshData.size() : 0;
  const std::string detail = "nothing buildable on this vehicle (meshDeformation=False meshFilters=" +
                             std::to_string(filters) + " originalMeshData=" + std::to_string(originals) +
                             ") \u2014 no other xpbd-* assertion emitted";
  ASSERT_EQ(Names(), std::vector<std::string>{"xpbd-section-skipped"});
  EXPECT_TRUE(probe_->results[0].pass);
  EXPECT_EQ(probe_->results[0].detail, detail);
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, "VEXA_DamageProbe: XPBD section SKIPPED \u2014 " + detail + "."));
}

TEST_F(DamageProbeSolverTest, WithTheBudgetOffTheIntegrationSectionOnlyRecordsItsSkip) {
  VEXA_CarController* car = Scene(true);
  // This follows Scene(), which forces the budget on. The solver handed over is a real one, so the
  // disabled budget alone is what makes the section skip.
  VEXA_DeformationBudget::SetEnabledOverride(false);
  ASSERT_TRUE(Run(probe_->RunBudgetIntegration(car->DeformationSolver())));
  ASSERT_EQ(Names(), std::vector<std::string>{"budget-integration-skipped"});
  EXPECT_TRUE(probe_->results[0].pass);
  EXPECT_EQ(probe_->results[0].detail,
            "VEXA_Settings.deformationBudgetEnabled is off \u2014 every tier is pinned Full by design, so no budget-* "
            "integration assertion was emitted");
}

// A solver the probe makes on a body whose meshes it cannot read never
// builds: the remaining checks fail with the reason, and no budget section runs.
TEST_F(DamageProbeSolverTest, IslandsNeverBuiltFailTheRemainingChecksAndRunNoBudgetSection) {
  VEXA_CarController* car = Scene(false);
  // With no crash environment the legacy check has no lane to drive and is recorded as a passed
  // skip. That leaves the unbuilt islands as the only cause of failures further down.
  probe_->crashEnvironmentSupported = false;
  // Passing true gives up the readable copy of the mesh data, so the solver has no vertices to
  // build islands from. With readable meshes the islands would be built and the reason expected
  // below would not arise.
  for (const auto& filter : car->Damage()->meshFilters) filter->sharedMesh()->UploadMeshData(true);
  ASSERT_TRUE(Run(probe_->XpbdSolverSection()));
  std::vector<std::string> expected = {"xpbd-legacy-liveness"};
  for (const char* name :
       {"xpbd-dent-persists", "xpbd-plasticity-survives-sleep", "xpbd-hidden-mesh-unmutated", "xpbd-foldover-bounded",
        "xpbd-seam-separation-bounded", "xpbd-sleep-reached", "xpbd-repair-springback-settles",
        "xpbd-repair-preempted-by-damage", "xpbd-saveload-rebind", "xpbd-load-writes-mesh",
        "xpbd-repair-instant-same-frame", "xpbd-reenable-same-frame", "xpbd-reenable-topology-retained",
        "xpbd-reenable-dent-preserved", "xpbd-reenable-absorbs-legacy-dent", "xpbd-reenable-dents-after-rebind",
        "xpbd-reenable-params-force-rebuild", "xpbd-reenable-frozen-falls-back"})
    expected.push_back(name);
  // The whole list is compared, not just its front, so a budget check recorded after the last
  // solver check would fail here.
  ASSERT_EQ(Names(), expected);
  EXPECT_TRUE(probe_->results[0].pass);  // skipped: no crash lane
  // The text shows a solver that is enabled and still has no islands after the full wait of 30 s,
  // which separates this failure from a solver that was merely switched off.
  const std::string reason = "islands never built after 30.0 s wall clock — islandCount=0 meshFilters=" +
                             std::to_string(car->Damage()->meshFilters.size()) + " enabled=True";
  for (std::size_t i = 1; i < probe_->results.size(); ++i) {
    EXPECT_FALSE(probe_->results[i].pass) << probe_->results[i].name;
    EXPECT_EQ(probe_->results[i].detail, reason) << probe_->results[i].name;
  }
  EXPECT_NE(probe_->addedSolverObject.get(), nullptr);  // left to RestoreAll
}

// The whole section on the car's own solver and on one the probe makes:
// every check in order, the solver handed on to the budget sections, the
// probe-made host gone at the end.
TEST_F(DamageProbeSolverTest, TheSectionPassesInOrderAndHandsItsSolverToTheBudgetSections) {
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own ? "the car's own solver" : "a solver the probe makes");
    // The old runtime is destroyed before the next one is created, so the two never exist side by
    // side and nothing from the first case is left in the scene of the second.
    runtime_.reset();
    runtime_ = std::make_unique<platform::Runtime>();
    VEXA_CarController* car = Scene(own);
    ASSERT_TRUE(Run(probe_->XpbdSolverSection()));
    std::vector<std::string> expected = probes_test::kDamageProbeSolverChecks;
    expected.insert(expected.end(), probes_test::kDamageProbeIntegrationChecks.begin(),
                    probes_test::kDamageProbeIntegrationChecks.end());
    std::vector<std::string> names = Names();
    ASSERT_GE(names.size(), expected.size());
    // Only the front of the list is compared, because the run goes on after the integration
    // checks; what follows them starts with the budget-t2- group.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(names[expected.size()].rfind("budget-t2-", 0), 0u) << names[expected.size()];
    for (const auto& check : probe_->results) EXPECT_TRUE(check.pass) << check.name << " — " << check.detail;
    const auto* recompute = Find("budget-recompute-allocation-free");
    ASSERT_NE(recompute, nullptr);
    // With a start position of 0, rfind can match only at the beginning, so a result of 0 means
    // that the detail starts with this text.
    EXPECT_EQ(recompute->detail.rfind("64 recomputes over ", 0), 0u) << recompute->detail;
    EXPECT_NE(recompute->detail.find(" allocated 0 bytes, must be exactly 0 ("), std::string::npos);
    const auto* floor = Find("budget-repair-floors-at-softened");
    ASSERT_NE(floor, nullptr);
    EXPECT_NE(floor->detail.find("repair in flight \u2014 floored at softened"), std::string::npos) << floor->detail;
    // The integration section empties the player slot and lowers the budget while it runs; after a
    // normal end both have to be as they were before.
    EXPECT_EQ(manager_->activePlayerVehicle.get(), car);
    EXPECT_EQ(VEXA_DeformationBudget::BudgetOverrideMs(), -1.0f);
    EXPECT_EQ(probe_->addedSolverObject.get(), nullptr);
    EXPECT_EQ(probe_->solverUnderTest.get(), nullptr);
    // Destruction is deferred, so the host object can still be found until a frame has passed.
    rt().Frame();
    EXPECT_EQ(GameObject::Find("VEXA_DamageProbe_DeformationSolver"), nullptr);
    // A car that came with a solver keeps it, and a car that came without one must not be left
    // with the probe's.
    EXPECT_EQ(car->DeformationSolver().get() != nullptr, own);
  }
}

// An interval below 2 counts the due islands once at Full, when every
// island is due, and once at Softened; the section still passes.
TEST_F(DamageProbeSolverTest, ANormalsIntervalBelowTwoGivesTheIntegrationSectionAOneStepWindow) {
  for (const int interval : {0, 1}) {
    SCOPED_TRACE(interval);
    runtime_.reset();
    runtime_ = std::make_unique<platform::Runtime>();
    VEXA_CarController* car = Scene(true);
    VEXA_DeformationSolver* solver = car->DeformationSolver().get();
    ASSERT_NE(solver, nullptr);
    // The integration section is started directly here, without the solver section before it, so
    // the islands have to stand already.
    ASSERT_TRUE(solver->IslandsBuilt());
    solver->normalRecalcInterval = interval;
    ASSERT_TRUE(Run(probe_->RunBudgetIntegration(car->DeformationSolver())));
    const std::vector<std::string> names = Names();
    ASSERT_GE(names.size(), probes_test::kDamageProbeIntegrationChecks.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + static_cast<long>(
                                                                          probes_test::kDamageProbeIntegrationChecks.size())),
              probes_test::kDamageProbeIntegrationChecks);
    const auto* stagger = Find("budget-softened-suppresses-normals-stagger");
    ASSERT_NE(stagger, nullptr);
    EXPECT_TRUE(stagger->pass) << stagger->detail;
    EXPECT_EQ(stagger->detail.rfind("islands due a staggered normals recalculation over a 1-step window: ", 0), 0u)
        << stagger->detail;
    // At Full every island is due on the one step.
    const std::string islands = std::to_string(solver->IslandCount());
    // With six islands, for example, the text looked for is ": 6 at Full -> 0 at Softened
    // (islands=6,". The count at Full must equal the number of islands, since a window of one step
    // leaves none to a later step.
    EXPECT_NE(stagger->detail.find(": " + islands + " at Full -> 0 at Softened (islands=" + islands + ","),
              std::string::npos)
        << stagger->detail;
  }
}

// A section that throws after emptying the player slot and lowering the
// budget still gives both back, and hands on to no further section.
TEST_F(DamageProbeSolverTest, AnIntegrationSectionThatThrowsGivesBackThePlayerSlotAndTheOverride) {
  VEXA_CarController* car = Scene(true);
  // The hook fires once the vehicle has been brought to Softened. At that point the first two
  // checks are recorded and both the player slot and the budget override are changed, so there is
  // something to give back.
  probe_->onBudgetSectionPoint = [](const char* point) {
    if (std::string(point) == "integration-softened") throw std::runtime_error("hook threw");
  };
  bool done = false;
  // The wrapper catches what the section throws and passes the message to the callback, which
  // records it as a failed check. The awaiting routine then ends normally, so `done` is raised
  // even though the section failed.
  probe_->StartCoroutine(SolverRun(
      QuorvaneGames::RunProbeSection(probe_->RunBudgetIntegration(car->DeformationSolver()), "integration", probe_,
                                     [this](const std::string& d) { probe_->Check("section-threw", false, d); }),
      &done));
  platform_test::ExpectAssertions expected;
  // The wait is bounded by a number of frames, so the loop ends even if the exception were lost
  // and `done` stayed false.
  for (int i = 0; i < 20000 && !done; ++i) rt().Frame();
  ASSERT_TRUE(done);
  // Checks recorded before the exception stay in the results. The failed entry comes last, which
  // shows that no later check of this section and no further section ran.
  EXPECT_EQ(Names(), (std::vector<std::string>{"budget-idle-vehicle-is-full", "budget-player-never-degraded",
                                                "section-threw"}));
  EXPECT_EQ(manager_->activePlayerVehicle.get(), car);
  EXPECT_EQ(VEXA_DeformationBudget::BudgetOverrideMs(), -1.0f);
}

// Disabling the probe in the middle of the section gives back what carries
// a marker, and writes no report.
TEST_F(DamageProbeSolverTest, DisablingTheProbeMidSectionGivesBackWhatItChanged) {
  const struct {
    const char* what;
    const char* point;
    bool own;  // the car's own solver
  } cases[] = {{"its own solver off for the legacy impact", "xpbd-solver-disabled", true},
               {"a body mesh hidden, on a solver the probe made", "xpbd-mesh-hidden", false},
               {"instant repair switched on", "xpbd-instant-repair", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    runtime_.reset();
    runtime_ = std::make_unique<platform::Runtime>();
    VEXA_CarController* car = Scene(c.own);
    VEXA_DeformationSolver* own = car->DeformationSolver().get();
    // Starts from false, so that a true found at the end could only be the probe's own change that
    // was not undone.
    if (own != nullptr) own->instantRepair = false;
    GameObject* hidden = nullptr;
    bool reached = false;
    const std::string point = c.point;
    // The hook only takes note of the point, and only the first time; the probe is disabled from
    // the loop below, between two frames. The hidden object is stored now because the probe clears
    // its own reference when it gives the object back, and its state could not be checked
    // afterwards.
    probe_->onBudgetSectionPoint = [&](const char* at) {
      if (point != at || reached) return;
      reached = true;
      hidden = probe_->hiddenMeshObject.get();
    };
    bool done = false;
    // Started by hand instead of through Run(), which would go on until the section has ended.
    // This loop stops after the frame in which the point was reached, with the section still under
    // way.
    probe_->StartCoroutine(SolverRun(probe_->XpbdSolverSection(), &done));
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    while (!reached && !done && platform::Time::realtimeSinceStartupAsDouble() - start < 600.0) rt().Frame();
    // Collected only for the message below: if the section ends before the point, the failed
    // checks tell why it got no further.
    std::string failed;
    for (const VEXA_DamageProbe::CheckResult& check : probe_->results)
      if (!check.pass) failed += "\n  " + check.name + ": " + check.detail;
    ASSERT_TRUE(reached) << "the section ended first; failed checks:" << failed;
    // Disabling the probe has to do the whole give-back by itself, as the section gets no chance
    // to run to its end. The frame after it lets a deferred destruction of the probe's solver
    // object complete.
    probe_->SetEnabled(false);
    rt().Frame();
    if (own != nullptr) {
      EXPECT_TRUE(own->enabled());
      EXPECT_FALSE(own->instantRepair);
    } else {
      EXPECT_EQ(GameObject::Find("VEXA_DamageProbe_DeformationSolver"), nullptr);
    }
    if (point == "xpbd-mesh-hidden") {
      ASSERT_NE(hidden, nullptr);
      EXPECT_TRUE(hidden->activeSelf());
    }
    // The markers must be cleared along with the changes they stand for; one left set would make a
    // later give-back act again on something already restored.
    EXPECT_EQ(probe_->hiddenMeshObject.get(), nullptr);
    EXPECT_EQ(probe_->addedSolverObject.get(), nullptr);
    EXPECT_FALSE(probe_->solverDisabledByUs);
    EXPECT_FALSE(probe_->solverInstantRepairMutated);
  }
}

}  // namespace
