#include "apps/vexa-demo/city_traffic_scene.h"

#include <cstdio>
#include <string>
#include <vector>

#include "apps/vexa-demo/city_scene.h"
#include "apps/vexa-demo/city_traffic_lanes.h"
#include "apps/vexa-demo/city_traffic_panel.h"
#include "vexa/demo/VEXA_DemoRegistryCars.h"
#include "vexa/demo/city/LindmoorCity.h"
#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/demo/traffic/MVT_SceneManager.h"
#include "vexa/demo/traffic/MVT_TrafficCar.h"
#include "vexa/demo/traffic/MVT_TrafficLight.h"
#include "vexa/demo/traffic/MVT_TrafficSpawner.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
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
using QuorvaneGames::MVT_TrafficLight;

constexpr float kCityTrafficLogPeriod = 10.0f;  // s of game time
constexpr float kCityTrafficMovingKmh = 2.0f;   // a car at least this fast counts as moving
constexpr float kCityTrafficPlayerSetBack = 30.0f;  // m from the centre junction to the player's car
constexpr int kCityTrafficPoolPerClass = 6;
constexpr float kCityTrafficRadius = 180.0f;    // m, the spawner's outer radius round the camera
constexpr float kCityTrafficStartZone = 25.0f;  // m kept clear round the player's start
constexpr float kCitySignalStopLine = 6.5f;     // m from the junction's centre to a stop box
constexpr float kCitySignalLane = LindmoorCity::kCarriageway * 0.25f;  // m, an approach lane's offset
constexpr int kCitySignalQueueCap = 16;         // queued cars followed per green

// The road's height under `at` (0 when nothing is below).
float CityTrafficGround(const Vector3& at) {
  platform::RaycastHit hit;
  if (platform::Physics::Raycast(at + Vector3(0.0f, 5.0f, 0.0f), Vector3::down(), hit, 20.0f)) return hit.point.y;
  return 0.0f;
}

// The right-hand side of a heading on the ground.
Vector3 CitySignalRight(const Vector3& heading) { return Vector3(heading.z, 0.0f, -heading.x); }

// A glass of the signal's housing: a dim lens whose own material copy the
// signal lights, with a light source in front of it that lights the junction.
void CitySignalGlass(DemoContent& content, platform::Transform& housing, float y, platform::Color lens,
                     platform::Ref<platform::Renderer>& glass, platform::Ref<platform::Light>& source,
                     platform::Color glow) {
  platform::Material* material = content.Paint(lens);
  material->EnableKeyword("_EMISSION");
  material->SetColor("_EmissionColor", platform::Color(0.0f, 0.0f, 0.0f, 0.0f));
  platform::GameObject* g = AddShape("Glass", content.box.get(), material, Vector3(), Vector3(), Vector3(0.24f, 0.24f, 0.06f));
  g->transform().SetParent(&housing, false);
  // In the housing's unit-box space: just proud of its face towards the traffic.
  g->transform().SetLocalPosition(Vector3(0.0f, y, 0.55f));
  g->transform().SetLocalScale(Vector3(0.24f / 0.4f, 0.24f / 1.1f, 0.06f / 0.3f));
  glass = platform::Ref<platform::Renderer>(g->GetComponent<platform::Renderer>());
  platform::GameObject* lamp = platform::GameObject::Create("Source", &housing);
  lamp->transform().SetLocalPosition(Vector3(0.0f, y, 2.0f));
  auto* light = lamp->AddComponent<platform::Light>();
  light->SetType(platform::LightType::Point);
  light->SetColor(glow);
  light->SetRange(14.0f);
  light->SetShadows(platform::LightShadows::None);
  light->SetIntensity(0.0f);
  source = platform::Ref<platform::Light>(light);
}

