/*
 * Settles what the mount's joint hangs from. Awake (when the component ends up disabled) or Start
 * runs CheckJoint, which ties a loose joint to the vehicle above or removes it together with its
 * body. FixShake is separate and switches the body's interpolation off after a physics step.
 */
#include "vexa/drivers/cameras/VEXA_HoodCamera.h"

#include <string>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

void VEXA_HoodCamera::Awake() {
  VEXA_Component::Awake();
  // Without a vehicle the module base has disabled this component, so its
  // start never comes: the joint that has nothing to hang from goes now.
  if (!enabled()) CheckJoint();
}

void VEXA_HoodCamera::Start() {
  VEXA_Component::Start();
  CheckJoint();
}

void VEXA_HoodCamera::CheckJoint() {
  auto* joint = GetComponent<platform::ConfigurableJoint>();
  // A joint that already has a body is left alone, so an existing connection wins and a second
  // call changes nothing.
  if (joint == nullptr || joint->connectedBody() != nullptr) return;
  VEXA_CarController* vehicle = GetComponentInParent<VEXA_CarController>(true);
  if (vehicle != nullptr) {
    joint->SetConnectedBody(vehicle->Rigid().get());
    return;
  }
  platform::Debug::LogError("Hood camera on " + transform().root().gameObject().name() +
                                " has a ConfigurableJoint with no connected body. Removing joint and rigidbody.",
                            this);
  // The joint goes first, then the rigid body it acts on.
  platform::Destroy(joint);
  if (auto* body = GetComponent<platform::Rigidbody>()) platform::Destroy(body);
}

void VEXA_HoodCamera::FixShake() {
  // On an inactive object the request is dropped, not postponed; the caller has to ask again after
  // activation.
  if (gameObject().activeInHierarchy()) StartCoroutine(FixShakeDelayed());
}

platform::Coroutine VEXA_HoodCamera::FixShakeDelayed() {
  if (GetComponent<platform::Rigidbody>() == nullptr) co_return;
  co_await platform::WaitForFixedUpdate{};
  // The body is looked up again because it may have been destroyed during the wait, for instance
  // by CheckJoint.
  if (auto* body = GetComponent<platform::Rigidbody>()) body->SetInterpolation(platform::RigidbodyInterpolation::None);
}

}  // namespace QuorvaneGames
