/*
 * Applies the body-wide forces and mass properties of a vehicle, with the marker's position
 * feeding both the centre of mass and the point where air resistance acts. Start places the centre
 * of mass and then sets the inertia, and each physics step follows with damping, downforce, air
 * resistance and the overturn timer. The step may run inside a unit, so marker creation, inertia
 * changes and the upright reset are queued for the main thread. Those queued calls look up the
 * vehicle and body again when they run.
 */
#include "vexa/core/modules/VEXA_AeroDynamics.h"

#include <algorithm>
#include <cmath>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/unit_work.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

using platform::Vector3;

constexpr float kMarkerHeightWithoutRenderers = -0.25f;  // m below the object's origin
constexpr float kMarkerShareOfHeight = 0.3f;             // marker height above the renderers' bottom
constexpr float kDownForceScale = 0.15f;
constexpr float kAirResistanceScale = 0.025f;
constexpr float kMinMultiplier = 0.05f;        // smallest per-axis inertia multiplier
constexpr float kOverturnMaxSpeed = 8.0f;      // km/h, slower counts as stuck
constexpr float kOverturnRollMin = 60.0f;      // degrees of roll beyond which the car lies overturned
// Euler angles here run from 0 to 360, so a roll of -90 reads as 270 and falls between the two
// limits, while a slight lean of -10 reads as 350 and stays outside.
constexpr float kOverturnRollMax = 300.0f;
constexpr float kResetLift = 3.0f;             // m

bool IsZero(Vector3 v) { return v.sqrMagnitude() < 1e-10f; }

}  // namespace

std::vector<platform::Collider*>& VEXA_AeroDynamics::ColliderScratch() {
  // Thread-local because the test also runs from the physics step, which may be off the main
  // thread; reusing the list saves an allocation per call.
  static thread_local std::vector<platform::Collider*> scratch;
  return scratch;
}

// Creates nothing, which lets the physics step call it inside a unit. A child found by name is
// cached, so the search is not repeated while that reference holds.
platform::Transform* VEXA_AeroDynamics::FoundCOM() {
  if (platform::Transform* marker = com.get()) return marker;
  if (platform::Transform* child = transform().Find("COM")) {
    com = child;
    return child;
  }
  return nullptr;
}

platform::Transform* VEXA_AeroDynamics::COM() {
  if (platform::Transform* marker = FoundCOM()) return marker;
  platform::GameObject* created = platform::GameObject::Create("COM", &transform());
  // The reference must be stored before RecalculateCOM, which calls COM() again; otherwise that
  // call would depend on finding the new child by name.
  com = &created->transform();
  RecalculateCOM();
  return com.get();
}

void VEXA_AeroDynamics::RecalculateCOM() {
  VEXA_CarController* vehicle = GetComponentInParent<VEXA_CarController>(true);
  if (vehicle == nullptr) {
    if (platform::Transform* marker = com.get()) marker->SetLocalPosition({0.0f, kMarkerHeightWithoutRenderers, 0.0f});
    return;
  }
  std::vector<platform::Renderer*> renderers;
  vehicle->gameObject().GetComponentsInChildren(renderers);
  platform::Bounds box;
  bool any = false;
  for (const platform::Renderer* r : renderers) {
    const platform::RendererKind kind = r->kind();
    // Trails and particles stretch the bounds well beyond the bodywork and would shift the marker.
    if (kind == platform::RendererKind::Trail || kind == platform::RendererKind::Particle) continue;
    if (any) {
      box.Encapsulate(r->bounds());
    } else {
      // The first box replaces the default one; encapsulating into the default would pull its own
      // position into the result.
      box = r->bounds();
      any = true;
    }
  }
  float y = kMarkerHeightWithoutRenderers;
  if (any) {
    const float height = box.size().y;
    // Centre minus half the height is the bottom, then the share is added. A box 1.5 m high
    // centred at y 0.5 gives 0.5 - 0.75 + 0.45 = 0.2.
    y = transform().InverseTransformPoint(box.center()).y - 0.5f * height + kMarkerShareOfHeight * height;
  }
  COM()->SetLocalPosition({0.0f, y, 0.0f});
}

// Moves the marker even without a vehicle or body; the inertia tensor is left as it was.
void VEXA_AeroDynamics::SetCOMOffset(Vector3 localOffset) {
  COM()->SetLocalPosition(localOffset);
  VEXA_CarController* vehicle = CarController();
  if (vehicle == nullptr) return;
  if (platform::Rigidbody* body = vehicle->Rigid().get()) PlaceCenterOfMass(*body);
}

