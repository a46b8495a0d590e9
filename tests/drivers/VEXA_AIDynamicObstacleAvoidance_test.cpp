// The AI's obstacle avoidance: the reaction distance, the obstacle analysis
// by bounds sampling, the risk assessment and the published suggestions, the
// obstacle pool from the sphere query, the update cadence, the warning of an
// empty layer mask, and the AI demo car steering and braking for a crate on
// its route.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoAICar.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/drivers/VEXA_AIBrakeZone.h"
#include "vexa/drivers/VEXA_AIDynamicObstacleAvoidance.h"
#include "vexa/drivers/VEXA_AIWaypointsContainer.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/core/vehicle_test_support.h"
#include "tests/drivers/ai_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;
using Avoidance = VEXA_AIDynamicObstacleAvoidance;

// The avoidance takes its layers as a bit mask, while a crate takes a layer index, so both forms
// are kept together: index 12 is bit 12, mask value 4096.
constexpr int kObstacleLayer = 12;
constexpr std::int32_t kObstacleMask = std::int32_t{1} << kObstacleLayer;

// Shared fixture. Spawn must run first, because Drive and Position go through car_. Most tests
// then call RefreshObstaclePool, AnalyzeObstacle or UpdateAvoidance directly instead of stepping
// physics, so the car stays at its spawn point and the expected numbers follow from the crate
// positions alone.
class AvoidanceTest : public core_test::VehicleTest {
 protected:
  // Spawn looks the car up by its template name, so the template has to be registered before a
  // test body runs.
  void SetUp() override { VEXA_DemoAICar::Register(); }

  // The AI demo car at the origin heading +z, its body floating (no gravity,
  // no ground) unless `kinematic`; the avoidance sees the obstacle layer.
  Avoidance& Spawn(bool kinematic = false, Vector3 at = {0.0f, 0.5f, 0.0f}) {
    car_ = VEXA_DemoCar::Spawn(VEXA_DemoAICar::TemplateName, at, Quaternion::identity());
    // With gravity off and no ground, the body keeps its height and the velocity a test gives it.
    car_->Rigid()->SetUseGravity(false);
    if (kinematic) car_->Rigid()->SetIsKinematic(true);
    avoidance_ = car_->GetComponentInChildren<Avoidance>();
    // Set after the spawn, when the component has already woken with its template's mask. A test
    // that needs the state at wake therefore spawns the car itself.
    avoidance_->dynamicObstacleLayers = kObstacleMask;
    return *avoidance_;
  }
  void Drive(Vector3 velocity) { car_->Rigid()->SetVelocity(velocity); }
  Vector3 Position() const { return car_->transform().position(); }

  // A static box, on the obstacle layer unless told otherwise.
  static platform::BoxCollider& Crate(Vector3 center, Vector3 size = {1.0f, 1.0f, 1.0f},
                                      int layer = kObstacleLayer, bool trigger = false) {
    GameObject* object = GameObject::Create("Crate");
    object->SetLayer(layer);
    object->transform().SetPosition(center);
    auto* box = object->AddComponent<platform::BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(trigger);
    return *box;
  }

  // Both pointers refer to the car spawned last. Another Spawn overwrites them without destroying
  // that car, so tests that spawn in a loop destroy it at the end of each round; otherwise two
  // cars would stand on the same spot.
  VEXA_CarController* car_ = nullptr;
  Avoidance* avoidance_ = nullptr;
};

// ---------------------------------------------------------------------------
// Reaction distance and the speed floor

TEST_F(AvoidanceTest, ReactionDistanceGrowsWithSpeedBetweenTheEmergencyDistanceAndTheRadius) {
  // The rows at 0 and 1 m/s pin the lower limit of 2 m, those at 10 and 30 m/s the upper limit of
  // 10 m. In between the distance grows faster than the speed: doubling 2 m/s to 4 m/s takes it
  // from 3.2 m to 8.8 m.
  const struct {
    float speed;
    float distance;
  } cases[] = {{10.0f, 10.0f}, {2.0f, 3.2f}, {0.0f, 2.0f}, {1.0f, 2.0f}, {4.0f, 8.8f}, {30.0f, 10.0f}};
  Avoidance& avoidance = Spawn();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    EXPECT_NEAR(avoidance.ReactionDistance(c.speed), c.distance, 1e-5f);
  }
}

