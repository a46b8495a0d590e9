#pragma once
// The damage yard's hinged machines: ordinary dynamic bodies on a
// configurable joint tied, at start, to a kinematic hinge body "Hinge_" +
// the machine's name at `hingePoint`. Each physics step drives them with an
// acceleration (so mass does not matter): the hammer swings with a sine
// force along `torque`, the press pumps along its local up, the shredder
// spins about `direction`, never faster than 5 rad/s. They hit vehicles
// physically; the vehicles' own collision damage does the rest.

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Rigidbody;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CrashHingedMachine : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_CrashHingedMachine, VEXA_GenericComponent, "QuorvaneGames.VEXA_CrashHingedMachine", 0)

 public:
  VEXA_CrashHingedMachine() = default;
  VEXA_CrashHingedMachine(const VEXA_CrashHingedMachine&) = default;

  platform::Ref<platform::Transform> hingePoint;  // pivot; the machine's own pose when unset
  platform::Ref<platform::Rigidbody> rigid;       // the machine's body, taken at start
  platform::Ref<platform::Rigidbody> hingeBody;   // the kinematic hinge made at start

  // Authoring set-up: a child "Hinge Point" when there is no hinge point.
  void ResetAuthoring();

 protected:
  void Start() override;
  void FixedUpdate() override;
  // The machine's push of one physics step at game time t.
  virtual void Drive(platform::Rigidbody&, float) {}
  // Whether a machine without its joint switches itself off.
  virtual bool DisabledWithoutJoint() const { return false; }
};

class VEXA_CrashHammer : public VEXA_CrashHingedMachine {
  PLATFORM_TYPE(VEXA_CrashHammer, VEXA_CrashHingedMachine, "QuorvaneGames.VEXA_CrashHammer", 0)

 public:
  VEXA_CrashHammer() = default;
  VEXA_CrashHammer(const VEXA_CrashHammer&) = default;

  platform::Vector3 torque;  // direction and strength of the swing force, local
  float length = 1.0f;       // amplitude of the sine
  float speed = 1.0f;        // rad/s of game time

 protected:
  void Drive(platform::Rigidbody& body, float t) override;
  bool DisabledWithoutJoint() const override { return true; }
};

class VEXA_CrashPress : public VEXA_CrashHingedMachine {
  PLATFORM_TYPE(VEXA_CrashPress, VEXA_CrashHingedMachine, "QuorvaneGames.VEXA_CrashPress", 0)

 public:
  VEXA_CrashPress() = default;
  VEXA_CrashPress(const VEXA_CrashPress&) = default;

  float length = 1.0f;  // m/s², amplitude of the push along local up
  float speed = 1.0f;   // rad/s of game time

 protected:
  void Drive(platform::Rigidbody& body, float t) override;
};

class VEXA_CrashShredder : public VEXA_CrashHingedMachine {
  PLATFORM_TYPE(VEXA_CrashShredder, VEXA_CrashHingedMachine, "QuorvaneGames.VEXA_CrashShredder", 0)

 public:
  static constexpr float MaxSpin = 5.0f;  // rad/s

  VEXA_CrashShredder() = default;
  VEXA_CrashShredder(const VEXA_CrashShredder&) = default;

  platform::Vector3 direction;  // local axis of the spin
  float force = 1.0f;           // angular acceleration, rad/s²

 protected:
  void Drive(platform::Rigidbody& body, float t) override;
};

}  // namespace QuorvaneGames
