// The wheel component on the demo car under the real solver: the pass reads
// what the solver published, and what it writes reaches the solver.
#include <gtest/gtest.h>

#include "tests/wheels/solver_test_support.h"

namespace QuorvaneGames {
namespace {

using platform::Vector3;
using solvertest::RestHeight;
using solvertest::SolverTest;

TEST_F(SolverTest, AStandingCarsWheelsTouchTheGroundAndTheirModelsSitAtTheHubs) {
  Ground();
  VEXA_CarController* car = Car({0.0f, RestHeight() + 0.02f, 0.0f});
  platform_test::ViewingCamera(car->transform().position());  // the models are placed while the car is drawn
  Steps(60);
  for (int i = 0; i < 4; ++i) {
    VEXA_WheelCollider* wheel = Wheel(car, i);
    EXPECT_TRUE(wheel->isGrounded) << i;
    EXPECT_GT(wheel->wheelHit.force, 0.0f) << i;
    EXPECT_EQ(wheel->groundIndex, 0) << i;
    Vector3 hub;
    platform::Quaternion spin;
    wheel->GetWheelPose(hub, spin);
    const float offset = wheel->IsLive() ? Vector3::Distance(wheel->wheelModel->position(), hub) : -1.0f;
    EXPECT_LT(offset, 1e-3f) << i;
  }
}

// A flat tire is a smaller wheel to the solver: that corner sits lower.
TEST_F(SolverTest, AFlatTireLowersItsCorner) {
  Ground();
  VEXA_CarController* car = Car({0.0f, RestHeight() + 0.02f, 0.0f});
  Steps(60);
  VEXA_WheelCollider* flat = Wheel(car, 0);
  VEXA_WheelCollider* sound = Wheel(car, 1);
  const float radius = flat->Radius();
  flat->Deflate();
  Steps(100);
  const float drop = sound->HubPosition().y - flat->HubPosition().y;
  EXPECT_GT(drop, 0.5f * radius * (1.0f - flat->deflatedRadiusMultiplier));
  EXPECT_LT(drop, 1.5f * radius * (1.0f - flat->deflatedRadiusMultiplier));
}

}  // namespace
}  // namespace QuorvaneGames