TEST_F(AvoidanceTest, BelowTheSpeedFloorNothingIsSuggested) {
  Avoidance& avoidance = Spawn();
  Crate({0.0f, 0.5f, 2.0f});
  Drive({0.0f, 0.0f, 0.4f});
  // The pool is filled regardless of speed; the floor acts in UpdateAvoidance. Asserting one entry
  // here shows that the zeros below come from the floor and not from an empty pool.
  avoidance.RefreshObstaclePool();
  ASSERT_EQ(avoidance.possibleObstacles.size(), 1u);
  // Values other than zero are planted so that the zeros below prove the update clears old
  // suggestions, not merely that it leaves them alone.
  avoidance.steerInput = avoidance.brakeInput = 0.5f;
  avoidance.UpdateAvoidance();
  EXPECT_EQ(avoidance.steerInput, 0.0f);
  EXPECT_EQ(avoidance.brakeInput, 0.0f);
  EXPECT_TRUE(avoidance.risks.empty());

  Drive({0.0f, 0.0f, 5.0f});  // the same crate at speed
  avoidance.UpdateAvoidance();
  EXPECT_FALSE(avoidance.risks.empty());
  EXPECT_GT(avoidance.brakeInput, 0.0f);

  // Without a floor a standing vehicle is assessed too: no division by its
  // zero speed, and a crate in its footprint brakes it fully.
  Crate({0.0f, 0.5f, 1.0f});
  avoidance.RefreshObstaclePool();
  avoidance.minSpeedThreshold = 0.0f;
  Drive(Vector3::zero());
  avoidance.UpdateAvoidance();
  ASSERT_FALSE(avoidance.risks.empty());
  // Exact equality relies on maxBrakeInput at its default. Another test sets it to 0.8 and sees
  // the emergency brake scaled by that factor.
  EXPECT_EQ(avoidance.brakeInput, avoidance.highestRisk.collisionRisk);
}

// ---------------------------------------------------------------------------
// Obstacle analysis

TEST_F(AvoidanceTest, AParkedObstacleStraightAheadBrakesByProximityAndAlignment) {
  Avoidance& avoidance = Spawn();
  const platform::BoxCollider& ahead = Crate({0.0f, 0.5f, 5.5f});  // front face 5 m ahead
  // The distance counts to the near face, 5.5 - 0.5 = 5 m, not to the centre. With the box dead
  // ahead, alignment takes nothing off and the intensity is 1 - 5 / 10 = 0.5.
  const Avoidance::ObstacleAnalysis analysis = avoidance.AnalyzeObstacle(ahead, Position(), 10.0f);
  ASSERT_TRUE(analysis.isValid);
  EXPECT_NEAR(analysis.distance, 5.0f, 1e-4f);
  EXPECT_NEAR(analysis.brakeIntensity, 0.5f, 1e-4f);
  EXPECT_FALSE(avoidance.threatPoints.empty());

  // Inside the emergency distance, its nearest corner at 80 degrees off the
  // forward direction; the box runs on ahead, into the sampled cone.
  const Vector3 corner(1.5f * 0.984808f, 0.0f, 1.5f * 0.173648f);
  const Vector3 far(3.0f, 1.0f, 6.0f);
  const platform::BoxCollider& close = Crate((corner + far) * 0.5f, far - corner);
  // Proximity gives 1 - 1.5 / 10 = 0.85, and the poor alignment would leave less than 0.1 of
  // brake. Inside the 2 m emergency distance a floor of 0.8 replaces that.
  const Avoidance::ObstacleAnalysis near = avoidance.AnalyzeObstacle(close, Position(), 10.0f);
  ASSERT_TRUE(near.isValid);
  EXPECT_NEAR(near.distance, 1.5f, 1e-4f);
  EXPECT_NEAR(near.brakeIntensity, 0.8f, 1e-4f) << "0.85 x 0.11 raised to 0.8";

  // Beyond the reaction distance.
  EXPECT_FALSE(avoidance.AnalyzeObstacle(ahead, Position(), 4.0f).isValid);
}

