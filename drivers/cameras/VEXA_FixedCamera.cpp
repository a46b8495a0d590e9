/*
 * Aims a roadside camera slightly ahead of the player vehicle and sets the player camera's target
 * field of view from the distance. LateUpdate measures, zooms and aims, then calls ChangePosition
 * once the distance exceeds maxDistance. Both methods get their vehicle from TrackedVehicle, so
 * without a manager, camera or vehicle, or with tracking off, the pose stays as it is.
 */
#include "vexa/drivers/cameras/VEXA_FixedCamera.h"

#include <span>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {
using platform::Mathf;
using platform::Quaternion;
using platform::Vector3;
}  // namespace

VEXA_CarController* VEXA_FixedCamera::TrackedVehicle() {
  if (!canTrackNow) return nullptr;
  VEXA_SceneManager* manager = VEXASceneManager();
  VEXA_Camera* camera = manager != nullptr ? manager->activePlayerCamera.get() : nullptr;
  return camera != nullptr ? camera->TargetVehicle() : nullptr;
}

void VEXA_FixedCamera::LateUpdate() {
  VEXA_CarController* vehicle = TrackedVehicle();
  if (vehicle == nullptr) return;
  platform::Transform& self = transform();
  const platform::Transform& car = vehicle->transform();

  distance = Vector3::Distance(self.position(), car.position());
  const float nearFOV = distance <= maxDistance / 10.0f ? 70.0f : maximumFOV;
  // The zoom is linear and complete at two thirds of maxDistance: with the defaults, 20 m gives
  // 0.6 and so 60 - 40 * 0.6 = 36 degrees. A maxDistance of 0 skips the division and counts as
  // far.
  const float far = maxDistance > 0.0f ? Mathf::Clamp01(distance * 1.5f / maxDistance) : 1.0f;
  // Manager and camera need no null check here: TrackedVehicle only returns a vehicle it reached
  // through both.
  VEXASceneManager()->activePlayerCamera.get()->targetFieldOfView = nearFOV + (minimumFOV - nearFOV) * far;

  const float speed = vehicle->absoluteSpeed();
  // The aim point leads the vehicle in proportion to speed: at 100 it lies 2.5 m ahead.
  targetPosition = car.position() + car.rotation() * Vector3::forward() * (speed * 0.025f);
  self.Translate(car.forward() * (speed * platform::Time::deltaTime() / -50.0f), platform::Transform::Space::Self);
  self.LookAt(targetPosition);
  if (distance > maxDistance) ChangePosition();
}

void VEXA_FixedCamera::ChangePosition() {
  VEXA_CarController* vehicle = TrackedVehicle();
  if (vehicle == nullptr) return;
  platform::Transform& self = transform();
  const platform::Transform& car = vehicle->transform();

  const float angle = platform::Random::Range(-15.0f, 15.0f);
  const Quaternion turn = Quaternion::AngleAxis(angle, car.up());
  const Vector3 heading = turn * car.forward();
  const int count = platform::Physics::RaycastNonAlloc(platform::Ray(car.position(), heading),
                                                       std::span(raycastHitsBuffer), maxDistance);
  for (int i = 0; i < count; ++i) {
    const platform::RaycastHit& hit = raycastHitsBuffer[static_cast<std::size_t>(i)];
    const platform::Collider* collider = hit.collider();
    if (collider == nullptr || collider->isTrigger()) continue;
    // The ray starts at the vehicle's own position, so the vehicle's colliders can be among the
    // hits.
    if (collider->transform().IsChildOf(car)) continue;
    self.SetPosition(hit.point);
    // The camera must turn before it moves: the 3 m step follows the new forward axis, off the
    // obstacle and toward the vehicle.
    self.LookAt(car.position());
    self.SetPosition(self.position() + self.forward() * 3.0f);
    return;
  }
  self.SetPosition(car.position() + Vector3(0.0f, platform::Random::Range(2.5f, 7.5f), 0.0f));
  // The factor 0.9 leaves room for the added height: on level ground 45 m ahead and 7.5 m up is
  // 45.6 m away, still under the default 50, so the jump does not trigger another one at once.
  self.SetPosition(self.position() + heading * (maxDistance * 0.9f));
}

}  // namespace QuorvaneGames
