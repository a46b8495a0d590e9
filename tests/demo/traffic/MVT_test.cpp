// The traffic package's static operations: authoring the lane graph, the
// geometry helpers, sound sources and wheel colliders.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vexa/demo/traffic/MVT.h"
#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::LogKind;
using platform::Ref;
using platform::Vector3;

// Checks the static operations of MVT by calling them on freshly built lanes and cars, then
// reading back the waypoint lists, their links, the transforms and the captured log. At reads a
// single entry of a lane, and Positions the order and place of the whole list. Lanes are numbered
// in order of creation, so the names expected in log messages depend on how many lanes a test has
// made before. The wheel test uses FourWheelCar, which can leave one wheel without its model to
// reach the refusal.
class MvtAuthoringTest : public platform_test::RuntimeTest {
 protected:
  static MVT_Waypoint* At(MVT_Lane* lane, std::size_t i) { return lane->waypoints.at(i).get(); }
  static std::vector<Vector3> Positions(const MVT_Lane* lane) {
    std::vector<Vector3> out;
    for (const auto& w : lane->waypoints) out.push_back(w->transform().position());
    return out;
  }
  platform_test::LogCapture log_;
};

TEST_F(MvtAuthoringTest, ContainerLanesAndWaypoints) {
  platform::Transform* container = MVT::LaneContainer();
  // Move and scale the container away from its rest pose first: the second LaneContainer call
  // below must return the same object and put it back to the origin at unit scale.
  container->SetPosition({5, 5, 5});
  container->SetLocalScale({2, 2, 2});
  EXPECT_EQ(MVT::LaneContainer(), container);
  EXPECT_EQ(container->position(), Vector3());
  EXPECT_EQ(container->localScale(), Vector3::one());

  MVT_Lane* first = MVT::CreateNewLane();
  MVT_Lane* second = MVT::CreateNewLane();
  EXPECT_EQ(first->gameObject().name(), "Lane_0");
  EXPECT_EQ(second->gameObject().name(), "Lane_1");
  for (auto type = 0; type < 9; ++type)
    EXPECT_TRUE(MVT::EqualVehicleType(static_cast<MVT_VehicleTypes::VehicleType>(type), *second));
  EXPECT_FALSE(MVT::EqualVehicleType(static_cast<MVT_VehicleTypes::VehicleType>(9), *second));

  // CreateNewWaypoint raises the point: y = 0 goes in and y = 1 comes out. The other creation
  // calls in this test keep the given y.
  MVT::CreateNewWaypoint(*first, {10, 0, 5}, 2.0f, 30.0f);
  ASSERT_EQ(first->waypoints.size(), 1u);
  EXPECT_EQ(At(first, 0)->transform().position(), Vector3(10, 1, 5));
  EXPECT_EQ(At(first, 0)->radius, 2.0f);
  EXPECT_EQ(At(first, 0)->targetSpeed, 30.0f);

  MVT_Lane* made = MVT::CreateNewLaneWithWaypoints({{0, 0, 0}, {0, 0, 10}, {0, 0, 20}}, 0.0f, 50.0f);
  EXPECT_EQ(At(made, 0)->nextWaypoint.get(), At(made, 1));
  EXPECT_EQ(At(made, 1)->nextWaypoint.get(), At(made, 2));
  EXPECT_EQ(At(made, 2)->previousWaypoint.get(), At(made, 1));
  EXPECT_EQ(At(made, 0)->previousWaypoint.get(), nullptr);
  EXPECT_EQ(At(made, 2)->nextWaypoint.get(), nullptr);

  // On a closed lane a new first waypoint keeps the circuit closed.
  MVT::CloseCircuit(*made);
  EXPECT_TRUE(log_.Contains(LogKind::Log, "Closed circuit of lane  Lane_2."));
  // Taken before the insertion, because a new first waypoint shifts the old last one from index 2
  // to index 3.
  MVT_Waypoint* oldLast = At(made, 2);
  MVT::CreatePreviousWaypoint(*made, {0, 0, -10}, 0.0f, 50.0f);
  ASSERT_EQ(made->waypoints.size(), 4u);
  EXPECT_EQ(Positions(made).front(), Vector3(0, 0, -10));
  EXPECT_EQ(oldLast->nextWaypoint.get(), At(made, 0));
  EXPECT_EQ(At(made, 0)->previousWaypoint.get(), oldLast);
  EXPECT_EQ(At(made, 0)->nextWaypoint.get(), At(made, 1));
  // Appending must move the closing link too: the list is now z = -10, 0, 10, 20, 30, so entry 4
  // takes over from oldLast as the waypoint that leads back to entry 0.
  MVT::CreateNextWaypoint(*made, {0, 0, 30}, 0.0f, 50.0f);
  EXPECT_EQ(Positions(made).back(), Vector3(0, 0, 30));
  EXPECT_EQ(At(made, 4)->nextWaypoint.get(), At(made, 0));  // still closed
  EXPECT_EQ(At(made, 4)->previousWaypoint.get(), oldLast);

  // The reversal keeps interconnections and opens the lane.
  At(made, 1)->interConnectionWaypoint = Ref<MVT_Waypoint>(At(first, 0));
  // Held by pointer because the reversal moves this waypoint from index 1 to index 3 of five; its
  // link to the other lane must travel with it.
  MVT_Waypoint* keep = At(made, 1);
  MVT::ReverseCircuit(*made);
  EXPECT_TRUE(log_.Contains(LogKind::Log, "Reversed lane  Lane_2."));
  EXPECT_EQ(Positions(made), (std::vector<Vector3>{{0, 0, 30}, {0, 0, 20}, {0, 0, 10}, {0, 0, 0}, {0, 0, -10}}));
  // The lane was closed before the reversal, so null at both ends shows that the closing link is
  // dropped rather than turned round.
  EXPECT_EQ(At(made, 0)->previousWaypoint.get(), nullptr);
  EXPECT_EQ(At(made, 4)->nextWaypoint.get(), nullptr);
  EXPECT_EQ(At(made, 0)->nextWaypoint.get(), At(made, 1));
  EXPECT_EQ(keep->interConnectionWaypoint.get(), At(first, 0));
  MVT::BreakCircuit(*made);
  EXPECT_TRUE(log_.Contains(LogKind::Log, "Breaked circuit of lane  Lane_2."));

  // Inserting moves the waypoint to child position index + 1.
  MVT_Waypoint* moved = At(made, 4);
  // Index 1 takes the waypoint from the end to entry 2; list order and child order must agree, so
  // both are checked.
  MVT::InsertWaypoint(*made, *moved, 1);
  EXPECT_EQ(moved->transform().GetSiblingIndex(), 2);
  EXPECT_EQ(At(made, 2), moved);
  EXPECT_TRUE(log_.Contains(LogKind::Log, "Inserted a new waypoint on lane Lane_2."));
}

