/*
 * Turns collision impulses into lost strength and drives a panel from locked to swinging to
 * detached and back. Awake must run first: it moves the pivot, records the joint's authored
 * settings and only then locks it, because loosening and repair both read that record. OnCollision
 * lowers strength and hands over to CheckJoint, which only ever loosens or detaches; tightening
 * again is left to OnRepair, which RestoreState calls where needed. The joint and an optional
 * parent constraint are switched together, so each state change has to set both.
 */
#include "vexa/damage/VEXA_DetachablePart.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/effects/VEXA_BodyTilt.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/parent_constraint.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

using platform::GameObject;
using platform::Quaternion;
using platform::Transform;
using platform::Vector3;

namespace {

// The layer a settings name stands for, or -1 for an empty or unknown name
// (that step is skipped).
int NamedLayer(const std::string& name) { return name.empty() ? -1 : platform::LayerMask::NameToLayer(name); }

// Brings an angle to its positive equivalent: 725 gives 5. fmod keeps the sign of its input, so
// -30 stays -30 and needs the added turn to become 330.
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.0f);
  if (d < 0.0f) d += 360.0f;
  return d;
}

}  // namespace

// The table is built once, on the first call, and shared by all panels. A type without an entry
// here counts as 1 in OnCollision.
const std::map<VEXA_DetachablePart::DetachablePartType, float>& VEXA_DetachablePart::damageMultipliers() {
  static const std::map<DetachablePartType, float> multipliers = {
      {DetachablePartType::Hood, 1.0f},     {DetachablePartType::Trunk, 1.2f},
      {DetachablePartType::Door, 0.8f},     {DetachablePartType::Bumper_F, 1.5f},
      {DetachablePartType::Bumper_R, 1.5f}, {DetachablePartType::Other, 1.0f},
  };
  return multipliers;
}

// Caches the joint once found; while there is none, every call searches again and may return null.
platform::ConfigurableJoint* VEXA_DetachablePart::Joint() {
  if (!joint) joint = gameObject().GetComponent<platform::ConfigurableJoint>();
  return joint.get();
}

platform::Rigidbody* VEXA_DetachablePart::Rigid() {
  if (!rigid) rigid = gameObject().GetComponent<platform::Rigidbody>();
  return rigid.get();
}

// Looked up afresh on each call and null where the panel has no constraint, so callers test the
// result.
platform::ParentConstraint* VEXA_DetachablePart::Constraint() const {
  return gameObject().GetComponent<platform::ParentConstraint>();
}

void VEXA_DetachablePart::Awake() {
  VEXA_Component::Awake();
  if (Joint() == nullptr) {
    platform::Debug::LogWarning("Configurable Joint not found for " + gameObject().name() + "!", this);
    SetEnabled(false);
    return;
  }
  // The pivot moves before the centre of mass and the joint record are taken, since both depend on
  // the panel's final origin and anchor.
  CreatePivot();
  orgStrength = strength;

  const VEXA_Settings* settings = VEXA_Settings::Instance();
  const int vehicleLayer = settings != nullptr ? NamedLayer(settings->VEXALayer) : -1;
  // Cleared first because Reset may already have filled the list, which would leave each collider
  // in it twice.
  partColliders.clear();
  for (platform::Collider* collider : gameObject().GetComponentsInChildren<platform::Collider>(true)) {
    partColliders.emplace_back(collider);
    // The panel never collides with its own vehicle's body.
    if (vehicleLayer >= 0)
      collider->SetExcludeLayers(collider->excludeLayers().value | (std::int32_t{1} << vehicleLayer));
  }

  // COM keeps its world position through the repivot, so converting it here gives the point
  // relative to the new origin.
  if (Transform* com = COM.get(); com != nullptr && Rigid() != nullptr)
    Rigid()->SetCenterOfMass(transform().InverseTransformPoint(com->position()));

  // Must come before LockPart, or the locked motions would be recorded as the authored ones and
  // CheckJoint could never loosen the panel.
  GetJointProperties();
  if (lockAtStart) VEXA_Joint::LockPart(*Joint());

  if (const int partLayer = settings != nullptr ? NamedLayer(settings->VEXADetachablePartLayer) : -1; partLayer >= 0) {
    // Walks the whole hierarchy with an explicit stack, the panel itself included, so every child
    // object gets the part layer.
    std::vector<Transform*> stack{&transform()};
    while (!stack.empty()) {
      Transform* t = stack.back();
      stack.pop_back();
      t->gameObject().SetLayer(partLayer);
      for (int i = 0; i < t->childCount(); ++i) stack.push_back(t->GetChild(i));
    }
  }
}

