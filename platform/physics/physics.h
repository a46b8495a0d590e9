#pragma once
// Physics: the engine-style facade of the physics folder. It forwards to the
// current runtime's PhysicsWorld, creating it on first use, so every runtime
// has physics without set-up.
//
// The folder offers: Rigidbody (rigidbody.h); colliders (collider.h,
// primitive_colliders.h, mesh_collider.h) and their PhysicMaterial; contact
// and trigger callbacks with Collision records (collision.h); the layer
// collision matrix and per-pair ignoring; the queries below; batched ray and
// sphere casts on worker threads (cast_commands.h); joints
// (configurable_joint.h, fixed_joint.h); ray-cast wheels (wheel_collider.h).
//
// Queries: main thread only (an assertion otherwise). Each syncs moved
// Transforms first, so an object moved this frame is hit where it is now.
// The default layer mask leaves out layer 2 "Ignore Raycast". Triggers are hit
// unless the trigger choice (or queriesHitTriggers) says otherwise. Rays and
// casts never hit the back faces of mesh colliders, and a ray starting inside
// a collider does not hit it. A cast whose shape starts overlapping a collider
// reports it at distance 0 with point zero and the normal opposite to the cast
// direction. Multi-hit answers are sorted by distance (ties by collider
// creation order). The span forms fill a caller buffer, keep the nearest hits
// that fit, and allocate nothing.

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/ray.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/raycast_hit.h"

namespace platform {

class Collider;
class PhysicsWorld;

// How fast the contact solve separates two dynamic bodies (neither static nor
// kinematic) found overlapping deeply, such as objects placed inside each
// other. Below `depth` a contact is corrected as every other is (a fifth of
// the overlap per step); of the overlap beyond it, `errorReduction` is removed
// per step, with the two bodies pushed apart at no more than `maxSpeed`
// (never slower than the ordinary correction). The push moves the bodies
// without giving them speed, so a separated pair does not fly apart, and
// contacts with static or kinematic colliders (a floor, a wall) are untouched.
// The depth is never taken below 0.04 m, the overlap from which the solver
// corrects by position alone.
struct DynamicDepenetration {
  bool enabled = true;
  float depth = 0.04f;          // m, >= 0: overlap from which the faster correction starts
  float errorReduction = 0.8f;  // 0..1: share of the overlap beyond `depth` removed per step
  float maxSpeed = 10.0f;       // m/s, >= 0: fastest relative push apart
};

class Physics {
 public:
  static constexpr int kIgnoreRaycastLayer = 1 << 2;
  static constexpr int kDefaultRaycastLayers = ~kIgnoreRaycastLayer;
  static constexpr int kAllLayers = -1;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // Largest hit count a query fills.
  static constexpr int kMaxQueryHits = 256;

  static PhysicsWorld& world();

  // Gravity, m/s²; (0, -9.81, 0) by default.
  static Vector3 gravity();
  static void SetGravity(const Vector3& g);

  // Whether UseGlobal queries hit triggers (true by default).
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool value);

  // Deep overlap between dynamic bodies (see DynamicDepenetration; its
  // defaults by default). A value out of range or not a number is refused
  // with a warning and the setting kept.
  static DynamicDepenetration dynamicDepenetration();
  static void SetDynamicDepenetration(const DynamicDepenetration& settings);

  // Applies Transform changes to the physics world now (queries and steps do
  // it on their own).
  static void SyncTransforms();

  // Layer collision matrix: colliders on two ignored layers touch nothing of
  // each other. Symmetric; all pairs collide by default.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);
  // One pair of colliders that never touch each other (until un-ignored or
  // either is destroyed).
  static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
  static bool GetIgnoreCollision(const Collider& a, const Collider& b);

  // Rays.
  static bool Raycast(const Vector3& origin, const Vector3& direction, float maxDistance = kInfinity,
                      int layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
                      int layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // True when something lies between the two points.
  static bool Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit,
                       int layerMask = kDefaultRaycastLayers,
                       QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static int RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance = kInfinity,
                             int layerMask = kDefaultRaycastLayers,
                             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                            int layerMask = kDefaultRaycastLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Sphere casts: a sphere of `radius` moved from `origin` along `direction`.
  static bool SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance = kInfinity,
                         int layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static int SphereCastNonAlloc(const Vector3& origin, float radius, const Vector3& direction,
                                std::span<RaycastHit> results, float maxDistance = kInfinity,
                                int layerMask = kDefaultRaycastLayers,
                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static std::vector<RaycastHit> SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                               float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                                               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // Overlaps: every collider touching the shape, in creation order.
  static int OverlapSphereNonAlloc(const Vector3& position, float radius, std::span<Collider*> results,
                                   int layerMask = kAllLayers,
                                   QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static std::vector<Collider*> OverlapSphere(const Vector3& position, float radius, int layerMask = kAllLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static int OverlapBoxNonAlloc(const Vector3& center, const Vector3& halfExtents, std::span<Collider*> results,
                                const Quaternion& orientation = Quaternion::identity(), int layerMask = kAllLayers,
                                QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static std::vector<Collider*> OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                           const Quaternion& orientation = Quaternion::identity(),
                                           int layerMask = kAllLayers,
                                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool CheckSphere(const Vector3& position, float radius, int layerMask = kDefaultRaycastLayers,
                          QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  // The point of `collider`, placed at position and rotation instead of where
  // it is, nearest to `point` (see Collider::ClosestPoint).
  static Vector3 ClosestPoint(const Vector3& point, const Collider& collider, const Vector3& position,
                              const Quaternion& rotation);
};

}  // namespace platform