TEST_F(MvtAuthoringTest, WaypointsAddedBetweenAsATable) {
  struct Case {
    float gap;      // m apart horizontally
    bool vertical;  // stacked instead
    int added;
  };
  // Added waypoints divide the gap evenly: 12 m with one added gives two stretches of 6 m, 30 m
  // with three gives four of 7.5 m. The 8 m gap gets none, and 30 m straight up gets none either,
  // because height doesn't count towards the gap.
  const Case cases[] = {{8.0f, false, 0}, {12.0f, false, 1}, {30.0f, false, 3}, {30.0f, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap);
    const Vector3 far = c.vertical ? Vector3(0, c.gap, 0) : Vector3(c.gap, 0, 0);
    MVT_Lane* lane = MVT::CreateNewLaneWithWaypoints({{0, 0, 0}, far}, 0.0f, 40.0f);
    MVT::AddWaypointsBetween(*At(lane, 0), *At(lane, 1), 4.0f);
    ASSERT_EQ(lane->waypoints.size(), static_cast<std::size_t>(2 + c.added));
    const std::vector<Vector3> p = Positions(lane);
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
      EXPECT_NEAR(Vector3::Distance(p[i], p[i + 1]), c.gap / static_cast<float>(1 + c.added), 1e-4f);
      EXPECT_EQ(At(lane, i)->nextWaypoint.get(), At(lane, i + 1));
    }
    // Skips both ends, which were authored with radius 0 and speed 40; the waypoints in between
    // get 1.5 and 80 instead of copying their neighbours.
    for (std::size_t i = 1; i + 1 < p.size(); ++i) {
      EXPECT_EQ(At(lane, i)->radius, 1.5f);
      EXPECT_EQ(At(lane, i)->targetSpeed, 80.0f);
    }
  }
}

