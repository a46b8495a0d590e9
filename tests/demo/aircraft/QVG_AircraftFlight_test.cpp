// The demo aircraft built in code flown by its autopilot's defaults: a whole
// flight from the runway's start round the circuit, the landing, the taxi
// back and the next departure.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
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

// Flies the aircraft frame by frame and checks it at the moments its phase changes. SetUpWorld
// prepares the clock, the ground and the aircraft; FlyUntil then advances the runtime, storing the
// vertical speed after every frame and an entry of this type for each new phase, and Story prints
// those entries when something fails. SetUpWorld must come before FlyUntil, and again after a test
// replaces the runtime, because the autopilot and physics pointers belong to the runtime that
// built them. The records and the frame count live in the fixture and carry over unless a test
// clears them.
struct FlightChange {
  Phase phase;
  float time, height, airspeed;
};

class AircraftFlightTest : public platform_test::RuntimeTest {
 protected:
  void SetUpWorld() {
    platform::Time::SetFixedDeltaTime(0.02f);
    // Equal to the fixed step, so one frame is one physics step and verticalSpeeds_ gets one entry
    // per step.
    platform::Time::SetCaptureDeltaTime(0.02f);
    platform::GameObject* ground = platform::GameObject::Create("Ground");
    auto* floor = ground->AddComponent<platform::BoxCollider>();
    floor->SetSize({6000.0f, 1.0f, 6000.0f});
    floor->SetCenter({0.0f, -0.5f, 0.0f});
    QVG_AircraftPlacement placement;
    placement.withSound = false;
    autopilot_ = QVG_BuildAircraft(placement);
    // Room for 800 s of flight at 50 entries a second; a longer flight would only make the vector
    // grow.
    verticalSpeeds_.reserve(40000);
    physics_ = autopilot_->GetComponent<QVG_AircraftPhysics>();
  }
  // Runs until `until` holds or `seconds` pass; logs each phase change.
  template <class F>
  void FlyUntil(float seconds, F until) {
    // Conditions run before each frame and once more after the last, so some tests place checks
    // inside them. A timeout returns silently, and the caller must check what it waited for.
    for (int frame = 0; frame < static_cast<int>(seconds * 50.0f) && !until(); ++frame) {
      rt().RunFrames(1);
      ++frames_;
      verticalSpeeds_.push_back(physics_->Body()->velocity().y);
      // The empty case records the phase found after the first frame, so the list opens with
      // Waiting although nothing has changed yet. A phase that began and ended within one frame
      // would not appear.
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
    // Position, rotation, velocity and angular velocity give 13 floats in a plain array, with no
    // padding that could disturb a comparison of bytes.
    const platform::Rigidbody& b = *physics_->Body();
    const Vector3 p = b.position(), v = b.velocity(), w = b.angularVelocity();
    const platform::Quaternion q = b.rotation();
    return {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z};
  }
  QVG_AircraftAutopilot* autopilot_ = nullptr;
  QVG_AircraftPhysics* physics_ = nullptr;
  int frames_ = 0;
  std::vector<float> verticalSpeeds_;  // the body's, after each frame (one step)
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
  // Measured just before the five seconds are up: the brakes must hold the aircraft within 5 cm.
  EXPECT_LT((physics_->Body()->position() - start).magnitude(), 0.05f);
  FlyUntil(10.0f, [&] { return physics_->Airspeed() > 15.0f; });
  const Vector3 run = physics_->Body()->velocity();
  EXPECT_GT(run.x, 14.0f);
  EXPECT_LT(std::fabs(run.z), 0.5f);

  FlyUntil(600.0f, [&] { return autopilot_->CompletedDepartures() >= 2; });
  // Taken once at the end of the flight, so every later failure in this test prints the same
  // account.
  const std::string story = Story();
  SCOPED_TRACE(story);
  // The list ends with the second Takeoff because a departure is counted while that phase is still
  // running, and the flight above stops at the second departure.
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
  // The old runtime is destroyed before the new one is made. Assigning the new one directly would
  // construct it while the old one still existed.
  runtime_.reset();
  runtime_ = std::make_unique<platform::Runtime>();
  SetUpWorld();
  frames_ = 0;
  // The time limit is a second longer than needed, so the frame count is what ends the run and
  // both flights have the same number of steps.
  FlyUntil(static_cast<float>(frames) / 50.0f + 1.0f, [&] { return frames_ == frames; });
  const std::vector<float> second = BodyBits();
  // A comparison of bytes is stricter than one of values: it also tells 0 from -0.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}


TEST_F(AircraftFlightTest, PhasesHandOverWhereTheyShould) {
  SetUpWorld();
  // The takeoff run keeps the nose wheel down until 22 m/s.
  FlyUntil(60.0f, [&] { return autopilot_->Phase() == Phase::Takeoff; });
  FlyUntil(60.0f, [&] {
    // Checked up to 21 m/s, a margin of 1 m/s below the speed at which the nose may rise.
    if (physics_->Airspeed() < 21.0f) {
      EXPECT_EQ(physics_->GroundedWheels(), 3) << physics_->Airspeed();
    }
    return autopilot_->CompletedDepartures() > 0;
  });
  // Lift-off: above 1.5 m with no wheel down, at the progress of that step.
  EXPECT_GT(physics_->Height(), 1.5f);
  EXPECT_EQ(physics_->GroundedWheels(), 0);
  // Exact equality works because FlyUntil stops right after the step that counted the departure,
  // before the aircraft moves on.
  EXPECT_EQ(autopilot_->TakeoffDistance(), autopilot_->RunwayProgress());
  EXPECT_EQ(autopilot_->Phase(), Phase::Takeoff);

  FlyUntil(120.0f, [&] { return autopilot_->Phase() == Phase::Circuit; });
  // The climb ends 8 m below the circuit altitude; the upper bound leaves 1 m for what the last
  // step adds.
  EXPECT_GT(physics_->Height(), autopilot_->circuitAltitude - 8.0f);
  EXPECT_LT(physics_->Height(), autopilot_->circuitAltitude - 7.0f);
  EXPECT_EQ(autopilot_->CircuitWaypoint(), 0);

  // Each waypoint is left within 145 m of it (100 m for the last).
  const Vector3 circuit[] = {autopilot_->RunwayPoint(1400, 0, 100), autopilot_->RunwayPoint(1600, 650, 100),
                             autopilot_->RunwayPoint(-1000, 650, 100), autopilot_->RunwayPoint(-1250, 0, 85),
                             autopilot_->RunwayPoint(-700, 0, 65)};
  for (int w = 0; w < 5; ++w) {
    SCOPED_TRACE(w);
    Vector3 before = physics_->Body()->position();
    FlyUntil(200.0f, [&] {
      const bool moved = autopilot_->CircuitWaypoint() != w || autopilot_->Phase() != Phase::Circuit;
      // Refreshed only while the waypoint is still current, so at the handover it holds the
      // position from before the last step, the one the autopilot decided on.
      if (!moved) before = physics_->Body()->position();
      return moved;
    });
    const Vector3 d = before - circuit[w];
    // Height is left out; the radius is measured on the ground plane.
    const float distance = std::sqrt(d.x * d.x + d.z * d.z);
    const float radius = w == 4 ? 100.0f : 145.0f;
    EXPECT_LT(distance, radius + 1.0f);
    // The lower bound shows that the switch came as soon as the radius was crossed. The last
    // waypoint, for example, has to be left between 98 m and 101 m from it.
    EXPECT_GT(distance, radius - 2.0f);
  }
  EXPECT_EQ(autopilot_->Phase(), Phase::Approach);

  // Touchdown keeps the vertical speed the autopilot saw in the step before.
  FlyUntil(120.0f, [&] { return autopilot_->Phase() == Phase::Rollout; });
  ASSERT_GE(verticalSpeeds_.size(), 3u);
  // The last entry follows the step that entered Rollout. In that step the autopilot could see the
  // entry before it, and the speed it had kept is one older still, hence three from the end.
  EXPECT_EQ(autopilot_->TouchdownVerticalSpeed(), verticalSpeeds_[verticalSpeeds_.size() - 3]);
  FlyUntil(120.0f, [&] { return autopilot_->Phase() == Phase::Parked; });
  EXPECT_EQ(autopilot_->StopDistance(), autopilot_->RunwayProgress());
  EXPECT_LT(physics_->Airspeed(), 0.6f);

  // The taxi route from where it stopped; the driver passes points closer
  // than 3 m to its reference 0.35 m behind the body's position and hands
  // over at the last point, past 30 m, centred within 1.2 m.
  FlyUntil(30.0f, [&] { return autopilot_->Phase() == Phase::TaxiBack; });
  const std::vector<Vector3>& route = autopilot_->TaxiRoute();
  std::vector<Vector3> planned;
  // The plan is made in runway coordinates, x along and z across, from where the aircraft stopped.
  // RunwayPoint turns each point into world space for the comparison.
  QVG_AircraftAutopilot::BuildTaxiRoute(autopilot_->RunwayProgress(), autopilot_->CrossTrack(), planned);
  ASSERT_EQ(route.size(), planned.size());
  for (std::size_t i = 0; i < route.size(); ++i)
    EXPECT_LT((route[i] - autopilot_->RunwayPoint(planned[i].x, planned[i].z, 0)).magnitude(), 1e-3f) << i;
  EXPECT_LT((route.back() - autopilot_->RunwayPoint(40, 0, 0)).magnitude(), 1e-4f);
  FlyUntil(200.0f, [&] {
    const Vector3 reference = physics_->Body()->position() - physics_->transform().forward() * 0.35f;
    const auto index = static_cast<std::size_t>(autopilot_->TaxiWaypoint());
    const Vector3 d = route[index] - reference;
    // The last point is exempt: the driver has no next point to move on to and may come as close
    // to it as it likes.
    if (autopilot_->Phase() == Phase::TaxiBack && index + 1 < route.size()) {
      // The bound is 0.1 m under the driver's 3 m because the body has moved a step since the
      // driver's own check.
      EXPECT_GT(std::sqrt(d.x * d.x + d.z * d.z), 2.9f) << index;
    }
    return autopilot_->Phase() == Phase::LineUp;
  });
  EXPECT_EQ(autopilot_->TaxiWaypoint(), static_cast<int>(route.size()) - 1);
  EXPECT_GT(autopilot_->RunwayProgress(), 30.0f);
  EXPECT_LT(std::fabs(autopilot_->CrossTrack()), 1.2f);

  // The turnaround counts only standing still, centred and aligned.
  FlyUntil(60.0f, [&] { return autopilot_->CompletedTurnarounds() > 0; });
  EXPECT_EQ(autopilot_->Phase(), Phase::Waiting);
  EXPECT_LT(std::fabs(autopilot_->CrossTrack()), 0.7f);
  EXPECT_LT(physics_->Body()->velocity().magnitude(), 0.3f);
  const Vector3 f = physics_->Body()->rotation() * Vector3::forward();
  // The arctangent of x over z gives 0° along +Z and 90° along +X, the direction of the runway,
  // and 57.29578 turns radians into degrees.
  EXPECT_LT(std::fabs(QVG_AircraftAutopilot::HeadingError(90, std::atan2(f.x, f.z) * 57.29578f)), 3.0f);
}

TEST_F(AircraftFlightTest, GoAroundsLeadThroughTheCircuitAgain) {
  struct Case {
    const char* name;
    Phase upset;  // the phase in which the upset is made
  };
  for (const Case& c : {Case{"approach off the centreline", Phase::Approach}, Case{"flare too long", Phase::Flare}}) {
    SCOPED_TRACE(c.name);
    // Each case needs its own flight from the start, as the upset leaves the aircraft or the
    // runway length changed.
    runtime_.reset();
    runtime_ = std::make_unique<platform::Runtime>();
    changes_.clear();
    SetUpWorld();
    if (c.upset == Phase::Approach) {
      // 14 m right of the centreline, 90 m before the threshold.
      FlyUntil(400.0f, [&] { return autopilot_->Phase() == Phase::Approach && autopilot_->RunwayProgress() > -90.0f; });
      platform::Rigidbody* body = physics_->Body();
      // Subtracting the runway's start from the point 14 m across it leaves just the sideways
      // offset, which moves the body without changing its progress or height.
      body->SetPosition(body->position() + autopilot_->RunwayPoint(0, 14, 0) - autopilot_->runwayStart);
      EXPECT_GT(physics_->Height(), 5.0f) << autopilot_->RunwayProgress();
    } else {
      // A runway too short for the float: still airborne 70 m before its end.
      FlyUntil(400.0f, [&] { return autopilot_->Phase() == Phase::Flare; });
      // With 80 m of runway, 70 m before the end is a progress of 10 m, the bound checked after
      // the go-around begins.
      autopilot_->runwayLength = 80.0f;
    }
    FlyUntil(30.0f, [&] { return autopilot_->Phase() != c.upset; });
    EXPECT_EQ(autopilot_->Phase(), Phase::GoAround) << Story();
    if (c.upset == Phase::Approach) {
      // The upset is made at about -90 m, but the go-around has to wait until about 80 m before
      // the threshold, with the aircraft still more than 9 m off the centreline.
      EXPECT_GT(autopilot_->RunwayProgress(), -81.0f);
      EXPECT_GT(autopilot_->CrossTrack(), 9.0f);
    } else {
      EXPECT_GT(autopilot_->RunwayProgress(), 10.0f);
      EXPECT_FALSE(physics_->Grounded());
    }
    EXPECT_EQ(autopilot_->CompletedLandings(), 0);
    FlyUntil(120.0f, [&] { return autopilot_->Phase() != Phase::GoAround; });
    EXPECT_EQ(autopilot_->Phase(), Phase::Circuit);
    // The circuit starts over from its first waypoint instead of resuming near the approach.
    EXPECT_EQ(autopilot_->CircuitWaypoint(), 0);
  }
}

TEST_F(AircraftFlightTest, WithoutRepeatFlightsTheAircraftStaysParked) {
  SetUpWorld();
  autopilot_->repeatFlights = false;
  FlyUntil(400.0f, [&] { return autopilot_->Phase() == Phase::Parked; });
  EXPECT_EQ(autopilot_->CompletedLandings(), 1);
  // Waits for a change that must not come, so the full 60 s pass.
  FlyUntil(60.0f, [&] { return autopilot_->Phase() != Phase::Parked; });
  EXPECT_EQ(autopilot_->Phase(), Phase::Parked);
  EXPECT_EQ(physics_->brakes, 1.0f);
  EXPECT_EQ(autopilot_->CompletedTurnarounds(), 0);
}

TEST_F(AircraftFlightTest, StallGuardOpensTheThrottleAndHoldsThePitchNearTheFlightPath) {
  SetUpWorld();
  // Waypoint 1 is a point in the circuit well after the climb, with the aircraft in steady flight
  // and clear of the ground.
  FlyUntil(400.0f, [&] { return autopilot_->Phase() == Phase::Circuit && autopilot_->CircuitWaypoint() == 1; });
  platform::Rigidbody* body = physics_->Body();
  const platform::Quaternion q = body->rotation();
  // Sinking fast with the nose near level: 14° of angle of attack, a flight
  // path 14° down, where the altitude hold alone would pitch up.
  const Vector3 forward = q * Vector3::forward();
  // The nose direction without its vertical part, so the speed of 30 m/s set below is purely
  // horizontal and the sink of 7.5 m/s alone sets the flight path.
  const Vector3 level = Vector3(forward.x, 0, forward.z).normalized();
  body->SetVelocity(level * 30.0f + Vector3(0, -7.5f, 0));
  body->SetAngularVelocity(Vector3::zero());
  // Both updates are called by hand with no frame between them, so the body keeps the velocity
  // just set. The physics goes first because it works out the angle of attack the autopilot then
  // reads.
  physics_->FixedUpdate();
  ASSERT_GT(physics_->AngleOfAttack(), 13.0f);
  ASSERT_FALSE(physics_->Grounded());
  autopilot_->FixedUpdate();
  EXPECT_EQ(physics_->throttle, 1.0f);
  const float pitchAngle = std::asin(forward.y) * 57.29578f;
  const float flightPath = std::atan2(-7.5f, 30.0f) * 57.29578f;
  // With the nose level, the flight path of about -14° plus 9 gives a target of -5°, and 0.12
  // times that is a pitch command of about -0.6, well inside the clamp.
  EXPECT_NEAR(physics_->pitch, std::clamp(0.12f * (flightPath + 9.0f - pitchAngle), -1.0f, 1.0f), 1e-3f);
  EXPECT_LT(physics_->pitch, 0.0f);
}

}  // namespace