TEST_F(AvoidanceTest, AnObstacleOnlyToTheSideIsNotAnalysedButStillCountsAsARisk) {
  Avoidance& avoidance = Spawn();
  GameObject& beside = Crate({1.8f, 0.5f, 0.0f}).gameObject();  // spans x 1.3 .. 2.3, level with the car
  EXPECT_FALSE(avoidance.AnalyzeObstacle(*beside.GetComponent<platform::Collider>(), Position(), 10.0f).isValid);
  // Added by hand, because a pool refresh keeps obstacles ahead of the car and would leave this
  // one out.
  avoidance.AddObstacle(&beside);
  Drive({0.0f, 0.0f, 10.0f});
  avoidance.UpdateAvoidance();
  ASSERT_EQ(avoidance.risks.size(), 1u);
  EXPECT_GT(avoidance.risks[0].collisionRisk, avoidance.riskThreshold);
  // The steer is derived from the analysis, which found nothing valid here, so a risk on its own
  // does not turn the wheel.
  EXPECT_EQ(avoidance.steerInput, 0.0f);
}

// The side is chosen in two stages: away from the threat points first, then reversed if the free
// distance there is less than half of that on the other side. A wall centred at -2.5 has its face
// at -2, and 2 m is below half of 10 m, so the choice flips. At -6.5 the face is at -6, and 6 m is
// above 5 m, so it stays.
TEST_F(AvoidanceTest, ThreatPointsOnOneSideSteerToTheOtherUnlessItIsMuchNarrower) {
  const struct {
    float crateX;  // centre of the crate ahead
    float wallX;   // 0: no wall; else a wall along the car at this x
    float sign;    // of the steer
  } cases[] = {
      {1.0f, 0.0f, -1.0f},   // threat to the right: steer left
      {-1.0f, 0.0f, 1.0f},   // threat to the left: steer right
      {1.0f, -2.5f, 1.0f},   // left clear 2 m against 10 m on the right: right after all
      {1.0f, -6.5f, -1.0f},  // left clear 6 m: more than half of the right, still left
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "crate " << c.crateX << " wall " << c.wallX);
    Avoidance& avoidance = Spawn();
    const platform::BoxCollider& crate = Crate({c.crateX, 0.5f, 6.0f});
    GameObject* wall = c.wallX != 0.0f ? &Crate({c.wallX, 0.5f, 0.0f}, {1.0f, 1.0f, 20.0f}).gameObject() : nullptr;
    const Avoidance::ObstacleAnalysis analysis = avoidance.AnalyzeObstacle(crate, Position(), 10.0f);
    ASSERT_TRUE(analysis.isValid);
    const float steer = avoidance.SteerFromAnalysis(analysis, 10.0f);
    // Multiplying by the expected sign lets one comparison serve both directions, and it also
    // fails on a steer of exactly zero.
    EXPECT_GT(steer * c.sign, 0.0f) << steer;
    EXPECT_NEAR(analysis.avoidanceDirection.x, c.sign, 1e-5f);
    // Destroyed at once rather than at the end of a frame, since no frame runs before the next
    // round puts its car and crate in the same place.
    platform::DestroyImmediate(&crate.gameObject());
    if (wall != nullptr) platform::DestroyImmediate(wall);
    platform::DestroyImmediate(&car_->gameObject());
  }
}

// ---------------------------------------------------------------------------
// Risk and the published suggestions