// A signal for the traffic arriving at the centre junction along `heading`: a
// pole at the approach's right-hand kerb, a housing facing the traffic with
// its three glasses, and the stop box across the approach lane.
MVT_TrafficLight* CitySignal(DemoContent& content, const char* name, const Vector3& heading) {
  const Vector3 right = CitySignalRight(heading);
  const Vector3 stop = heading * -kCitySignalStopLine + right * kCitySignalLane;
  const Vector3 kerb = heading * -(kCitySignalStopLine + 0.5f) + right * (LindmoorCity::kCarriageway * 0.5f + 0.8f);
  const float ground = CityTrafficGround(kerb);
  platform::GameObject* root = platform::GameObject::Create(name);
  root->SetActive(false);
  root->transform().SetPositionAndRotation(Vector3(kerb.x, ground, kerb.z), platform::Quaternion::LookRotation(heading * -1.0f));
  platform::Material* metal = content.Paint(platform::Color(0.18f, 0.19f, 0.2f));
  platform::GameObject* pole = AddShape("Pole", content.cylinder.get(), metal, Vector3(), Vector3(), Vector3(0.16f, 4.2f, 0.16f));
  pole->transform().SetParent(&root->transform(), false);
  pole->transform().SetLocalPosition(Vector3(0.0f, 2.1f, 0.0f));
  platform::GameObject* housing = AddShape("Housing", content.box.get(), metal, Vector3(), Vector3(), Vector3(0.4f, 1.1f, 0.3f));
  housing->transform().SetParent(&root->transform(), false);
  housing->transform().SetLocalPosition(Vector3(0.0f, 4.6f, 0.0f));
  housing->transform().SetLocalScale(Vector3(0.4f, 1.1f, 0.3f));
  auto* signal = root->AddComponent<MVT_TrafficLight>();
  platform::Transform& h = housing->transform();
  CitySignalGlass(content, h, 0.3f, platform::Color(0.25f, 0.03f, 0.03f), signal->redLight, signal->redLightSource,
                  platform::Color(1.0f, 0.1f, 0.05f));
  CitySignalGlass(content, h, 0.0f, platform::Color(0.25f, 0.2f, 0.03f), signal->yellowLight, signal->yellowLightSource,
                  platform::Color(1.0f, 0.8f, 0.1f));
  CitySignalGlass(content, h, -0.3f, platform::Color(0.03f, 0.25f, 0.06f), signal->greenLight, signal->greenLightSource,
                  platform::Color(0.1f, 1.0f, 0.3f));
  platform::GameObject* box = platform::GameObject::Create("Stop box", &root->transform());
  box->transform().SetPositionAndRotation(Vector3(stop.x, CityTrafficGround(stop) + 0.8f, stop.z),
                                          platform::Quaternion::LookRotation(heading));
  auto* collider = box->AddComponent<platform::BoxCollider>();
  collider->SetSize(Vector3(kCitySignalLane * 2.0f - 0.2f, 1.6f, 1.0f));
  collider->SetIsTrigger(true);
  signal->triggerCollider = platform::Ref<platform::BoxCollider>(collider);
  return signal;
}

// Lays out the lanes, the signals of the centre junction, the no-spawn zone
// round the player's start and the spawner once the city has loaded (the
// lanes gather only active waypoints). Every 10 s of game time it logs the
// traffic cars moving, the waypoints they passed and the vehicle counter; at
// each green of a signal pair it logs the cars queued at its stop boxes, and
// at the green's end how many of them crossed.
class CityTraffic : public platform::Behaviour {
  PLATFORM_TYPE(CityTraffic, platform::Behaviour, "Demo.CityTraffic", 100)

 public:
  CityTraffic() = default;
  CityTraffic(const CityTraffic&) = default;

  DemoContent* content = nullptr;
  bool night = false;

 protected:
  void Start() override {
    PlacePlayer();
    BuildCityTrafficLanes(LindmoorCity::Default());
    QuorvaneGames::MVT_SceneManager* registry = QuorvaneGames::MVT_SceneManager::Instance();
    registry->UpdateEverything();

    // The north-south pair runs in step; the east-west pair mirrors it.
    const Vector3 approaches[4] = {Vector3(0, 0, 1), Vector3(0, 0, -1), Vector3(1, 0, 0), Vector3(-1, 0, 0)};
    const char* names[4] = {"Signal northbound", "Signal southbound", "Signal eastbound", "Signal westbound"};
    for (int i = 0; i < 4; ++i) {
      signals_[i] = platform::Ref<MVT_TrafficLight>(CitySignal(*content, names[i], approaches[i]));
      headings_[i] = approaches[i];
    }
    for (int i = 2; i < 4; ++i) signals_[i]->waitForThisLight = signals_[0];
    for (const auto& signal : signals_) signal->gameObject().SetActive(true);

    platform::GameObject* zone = platform::GameObject::Create("No traffic round the start");
    zone->transform().SetPosition(PlayerStart());
    zone->AddComponent<QuorvaneGames::MVT_DontSpawnAround>()->radius = kCityTrafficStartZone;

    // The pool's templates: one of each class, parked out of sight and never
    // woken; their clones are lifted onto their wheels on a waypoint.
    platform::GameObject* spawnerObject = platform::GameObject::Create("MVT_TrafficSpawner");
    spawnerObject->SetActive(false);
    auto* spawner = spawnerObject->AddComponent<QuorvaneGames::MVT_TrafficSpawner>();
    float z = -2000.0f;
    for (const auto& carClass : QuorvaneGames::MVT_TrafficCar::Classes()) {
      MVT_CarController* model =
          QuorvaneGames::MVT_TrafficCar::Build(carClass, Vector3(0.0f, -500.0f, z), platform::Quaternion::identity(), false);
      z += 20.0f;
      model->canTakeover = true;
      model->spawnPositionOffset = Vector3(0.0f, model->transform().position().y + 500.0f + 0.05f, 0.0f);
      spawner->trafficVehicles.push_back({platform::Ref<MVT_CarController>(model), kCityTrafficPoolPerClass});
    }
    spawner->maximumActiveVehicles = 12;
    spawner->radius = kCityTrafficRadius;
    spawner->checkMainCameraRuntime = true;
    spawner->isNight = night;
    spawnerObject->SetActive(true);
    spawner_ = platform::Ref<QuorvaneGames::MVT_TrafficSpawner>(spawner);
    AddCityTrafficPanel();
    platform::Debug::Log("City traffic: a spawner of " + std::to_string(spawner->spawnedTrafficVehicles.size()) +
                         " pooled traffic cars (at most " + std::to_string(spawner->maximumActiveVehicles) +
                         " at once) on " + std::to_string(registry->allLanes.size()) + " lanes of " +
                         std::to_string(registry->allWaypoints.size()) + " waypoints, 4 signals at the centre junction" +
                         (night ? ", at night." : "."));
  }

