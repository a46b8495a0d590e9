/*
 * Circles a camera around its target: enabling picks a starting side and reads the yaw from it,
 * then each late update advances the yaw and rebuilds the whole pose.
 */
#include "vexa/demo/VEXA_CameraCarSelection.h"

#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

void VEXA_CameraCarSelection::OnEnable() {
  platform::Transform& self = transform();
  if (const platform::Transform* around = target.get()) {
    self.SetPosition(around->position());
    // Only the direction of this offset lasts, as the next late update restores the exact
    // distance.
    self.SetPosition(self.position() + self.forward() * distance + self.right() * (distance * 0.5f));
    self.LookAt(*around);
  }
  const platform::Vector3 euler = self.eulerAngles();
  x = euler.y;
  y = euler.x;
}

void VEXA_CameraCarSelection::LateUpdate() {
  const platform::Transform* around = target.get();
  if (around == nullptr) return;
  x += speed * 0.5f * platform::Time::deltaTime();
  y = angle;
  const platform::Quaternion rotation = platform::Quaternion::Euler(y, x, 0.0f);
  // Stepping back along the camera's own view direction keeps the target centred.
  transform().SetPositionAndRotation(around->position() + rotation * platform::Vector3(0.0f, 0.0f, -distance), rotation);
}

}  // namespace QuorvaneGames
