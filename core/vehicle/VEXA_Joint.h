#pragma once
// VEXA_Joint: a snapshot of a body panel's configurable joint and of the
// panel's place in the scene, taken when the panel wakes. The panel's joint is
// locked while it holds, loosened when its strength falls, and restored from
// the snapshot (and locked again) on repair.

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

struct VEXA_Joint {
  platform::Ref<platform::Rigidbody> connectedBody;  // the body the panel's joint connects to
  platform::Vector3 anchor;                          // m, in the panel's local space
  platform::Vector3 axis;                            // primary axis, local
  platform::ConfigurableJointMotion jointMotionAngularX = platform::ConfigurableJointMotion::Locked;
  platform::ConfigurableJointMotion jointMotionAngularY = platform::ConfigurableJointMotion::Locked;
  platform::ConfigurableJointMotion jointMotionAngularZ = platform::ConfigurableJointMotion::Locked;
  platform::ConfigurableJointMotion jointMotionX = platform::ConfigurableJointMotion::Locked;
  platform::ConfigurableJointMotion jointMotionY = platform::ConfigurableJointMotion::Locked;
  platform::ConfigurableJointMotion jointMotionZ = platform::ConfigurableJointMotion::Locked;
  platform::SoftJointLimit linearLimit;        // m
  platform::SoftJointLimit lowAngularXLimit;   // degrees
  platform::SoftJointLimit highAngularXLimit;  // degrees
  platform::SoftJointLimit angularYLimit;      // degrees
  platform::SoftJointLimit angularZLimit;      // degrees
  platform::Vector3 orgLocalPosition;          // m, the panel's local position before it detaches
  platform::Quaternion orgLocalRotation = platform::Quaternion::identity();
  platform::Ref<platform::Transform> orgParent;  // the panel's parent before it detaches

  // Copies the joint's set-up and its object's local pose and parent.
  void GetProperties(const platform::ConfigurableJoint& joint);
  // Puts the joint's object back under orgParent at the remembered local pose,
  // then writes the set-up back to the joint and turns projection on
  // (position and rotation, angle 0, distance 0).
  void SetProperties(platform::ConfigurableJoint& targetJoint) const;
  // All six motions Locked (angular X, Y, Z, then linear X, Y, Z).
  static void LockPart(platform::ConfigurableJoint& joint);
  // All six motions Free, in the same order.
  static void LoosePart(platform::ConfigurableJoint& joint);
};

}  // namespace QuorvaneGames
