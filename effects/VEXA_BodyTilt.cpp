/*
 * Leans chosen body parts by turning one shared parent transform, while the vehicle's colliders on
 * them are rebuilt outside that parent. Start filters the targets, hangs the usable ones under the
 * tilt root, moves their colliders out, and sets layers last so that the new objects are covered
 * too. Update turns the body's motion into a target angle, eases the stored lean towards it and
 * writes it to the root. Update and Reload share that stored lean and the root reference.
 */
#include "vexa/effects/VEXA_BodyTilt.h"

#include <algorithm>
#include <cmath>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/modules/VEXA_AeroDynamics.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/effects/VEXA_TireDeformation.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/mesh_collider.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/runtime/unit_work.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using platform::Collider;
using platform::GameObject;
using platform::Transform;
using platform::Vector3;

namespace {

// True when `object` or an object below it (inactive ones too) satisfies `test`.
template <class F>
bool AnyInTree(const GameObject& object, F&& test) {
  if (test(object)) return true;
  for (std::size_t i = 0; i < object.childCount(); ++i)
    if (AnyInTree(*object.child(i), test)) return true;
  return false;
}

// Visits the parent before its children. The child count is read again at each step, so `visit`
// must not add, remove or reparent objects.
template <class F>
void ForTree(GameObject& object, F&& visit) {
  visit(object);
  for (std::size_t i = 0; i < object.childCount(); ++i) ForTree(*object.child(i), visit);
}

}  // namespace

// Only an empty reference leads to a new object, so repeated calls share one root. Its identity
// pose and unit scale match this object's frame, so a zero lean leaves the parts where they were
// placed.
Transform* VEXA_BodyTilt::_tiltRoot() {
  if (Transform* existing = tiltRootInstance_->get()) return existing;
  GameObject* root = GameObject::Create("TiltRoot", &transform());
  root->transform().SetLocalPositionAndRotation(Vector3::zero(), platform::Quaternion::identity());
  root->transform().SetLocalScale(Vector3::one());
  *tiltRootInstance_ = platform::Ref<Transform>(&root->transform());
  return &root->transform();
}

// The first check that applies supplies the text, which ValidTargets puts after "because". A null
// `vehicleRoot` skips the two vehicle checks.
std::optional<std::string> VEXA_BodyTilt::TiltSkipReason(const Transform* target, const VEXA_BodyTilt& bodyTilt,
                                                         const Transform* vehicleRoot) {
  if (target == nullptr) return "it is missing.";
  if (vehicleRoot != nullptr && target != vehicleRoot && !target->IsChildOf(*vehicleRoot))
    return "it is not part of this vehicle.";
  if (vehicleRoot != nullptr && target == vehicleRoot) return "it is the vehicle itself.";
  const Transform& own = bodyTilt.transform();
  // The tilt root lies below this component, so moving an ancestor of the component under that
  // root would make a loop in the hierarchy.
  if (&own == target || own.IsChildOf(*target)) return "it holds the Body Tilt component.";
  // Parts already under the tilt root match this too, which is why Start validates the targets
  // before it reparents them.
  if (target->IsChildOf(own)) return "it is inside the Body Tilt component.";
  const GameObject& object = target->gameObject();
  if (AnyInTree(object, [](const GameObject& g) {
        if (g.GetComponent<VEXA_WheelCollider>() != nullptr) return true;
        for (std::size_t i = 0; i < g.componentCount(); ++i)
          if (platform::IsWheelCollider(g.GetComponentAtIndex(i))) return true;
        return false;
      }))
    return "it holds wheel colliders, and leaning them would change the physics.";
  if (AnyInTree(object, [](const GameObject& g) { return g.GetComponent<VEXA_TireDeformation>() != nullptr; }))
    return "it holds tire deformation, which must stay outside the body tilt.";
  if (AnyInTree(object, [](const GameObject& g) {
        return g.name() == "COM" && g.parent() != nullptr && g.parent()->GetComponent<VEXA_AeroDynamics>() != nullptr;
      }))
    return "it holds the vehicle's center of mass, and leaning it would change the physics.";
  return std::nullopt;
}

