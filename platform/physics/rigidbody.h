#pragma once
// Rigidbody: puts an object under the physics simulation. Its colliders are
// the colliders on its own object and on children that have no nearer body
// (a child body starts a compound of its own).
//
// Simulation, per fixed step of length dt, for an awake dynamic body:
//   v += (F / m + a + g) dt + J / m + dv        (accumulated forces and impulses)
//   w += I^-1 (T dt + L) + alpha dt + dw        (I: world inertia tensor)
//   v *= max(0, 1 - drag dt),  w *= max(0, 1 - angularDrag dt)
//   |v| <= maxLinearVelocity,  |w| <= maxAngularVelocity
// then contacts and joints are solved and the pose integrated. So a drag of
// 2 at 0.02 s takes 4 % of the speed per step and never stops a body in one
// step unless drag dt >= 1.
//
// Forces and impulses added between steps accumulate and act in the next
// step: velocity() reads the same until then. Any force, impulse, velocity or
// pose write wakes the body. A body falls asleep after it moved slower than
// 0.1 m/s and 0.1 rad/s for 2 s (with every body it touches); asleep it keeps
// its pose and reads zero velocity.
//
// Pose: position() and rotation() are the object's pose (its Transform's
// world pose), not the centre of mass. Writing them moves the body and its
// Transform at once; a written pose or velocity reads back bit for bit until
// the next step. After each step a dynamic body writes its pose to its
// Transform. Writing the Transform of a body's object (or of a parent) moves
// the body before the next step and before any query.

#include <cstdint>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/transient.h"

namespace platform {

namespace detail {
struct BodyRec;
class WorldImpl;
}  // namespace detail

enum class ForceMode {
  Force,           // N (or N·m), applied over the step, scaled by 1 / mass (or inertia)
  Acceleration,    // m/s² (or rad/s²), applied over the step, mass ignored
  Impulse,         // N·s (or N·m·s), applied at once in the step, scaled by 1 / mass (or inertia)
  VelocityChange,  // m/s (or rad/s), applied at once in the step, mass ignored
};

enum class RigidbodyInterpolation {
  None,         // the Transform shows the pose of the last step
  Interpolate,  // the Transform is blended between the last two steps (one step behind)
  Extrapolate,  // the Transform is the last step's pose carried forward by the velocity
};

enum class CollisionDetectionMode {
  Discrete,
  Continuous,           // swept against other colliders, so fast bodies do not tunnel
  ContinuousDynamic,    // as Continuous
  ContinuousSpeculative // as Continuous
};

class Rigidbody final : public Component {
  PLATFORM_TYPE(Rigidbody, Component, "platform.Rigidbody", 0)

 public:
  Rigidbody() = default;
  Rigidbody(const Rigidbody& other);
  Rigidbody& operator=(const Rigidbody&) = delete;
  ~Rigidbody() override;

  // Mass properties.
  float mass() const { return mass_; }  // kg, > 0
  void SetMass(float kg);
  // Centre of mass in the object's local frame (unscaled, m). Automatic until
  // set: the volume-weighted centre of the solid colliders. Setting it moves
  // no object and keeps the automatic inertia tensor (taken about the
  // colliders' own centre). Read inside a unit of work, the automatic centre
  // is the one of the world's last sync (see UnitWork).
  Vector3 centerOfMass() const;
  void SetCenterOfMass(const Vector3& local);
  void ResetCenterOfMass();
  Vector3 worldCenterOfMass() const;
  // Principal moments (kg·m²) and the rotation of the principal axes in the
  // object's frame. Automatic until set: from the solid colliders, which share
  // the mass in proportion to their volumes.
  Vector3 inertiaTensor() const;
  void SetInertiaTensor(const Vector3& moments);
  Quaternion inertiaTensorRotation() const;
  void SetInertiaTensorRotation(const Quaternion& rotation);
  void ResetInertiaTensor();
  // True while the tensor and its rotation are the automatic ones (never set,
  // or reset since).
  bool inertiaTensorIsAutomatic() const { return !inertiaSet_; }

