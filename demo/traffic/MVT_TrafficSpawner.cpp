/*
 * Keeps a fixed pool of cars and switches them on and off around a moving centre. Awake clones and
 * shuffles the pool, and Start announces the spawner and schedules Check. Each Check lists the
 * waypoints in a ring around the spawner and tries idle cars on random ones, while Update turns
 * off cars beyond the radius and LateUpdate moves the spawner with the camera. Cars are never
 * destroyed here, only deactivated for reuse.
 */
#include "vexa/demo/traffic/MVT_TrafficSpawner.h"

#include <algorithm>
#include <utility>

#include "vexa/demo/traffic/MVT.h"
#include "vexa/demo/traffic/MVT_Lane.h"
#include "vexa/demo/traffic/MVT_SceneManager.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {

constexpr float kSpawnerSpacing = 15.0f;   // m kept between an activated car and every active one
constexpr float kSpawnerPush = 5.0f;       // m/s given to a car as it is activated
constexpr float kSpawnerFirstCheck = 0.04f;  // s after start

bool SpawnerCarActive(const MVT_CarController* car) { return car != nullptr && car->gameObject().activeSelf(); }

// The direction from `from` to `to`, zero when they nearly coincide.
platform::Vector3 SpawnerDirection(const platform::Vector3& from, const platform::Vector3& to) {
  const platform::Vector3 d = to - from;
  const float length = d.magnitude();
  // The zero vector avoids a division by almost nothing, and its dot product of 0 makes such a car
  // count as not behind the camera.
  return length < 1e-5f ? platform::Vector3() : d / length;
}

}  // namespace

void MVT_TrafficSpawner::Awake() {
  platform::GameObject* holder = platform::GameObject::Find("MVT_TrafficVehiclesContainer");
  if (holder == nullptr) holder = platform::GameObject::Create("MVT_TrafficVehiclesContainer");
  // The container is put at the origin without rotation, even when an existing one is reused.
  holder->transform().SetPositionAndRotation(platform::Vector3(), platform::Quaternion::identity());
  container = platform::Ref<platform::Transform>(&holder->transform());
  CreateAllVehicles();
}

void MVT_TrafficSpawner::CreateAllVehicles() {
  platform::Transform* parent = container.get();
  for (const TrafficVehicle& entry : trafficVehicles) {
    const MVT_CarController* original = entry.trafficVehicle.get();
    if (original == nullptr) continue;
    for (int i = 0; i < entry.amount; ++i) {
      platform::GameObject* clone = platform::Instantiate(original->gameObject(), platform::Vector3(),
                                                          platform::Quaternion::identity(), parent);
      MVT_CarController* car = clone->GetComponent<MVT_CarController>();
      // Clones go into the pool inactive, and Check decides when each one first drives.
      clone->SetActive(false);
      spawnedTrafficVehicles.emplace_back(car);
    }
  }
  // Ascending by one uniform draw per car.
  std::vector<std::pair<float, platform::Ref<MVT_CarController>>> keyed;
  keyed.reserve(spawnedTrafficVehicles.size());
  for (const platform::Ref<MVT_CarController>& car : spawnedTrafficVehicles)
    keyed.emplace_back(platform::Random::value(), car);
  // Sorting by random keys shuffles the pool. Check walks it in this order, so the vehicle kinds
  // mix instead of the first entry using up the active places.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) spawnedTrafficVehicles[i] = keyed[i].second;
  CheckIsNight();
}

void MVT_TrafficSpawner::OnEnable() {
  if (ignoreCloseRadiusOnEnable) StartCoroutine(IgnoreCloseRadiusForAWhile());
}

platform::Coroutine MVT_TrafficSpawner::IgnoreCloseRadiusForAWhile() {
  const float keptCloseRadius = closeRadius;
  const bool keptAuto = autoCalculateCloseRadius;
  // Switched off for the wait, or Update would put the close radius back to half the radius on the
  // next frame.
  autoCalculateCloseRadius = false;
  closeRadius = 0.0f;
  // The value is the number of seconds between checks. With 1 s, checks come about 0.04 and 1.04 s
  // after the start, both before the wait ends at 1.1 s, so cars may appear close by at first.
  co_await platform::WaitForSeconds(static_cast<float>(checkTrafficPerSecond) + 0.1f);
  closeRadius = keptCloseRadius;
  autoCalculateCloseRadius = keptAuto;
}

