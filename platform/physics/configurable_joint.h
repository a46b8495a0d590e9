#pragma once
// Joints as data for now (their simulation comes later): Joint holds what
// every joint has, ConfigurableJoint the six-axis set-up. Anchors and axes are
// in the joint object's local frame unless configuredInWorldSpace.

#include <limits>

#include "platform/math/quaternion.h"
#include "platform/math/vector3.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/component.h"
#include "platform/scene/ref.h"

namespace platform {

class Joint : public Component {
  PLATFORM_TYPE(Joint, Component, "platform.Joint", 0)

 public:
  static constexpr float kUnbreakable = std::numeric_limits<float>::infinity();

  Joint() = default;
  Joint(const Joint&) = default;

  // The other body (nullptr: the joint holds to the world).
  Rigidbody* connectedBody() const { return connectedBody_.get(); }
  void SetConnectedBody(Rigidbody* body) { connectedBody_ = body; }
  Vector3 anchor() const { return anchor_; }  // local, m
  void SetAnchor(const Vector3& a) { anchor_ = a; }
  // In the connected body's frame (world when there is none), m.
  Vector3 connectedAnchor() const { return connectedAnchor_; }
  void SetConnectedAnchor(const Vector3& a) { connectedAnchor_ = a; }
  // On: the connected anchor follows the anchor's current place.
  bool autoConfigureConnectedAnchor() const { return autoConfigureConnectedAnchor_; }
  void SetAutoConfigureConnectedAnchor(bool on) { autoConfigureConnectedAnchor_ = on; }
  Vector3 axis() const { return axis_; }  // primary axis, local
  void SetAxis(const Vector3& a) { axis_ = a; }
  float breakForce() const { return breakForce_; }  // N; infinity never breaks
  void SetBreakForce(float f) { breakForce_ = f; }
  float breakTorque() const { return breakTorque_; }  // N·m; infinity never breaks
  void SetBreakTorque(float t) { breakTorque_ = t; }
  bool enableCollision() const { return enableCollision_; }  // the two bodies collide with each other
  void SetEnableCollision(bool on) { enableCollision_ = on; }
  float massScale() const { return massScale_; }  // > 0
  void SetMassScale(float s) { massScale_ = s; }
  float connectedMassScale() const { return connectedMassScale_; }  // > 0
  void SetConnectedMassScale(float s) { connectedMassScale_ = s; }

 private:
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
};

enum class ConfigurableJointMotion { Locked, Limited, Free };
enum class JointProjectionMode { None, PositionAndRotation };
enum class RotationDriveMode { XYAndZ, Slerp };

// A limit: |offset| <= limit, bouncing back by `bounciness`, active from
// contactDistance before it is reached.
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
  void SetSecondaryAxis(const Vector3& a) { secondaryAxis_ = a; }
  bool configuredInWorldSpace() const { return configuredInWorldSpace_; }
  void SetConfiguredInWorldSpace(bool on) { configuredInWorldSpace_ = on; }

  ConfigurableJointMotion xMotion() const { return xMotion_; }
  void SetXMotion(ConfigurableJointMotion m) { xMotion_ = m; }
  ConfigurableJointMotion yMotion() const { return yMotion_; }
  void SetYMotion(ConfigurableJointMotion m) { yMotion_ = m; }
  ConfigurableJointMotion zMotion() const { return zMotion_; }
  void SetZMotion(ConfigurableJointMotion m) { zMotion_ = m; }
  ConfigurableJointMotion angularXMotion() const { return angularXMotion_; }
  void SetAngularXMotion(ConfigurableJointMotion m) { angularXMotion_ = m; }
  ConfigurableJointMotion angularYMotion() const { return angularYMotion_; }
  void SetAngularYMotion(ConfigurableJointMotion m) { angularYMotion_ = m; }
  ConfigurableJointMotion angularZMotion() const { return angularZMotion_; }
  void SetAngularZMotion(ConfigurableJointMotion m) { angularZMotion_ = m; }

  SoftJointLimit linearLimit() const { return linearLimit_; }
  void SetLinearLimit(const SoftJointLimit& l) { linearLimit_ = l; }
  SoftJointLimit lowAngularXLimit() const { return lowAngularXLimit_; }
  void SetLowAngularXLimit(const SoftJointLimit& l) { lowAngularXLimit_ = l; }
  SoftJointLimit highAngularXLimit() const { return highAngularXLimit_; }
  void SetHighAngularXLimit(const SoftJointLimit& l) { highAngularXLimit_ = l; }
  SoftJointLimit angularYLimit() const { return angularYLimit_; }
  void SetAngularYLimit(const SoftJointLimit& l) { angularYLimit_ = l; }
  SoftJointLimit angularZLimit() const { return angularZLimit_; }
  void SetAngularZLimit(const SoftJointLimit& l) { angularZLimit_ = l; }
  SoftJointLimitSpring linearLimitSpring() const { return linearLimitSpring_; }
  void SetLinearLimitSpring(const SoftJointLimitSpring& s) { linearLimitSpring_ = s; }
  SoftJointLimitSpring angularXLimitSpring() const { return angularXLimitSpring_; }
  void SetAngularXLimitSpring(const SoftJointLimitSpring& s) { angularXLimitSpring_ = s; }
  SoftJointLimitSpring angularYZLimitSpring() const { return angularYZLimitSpring_; }
  void SetAngularYZLimitSpring(const SoftJointLimitSpring& s) { angularYZLimitSpring_ = s; }

  JointDrive xDrive() const { return xDrive_; }
  void SetXDrive(const JointDrive& d) { xDrive_ = d; }
  JointDrive yDrive() const { return yDrive_; }
  void SetYDrive(const JointDrive& d) { yDrive_ = d; }
  JointDrive zDrive() const { return zDrive_; }
  void SetZDrive(const JointDrive& d) { zDrive_ = d; }
  JointDrive angularXDrive() const { return angularXDrive_; }
  void SetAngularXDrive(const JointDrive& d) { angularXDrive_ = d; }
  JointDrive angularYZDrive() const { return angularYZDrive_; }
  void SetAngularYZDrive(const JointDrive& d) { angularYZDrive_ = d; }
  JointDrive slerpDrive() const { return slerpDrive_; }
  void SetSlerpDrive(const JointDrive& d) { slerpDrive_ = d; }
  RotationDriveMode rotationDriveMode() const { return rotationDriveMode_; }
  void SetRotationDriveMode(RotationDriveMode m) { rotationDriveMode_ = m; }
  Vector3 targetPosition() const { return targetPosition_; }  // m, joint frame
  void SetTargetPosition(const Vector3& p) { targetPosition_ = p; }
  Vector3 targetVelocity() const { return targetVelocity_; }  // m/s
  void SetTargetVelocity(const Vector3& v) { targetVelocity_ = v; }
  Quaternion targetRotation() const { return targetRotation_; }
  void SetTargetRotation(const Quaternion& q) { targetRotation_ = q; }
  Vector3 targetAngularVelocity() const { return targetAngularVelocity_; }  // rad/s
  void SetTargetAngularVelocity(const Vector3& w) { targetAngularVelocity_ = w; }

  // Projection pulls a stretched joint back by teleporting; kept as set-up.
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
