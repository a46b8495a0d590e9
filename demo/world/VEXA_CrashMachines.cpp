/*
 * The base class ties the machine to a fixed hinge once at start, then hands its body and the game
 * time to the derived class's `Drive` in every physics step. Each derived class supplies only its
 * push, and `rigid` is what links the two phases: while it is null nothing is driven.
 */
#include "vexa/demo/world/VEXA_CrashMachines.h"

#include <cmath>
#include <string>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

using platform::Vector3;

void VEXA_CrashHingedMachine::ResetAuthoring() {
  if (hingePoint != nullptr) return;
  platform::GameObject* point = platform::GameObject::Create("Hinge Point", &transform());
  hingePoint = platform::Ref<platform::Transform>(&point->transform());
}

void VEXA_CrashHingedMachine::Start() {
  rigid = platform::Ref<platform::Rigidbody>(GetComponent<platform::Rigidbody>());
  const platform::Transform& pivot = hingePoint != nullptr ? *hingePoint : transform();
  platform::GameObject* hinge = platform::GameObject::Create("Hinge_" + gameObject().name());
  hinge->transform().SetPositionAndRotation(pivot.position(), pivot.rotation());
  auto* body = hinge->AddComponent<platform::Rigidbody>();
  // A kinematic body ignores forces, so the swinging machine cannot drag its own pivot away.
  body->SetIsKinematic(true);
  body->SetUseGravity(false);
  hingeBody = platform::Ref<platform::Rigidbody>(body);

  platform::ConfigurableJoint* joint = GetComponent<platform::ConfigurableJoint>();
  if (joint == nullptr) {
    platform::Debug::Log(std::string(GetType().name) + " '" + gameObject().name() +
                             "': its configurable joint was not found; add a ConfigurableJoint set up for "
                             "its hinge (motions and limits of the swing).",
                         platform::Ref<const platform::Object>(this));
    // The hammer switches itself off here; the other machines stay enabled and are still pushed,
    // though not tied to the hinge.
    if (DisabledWithoutJoint()) SetEnabled(false);
    return;
  }
  // Automatic configuration has to be off, or the engine would work out the connected anchor
  // itself instead of keeping the zero set below, which puts it exactly on the pivot.
  joint->SetAutoConfigureConnectedAnchor(false);
  joint->SetConnectedBody(body);
  joint->SetConnectedAnchor(Vector3::zero());
}

void VEXA_CrashHingedMachine::FixedUpdate() {
  if (platform::Rigidbody* body = rigid.get()) Drive(*body, platform::Time::time());
}

void VEXA_CrashHammer::Drive(platform::Rigidbody& body, float t) {
  // The sine reverses the push every half cycle: with `speed` 2 a full swing cycle lasts about
  // 3.14 s, and the peak is `torque` times `length`.
  body.AddRelativeForce(torque * (length * std::sin(t * speed)), platform::ForceMode::Acceleration);
}

void VEXA_CrashPress::Drive(platform::Rigidbody& body, float t) {
  body.AddRelativeForce(Vector3::up() * (length * std::sin(t * speed)), platform::ForceMode::Acceleration);
}

void VEXA_CrashShredder::Drive(platform::Rigidbody& body, float) {
  body.AddRelativeTorque(direction * force, platform::ForceMode::Acceleration);
  const Vector3 spin = body.angularVelocity();
  // The cap applies to the whole spin, not just the part about `direction`: 8 rad/s becomes 5
  // rad/s about the same axis.
  if (spin.magnitude() > MaxSpin) body.SetAngularVelocity(spin.normalized() * MaxSpin);
}

}  // namespace QuorvaneGames
