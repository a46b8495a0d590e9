/*
 * Two stateless helpers interpret a collider touch: one finds the vehicle body behind it, the
 * other measures how fast that body moves at the contact.
 */
#include "vexa/demo/world/LindmoorVehicleContact.h"

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

platform::Rigidbody* LindmoorVehicleBody(platform::Collider& other, LindmoorVehicleRoot root) {
  if (dynamic_cast<platform::WheelCollider*>(&other) != nullptr) return nullptr;
  platform::Rigidbody* body = other.attachedRigidbody();
  if (body == nullptr) return nullptr;
  // A parent search starts at the body's own object, so the second mode accepts whatever the first
  // does.
  const bool found = root == LindmoorVehicleRoot::OnTheBody ? body->GetComponent<VEXA_CarController>() != nullptr
                                                           : body->GetComponentInParent<VEXA_CarController>() != nullptr;
  return found ? body : nullptr;
}

platform::Vector3 LindmoorContactVelocity(const platform::Rigidbody& body, const platform::Collider& other,
                                          const platform::Vector3& point) {
  // Point velocity includes the body's spin, so a tail swinging round still has speed when the
  // centre barely moves.
  return body.GetPointVelocity(other.ClosestPoint(point));
}

}  // namespace QuorvaneGames