void MVT_TrafficSpawner::Start() {
  OnSpawnerSpawned.Invoke(this);
  InvokeRepeating(&MVT_TrafficSpawner::Check, kSpawnerFirstCheck, static_cast<float>(checkTrafficPerSecond));
}

void MVT_TrafficSpawner::Update() {
  // The order of these limits matters: the inner radius is derived, capped by the outer one, and
  // then both are kept from going negative. A radius of 100 gives an inner one of 50.
  if (autoCalculateCloseRadius) closeRadius = radius * 0.5f;
  if (radius < closeRadius) closeRadius = radius;
  if (radius < 0.0f) radius = 0.0f;
  if (closeRadius < 0.0f) closeRadius = 0.0f;
  const platform::Vector3 here = transform().position();
  for (const platform::Ref<MVT_CarController>& ref : spawnedTrafficVehicles) {
    MVT_CarController* car = ref.get();
    if (SpawnerCarActive(car) && platform::Vector3::Distance(car->transform().position(), here) > radius)
      car->gameObject().SetActive(false);
  }
}

void MVT_TrafficSpawner::LateUpdate() {
  // The lookup runs only while no live camera is held, so a camera assigned by hand is kept.
  if (checkMainCameraRuntime && !mainCamera) mainCamera = platform::Ref<platform::Camera>(platform::Camera::main());
  platform::Camera* camera = mainCamera.get();
  if (camera == nullptr || !camera->gameObject().activeInHierarchy()) return;
  platform::Transform& self = transform();
  platform::Transform& followed = camera->transform();
  switch (followType) {
    case FollowType::ParentCamera:
      // Reparenting happens only when the parent differs; the local pose is reset every frame
      // either way.
      if (self.parent() != &followed) self.SetParent(&followed, false);
      self.SetLocalPositionAndRotation(platform::Vector3(), platform::Quaternion::identity());
      break;
    case FollowType::FollowCamera:
      // Only a link to the camera itself is undone, as left by the parenting mode; another parent
      // is kept.
      if (self.parent() == &followed) self.SetParent(nullptr, false);
      self.SetPosition(followed.position());
      self.SetForward(followed.forward());
      break;
    case FollowType::Off: break;
  }
}

void MVT_TrafficSpawner::GetClosestWaypoints() {
  waypointsInRadius.clear();
  const MVT_SceneManager* registry = MVTSceneManager();
  if (registry == nullptr) return;
  const platform::Vector3 here = transform().position();
  // Both bounds at once: the same list as taking those below radius and then
  // dropping those at most closeRadius away.
  for (const platform::Ref<MVT_Waypoint>& ref : registry->allWaypoints) {
    const MVT_Waypoint* w = ref.get();
    if (w == nullptr) continue;
    const float d = platform::Vector3::Distance(w->transform().position(), here);
    // Both ends are exclusive: with radii of 50 and 100, a waypoint at 75 m counts and one at
    // exactly 50 or 100 does not.
    if (d < radius && d > closeRadius) waypointsInRadius.push_back(ref);
  }
}

// Callers must make sure that `mainCamera` is live, as it is used here unchecked. The direction is
// measured from the spawner, not from the camera, and a car exactly to the side is not behind.
bool MVT_TrafficSpawner::SpawnerBehindCamera(const MVT_CarController& vehicle) const {
  const platform::Camera* camera = mainCamera.get();
  const platform::Vector3 to = SpawnerDirection(transform().position(), vehicle.transform().position());
  return platform::Vector3::Dot(to, camera->transform().forward()) < 0.0f;
}

