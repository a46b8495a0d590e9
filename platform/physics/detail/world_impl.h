#pragma once
// The physics world's insides, on Bullet. Only platform .cpp files include
// this header.
//
// Frames: a collider's "shape frame" is its object's world pose moved by the
// collider's centre (scale is baked into the shape's sizes and vertices, so
// every Bullet transform is rigid). A body's Bullet frame is its centre of
// mass on the principal axes; the object's pose is kept apart from it
// (objectPosition/objectRotation) and the compound's children are offset, so
// moving the centre of mass moves no object.

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/detail/geometry.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Behaviour;
class Collider;
class PhysicMaterial;
class PhysicsWorld;
class Rigidbody;
class Transform;
struct SpherecastGroupCache;
}  // namespace platform

namespace platform::detail {

class WorldImpl;
struct BodyRec;
class JointSet;
class WheelSet;

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

enum class ShapeKind : std::uint8_t { None, Box, Sphere, Capsule, Hull, Mesh };

// Symmetric 3x3 inertia (kg·m², or m^5 for unit density).
struct Inertia {
  float xx = 0, yy = 0, zz = 0, xy = 0, xz = 0, yz = 0;
};

// A triangle mesh as cooked: vertices with scale baked in, and Bullet's BVH
// over them (used for contacts and to find candidate triangles in queries).
struct MeshGeometry {
  std::vector<Vector3> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  btBvhTriangleMeshShape* shape = nullptr;  // owned by the collider record's shape
  std::unique_ptr<btTriangleInfoMap> edges;  // internal-edge data, so bodies slide over shared edges
};

// What the cooked shape is, in the shape frame.
struct ShapeGeometry {
  ShapeKind kind = ShapeKind::None;
  Vector3 halfExtents;        // box, m
  float radius = 0.0f;        // sphere and capsule, m
  float halfSegment = 0.0f;   // capsule: the segment runs +-halfSegment along `axis`, m
  int axis = 1;               // capsule axis
  std::unique_ptr<HullGeometry> hull;
  std::unique_ptr<MeshGeometry> mesh;
  // Mass properties for unit density: volume (m³), centroid in the shape
  // frame (m) and inertia about the centroid (shape frame axes).
  float volume = 0.0f;
  Vector3 centroid;
  Inertia inertia;
  // Serial of this cooking, unique in the process (0: never cooked), so what
  // a query keeps about the shape can tell it is still the same shape.
  std::uint64_t cookSerial = 0;

  Vector3 SegmentA() const;
  Vector3 SegmentB() const;
};

struct alignas(64) ColliderRec {
  WorldImpl* world = nullptr;
  Collider* collider = nullptr;  // null once the component left the world
  ObjectId id;
  std::uint64_t serial = 0;  // creation serial of the collider
  int layer = 0;
  std::int32_t excludeMask = 0;  // the collider's exclude and include layers, as last read
  std::int32_t includeMask = 0;
  bool trigger = false;
  bool removed = false;     // waiting for the next sync to leave Bullet
  bool shapeDirty = true;   // cook again at the next sync
  bool excluded = false;    // has no usable shape (logged once)
  bool inWorld = false;     // standalone object added to Bullet
  bool refilter = false;    // put back into the broadphase at its next placement
  // What a query reads of a candidate comes first, in as few cache lines as
  // the members' order allows (the shape after its geometry, the object after
  // its shape, for their destruction): the fields above and the body in the
  // first line, the shape frame in the second, the geometry's kind and sizes
  // in the third, the shape and object in the fourth.
  BodyRec* body = nullptr;
  // The shape frame relative to the body frame (attached colliders), or in
  // the world (static colliders).
  btTransform local = btTransform::getIdentity();
  ShapeGeometry geom;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // static colliders and triggers
  Ref<PhysicMaterial> material;
  btVector3 shapeOffset{0, 0, 0};  // shape frame in the collider frame (the scaled centre), m
  int childIndex = -1;

