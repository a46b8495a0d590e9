// The damage probe's budget sections in whole runs on a scene without a
// player vehicle: the budget checks in order before the failed set-up, the
// texts of the allocation cases, the checks a disabled budget, an override
// in force or an over-granting pool fail, and the give-back of the registry
// host, the millisecond override and the silenced solvers, also when a
// section throws or the probe is disabled mid-section.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/damage/VEXA_DeformationBudget.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_DamageProbe.h"
#include "tests/probes/damage_probe_test_support.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::GameObject;
using QuorvaneGames::VEXA_DamageProbe;
using QuorvaneGames::VEXA_DeformationSolver;
using Budget = QuorvaneGames::VEXA_DeformationBudget;
using probes_test::DamageProbeCheckNames;
using probes_test::FindDamageProbeCheck;


class DamageProbeBudgetTest : public platform_test::RuntimeTest {
 protected:
  DamageProbeBudgetTest() { Budget::ResetStatics(); }
  ~DamageProbeBudgetTest() override { Budget::ResetStatics(); }

  VEXA_DamageProbe* AddProbe() {
    return GameObject::Create(VEXA_DamageProbe::ClassName)->AddComponent<VEXA_DamageProbe>();
  }
  // Starts a run and runs frames of the current runtime until it has given
  // back (at most 20 s).
  static void Run(VEXA_DamageProbe& probe) {
    platform::Runtime& runtime = platform::Runtime::Current();
    probe.RunAll();
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    while (probe.budgetOverridesCaptured && platform::Time::realtimeSinceStartupAsDouble() - start < 20.0)
      runtime.Frame();
    runtime.Frame();  // the registry host's destruction completes
  }
  // A solver on an active object, enabled or not.
  static VEXA_DeformationSolver* SceneSolver(const char* name, bool enabled) {
    auto* solver = GameObject::Create(name)->AddComponent<VEXA_DeformationSolver>();
    solver->SetEnabled(enabled);
    return solver;
  }
  static void ExpectRegistryGivenBack(const char* what) {
    EXPECT_EQ(Budget::RegisteredCount(), 0) << what;
    EXPECT_EQ(Budget::TrackedTierEntryCount(), 0) << what;
    EXPECT_EQ(Budget::BudgetOverrideMs(), -1.0f) << what;
    EXPECT_EQ(GameObject::Find(VEXA_DamageProbe::BudgetSolverHostName), nullptr) << what;
  }
};

TEST_F(DamageProbeBudgetTest, WithoutSolversOrPlayerTheReportHoldsTheBudgetChecksThenTheFailedSetup) {
  QuorvaneGames::VEXA_Settings::Instance()->deformationBuildBudget = 12;
  VEXA_DamageProbe* probe = AddProbe();
  Run(*probe);

  std::vector<std::string> expected = probes_test::kDamageProbeBudgetChecks;
  expected.push_back("setup");
  EXPECT_EQ(DamageProbeCheckNames(*probe), expected);
  EXPECT_EQ(DamageProbeCheckNames(*probe, true), std::vector<std::string>{"setup"});
  for (const auto& check : probe->results)
    EXPECT_FALSE(check.detail.empty()) << check.name;

  struct Detail {
    const char* check;
    const char* text;  // the detail, or a part of it
    bool whole;
  };
  for (const Detail& d : {
           Detail{"budget-under-budget-all-full", "3 x 1.0 ms against a 6 ms budget: Full/Full/Full", true},
           Detail{"budget-demotes-lowest-score-first", "3 x 1.0 ms against 2.5 ms: Full/Full/Softened", true},
           Detail{"budget-promotes-one-rung-at-a-time", "Legacy must step to Softened, not jump to Full: Softened",
                  true},
           Detail{"budget-charges-fixed-overhead",
                  "1000 particles at 1.0 ms fixed + 0.0001 ms/particle must cost 1.1 ms, got 1.1", false},
           Detail{"budget-settled-legacy-stays-legacy", "a settled vehicle at Legacy with zero dwell must STAY", false},
           Detail{"budget-settled-legacy-exit-throttled", "got 1 promoted, first=Softened/Legacy/Legacy/Legacy/Legacy/Legacy",
                  false},
           Detail{"budget-register-is-idempotent",
                  "registered 0 -> 1 after two Register calls of the same solver plus one null (baseline registry "
                  "holds 0 scene solver(s))",
                  true},
           Detail{"budget-recompute-assigns-tier", "tier=Full tierCount(Full) 0 -> 1 tracked 0 -> 1 reason "
                                                   "'not registered' -> 'rank 1 of 1, ",
                  false},
           Detail{"budget-build-rate-capped", "10 solvers asking 4 slots each against a cap of 12 granted 12 ", false},
           Detail{"budget-build-rate-first-claimant-served",
                  "drained 12 slot(s) from a cap of 12, then a same-step claim granted 0 ", false},
       }) {
    const VEXA_DamageProbe::CheckResult* check = FindDamageProbeCheck(*probe, d.check);
    ASSERT_NE(check, nullptr) << d.check;
    if (d.whole)
      EXPECT_EQ(check->detail, d.text) << d.check;
    else
      EXPECT_NE(check->detail.find(d.text), std::string::npos) << d.check << ": " << check->detail;
  }
  ExpectRegistryGivenBack("after the run");

  // The report holds the same checks.
  const auto files = platform::Files::ListFiles(platform::Application::persistentDataPath() /
                                                VEXA_DamageProbe::ClassName);
  ASSERT_EQ(files.value.size(), 1u);
  const auto text = platform::Files::ReadAllText(files.value.front().path);
  ASSERT_TRUE(text.ok());
  EXPECT_NE(text.value.find("\"budget-build-rate-first-claimant-served\""), std::string::npos);
}

