#pragma once
// Joints: Joint holds what every joint has, ConfigurableJoint the six-axis
// set-up (FixedJoint, fixed_joint.h, locks all six). A joint ties the
// Rigidbody on its own object to its connected body, or to the world when
// there is none, and is simulated by the physics world.
//
// Frames: the anchor is a point of the joint's object (local, scaled with the
// object); the connected anchor one of the connected body's object (world
// without one). The joint's axes are x = axis, y = secondaryAxis made
// perpendicular to it, z = x cross y, in the joint object's local frame, or
// in world space when configuredInWorldSpace. The rest pose is the relative
// pose of the two bodies when the joint is set up (on enable, and again when
// the connected body, an anchor or an axis changes); offsets and angles are
// those of the joint's object relative to it, in the joint's axes. An angle
// about an axis is positive for Quaternion::AngleAxis(+angle, axis).
//
// Limits: a Limited linear axis keeps its offset within +-linearLimit.limit
// (each limited axis on its own, so two limited axes bound a square, not a
// circle); angular x stays within [lowAngularXLimit, highAngularXLimit],
// y and z within +-their limit (at most 177 degrees; the axis the others turn
// about is kept below 90). Bounciness sets how much speed bounces back from a
// limit; a limit spring above 0 makes the limit soft (a spring and damper
// past it). contactDistance, projection and the mass scales are kept as
// set-up only: the solver engages limits when they are reached and does not
// project.
//
// Drives act on free and limited axes with spring * (target - offset) +
// damper * (target velocity - speed), at most maximumForce, toward
// targetPosition / targetRotation (as angles about the joint's axes) and
// targetVelocity / targetAngularVelocity. Drives and soft limits are forces
// added before each step; their stiffness and damping are held to what the
// step integrates stably (at most m / dt² and m / dt for the joint's
// effective mass m along the axis).
//
// Breaking: after each step the force (N) and torque about the anchor (N·m)
// the joint applied are compared with breakForce and breakTorque; one above
// its limit breaks the joint: it stops acting at once, OnJointBreak(force)
// goes to the behaviours of the joint's object after the step (before the
// contact callbacks) and the joint component is destroyed.
//
// A joint whose object has no Rigidbody logs an error once and does nothing;
// while its body, or a connected body that was set, is disabled or destroyed,
// the joint does nothing.

#include <limits>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {

namespace detail {
struct JointRec;
class JointSet;
}  // namespace detail

class Joint : public Component {
  PLATFORM_TYPE(Joint, Component, "platform.Joint", 0)

 public:
  static constexpr float kUnbreakable = std::numeric_limits<float>::infinity();

  Joint() = default;
  Joint(const Joint&) = default;
  ~Joint() override;

  // The other body (nullptr: the joint holds to the world).
  Rigidbody* connectedBody() const { return connectedBody_.get(); }
  void SetConnectedBody(Rigidbody* body) {
    connectedBody_ = body;
    Changed(true);
  }
  Vector3 anchor() const { return anchor_; }  // local, m
  void SetAnchor(const Vector3& a) {
    anchor_ = a;
    Changed(true);
  }
  // In the connected body's frame (world when there is none), m. With the
  // automatic anchor on, it reads where the anchor was when the joint was set
  // up.
  Vector3 connectedAnchor() const { return connectedAnchor_; }
  void SetConnectedAnchor(const Vector3& a) {
    connectedAnchor_ = a;
    Changed(true);
  }
  // On: the connected anchor is taken where the anchor is at set-up.
  bool autoConfigureConnectedAnchor() const { return autoConfigureConnectedAnchor_; }
  void SetAutoConfigureConnectedAnchor(bool on) {
    autoConfigureConnectedAnchor_ = on;
    Changed(true);
  }
  Vector3 axis() const { return axis_; }  // primary axis, local
  void SetAxis(const Vector3& a) {
    axis_ = a;
    Changed(true);
  }
  float breakForce() const { return breakForce_; }  // N; infinity never breaks
  void SetBreakForce(float f) { breakForce_ = f; }
  float breakTorque() const { return breakTorque_; }  // N·m; infinity never breaks
  void SetBreakTorque(float t) { breakTorque_ = t; }
  bool enableCollision() const { return enableCollision_; }  // the two bodies collide with each other
  void SetEnableCollision(bool on) {
    enableCollision_ = on;
    Changed(false);
  }
  float massScale() const { return massScale_; }  // > 0, set-up only
  void SetMassScale(float s) { massScale_ = s; }
  float connectedMassScale() const { return connectedMassScale_; }  // > 0, set-up only
  void SetConnectedMassScale(float s) { connectedMassScale_ = s; }