void VEXA_DetachablePart::CreatePivot() {
  platform::ConfigurableJoint* j = Joint();
  if (j == nullptr) return;
  Transform& self = transform();
  const Vector3 anchorWorld = self.TransformPoint(j->anchor());

  // Move the panel's origin onto the hinge, its children staying put.
  GameObject* temp = GameObject::Create("TempContainerForRepivot");
  // The children are listed first because reparenting changes the child list that the loop would
  // be walking.
  std::vector<Transform*> children;
  for (int i = 0; i < self.childCount(); ++i) children.push_back(self.GetChild(i));
  for (Transform* child : children) child->SetParent(&temp->transform(), true);
  self.SetPosition(anchorWorld);
  for (Transform* child : children) child->SetParent(&self, true);
  platform::DestroyImmediate(temp);

  // Read before the automatic mode is switched off below. Only an automatic anchor is computed
  // here; one set by hand keeps its value. For an unrotated, unscaled panel at z = 2 with its
  // anchor at local z = 1, the hinge is at world z = 3: the origin moves there and a zero anchor
  // still marks the same point.
  const bool wasAuto = j->autoConfigureConnectedAnchor();
  j->SetAnchor(Vector3::zero());
  j->SetAutoConfigureConnectedAnchor(false);
  if (wasAuto) j->SetConnectedAnchor(ConnectedAnchorFor(*j, anchorWorld));

  // On a leaning body the panel follows the tilt root.
  VEXA_CarController* car = CarController();
  VEXA_OtherAddons* addOns = car != nullptr ? car->OtherAddonsManager().get() : nullptr;
  VEXA_BodyTilt* tilt = addOns != nullptr ? addOns->BodyTilt().get() : nullptr;
  if (tilt == nullptr) return;
  Transform* tiltRoot = tilt->_tiltRoot();
  if (tiltRoot == nullptr) return;
  platform::ParentConstraint* constraint = Constraint();
  if (constraint == nullptr) constraint = gameObject().AddComponent<platform::ParentConstraint>();
  while (constraint->sourceCount() > 0) constraint->RemoveSource(0);
  // Old sources were removed above, so the tilt root is the only one and running this again does
  // not add a second pull.
  const int index = constraint->AddSource({platform::Ref<Transform>(tiltRoot), 1.0f});
  Vector3 translation;
  Vector3 rotation;
  TiltConstraintOffsets(tilt->transform(), self.position(), self.rotation(), translation, rotation);
  constraint->SetTranslationOffset(index, translation);
  constraint->SetRotationOffset(index, rotation);
  constraint->translationAxis = platform::Axis::All;
  constraint->rotationAxis = platform::Axis::All;
  constraint->weight = 1.0f;
  constraint->constraintActive = true;
}

Vector3 VEXA_DetachablePart::ConnectedAnchorFor(const platform::ConfigurableJoint& j, const Vector3& worldAnchor) {
  if (const platform::Rigidbody* body = j.connectedBody()) return body->transform().InverseTransformPoint(worldAnchor);
  return worldAnchor;
}

// The offset is rotated into the source's frame but not divided by its scale. With an unrotated
// source at (1, 0, 0) and the object at (1, 1, 2), the translation offset is (0, 1, 2).
void VEXA_DetachablePart::TiltConstraintOffsets(const Transform& source, const Vector3& position,
                                                const Quaternion& rotation, Vector3& translationOffset,
                                                Vector3& rotationOffset) {
  const Quaternion inverse = Quaternion::Inverse(source.rotation());
  translationOffset = inverse * (position - source.position());
  const Vector3 e = (inverse * rotation).eulerAngles();
  rotationOffset = {Wrap360(e.x), Wrap360(e.y), Wrap360(e.z)};
}

void VEXA_DetachablePart::GetJointProperties() {
  jointProperties = VEXA_Joint();
  if (platform::ConfigurableJoint* j = Joint()) jointProperties.GetProperties(*j);
  initializedPart = true;
}

