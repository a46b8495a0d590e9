// The scene-wide deformation budget: the tier allocation and its cost
// prediction on hand-made candidates, the learned cost model, the memory cap
// conversion, the build slots, and the recompute and memory pass on a
// headless scene of real solvers (ranks, reasons, the player exemption, the
// repair floor, release to Dormant and the return one vehicle per second).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/damage/VEXA_DeformationBudget.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/scene.h"
#include "tests/damage/damage_test_support.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Vector3;
using Budget = VEXA_DeformationBudget;
using Candidate = VEXA_DeformationCandidate;
using Solver = VEXA_DeformationSolver;
using Tier = VEXA_DeformationTier;

// A candidate for the allocation table.
Candidate Make(Tier tier, int particles, float score = 1.0f, float dwell = 0.0f, bool exempt = false) {
  // The arguments follow how often the table varies them: tier and particle count are given in
  // each row, while the score, the seconds at the tier and the exemption default to 1, 0 and
  // false. A particle count of 0 stands for a settled vehicle.
  Candidate c;
  c.score = score;
  c.awakeParticles = particles;
  c.currentTier = tier;
  c.exempt = exempt;
  c.secondsAtCurrentTier = dwell;
  return c;
}

// The results start at Dormant, so an entry that Allocate leaves unwritten shows up as Dormant in
// the comparison with the expected tiers.
std::vector<Tier> Allocated(const std::vector<Candidate>& candidates, float budget, float fixed, float marginal) {
  std::vector<Tier> results(candidates.size(), Tier::Dormant);
  Budget::Allocate(candidates, static_cast<std::int32_t>(candidates.size()), budget, fixed, marginal, results);
  return results;
}

// Statics are process-wide: every test starts and ends with a reset.
class BudgetStatics : public ::testing::Test {
 protected:
  // The reset before the test guards against state left by tests outside this fixture, and the one
  // in the destructor keeps overrides and learned costs from reaching the next test.
  BudgetStatics() { Budget::ResetStatics(); }
  ~BudgetStatics() override { Budget::ResetStatics(); }
};

using BudgetAllocationTest = BudgetStatics;

TEST_F(BudgetAllocationTest, TheGreedySearchDwellAndHeadroomDecideTheTiers) {
  struct Case {
    const char* what;
    std::vector<Candidate> candidates;
    float budget, fixed, marginal;
    std::vector<Tier> expected;
  };
  const Tier F = Tier::Full, S = Tier::Softened, L = Tier::Legacy, D = Tier::Dormant;
  // An awake candidate at Full costs fixed + particles * marginal. In the first row that is 0.5 +
  // 5000 * 0.0002 = 1.5 ms, which leaves 0.5 of the 2.0 ms. In the rows with 10000 particles at
  // 0.0001 and no fixed part it is 1.0 ms each, so a budget of 2.5 pays for two at Full and leaves
  // 0.5 ms, enough for the third at Softened. The two rows on headroom differ just in the budget:
  // the exempt candidate costs 1.0 ms, so 9.0 ms or 0.2 ms remain.
  const std::vector<Case> cases = {
      {"the second finds 0.5 ms left, less than the 0.552 ms of Softened",
       {Make(F, 5000), Make(F, 5000), Make(F, 5000)}, 2.0f, 0.5f, 0.0002f, {F, L, L}},
      {"ample budget keeps all at Full", {Make(F, 10000), Make(F, 10000), Make(F, 10000)}, 6.0f, 0.0f, 0.0001f,
       {F, F, F}},
      {"the third affords only Softened", {Make(F, 10000), Make(F, 10000), Make(F, 10000)}, 2.5f, 0.0f, 0.0001f,
       {F, F, S}},
      {"an exempt candidate over the budget stays Full, the others go",
       {Make(F, 100000, 1.0f, 0.0f, true), Make(F, 10000), Make(F, 10000)}, 2.0f, 0.0f, 0.0001f, {F, L, L}},
      {"settled candidates cost nothing", {Make(F, 0), Make(F, 0), Make(F, 0)}, 0.01f, 0.0f, 0.0001f, {F, F, F}},
      {"an exempt Dormant candidate gets Legacy, never Full", {Make(D, 5000, 1.0f, 10.0f, true)}, 2.0f, 0.5f,
       0.0002f, {L}},
      {"an exempt Legacy candidate is Full at once", {Make(L, 5000, 1.0f, 0.0f, true)}, 2.0f, 0.5f, 0.0002f, {F}},
      {"Legacy with dwell and headroom rises one step", {Make(L, 5000, 1.0f, 1.0f)}, 10.0f, 0.5f, 0.0002f, {S}},
      {"Legacy with 0.1 s of dwell stays", {Make(L, 5000, 1.0f, 0.1f)}, 10.0f, 0.5f, 0.0002f, {L}},
      {"Softened with dwell rises to Full", {Make(S, 10000, 1.0f, 1.0f)}, 10.0f, 0.0f, 0.0001f, {F}},
      {"Softened with 0.1 s of dwell stays", {Make(S, 10000, 1.0f, 0.1f)}, 10.0f, 0.0f, 0.0001f, {S}},
      {"a settled Softened candidate goes straight to Full", {Make(S, 0)}, 10.0f, 0.0f, 0.0001f, {F}},
      {"four awake Legacy candidates all rise under the promotion threshold",
       {Make(L, 10000, 1.0f, 1.0f), Make(L, 10000, 1.0f, 1.0f), Make(L, 10000, 1.0f, 1.0f),
        Make(L, 10000, 1.0f, 1.0f)},
       3.0f, 0.0f, 0.0001f, {S, S, S, S}},
      {"a settled Legacy candidate climbs with headroom",
       {Make(F, 10000, 1.0f, 0.0f, true), Make(L, 0, 1.0f, 1.0f)}, 10.0f, 1.0f, 0.0f, {F, S}},
      {"and stays without", {Make(F, 10000, 1.0f, 0.0f, true), Make(L, 0, 1.0f, 1.0f)}, 1.2f, 1.0f, 0.0f, {F, L}},
      {"a settled Legacy candidate without dwell stays", {Make(L, 0)}, 10.0f, 0.0f, 0.0001f, {L}},
      {"a Dormant one never climbs", {Make(D, 0, 5.0f, 100.0f)}, 100.0f, 0.0f, 0.0001f, {D}},
      {"a budget of 0 leaves nothing affordable", {Make(F, 1000), Make(S, 1000, 2.0f)}, 0.0f, 0.0f, 0.0001f,
       {L, L}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Allocated(c.candidates, c.budget, c.fixed, c.marginal), c.expected) << c.what;
  }
}