  // What the joint applied to its own body in the last step: force (N) and
  // torque about the anchor (N·m), world axes; zero while it does nothing.
  Vector3 currentForce() const;
  Vector3 currentTorque() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // A setter changed the set-up: the joint is made again at the next sync,
  // taking the rest pose again when `frames`.
  void Changed(bool frames);

 private:
  friend class detail::JointSet;
  Ref<Rigidbody> connectedBody_;
  Vector3 anchor_;
  Vector3 connectedAnchor_;
  bool autoConfigureConnectedAnchor_ = true;
  Vector3 axis_ = Vector3::right();
  float breakForce_ = kUnbreakable;
  float breakTorque_ = kUnbreakable;
  bool enableCollision_ = false;
  float massScale_ = 1.0f;
  float connectedMassScale_ = 1.0f;
  Transient<detail::JointRec*> rec_;
};

enum class ConfigurableJointMotion { Locked, Limited, Free };
enum class JointProjectionMode { None, PositionAndRotation };
enum class RotationDriveMode { XYAndZ, Slerp };

// A limit: |offset| <= limit, bouncing back by `bounciness`; contactDistance
// is kept as set-up (see the top).
struct SoftJointLimit {
  float limit = 0.0f;            // m for linear limits, degrees for angular ones
  float bounciness = 0.0f;       // 0 .. 1
  float contactDistance = 0.0f;  // m or degrees
};

// A soft limit: a spring and damper instead of a hard stop when spring > 0.
struct SoftJointLimitSpring {
  float spring = 0.0f;  // N/m or N·m/rad
  float damper = 0.0f;  // N·s/m or N·m·s/rad
};

struct JointDrive {
  float positionSpring = 0.0f;  // N/m or N·m/rad
  float positionDamper = 0.0f;  // N·s/m or N·m·s/rad
  float maximumForce = std::numeric_limits<float>::max();  // N or N·m
};

class ConfigurableJoint final : public Joint {
  PLATFORM_TYPE(ConfigurableJoint, Joint, "platform.ConfigurableJoint", 0)

 public:
  ConfigurableJoint() = default;
  ConfigurableJoint(const ConfigurableJoint&) = default;

  Vector3 secondaryAxis() const { return secondaryAxis_; }  // local
  void SetSecondaryAxis(const Vector3& a) {
    secondaryAxis_ = a;
    Changed(true);
  }
  bool configuredInWorldSpace() const { return configuredInWorldSpace_; }
  void SetConfiguredInWorldSpace(bool on) {
    configuredInWorldSpace_ = on;
    Changed(true);
  }

  ConfigurableJointMotion xMotion() const { return xMotion_; }
  void SetXMotion(ConfigurableJointMotion m) {
    xMotion_ = m;
    Changed(false);
  }
  ConfigurableJointMotion yMotion() const { return yMotion_; }
  void SetYMotion(ConfigurableJointMotion m) {
    yMotion_ = m;
    Changed(false);
  }
  ConfigurableJointMotion zMotion() const { return zMotion_; }
  void SetZMotion(ConfigurableJointMotion m) {
    zMotion_ = m;
    Changed(false);
  }
  ConfigurableJointMotion angularXMotion() const { return angularXMotion_; }
  void SetAngularXMotion(ConfigurableJointMotion m) {
    angularXMotion_ = m;
    Changed(false);
  }
  ConfigurableJointMotion angularYMotion() const { return angularYMotion_; }
  void SetAngularYMotion(ConfigurableJointMotion m) {
    angularYMotion_ = m;
    Changed(false);
  }
  ConfigurableJointMotion angularZMotion() const { return angularZMotion_; }
  void SetAngularZMotion(ConfigurableJointMotion m) {
    angularZMotion_ = m;
    Changed(false);
  }

  SoftJointLimit linearLimit() const { return linearLimit_; }
  void SetLinearLimit(const SoftJointLimit& l) {
    linearLimit_ = l;
    Changed(false);
  }
  SoftJointLimit lowAngularXLimit() const { return lowAngularXLimit_; }
  void SetLowAngularXLimit(const SoftJointLimit& l) {
    lowAngularXLimit_ = l;
    Changed(false);
  }
  SoftJointLimit highAngularXLimit() const { return highAngularXLimit_; }
  void SetHighAngularXLimit(const SoftJointLimit& l) {
    highAngularXLimit_ = l;
    Changed(false);
  }
  SoftJointLimit angularYLimit() const { return angularYLimit_; }
  void SetAngularYLimit(const SoftJointLimit& l) {
    angularYLimit_ = l;
    Changed(false);
  }
  SoftJointLimit angularZLimit() const { return angularZLimit_; }
  void SetAngularZLimit(const SoftJointLimit& l) {
    angularZLimit_ = l;
    Changed(false);
  }
  SoftJointLimitSpring linearLimitSpring() const { return linearLimitSpring_; }
  void SetLinearLimitSpring(const SoftJointLimitSpring& s) {
    linearLimitSpring_ = s;
    Changed(false);
  }
  SoftJointLimitSpring angularXLimitSpring() const { return angularXLimitSpring_; }
  void SetAngularXLimitSpring(const SoftJointLimitSpring& s) {
    angularXLimitSpring_ = s;
    Changed(false);
  }
  SoftJointLimitSpring angularYZLimitSpring() const { return angularYZLimitSpring_; }
  void SetAngularYZLimitSpring(const SoftJointLimitSpring& s) {
    angularYZLimitSpring_ = s;
    Changed(false);
  }