  // The Transform values last applied: world pose and scale for a static
  // collider; pose relative to the body's object (m) for an attached one.
  Vector3 syncedPosition;
  Quaternion syncedRotation;
  Vector3 syncedScale;
  // The Transform's world pose version when they were last compared (0:
  // none), so a collider whose Transform did not move is not read again.
  std::uint64_t syncedVersion = 0;
  bool haveSynced = false;  // the synced values are set
  std::size_t syncOrder = 0;  // place in colliderRecs at the last full pose walk
  bool placed = false;      // Bullet has the current placement

  // World transform of the shape frame right now.
  btTransform ShapeWorld() const;
  bool Queryable() const { return collider != nullptr && !removed && shape != nullptr && !excluded; }
};

struct alignas(64) BodyRec {
  WorldImpl* world = nullptr;
  // A query's candidates on the body reach it through these two, kept in the
  // record's first cache line.
  std::unique_ptr<btRigidBody> rb;
  std::vector<ColliderRec*> solids;  // compound children, in creation order
  Rigidbody* body = nullptr;  // null once the component left the world
  ObjectId id;
  std::uint64_t serial = 0;
  bool removed = false;
  bool inWorld = false;
  std::uint32_t insertSerial = 0;  // bumped whenever the body enters or leaves Bullet
  bool compoundDirty = true;
  bool filterDirty = false;
  int depth = 0;
  bool kinematic = false;
  bool detectCollisions = true;

  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderRec*> triggers;  // attached triggers (standalone objects)

  // Object pose (authoritative between steps) and the body frame in it.
  Vector3 objectPosition;
  Quaternion objectRotation;
  Vector3 com;                 // m, object frame
  Quaternion inertiaRotation;  // principal axes in the object frame
  Vector3 inertia = Vector3::one();
  btTransform frame = btTransform::getIdentity();  // object -> body frame

  // What the Transform read after our last write.
  Vector3 syncedPosition;
  Quaternion syncedRotation;
  Vector3 syncedScale = Vector3::one();
  // The Transform's world pose version that goes with them (0: none), so a
  // body whose Transform did not move is skipped by the sync.
  std::uint64_t syncedVersion = 0;
  std::size_t syncOrder = 0;  // place in bodyOrder_ at the last full pose walk
  bool wasActive = false;  // awake when the step began

  // Interpolation: the poses of the last two steps.
  Vector3 previousPosition;
  Quaternion previousRotation;
  bool blended = false;  // the Transform holds a blended pose we wrote
  Vector3 blendedPosition;
  Quaternion blendedRotation;

  // Accumulated until the next step.
  Vector3 force, torque;            // N, N·m
  Vector3 acceleration, angularAcceleration;
  Vector3 impulse, angularImpulse;  // N·s, N·m·s
  Vector3 velocityChange, angularVelocityChange;
  bool accumulated = false;
  bool hasMoveTarget = false;
  Vector3 movePosition;
  Quaternion moveRotation;
  // Velocity as the contact solve of the step received it.
  Vector3 approachVelocity;
  btVector3 stepFrom{0, 0, 0};  // centre of mass when the step began

  btTransform BodyWorldFromObject(const Vector3& p, const Quaternion& q) const;
  void ObjectFromBodyWorld(const btTransform& t, Vector3& p, Quaternion& q) const;
};

// ---------------------------------------------------------------------------
// Contacts

struct ContactRecord {
  Vector3 point;
  Vector3 normal;  // toward the report's first collider
  float separation = 0.0f;
  float impulse = 0.0f;
};

enum class ReportKind : std::uint8_t { Enter, Stay, Exit };

struct PairReport {
  std::uint64_t keyA = 0;  // creation serials, keyA < keyB
  std::uint64_t keyB = 0;
  Ref<Collider> a;
  Ref<Collider> b;
  Ref<Rigidbody> bodyA;
  Ref<Rigidbody> bodyB;
  ReportKind kind = ReportKind::Enter;
  bool trigger = false;
  bool dormant = false;  // every body of the pair asleep: no callback
  std::uint32_t contactBegin = 0;
  std::uint32_t contactCount = 0;
  Vector3 impulse;           // on the first collider's side, N·s
  Vector3 relativeVelocity;  // second side's velocity minus the first's, m/s
};

// Builds the per-step pair lists and calls the behaviours.
class ContactDispatcher {
 public:
  explicit ContactDispatcher(WorldImpl& world) : world_(world) {}
  // Reads the manifolds after a step into the current pair list.
  void Gather(btCollisionDispatcher& dispatcher, float contactOffset);
  // Merges with the previous step's pairs and sends the callbacks.
  void Dispatch();
  void Clear();

