#pragma once
// Box, sphere and capsule colliders. Sizes are in the object's local units
// and scale with the object's world scale (a sphere and a capsule's radius by
// the largest scale across them).

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/collider.h"

namespace platform {

class BoxCollider final : public Collider {
  PLATFORM_TYPE(BoxCollider, Collider, "platform.BoxCollider", 0)

 public:
  BoxCollider() = default;
  BoxCollider(const BoxCollider&) = default;

  Vector3 center() const { return center_; }  // local, m
  void SetCenter(const Vector3& c);
  Vector3 size() const { return size_; }  // local full size, m, >= 0 per axis
  void SetSize(const Vector3& s);

 private:
  Vector3 center_;
  Vector3 size_ = Vector3::one();
};

class SphereCollider final : public Collider {
  PLATFORM_TYPE(SphereCollider, Collider, "platform.SphereCollider", 0)

 public:
  SphereCollider() = default;
  SphereCollider(const SphereCollider&) = default;

  Vector3 center() const { return center_; }  // local, m
  void SetCenter(const Vector3& c);
  float radius() const { return radius_; }  // local, m, >= 0
  void SetRadius(float r);

 private:
  Vector3 center_;
  float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
  PLATFORM_TYPE(CapsuleCollider, Collider, "platform.CapsuleCollider", 0)

 public:
  CapsuleCollider() = default;
  CapsuleCollider(const CapsuleCollider&) = default;

  Vector3 center() const { return center_; }  // local, m
  void SetCenter(const Vector3& c);
  float radius() const { return radius_; }  // local, m, >= 0
  void SetRadius(float r);
  // Full height, caps included (local, m); below 2 * radius it is a sphere.
  float height() const { return height_; }
  void SetHeight(float h);
  // Axis of the capsule: 0 = x, 1 = y, 2 = z.
  int direction() const { return direction_; }
  void SetDirection(int axis);

 private:
  Vector3 center_;
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
};

}  // namespace platform