  void Update() override {
    if (!playerPlaced_) PlacePlayer();
    const QuorvaneGames::MVT_SceneManager* registry = QuorvaneGames::MVT_SceneManager::Instance();
    for (const auto& ref : registry->allVehicles) {
      const MVT_CarController* car = ref.get();
      const QuorvaneGames::MVT_Waypoint* past = car != nullptr ? car->pastWaypoint.get() : nullptr;
      if (past == nullptr) continue;
      // A car's past waypoint changes once per waypoint passed; the pool is small.
      bool known = false;
      for (std::size_t i = 0; i < kCityTrafficTracked; ++i)
        if (trackedCars_[i] == car) {
          known = true;
          if (trackedPast_[i] != past) ++passed_;
          trackedPast_[i] = past;
        }
      if (!known)
        for (std::size_t i = 0; i < kCityTrafficTracked; ++i)
          if (trackedCars_[i] == nullptr || !trackedCars_[i]->gameObject().activeSelf()) {
            trackedCars_[i] = car;
            trackedPast_[i] = past;
            break;
          }
    }
    WatchSignals(*registry);
    const float now = platform::Time::time();
    if (now < nextLog_) return;
    nextLog_ = now + kCityTrafficLogPeriod;
    int moving = 0;
    for (const auto& ref : registry->allVehicles)
      if (const MVT_CarController* car = ref.get(); car != nullptr && car->currentSpeed >= kCityTrafficMovingKmh) ++moving;
    char line[200];
    std::snprintf(line, sizeof line, "City traffic at %.0f s: %d of %zu traffic cars moving, %lld waypoints passed.",
                  static_cast<double>(now), moving, registry->allVehicles.size(), passed_);
    platform::Debug::Log(line);
    std::snprintf(line, sizeof line, "Vehicles: %zu", registry->allVehicles.size());
    platform::Debug::Log(line);
  }

 private:
  static constexpr std::size_t kCityTrafficTracked = 64;

  // The player's car (once the demo has made it) stands short of the centre
  // junction facing it, in the lane of the traffic coming out of it, with
  // the camera behind it, so the spawner's ring covers the middle streets.
  void PlacePlayer() {
    const std::string name = std::string(QuorvaneGames::VEXA_DemoRegistryCars().front().name) + "(Clone)";
    platform::GameObject* player = platform::GameObject::Find(name);
    if (player == nullptr) return;
    const Vector3 heading(1.0f, 0.0f, 0.0f);
    const platform::Quaternion facing = platform::Quaternion::LookRotation(heading);
    player->transform().SetPositionAndRotation(PlayerStart() + Vector3(0.0f, CityTrafficGround(PlayerStart()) + 0.6f, 0.0f), facing);
    if (platform::GameObject* rig = platform::GameObject::Find("VEXA_Camera"))
      rig->transform().SetPositionAndRotation(PlayerStart() + facing * Vector3(0.0f, 2.5f, -8.0f), facing);
    playerPlaced_ = true;
  }
  static Vector3 PlayerStart() { return Vector3(-kCityTrafficPlayerSetBack, 0.0f, LindmoorCity::kCarriageway * 0.25f); }