TEST_F(AvoidanceTest, ARiskAtOrBelowTheThresholdLeavesBothSuggestionsAtZero) {
  Avoidance& avoidance = Spawn();
  // The offset of 0.6 m gives the crate a side. Without a steer in the first update, the zero in
  // the second would prove nothing.
  GameObject& ahead = Crate({0.6f, 0.5f, 6.0f}).gameObject();
  avoidance.AddObstacle(&ahead);
  Drive({0.0f, 0.0f, 10.0f});
  avoidance.UpdateAvoidance();
  ASSERT_FALSE(avoidance.risks.empty());
  ASSERT_NE(avoidance.steerInput, 0.0f) << "a steer to hold back";

  // Risks are clamped to 1 and must exceed the threshold to be listed, so 1 shuts out even the
  // highest. The second update must also reset highestRisk, which the first one had filled.
  avoidance.riskThreshold = 1.0f;  // no risk exceeds it
  avoidance.UpdateAvoidance();
  EXPECT_TRUE(avoidance.risks.empty());
  EXPECT_EQ(avoidance.steerInput, 0.0f);
  EXPECT_EQ(avoidance.brakeInput, 0.0f);
  EXPECT_EQ(avoidance.highestRisk.collisionRisk, 0.0f);
}

// The crates mirror each other about the car's axis, so their risks are equal to the last bit and
// the listing order alone decides. Running both orders rules out a fixed preference for one side.
TEST_F(AvoidanceTest, OfTwoEqualHighestRisksTheFirstListedWins) {
  Avoidance& avoidance = Spawn();
  GameObject& right = Crate({1.0f, 0.5f, 6.0f}).gameObject();
  GameObject& left = Crate({-1.0f, 0.5f, 6.0f}).gameObject();
  Drive({0.0f, 0.0f, 10.0f});
  for (GameObject* first : {&right, &left}) {
    SCOPED_TRACE(first == &right ? "right first" : "left first");
    avoidance.possibleObstacles.clear();
    avoidance.AddObstacle(first);
    avoidance.AddObstacle(first == &right ? &left : &right);
    avoidance.UpdateAvoidance();
    ASSERT_EQ(avoidance.risks.size(), 2u);
    ASSERT_EQ(avoidance.risks[0].collisionRisk, avoidance.risks[1].collisionRisk);
    EXPECT_EQ(avoidance.highestRisk.collisionPoint, avoidance.risks[0].collisionPoint);
    // A positive product means that both x values have the same sign, so the winning collision
    // point lies on the side of the crate listed first.
    EXPECT_GT(avoidance.highestRisk.collisionPoint.x * first->transform().position().x, 0.0f);
  }
}

// The time to collision is the distance to the crate's centre divided by the speed. At 10 m/s the
// limit is 2 / 10 = 0.2 s: a crate at 1.9 m gives 0.19 s and brakes by the full risk, one at 3 m
// gives 0.3 s and brakes by 0.3 times urgency times risk. maxBrakeInput scales both cases.
TEST_F(AvoidanceTest, TheBrakeIsTheFullRiskWhenTheCollisionIsCloserThanTheEmergencyDistance) {
  const struct {
    float crateZ;
    bool emergency;  // time to collision below emergencyBrakeDistance / speed
  } cases[] = {{1.5f, true}, {1.9f, true}, {3.0f, false}, {6.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.crateZ);
    Avoidance& avoidance = Spawn();
    avoidance.maxBrakeInput = 0.8f;
    GameObject& crate = Crate({0.0f, 0.5f, c.crateZ}).gameObject();
    avoidance.AddObstacle(&crate);
    Drive({0.0f, 0.0f, 10.0f});
    avoidance.UpdateAvoidance();
    ASSERT_EQ(avoidance.risks.size(), 1u);
    const Avoidance::RiskAssessment& risk = avoidance.highestRisk;
    EXPECT_NEAR(risk.timeToCollision, c.crateZ / 10.0f, 1e-5f);
    EXPECT_EQ(risk.timeToCollision < avoidance.emergencyBrakeDistance / 10.0f, c.emergency);
    const float expected = c.emergency ? risk.collisionRisk * 0.8f : 0.3f * risk.avoidanceUrgency * risk.collisionRisk * 0.8f;
    EXPECT_NEAR(avoidance.brakeInput, expected, 1e-6f);
    EXPECT_GT(avoidance.brakeInput, 0.0f);
    platform::DestroyImmediate(&crate);
    platform::DestroyImmediate(&car_->gameObject());
  }
}