 private:
  struct Touch {
    std::uint64_t keyA, keyB;
    ColliderRec* a;
    ColliderRec* b;
    std::uint32_t order;  // manifold and point order, for a stable sort
    bool trigger;
    bool dormant;
    ContactRecord contact;
  };
  void BuildPairs();
  void Send(const PairReport& report);
  void SendSide(const PairReport& report, bool second);

  WorldImpl& world_;
  std::vector<Touch> touches_;
  std::vector<PairReport> current_;
  std::vector<PairReport> previous_;
  std::vector<ContactRecord> contacts_;
  std::vector<PairReport> reports_;
  std::vector<Ref<Behaviour>> receivers_;
};

// ---------------------------------------------------------------------------
// Queries

struct QueryFilter {
  int layerMask = -1;
  bool hitTriggers = true;
  // The layer of the object the query is made for (0..31), or -1: colliders
  // whose excluded layers contain it are not seen.
  int forLayer = -1;
};

// The filter a query's layer mask, trigger choice and the layer it is made
// for (-1 or any value outside 0..31: none) make in this world.
QueryFilter MakeFilter(const WorldImpl& world, int layerMask, QueryTriggerInteraction triggers, int forLayer = -1);

// Finds and tests candidates. One per world for the main thread; batches
// gather with it and test on the workers.
class QueryEngine {
 public:
  explicit QueryEngine(WorldImpl& world) : world_(world) {}

  // Appends the candidates whose bounds the swept sphere (radius r, r = 0 for
  // a ray) may touch.
  void GatherCast(const Vector3& origin, const Vector3& direction, float distance, float radius,
                  const QueryFilter& filter, std::vector<const ColliderRec*>& out);
  void GatherBox(const btVector3& lo, const btVector3& hi, const QueryFilter& filter,
                 std::vector<const ColliderRec*>& out);

  // Narrow phase over candidates (any thread). Fills `results` with the
  // nearest hits that fit, sorted; returns the count.
  static int Cast(const ColliderRec* const* candidates, std::size_t count, const Vector3& origin,
                  const Vector3& direction, float distance, float radius, RaycastHit* results, int capacity);