  // Pair 0 is north-south (signals 0 and 1), pair 1 east-west (2 and 3).
  void WatchSignals(const QuorvaneGames::MVT_SceneManager& registry) {
    for (int pair = 0; pair < 2; ++pair) {
      const MVT_TrafficLight* lead = signals_[pair * 2].get();
      if (lead == nullptr) continue;
      const bool green = lead->lightState == MVT_TrafficLight::LightState::Green;
      PairWatch& watch = watches_[pair];
      if (green && !watch.green) {
        watch.queued = 0;
        for (const auto& ref : registry.allVehicles) {
          const MVT_CarController* car = ref.get();
          if (car == nullptr || watch.queued >= kCitySignalQueueCap) continue;
          const int approach = QueuedAt(*car, pair);
          if (approach < 0) continue;
          watch.cars[watch.queued] = car;
          watch.approach[watch.queued] = approach;
          watch.crossed[watch.queued] = false;
          ++watch.queued;
        }
        char line[160];
        std::snprintf(line, sizeof line, "Centre junction at %.0f s: %s green, %d cars queued at its stop boxes.",
                      static_cast<double>(platform::Time::time()), pair == 0 ? "north-south" : "east-west", watch.queued);
        platform::Debug::Log(line);
      }
      if (green)
        for (int i = 0; i < watch.queued; ++i)
          if (const MVT_CarController* car = watch.cars[i]; car != nullptr && car->gameObject().activeSelf() &&
                                                            Beyond(*car, watch.approach[i]) > 0.0f)
            watch.crossed[i] = true;
      if (!green && watch.green && watch.queued > 0) {
        int crossed = 0;
        for (int i = 0; i < watch.queued; ++i) crossed += watch.crossed[i] ? 1 : 0;
        char line[160];
        std::snprintf(line, sizeof line, "Centre junction at %.0f s: %d of %d queued cars crossed on %s green.",
                      static_cast<double>(platform::Time::time()), crossed, watch.queued,
                      pair == 0 ? "north-south" : "east-west");
        platform::Debug::Log(line);
      }
      watch.green = green;
    }
  }
  // How far past the stop line of approach `a` the car is along its heading (m).
  float Beyond(const MVT_CarController& car, int a) const {
    const Vector3 line = headings_[a] * -kCitySignalStopLine;
    return Vector3::Dot(car.transform().position() - line, headings_[a]);
  }
  // The approach of pair `pair` the car stands queued at (held, within 40 m
  // short of the stop line, in the approach's lane and heading), or -1.
  int QueuedAt(const MVT_CarController& car, int pair) const {
    if (!car.gameObject().activeSelf() || car.currentSpeed > 5.0f) return -1;
    for (int a = pair * 2; a < pair * 2 + 2; ++a) {
      const float beyond = Beyond(car, a);
      const Vector3 right = CitySignalRight(headings_[a]);
      const float side = Vector3::Dot(car.transform().position(), right);
      if (beyond < 0.0f && beyond > -40.0f && side > 0.0f && side < LindmoorCity::kCarriageway * 0.5f &&
          Vector3::Dot(car.transform().forward(), headings_[a]) > 0.7f)
        return a;
    }
    return -1;
  }

  struct PairWatch {
    bool green = false;
    int queued = 0;
    const MVT_CarController* cars[kCitySignalQueueCap] = {};
    int approach[kCitySignalQueueCap] = {};
    bool crossed[kCitySignalQueueCap] = {};
  };

  platform::Ref<QuorvaneGames::MVT_TrafficSpawner> spawner_;
  platform::Ref<MVT_TrafficLight> signals_[4];
  Vector3 headings_[4];
  PairWatch watches_[2];
  const MVT_CarController* trackedCars_[kCityTrafficTracked] = {};
  const QuorvaneGames::MVT_Waypoint* trackedPast_[kCityTrafficTracked] = {};
  long long passed_ = 0;
  float nextLog_ = kCityTrafficLogPeriod;
  bool playerPlaced_ = false;
};

}  // namespace

void BuildCityTrafficScene(DemoContent& content, bool night) {
  BuildCityScene(content, night);
  platform::GameObject* holder = platform::GameObject::Create("CityTraffic");
  holder->SetActive(false);
  auto* traffic = holder->AddComponent<CityTraffic>();
  traffic->content = &content;
  traffic->night = night;
  holder->SetActive(true);
}

void RegisterCityTrafficScene(DemoContent& content) {
  platform::SceneManager::RegisterScene(kCityTrafficScene, kCityTrafficScenePath,
                                        [&content](platform::Scene&) { BuildCityTrafficScene(content, false); });
  platform::SceneManager::RegisterScene(kCityTrafficNightScene, kCityTrafficNightScenePath,
                                        [&content](platform::Scene&) { BuildCityTrafficScene(content, true); });
}

}  // namespace demo_app
