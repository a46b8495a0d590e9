#pragma once
// FixedJoint: a joint that locks all six axes, holding its body where it was
// relative to the connected body (or the world) when the joint was set up.
// Anchors, break force and torque, and collision between the two work as for
// every Joint (configurable_joint.h).

#include "vexa/platform/physics/configurable_joint.h"

namespace platform {

class FixedJoint final : public Joint {
  PLATFORM_TYPE(FixedJoint, Joint, "platform.FixedJoint", 0)

 public:
  FixedJoint() = default;
  FixedJoint(const FixedJoint&) = default;
};

}  // namespace platform