void VEXA_DetachablePart::OnCollision(float impulse) {
  if (!enabled() || broken) return;
  float multiplier = 1.0f;
  if (useDamageWeighting) {
    const auto& table = damageMultipliers();
    if (const auto it = table.find(partType); it != table.end()) multiplier = it->second;
  }
  // An impulse of 4 on a bumper gives 4 × 5 × 1.5 = 30 damage, taking strength from 100 to 70.
  // Without weighting it would be 20.
  const float damage = impulse * 5.0f * multiplier;
  strength = std::max(0.0f, strength - damage);
  // Listeners get the full damage even where strength stopped at 0. They run before CheckJoint, so
  // on the hit that detaches the panel they still see broken as false.
  onDamaged.Invoke(damage);
  CheckJoint();
}

void VEXA_DetachablePart::CheckJoint() {
  if (broken) return;
  platform::ConfigurableJoint* j = Joint();
  platform::ParentConstraint* constraint = Constraint();
  // Tested before the loose point, because a strength low enough to detach usually meets that test
  // too. With the default points, 40 loosens the panel and 0 detaches it; a panel that is not
  // detachable falls through and stays loose at 0.
  if (isDetachable && strength <= static_cast<float>(detachPoint)) {
    // Fetched while the panel still hangs under its vehicle, as the event below has to name the
    // car.
    VEXA_CarController* car = CarController();
    // Set before the event goes out, so a handler that calls back into OnCollision or CheckJoint
    // returns at once.
    broken = true;
    if (j != nullptr) VEXA_Joint::LoosePart(*j);
    transform().SetParent(nullptr, true);
    // Raised before the routine starts, so that DisablePart picks up the number of this
    // detachment.
    ++detachGeneration;
    if (gameObject().activeInHierarchy()) StartCoroutine(DisablePart(deactiveAfterSeconds));
    VEXA_Events::Event_OnVEXAPartDetached(car, this);
    if (constraint != nullptr) constraint->constraintActive = false;
    return;
  }
  if (strength <= static_cast<float>(loosePoint)) {
    if (j != nullptr) {
      // Gives back the recorded motions rather than freeing them all, so an axis authored as
      // locked stays locked.
      j->SetAngularXMotion(jointProperties.jointMotionAngularX);
      j->SetAngularYMotion(jointProperties.jointMotionAngularY);
      j->SetAngularZMotion(jointProperties.jointMotionAngularZ);
      j->SetXMotion(jointProperties.jointMotionX);
      j->SetYMotion(jointProperties.jointMotionY);
      j->SetZMotion(jointProperties.jointMotionZ);
    }
    if (constraint != nullptr) {
      // The constraint now carries only the height of the tilt root; rotation is left to the
      // joint, which would otherwise be held still.
      constraint->translationAxis = platform::Axis::Y;
      constraint->rotationAxis = platform::Axis::None;
      constraint->constraintActive = true;
    }
  }
}

platform::Coroutine VEXA_DetachablePart::DisablePart(float delay) {
  const std::int32_t generation = detachGeneration;
  co_await platform::WaitForSeconds(delay);
  // A panel detached at 0 s, repaired at 2 s and detached again at 3 s has two waits running with
  // a delay of 5 s. The first ends at 5 s, finds a newer generation and does nothing; the second
  // switches the object off at 8 s.
  if (broken && detachGeneration == generation) gameObject().SetActive(false);
}

platform::Coroutine VEXA_DetachablePart::FixInterpolation() {
  co_await platform::WaitForFixedUpdate();
  // The body is fetched again after each wait, since it may have gone in the meantime.
  if (platform::Rigidbody* body = Rigid()) body->SetInterpolation(platform::RigidbodyInterpolation::Interpolate);
  co_await platform::WaitForFixedUpdate();
  if (platform::Rigidbody* body = Rigid()) body->SetInterpolation(platform::RigidbodyInterpolation::None);
}