// Each condition fails exactly its check; the rest of the run goes on.
TEST_F(DamageProbeBudgetTest, AConditionOfTheBudgetFailsOnlyTheCheckOfItsRule) {
  struct Case {
    const char* what;
    std::optional<bool> enabledOverride;
    float overrideMs;
    bool overGrant;  // the pool is filled for 100 slots, the cap read is 12
    const char* failed;
    const char* detailHolds;
  };
  const Case cases[] = {
      {"budget disabled", false, -1.0f, false, "budget-recompute-assigns-tier", "'budget disabled' -> 'budget disabled'"},
      {"override in force", std::nullopt, 4.0f, false, "budget-override-round-trip", "derived=4 overridden=3.25 cleared=10"},
      {"pool past its cap", std::nullopt, -1.0f, true, "budget-build-rate-capped", "against a cap of 12 granted 40"},
  };
  for (const Case& c : cases) {
    platform::Runtime caseRuntime;
    Budget::ResetStatics();
    auto* settings = QuorvaneGames::VEXA_Settings::Instance();
    settings->deformationBudgetMs = 10.0f;
    settings->deformationBuildBudget = c.overGrant ? 100 : 4;
    Budget::SetEnabledOverride(c.enabledOverride);
    Budget::SetBudgetOverride(c.overrideMs);
    VEXA_DamageProbe* probe = AddProbe();
    if (c.overGrant)
      probe->onBudgetSectionPoint = [settings](const char* point) {
        if (std::string(point) == "build-rate-ticked") settings->deformationBuildBudget = 12;
      };
    Run(*probe);
    EXPECT_EQ(DamageProbeCheckNames(*probe, true), (std::vector<std::string>{c.failed, "setup"})) << c.what;
    const VEXA_DamageProbe::CheckResult* check = FindDamageProbeCheck(*probe, c.failed);
    ASSERT_NE(check, nullptr) << c.what;
    EXPECT_NE(check->detail.find(c.detailHolds), std::string::npos) << c.what << ": " << check->detail;
    // The frame gives the overrides found at the start back.
    EXPECT_EQ(Budget::EnabledOverride(), c.enabledOverride) << c.what;
    EXPECT_EQ(Budget::BudgetOverrideMs(), c.overrideMs) << c.what;
    EXPECT_EQ(GameObject::Find(VEXA_DamageProbe::BudgetSolverHostName), nullptr) << c.what;
  }
}

// The registry host and the silenced solvers come back however the section
// ends: run through, thrown out of, or stopped by disabling the probe.
TEST_F(DamageProbeBudgetTest, TheSectionsGiveBackWhenTheyThrowOrTheProbeIsDisabled) {
  struct Case {
    const char* what;
    const char* point;  // where the hook acts; none to let the run go through
    bool disable;       // the hook disables the probe instead of throwing
  };
  const Case cases[] = {
      {"run through", nullptr, false},
      {"registry throws", "registry-registered", false},
      {"registry disabled", "registry-registered", true},
      {"first claimant throws", "first-claimant-silenced", false},
      {"first claimant disabled", "first-claimant-silenced", true},
  };
  for (const Case& c : cases) {
    platform::Runtime caseRuntime;
    Budget::ResetStatics();
    QuorvaneGames::VEXA_Settings::Instance()->deformationBuildBudget = 4;
    VEXA_DeformationSolver* awake = SceneSolver("Awake", true);
    VEXA_DeformationSolver* off = SceneSolver("Off", false);
    caseRuntime.Frame();
    const int registered = Budget::RegisteredCount();
    VEXA_DamageProbe* probe = AddProbe();
    bool silencedSeen = false;
    probe->onBudgetSectionPoint = [&](const char* point) {
      if (std::string(point) == "first-claimant-silenced") silencedSeen = !awake->enabled() && !off->enabled();
      if (c.point == nullptr || std::string(point) != c.point) return;
      if (c.disable) {
        probe->SetEnabled(false);
        return;
      }
      throw std::runtime_error("hook failed");
    };
    Run(*probe);

    EXPECT_EQ(Budget::RegisteredCount(), registered) << c.what;
    EXPECT_EQ(Budget::BudgetOverrideMs(), -1.0f) << c.what;
    EXPECT_EQ(GameObject::Find(VEXA_DamageProbe::BudgetSolverHostName), nullptr) << c.what;
    EXPECT_TRUE(awake->enabled()) << c.what;
    EXPECT_FALSE(off->enabled()) << c.what;
    const bool reachedFirstClaimant = c.point == nullptr || std::string(c.point) == "first-claimant-silenced" ||
                                      !c.disable;
    EXPECT_EQ(silencedSeen, reachedFirstClaimant) << c.what;
    if (c.disable) {
      EXPECT_TRUE(probe->results.empty() || probe->results.back().name != "setup") << c.what;
      continue;
    }
    // A throwing section is recorded and the run goes on to the set-up.
    ASSERT_FALSE(probe->results.empty()) << c.what;
    EXPECT_EQ(probe->results.back().name, "setup") << c.what;
    const VEXA_DamageProbe::CheckResult* threw = FindDamageProbeCheck(*probe, "section-threw");
    EXPECT_EQ(threw != nullptr, c.point != nullptr) << c.what;
    if (threw != nullptr) {
      EXPECT_NE(threw->detail.find("hook failed"), std::string::npos) << threw->detail;
    }
  }
}

}  // namespace