void VEXA_AeroDynamics::PlaceCenterOfMass(platform::Rigidbody& body) {
  // The centre of mass lives in the body's own frame; the marker may sit
  // under a child object of it.
  body.SetCenterOfMass(body.transform().InverseTransformPoint(COM()->position()));
}

Vector3 VEXA_AeroDynamics::ClampInertia(Vector3 t) {
  return {std::max(t.x, MinInertiaComponent), std::max(t.y, MinInertiaComponent), std::max(t.z, MinInertiaComponent)};
}

bool VEXA_AeroDynamics::HasSolidCollider(const platform::Rigidbody& body) const {
  std::vector<platform::Collider*>& colliders = ColliderScratch();
  body.gameObject().GetComponentsInChildren(colliders);
  bool found = false;
  for (const platform::Collider* c : colliders) {
    // Comparing the attached body leaves out colliders that sit below this object but belong to
    // another rigidbody.
    if (c->enabled() && !c->isTrigger() && !platform::IsWheelCollider(c) && c->attachedRigidbody() == &body) {
      found = true;
      break;
    }
  }
  // Emptied so that no collider pointers outlive this call; the break above still passes through
  // here.
  colliders.clear();
  return found;
}

// Sets either the override or the automatic tensor and records what the body then reports. With an
// override but no solid collider it changes nothing on the body and raises the pending flag, which
// FixedUpdate checks each step until a collider appears.
void VEXA_AeroDynamics::RecomputeInertia() {
  VEXA_CarController* vehicle = CarController();
  if (vehicle == nullptr) return;
  platform::Rigidbody* body = vehicle->Rigid().get();
  if (body == nullptr) return;
  if (overrideInertiaTensor) {
    if (!HasSolidCollider(*body)) {
      inertiaRecomputePending = true;
      return;
    }
    inertiaRecomputePending = false;
    // Back to the automatic tensor first, so that a multiplier starts from it. Without this a
    // scale of 2 applied twice would give 4 times the inertia.
    body->ResetInertiaTensor();
    lastAutoInertiaTensor = body->inertiaTensor();
    Vector3 tensor = lastAutoInertiaTensor;
    if (inertiaTensorMode == InertiaTensorMode::Multiplier) {
      // A scale of all zeros counts as unset and becomes 1 on each axis; a single zero axis is
      // raised to 0.05 instead.
      const Vector3 s = IsZero(inertiaTensorScale) ? Vector3::one() : inertiaTensorScale;
      tensor = Vector3::Scale(tensor, Vector3::Max(s, Vector3::one() * kMinMultiplier));
    } else if (!IsZero(inertiaTensorAbsolute)) {
      tensor = inertiaTensorAbsolute;
    }
    body->SetInertiaTensor(ClampInertia(tensor));
  } else {
    inertiaRecomputePending = false;
    // Undoes an earlier override once the option is switched off, and leaves an automatic tensor
    // alone.
    if (!body->inertiaTensorIsAutomatic()) body->ResetInertiaTensor();
    lastAutoInertiaTensor = body->inertiaTensor();
  }
  lastAppliedInertiaTensor = body->inertiaTensor();
}

void VEXA_AeroDynamics::Reload() {
  autoResetTimer = 0.0f;
  if (!dragOverridden) return;
  VEXA_CarController* vehicle = CarController();
  platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
  if (body == nullptr) return;
  body->SetDrag(defaultDrag);
  dragOverridden = false;
}

void VEXA_AeroDynamics::Start() {
  VEXA_Component::Start();
  VEXA_CarController* vehicle = CarController();
  if (vehicle == nullptr) return;
  if (platform::Rigidbody* body = vehicle->Rigid().get()) PlaceCenterOfMass(*body);
  // Comes after the centre of mass is placed, since the automatic tensor depends on it.
  RecomputeInertia();
}

void VEXA_AeroDynamics::ThrottleFade(platform::Rigidbody& body, float throttle) {
  if (ignoreBodyDragOnAccelerate) {
    // Captured only on entry to the fade. Reading the damping again while it is faded would take
    // the reduced value as the default and shrink it step by step.
    if (!dragOverridden) defaultDrag = body.drag();
    body.SetDrag(defaultDrag * (1.0f - throttle));
    dragOverridden = true;
  } else if (dragOverridden) {
    body.SetDrag(defaultDrag);
    dragOverridden = false;
  }
}