void MVT_TrafficSpawner::Check() {
  if (!enabled()) return;
  GetClosestWaypoints();
  if (waypointsInRadius.empty()) return;
  int active = 0;
  for (const platform::Ref<MVT_CarController>& ref : spawnedTrafficVehicles)
    if (SpawnerCarActive(ref.get())) ++active;
  const platform::Vector3 here = transform().position();
  // Only this run changes which pooled cars are active, so the count is kept
  // up to date as it goes rather than recounted for every car.
  for (const platform::Ref<MVT_CarController>& ref : spawnedTrafficVehicles) {
    MVT_CarController* car = ref.get();
    if (car == nullptr) continue;
    if (active < maximumActiveVehicles && !SpawnerCarActive(car)) {
      // The list is not empty here, because of the early return above, and null waypoints were
      // left out when it was filled in this same run.
      const int pick = platform::Random::Range(0, static_cast<int>(waypointsInRadius.size()));
      MVT_Waypoint* w = waypointsInRadius[static_cast<std::size_t>(pick)].get();
      // The pose and waypoints are set before CheckTraffic, which measures from the car's position
      // and asks for its lane.
      car->transform().SetPositionAndRotation(w->transform().position(), w->transform().rotation());
      car->currentWaypoint = platform::Ref<MVT_Waypoint>(w);
      car->nextWaypoint = platform::Ref<MVT_Waypoint>(w);
      ActivateVehicle(car, CheckTraffic(car));
      // A refused car stays inactive and is not counted; it gets one try per run and a new random
      // waypoint in the next.
      if (SpawnerCarActive(car)) ++active;
    }
    // This also tests a car activated just above, so one placed far enough behind the camera can
    // go straight back to the pool.
    if (SpawnerCarActive(car) && disableVehiclesBehindCamera && mainCamera && SpawnerBehindCamera(*car) &&
        platform::Vector3::Distance(car->transform().position(), here) >= distanceToDisable) {
      DeactivateVehicle(car);
      if (!SpawnerCarActive(car)) --active;
    }
  }
}

// Tells whether the car may appear where it now stands. It must still be inactive when this is
// called, or the spacing loop would find the car itself at distance 0 and refuse.
bool MVT_TrafficSpawner::CheckTraffic(MVT_CarController* vehicle) {
  const platform::Vector3 at = vehicle->transform().position();
  for (const platform::Ref<MVT_CarController>& ref : spawnedTrafficVehicles) {
    const MVT_CarController* other = ref.get();
    if (SpawnerCarActive(other) && platform::Vector3::Distance(other->transform().position(), at) < kSpawnerSpacing)
      return false;
  }
  // A car without a lane passes this test; only a lane that does not accept its type refuses it.
  if (const MVT_Lane* lane = vehicle->CurrentLane(); lane != nullptr && !MVT::EqualVehicleType(vehicle->vehicleType, *lane))
    return false;
  if (const MVT_SceneManager* registry = MVTSceneManager()) {
    for (const platform::Ref<MVT_DontSpawnAround>& ref : registry->dontSpawnArounds) {
      const MVT_DontSpawnAround* zone = ref.get();
      if (zone != nullptr && platform::Vector3::Distance(at, zone->transform().position()) < zone->radius) return false;
    }
  }
  if (mainCamera && dontSpawnBehindCamera) return !SpawnerBehindCamera(*vehicle);
  return true;
}

void MVT_TrafficSpawner::ActivateVehicle(MVT_CarController* activateVehicle, bool checkOtherTrafficVehicles) {
  activateVehicle->gameObject().SetActive(checkOtherTrafficVehicles);
  // A velocity change ignores mass, so a bus gets the same 5 m/s as a sedan.
  if (platform::Rigidbody* body = activateVehicle->GetComponent<platform::Rigidbody>())
    body->AddForce(activateVehicle->transform().forward() * kSpawnerPush, platform::ForceMode::VelocityChange);
}

void MVT_TrafficSpawner::DeactivateVehicle(MVT_CarController* activateVehicle) {
  activateVehicle->gameObject().SetActive(false);
}

// Copies the flag to every pooled car, active or not. The cars hold their own copy, so a later
// change to `isNight` needs another call to reach them.
void MVT_TrafficSpawner::CheckIsNight() {
  for (const platform::Ref<MVT_CarController>& ref : spawnedTrafficVehicles)
    if (MVT_CarController* car = ref.get()) car->isNight = isNight;
}

// Only an amount of exactly 0 is replaced; a negative one stays and yields no clones.
void MVT_TrafficSpawner::OnAuthoringEdit() {
  for (TrafficVehicle& entry : trafficVehicles)
    if (entry.amount == 0) entry.amount = 10;
}

}  // namespace QuorvaneGames