TEST_F(MvtAuthoringTest, CircuitsAlignmentAndSearchesOnEdgeLanes) {
  MVT_Lane* single = MVT::CreateNewLaneWithWaypoints({{0, 0, 0}}, 0.0f, 40.0f);
  log_.Clear();
  MVT::CloseCircuit(*single);
  EXPECT_EQ(At(single, 0)->previousWaypoint.get(), nullptr);
  EXPECT_EQ(log_.Count(LogKind::Log), 0u);
  EXPECT_EQ(MVT::FindLastWaypointOfLane(*single), nullptr);  // entry 0 is never the last
  EXPECT_EQ(MVT::FindFirstWaypointOfLane(*single), At(single, 0));

  MVT_Lane* empty = MVT::CreateNewLane();
  // Three empty Refs leave a list with entries but no waypoints. AlignY must drop them rather than
  // dereference them, and it logs its message even though nothing remains to align.
  empty->waypoints.assign(3, Ref<MVT_Waypoint>());
  MVT::AlignY(*empty);
  EXPECT_TRUE(empty->waypoints.empty());  // refreshed
  EXPECT_TRUE(log_.Contains(LogKind::Log, "Aligned all waypoints Y positions of the lane Lane_1."));

  MVT_Lane* bumpy = MVT::CreateNewLaneWithWaypoints({{0, 1, 0}, {5, 3, 10}, {9, 5, 20}}, 0.0f, 40.0f);
  // The common height is the mean, (1 + 3 + 5) / 3 = 3; x and z stay as they were.
  MVT::AlignY(*bumpy);
  for (const Vector3& p : Positions(bumpy)) EXPECT_FLOAT_EQ(p.y, 3.0f);
  EXPECT_EQ(Positions(bumpy)[2], Vector3(9, 3, 20));
}

TEST_F(MvtAuthoringTest, GeometryAndSoundSources) {
  // Start and end coincide, so the line has no direction; the result must be the start point.
  EXPECT_EQ(MVT::NearestPointOnLine({1, 2, 3}, {0, 0, 0}, {7, 7, 7}), Vector3(1, 2, 3));
  // The line is endless: the point projects to z = 5, past the end at z = 2, and isn't held to the
  // segment.
  EXPECT_EQ(MVT::NearestPointOnLine({0, 0, 0}, {0, 0, 2}, {3, 4, 5}), Vector3(0, 0, 5));
  // The two corners needn't be ordered: y runs from 10 down to 0 and still leaves 5 alone, while z
  // = 5 is held to 2.
  EXPECT_EQ(MVT::ClampVector({5, 5, 5}, {0, 10, 0}, {10, 0, 2}), Vector3(5, 5, 2));

  GameObject* car = GameObject::Create("Car");
  car->transform().SetPosition({10, 0, 0});
  platform::AudioSource* plain = MVT::NewAudioSource(*car, {0, 1, 0}, "Horn", 0, 0, 0.5f, nullptr, false, false);
  platform::AudioSource* engine = MVT::NewAudioSource(*car, {0, 0, 2}, "Engine", 5, 50, 1.0f, nullptr, true, false);
  EXPECT_EQ(plain->spatialBlend, 0.0f);
  EXPECT_EQ(engine->spatialBlend, 1.0f);
  EXPECT_EQ(engine->dopplerLevel, 0.0f);
  EXPECT_TRUE(engine->loop);
  EXPECT_FALSE(engine->playOnAwake);
  EXPECT_EQ(plain->gameObject().name(), "Horn");
  EXPECT_FALSE(plain->isPlaying());  // not asked to play
  EXPECT_FALSE(engine->isPlaying());
  platform::Transform* holder = car->transform().Find("All Audio Sources");
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->childCount(), 2);  // one holder, reused
  EXPECT_EQ(engine->transform().position(), Vector3(10, 0, 2));
}