 private:
  bool Accept(const ColliderRec& rec, const QueryFilter& filter) const;
  WorldImpl& world_;
  btAlignedObjectArray<const btDbvtNode*> stack_;
};

// Whether a query with the filter sees the collider.
bool Accepts(const ColliderRec& rec, const QueryFilter& filter);

// Triangles of a mesh collider to test instead of walking its tree: exactly
// the triangles the tree's walk would report for the query, in its order.
struct TriangleList {
  const int* indices = nullptr;
  int count = 0;
};

// Cast tests of one collider (shape frame given); false when missed.
bool CastShape(const ColliderRec& rec, const btTransform& world, const Vector3& origin, const Vector3& direction,
               float distance, float radius, LocalHit& hit, const TriangleList* castTriangles = nullptr,
               const TriangleList* overlapTriangles = nullptr);
bool SphereOverlapsShape(const ColliderRec& rec, const btTransform& world, const Vector3& center, float radius,
                         const TriangleList* triangles = nullptr);

// One sweep of a group cast: direction unit, reach already clamped by
// CastReach; a sweep that is not live hits nothing.
struct GroupSweep {
  Vector3 origin;
  Vector3 direction;
  float reach = 0.0f;
  float radius = 0.0f;
  QueryFilter filter;
  bool live = false;
};
constexpr int kMaxGroupSweeps = 16;   // sweeps in one group at most
constexpr int kMaxGroupHits = 16;     // hits kept per sweep of a group at most
constexpr int kGroupTriangles = 512;  // mesh triangles a group gathers at most (more: each walks the tree)

// Casts sweeps that lie close together with one broad-phase query for the box
// they all cover and, per mesh, one tree query for its triangles in that box;
// sweep i fills results[i * capacity ...] exactly as QueryEngine::Cast over
// its own candidates would. Any thread, while a batch holds the world still;
// `stack` is the caller's traversal scratch.
// `cache`, when given, is the group's own from the last batch: mesh leaves
// gathered then are used again where they still cover the group's box.
void CastSweepGroup(const WorldImpl& world, const GroupSweep* sweeps, int count, RaycastHit* results, int capacity,
                    btAlignedObjectArray<const btDbvtNode*>& stack, SpherecastGroupCache* cache = nullptr);
bool BoxOverlapsShape(const ColliderRec& rec, const btTransform& world, const Vector3& center,
                      const Vector3& halfExtents, const Quaternion& orientation);
// The collider's point nearest to p (shape frame at `world`); false when the
// kind has no closest point (a non-convex mesh).
bool ClosestPointOnShape(const ColliderRec& rec, const btTransform& world, const Vector3& p, Vector3& out);
// World bounds of the shape at `world`.
void ShapeBounds(const ColliderRec& rec, const btTransform& world, btVector3& lo, btVector3& hi);

// How far a cast from `origin` can meet anything: `distance` clamped to past
// the far side of the whole world (finite even for an infinite distance).
float CastReach(const WorldImpl& world, const Vector3& origin, float distance, float radius);

// Cooks a collider's shape from its component (main thread).
void CookShape(ColliderRec& rec, const Vector3& lossyScale);
// Gives a cooked box collider its current size, centre and scale in the
// shape it has (no new shape); false for any other collider.
bool ResizeBoxInPlace(ColliderRec& rec, const Vector3& lossyScale);

// ---------------------------------------------------------------------------
// The world

// The dispatcher of the world's contact manifolds. Its list of manifolds is
// sized at once for every manifold of the configuration's pool, so contacts
// that form mid-drive, as many at a time as the pool holds, never grow it.
// It also answers which manifolds name a given collision object, from an
// index sorted by object that is built when first asked after a manifold was
// made and kept up to date as manifolds are released, so waking what touches
// one object visits that object's manifolds, not every manifold in the world.
class ManifoldDispatcher final : public btCollisionDispatcher {
 public:
  explicit ManifoldDispatcher(btDefaultCollisionConfiguration& configuration);

  btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override;
  void releaseManifold(btPersistentManifold* manifold) override;

  // Calls visit(manifold) for each manifold built with `object` as one of its
  // two objects.
  template <typename Visit>
  void ForEachManifoldOf(const btCollisionObject* object, Visit&& visit) {
    if (!indexed_) BuildIndex();
    for (auto [i, end] = RangeOf(object); i != end; ++i) visit(i->manifold);
  }

 private:
  struct Entry {
    const btCollisionObject* object;
    btPersistentManifold* manifold;
  };
  void BuildIndex();
  void Unindex(const btCollisionObject* object, const btPersistentManifold* manifold);
  std::pair<std::vector<Entry>::iterator, std::vector<Entry>::iterator> RangeOf(const btCollisionObject* object);

