// Traffic cars lapping a closed lane round a 60 m square, headless: they
// attach to it, signal before each corner the way they turn, keep their
// distance, and run the same way every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "vexa/demo/traffic/MVT.h"
#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/scene/transform.h"
#include "tests/demo/traffic/traffic_scene.h"

namespace {

using namespace QuorvaneGames;
using platform::Quaternion;
using platform::Vector3;

struct MvtLapsCar {
  MVT_CarController* car = nullptr;
  int laps = 0;
  MVT_Waypoint* lastPast = nullptr;
  bool wrongSignal = false;
  std::vector<bool> signalledCorner;  // per corner waypoint index
};

class MvtCarLapsTest : public traffic_test::TrafficTest {
 protected:
  // Eight waypoints, corners and midpoints, driven anticlockwise seen from above.
  MVT_Lane* Square() {
    lane_ = MVT::CreateNewLaneWithWaypoints(
        {{0, 0, 0}, {30, 0, 0}, {60, 0, 0}, {60, 0, 30}, {60, 0, 60}, {30, 0, 60}, {0, 0, 60}, {0, 0, 30}}, 3.0f, 40.0f);
    MVT::CloseCircuit(*lane_);
    return lane_;
  }
  MVT_Waypoint* W(int i) const { return lane_->waypoints[static_cast<std::size_t>(i)].get(); }
  bool Corner(const MVT_Waypoint* w) const { return w == W(0) || w == W(2) || w == W(4) || w == W(6); }

  // Steps until every car has done `laps` laps (or the time runs out),
  // watching laps, signals and the gap between the cars.
  void Lap(std::vector<MvtLapsCar>& cars, int laps, float& closest) {
    closest = 1e9f;
    for (auto& c : cars) c.signalledCorner.assign(8, false);
    for (int step = 0; step < 20000; ++step) {
      Steps(1);
      bool done = true;
      for (auto& c : cars) {
        MVT_Waypoint* past = c.car->pastWaypoint.get();
        if (past != c.lastPast && past == W(0)) ++c.laps;
        c.lastPast = past;
        // The turn at every corner is a left one.
        if (c.car->willTurnRight) c.wrongSignal = true;
        const MVT_Waypoint* current = c.car->currentWaypoint.get();
        if (c.car->willTurnLeft && current != nullptr && Corner(current)) c.signalledCorner[static_cast<std::size_t>(current->index)] = true;
        done = done && c.laps >= laps;
      }
      for (std::size_t i = 0; i + 1 < cars.size(); ++i)
        closest = std::min(closest, Vector3::Distance(cars[i].car->transform().position(), cars[i + 1].car->transform().position()));
      if (done) return;
    }
  }
  MVT_Lane* lane_ = nullptr;
};

TEST_F(MvtCarLapsTest, OneCarAttachesLapsAndSignalsEveryCornerItTurns) {
  Square();
  Registry();
  MvtLapsCar c;
  c.car = Car(Vector3(26, 0, -2.5f), true, Quaternion::Euler(0, 90, 0));
  EXPECT_EQ(c.car->currentWaypoint.get(), W(1));
  std::vector<MvtLapsCar> cars{c};
  float closest = 0.0f;
  Lap(cars, 2, closest);
  EXPECT_GE(cars[0].laps, 2);
  EXPECT_FALSE(cars[0].wrongSignal);
  for (int corner : {0, 2, 4, 6}) EXPECT_TRUE(cars[0].signalledCorner[static_cast<std::size_t>(corner)]) << corner;
}

// The final poses of two cars after five laps, as raw bytes.
std::vector<unsigned char> MvtLapsPoses(const std::vector<MvtLapsCar>& cars) {
  std::vector<unsigned char> bytes;
  for (const auto& c : cars) {
    const Vector3 p = c.car->transform().position();
    const Quaternion q = c.car->transform().rotation();
    const float values[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
    const auto* raw = reinterpret_cast<const unsigned char*>(values);
    bytes.insert(bytes.end(), raw, raw + sizeof values);
  }
  return bytes;
}

TEST_F(MvtCarLapsTest, TwoCarsKeepTheirDistanceForFiveLapsTheSameWayEveryTime) {
  std::vector<unsigned char> first;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Fresh();
    Ground();
    Square();
    Registry();
    std::vector<MvtLapsCar> cars(2);
    cars[0].car = Car(Vector3(34, 0, -2.5f), true, Quaternion::Euler(0, 90, 0));
    cars[1].car = Car(Vector3(20, 0, -2.5f), true, Quaternion::Euler(0, 90, 0));
    float closest = 0.0f;
    Lap(cars, 5, closest);
    EXPECT_GE(cars[0].laps, 5);
    EXPECT_GE(cars[1].laps, 5);
    EXPECT_GT(closest, 2.0f * cars[0].car->bounds.front);  // never touching, nose to tail
    EXPECT_FALSE(cars[0].car->crashed || cars[1].car->crashed);
    const auto poses = MvtLapsPoses(cars);
    if (run == 0)
      first = poses;
    else
      EXPECT_EQ(poses, first);
  }
}

}  // namespace