// Idle climb: one promotion out of Legacy per allocation, the highest score
// first (last round's winner meanwhile goes on to Full); a
// Dormant candidate never climbs.
TEST_F(BudgetAllocationTest, SettledLegacyVehiclesClimbOnePerAllocation) {
  // No candidate has awake particles, so cost plays no part and the one-per-call limit alone
  // decides. The Dormant entry has the highest score and the longest dwell, so it would win each
  // round if it were eligible.
  std::vector<Candidate> c = {Make(Tier::Legacy, 0, 2.0f, 1.0f), Make(Tier::Legacy, 0, 9.0f, 1.0f),
                              Make(Tier::Dormant, 0, 50.0f, 9.0f), Make(Tier::Legacy, 0, 4.0f, 1.0f),
                              Make(Tier::Legacy, 0, 4.0f, 1.0f)};
  // Scores 9, 4, 4, 2: the tie between indices 3 and 4 goes to the lower index.
  const std::vector<int> order = {1, 3, 4, 0};
  for (int expected : order) {
    const std::vector<Tier> r = Allocated(c, 10.0f, 1.2f, 0.00027f);
    int promoted = 0;
    for (std::size_t i = 0; i < c.size(); ++i) {
      // Counts just the moves out of Legacy. The winner of the round before moves from Softened to
      // Full in the same call and must not be taken for a second promotion.
      if (c[i].currentTier != Tier::Legacy || r[i] == Tier::Legacy) continue;
      ++promoted;
      EXPECT_EQ(static_cast<int>(i), expected);
      EXPECT_EQ(r[i], Tier::Softened);
    }
    EXPECT_EQ(promoted, 1);
    for (std::size_t i = 0; i < c.size(); ++i) {
      // The loop does the caller's part between two allocations: a changed tier starts its dwell
      // anew, an unchanged one keeps it. The Legacy candidates still waiting therefore keep their
      // 1 s and stay eligible.
      if (r[i] != c[i].currentTier) c[i].secondsAtCurrentTier = 0.0f;
      c[i].currentTier = r[i];
    }
  }
  EXPECT_EQ(Allocated(c, 10.0f, 1.2f, 0.00027f)[2], Tier::Dormant);
}