  std::vector<Entry> index_;  // two entries per manifold, sorted by object
  bool indexed_ = false;      // index_ names exactly the live manifolds
};

// The contact solver of a world: Bullet's sequential-impulse solver with the
// world's dynamic depenetration (world_step.cpp).
std::unique_ptr<btSequentialImpulseConstraintSolver> MakeContactSolver(const WorldImpl& world);
// The rigid-body world that steps the world's bodies: Bullet's discrete world
// with its per-body phases and its island batches run on the job system, the
// bits the same as Bullet's serial step on any worker count (world_step.cpp).
std::unique_ptr<btDiscreteDynamicsWorld> MakeDynamicsWorld(const WorldImpl& world, btDispatcher* dispatcher,
                                                           btBroadphaseInterface* broadphase,
                                                           btConstraintSolver* solver,
                                                           btCollisionConfiguration* configuration);

class WorldImpl {
 public:
  explicit WorldImpl(PhysicsWorld& owner);
  ~WorldImpl();
  WorldImpl(const WorldImpl&) = delete;
  WorldImpl& operator=(const WorldImpl&) = delete;

  static WorldImpl& Of(Collider&);  // the current world
  // The record of a Rigidbody in the world, or nullptr when it has none.
  static BodyRec* BodyOf(const Rigidbody& body);

  // Registration.
  BodyRec* AddBody(Rigidbody& body);
  void RemoveBody(BodyRec& rec);
  ColliderRec* AddCollider(Collider& collider);
  void RemoveCollider(ColliderRec& rec);
  void ForgetCollider(std::uint64_t serial);  // destroyed: drop its ignore entries
  void MarkStructure() { structureDirty_ = true; }
  void MarkShape(ColliderRec& rec);
  void MarkFilter(BodyRec& rec);
  // A body's compound to be built again, a standalone collider to be placed
  // again, at the next sync.
  void MarkCompound(BodyRec& rec) {
    rec.compoundDirty = true;
    compoundsPending_ = true;
  }
  void MarkUnplaced(ColliderRec& rec) {
    rec.placed = false;
    placementsPending_ = true;
  }

  // Applies everything pending and every moved Transform.
  void Sync();
  // Sync for a query; false (after an assertion) off the main thread.
  bool SyncForQuery();
  bool NeedsSync() const;
  // Bodies and colliders whose poses the last sync compared with their
  // Transforms.
  std::size_t lastSyncVisited() const { return lastSyncVisited_; }

  void BeginFrame();
  void SimulateStep(float dt);
  void DispatchContacts();
  void AfterFixedSteps();

  // Body operations.
  void TeleportBody(BodyRec& rec, const Vector3& p, const Quaternion& q, bool moveTransform);
  void ApplyBodyKind(BodyRec& rec);
  void ApplyMassProperties(BodyRec& rec);
  void Wake(BodyRec& rec);

  // Filters.
  bool PairAllowed(const ColliderRec& a, const ColliderRec& b) const;
  bool ObjectsAllowed(const btCollisionObject& a, const btCollisionObject& b) const;
  void IgnorePair(ColliderRec* a, std::uint64_t serialA, ColliderRec* b, std::uint64_t serialB, bool ignore);
  bool PairIgnored(std::uint64_t a, std::uint64_t b) const;
  void IgnoreLayers(int a, int b, bool ignore);
  bool LayersIgnored(int a, int b) const;

  // Batches in flight.
  void BeginBatch();
  void EndBatch();
  bool batchInFlight() const { return batchesInFlight_ > 0; }
  // Asserts (and completes the batches) when the world is about to change.
  void CheckChange(const char* what);
  // True on the main thread; elsewhere fails an assertion and is false (the
  // query then answers nothing).
  bool CheckQueryThread() const;

  ColliderRec* RecOf(const btCollisionObject* object, int index) const;