  JointDrive xDrive() const { return xDrive_; }
  void SetXDrive(const JointDrive& d) {
    xDrive_ = d;
    Changed(false);
  }
  JointDrive yDrive() const { return yDrive_; }
  void SetYDrive(const JointDrive& d) {
    yDrive_ = d;
    Changed(false);
  }
  JointDrive zDrive() const { return zDrive_; }
  void SetZDrive(const JointDrive& d) {
    zDrive_ = d;
    Changed(false);
  }
  JointDrive angularXDrive() const { return angularXDrive_; }
  void SetAngularXDrive(const JointDrive& d) {
    angularXDrive_ = d;
    Changed(false);
  }
  JointDrive angularYZDrive() const { return angularYZDrive_; }
  void SetAngularYZDrive(const JointDrive& d) {
    angularYZDrive_ = d;
    Changed(false);
  }
  JointDrive slerpDrive() const { return slerpDrive_; }
  void SetSlerpDrive(const JointDrive& d) {
    slerpDrive_ = d;
    Changed(false);
  }
  RotationDriveMode rotationDriveMode() const { return rotationDriveMode_; }
  void SetRotationDriveMode(RotationDriveMode m) {
    rotationDriveMode_ = m;
    Changed(false);
  }
  Vector3 targetPosition() const { return targetPosition_; }  // m, joint frame
  void SetTargetPosition(const Vector3& p) {
    targetPosition_ = p;
    Changed(false);
  }
  Vector3 targetVelocity() const { return targetVelocity_; }  // m/s
  void SetTargetVelocity(const Vector3& v) {
    targetVelocity_ = v;
    Changed(false);
  }
  Quaternion targetRotation() const { return targetRotation_; }
  void SetTargetRotation(const Quaternion& q) {
    targetRotation_ = q;
    Changed(false);
  }
  Vector3 targetAngularVelocity() const { return targetAngularVelocity_; }  // rad/s
  void SetTargetAngularVelocity(const Vector3& w) {
    targetAngularVelocity_ = w;
    Changed(false);
  }

  // Projection pulls a stretched joint back by teleporting; kept as set-up
  // only (see the top).
  JointProjectionMode projectionMode() const { return projectionMode_; }
  void SetProjectionMode(JointProjectionMode m) { projectionMode_ = m; }
  float projectionDistance() const { return projectionDistance_; }  // m
  void SetProjectionDistance(float d) { projectionDistance_ = d; }
  float projectionAngle() const { return projectionAngle_; }  // degrees
  void SetProjectionAngle(float a) { projectionAngle_ = a; }

 private:
  Vector3 secondaryAxis_ = Vector3::up();
  bool configuredInWorldSpace_ = false;
  ConfigurableJointMotion xMotion_ = ConfigurableJointMotion::Free;
  ConfigurableJointMotion yMotion_ = ConfigurableJointMotion::Free;
  ConfigurableJointMotion zMotion_ = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularXMotion_ = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularYMotion_ = ConfigurableJointMotion::Free;
  ConfigurableJointMotion angularZMotion_ = ConfigurableJointMotion::Free;
  SoftJointLimit linearLimit_;
  SoftJointLimit lowAngularXLimit_;
  SoftJointLimit highAngularXLimit_;
  SoftJointLimit angularYLimit_;
  SoftJointLimit angularZLimit_;
  SoftJointLimitSpring linearLimitSpring_;
  SoftJointLimitSpring angularXLimitSpring_;
  SoftJointLimitSpring angularYZLimitSpring_;
  JointDrive xDrive_;
  JointDrive yDrive_;
  JointDrive zDrive_;
  JointDrive angularXDrive_;
  JointDrive angularYZDrive_;
  JointDrive slerpDrive_;
  RotationDriveMode rotationDriveMode_ = RotationDriveMode::XYAndZ;
  Vector3 targetPosition_;
  Vector3 targetVelocity_;
  Quaternion targetRotation_;
  Vector3 targetAngularVelocity_;
  JointProjectionMode projectionMode_ = JointProjectionMode::None;
  float projectionDistance_ = 0.1f;
  float projectionAngle_ = 180.0f;
};

}  // namespace platform
