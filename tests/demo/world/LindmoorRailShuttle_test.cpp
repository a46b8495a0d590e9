// The freight train on a rectangular loop: route checks, placement and
// wrap, the crossings' warning window with its lamps, bell and horn, the
// rolling sound, a car pushed off the track and counted, and switching off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/world/LindmoorRailShuttle.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/demo/world/world_allocation_bracket.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;

// Seconds per step. At 8 m/s the train covers 0.16 m in one.
constexpr float kRailStep = 0.02f;
// A 300 m loop: 100 m along +x, 50 m along +z, back and down again.
const std::vector<Vector3> kRailLoop{{0.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 0.0f}, {100.0f, 0.0f, 50.0f}, {0.0f, 0.0f, 50.0f}};

// Builds trains, crossings and sound sources in the base fixture's runtime. Helpers return raw
// pointers that the tests use but do not delete.
class RailTest : public platform_test::RuntimeTest {
 protected:
  // Physics step and frame length are set equal, so one frame carries one physics step and
  // Steps(50) means one second. The distances and step counts expected below rest on this.
  RailTest() {
    platform::Time::SetFixedDeltaTime(kRailStep);
    platform::Time::SetCaptureDeltaTime(kRailStep);
  }
  platform::AudioSource* Source(GameObject& on, float seconds, bool loop) {
    GameObject* object = GameObject::Create("Sound", &on.transform());
    auto* source = object->AddComponent<platform::AudioSource>();
    // The object is already active when the source is added, so it is silenced by hand. A later
    // isPlaying() then shows that the train started it.
    source->playOnAwake = false;
    source->Stop();
    auto clip = std::make_unique<platform::AudioClip>();
    clip->samples.assign(static_cast<std::size_t>(44100 * seconds), 0.1f);
    // The runtime takes over the clip; the source keeps a plain pointer to it.
    source->clip = static_cast<platform::AudioClip*>(rt().OwnRunTimeObject(std::move(clip)));
    source->loop = loop;
    return source;
  }
  // A dormant locomotive with a box body; `configure` sets it up before it wakes.
  LindmoorRailShuttle* Train(std::vector<Vector3> points, float start,
                             const std::function<void(LindmoorRailShuttle&)>& configure = {}) {
    GameObject* loco = GameObject::Create("Locomotive");
    // Deactivated before the components go on, so that the route and settings are complete when
    // the train wakes at the SetActive(true) below.
    loco->SetActive(false);
    loco->AddComponent<platform::Rigidbody>()->SetUseGravity(false);  // held where it is without a route
    loco->AddComponent<platform::BoxCollider>()->SetSize({3.0f, 3.0f, 10.0f});
    auto* train = loco->AddComponent<LindmoorRailShuttle>();
    train->routePoints = std::move(points);
    train->startDistance = start;
    // Runs after the points and start are stored, so a test can still replace them here, as the
    // parked car test does with its raised route.
    if (configure) configure(*train);
    loco->SetActive(true);
    return train;
  }
  // A crossing at a point of the loop with two lamps and a bell.
  LindmoorRailShuttle::RailCrossing Crossing(Vector3 at) {
    LindmoorRailShuttle::RailCrossing crossing;
    crossing.position = at;
    // The post is only a parent for lamps and bell and is not moved to `at`; the crossing's place
    // comes from `position` alone.
    GameObject* post = GameObject::Create("Crossing");
    for (int i = 0; i < 2; ++i)
      crossing.lights.emplace_back(GameObject::Create("Lamp", &post->transform()));
    crossing.bell = platform::Ref<platform::AudioSource>(Source(*post, 1.0f, true));
    return crossing;
  }
  void Steps(int n) { rt().RunFrames(n); }
};