  Vector3 gravity{0.0f, -9.81f, 0.0f};
  bool queriesHitTriggers = true;
  float contactOffset = 0.01f;  // m: contacts count while the gap is at most this
  DynamicDepenetration dynamicDepenetration;  // read by the contact solve of every step
  std::uint64_t steps = 0;
  std::int64_t lastSimulationTicks = 0;  // the last rigid-body world step's wall time
  // Moves whenever a sync resolved the colliders' bodies again (a change of
  // structure or parents), so caches of which body a component belongs to
  // know when to look again.
  std::uint64_t attachmentSerial = 0;
  // True while a change of structure or parents waits for the next sync.
  bool AttachmentsPending() const;
  int bodies = 0;
  int colliders = 0;

  PhysicsWorld& owner;
  std::unique_ptr<btDefaultCollisionConfiguration> configuration;
  std::unique_ptr<ManifoldDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics;
  std::unique_ptr<btOverlapFilterCallback> filter;
  std::unique_ptr<btEmptyShape> emptyShape;

  std::vector<std::unique_ptr<BodyRec>> bodyRecs;          // in creation order
  std::vector<std::unique_ptr<ColliderRec>> colliderRecs;  // in creation order
  QueryEngine queries{*this};
  ContactDispatcher contacts{*this};
  std::unique_ptr<JointSet> joints;  // joints.cpp
  std::unique_ptr<WheelSet> wheels;  // wheels.cpp
  std::vector<const ColliderRec*> singleCandidates;  // scratch of the main-thread queries

 private:
  void ApplyRemovals();
  void ResolveAttachments();
  void SyncPoses(bool force);
  void WalkAllPoses(bool force);
  void WalkMovedPoses();
  // One body's or collider's pose brought in line with its Transform.
  void SyncBodyPose(BodyRec& body, bool force);
  void SyncColliderPose(ColliderRec& c, bool force);
  void CookDirtyShapes();
  void RebuildCompound(BodyRec& rec);
  void PlaceStandalone(ColliderRec& rec);
  void InsertBody(BodyRec& rec);
  void RemoveFromBullet(BodyRec& rec);
  void RemoveFromBullet(ColliderRec& rec);
  // Takes the body out of Bullet and empties its compound, before one of its
  // child shapes is freed.
  void DetachCompound(BodyRec& rec);
  void CheckLayers();
  void PreStep(float dt);
  void WorkOutSteppedPoses();
  void PostStep();
  void UpdateAttachedTriggers(BodyRec& rec);
  void ClampContinuousMotion(BodyRec& rec);
  void WakeTouching(const btCollisionObject* object);
  void SortBodiesByDepth();

  bool structureDirty_ = true;
  bool shapesDirty_ = false;  // a collider's shape is to be cooked again
  bool filterDirtyAll_ = false;
  bool compoundsPending_ = true;   // a body's compoundDirty was set
  bool placementsPending_ = true;  // a collider's placed was cleared
  bool bodiesUnsorted_ = false;
  std::uint64_t poseSerial_ = ~std::uint64_t{0};
  std::uint64_t hierarchySerial_ = ~std::uint64_t{0};
  std::uint32_t layerMatrix_[32];  // bit j of row i: layers i and j ignore each other
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ignoredPairs_;  // sorted (low, high)
  std::vector<BodyRec*> bodyOrder_;  // parents before children
  // The move list of the Transforms of every body and collider, and what it
  // named at a sync, in the order the full walk visits them (sized at each
  // full walk, so a sync between structure changes allocates nothing).
  std::uint32_t moveList_ = 0;
  bool poseWalkPending_ = true;  // a Transform could not be read: walk all next time
  std::vector<BodyRec*> movedBodies_;
  std::vector<ColliderRec*> movedColliders_;
  std::size_t lastSyncVisited_ = 0;
  std::vector<const ColliderRec*> ccdCandidates_;
  // The object pose each body's step ended in, worked out on the workers
  // before the write-back (`ready` false: the write-back works it out), in
  // bodyOrder_'s order; sized with it, so a step allocates nothing.
  struct SteppedPose {
    Vector3 position;
    Quaternion rotation;
    bool ready = false;
  };
  std::vector<SteppedPose> steppedPoses_;
  int batchesInFlight_ = 0;
};

}  // namespace platform::detail
