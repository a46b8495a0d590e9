#pragma once
// The wheel colliders' insides: each wheel's simulated state and the step
// that casts, springs and grips. Only platform .cpp files include this header.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/vector3.h"
#include "platform/physics/detail/world_impl.h"
#include "platform/physics/wheel_collider.h"

namespace platform::detail {

class WheelSet;

struct WheelRec {
  WheelSet* set = nullptr;
  WheelCollider* wheel = nullptr;  // null once the component left the world
  std::uint64_t serial = 0;        // creation serial of the component
  bool removed = false;
  float spin = 0.0f;               // rad/s, positive rolling forward
  float spinAngle = 0.0f;          // degrees turned so far, [0, 360)
  float compression = 0.0f;        // m from fully extended
  float sprungMass = 0.0f;         // kg
  bool grounded = false;
  WheelHit hit;
};

class WheelSet {
 public:
  explicit WheelSet(WorldImpl& world);
  WheelSet(const WheelSet&) = delete;
  WheelSet& operator=(const WheelSet&) = delete;

  WheelRec* Add(WheelCollider& wheel);
  void Remove(WheelRec& rec);
  // Lets go of the components (the world is going away).
  void Clear();

  // Before a step of dt: casts every wheel, shares out the sprung masses and
  // adds the suspension and tire forces to the bodies.
  void Step(float dt);

 private:
  // One step's working record of a wheel (arrays sized once, reused).
  struct Work {
    WheelRec* rec = nullptr;
    BodyRec* body = nullptr;
    std::uint64_t bodySerial = 0;
    Vector3 top;    // centre with the suspension fully compressed, world
    Vector3 local;  // the same in the body's object frame (for the sprung masses)
  };
  void ShareSprungMasses(std::size_t begin, std::size_t end);
  void StepWheel(Work& w, float dt, const Vector3& freeAcceleration, int substeps);

  WorldImpl& world_;
  std::vector<std::unique_ptr<WheelRec>> recs_;
  std::vector<Work> work_;
  std::vector<const ColliderRec*> candidates_;
};

}  // namespace platform::detail