// A part and its own child may both be listed. Both are returned, and Start then hangs each
// directly under the root, so the child no longer sits below the part.
std::vector<Transform*> VEXA_BodyTilt::ValidTargets() {
  std::vector<Transform*> valid;
  VEXA_CarController* car = CarController();
  const Transform* vehicleRoot = car != nullptr ? &car->transform() : nullptr;
  const std::string vehicleName = car != nullptr ? car->gameObject().name() : gameObject().name();
  for (const platform::Ref<Transform>& entry : tiltTargets) {
    Transform* target = entry.get();
    if (target == nullptr) continue;  // absent entries drop silently
    // Only accepted targets are remembered: a part listed twice moves once, while a refused part
    // listed twice is warned about twice.
    if (std::find(valid.begin(), valid.end(), target) != valid.end()) continue;
    if (const std::optional<std::string> reason = TiltSkipReason(target, *this, vehicleRoot)) {
      platform::Debug::LogWarning("VEXA_BodyTilt on " + vehicleName + ": \"" + target->gameObject().name() +
                                      "\" can't lean, because " + *reason + " It stays where it is.",
                                  target);
      continue;
    }
    valid.push_back(target);
  }
  return valid;
}

void VEXA_BodyTilt::Start() {
  VEXA_Component::Start();
  const std::vector<Transform*> targets = ValidTargets();
  Transform* root = _tiltRoot();
  for (Transform* target : targets) target->SetParent(root, true);
  // The collider holders copy the parts' current world poses, so this has to run while the root is
  // still level; a lean present now would be baked into the colliders.
  TransferCollidersFromTiltTargets(targets);
  SetLayers();
}

void VEXA_BodyTilt::TransferCollidersFromTiltTargets(const std::vector<Transform*>& targets) {
  for (Transform* target : targets) {
    if (target == nullptr) continue;
    GameObject* container = GameObject::Create(target->gameObject().name() + "_Colliders", &transform());
    container->transform().SetLocalPositionAndRotation(Vector3::zero(), platform::Quaternion::identity());
    container->transform().SetLocalScale(Vector3::one());
    TransferCollidersRecursively(*target, container->transform());
  }
}

// Moves only colliders whose nearest rigidbody, searched from their own object upwards, is the
// vehicle's. A piece with its own rigidbody keeps its colliders, and without a vehicle body
// nothing moves.
void VEXA_BodyTilt::TransferCollidersRecursively(Transform& current, Transform& colliderContainer) {
  VEXA_CarController* car = CarController();
  const platform::Rigidbody* vehicleBody = car != nullptr ? car->Rigid().get() : nullptr;
  std::vector<Collider*> colliders;
  // The list is filled before the loop because a successful transfer destroys the source
  // component.
  current.gameObject().GetComponents(colliders);
  for (Collider* collider : colliders) {
    const platform::Rigidbody* owner = collider->gameObject().GetComponentInParent<platform::Rigidbody>(true);
    if (vehicleBody != nullptr && owner == vehicleBody) TransferSingleCollider(*collider, colliderContainer);
  }
  // Children as they are now (no move changes the target's own children).
  std::vector<Transform*> children;
  for (int i = 0; i < current.childCount(); ++i) children.push_back(current.GetChild(i));
  for (Transform* child : children) TransferCollidersRecursively(*child, colliderContainer);
}