void VEXA_AeroDynamics::FixedUpdate() {
  VEXA_CarController* vehicle = CarController();
  if (vehicle == nullptr) return;
  platform::Rigidbody* body = vehicle->Rigid().get();
  if (body == nullptr) return;
  const float dt = platform::Time::fixedDeltaTime();

  // The set-up resets and reads the body's tensor through the physics world;
  // the step itself does not read it, so it may wait for the main thread.
  if (inertiaRecomputePending && HasSolidCollider(*body))
    platform::UnitWork::OnMainThreadFor(*this, [](VEXA_AeroDynamics& aero) { aero.RecomputeInertia(); });
  // A missing marker is made on the main thread; until then the step does
  // without it.
  platform::Transform* marker = FoundCOM();
  // Inside a unit the marker stays null for this step, which skips the centre-of-mass update and
  // air resistance; outside one it is made at once.
  if (marker == nullptr) {
    if (platform::UnitWork::InsideUnit())
      platform::UnitWork::OnMainThreadFor(*this, [](VEXA_AeroDynamics& aero) { aero.COM(); });
    else
      marker = COM();
  }
  if (dynamicCOM && marker != nullptr) PlaceCenterOfMass(*body);
  ThrottleFade(*body, vehicle->throttleInput_V);

  const Vector3 v = body->velocity();
  // Signed forward speed; squaring it below makes reversing count the same as driving forward.
  const float vz = Vector3::Dot(v, transform().forward());

  if (vehicle->IsGrounded()) {
    const std::vector<platform::Ref<VEXA_WheelCollider>>& wheels = vehicle->AllWheelColliders();
    if (!wheels.empty()) {
      // The total is split over the wheel list. At 20 m/s with a coefficient of 10 and four
      // wheels, each gets 400 * 10 * 0.15 / 4 = 150 N downwards along the car's own axis.
      const Vector3 push = transform().up() * -(vz * vz * downForce * kDownForceScale / static_cast<float>(wheels.size()));
      for (const platform::Ref<VEXA_WheelCollider>& ref : wheels)
        if (const VEXA_WheelCollider* wheel = ref.get()) body->AddForceAtPosition(push, wheel->transform().position());
    }
  }

  // Acts against the actual motion but is sized by forward speed alone: 20 m/s straight ahead with
  // a coefficient of 10 gives 100 N, a pure sideways slide none. Below 0.1 m/s it is skipped.
  if (v.sqrMagnitude() > 0.01f && marker != nullptr)
    body->AddForceAtPosition(v.normalized() * -(vz * vz * airResistance * kAirResistanceScale), marker->position());

  if (autoReset) OverturnCheck(*vehicle, *body, dt);
}

void VEXA_AeroDynamics::OverturnCheck(VEXA_CarController& vehicle, platform::Rigidbody& body, float dt) {
  bool overturned = vehicle.absoluteSpeed() < kOverturnMaxSpeed && !body.isKinematic();
  if (overturned) {
    const float roll = vehicle.transform().eulerAngles().z;
    overturned = roll > kOverturnRollMin && roll < kOverturnRollMax;
  }
  // Separate brief tips never add up to a reset: the count starts again
  // whenever the vehicle is not overturned.
  if (!overturned) {
    autoResetTimer = 0.0f;
    return;
  }
  autoResetTimer += dt;
  if (autoResetTimer <= autoResetTime) return;
  // Cleared before the reset is queued, so the next steps do not queue another while the car is
  // still on its roof.
  autoResetTimer = 0.0f;
  // Moving the body moves it in the physics world: the main thread does it,
  // with the pose the step left (nothing in the unit moves the body).
  platform::UnitWork::OnMainThreadFor(*this, [](VEXA_AeroDynamics& aero) { aero.ResetUpright(); });
}

void VEXA_AeroDynamics::ResetUpright() {
  VEXA_CarController* vehicle = CarController();
  platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
  if (body == nullptr) return;
  // Heading is read before the rotation is replaced; pitch and roll are dropped.
  const float heading = vehicle->transform().eulerAngles().y;
  body->SetPosition(body->position() + Vector3::up() * kResetLift);
  body->SetRotation(platform::Quaternion::Euler(0.0f, heading, 0.0f));
}

}  // namespace QuorvaneGames