TEST_F(AvoidanceTest, ASeparatingObstacleHasNoTimeToCollisionAndAMovingOneIsPredictedAhead) {
  Avoidance& avoidance = Spawn();
  GameObject& crate = Crate({0.0f, 0.5f, 6.0f}).gameObject();
  auto* body = crate.AddComponent<platform::Rigidbody>();
  body->SetUseGravity(false);
  // The gap opens at 5 m/s, so the two do not meet and the time is the largest float instead of a
  // negative number.
  body->SetVelocity({0.0f, 0.0f, 15.0f});  // faster than the car, away from it
  Drive({0.0f, 0.0f, 10.0f});
  const Avoidance::RiskAssessment risk =
      avoidance.AssessRisk(*crate.GetComponent<platform::Collider>(), 10.0f, Position() + Vector3(0, 0, 10));
  EXPECT_EQ(risk.timeToCollision, std::numeric_limits<float>::max());
  // Both are taken one second ahead: the car at 10, as passed in, and the crate at 6 + 15 = 21.
  // The collision point is their midpoint, 15.5.
  EXPECT_NEAR(risk.collisionPoint.z, (10.0f + 21.0f) / 2.0f, 1e-4f);
  EXPECT_NEAR(risk.avoidanceUrgency, 0.0f, 1e-30f);
}

TEST_F(AvoidanceTest, IntersectionRiskAndUrgencyByTheirCases) {
  using Box = Avoidance::Box;
  const Box vehicle{{-1, 0, -1}, {1, 2, 1}};  // volume 8
  // Overlapping boxes start at 0.7. The shared volume of 1 x 2 x 1 = 2 is a quarter of the
  // vehicle's 8 and adds 0.3 x 0.25; the speed of 10 m/s adds 0.1.
  EXPECT_NEAR(Avoidance::IntersectionRisk(vehicle, {{0, 0, 0}, {1, 2, 1}}, 10.0f), 0.7f + 0.3f * 0.25f + 0.1f, 1e-6f);
  EXPECT_NEAR(Avoidance::IntersectionRisk(vehicle, vehicle, 40.0f), 1.0f, 1e-6f) << "clamped";
  // Apart: 0.8 (1 - dist / reach), reach half the two diagonals.
  const float diagonal = std::sqrt(12.0f);
  // The centres are 3 m apart. Each box has a diagonal of sqrt(12), about 3.46, so the reach is
  // 3.46 too and the risk about 0.8 x 0.134 = 0.107. In the next case the centres are 10 m apart,
  // beyond the reach, which gives exactly zero.
  EXPECT_NEAR(Avoidance::IntersectionRisk(vehicle, {{2, 0, -1}, {4, 2, 1}}, 0.0f), 0.8f * (1.0f - 3.0f / diagonal),
              1e-6f);
  EXPECT_EQ(Avoidance::IntersectionRisk(vehicle, {{9, 0, -1}, {11, 2, 1}}, 0.0f), 0.0f);

  // A risk of 0.01 yields no urgency at all. For 0.5, both 0.5 s and 2 s give 0.75, one and a half
  // times the risk; the same factor would take 0.8 to 1.2, but the result stops at 1. A collision
  // 100 s off leaves a tenth of the risk.
  const struct {
    float risk, tau, speed, urgency;
  } cases[] = {{0.01f, 0.5f, 10.0f, 0.0f},   {0.5f, 0.5f, 10.0f, 0.75f},        {0.8f, 0.0f, 10.0f, 1.0f},
               {0.5f, 2.0f, 10.0f, 0.75f},  {0.5f, 10.0f, 0.0f, 0.25f},        {0.5f, 100.0f, 40.0f, 0.05f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.risk << " " << c.tau << " " << c.speed);
    EXPECT_NEAR(Avoidance::Urgency(c.risk, c.tau, c.speed), c.urgency, 1e-6f);
  }
}

