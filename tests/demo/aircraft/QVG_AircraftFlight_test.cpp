// The demo aircraft built in code flown by its autopilot's defaults: a whole
// flight from the runway's start round the circuit, the landing, the taxi
// back and the next departure.
#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "vexa/demo/aircraft/QVG_AircraftAutopilot.h"
#include "vexa/demo/aircraft/QVG_AircraftBuilder.h"
#include "vexa/demo/aircraft/QVG_AircraftPhysics.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames::Aircraft;
using platform::Vector3;
using Phase = QVG_AircraftAutopilot::FlightPhase;

struct FlightChange {
  Phase phase;
  float time, height, airspeed;
};

class AircraftFlightTest : public platform_test::RuntimeTest {
 protected:
  void SetUpWorld() {
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(0.02f);
    platform::GameObject* ground = platform::GameObject::Create("Ground");
    auto* floor = ground->AddComponent<platform::BoxCollider>();
    floor->SetSize({6000.0f, 1.0f, 6000.0f});
    floor->SetCenter({0.0f, -0.5f, 0.0f});
    QVG_AircraftPlacement placement;
    placement.withSound = false;
    autopilot_ = QVG_BuildAircraft(placement);
    physics_ = autopilot_->GetComponent<QVG_AircraftPhysics>();
  }
  // Runs until `until` holds or `seconds` pass; logs each phase change.
  template <class F>
  void FlyUntil(float seconds, F until) {
    for (int frame = 0; frame < static_cast<int>(seconds * 50.0f) && !until(); ++frame) {
      rt().RunFrames(1);
      ++frames_;
      if (changes_.empty() || changes_.back().phase != autopilot_->Phase())
        changes_.push_back({autopilot_->Phase(), platform::Time::time(), physics_->Height(), physics_->Airspeed()});
    }
  }
  // The phase changes and the flight's measurements, for failure messages.
  std::string Story() const {
    std::ostringstream out;
    for (const FlightChange& c : changes_)
      out << QVG_FlightPhaseName(c.phase) << " at " << c.time << " s, height " << c.height << " m, airspeed "
          << c.airspeed << " m/s\n";
    out << "takeoff at " << autopilot_->TakeoffDistance() << " m, stopped at " << autopilot_->StopDistance()
        << " m, touchdown " << autopilot_->TouchdownVerticalSpeed() << " m/s down at "
        << autopilot_->TouchdownAirspeed() << " m/s\n";
    const Vector3 at = physics_->Body()->position();
    const Vector3 v = physics_->Body()->velocity();
    out << "now at (" << at.x << ", " << at.y << ", " << at.z << "), velocity (" << v.x << ", " << v.y << ", " << v.z
        << "), progress " << autopilot_->RunwayProgress() << " m, cross-track " << autopilot_->CrossTrack()
        << " m, wheels down " << physics_->GroundedWheels() << "\n";
    return out.str();
  }
  // The body's pose and motion, bit for bit.
  std::vector<float> BodyBits() const {
    const platform::Rigidbody& b = *physics_->Body();
    const Vector3 p = b.position(), v = b.velocity(), w = b.angularVelocity();
    const platform::Quaternion q = b.rotation();
    return {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z};
  }
  QVG_AircraftAutopilot* autopilot_ = nullptr;
  QVG_AircraftPhysics* physics_ = nullptr;
  int frames_ = 0;
  std::vector<FlightChange> changes_;
};

TEST_F(AircraftFlightTest, DefaultsFlyACircuitLandTaxiBackAndDepartAgain) {
  SetUpWorld();
  const Vector3 start = physics_->Body()->position();
  EXPECT_NEAR(start.x, -80.0f, 1e-4f);
  EXPECT_NEAR(start.z, -300.0f, 1e-4f);
  // Five seconds braked, then the takeoff run along world +X.
  FlyUntil(4.9f, [] { return false; });
  EXPECT_EQ(autopilot_->Phase(), Phase::Waiting);
  EXPECT_EQ(physics_->brakes, 1.0f);
  EXPECT_LT((physics_->Body()->position() - start).magnitude(), 0.05f);
  FlyUntil(10.0f, [&] { return physics_->Airspeed() > 15.0f; });
  const Vector3 run = physics_->Body()->velocity();
  EXPECT_GT(run.x, 14.0f);
  EXPECT_LT(std::fabs(run.z), 0.5f);

  FlyUntil(600.0f, [&] { return autopilot_->CompletedDepartures() >= 2; });
  const std::string story = Story();
  SCOPED_TRACE(story);
  const Phase order[] = {Phase::Waiting, Phase::Takeoff, Phase::Climb,    Phase::Circuit, Phase::Approach,
                         Phase::Flare,   Phase::Rollout, Phase::Parked,   Phase::TaxiBack, Phase::LineUp,
                         Phase::Waiting, Phase::Takeoff};
  ASSERT_EQ(changes_.size(), std::size(order));
  for (std::size_t i = 0; i < changes_.size(); ++i) EXPECT_EQ(changes_[i].phase, order[i]) << i;
  EXPECT_NEAR(changes_[1].time, 5.0f, 0.05f);
  EXPECT_EQ(autopilot_->CompletedLandings(), 1);
  EXPECT_LT(autopilot_->TouchdownVerticalSpeed(), 0.0f);
  EXPECT_GT(autopilot_->StopDistance(), 0.0f);
  EXPECT_LT(autopilot_->StopDistance(), autopilot_->runwayLength);
  EXPECT_GT(autopilot_->TakeoffDistance(), 0.0f);
  EXPECT_EQ(autopilot_->CompletedTurnarounds(), 1);
  EXPECT_EQ(autopilot_->CompletedDepartures(), 2);

  // The same flight again in a fresh runtime: bit for bit the same body.
  const std::vector<float> first = BodyBits();
  const int frames = frames_;
  changes_.clear();
  runtime_.reset();
  runtime_ = std::make_unique<platform::Runtime>();
  SetUpWorld();
  frames_ = 0;
  FlyUntil(static_cast<float>(frames) / 50.0f + 1.0f, [&] { return frames_ == frames; });
  const std::vector<float> second = BodyBits();
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

}  // namespace