TEST_F(BudgetAllocationTest, CostPredictionAndShortArrays) {
  // 1.0 + 1000 * 0.0001 = 1.1 ms. Without awake particles the fixed part is not charged either,
  // and Legacy or a tier value outside the enum costs 0.
  EXPECT_FLOAT_EQ(Budget::CandidateCostMs(1000, Tier::Full, 1.0f, 0.0001f), 1.1f);
  // The same 5000 particles would cost 0.5 + 1.0 = 1.5 ms at Full. The first row of the allocation
  // table rests on this 0.552 ms.
  EXPECT_FLOAT_EQ(Budget::CandidateCostMs(5000, Tier::Softened, 0.5f, 0.0002f), 0.552f);
  EXPECT_EQ(Budget::CandidateCostMs(0, Tier::Full, 1.0f, 0.0001f), 0.0f);
  EXPECT_EQ(Budget::CandidateCostMs(-5, Tier::Full, 1.0f, 0.0001f), 0.0f);
  EXPECT_EQ(Budget::CandidateCostMs(1000, Tier::Legacy, 1.0f, 0.0001f), 0.0f);
  EXPECT_EQ(Budget::CandidateCostMs(1000, static_cast<Tier>(4), 1.0f, 0.0001f), 0.0f);
  EXPECT_EQ(Budget::CandidateCostMs(1000, static_cast<Tier>(-1), 1.0f, 0.0001f), 0.0f);

  // The shortest of the arrays and the count bounds the work.
  const std::vector<Candidate> c = {Make(Tier::Legacy, 0), Make(Tier::Softened, 0), Make(Tier::Softened, 0)};
  // Two results for three candidates and a count of 3: the third candidate has no slot and must
  // not be written past the end.
  std::vector<Tier> results(2, Tier::Dormant);
  Budget::Allocate(c, 3, 10.0f, 0.0f, 0.0001f, results);
  EXPECT_EQ(results, (std::vector<Tier>{Tier::Legacy, Tier::Full}));
  // Refilled with Dormant, which neither of the next two calls may change: one has a count of 0,
  // the other a count of 3 but no candidates.
  results.assign(2, Tier::Dormant);
  Budget::Allocate(c, 0, 10.0f, 0.0f, 0.0001f, results);
  Budget::Allocate({}, 3, 10.0f, 0.0f, 0.0001f, results);
  EXPECT_EQ(results, (std::vector<Tier>{Tier::Dormant, Tier::Dormant}));
  // A long list of awake candidates grows the sort's index list.
  std::vector<Candidate> many(100, Make(Tier::Full, 1000));
  // Scores rise with the index, so the greedy order runs from the back of the list to the front.
  for (std::size_t i = 0; i < many.size(); ++i) many[i].score = static_cast<float>(i);
  // Each costs 0.1 ms at Full, so 1.05 ms pays for the ten highest scores, indices 90 to 99. The
  // remaining 0.05 ms covers one Softened candidate, index 89, but not a second, and the rest fall
  // to Legacy.
  const std::vector<Tier> r = Allocated(many, 1.05f, 0.0f, 0.0001f);
  for (std::size_t i = 0; i < many.size(); ++i)
    EXPECT_EQ(r[i], i >= 90 ? Tier::Full : (i == 89 ? Tier::Softened : Tier::Legacy)) << i;
}

using BudgetCostModelTest = BudgetStatics;

// The samples alternate between two points of one line, 0.4 ms at 1000 particles and 0.8 ms at
// 3000. The slope is 0.4 / 2000 = 0.0002 ms per particle and the intercept 0.4 - 0.2 = 0.2 ms. As
// both points lie exactly on the line, the fit gives these values however the samples are
// weighted.
TEST_F(BudgetCostModelTest, TheFitNeedsEightWeightedSamplesWithSpread) {
  for (int k = 1; k <= 9; ++k) {
    const bool odd = k % 2 == 1;
    Budget::SubmitSolveSample(odd ? 0.4f : 0.8f, odd ? 1000 : 3000, Tier::Full);
    // Up to and including the eighth sample the seeds are still reported unchanged; the ninth
    // brings the fitted values.
    if (k <= 8) {
      EXPECT_EQ(Budget::FixedOverheadMs(), Budget::SeedFixedOverheadMs) << k;
      EXPECT_EQ(Budget::MarginalCostPerParticleMs(), Budget::SeedMarginalCostPerParticleMs) << k;
    }
  }
  EXPECT_NEAR(Budget::MarginalCostPerParticleMs(), 0.0002f, 1e-5);
  EXPECT_NEAR(Budget::FixedOverheadMs(), 0.2f, 1e-5);
  // The ninth sample is an odd one, hence 0.4 ms.
  EXPECT_FLOAT_EQ(Budget::LastMeasuredSolveMs(), 0.4f);

  // Unusable samples move only the last measured time.
  const float fixed = Budget::FixedOverheadMs(), marginal = Budget::MarginalCostPerParticleMs();
  struct Sample {
    float ms;
    int particles;
    Tier tier;
  };
  // In turn: too few particles, a tier other than Full, a time of zero, a negative time, 15.01 ms
  // for 2000 particles, and a time that is not a number.
  for (const Sample& s : {Sample{9.0f, 499, Tier::Full}, Sample{9.0f, 5000, Tier::Softened},
                          Sample{0.0f, 5000, Tier::Full}, Sample{-1.0f, 5000, Tier::Full},
                          Sample{0.005f * 2000.0f + 5.01f, 2000, Tier::Full},
                          Sample{std::numeric_limits<float>::quiet_NaN(), 5000, Tier::Full}}) {
    // Twenty repeats, so that a sample wrongly let into the fit would pull the values visibly.
    for (int k = 0; k < 20; ++k) Budget::SubmitSolveSample(s.ms, s.particles, s.tier);
    EXPECT_EQ(Budget::FixedOverheadMs(), fixed);
    EXPECT_EQ(Budget::MarginalCostPerParticleMs(), marginal);
    // NaN compares unequal to itself, so the equality check below cannot be used for that sample.
    if (!std::isnan(s.ms)) {
      EXPECT_EQ(Budget::LastMeasuredSolveMs(), s.ms);
    }
  }
}