TEST_F(AvoidanceTest, WithoutAPathTheVehicleIsPredictedAlongItsVelocity) {
  Avoidance& avoidance = Spawn();
  Drive({3.0f, 0.0f, 4.0f});
  // The prediction looks one second ahead, so from x and z of zero the position equals the
  // velocity: 3 and 4.
  const Vector3 predicted = avoidance.PredictAgentPosition();
  EXPECT_NEAR(predicted.x, 3.0f, 1e-5f);
  EXPECT_NEAR(predicted.z, 4.0f, 1e-5f);
}

// ---------------------------------------------------------------------------
// The obstacle pool

TEST_F(AvoidanceTest, ThePoolListsOnlyNonTriggerCollidersAheadThatAreNotTheVehicles) {
  Avoidance& avoidance = Spawn();
  // With all layers visible, the mask can no longer keep the car's own colliders out; the pool has
  // to recognise them itself.
  avoidance.dynamicObstacleLayers = platform::LayerMask::Everything();  // the vehicle's own layer too
  GameObject& ahead = Crate({0.0f, 0.5f, 5.0f}, {1, 1, 1}, 0).gameObject();
  Crate({2.0f, 0.5f, 5.0f}, {1, 1, 1}, 0, true);          // a trigger
  Crate({0.0f, 0.5f, -5.0f}, {1, 1, 1}, 0);               // behind
  Crate({5.0f, 0.5f, 1.0f}, {1, 1, 1}, 0);                // beside: forward . direction 0.196
  avoidance.RefreshObstaclePool();
  ASSERT_EQ(avoidance.possibleObstacles.size(), 1u);
  EXPECT_EQ(avoidance.possibleObstacles[0].get(), &ahead);

  // Adding by hand: none, a duplicate, a trigger and the vehicle are refused.
  GameObject& trigger = Crate({0.0f, 0.5f, 7.0f}, {1, 1, 1}, 0, true).gameObject();
  avoidance.AddObstacle(nullptr);
  avoidance.AddObstacle(&ahead);
  avoidance.AddObstacle(&trigger);
  // The car's root and the object that carries the avoidance are both tried, since either one
  // belongs to the vehicle.
  avoidance.AddObstacle(&car_->gameObject());
  avoidance.AddObstacle(&avoidance.gameObject());
  EXPECT_EQ(avoidance.possibleObstacles.size(), 1u);
  avoidance.RemoveObstacle(&ahead);
  EXPECT_TRUE(avoidance.possibleObstacles.empty());
}

// A full buffer may have cut the result short, so it must grow until the hits fit: 40 do not fit
// in 32 but do in 64. The grid spans x -3.5 to 3.5 and z 3 to 7, which puts the farthest centre
// about 7.8 m away, within the 10 m radius, and all of them ahead.
TEST_F(AvoidanceTest, FortyObstaclesInRangeGrowTheHitBufferFrom32To64) {
  Avoidance& avoidance = Spawn();
  ASSERT_EQ(avoidance.obstacleHitsBuffer.size(), 32u);
  for (int i = 0; i < 40; ++i)
    Crate({static_cast<float>(i % 8) - 3.5f, 0.5f, 3.0f + static_cast<float>(i / 8)}, {0.5f, 0.5f, 0.5f});
  avoidance.RefreshObstaclePool();
  EXPECT_EQ(avoidance.obstacleHitsBuffer.size(), 64u);
  EXPECT_EQ(avoidance.possibleObstacles.size(), 40u);
}

