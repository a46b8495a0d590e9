#pragma once
// VEXA_Particles: the vehicle's particle effects, driven by collisions and
// detach events.

#include "core/vehicle/VEXA_Component.h"
#include "platform/math/vector3.h"

namespace platform {
class Collision;
}

namespace QuorvaneGames {

class VEXA_Particles : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Particles, VEXA_Component, "QuorvaneGames.VEXA_Particles", 0)

 public:
  VEXA_Particles() = default;
  VEXA_Particles(const VEXA_Particles&) = default;

  // Contact sparks for a new live contact (first contact point, impulse,
  // relative speed and whether the other layer passes the collision filter).
  virtual void OnCollision(const platform::Collision& collision);
  // Contact sparks at a point: when enabled, the relative speed is at least 5
  // m/s and the filter passed.
  virtual void OnCollisionRaw(platform::Vector3 worldPoint, float impulseMagnitude, float relativeVelocity,
                              bool passedFilter);
  // Scrape particles while a contact lasts and at its end. The vehicle root
  // forwards its body's contacts here; these are also the behaviour's own
  // contact callbacks, so on the body's object they hear its contacts directly.
  void OnCollisionStay(const platform::Collision& collision) override;
  void OnCollisionExit(const platform::Collision& collision) override;
};

}  // namespace QuorvaneGames
