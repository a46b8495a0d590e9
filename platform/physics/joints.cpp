// Joints on Bullet's 6-DoF spring constraint: the rest frames, the limits
// (hard ones as Bullet rows, soft ones and drives as our own spring-damper
// forces before the step), and the break checks after it.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/detail/forces.h"
#include "vexa/platform/physics/detail/joint_set.h"
#include "vexa/platform/physics/fixed_joint.h"
#include "vexa/platform/physics/physics_world.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace platform {

namespace detail {

namespace {

constexpr float kMaxAngle = 177.0f;      // degrees: limits stay inside +-180
constexpr float kMaxMiddleAngle = 89.0f;  // degrees: the middle Euler angle of the order
constexpr int kJointIterations = 60;      // solver passes over a joint's rows per step
constexpr float kLockedErp = 0.8f;        // share of a locked axis's drift corrected per step

// One of the six axes as set up: 0..2 linear (m), 3..5 angular (radians).
struct AxisSetup {
  ConfigurableJointMotion motion = ConfigurableJointMotion::Locked;
  float lo = 0.0f;
  float hi = 0.0f;
  float bounce = 0.0f;
  SoftJointLimitSpring soft;  // a spring above 0 makes the limit soft
  JointDrive drive;
  float target = 0.0f;
  float targetVelocity = 0.0f;
};

using Axes = std::array<AxisSetup, 6>;

float Range(const AxisSetup& a) {
  switch (a.motion) {
    case ConfigurableJointMotion::Locked: return 0.0f;
    case ConfigurableJointMotion::Limited: return a.hi - a.lo;
    case ConfigurableJointMotion::Free: return 1000.0f;
  }
  return 0.0f;
}

// The Euler order whose middle axis is the most constrained angular axis, so
// the order's singularity (middle angle at 90 degrees) is never reached by an
// axis that turns freely. Ties go to y, then x, then z.
int MiddleAxis(const Axes& axes) {
  int middle = 1;
  for (int i : {0, 2})
    if (Range(axes[static_cast<std::size_t>(3 + i)]) < Range(axes[static_cast<std::size_t>(3 + middle)])) middle = i;
  return middle;
}

RotateOrder OrderFor(int middle) {
  switch (middle) {
    case 0: return RO_YXZ;
    case 2: return RO_XZY;
    default: return RO_XYZ;
  }
}

// Our angles of a rotation in the order (positive for AngleAxis(+angle)).
// Bullet's helpers read the matrix by columns, so they are handed the
// transpose; the constraint's own angles run the other way (its limits are
// set mirrored).
btVector3 EulerIn(RotateOrder order, const btMatrix3x3& m) {
  const btMatrix3x3 t = m.transpose();
  btVector3 xyz(0, 0, 0);
  switch (order) {
    case RO_YXZ: btGeneric6DofSpring2Constraint::matrixToEulerYXZ(t, xyz); break;
    case RO_XZY: btGeneric6DofSpring2Constraint::matrixToEulerXZY(t, xyz); break;
    default: btGeneric6DofSpring2Constraint::matrixToEulerXYZ(t, xyz); break;
  }
  return xyz;
}

Axes SetupOf(const Joint& joint) {
  Axes axes;  // all locked: a fixed joint
  const auto* cj = dynamic_cast<const ConfigurableJoint*>(&joint);
  if (cj == nullptr) return axes;
  const ConfigurableJointMotion motions[6] = {cj->xMotion(),        cj->yMotion(),        cj->zMotion(),
                                              cj->angularXMotion(), cj->angularYMotion(), cj->angularZMotion()};
  for (std::size_t i = 0; i < 6; ++i) axes[i].motion = motions[i];
  const SoftJointLimit linear = cj->linearLimit();
  const float reach = std::fabs(linear.limit);
  const JointDrive linearDrives[3] = {cj->xDrive(), cj->yDrive(), cj->zDrive()};
  for (std::size_t i = 0; i < 3; ++i) {
    axes[i].lo = -reach;
    axes[i].hi = reach;
    axes[i].bounce = linear.bounciness;
    axes[i].soft = cj->linearLimitSpring();
    axes[i].drive = linearDrives[i];
    axes[i].target = cj->targetPosition()[static_cast<int>(i)];
    axes[i].targetVelocity = cj->targetVelocity()[static_cast<int>(i)];
  }
  const SoftJointLimit lowX = cj->lowAngularXLimit();
  const SoftJointLimit highX = cj->highAngularXLimit();
  float lo = std::clamp(lowX.limit, -kMaxAngle, kMaxAngle);
  float hi = std::clamp(highX.limit, -kMaxAngle, kMaxAngle);
  if (lo > hi) std::swap(lo, hi);
  axes[3].lo = lo * Mathf::Deg2Rad;
  axes[3].hi = hi * Mathf::Deg2Rad;
  axes[3].bounce = std::max(lowX.bounciness, highX.bounciness);
  axes[3].soft = cj->angularXLimitSpring();
  const SoftJointLimit yz[2] = {cj->angularYLimit(), cj->angularZLimit()};
  for (std::size_t i = 0; i < 2; ++i) {
    const float limit = std::min(std::fabs(yz[i].limit), kMaxAngle) * Mathf::Deg2Rad;
    axes[4 + i].lo = -limit;
    axes[4 + i].hi = limit;
    axes[4 + i].bounce = yz[i].bounciness;
    axes[4 + i].soft = cj->angularYZLimitSpring();
  }
  const bool slerp = cj->rotationDriveMode() == RotationDriveMode::Slerp;
  axes[3].drive = slerp ? cj->slerpDrive() : cj->angularXDrive();
  axes[4].drive = slerp ? cj->slerpDrive() : cj->angularYZDrive();
  axes[5].drive = axes[4].drive;
  const int middle = MiddleAxis(axes);
  AxisSetup& m = axes[static_cast<std::size_t>(3 + middle)];
  m.lo = std::max(m.lo, -kMaxMiddleAngle * Mathf::Deg2Rad);
  m.hi = std::min(m.hi, kMaxMiddleAngle * Mathf::Deg2Rad);
  const btVector3 targetAngles = EulerIn(OrderFor(middle), btMatrix3x3(ToBt(cj->targetRotation().normalized())));
  const Vector3 targetSpin = cj->targetAngularVelocity();
  for (int i = 0; i < 3; ++i) {
    axes[static_cast<std::size_t>(3 + i)].target = targetAngles[i];
    axes[static_cast<std::size_t>(3 + i)].targetVelocity = targetSpin[i];
  }
  return axes;
}

// The joint's axes in world space: x the axis, y the secondary axis made
// perpendicular to it, z = x cross y.
btMatrix3x3 JointBasis(const Joint& joint) {
  const auto* cj = dynamic_cast<const ConfigurableJoint*>(&joint);
  const bool world = cj != nullptr && cj->configuredInWorldSpace();
  const Quaternion toWorld = world ? Quaternion::identity() : joint.transform().rotation();
  Vector3 x = toWorld * joint.axis();
  Vector3 y = toWorld * (cj != nullptr ? cj->secondaryAxis() : Vector3::up());
  x = x.sqrMagnitude() > 1e-12f ? x.normalized() : toWorld * Vector3::right();
  auto perpendicular = [&x](const Vector3& v) { return v - x * Vector3::Dot(v, x); };
  y = perpendicular(y);
  for (const Vector3& fallback : {toWorld * Vector3::up(), toWorld * Vector3::forward(), toWorld * Vector3::right()}) {
    if (y.sqrMagnitude() > 1e-8f) break;
    y = perpendicular(fallback);
  }
  y = y.normalized();
  const Vector3 z = Vector3::Cross(x, y);
  return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

btTransform ObjectPose(const BodyRec& rec) { return btTransform(ToBt(rec.objectRotation), ToBt(rec.objectPosition)); }

// The joint axes' frames in the world now: the connected side (A) and the
// own side (B).
void WorldFrames(const JointRec& rec, btTransform& a, btTransform& b) {
  const btGeneric6DofSpring2Constraint& c = *rec.constraint;
  a = c.getRigidBodyA().getCenterOfMassTransform() * c.getFrameOffsetA();
  b = c.getRigidBodyB().getCenterOfMassTransform() * c.getFrameOffsetB();
}

void ClearFeedback(btJointFeedback& f) {
  f.m_appliedForceBodyA.setZero();
  f.m_appliedForceBodyB.setZero();
  f.m_appliedTorqueBodyA.setZero();
  f.m_appliedTorqueBodyB.setZero();
}

bool Dynamic(const BodyRec* rec) { return rec != nullptr && rec->inWorld && !rec->kinematic && rec->body != nullptr; }

// Every axis free and nothing driving one: held to the world, such a joint
// holds nothing. It gets no constraint, since Bullet's angles of a free
// rotation still meet the singular pose of their order (a middle angle of 90
// degrees), where its axes are parallel and their normalisation divides by zero.
bool HoldsNothing(const Joint& joint) {
  for (const AxisSetup& a : SetupOf(joint))
    if (a.motion != ConfigurableJointMotion::Free || a.drive.positionSpring > 0.0f || a.drive.positionDamper > 0.0f)
      return false;
  return true;
}

bool AllLocked(const Axes& axes) {
  return std::all_of(axes.begin(), axes.end(),
                     [](const AxisSetup& a) { return a.motion == ConfigurableJointMotion::Locked; });
}

// The smallest principal moment of a dynamic body's inertia (kg·m²); the
// world and kinematic bodies turn for nothing.
float SmallestMoment(const BodyRec* rec) {
  if (!Dynamic(rec)) return std::numeric_limits<float>::infinity();
  const btVector3 inverse = rec->rb->getInvInertiaDiagLocal();
  const float largest = inverse[inverse.maxAxis()];
  return largest > 0.0f ? 1.0f / largest : std::numeric_limits<float>::infinity();
}

// A joint with every axis locked holds the same relative pose wherever its
// frame sits, so its frame is moved, on both sides alike, to the centre of
// mass of the body that turns most easily. Held at a far anchor, the rows
// that keep the anchor in place would also turn a compact body about its
// centre, and the solver's passes would trade that turn back and forth with
// the angular rows for many passes (a compact body on a long arm sagged and
// broke below its break torque); at the centre the linear rows only move
// the body and the angular rows only turn it. The torque about the anchor is
// still read at the anchor.
void MoveToCentre(const BodyRec* own, const BodyRec* connected, btTransform& frameA, btTransform& frameB) {
  const bool atConnected = SmallestMoment(connected) < SmallestMoment(own);
  const btTransform& side = atConnected ? frameA : frameB;
  const btTransform shift = side.inverse() * btTransform(side.getBasis(), btVector3(0, 0, 0));
  frameA = frameA * shift;
  frameB = frameB * shift;
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

JointSet::~JointSet() { Clear(); }

JointRec* JointSet::Add(Joint& joint) {
  auto owned = std::make_unique<JointRec>();
  JointRec* rec = owned.get();
  rec->set = this;
  rec->joint = &joint;
  rec->ref = &joint;
  recs_.push_back(std::move(owned));
  world_.MarkStructure();
  return rec;
}

void JointSet::Remove(JointRec& rec) {
  rec.removed = true;
  rec.joint = nullptr;
  world_.MarkStructure();
}

// Any change makes the constraint again at the next sync (cheap, and the
// only way to change whether the two bodies collide); frame changes also
// take the rest pose again.
void JointSet::Mark(JointRec& rec, bool frames) {
  if (frames) rec.framesDirty = true;
  rec.rebuild = true;
  world_.MarkStructure();
}

void JointSet::Drop(JointRec& rec) {
  if (rec.constraint) {
    world_.CheckChange("a joint changed");
    world_.dynamics->removeConstraint(rec.constraint.get());
    for (BodyRec* b : {rec.own, rec.connected})
      if (b != nullptr && b->inWorld && !b->kinematic) b->rb->activate(true);
    rec.constraint.reset();
  }
  rec.force = rec.torque = Vector3::zero();
  rec.rebuild = true;
}

void JointSet::Clear() {
  for (auto& r : recs_) {
    Drop(*r);
    if (r->joint != nullptr) r->joint->rec_.get() = nullptr;
  }
  recs_.clear();
  breaks_.clear();
}

void JointSet::BeforeRemovals() {
  bool anyRemoved = false;
  for (auto& r : recs_) {
    const bool leaving = (r->own != nullptr && r->own->removed) || (r->connected != nullptr && r->connected->removed);
    if (r->removed || leaving) {
      Drop(*r);
      r->own = nullptr;
      r->connected = nullptr;
    }
    anyRemoved = anyRemoved || r->removed;
  }
  if (anyRemoved) std::erase_if(recs_, [](const auto& r) { return r->removed; });
}

// ---------------------------------------------------------------------------
// Building

void JointSet::TakeFrames(JointRec& rec, const BodyRec& own, const BodyRec* connected) {
  Joint& joint = *rec.joint;
  const btMatrix3x3 basis = JointBasis(joint);
  const Vector3 anchor = joint.transform().TransformPoint(joint.anchor());
  Vector3 connectedAnchor;
  const Transform* other = connected != nullptr ? &connected->body->transform() : nullptr;
  if (joint.autoConfigureConnectedAnchor()) {
    connectedAnchor = anchor;
    joint.connectedAnchor_ = other != nullptr ? other->InverseTransformPoint(anchor) : anchor;
  } else {
    connectedAnchor = other != nullptr ? other->TransformPoint(joint.connectedAnchor_) : joint.connectedAnchor_;
  }
  rec.frameInOwn = ObjectPose(own).inverse() * btTransform(basis, ToBt(anchor));
  const btTransform connectedPose = connected != nullptr ? ObjectPose(*connected) : btTransform::getIdentity();
  rec.frameInConnected = connectedPose.inverse() * btTransform(basis, ToBt(connectedAnchor));
  rec.haveFrames = true;
  rec.framesDirty = false;
}

void JointSet::Build(JointRec& rec) {
  Drop(rec);
  BodyRec& own = *rec.own;
  btRigidBody& b = *own.rb;
  btRigidBody& a = rec.connected != nullptr ? *rec.connected->rb : btTypedConstraint::getFixedBody();
  btTransform frameB = own.frame.inverse() * rec.frameInOwn;
  btTransform frameA =
      rec.connected != nullptr ? rec.connected->frame.inverse() * rec.frameInConnected : rec.frameInConnected;
  rec.anchorInOwn = frameB.getOrigin();
  if (AllLocked(SetupOf(*rec.joint))) MoveToCentre(rec.own, rec.connected, frameA, frameB);
  rec.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, frameA, frameB, RO_XYZ);
  ClearFeedback(rec.feedback);
  rec.constraint->setJointFeedback(&rec.feedback);
  rec.constraint->enableFeedback(true);
  // More passes than contacts get, so chains of joints converge.
  rec.constraint->setOverrideNumSolverIterations(kJointIterations);
  Configure(rec);
  world_.dynamics->addConstraint(rec.constraint.get(), !rec.joint->enableCollision());
  for (BodyRec* body : {rec.own, rec.connected})
    if (body != nullptr && !body->kinematic) body->rb->activate(true);
  rec.ownSerial = own.insertSerial;
  rec.connectedSerial = rec.connected != nullptr ? rec.connected->insertSerial : 0;
  rec.rebuild = false;
}

void JointSet::Configure(JointRec& rec) {
  btGeneric6DofSpring2Constraint& c = *rec.constraint;
  const Axes axes = SetupOf(*rec.joint);
  c.setRotationOrder(OrderFor(MiddleAxis(axes)));
  for (int i = 0; i < 6; ++i) {
    const AxisSetup& axis = axes[static_cast<std::size_t>(i)];
    const bool soft = axis.soft.spring > 0.0f;
    switch (axis.motion) {
      case ConfigurableJointMotion::Locked:
        c.setLimit(i, 0.0f, 0.0f);
        // A locked axis takes back its drift at once and gives nothing.
        c.setParam(BT_CONSTRAINT_STOP_ERP, kLockedErp, i);
        c.setParam(BT_CONSTRAINT_STOP_CFM, 0.0f, i);
        break;
      // A soft limit is our own force past the limit: Bullet's row stays free.
      // Bullet's angles run opposite to ours (see EulerIn).
      case ConfigurableJointMotion::Limited:
        if (soft)
          c.setLimit(i, 1.0f, -1.0f);
        else if (i < 3)
          c.setLimit(i, axis.lo, axis.hi);
        else
          c.setLimit(i, -axis.hi, -axis.lo);
        break;
      case ConfigurableJointMotion::Free: c.setLimit(i, 1.0f, -1.0f); break;
    }
    c.setBounce(i, std::clamp(axis.bounce, 0.0f, 1.0f));
    c.enableSpring(i, false);
    c.enableMotor(i, false);
  }
}

void JointSet::Sync() {
  for (auto& r : recs_) {
    JointRec& rec = *r;
    if (rec.removed || rec.broken || rec.joint == nullptr) continue;
    Joint& joint = *rec.joint;
    const Rigidbody* body = joint.GetComponent<Rigidbody>();
    BodyRec* own = body != nullptr ? WorldImpl::BodyOf(*body) : nullptr;
    if (body == nullptr && !rec.loggedNoBody) {
      rec.loggedNoBody = true;
      Debug::LogError("Joint on '" + joint.gameObject().name() + "' needs a Rigidbody on its object; it does nothing",
                      &joint);
    }
    const Rigidbody* other = joint.connectedBody();
    BodyRec* connected = other != nullptr ? WorldImpl::BodyOf(*other) : nullptr;
    // A connected body that was set but is gone or disabled: nothing to hold.
    const bool otherMissing = !joint.connectedBody_.IsUnset() && connected == nullptr;
    if (own == nullptr || !own->inWorld || otherMissing || (connected != nullptr && !connected->inWorld) ||
        connected == own) {
      if (rec.constraint) Drop(rec);
      rec.own = own;
      rec.connected = connected;
      continue;
    }
    // Another body takes the rest pose again; the same one coming back (a
    // new record) only needs the constraint made again.
    const ObjectId ownId = body->objectId();
    const ObjectId connectedId = other != nullptr ? other->objectId() : ObjectId{};
    if (ownId != rec.ownId || connectedId != rec.connectedId) {
      rec.framesDirty = true;
      rec.ownId = ownId;
      rec.connectedId = connectedId;
    }
    if (own != rec.own || connected != rec.connected) {
      rec.rebuild = true;
      rec.own = own;
      rec.connected = connected;
    }
    if (rec.framesDirty || !rec.haveFrames) {
      TakeFrames(rec, *own, connected);
      rec.rebuild = true;
    }
    if (connected == nullptr && HoldsNothing(joint)) {
      if (rec.constraint) Drop(rec);
      continue;
    }
    const bool moved = own->insertSerial != rec.ownSerial ||
                       (connected != nullptr && connected->insertSerial != rec.connectedSerial);
    if (!rec.constraint || rec.rebuild || moved) Build(rec);
  }
}

// ---------------------------------------------------------------------------
// Stepping

void JointSet::ApplyDrives(float dt) {
  if (dt <= 0.0f) return;
  for (auto& r : recs_) {
    JointRec& rec = *r;
    if (!rec.constraint || rec.broken) continue;
    ClearFeedback(rec.feedback);
    Drive(rec, dt);
  }
}

void JointSet::Drive(JointRec& rec, float dt) {
  const auto* cj = dynamic_cast<const ConfigurableJoint*>(rec.joint);
  if (cj == nullptr) return;
  BodyRec* own = rec.own;
  BodyRec* connected = rec.connected;
  const bool awake = (Dynamic(own) && own->rb->isActive()) || (Dynamic(connected) && connected->rb->isActive());
  if (!awake) return;
  const Axes axes = SetupOf(*rec.joint);
  bool any = false;
  for (const AxisSetup& a : axes) {
    const bool drives = a.motion != ConfigurableJointMotion::Locked &&
                        (a.drive.positionSpring > 0.0f || a.drive.positionDamper > 0.0f);
    const bool soft = a.motion == ConfigurableJointMotion::Limited && a.soft.spring > 0.0f;
    any = any || drives || soft;
  }
  if (!any) return;

  btTransform ta;
  btTransform tb;
  WorldFrames(rec, ta, tb);
  const btRigidBody& ra = rec.constraint->getRigidBodyA();
  const btRigidBody& rb = rec.constraint->getRigidBodyB();
  const btMatrix3x3 toJoint = ta.getBasis().transpose();
  const btVector3 offset = toJoint * (tb.getOrigin() - ta.getOrigin());
  const btVector3 angles = EulerIn(rec.constraint->getRotationOrder(), toJoint * tb.getBasis());
  const btVector3 va = ra.getVelocityInLocalPoint(ta.getOrigin() - ra.getCenterOfMassPosition());
  const btVector3 vb = rb.getVelocityInLocalPoint(tb.getOrigin() - rb.getCenterOfMassPosition());
  const btVector3 linear = toJoint * (vb - va);
  const btVector3 spin = toJoint * (rb.getAngularVelocity() - ra.getAngularVelocity());
  const float invMass = (Dynamic(connected) ? ra.getInvMass() : 0.0f) + (Dynamic(own) ? rb.getInvMass() : 0.0f);

  for (int i = 0; i < 6; ++i) {
    const AxisSetup& a = axes[static_cast<std::size_t>(i)];
    if (a.motion == ConfigurableJointMotion::Locked) continue;
    const bool angular = i >= 3;
    const btVector3 n = ta.getBasis().getColumn(angular ? i - 3 : i);
    float inverse = invMass;
    if (angular) {
      inverse = 0.0f;
      if (Dynamic(connected)) inverse += n.dot(ra.getInvInertiaTensorWorld() * n);
      if (Dynamic(own)) inverse += n.dot(rb.getInvInertiaTensorWorld() * n);
    }
    if (inverse <= 0.0f) continue;
    const float m = 1.0f / inverse;
    const float x = angular ? angles[i - 3] : offset[i];
    const float v = angular ? spin[i - 3] : linear[i];
    float f = 0.0f;
    const JointDrive& d = a.drive;
    if (d.positionSpring > 0.0f || d.positionDamper > 0.0f) {
      // spring * (target - x) + damper * (target speed - v)
      const float drive = StableSpringForce(d.positionSpring, d.positionDamper, m, dt, x - a.target, v - a.targetVelocity);
      f += std::clamp(drive, -d.maximumForce, d.maximumForce);
    }
    if (a.motion == ConfigurableJointMotion::Limited && a.soft.spring > 0.0f) {
      const float over = x > a.hi ? x - a.hi : (x < a.lo ? x - a.lo : 0.0f);
      if (over != 0.0f) {
        const float back = StableSpringForce(a.soft.spring, a.soft.damper, m, dt, over, v);
        f += over > 0.0f ? std::min(back, 0.0f) : std::max(back, 0.0f);
      }
    }
    if (f == 0.0f) continue;
    const btVector3 zero(0, 0, 0);
    if (angular) {
      PushBody(own, zero, tb.getOrigin(), n * f);
      PushBody(connected, zero, ta.getOrigin(), n * -f);
    } else {
      PushBody(own, n * f, tb.getOrigin(), zero);
      PushBody(connected, n * -f, ta.getOrigin(), zero);
    }
  }
}

void JointSet::AfterStep() {
  for (auto& r : recs_) {
    JointRec& rec = *r;
    if (!rec.constraint || rec.broken || rec.joint == nullptr) continue;
    const btRigidBody& rb = rec.constraint->getRigidBodyB();
    const btVector3 anchor = rb.getCenterOfMassTransform() * rec.anchorInOwn;
    const btVector3 force = rec.feedback.m_appliedForceBodyB;
    const btVector3 torque =
        rec.feedback.m_appliedTorqueBodyB + (rb.getCenterOfMassPosition() - anchor).cross(force);
    rec.force = FromBt(force);
    rec.torque = FromBt(torque);
    const float f = force.length();
    const float t = torque.length();
    if (f > rec.joint->breakForce() || t > rec.joint->breakTorque()) {
      rec.broken = true;
      Drop(rec);
      breaks_.push_back({rec.ref, f});
    }
  }
}

void JointSet::DispatchBreaks() {
  if (breaks_.empty()) return;
  for (std::size_t i = 0; i < breaks_.size(); ++i) {
    Joint* joint = breaks_[i].joint.get();
    if (joint == nullptr || joint->IsDestroyRequested()) continue;
    GameObject& object = joint->gameObject();
    if (object.activeInHierarchy()) {
      receivers_.clear();
      for (std::size_t k = 0; k < object.componentCount(); ++k)
        if (auto* b = dynamic_cast<Behaviour*>(object.GetComponentAtIndex(k))) receivers_.emplace_back(b);
      for (const Ref<Behaviour>& ref : receivers_) {
        Behaviour* b = ref.get();
        if (b == nullptr) continue;
        const float force = breaks_[i].force;
        BehaviourAccess::Guarded(*b, [b, force] { BehaviourAccess::JointBreak(*b, force); });
      }
    }
    if (Joint* still = breaks_[i].joint.get(); still != nullptr && !still->IsDestroyRequested())
      Runtime::Current().Destroy(still);
  }
  breaks_.clear();
}

}  // namespace detail

// ---------------------------------------------------------------------------
// The component

Joint::~Joint() {
  if (detail::JointRec* rec = rec_.get()) {
    rec->set->Remove(*rec);
    rec_.get() = nullptr;
  }
}

void Joint::OnEnable() {
  if (rec_.get() == nullptr) rec_.get() = PhysicsWorld::Current().impl().joints->Add(*this);
}

void Joint::OnDisable() {
  if (detail::JointRec* rec = rec_.get()) {
    rec->set->Remove(*rec);
    rec_.get() = nullptr;
  }
}

void Joint::Changed(bool frames) {
  if (detail::JointRec* rec = rec_.get()) rec->set->Mark(*rec, frames);
}

Vector3 Joint::currentForce() const {
  const detail::JointRec* rec = rec_.get();
  return rec != nullptr ? rec->force : Vector3::zero();
}

Vector3 Joint::currentTorque() const {
  const detail::JointRec* rec = rec_.get();
  return rec != nullptr ? rec->torque : Vector3::zero();
}

}  // namespace platform