TEST_F(AvoidanceTest, AnUpdateAllocatesNothingOnceItsBuffersHaveGrown) {
  Avoidance& avoidance = Spawn();
  for (int i = 0; i < 40; ++i)
    Crate({static_cast<float>(i % 8) - 3.5f, 0.5f, 3.0f + static_cast<float>(i / 8)}, {0.5f, 0.5f, 0.5f});
  Drive({0.0f, 0.0f, 8.0f});
  avoidance.RefreshObstaclePool();
  avoidance.UpdateAvoidance();  // the buffers and lists grow here
  ASSERT_FALSE(avoidance.risks.empty());
  // Ensures that the measured rounds include the ray casts; an update that returned early would
  // allocate nothing as well.
  ASSERT_GT(avoidance.raysCast, 0);
  const std::uint64_t start = platform::AllocationCounter::ThreadCount();
  // No physics step runs in between, so each round meets the same 40 crates and needs no more room
  // than the first round did.
  for (int i = 0; i < 20; ++i) {
    avoidance.RefreshObstaclePool();
    avoidance.UpdateAvoidance();
  }
  EXPECT_EQ(platform::AllocationCounter::ThreadCount() - start, 0u);
}

// ---------------------------------------------------------------------------
// Cadence, lifecycle and the empty layer mask

TEST_F(AvoidanceTest, AtAFiftiethOfASecondAnUpdateRunsEveryTenthStepAndAfterReenabling) {
  // Kinematic, so the car stays at rest through the steps. With no speed and no obstacles an
  // update leaves the steer at zero, which is what wipes the marker.
  Avoidance& avoidance = Spawn(true);
  // Each update clears the suggestion: a marker shows which steps ran one.
  std::vector<int> updates;
  for (int step = 1; step <= 30; ++step) {
    avoidance.steerInput = 0.25f;
    Steps(1);
    if (avoidance.steerInput == 0.0f) updates.push_back(step);
  }
  EXPECT_EQ(updates, (std::vector<int>{10, 20, 30}));

  // Three steps leave the timer in the middle of an interval. Disabling sets it to the full
  // interval, so the first step after enabling updates at once instead of waiting for the
  // remaining seven.
  Steps(3);
  avoidance.SetEnabled(false);
  EXPECT_EQ(avoidance.updateTimer, avoidance.poolUpdateInterval);
  avoidance.SetEnabled(true);
  avoidance.steerInput = 0.25f;
  Steps(1);
  EXPECT_EQ(avoidance.steerInput, 0.0f) << "the first step after enabling updates";
  avoidance.steerInput = 0.25f;
  Steps(9);
  EXPECT_EQ(avoidance.steerInput, 0.25f) << "held in between";
  Steps(1);
  EXPECT_EQ(avoidance.steerInput, 0.0f);
}

TEST_F(AvoidanceTest, AnEmptyLayerMaskWarnsAtWakeAndFindsNothing) {
  // The capture has to exist before the car, because the warning is logged while the car spawns.
  // Spawn is avoided here as it would fill in the mask afterwards.
  platform_test::LogCapture log;
  car_ = VEXA_DemoCar::Spawn(VEXA_DemoAICar::TemplateName, {0.0f, 0.5f, 0.0f}, Quaternion::identity());
  car_->Rigid()->SetUseGravity(false);
  Avoidance& avoidance = *car_->GetComponentInChildren<Avoidance>();
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                           "VEXA: Dynamic Obstacle Layers is set to Nothing on '" + avoidance.gameObject().name() +
                               "'. Obstacle avoidance will detect nothing - assign the layers your "
                               "obstacles/vehicles use."));
  Crate({0.0f, 0.5f, 3.0f}, {1, 1, 1}, 0);
  Drive({0.0f, 0.0f, 10.0f});
  avoidance.RefreshObstaclePool();
  avoidance.UpdateAvoidance();
  EXPECT_TRUE(avoidance.possibleObstacles.empty());
  EXPECT_EQ(avoidance.steerInput, 0.0f);
  EXPECT_EQ(avoidance.brakeInput, 0.0f);
  EXPECT_TRUE(avoidance.isActiveAndEnabled()) << "runs on";
}

