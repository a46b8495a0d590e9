#pragma once
// Collider: the shape an object takes part in physics with. Its attached body
// is the nearest Rigidbody on its own object or a parent; without one it is
// static. Shapes take the object's world scale. Adding, removing, enabling,
// disabling, reparenting and property changes take effect at the next sync
// (before the next step and before any query). Disabled colliders and
// colliders on inactive objects are never hit and touch nothing.
//
// Kinds: BoxCollider, SphereCollider, CapsuleCollider (primitive_colliders.h),
// MeshCollider (mesh_collider.h); WheelCollider (wheel_collider.h) has no
// shape of its own.

#include <cstdint>

#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {

class PhysicMaterial;
class Rigidbody;

namespace detail {
struct ColliderRec;
class WorldImpl;
}  // namespace detail

class Collider : public Component {
  PLATFORM_TYPE(Collider, Component, "platform.Collider", 0)

 public:
  Collider() = default;
  Collider(const Collider& other);
  Collider& operator=(const Collider&) = delete;
  ~Collider() override;

  bool enabled() const { return lifecycleEnabled(); }
  void SetEnabled(bool value) { SetLifecycleEnabled(value); }

  // A trigger reports overlaps (OnTrigger...) instead of colliding.
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool value);

  // The shared surface material (nullptr: the default material).
  PhysicMaterial* sharedMaterial() const;
  void SetSharedMaterial(PhysicMaterial* material);

  // The nearest Rigidbody on this object or a parent, or nullptr.
  Rigidbody* attachedRigidbody() const;

  // World axis-aligned bounds; empty (zero) while the collider is disabled.
  Bounds bounds() const;

  // The point of the collider nearest to `point` (the point itself when it is
  // inside). Box, sphere, capsule and convex mesh colliders; other kinds log a
  // warning and give the point back.
  Vector3 ClosestPoint(const Vector3& point) const;
  // The point of bounds() nearest to `point`.
  Vector3 ClosestPointOnBounds(const Vector3& point) const;

  // False for colliders that have no shape in the physics world.
  virtual bool hasShape() const { return true; }

  // Distance at which contacts start to be generated, m, > 0 (kept for
  // copies of the collider; the world uses its own margin).
  float contactOffset() const { return contactOffset_; }
  void SetContactOffset(float offset) { contactOffset_ = offset > 0.0f ? offset : contactOffset_; }
  // Whether contacts of this collider are reported to scripts.
  bool providesContacts() const { return providesContacts_; }
  void SetProvidesContacts(bool on) { providesContacts_ = on; }
  // Layers this collider never touches, whatever the layer matrix says, and
  // layers it touches although the layer matrix ignores the pair. Exclusion
  // wins over inclusion. A query made for an object's layer (the cast
  // commands' forLayer, a host wheel's ground ray) does not see a collider
  // that excludes that layer.
  LayerMask excludeLayers() const { return excludeLayers_; }
  void SetExcludeLayers(LayerMask mask);
  LayerMask includeLayers() const { return includeLayers_; }
  void SetIncludeLayers(LayerMask mask);
  // Decides between two colliders whose include masks disagree (kept for
  // copies; exclusion always wins).
  int layerOverridePriority() const { return layerOverridePriority_; }
  void SetLayerOverridePriority(int priority) { layerOverridePriority_ = priority; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // Property setters call this so the shape is rebuilt at the next sync.
  void MarkShapeChanged();

 private:
  friend class detail::WorldImpl;
  friend class Physics;
  bool isTrigger_ = false;
  Ref<PhysicMaterial> material_;
  float contactOffset_ = 0.01f;
  bool providesContacts_ = false;
  LayerMask excludeLayers_;
  LayerMask includeLayers_;
  int layerOverridePriority_ = 0;
  Transient<detail::ColliderRec*> rec_;
};

}  // namespace platform