TEST_F(BudgetCostModelTest, WithoutSpreadTheModelKeepsItsSeed) {
  // All samples share one particle count, and a single abscissa determines no slope. Thirty of
  // them are far more than the count at which the fit takes over, so it is the missing spread that
  // keeps the seeds.
  for (int k = 0; k < 30; ++k) Budget::SubmitSolveSample(2.0f, 4000, Tier::Full);
  EXPECT_EQ(Budget::FixedOverheadMs(), Budget::SeedFixedOverheadMs);
  EXPECT_EQ(Budget::MarginalCostPerParticleMs(), Budget::SeedMarginalCostPerParticleMs);
}

// Whatever the samples, the learned values stay within their bounds.
TEST_F(BudgetCostModelTest, TheLearnedValuesStayWithinTheirBounds) {
  // Called after each sample rather than once at the end, so a value that leaves its bounds for
  // just one step is caught too.
  const auto inBounds = [] {
    EXPECT_GE(Budget::MarginalCostPerParticleMs(), Budget::MinMarginalCostPerParticleMs);
    EXPECT_LE(Budget::MarginalCostPerParticleMs(), Budget::MaxMarginalCostPerParticleMs);
    EXPECT_GE(Budget::FixedOverheadMs(), Budget::MinFixedOverheadMs);
    EXPECT_LE(Budget::FixedOverheadMs(), Budget::MaxFixedOverheadMs);
  };
  // A steep line (large slope, negative intercept), a falling line, random noise.
  for (int k = 0; k < 40; ++k) {
    // The line through (500, 0.001) and (100000, 504) has a slope of about 0.00507 ms per particle
    // and an intercept of about -2.5 ms; a negative overhead may never be reported. The statics
    // are not reset between the three loops, so the later samples meet a model already shaped by
    // the earlier ones.
    const int x = k % 2 ? 500 : 100000;
    Budget::SubmitSolveSample(k % 2 ? 0.001f : 504.0f, x, Tier::Full);
    inBounds();
  }
  for (int k = 0; k < 40; ++k) {
    // Here the larger count is the cheaper one, 7 ms at 500 particles against 0.01 ms at 60000,
    // which pulls the slope towards negative values.
    Budget::SubmitSolveSample(k % 2 ? 7.0f : 0.01f, k % 2 ? 500 : 60000, Tier::Full);
    inBounds();
  }
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same sequence on
  // each run. Particle counts range from 500 to 200499 and times from 0 to just under 10 ms.
  std::uint32_t seed = 12345;
  for (int k = 0; k < 500; ++k) {
    seed = seed * 1664525u + 1013904223u;
    const int x = 500 + static_cast<int>(seed % 200000u);
    seed = seed * 1664525u + 1013904223u;
    Budget::SubmitSolveSample(static_cast<float>(seed % 100000u) * 0.0001f, x, Tier::Full);
    inBounds();
  }
}

// ---------------------------------------------------------------------------
// On a runtime: settings, overrides, build slots, real solvers

class BudgetSceneTest : public damage_test::DamageTest {
 protected:
  BudgetSceneTest() {
    Budget::ResetStatics();
    // A build budget of 0 grants build claims in full and a memory cap of 0 means no cap, so
    // neither limit interferes until a test sets it.
    WriteSettings(R"("deformationBuildBudget": 0, "deformationBudgetMs": 10.0, "deformationMemoryCapMB": 0)");
  }
  ~BudgetSceneTest() override { Budget::ResetStatics(); }

  static VEXA_Settings* settings() { return VEXA_Settings::Instance(); }

