#include "apps/vexa-demo/city_traffic_scene.h"

#include <cstdio>
#include <string>
#include <vector>

#include "apps/vexa-demo/city_scene.h"
#include "apps/vexa-demo/city_traffic_lanes.h"
#include "vexa/demo/city/LindmoorCity.h"
#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/demo/traffic/MVT_SceneManager.h"
#include "vexa/demo/traffic/MVT_TrafficCar.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/scene/transform.h"

namespace demo_app {

namespace {

using platform::Vector3;
using QuorvaneGames::LindmoorCity;
using QuorvaneGames::MVT_CarController;

constexpr float kCityTrafficLogPeriod = 10.0f;  // s of game time
constexpr float kCityTrafficMovingKmh = 2.0f;   // a car at least this fast counts as moving
constexpr float kCityTrafficSetBack = 6.0f;     // m a car stands short of its waypoint
constexpr float kCityTrafficPlayerSetBack = 30.0f;  // m from the centre junction to the player's car
constexpr int kCityTrafficOncoming = 4;
constexpr float kCityTrafficOncomingX[kCityTrafficOncoming] = {200.0f, 180.0f, 120.0f, 90.0f};  // m, on the middle street

// The road's height under `at` (0 when nothing is below).
float CityTrafficGround(const Vector3& at) {
  platform::RaycastHit hit;
  if (platform::Physics::Raycast(at + Vector3(0.0f, 5.0f, 0.0f), Vector3::down(), hit, 20.0f)) return hit.point.y;
  return 0.0f;
}

// Lays out the lanes and the cars once the city has loaded (the lanes gather
// only active waypoints), then every 10 s of game time logs the traffic cars
// moving and the waypoints they passed.
class CityTraffic : public platform::Behaviour {
  PLATFORM_TYPE(CityTraffic, platform::Behaviour, "Demo.CityTraffic", 100)

 public:
  CityTraffic() = default;
  CityTraffic(const CityTraffic&) = default;

 protected:
  void Start() override {
    // The player's car stands short of the centre junction facing it, in the
    // lane of the traffic coming out of it, so that traffic meets it head on.
    const Vector3 spawn(-kCityTrafficPlayerSetBack, 0.0f, LindmoorCity::kCarriageway * 0.25f);
    const platform::Quaternion heading = platform::Quaternion::Euler(0.0f, 90.0f, 0.0f);
    if (platform::GameObject* player = platform::GameObject::Find("VEXA_DemoCar(Clone)")) {
      player->transform().SetPositionAndRotation(spawn + Vector3(0.0f, CityTrafficGround(spawn) + 0.6f, 0.0f), heading);
      if (platform::GameObject* rig = platform::GameObject::Find("VEXA_Camera"))
        rig->transform().SetPositionAndRotation(spawn + heading * Vector3(0.0f, 2.5f, -8.0f), heading);
    }
    BuildCityTrafficLanes(QuorvaneGames::LindmoorCity::Default());
    QuorvaneGames::MVT_SceneManager* registry = QuorvaneGames::MVT_SceneManager::Instance();
    registry->UpdateEverything();
    const auto waypoints = registry->allWaypoints;
    const auto& classes = QuorvaneGames::MVT_TrafficCar::Classes();
    const std::size_t count = waypoints.size();
    auto place = [&](int i, Vector3 at, const Vector3& forward) {
      at.y = CityTrafficGround(at);
      const auto& carClass = classes[static_cast<std::size_t>(i) % classes.size()];
      MVT_CarController* car =
          QuorvaneGames::MVT_TrafficCar::Build(carClass, at, platform::Quaternion::LookRotation(forward), true);
      car->canTakeover = true;
      cars_.emplace_back(car);
    };
    // Four come down the middle street towards the player's car...
    for (int i = 0; i < kCityTrafficOncoming; ++i)
      place(i, Vector3(kCityTrafficOncomingX[i], 0.0f, spawn.z), Vector3(-1.0f, 0.0f, 0.0f));
    // ...and the rest are spread round the network, each a little short of
    // every (count / their number)-th waypoint.
    const int spread = kCityTrafficCars - kCityTrafficOncoming;
    for (int i = 0; i < spread && count > 0; ++i) {
      const QuorvaneGames::MVT_Waypoint* w = waypoints[static_cast<std::size_t>(i) * count / static_cast<std::size_t>(spread)].get();
      if (w == nullptr) continue;
      const platform::Transform& t = w->transform();
      place(kCityTrafficOncoming + i, t.position() - t.forward() * kCityTrafficSetBack, t.forward());
    }
    lastPast_.assign(cars_.size(), nullptr);
    platform::Debug::Log("City traffic: " + std::to_string(cars_.size()) + " traffic cars on " +
                         std::to_string(registry->allLanes.size()) + " lanes of " + std::to_string(count) +
                         " waypoints.");
  }

  void Update() override {
    for (std::size_t i = 0; i < cars_.size(); ++i) {
      const MVT_CarController* car = cars_[i].get();
      const QuorvaneGames::MVT_Waypoint* past = car != nullptr ? car->pastWaypoint.get() : nullptr;
      if (past != nullptr && past != lastPast_[i]) ++passed_;
      lastPast_[i] = past;
    }
    const float now = platform::Time::time();
    if (now < nextLog_) return;
    nextLog_ = now + kCityTrafficLogPeriod;
    int moving = 0;
    for (const auto& ref : cars_)
      if (const MVT_CarController* car = ref.get(); car != nullptr && car->currentSpeed >= kCityTrafficMovingKmh) ++moving;
    char line[160];
    std::snprintf(line, sizeof line, "City traffic at %.0f s: %d of %zu traffic cars moving, %lld waypoints passed.",
                  static_cast<double>(now), moving, cars_.size(), passed_);
    platform::Debug::Log(line);
  }

 private:
  std::vector<platform::Ref<MVT_CarController>> cars_;
  std::vector<const QuorvaneGames::MVT_Waypoint*> lastPast_;
  long long passed_ = 0;
  float nextLog_ = kCityTrafficLogPeriod;
};

}  // namespace

void BuildCityTrafficScene(DemoContent& content) {
  BuildCityScene(content, false);
  platform::GameObject::Create("CityTraffic")->AddComponent<CityTraffic>();
}

void RegisterCityTrafficScene(DemoContent& content) {
  platform::SceneManager::RegisterScene(kCityTrafficScene, kCityTrafficScenePath,
                                        [&content](platform::Scene&) { BuildCityTrafficScene(content); });
}

}  // namespace demo_app