// ---------------------------------------------------------------------------
// End to end

TEST_F(AvoidanceTest, TheAIDemoCarSteersAndBrakesForACrateParkedOnItsRoute) {
  drivers_test::BakeGround();
  // A fatal assertion inside a helper ends that helper alone, so the test has to check for it and
  // leave by itself.
  if (HasFatalFailure()) return;

  car_ = VEXA_DemoCar::Spawn(VEXA_DemoAICar::TemplateName, {0.0f, 0.5f, -10.0f}, Quaternion::identity());
  Avoidance& avoidance = *car_->GetComponentInChildren<Avoidance>();
  avoidance.dynamicObstacleLayers = kObstacleMask;
  VEXA_AI& ai = *VEXA_DemoAICar::AI(*car_);
  ai.behaviour = VEXA_AI::BehaviourType::FollowWaypoints;
  ai.waypointsContainer = platform::Ref<VEXA_AIWaypointsContainer>(
      VEXA_DemoAICar::CreateRoute("Route", {{0, 0.5f, 0}, {0, 0.5f, 150}, {0, 0.5f, 300}}));
  // The whole straight at 30 km/h.
  GameObject* zone = GameObject::Create("Zone");
  zone->transform().SetPosition({0.0f, 1.0f, 140.0f});
  auto* box = zone->AddComponent<platform::BoxCollider>();
  box->SetIsTrigger(true);
  // Centred at z 140 and 320 long, the zone covers z -20 to 300: the car's start at -10 and the
  // whole route.
  box->SetSize({40.0f, 6.0f, 320.0f});
  zone->AddComponent<VEXA_AIBrakeZone>()->targetSpeed = 30.0f;
  // Parked after the bake, a little to the right of the route.
  const platform::BoxCollider& crate = Crate({0.7f, 0.75f, 60.0f}, {1.5f, 1.5f, 1.5f});
  const float crateFront = 60.0f - 0.75f;

  bool steered = false, braked = false, blended = false;
  float speedAtFirst = 0.0f;
  // 1500 steps of 0.02 s are 30 s. At 30 km/h, about 8.3 m/s, the 67 m to the crate take some 8 s,
  // so there is ample time to pull away. The loop ends early once all three flags are set.
  for (int step = 0; step < 1500 && !(steered && braked && blended); ++step) {
    Steps(1);
    // The nose is taken as 2 m ahead of the root. Once it is level with the crate's near face,
    // later reactions would come too late to count.
    const float front = car_->transform().position().z + 2.0f;
    if (front >= crateFront) break;
    if (avoidance.steerInput <= -0.1f && !steered) {
      steered = true;
      speedAtFirst = car_->absoluteSpeed();
    }
    if (avoidance.brakeInput > 0.0f) braked = true;
    // Both suggestions must appear in the driver's inputs in the same step. The brake is compared
    // with at least, since the driver may be braking harder for its own reasons.
    if (avoidance.steerInput <= -0.1f && avoidance.brakeInput > 0.0f && ai.inputs->steerInput < 0.0f &&
        ai.inputs->brakeInput >= avoidance.brakeInput)
      blended = true;
  }
  EXPECT_TRUE(steered) << "a steer to the left, away from the crate";
  EXPECT_TRUE(braked);
  EXPECT_TRUE(blended) << "the driver's record carries both";
  EXPECT_GT(speedAtFirst, 20.0f) << "km/h";
  EXPECT_LT(speedAtFirst, 36.0f) << "km/h";
  (void)crate;
}

}  // namespace
