/*
 * Keeps a body's settings in its own fields and forwards live state to a record, rec_, that the
 * physics world hands out in OnEnable and that is given back in OnDisable or the destructor. While
 * rec_ is null, setters only store values or move the transform, and forces are dropped. With a
 * record, velocities go straight to the Bullet body, whereas changes of mass, shape of motion or
 * collision mode are stored here and flagged with MarkFilter for the world to pick up. Forces and
 * move targets are likewise only gathered in the record.
 */
#include "vexa/platform/physics/rigidbody.h"

#include <bit>
#include <cstdint>

#include "vexa/platform/physics/detail/world_impl.h"
#include "vexa/platform/physics/physics_world.h"
#include "vexa/platform/runtime/unit_work.h"
#include "vexa/platform/scene/game_object.h"

namespace platform {

using detail::FromBt;
using detail::ToBt;

// Copies settings only. The record and the pending velocities are not carried over, so two
// components never share one record; the copy obtains its own in OnEnable.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other),
      mass_(other.mass_),
      drag_(other.drag_),
      angularDrag_(other.angularDrag_),
      maxLinearVelocity_(other.maxLinearVelocity_),
      maxAngularVelocity_(other.maxAngularVelocity_),
      useGravity_(other.useGravity_),
      isKinematic_(other.isKinematic_),
      detectCollisions_(other.detectCollisions_),
      centerOfMassSet_(other.centerOfMassSet_),
      inertiaSet_(other.inertiaSet_),
      interpolation_(other.interpolation_),
      collisionDetectionMode_(other.collisionDetectionMode_),
      centerOfMass_(other.centerOfMass_),
      inertiaTensor_(other.inertiaTensor_),
      inertiaTensorRotation_(other.inertiaTensorRotation_) {}

Rigidbody::~Rigidbody() {
  // A body destroyed while it still holds a record must leave the world here, since the record was
  // created from this object. After OnDisable rec_ is already null, so removal cannot happen
  // twice.
  if (detail::BodyRec* rec = rec_.get()) {
    rec->world->RemoveBody(*rec);
    rec_.get() = nullptr;
  }
}

void Rigidbody::OnEnable() {
  // The null test makes a repeated enable harmless: a second AddBody would overwrite the pointer
  // to the first record.
  if (rec_.get() == nullptr) rec_.get() = PhysicsWorld::Current().impl().AddBody(*this);
}

void Rigidbody::OnDisable() {
  if (detail::BodyRec* rec = rec_.get()) {
    rec->world->RemoveBody(*rec);
    rec_.get() = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Mass properties

void Rigidbody::SetMass(float kg) {
  // Mass is kept above zero so that it can be divided by: 0 or -5 is stored as 1e-7.
  mass_ = kg < 1e-7f ? 1e-7f : kg;
  if (detail::BodyRec* rec = rec_.get()) rec->world->MarkFilter(*rec);
}

Vector3 Rigidbody::centerOfMass() const {
  // A centre set by hand is what the body's rebuild takes as it is, so it is
  // known without bringing the world up to date; only the automatic centre
  // waits for the colliders' poses.
  if (centerOfMassSet_) return centerOfMass_;
  if (const detail::BodyRec* rec = rec_.get()) {
    // Inside a unit (on any worker count, so the bits do not depend on it)
    // the centre is the one the world's last sync left in the body's record:
    // a sync from a worker is not allowed, and a stretch of units moves no
    // collider. A change of the colliders since reaches it at the next sync
    // on the main thread.
    if (!UnitWork::InsideUnit()) rec->world->SyncForQuery();
    return rec->com;
  }
  // With neither a centre set by hand nor a record there is nothing computed to report, so the
  // object's origin stands in.
  return Vector3::zero();
}

void Rigidbody::SetCenterOfMass(const Vector3& local) {
  // The same centre again changes nothing the body's rebuild would take, so
  // the world's structure is left alone (a module that places the centre at
  // every step would otherwise rebuild the body at every step). The value
  // itself is the body's own; inside a unit the world learns of a new one on
  // the main thread, before the physics step reads it.
  const auto same = [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); };
  // The flag is tested first because ResetCenterOfMass leaves the old value in centerOfMass_;
  // setting that same value afterwards must still count as a change. The comparison is by bits, so
  // 0.0 and -0.0 differ.
  if (centerOfMassSet_ && same(centerOfMass_.x, local.x) && same(centerOfMass_.y, local.y) &&
      same(centerOfMass_.z, local.z))
    return;
  centerOfMass_ = local;
  centerOfMassSet_ = true;
  if (rec_.get() == nullptr) return;
  // The callback reads rec_ again instead of capturing the record, because the body may have lost
  // it by the time the callback runs.
  UnitWork::OnMainThreadFor(*this, [](Rigidbody& body) {
    if (detail::BodyRec* rec = body.rec_.get()) rec->world->MarkFilter(*rec);
  });
}

void Rigidbody::ResetCenterOfMass() {
  centerOfMassSet_ = false;
  if (detail::BodyRec* rec = rec_.get()) rec->world->MarkFilter(*rec);
}

Vector3 Rigidbody::worldCenterOfMass() const {
  // The centre is local and unscaled: with position (0, 2, 0), no rotation and a centre of (0,
  // -0.5, 0) the result is (0, 1.5, 0).
  return position() + rotation() * centerOfMass();
}

Vector3 Rigidbody::inertiaTensor() const {
  if (const detail::BodyRec* rec = rec_.get()) {
    // Unlike centerOfMass(), this syncs even for a tensor set by hand, so it must be called where
    // a world sync is allowed.
    rec->world->SyncForQuery();
    return rec->inertia;
  }
  return inertiaTensor_;
}

Quaternion Rigidbody::inertiaTensorRotation() const {
  if (const detail::BodyRec* rec = rec_.get()) {
    rec->world->SyncForQuery();
    return rec->inertiaRotation;
  }
  return inertiaTensorRotation_;
}

void Rigidbody::SetInertiaTensor(const Vector3& moments) {
  // Moments and rotation share one flag, inertiaSet_. The first manual moments therefore freeze
  // the current rotation beside them, and it has to be read before the flag is raised, while the
  // automatic value still applies.
  if (!inertiaSet_) inertiaTensorRotation_ = inertiaTensorRotation();
  // Negative moments are clamped per axis: (2, -1, 3) becomes (2, 0, 3).
  inertiaTensor_ = Vector3::Max(moments, Vector3::zero());
  inertiaSet_ = true;
  if (detail::BodyRec* rec = rec_.get()) rec->world->MarkFilter(*rec);
}

void Rigidbody::SetInertiaTensorRotation(const Quaternion& rotation) {
  // Mirror of SetInertiaTensor: the first manual rotation keeps the moments in force at that time.
  if (!inertiaSet_) inertiaTensor_ = inertiaTensor();
  inertiaTensorRotation_ = rotation.normalized();
  inertiaSet_ = true;
  if (detail::BodyRec* rec = rec_.get()) rec->world->MarkFilter(*rec);
}

void Rigidbody::ResetInertiaTensor() {
  inertiaSet_ = false;
  if (detail::BodyRec* rec = rec_.get()) rec->world->MarkFilter(*rec);
}

// ---------------------------------------------------------------------------
// Motion

Vector3 Rigidbody::velocity() const {
  if (const detail::BodyRec* rec = rec_.get()) return FromBt(rec->rb->getLinearVelocity());
  return pendingVelocity_;
}

// Meant to be called in two passes. The shallow pass fetches the record and its rb pointer; the
// deep pass has to read that pointer, which is cheap only once the first pass has brought it in,
// and then fetches the velocities.
void Rigidbody::PrefetchSimulated(bool deep) const noexcept {
  const detail::BodyRec* rec = rec_.get();
  if (rec == nullptr) return;
  if (!deep) {
    __builtin_prefetch(rec);
    __builtin_prefetch(&rec->rb);
  } else if (const btRigidBody* rb = rec->rb.get()) {
    __builtin_prefetch(&rb->getLinearVelocity());
    __builtin_prefetch(&rb->getAngularVelocity());
  }
}

void Rigidbody::SetVelocity(const Vector3& v) {
  if (detail::BodyRec* rec = rec_.get()) {
    rec->rb->setLinearVelocity(ToBt(v));
    // Bullet does not integrate a sleeping body, so without the wake a new velocity would have no
    // visible effect.
    rec->world->Wake(*rec);
  } else {
    pendingVelocity_ = v;
  }
}

Vector3 Rigidbody::angularVelocity() const {
  if (const detail::BodyRec* rec = rec_.get()) return FromBt(rec->rb->getAngularVelocity());
  return pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
  if (detail::BodyRec* rec = rec_.get()) {
    rec->rb->setAngularVelocity(ToBt(w));
    rec->world->Wake(*rec);
  } else {
    pendingAngularVelocity_ = w;
  }
}

void Rigidbody::SetUseGravity(bool on) {
  useGravity_ = on;
  // A body at rest may be asleep; waking it lets the changed gravity take effect.
  if (detail::BodyRec* rec = rec_.get()) rec->world->Wake(*rec);
}

void Rigidbody::SetIsKinematic(bool on) {
  // Setting the same value again returns early and spares the world a needless update of the body.
  if (isKinematic_ == on) return;
  isKinematic_ = on;
  if (detail::BodyRec* rec = rec_.get()) rec->world->MarkFilter(*rec);
}

void Rigidbody::SetDetectCollisions(bool on) {
  if (detectCollisions_ == on) return;
  detectCollisions_ = on;
  if (detail::BodyRec* rec = rec_.get()) rec->world->MarkFilter(*rec);
}

void Rigidbody::SetInterpolation(RigidbodyInterpolation mode) { interpolation_ = mode; }

void Rigidbody::SetCollisionDetectionMode(CollisionDetectionMode mode) {
  if (collisionDetectionMode_ == mode) return;
  collisionDetectionMode_ = mode;
  if (detail::BodyRec* rec = rec_.get()) rec->world->MarkFilter(*rec);
}

// ---------------------------------------------------------------------------
// Pose

Vector3 Rigidbody::position() const {
  // The record holds the object's own pose, because Bullet places a body by its centre of mass,
  // which need not be the object's origin.
  if (const detail::BodyRec* rec = rec_.get()) return rec->objectPosition;
  return transform().position();
}

Quaternion Rigidbody::rotation() const {
  if (const detail::BodyRec* rec = rec_.get()) return rec->objectRotation;
  return transform().rotation();
}

void Rigidbody::SetPosition(const Vector3& p) {
  if (detail::BodyRec* rec = rec_.get())
    rec->world->TeleportBody(*rec, p, rec->objectRotation, true);
  else
    transform().SetPosition(p);
}

void Rigidbody::SetRotation(const Quaternion& q) {
  if (detail::BodyRec* rec = rec_.get())
    rec->world->TeleportBody(*rec, rec->objectPosition, q, true);
  else
    transform().SetRotation(q);
}

void Rigidbody::Teleport(const Vector3& p, const Quaternion& q) {
  if (detail::BodyRec* rec = rec_.get())
    rec->world->TeleportBody(*rec, p, q.normalized(), true);
  else
    transform().SetPositionAndRotation(p, q);
}

void Rigidbody::MovePosition(const Vector3& p) {
  detail::BodyRec* rec = rec_.get();
  if (rec == nullptr) {
    transform().SetPosition(p);
    return;
  }
  // Position and rotation share one target flag, so the first call fills the other half with the
  // current pose. MovePosition(p) followed by MoveRotation(q) thus keeps both p and q; without the
  // test the second call would put the current position back over p. position() does not change
  // here.
  if (!rec->hasMoveTarget) rec->moveRotation = rec->objectRotation;
  rec->movePosition = p;
  rec->hasMoveTarget = true;
}

void Rigidbody::MoveRotation(const Quaternion& q) {
  detail::BodyRec* rec = rec_.get();
  if (rec == nullptr) {
    transform().SetRotation(q);
    return;
  }
  if (!rec->hasMoveTarget) rec->movePosition = rec->objectPosition;
  rec->moveRotation = q.normalized();
  rec->hasMoveTarget = true;
}

// ---------------------------------------------------------------------------
// Sleep

bool Rigidbody::IsSleeping() const {
  // Only ISLAND_SLEEPING counts; a body that Bullet merely wants to deactivate is still reported
  // as awake.
  if (const detail::BodyRec* rec = rec_.get()) return rec->rb->getActivationState() == ISLAND_SLEEPING;
  return false;
}

void Rigidbody::Sleep() {
  detail::BodyRec* rec = rec_.get();
  // The record's kinematic flag is what counts here and in Accumulate, not isKinematic_.
  if (rec == nullptr || rec->kinematic) return;
  rec->rb->setLinearVelocity(btVector3(0, 0, 0));
  rec->rb->setAngularVelocity(btVector3(0, 0, 0));
  // The forced variant is needed because setActivationState ignores the request when the body's
  // deactivation is disabled.
  rec->rb->forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (detail::BodyRec* rec = rec_.get()) rec->world->Wake(*rec);
}

// ---------------------------------------------------------------------------
// Forces

void Rigidbody::Accumulate(const Vector3& linear, const Vector3& angular, ForceMode mode, bool hasAngular) {
  // Shared end of all the Add calls. Each mode has its own sum, so units are never mixed and calls
  // add up: forces of 3 and 4 along x leave 7 in rec->force. Velocities stay untouched here; the
  // accumulated flag marks that sums are waiting. Without a record, or for a kinematic one, the
  // input is discarded.
  detail::BodyRec* rec = rec_.get();
  if (rec == nullptr || rec->kinematic) return;
  switch (mode) {
    case ForceMode::Force:
      rec->force += linear;
      if (hasAngular) rec->torque += angular;
      break;
    case ForceMode::Acceleration:
      rec->acceleration += linear;
      if (hasAngular) rec->angularAcceleration += angular;
      break;
    case ForceMode::Impulse:
      rec->impulse += linear;
      if (hasAngular) rec->angularImpulse += angular;
      break;
    case ForceMode::VelocityChange:
      rec->velocityChange += linear;
      if (hasAngular) rec->angularVelocityChange += angular;
      break;
  }
  rec->accumulated = true;
  rec->world->Wake(*rec);
}

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) { Accumulate(force, Vector3::zero(), mode, false); }

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) {
  // Only the direction is turned from local to world space; the force still acts at the centre of
  // mass and adds no torque.
  Accumulate(rotation() * force, Vector3::zero(), mode, false);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
  Accumulate(Vector3::zero(), torque, mode, true);
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
  Accumulate(Vector3::zero(), rotation() * torque, mode, true);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
  // Torque is the arm from the centre of mass crossed with the force: an arm of (2, 0, 0) and a
  // force of (0, 3, 0) give (0, 0, 6). A push through the centre gives none. Both parts use the
  // same mode.
  Accumulate(force, Vector3::Cross(position - worldCenterOfMass(), force), mode, true);
}

Vector3 Rigidbody::GetPointVelocity(const Vector3& worldPoint) const {
  // Adds the spin's share to the linear velocity: spinning at (0, 0, 2), a point (3, 0, 0) from
  // the centre of mass gains (0, 6, 0).
  return velocity() + Vector3::Cross(angularVelocity(), worldPoint - worldCenterOfMass());
}

Vector3 Rigidbody::GetRelativePointVelocity(const Vector3& localPoint) const {
  // Only the point is local; the returned velocity is in world space. The conversion uses the
  // transform, not the pose in the record.
  return GetPointVelocity(transform().TransformPoint(localPoint));
}

}  // namespace platform
