/*
 * Saves a configurable joint's set-up with its object's local pose and parent, and writes both
 * back later. GetProperties has to run before SetProperties, since an unfilled snapshot holds no
 * parent and has all motions locked. LockPart and LoosePart act on a live joint and leave the
 * snapshot alone.
 */
#include "vexa/core/vehicle/VEXA_Joint.h"

#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

namespace {
void SetAllMotions(platform::ConfigurableJoint& joint, platform::ConfigurableJointMotion motion) {
  joint.SetAngularXMotion(motion);
  joint.SetAngularYMotion(motion);
  joint.SetAngularZMotion(motion);
  joint.SetXMotion(motion);
  joint.SetYMotion(motion);
  joint.SetZMotion(motion);
}
}  // namespace

void VEXA_Joint::GetProperties(const platform::ConfigurableJoint& joint) {
  connectedBody = platform::Ref<platform::Rigidbody>(joint.connectedBody());
  anchor = joint.anchor();
  axis = joint.axis();
  jointMotionAngularX = joint.angularXMotion();
  jointMotionAngularY = joint.angularYMotion();
  jointMotionAngularZ = joint.angularZMotion();
  jointMotionX = joint.xMotion();
  jointMotionY = joint.yMotion();
  jointMotionZ = joint.zMotion();
  linearLimit = joint.linearLimit();
  lowAngularXLimit = joint.lowAngularXLimit();
  highAngularXLimit = joint.highAngularXLimit();
  angularYLimit = joint.angularYLimit();
  angularZLimit = joint.angularZLimit();
  const platform::Transform& t = joint.transform();
  orgLocalPosition = t.localPosition();
  orgLocalRotation = t.localRotation();
  orgParent = platform::Ref<platform::Transform>(t.parent());
}

void VEXA_Joint::SetProperties(platform::ConfigurableJoint& targetJoint) const {
  platform::Transform& t = targetJoint.transform();
  // Reparenting comes first because the saved position and rotation are relative to that parent.
  t.SetParent(orgParent.get(), false);
  t.SetLocalPositionAndRotation(orgLocalPosition, orgLocalRotation);

  // The object is back in its place before the joint is rewritten, so the body and anchor are set
  // against the restored pose.
  targetJoint.SetConnectedBody(connectedBody.get());
  targetJoint.SetAnchor(anchor);
  targetJoint.SetAxis(axis);
  // These are the motions found at capture time, so a panel that must hold after a restore needs
  // LockPart called after this.
  targetJoint.SetAngularXMotion(jointMotionAngularX);
  targetJoint.SetAngularYMotion(jointMotionAngularY);
  targetJoint.SetAngularZMotion(jointMotionAngularZ);
  targetJoint.SetXMotion(jointMotionX);
  targetJoint.SetYMotion(jointMotionY);
  targetJoint.SetZMotion(jointMotionZ);
  targetJoint.SetLinearLimit(linearLimit);
  targetJoint.SetLowAngularXLimit(lowAngularXLimit);
  targetJoint.SetHighAngularXLimit(highAngularXLimit);
  targetJoint.SetAngularYLimit(angularYLimit);
  targetJoint.SetAngularZLimit(angularZLimit);
  // Projection is not captured by GetProperties; these fixed values replace whatever the joint
  // had.
  targetJoint.SetProjectionMode(platform::JointProjectionMode::PositionAndRotation);
  targetJoint.SetProjectionAngle(0.0f);
  targetJoint.SetProjectionDistance(0.0f);
}

void VEXA_Joint::LockPart(platform::ConfigurableJoint& joint) {
  SetAllMotions(joint, platform::ConfigurableJointMotion::Locked);
}

// Only the motions change; anchor, limits and connected body stay on the joint for a later
// LockPart.
void VEXA_Joint::LoosePart(platform::ConfigurableJoint& joint) {
  SetAllMotions(joint, platform::ConfigurableJointMotion::Free);
}

}  // namespace QuorvaneGames