TEST_F(RailTest, BadRouteDataLogsAndTheTrainNeverMoves) {
  struct Case {
    const char* name;
    std::vector<Vector3> points;
    const char* message;
  };
  const Case cases[] = {
      {"two points", {{0, 0, 0}, {50, 0, 0}}, "The freight train needs at least three railway points."},
      {"coincident points", {{0, 0, 0}, {50, 0, 0}, {50, 0, 0}, {0, 0, 30}}, "The freight railway contains an invalid segment."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Capturing begins before the train is built, so that an error logged while it wakes is caught
    // too. A new capture per row keeps one row's message from satisfying the next.
    platform_test::LogCapture log;
    LindmoorRailShuttle* train = Train(c.points, 4.0f);
    // Read after waking and compared exactly after ten steps. With gravity off, the body does not
    // sink by itself and blur the result.
    const Vector3 at = train->transform().position();
    Steps(10);
    EXPECT_TRUE(log.Contains(platform::LogKind::Error, c.message));
    EXPECT_FALSE(train->enabled());
    EXPECT_EQ(train->DistanceTravelled(), 0.0f);
    EXPECT_EQ(train->transform().position(), at);
    platform::DestroyImmediate(&train->gameObject());
  }
}

TEST_F(RailTest, AStartBeyondTheRouteWrapsAndTheTrainFacesAlongItsRoute) {
  // 310 m on a 300 m loop wraps to 10 m, which lies on the first straight at x = 10.
  LindmoorRailShuttle* train = Train(kRailLoop, 310.0f);
  EXPECT_FLOAT_EQ(train->RouteLength(), 300.0f);
  EXPECT_NEAR(train->RouteDistance(), 10.0f, 1e-4f);
  EXPECT_LT(Vector3::Distance(train->transform().position(), {10.0f, 0.0f, 0.0f}), 1e-4f);
  EXPECT_LT(Vector3::Distance(train->transform().forward(), Vector3::right()), 1e-4f);
  // At the corner it looks from 2 m before it to 2 m after it.
  const Vector3 across = (Vector3{100.0f, 0.0f, 2.0f} - Vector3{98.0f, 0.0f, 0.0f}).normalized();
  EXPECT_LT(Vector3::Distance(train->RouteRotation(100.0f) * Vector3::forward(), across), 1e-4f);
  EXPECT_TRUE(train->GetComponent<platform::Rigidbody>()->isKinematic());
  Steps(50);  // 1 s at 8 m/s
  // Distance travelled counts from zero and not from the start: 50 steps of 0.16 m give 8 m, while
  // the route distance goes from 10 to 18 m.
  EXPECT_NEAR(train->DistanceTravelled(), 8.0f, 1e-3f);
  EXPECT_NEAR(train->RouteDistance(), 18.0f, 1e-3f);
}

TEST_F(RailTest, ACrossingWarnsFromFortyTwoMetresBehindToTwentyThreeAheadAcrossTheRoutesStart) {
  struct Case {
    const char* name;
    Vector3 crossing;  // on the loop
    float ahead;       // where the crossing lies ahead of the pivot after one step, m
    bool warns;
  };
  const Case cases[] = {
      {"ahead inside", {150.0f - 100.0f, 0.0f, 0.0f}, 22.8f, true},
      {"ahead outside", {50.0f, 0.0f, 0.0f}, 23.3f, false},
      {"behind inside", {50.0f, 0.0f, 0.0f}, -41.8f, true},
      {"behind outside", {50.0f, 0.0f, 0.0f}, -42.3f, false},
      {"past the route's start", {5.0f, 0.0f, 0.0f}, 15.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The x coordinate equals the route distance only because the first straight starts at the
    // origin and runs along +x.
    const float crossingDistance = c.crossing.x;  // on the first straight
    // Backs off by the wanted gap plus the one step driven before the check. For 22.8 m ahead: 50
    // - 22.8 - 0.16 = 27.04, and after the step 27.2. The last row gives 5 - 15 - 0.16 = -10.16,
    // which has to wrap to 289.84.
    const float start = crossingDistance - c.ahead - 8.0f * kRailStep;
    LindmoorRailShuttle* train = Train(kRailLoop, start, [&](LindmoorRailShuttle& t) {
      t.crossings.push_back(Crossing(c.crossing));
    });
    Steps(1);
    // The distance is signed: negative once the pivot has passed the crossing.
    EXPECT_NEAR(train->DistanceAhead(crossingDistance), c.ahead, 1e-3f);
    EXPECT_EQ(train->WarningActive(), c.warns);
    EXPECT_EQ(train->crossings[0].bell->isPlaying(), c.warns);
    // Switched off so that this row's train does not run on beside the next one on the same loop.
    train->gameObject().SetActive(false);
  }
}

TEST_F(RailTest, TheLampsAlternateEveryHalfSecondAndTheHornSoundsAtMostEveryFourSeconds) {
  platform::AudioSource* horn = nullptr;
  platform::AudioSource* rolling = nullptr;
  LindmoorRailShuttle* train = Train(kRailLoop, 40.0f, [&](LindmoorRailShuttle& t) {
    // In 9 s it creeps 4.5 m, from 40 to 44.5, so the crossing at 50 stays between 10 and 5.5 m
    // ahead.
    t.speed = 0.5f;  // inside the window for the whole run
    t.crossings.push_back(Crossing({50.0f, 0.0f, 0.0f}));
    horn = Source(t.gameObject(), 10.0f, false);
    rolling = Source(t.gameObject(), 1.0f, true);
    t.horn = platform::Ref<platform::AudioSource>(horn);
    t.rolling = platform::Ref<platform::AudioSource>(rolling);
  });
  const auto& lamps = train->crossings[0].lights;
  int horns = 0;
  for (int i = 0; i < 450; ++i) {  // 9 s
    Steps(1);
    ASSERT_TRUE(train->WarningActive());
    // The phase comes from the global fixed time, not from the moment the warning began. At 0.3 s
    // floor(0.6) is 0 and the first lamp is lit; at 0.7 s it is 1 and the second; at 1.1 s it is
    // 2, even again.
    const int phase = static_cast<int>(std::floor(2.0f * platform::Time::fixedTime())) & 1;
    EXPECT_EQ(lamps[0]->activeSelf(), phase == 0);
    EXPECT_EQ(lamps[1]->activeSelf(), phase == 1);
    EXPECT_TRUE(rolling->isPlaying());
    // Stopping the horn as soon as it is heard makes each start count once; left playing, its 10 s
    // clip would be counted at step after step.
    if (horn->isPlaying()) {
      ++horns;
      horn->Stop();
    }
  }
  EXPECT_EQ(horns, 3);  // at 0, 4 and 8 s

  // Disabled in the middle of a warning, so lamps, bell and rolling sound have something to switch
  // off.
  train->SetEnabled(false);
  for (const auto& lamp : lamps) EXPECT_FALSE(lamp->activeSelf());
  EXPECT_FALSE(train->crossings[0].bell->isPlaying());
  EXPECT_FALSE(rolling->isPlaying());
  EXPECT_FALSE(train->WarningActive());
  EXPECT_EQ(train->CurrentSpeedMps(), 0.0f);
}

TEST_F(RailTest, AtSpeedZeroNothingWarnsTheRollingPausesAndTheHornStaysSilent) {
  platform::AudioSource* horn = nullptr;
  platform::AudioSource* rolling = nullptr;
  LindmoorRailShuttle* train = Train(kRailLoop, 40.0f, [&](LindmoorRailShuttle& t) {
    // The crossing is about 10 m ahead, well inside the window, so the silence later comes from
    // the speed and not from the distance.
    t.crossings.push_back(Crossing({50.0f, 0.0f, 0.0f}));
    horn = Source(t.gameObject(), 10.0f, false);
    rolling = Source(t.gameObject(), 1.0f, true);
    t.horn = platform::Ref<platform::AudioSource>(horn);
    t.rolling = platform::Ref<platform::AudioSource>(rolling);
  });
  // Runs at normal speed first, so the rolling sound is known to be on before it is expected to
  // stop.
  Steps(5);
  ASSERT_TRUE(rolling->isPlaying());
  train->speed = 0.0f;
  // Silences a horn blown during the first steps; one heard after this would be a new start.
  horn->Stop();
  Steps(50);
  EXPECT_FALSE(train->WarningActive());
  EXPECT_FALSE(rolling->isPlaying());
  EXPECT_FALSE(horn->isPlaying());
  EXPECT_FALSE(train->crossings[0].bell->isPlaying());
  for (const auto& lamp : train->crossings[0].lights) EXPECT_FALSE(lamp->activeSelf());
}

TEST_F(RailTest, ACarParkedOnTheTrackIsPushedAsideAndCountedOncePerContactStart) {
  GameObject* ground = GameObject::Create("Ground");
  ground->transform().SetPosition({50.0f, -0.5f, 25.0f});
  // One metre thick and centred at -0.5, so its top is at y = 0.
  ground->AddComponent<platform::BoxCollider>()->SetSize({300.0f, 1.0f, 200.0f});
  VEXA_DemoCarOptions options;
  options.audio = options.lamps = options.tires = options.customization = false;
  VEXA_DemoCar::Register("ParkedCar", options);
  // Across the track 20 m ahead of the locomotive's nose.
  VEXA_CarController* car = VEXA_DemoCar::Spawn("ParkedCar", {30.0f, 0.5f, 0.3f}, Quaternion::Euler(0.0f, 90.0f, 0.0f));
  std::uint64_t start = 0, total = 0;
  // Open, train and Close are created in this order, and the two brackets share `start`, so that
  // the count is taken around the train's own step.
  GameObject::Create("Open")->AddComponent<world_test::WorldAllocationBracket>(&start, nullptr);
  LindmoorRailShuttle* train = Train(kRailLoop, 5.0f, [](LindmoorRailShuttle& t) {
    t.gameObject().transform().SetPosition({0.0f, 1.5f, 0.0f});
    // The route is raised by half the 3 m body height, which puts the underside of the box at
    // ground level.
    t.routePoints = {{0.0f, 1.5f, 0.0f}, {100.0f, 1.5f, 0.0f}, {100.0f, 1.5f, 50.0f}, {0.0f, 1.5f, 50.0f}};
  });
  GameObject::Create("Close")->AddComponent<world_test::WorldAllocationBracket>(&start, &total);
  Steps(5);
  // Drops what the first five steps counted, so that only the running state is measured.
  total = 0;
  int firstHit = -1;
  // The nose is 5 m ahead of the pivot, at x = 10. 150 steps cover 24 m, enough for the 20 m to
  // the car's centre.
  for (int i = 0; i < 150 && firstHit < 0; ++i) {
    Steps(1);
    if (train->VehicleCollisionCount() > 0) firstHit = i;
  }
  ASSERT_GE(firstHit, 0) << "never hit";
  EXPECT_EQ(train->VehicleCollisionCount(), 1);
  EXPECT_NEAR(train->LastVehicleImpactSpeed(), 8.0f, 1.5f);
  // Covers the steps up to and including the first hit, as the later ones have not run yet.
  EXPECT_EQ(total, 0u);
  Steps(100);
  const Vector3 at = car->transform().position();
  // Sideways movement counts in both directions, movement along x only beyond 30. A car at x = 32,
  // z = 0.3 gives 2.3 and passes.
  EXPECT_GT(std::abs(at.z) + std::max(at.x - 30.0f, 0.0f), 2.0f) << "pushed away";
  // Contact can break and start again while the car is being pushed, so a few more counts are
  // accepted here.
  EXPECT_LE(train->VehicleCollisionCount(), 3);
}

}  // namespace