  // Motion.
  Vector3 velocity() const;  // m/s, of the centre of mass
  // Asks the memory for the simulated state the motion readers use (a
  // behaviour's prefetch hook, ahead of its turn); changes nothing. The
  // record is asked for first; `deep` then reads it (asked for by an earlier
  // call) and asks for the velocities it leads to.
  void PrefetchSimulated(bool deep) const noexcept;
  void SetVelocity(const Vector3& v);
  Vector3 angularVelocity() const;  // rad/s, world axes
  void SetAngularVelocity(const Vector3& w);
  float maxLinearVelocity() const { return maxLinearVelocity_; }  // m/s
  void SetMaxLinearVelocity(float v) { maxLinearVelocity_ = v < 0.0f ? 0.0f : v; }
  float maxAngularVelocity() const { return maxAngularVelocity_; }  // rad/s, 7 by default
  void SetMaxAngularVelocity(float w) { maxAngularVelocity_ = w < 0.0f ? 0.0f : w; }
  float drag() const { return drag_; }  // 1/s, >= 0 (see the formula above)
  void SetDrag(float d) { drag_ = d < 0.0f ? 0.0f : d; }
  float angularDrag() const { return angularDrag_; }  // 1/s, >= 0, 0.05 by default
  void SetAngularDrag(float d) { angularDrag_ = d < 0.0f ? 0.0f : d; }
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool on);
  // A kinematic body is moved only by pose writes and MovePosition /
  // MoveRotation; it pushes dynamic bodies and is not pushed.
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool on);
  // Off: the body's colliders take part in no contact (queries still hit them).
  bool detectCollisions() const { return detectCollisions_; }
  void SetDetectCollisions(bool on);
  RigidbodyInterpolation interpolation() const { return interpolation_; }
  void SetInterpolation(RigidbodyInterpolation mode);
  CollisionDetectionMode collisionDetectionMode() const { return collisionDetectionMode_; }
  void SetCollisionDetectionMode(CollisionDetectionMode mode);

  // Pose of the object (see the header comment).
  Vector3 position() const;
  void SetPosition(const Vector3& p);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& q);
  // Places the body at the pose at once and writes it to its object's
  // transform in the same call (velocities are left as they are).
  void Teleport(const Vector3& p, const Quaternion& q);
  // Kinematic: moves to the pose during the next step (pushing what is in the
  // way). Dynamic: the body is placed there at the next step.
  void MovePosition(const Vector3& p);
  void MoveRotation(const Quaternion& q);

  // Sleep.
  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  // Forces, accumulated until the next step (see ForceMode).
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vector3& force, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
  // A force at a world point: the force at the centre of mass plus the torque
  // (point - worldCenterOfMass) x force.
  void AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode = ForceMode::Force);

  // Velocity of a world point moving with the body, m/s.
  Vector3 GetPointVelocity(const Vector3& worldPoint) const;
  // Same for a point given in the object's local frame.
  Vector3 GetRelativePointVelocity(const Vector3& localPoint) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class detail::WorldImpl;
  void Accumulate(const Vector3& linear, const Vector3& angular, ForceMode mode, bool hasAngular);

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  float maxLinearVelocity_ = 1e16f;
  float maxAngularVelocity_ = 7.0f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  bool detectCollisions_ = true;
  bool centerOfMassSet_ = false;
  bool inertiaSet_ = false;
  RigidbodyInterpolation interpolation_ = RigidbodyInterpolation::None;
  CollisionDetectionMode collisionDetectionMode_ = CollisionDetectionMode::Discrete;
  Vector3 centerOfMass_;                            // m, when set
  Vector3 inertiaTensor_ = Vector3::one();          // kg·m², when set
  Quaternion inertiaTensorRotation_;                // when set
  // Velocities written while the body is not simulated yet.
  Vector3 pendingVelocity_;
  Vector3 pendingAngularVelocity_;
  Transient<detail::BodyRec*> rec_;
};

}  // namespace platform