// Rebuilds one collider on a new holder at the same world pose. The source is destroyed only once
// the copy has succeeded; otherwise the holder goes and the source stays in use.
bool VEXA_BodyTilt::TransferSingleCollider(Collider& sourceCollider, Transform& colliderContainer) {
  GameObject& sourceObject = sourceCollider.gameObject();
  GameObject* holder = GameObject::Create(sourceObject.name() + "_Collider", &colliderContainer);
  holder->SetLayer(sourceObject.layer());
  Transform& t = holder->transform();
  t.SetLocalPositionAndRotation(Vector3::zero(), platform::Quaternion::identity());
  t.SetPositionAndRotation(sourceObject.transform().position(), sourceObject.transform().rotation());
  const Vector3 world = sourceObject.transform().lossyScale();
  const Vector3 parent = colliderContainer.lossyScale();
  // The container's scale is divided out per axis: a world scale of 3 under a container at 2 gives
  // 1.5, and 1.5 * 2 is 3 again.
  t.SetLocalScale({LocalScale(world.x, parent.x), LocalScale(world.y, parent.y), LocalScale(world.z, parent.z)});
  if (DuplicateCollider(sourceCollider, *holder)) {
    platform::DestroyImmediate(&sourceCollider);
    return true;
  }
  platform::DestroyImmediate(holder);
  return false;
}

// Copies the shape data per kind, then the settings common to all kinds once at the end. An
// unsupported kind returns before anything is added to the destination.
bool VEXA_BodyTilt::DuplicateCollider(const Collider& source, GameObject& destinationObj) {
  Collider* copy = nullptr;
  if (const auto* box = dynamic_cast<const platform::BoxCollider*>(&source)) {
    auto* c = destinationObj.AddComponent<platform::BoxCollider>();
    c->SetCenter(box->center());
    c->SetSize(box->size());
    copy = c;
  } else if (const auto* sphere = dynamic_cast<const platform::SphereCollider*>(&source)) {
    auto* c = destinationObj.AddComponent<platform::SphereCollider>();
    c->SetCenter(sphere->center());
    c->SetRadius(sphere->radius());
    copy = c;
  } else if (const auto* capsule = dynamic_cast<const platform::CapsuleCollider*>(&source)) {
    auto* c = destinationObj.AddComponent<platform::CapsuleCollider>();
    c->SetCenter(capsule->center());
    c->SetRadius(capsule->radius());
    c->SetHeight(capsule->height());
    c->SetDirection(capsule->direction());
    copy = c;
  } else if (const auto* mesh = dynamic_cast<const platform::MeshCollider*>(&source)) {
    auto* c = destinationObj.AddComponent<platform::MeshCollider>();
    c->SetCookingOptions(mesh->cookingOptions());
    c->SetConvex(mesh->convex());
    c->SetSharedMesh(mesh->sharedMesh());
    copy = c;
  } else {
    platform::Debug::LogWarning("[CarTilt] Unsupported collider type '" + std::string(source.GetType().name) +
                                    "' on '" + source.gameObject().name() +
                                    "'. It stays where it is and leans with the body.",
                                &source);
    return false;
  }
  copy->SetIsTrigger(source.isTrigger());
  copy->SetSharedMaterial(source.sharedMaterial());
  copy->SetContactOffset(source.contactOffset());
  copy->SetProvidesContacts(source.providesContacts());
  copy->SetExcludeLayers(source.excludeLayers());
  copy->SetIncludeLayers(source.includeLayers());
  copy->SetLayerOverridePriority(source.layerOverridePriority());
  copy->SetEnabled(source.enabled());
  return true;
}

int VEXA_BodyTilt::LayerOf(std::string_view layerName) {
  if (layerName.empty()) return -1;
  return platform::LayerMask::NameToLayer(layerName);
}

// A nearly zero parent scale counts as zero too, which avoids a huge or infinite result.
float VEXA_BodyTilt::LocalScale(float worldScale, float parentScale) {
  return platform::Mathf::Approximately(parentScale, 0.0f) ? worldScale : worldScale / parentScale;
}