  // A soft vehicle of one dented plate 2 m ahead of its root, at `position`.
  // `keepAwake` makes its islands stay awake once hit.
  VEXA_CarController* SoftVehicle(Vector3 position, bool keepAwake = false) {
    platform::Mesh* plate = Keep(platform::ProceduralMesh::Plane({1.0f, 1.0f}, 8));
    // The settle times are set inside the registered callback, so the two kinds of vehicle are
    // registered under separate names.
    const std::string name = keepAwake ? "BudgetAwakeVehicle" : "BudgetVehicle";
    vehicle_test::TestVehicleOptions options;
    // Without gravity the vehicles stay where they are spawned, which the distances and the
    // on-screen state in the ranks depend on.
    options.useGravity = false;
    options.damage = false;
    options.lamps = false;
    vehicle_test::RegisterTestVehicle(name, options, [plate, keepAwake](GameObject& root) {
      auto* damage = GameObject::Create("Damage", &root.transform())->AddComponent<VEXA_Damage>();
      AddPart(root, "Panel", plate, {0.0f, 1.0f, 2.0f});
      damage->softBodyDeformation = true;
      damage->wheelDamage = false;
      // Name and parent are those of the solver that the damage component creates itself. Adding
      // it by hand lets the build settings below be in place before the first step.
      Solver* solver = GameObject::Create("VEXA_DeformationSolver", &damage->transform())->AddComponent<Solver>();
      solver->islandsPerBuildStep = 0;
      solver->asyncIslandBuild = false;  // built in the first step, whatever the processors
      if (keepAwake) {
        // A thousand seconds outlast these tests by far; the longest runs for about 12 s of
        // simulated time.
        solver->settleTime = 1000.0f;
        solver->maxAwakeTime = 1000.0f;
      }
    });
    return vehicle_test::SpawnTestVehicle(name, position);
  }

  static Solver* SolverOf(VEXA_CarController* car) { return car->DeformationSolver().get(); }

  static void Crash(VEXA_CarController* car) {
    // The point is the centre of the panel added in SoftVehicle, so the two positions must be
    // changed together. The direct call also works right after spawning, since spawn protection
    // holds back collisions but not impacts passed in this way.
    car->Damage()->ApplyImpact(car->transform().TransformPoint({0.0f, 1.0f, 2.0f}), Vector3::down(), 15000.0f, true,
                               0);
  }

  // A main camera at the origin looking along +z, and a scene manager whose
  // player is `player` (none: no player) and that makes no vehicle the player
  // by itself.
  VEXA_SceneManager* SceneWithCamera(VEXA_CarController* player) {
    // Left at the origin without rotation, so vehicles at z = 20 are on screen and those at z =
    // -30 are behind the camera.
    GameObject* eye = GameObject::Create("Main Camera");
    eye->SetTag("MainCamera");
    camera_ = eye->AddComponent<platform::Camera>();
    VEXA_SceneManager* manager = VEXA_SceneManager::Instance();
    // Otherwise a newly spawned vehicle could become the player and with that be exempt from the
    // budget.
    manager->registerLastVehicleAsPlayer = false;
    manager->activePlayerVehicle = player;
    manager->activeMainCamera = camera_;
    return manager;
  }

  static std::string Reason(VEXA_CarController* car) { return Budget::GetTierReason(SolverOf(car)); }
  static Tier TierOf(VEXA_CarController* car) { return Budget::GetTier(SolverOf(car)); }

  platform::Camera* camera_ = nullptr;
};

