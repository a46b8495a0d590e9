#pragma once
// The wheel colliders' insides: each wheel's simulated state and the step
// that casts, springs and grips. Only platform .cpp files include this header.

#include <cstdint>
#include <memory>
#include <vector>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/detail/world_impl.h"
#include "vexa/platform/physics/wheel_collider.h"

namespace platform::detail {

class WheelSet;

// The record of the Rigidbody the wheel is attached to (its attachedRigidbody()),
// or null when there is none or it is not in the world.
BodyRec* AttachedBodyRec(const WheelCollider& wheel);

struct WheelRec {
  WheelSet* set = nullptr;
  WheelCollider* wheel = nullptr;  // null once the component left the world
  std::uint64_t serial = 0;        // creation serial of the component
  bool removed = false;
  // The record of the wheel's attached Rigidbody (null: none, or it has no
  // record), as resolved at the world's attachment serial the set last saw.
  BodyRec* body = nullptr;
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

  // The record's body as a wheel's attachedRigidbody() would find it, while
  // the resolved one is known to be current; else `fallback` is asked.
  template <class Fallback>
  BodyRec* BodyOf(const WheelRec& rec, Fallback&& fallback) const {
    if (!stale_ && resolvedSerial_ == world_.attachmentSerial && !world_.AttachmentsPending()) return rec.body;
    return fallback();
  }

 private:
  // One step's working record of a wheel (arrays sized once, reused).
  struct Work {
    WheelRec* rec = nullptr;
    BodyRec* body = nullptr;
    std::uint64_t bodySerial = 0;
    Vector3 top;    // centre with the suspension fully compressed, world
    Vector3 local;  // the same in the body's object frame (for the sprung masses)
    Quaternion rotation;  // the wheel's world rotation
  };
  // The rest of a wheel's step, kept apart so that sorting the records above
  // stays cheap.
  struct Contact {
    // The wheel.
    float radius = 0.0f, inertia = 0.0f, motor = 0.0f, brake = 0.0f, damping = 0.0f;
    // The contact (ground null: in the air).
    const ColliderRec* ground = nullptr;
    Vector3 point, normal, forward, side;
    Vector3 at;              // where the forces act on the body
    Vector3 groundVelocity;  // of the ground at the contact
    float compression = 0.0f, load = 0.0f;
    float peakX = 0.0f, peakY = 0.0f;  // N: the grip's peaks under this load
    // The tire solve.
    Vector3 rPoint;      // contact from the centre of mass
    Vector3 linX, linY;  // body's velocity per unit impulse along forward and side
    Vector3 angX, angY;  // body's angular velocity per unit impulse along forward and side
    float massX = 0.0f, massY = 0.0f;  // the wheel's share of the effective mass at the contact
    float rollingMass = 0.0f;          // the same along forward with the wheel free to turn
    float invInertia = 0.0f;           // 1 / the wheel's own inertia
    float motorStep = 0.0f;            // rad/s: the motor's spin-up in a substep
    float dampingStep = 1.0f;          // the wheel damping's factor on the spin in a substep
    bool ellipse = false;              // both peaks above 0: the impulses share their ellipse
    float invPeakX = 0.0f, invPeakY = 0.0f;  // 1 / this substep's peak impulses
    float spinStart = 0.0f;     // rad/s: this substep's spin before the brake and the tire
    float brakeImpulse = 0.0f;  // N·m·s: what the brake can do in a substep
    float limitX = 0.0f, limitY = 0.0f;  // N·s: this substep's grip
    float vf = 0.0f, vs = 0.0f;          // m/s: the contact's speed at the substep's start
    float accX = 0.0f, accY = 0.0f;      // N·s: this substep's impulses
    float sumX = 0.0f, sumY = 0.0f;      // N: the substeps' forces, summed
    float slipX = 0.0f, slipY = 0.0f;
    float fx = 0.0f, fy = 0.0f;          // N: the step's tire forces
  };
  // Drops the removed records, finds each wheel's body again and orders the
  // records by body and wheel creation, the order the step works in.
  void Resolve();
  void ShareSprungMasses(std::size_t begin, std::size_t end);
  void Prepare(const Work& work, Contact& w, float dt, int substeps);
  void SolveTires(std::size_t begin, std::size_t end, float dt, int substeps);
  void Finish(const Work& work, Contact& w, float dt);

  WorldImpl& world_;
  std::vector<std::unique_ptr<WheelRec>> recs_;
  std::vector<Work> work_;
  std::vector<Contact> contacts_;  // by the index in work_
  std::vector<const ColliderRec*> candidates_;
  // Records were added or removed since the last Resolve.
  bool stale_ = true;
  std::uint64_t resolvedSerial_ = 0;  // the world's attachment serial at the last Resolve
};

}  // namespace platform::detail
