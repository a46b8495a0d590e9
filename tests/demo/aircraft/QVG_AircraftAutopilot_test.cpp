// The autopilot's building blocks and its taxi route.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vexa/demo/aircraft/QVG_AircraftAutopilot.h"
#include "vexa/platform/math/vector3.h"

namespace {

using QuorvaneGames::Aircraft::QVG_AircraftAutopilot;
using platform::Vector3;

TEST(AircraftAutopilotBlocks, SpeedAndTaxiHolds) {
  EXPECT_NEAR(QVG_AircraftAutopilot::SpeedHold(34, 30), 0.88f, 1e-6f);
  EXPECT_EQ(QVG_AircraftAutopilot::SpeedHold(34, 40), 0.0f);
  EXPECT_EQ(QVG_AircraftAutopilot::SpeedHold(34, 20), 1.0f);
  struct Taxi { float target, speed, throttle, brakes; };
  for (const Taxi& t : {Taxi{3, 1, 0.265f, 0}, Taxi{3, 4, 0, 0.17f}, Taxi{3, 3, 0.025f, 0}, Taxi{4, 0, 0.3f, 0},
                        Taxi{0, 2, 0, 1}, Taxi{0, 0, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << t.target << " at " << t.speed);
    const auto got = QVG_AircraftAutopilot::TaxiHold(t.target, t.speed);
    EXPECT_NEAR(got.throttle, t.throttle, 1e-6f);
    EXPECT_NEAR(got.brakes, t.brakes, 1e-6f);
  }
}

TEST(AircraftAutopilotBlocks, HeadingErrorBankAndPursuit) {
  struct Error { float target, current, error; };
  for (const Error& e : {Error{10, 350, 20}, Error{350, 10, -20}, Error{90, 90, 0}, Error{-170, 170, 20},
                         Error{720, 0, 0}, Error{181, 0, -179}}) {
    SCOPED_TRACE(testing::Message() << e.target << " from " << e.current);
    EXPECT_NEAR(QVG_AircraftAutopilot::HeadingError(e.target, e.current), e.error, 1e-4f);
  }
  EXPECT_NEAR(QVG_AircraftAutopilot::BankTarget(20, 30), 17.0f, 1e-5f);
  EXPECT_EQ(QVG_AircraftAutopilot::BankTarget(40, 30), 30.0f);
  EXPECT_EQ(QVG_AircraftAutopilot::BankTarget(-40, 15), -15.0f);
  // A point 2 m right and 10 m ahead: the nose wheel turns about 5.73°,
  // a yaw command of about 0.205 at rest (28° of steering at full command).
  const float steer = QVG_AircraftAutopilot::PursuitSteer(2, 10);
  EXPECT_NEAR(steer, 5.733f, 0.001f);
  EXPECT_NEAR(steer / 28.0f, 0.2047f, 0.0005f);
  EXPECT_LT(QVG_AircraftAutopilot::PursuitSteer(-2, 10), 0.0f);
}

TEST(AircraftAutopilotBlocks, TaxiRouteTurnsBackAlongTheRunwaysSide) {
  std::vector<Vector3> route;
  QVG_AircraftAutopilot::BuildTaxiRoute(180, 0, route);
  ASSERT_EQ(route.size(), 89u);
  EXPECT_NEAR(route.front().x, 180.72f, 0.005f);
  EXPECT_NEAR(route.front().z, 0.05f, 0.005f);
  EXPECT_EQ(route.back(), Vector3(40, 0, 0));
  EXPECT_EQ(route[route.size() - 2], Vector3(32, 0, 0));
  EXPECT_NEAR(route[23].x, 180.0f, 1e-4f);  // the first half turn ends 11 m to the right
  EXPECT_NEAR(route[23].z, 11.0f, 1e-4f);
  for (std::size_t i = 1; i + 2 < route.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT((route[i] - route[i - 1]).magnitude(), 4.01f);  // no gaps the driver could not follow
  }
  // Off the centreline, the route starts from where the aircraft stands.
  QVG_AircraftAutopilot::BuildTaxiRoute(100, -2, route);
  EXPECT_NEAR(route[23].z, 9.0f, 1e-4f);
  EXPECT_EQ(route.back(), Vector3(40, 0, 0));
}

}  // namespace