TEST_F(BudgetSceneTest, SettingsAndOverrides) {
  EXPECT_TRUE(Budget::IsEnabled());
  EXPECT_FLOAT_EQ(Budget::EffectiveBudgetMs(), 10.0f);
  EXPECT_EQ(Budget::MemoryCapBytes(), 0);
  // An override of 0 is a real budget of nothing. Any negative value is stored as -1 and hands
  // control back to the settings.
  Budget::SetBudgetOverride(0.0f);
  EXPECT_EQ(Budget::EffectiveBudgetMs(), 0.0f);
  Budget::SetBudgetOverride(-3.0f);
  EXPECT_EQ(Budget::BudgetOverrideMs(), -1.0f);
  EXPECT_FLOAT_EQ(Budget::EffectiveBudgetMs(), 10.0f);
  Budget::SetEnabledOverride(false);
  EXPECT_FALSE(Budget::IsEnabled());
  EXPECT_EQ(Budget::EnabledOverride(), std::optional<bool>(false));
  Budget::SetEnabledOverride(std::nullopt);
  EXPECT_TRUE(Budget::IsEnabled());

  struct Cap {
    float megabytes;
    std::int64_t bytes;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // 1.5 * 1048576 = 1572864. Values too large for 64 bits saturate, because converting such a
  // float directly is undefined in C++. NaN gives 0, and 1e-7 MB is about a tenth of a byte and
  // truncates to 0, which reads as no cap.
  for (const Cap& c : {Cap{1.5f, 1572864}, Cap{0.0f, 0}, Cap{1.0e30f, std::numeric_limits<std::int64_t>::max()},
                       Cap{inf, std::numeric_limits<std::int64_t>::max()},
                       Cap{std::numeric_limits<float>::quiet_NaN(), 0}, Cap{1.0e-7f, 0}}) {
    Budget::SetMemoryCapOverride(c.megabytes);
    EXPECT_EQ(Budget::MemoryCapBytes(), c.bytes) << c.megabytes;
  }
  Budget::SetMemoryCapOverride(-2.0f);
  EXPECT_EQ(Budget::MemoryCapOverrideMB(), -1.0f);
  settings()->deformationMemoryCapMB = 2.0f;
  EXPECT_EQ(Budget::MemoryCapBytes(), 2 * 1024 * 1024);
  // The value from the settings passes through the same guard as the override.
  settings()->deformationMemoryCapMB = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(Budget::MemoryCapBytes(), 0);
}

TEST_F(BudgetSceneTest, BuildSlotsGoFirstComeFirstServedAndRefillEachStep) {
  settings()->deformationBuildBudget = 5;
  Steps(1);
  // Of five slots the first claim takes 3, the second gets the remaining 2 instead of being
  // refused, and the third gets nothing.
  EXPECT_EQ(Budget::TryClaimBuildSlots(3), 3);
  EXPECT_EQ(Budget::TryClaimBuildSlots(3), 2);
  EXPECT_EQ(Budget::TryClaimBuildSlots(1), 0);
  EXPECT_EQ(Budget::TryClaimBuildSlots(0), 0);
  Steps(1);
  EXPECT_EQ(Budget::TryClaimBuildSlots(4), 4);
  EXPECT_EQ(Budget::TryClaimBuildSlots(-2), 0);
  // Takes effect without a step in between: one slot of the old budget is left, yet the claim for
  // 100 is granted in full.
  settings()->deformationBuildBudget = 0;
  EXPECT_EQ(Budget::TryClaimBuildSlots(100), 100);
}

// Without a scene manager every vehicle is on screen at distance 0, so
// newcomers share rank 1; the scene is searched again only a second later.
TEST_F(BudgetSceneTest, RanksAndTheOncePerSecondSceneManagerSearch) {
  VEXA_CarController* front = SoftVehicle({0.0f, 0.0f, 20.0f});
  VEXA_CarController* back = SoftVehicle({0.0f, 0.0f, -30.0f});
  Steps(2);
  ASSERT_EQ(Budget::RegisteredCount(), 2);
  EXPECT_EQ(Reason(front), "rank 1 of 2, on screen");
  EXPECT_EQ(Reason(back), "rank 1 of 2, on screen");
  EXPECT_EQ(Budget::TierCount(Tier::Full), 2);
  EXPECT_EQ(Budget::TrackedTierEntryCount(), 2);

  SceneWithCamera(nullptr);
  // A step lasts 0.02 s. The search in the first steps found no manager, and that result still
  // holds after 0.8 s; the 15 steps that follow take the wait past one second.
  Steps(40);  // 0.8 s: the last search found none
  EXPECT_EQ(Reason(back), "rank 1 of 2, on screen");
  Steps(15);
  EXPECT_EQ(Reason(front), "rank 1 of 2, on screen");
  EXPECT_EQ(Reason(back), "rank 2 of 2, off screen");
}

// The player never gives way; the others are demoted; a repairing vehicle is
// floored at Softened.
TEST_F(BudgetSceneTest, ThePlayerStaysFullAndARepairIsFlooredAtSoftened) {
  // The player is assigned after spawning, since the vehicle does not exist yet when the manager
  // is set up.
  VEXA_SceneManager* manager = SceneWithCamera(nullptr);
  VEXA_CarController* player = SoftVehicle({0.0f, 0.0f, 20.0f}, true);
  VEXA_CarController* other = SoftVehicle({5.0f, 0.0f, 20.0f});
  VEXA_CarController* repairing = SoftVehicle({-5.0f, 0.0f, 20.0f});
  manager->activePlayerVehicle = player;
  Steps(2);
  // The seed overhead of 1.2 ms alone exceeds 0.5 ms, so the awake player overruns the budget and
  // nothing is left for the other two.
  Budget::SetBudgetOverride(0.5f);
  Crash(player);
  Crash(other);
  Crash(repairing);
  SolverOf(repairing)->BeginRepair();
  Steps(1);
  EXPECT_EQ(TierOf(player), Tier::Full);
  EXPECT_EQ(Reason(player), "player vehicle \u2014 never degraded");
  EXPECT_TRUE(Budget::ExemptCostExceedsBudget());
  EXPECT_EQ(TierOf(other), Tier::Legacy);
  EXPECT_EQ(SolverOf(other)->CurrentTier(), Tier::Legacy);
  EXPECT_EQ(TierOf(repairing), Tier::Softened);
  EXPECT_EQ(Reason(repairing), "repair in flight \u2014 floored at softened");
  EXPECT_EQ(Budget::TierCount(Tier::Full), 1);
  EXPECT_EQ(Budget::TierCount(Tier::Softened), 1);
  EXPECT_EQ(Budget::TierCount(Tier::Legacy), 1);
  EXPECT_GT(Budget::AwakeParticleCount(), 0);
  EXPECT_GT(Budget::AwakeIslandCount(), 0);

  // Disabled: stored tiers stay, the solvers read Full.
  Budget::SetEnabledOverride(false);
  // No recompute has run since the override, so the change must show in the reason and in the
  // solver's own tier at once.
  EXPECT_EQ(Reason(other), "budget disabled");
  EXPECT_EQ(SolverOf(other)->CurrentTier(), Tier::Full);
  Budget::SetEnabledOverride(std::nullopt);

  // Deregistered and destroyed solvers.
  SolverOf(other)->SetEnabled(false);
  // An unregistered solver reads as Full, so leaving the budget never leaves a vehicle degraded.
  EXPECT_EQ(Reason(other), "not registered");
  EXPECT_EQ(Budget::GetTier(SolverOf(other)), Tier::Full);
  EXPECT_EQ(Budget::RegisteredCount(), 2);
  platform::Destroy(SolverOf(repairing));
  // Destroy takes effect during the step, not in the call. The recompute must then leave no tier
  // entry behind for the destroyed solver.
  Steps(1);
  Budget::RecomputeNow();
  EXPECT_EQ(Budget::RegisteredCount(), 1);
  EXPECT_EQ(Budget::TrackedTierEntryCount(), 1);
  // Registering a solver a second time adds no second entry.
  Budget::Register(SolverOf(player));
  EXPECT_EQ(Budget::RegisteredCount(), 1);
}

// Over the cap, long-idle off-screen vehicles are released to Dormant (those
// without frozen islands first) until the total fits; they return one per
// second once their former memory fits under 75 % of the cap.
TEST_F(BudgetSceneTest, TheMemoryPassReleasesAndReturnsVehicles) {
  VEXA_SceneManager* manager = SceneWithCamera(nullptr);
  VEXA_CarController* player = SoftVehicle({0.0f, 0.0f, 20.0f}, true);
  VEXA_CarController* onScreen = SoftVehicle({5.0f, 0.0f, 20.0f});
  VEXA_CarController* a = SoftVehicle({0.0f, 0.0f, -30.0f});  // detached panel, waits longer
  VEXA_CarController* b = SoftVehicle({10.0f, 0.0f, -30.0f});
  manager->activePlayerVehicle = player;
  Steps(2);
  Budget::SetBudgetOverride(1.0f);  // the awake player alone fills it: no idle climb
  Crash(player);
  Crash(onScreen);
  Crash(a);
  Steps(3);
  GameObject& panel = a->Damage()->meshFilters[0]->gameObject();
  // Raises the detach event directly, which freezes the panel's island without having to break a
  // joint.
  VEXA_Events::Event_OnVEXAPartDetached(a, panel.AddComponent<VEXA_DetachablePart>());
  ASSERT_EQ(SolverOf(a)->FrozenIslandCount(), 1);
  // Hit later than a on purpose: b has spent less time at Legacy, so its being released first can
  // come just from having no frozen islands.
  Crash(b);
  Steps(1);
  for (VEXA_CarController* car : {onScreen, a, b}) ASSERT_EQ(TierOf(car), Tier::Legacy);
  // All four vehicles carry the same plate, so x serves as the unit for the totals and caps below.
  // The caps are set at half units, 3.5 and 1.5, which keeps rounding to a float of megabytes from
  // deciding a comparison.
  const std::int64_t x = SolverOf(b)->EstimatedIslandBytes();
  ASSERT_GT(x, 0);
  const auto capOf = [](double bytes) { Budget::SetMemoryCapOverride(static_cast<float>(bytes / 1048576.0)); };

  // A cap of 3.5 islands against 4: nothing goes before 5 s at Legacy.
  capOf(3.5 * static_cast<double>(x));
  Steps(240);  // 4.8 s
  EXPECT_EQ(TierOf(a), Tier::Legacy);
  EXPECT_EQ(TierOf(b), Tier::Legacy);
  EXPECT_EQ(Budget::TotalIslandBytes(), 4 * x);
  // Both past 5 s when the total exceeds the cap again.
  Budget::SetMemoryCapOverride(0.0f);
  Steps(20);
  EXPECT_EQ(TierOf(a), Tier::Legacy);
  capOf(3.5 * static_cast<double>(x));
  Steps(1);
  EXPECT_EQ(TierOf(b), Tier::Dormant) << "no frozen islands: released first";
  EXPECT_EQ(Reason(b), "memory cap \u2014 islands released");
  EXPECT_EQ(TierOf(a), Tier::Legacy) << "the total fits once b is released";
  EXPECT_FALSE(SolverOf(b)->IslandsBuilt());
  EXPECT_EQ(Budget::TotalIslandBytes(), 3 * x);
  EXPECT_FALSE(Budget::OverMemoryCapWithNothingToRelease());
  EXPECT_EQ(Budget::TierCount(Tier::Dormant), 1);

  // Below two islands: a goes too; the player and the on-screen one never do.
  capOf(1.5 * static_cast<double>(x));
  Steps(2);
  EXPECT_EQ(TierOf(a), Tier::Dormant);
  EXPECT_EQ(TierOf(onScreen), Tier::Legacy);
  EXPECT_EQ(TierOf(player), Tier::Full);
  EXPECT_TRUE(Budget::OverMemoryCapWithNothingToRelease());
  EXPECT_EQ(Budget::TotalIslandBytes(), 2 * x);
  // A return would need 3x, while 75 % of the cap is 0.75 * 1.5x = 1.125x.
  Steps(260);  // Dormant 5 s, but 2 + 1 islands do not fit under 75 % of the cap
  EXPECT_EQ(TierOf(b), Tier::Dormant);
  EXPECT_FALSE(SolverOf(b)->IslandsBuilt()) << "a Dormant solver builds nothing";

  // No cap: b (Dormant longer) returns, a one second later, each rebuilding.
  Budget::SetMemoryCapOverride(0.0f);
  Steps(1);
  EXPECT_EQ(TierOf(b), Tier::Legacy);
  // Three ranks for four vehicles, because the player is not ranked.
  EXPECT_EQ(Reason(b), "rank 3 of 3, off screen");  // a is nearer the camera
  EXPECT_EQ(TierOf(a), Tier::Dormant);
  EXPECT_FALSE(Budget::OverMemoryCapWithNothingToRelease());
  Steps(3);
  EXPECT_TRUE(SolverOf(b)->IslandsBuilt());
  // With the steps since b returned this makes 47, or 0.94 s, so a must still wait; four more
  // steps pass the one-second mark.
  Steps(44);
  EXPECT_EQ(TierOf(a), Tier::Dormant);
  Steps(4);
  EXPECT_EQ(TierOf(a), Tier::Legacy);

  Budget::SetEnabledOverride(false);
  Budget::RecomputeNow();
  EXPECT_EQ(Budget::TotalIslandBytes(), 0);
}

// Reset once per runtime: a second scene load keeps the statics, a new
// runtime starts from the initial values.
TEST(BudgetResetTest, ANewRuntimeStartsFreshASecondSceneLoadKeepsTheState) {
  {
    // This test uses no fixture that resets the statics, so the fresh values further down must
    // come from the change of runtime. The inner scope ends the first runtime before the second is
    // constructed.
    platform::Runtime rt;
    platform::SceneManager::RegisterScene("BudgetOne", "Scenes/BudgetOne", [](platform::Scene&) {});
    platform::SceneManager::LoadScene("BudgetOne");
    rt.Frame();
    Budget::SetBudgetOverride(3.0f);
    Budget::SetMemoryCapOverride(7.0f);
    Budget::SetEnabledOverride(true);
    // Twelve samples on the line used in the cost model test, enough to replace the seeds, so the
    // overhead of 0.2 ms proves that learned state survives the second load.
    for (int k = 0; k < 12; ++k) Budget::SubmitSolveSample(k % 2 ? 0.4f : 0.8f, k % 2 ? 1000 : 3000, Tier::Full);
    platform::SceneManager::LoadScene("BudgetOne");
    rt.Frame();
    EXPECT_EQ(Budget::BudgetOverrideMs(), 3.0f);
    EXPECT_EQ(Budget::MemoryCapOverrideMB(), 7.0f);
    EXPECT_EQ(Budget::EnabledOverride(), std::optional<bool>(true));
    EXPECT_NEAR(Budget::FixedOverheadMs(), 0.2f, 1e-5);
  }
  // No frame is run and no scene loaded here: the initial values must be in place as soon as the
  // runtime exists.
  platform::Runtime rt;
  EXPECT_EQ(Budget::BudgetOverrideMs(), -1.0f);
  EXPECT_EQ(Budget::MemoryCapOverrideMB(), -1.0f);
  EXPECT_FALSE(Budget::EnabledOverride().has_value());
  // Written as numbers rather than through the seed constants, so a changed seed fails here and
  // has to be adjusted deliberately.
  EXPECT_EQ(Budget::FixedOverheadMs(), 1.2f);
  EXPECT_EQ(Budget::MarginalCostPerParticleMs(), 0.00027f);
  EXPECT_EQ(Budget::LastMeasuredSolveMs(), 0.0f);
  EXPECT_EQ(Budget::RegisteredCount(), 0);
  EXPECT_EQ(Budget::TierCount(Tier::Full), 0);
}

}  // namespace