// A car with four wheel models, each a wheel-shaped box 0.6 m tall and long.
MVT_CarController* FourWheelCar(bool leaveOneOut) {
  GameObject* root = GameObject::Create("Taxi");
  root->AddComponent<platform::Rigidbody>();
  // Turned by 30 degrees so that sizes or positions read along world axes would differ from those
  // in the car's own frame.
  root->transform().SetRotation(platform::Quaternion::Euler(0, 30, 0));
  auto* car = root->AddComponent<MVT_CarController>();
  const Vector3 places[] = {{-0.8f, 0.3f, 1.3f}, {0.8f, 0.3f, 1.3f}, {-0.8f, 0.3f, -1.3f}, {0.8f, 0.3f, -1.3f}};
  int i = 0;
  for (const Vector3& at : places) {
    GameObject* model = GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
    model->SetName("Wheel" + std::to_string(i));
    model->transform().SetParent(&root->transform(), false);
    model->transform().SetLocalPosition(at);
    model->transform().SetLocalScale({0.25f, 0.6f, 0.6f});
    MVT_CarController::Wheel wheel;
    if (!(leaveOneOut && i == 2)) wheel.wheelModel = Ref<platform::Transform>(&model->transform());
    car->wheels.push_back(wheel);
    ++i;
  }
  return car;
}

TEST_F(MvtAuthoringTest, WheelCollidersAreFittedToTheWheelModels) {
  MVT_CarController* incomplete = FourWheelCar(true);
  // Deactivated to show that the call leaves the car active even when it refuses to build
  // anything.
  incomplete->gameObject().SetActive(false);
  MVT::CreateWheelColliders(*incomplete);
  EXPECT_TRUE(log_.Contains(LogKind::Error,
                            "You haven't choosen your wheel models properly. Please select all of your wheel models "
                            "before creating wheel colliders. Script needs to know their sizes and positions, aye?"));
  EXPECT_TRUE(incomplete->gameObject().activeSelf());
  EXPECT_EQ(incomplete->transform().Find("Wheel Colliders"), nullptr);

  MVT_CarController* car = FourWheelCar(false);
  const platform::Quaternion turned = car->transform().rotation();
  MVT::CreateWheelColliders(*car);
  EXPECT_TRUE(log_.Contains(LogKind::Log, "Created wheel colliders for Taxi."));
  EXPECT_EQ(car->transform().rotation(), turned);
  platform::Transform* holder = car->transform().Find("Wheel Colliders");
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(holder->childCount(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    platform::WheelCollider* wheel = car->wheels[static_cast<std::size_t>(i)].wheelCollider.get();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->gameObject().name(), "Wheel" + std::to_string(i));
    // Half of the 0.6 m wheel height. Along world z the turned box is about 0.645 m long (0.6 cos
    // 30° + 0.25 sin 30°), and half of that would miss the tolerance.
    EXPECT_NEAR(wheel->radius(), 0.3f, 1e-4f);
    EXPECT_EQ(wheel->suspensionSpring().spring, 45000.0f);
    EXPECT_EQ(wheel->suspensionSpring().damper, 2500.0f);
    EXPECT_EQ(wheel->suspensionDistance(), 0.2f);
    EXPECT_EQ(wheel->forceAppPointDistance(), 0.1f);
    EXPECT_EQ(wheel->mass(), 40.0f);
    EXPECT_EQ(wheel->wheelDampingRate(), 1.0f);
    EXPECT_EQ(wheel->sidewaysFriction().extremumSlip, 0.275f);
    EXPECT_EQ(wheel->forwardFriction().asymptoteSlip, 0.8f);
    EXPECT_EQ(wheel->forwardFriction().stiffness, 1.25f);
    // Compared in the car's frame because the car is turned; the model's localPosition is already
    // in that frame, as it hangs directly from the root.
    const Vector3 local = car->transform().InverseTransformPoint(wheel->transform().position());
    const Vector3 model = car->wheels[static_cast<std::size_t>(i)].wheelModel->localPosition();
    EXPECT_NEAR(Vector3::Distance(local, model), 0.0f, 1e-4f);
  }
}

}  // namespace