void VEXA_DetachablePart::OnRepair() {
  if (!initializedPart) return;
  const bool wasBroken = broken;
  // Clearing this also cancels a pending DisablePart, which checks it after its wait.
  broken = false;
  strength = orgStrength;
  platform::ConfigurableJoint* j = Joint();
  if (j == nullptr) {
    j = gameObject().AddComponent<platform::ConfigurableJoint>();
    joint = j;
  }
  // The authored settings go on first and the lock on top. The record itself keeps the authored
  // motions for the next loosening. The lock is applied whatever lockAtStart says.
  jointProperties.SetProperties(*j);
  VEXA_Joint::LockPart(*j);
  // Only a panel that had come off is switched on again; one hidden for another reason stays
  // hidden. This precedes the routine below, which is started only on an active object.
  if (wasBroken && !gameObject().activeSelf()) gameObject().SetActive(true);
  if (platform::ParentConstraint* constraint = Constraint()) {
    constraint->translationAxis = platform::Axis::All;
    constraint->rotationAxis = platform::Axis::All;
    constraint->constraintActive = true;
  }
  if (gameObject().activeInHierarchy()) StartCoroutine(FixInterpolation());
}

void VEXA_DetachablePart::RestoreState(float savedStrength, bool savedBroken) {
  if (!enabled() || !initializedPart) return;
  float value = 0.0f;
  if (!savedBroken) {
    const bool loose = !broken && strength <= static_cast<float>(loosePoint);
    // CheckJoint cannot tighten a joint, so a healthier stored state needs a repair first. A loose
    // panel at 30 restored to 80 is repaired and locked; restored to 40 it just stays loose.
    // OnRepair sets full strength, which the stored value then replaces.
    if (broken || (loose && savedStrength > static_cast<float>(loosePoint))) OnRepair();
    value = std::clamp(savedStrength, 0.0f, orgStrength);
  }
  strength = value;
  // A stored broken state arrives here as strength 0 and detaches a detachable panel. On a panel
  // already broken this returns at once, so no second event is raised.
  CheckJoint();
}

Vector3 VEXA_DetachablePart::LooseTorque() {
  if (broken || addTorqueAfterLoose.sqrMagnitude() < 9.9999994e-11f || strength > static_cast<float>(loosePoint))
    return Vector3::zero();
  const platform::Rigidbody* body = Rigid();
  if (body == nullptr) return Vector3::zero();
  // Speed is taken along the panel's own forward axis, so the torque changes sign in reverse: (10,
  // 0, 0) at 20 m/s gives (200, 0, 0), and at -5 m/s gives (-50, 0, 0).
  const float forwardSpeed = transform().InverseTransformDirection(body->velocity()).z;
  return addTorqueAfterLoose * forwardSpeed;
}

void VEXA_DetachablePart::FixedUpdate() {
  const Vector3 torque = LooseTorque();
  // A torque other than zero means LooseTorque found a body, so Rigid() needs no test here.
  if (torque != Vector3::zero()) Rigid()->AddRelativeTorque(torque);
}

void VEXA_DetachablePart::Reset() {
  if (!COM) {
    GameObject* com = GameObject::Create("COM", &transform());
    com->transform().SetLocalPositionAndRotation(Vector3::zero(), Quaternion::identity());
    COM = platform::Ref<Transform>(&com->transform());
  }
  platform::ConfigurableJoint* j = Joint();
  if (j == nullptr) {
    j = gameObject().AddComponent<platform::ConfigurableJoint>();
    joint = j;
  }
  // The search starts at the parent, because starting at the panel would find the panel's own body
  // and connect the joint to itself.
  const GameObject* up = gameObject().parent();
  if (platform::Rigidbody* parentBody = up != nullptr ? up->GetComponentInParent<platform::Rigidbody>(true) : nullptr)
    j->SetConnectedBody(parentBody);
  j->SetMassScale(1.0f);
  j->SetConnectedMassScale(0.0f);
  if (platform::Rigidbody* body = Rigid()) {
    body->SetMass(10.0f);
    body->SetDrag(0.0f);
    body->SetAngularDrag(0.05f);
    body->SetInterpolation(platform::RigidbodyInterpolation::None);
    body->SetCollisionDetectionMode(platform::CollisionDetectionMode::Discrete);
  }
  if (partColliders.empty())
    for (platform::Collider* collider : gameObject().GetComponentsInChildren<platform::Collider>(true))
      partColliders.emplace_back(collider);
}

}  // namespace QuorvaneGames