// Goes from broad to narrow, and the last write wins: the whole tree, then the wheel objects
// alone, then detachable parts with everything below them. Running the first step later would put
// the vehicle layer back over the other two. A name without a layer skips its step.
void VEXA_BodyTilt::SetLayers() {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  if (settings == nullptr) return;
  GameObject& own = gameObject();
  if (const int layer = LayerOf(settings->VEXALayer); layer >= 0)
    ForTree(own, [layer](GameObject& g) { g.SetLayer(layer); });
  if (const int layer = LayerOf(settings->VEXAWheelColliderLayer); layer >= 0)
    for (VEXA_WheelCollider* wheel : own.GetComponentsInChildren<VEXA_WheelCollider>(true))
      wheel->gameObject().SetLayer(layer);
  if (const int layer = LayerOf(settings->VEXADetachablePartLayer); layer >= 0)
    for (VEXA_DetachablePart* part : own.GetComponentsInChildren<VEXA_DetachablePart>(true))
      ForTree(part->gameObject(), [layer](GameObject& g) { g.SetLayer(layer); });
}

// Does not create a missing root. The stored lean is cleared with the rotation, or the next Update
// would ease on from the old angle.
void VEXA_BodyTilt::Reload() {
  *currentTiltEuler_ = Vector3::zero();
  if (Transform* root = tiltRootInstance_->get()) root->SetLocalRotation(platform::Quaternion::identity());
}

Vector3 VEXA_BodyTilt::TargetTilt(const Vector3& localAngularVelocity, const Vector3& velocity,
                                  const Vector3& forward) const {
  // With the default settings a pitch rate of 0.1 gives 0.1 * 5 * 3.5 = 1.75 degrees, and from 0.2
  // on the limit of 3.5 holds. `maxTiltAngle` must not be negative, because clamp needs its lower
  // bound at or below the upper.
  const float pitch = std::clamp(localAngularVelocity.x * forwardTiltMultiplier * 3.5f, -maxTiltAngle * 0.5f,
                                 maxTiltAngle * 0.5f);
  // The signed forward share of the velocity fades the roll out below 1 m/s
  // and turns it round when reversing.
  const float share = Vector3::Dot(velocity, forward) / std::max(velocity.magnitude(), 1.0f);
  // Straight ahead at 10 m/s the share is 1, at 0.5 m/s it is 0.5. A yaw rate of 0.8 at full share
  // and default settings gives 0.8 * 5 * 0.75 = 3 degrees.
  const float roll =
      std::clamp(share * localAngularVelocity.y * sidewaysTiltMultiplier * 0.75f, -maxTiltAngle, maxTiltAngle);
  return {pitch, 0.0f, roll};
}

void VEXA_BodyTilt::Update() {
  VEXA_CarController* car = CarController();
  const platform::Rigidbody* body = car != nullptr ? car->Rigid().get() : nullptr;
  if (body == nullptr) return;
  const Vector3 omega = transform().InverseTransformDirection(body->angularVelocity());
  const Vector3 target = TargetTilt(omega, body->velocity(), car->transform().forward());
  Vector3& tilt = *currentTiltEuler_;
  if (tiltSmoothSpeed > 0.0f) {
    // The exponential keeps the easing independent of the frame rate: at speed 5 a step of 0.02 s
    // closes about 9.5 % of the gap, and two steps of 0.01 s close the same share for a steady
    // target.
    const float k = platform::Mathf::Clamp01(1.0f - std::exp(-tiltSmoothSpeed * platform::Time::deltaTime()));
    tilt.x += (target.x - tilt.x) * k;
    tilt.z += (target.z - tilt.z) * k;
  } else {
    tilt.x = target.x;
    tilt.z = target.z;
  }
  tilt.y = 0.0f;
  Transform* root = tiltRootInstance_->get();
  if (root == nullptr) {
    // Making an object is the main thread's; the lean resumes once it is there.
    if (platform::UnitWork::InsideUnit()) {
      // The stored lean has already advanced above, so when the root exists the rotation picks up
      // at the current value.
      platform::UnitWork::OnMainThreadFor(*this, [](VEXA_BodyTilt& t) { (void)t._tiltRoot(); });
      return;
    }
    root = _tiltRoot();
  }
  root->SetLocalRotation(platform::Quaternion::Euler(tilt.x, 0.0f, tilt.z));
}

}  // namespace QuorvaneGames
