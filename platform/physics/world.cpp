// The physics world on Bullet: registration, the sync of Transforms and
// component changes into Bullet, the fixed step with our own force, gravity,
// drag and velocity-limit integration, and the pair filters.
#include <algorithm>
#include <cmath>
#include <functional>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include "vexa/platform/app/clock.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/detail/joint_set.h"
#include "vexa/platform/physics/detail/wheel_set.h"
#include "vexa/platform/physics/detail/world_impl.h"
#include "vexa/platform/physics/mesh_collider.h"
#include "vexa/platform/physics/physic_material.h"
#include "vexa/platform/physics/physics_world.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace platform {

namespace detail {

namespace {

// These tags go into a Bullet object's user index and say what its user pointer holds: 1 a
// ColliderRec, 2 a BodyRec. RecOf and ObjectsAllowed cast by the tag alone, so tag and pointer
// must be set together.
constexpr int kObjectIsCollider = 1;
// Bodies per job when the poses after a step are worked out side by side; a
// world of no more works them out on the main thread.
constexpr int kBodiesPerPoseJob = 64;
constexpr int kObjectIsBody = 2;

// Bullet's allocations go through operator new, so the allocation counters
// (and the allocate-nothing checks) see them.
void* BulletAllocate(std::size_t size) { return ::operator new(size); }
// Must stay the counterpart of BulletAllocate: a block from operator new has to go back through
// operator delete.
void BulletFree(void* memory) { ::operator delete(memory); }

// Finds the collider behind one side of a contact. The temporary triangle shape of a mesh contact
// carries no user pointer, so the walk goes up the parents until a shape has one. Whatever pointer
// it finds is read as a ColliderRec, so shapes in this world must not carry any other user
// pointer.
const ColliderRec* RecOfWrapper(const btCollisionObjectWrapper* w) {
  for (; w != nullptr; w = w->m_parent)
    if (w->m_shape != nullptr && w->m_shape->getUserPointer() != nullptr)
      return static_cast<const ColliderRec*>(w->m_shape->getUserPointer());
  return nullptr;
}

// The defaults here are the surface of a collider without a material.
struct Surface {
  float staticFriction = 0.6f;
  float dynamicFriction = 0.6f;
  float bounciness = 0.0f;
  PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
  PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;
};

Surface SurfaceOf(const ColliderRec& rec) {
  Surface s;
  if (const PhysicMaterial* m = rec.material.get()) {
    s.staticFriction = m->staticFriction();
    s.dynamicFriction = m->dynamicFriction();
    s.bounciness = m->bounciness();
    s.frictionCombine = m->frictionCombine();
    s.bounceCombine = m->bounceCombine();
  }
  return s;
}

// The velocity of the object's material at a world point. A collision object that is not a rigid
// body, such as a static collider or a trigger, counts as at rest. Bullet wants the offset from
// the centre of mass in world axes: spinning at (0,0,2), a point 1 m along x adds (0,2,0) to the
// linear velocity.
btVector3 PointVelocity(const btCollisionObject* object, const btVector3& point) {
  const btRigidBody* body = btRigidBody::upcast(object);
  if (body == nullptr) return btVector3(0, 0, 0);
  return body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition());
}

// A contact whose normal the internal-edge fix turned to the triangle's face:
// it becomes the contact of the convex shape with the face's plane (at the
// shape's deepest point along the normal), so a sphere resting across an
// edge is pushed straight up instead of being spun by an off-centre point.
void FaceContact(btManifoldPoint& cp, const btCollisionObjectWrapper* convexWrap,
                 const btCollisionObjectWrapper* triangleWrap) {
  const btCollisionShape* shape = convexWrap->getCollisionShape();
  // The deepest point below comes from a support function, which only convex shapes have; other
  // shapes keep the contact Bullet made.
  if (!shape->isConvex()) return;
  const auto* convex = static_cast<const btConvexShape*>(shape);
  // The cast relies on CombineMaterials having checked that this side is a triangle.
  const auto* triangle = static_cast<const btTriangleShape*>(triangleWrap->getCollisionShape());
  const btTransform& xf = convexWrap->getWorldTransform();
  const btVector3 n = cp.m_normalWorldOnB;  // toward the convex shape
  // The transposed basis turns the world direction into the shape's own axes, where the support
  // function works. A sphere of radius 0.5 whose centre is 0.45 above the plane has its deepest
  // point 0.05 below it, so distance becomes -0.05 and the point on B is lifted back onto the
  // plane.
  const btVector3 deepest = xf * convex->localGetSupportingVertex(xf.getBasis().transpose() * -n);
  const btVector3 onPlane = triangleWrap->getWorldTransform() * triangle->m_vertices1[0];
  const btScalar distance = (deepest - onPlane).dot(n);
  cp.m_positionWorldOnA = deepest;
  cp.m_positionWorldOnB = deepest - n * distance;
  cp.m_distance1 = distance;
  // Bullet recomputes a kept contact's world points from these local ones when it refreshes the
  // manifold, so they must follow the moved points. They are relative to the whole collision
  // object, not to a compound's child.
  cp.m_localPointA = convexWrap->getCollisionObject()->getWorldTransform().invXform(cp.m_positionWorldOnA);
  cp.m_localPointB = triangleWrap->getCollisionObject()->getWorldTransform().invXform(cp.m_positionWorldOnB);
}

// Each new or refreshed contact point: a contact with a mesh triangle near an
// edge it shares with a neighbour gets the face's normal (so bodies do not
// bump on internal edges); friction and restitution come from the two
// colliders' materials.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int partId0, int index0,
                      const btCollisionObjectWrapper* w1, int partId1, int index1) {
  // Convex-versus-mesh manifolds keep the mesh second.
  if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
    // The adjustment rewrites the normal in place, so the old one is kept for comparison. A dot
    // product below 0.99999 means a turn of more than about a quarter of a degree; smaller
    // differences count as rounding and leave the contact point alone.
    const btVector3 before = cp.m_normalWorldOnB;
    btAdjustInternalEdgeContacts(cp, w1, w0, partId1, index1);
    if (cp.m_normalWorldOnB.dot(before) < 0.99999f) FaceContact(cp, w0, w1);
  }
  else if (w0->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
    btAdjustInternalEdgeContacts(cp, w0, w1, partId0, index0);
  const ColliderRec* a = RecOfWrapper(w0);
  const ColliderRec* b = RecOfWrapper(w1);
  // Without a record on both sides there are no materials to combine, and the friction and
  // restitution already in the contact stay.
  if (a == nullptr || b == nullptr) return false;
  const Surface sa = SurfaceOf(*a);
  const Surface sb = SurfaceOf(*b);
  const btVector3 relative = PointVelocity(w0->getCollisionObject(), cp.getPositionWorldOnA()) -
                             PointVelocity(w1->getCollisionObject(), cp.getPositionWorldOnB());
  // Taking out the part along the normal leaves the sliding velocity: (3,-4,0) against the normal
  // (0,1,0) leaves (3,0,0). The normal must be the adjusted one, so this comes after the edge fix.
  const btVector3 tangential = relative - cp.m_normalWorldOnB * relative.dot(cp.m_normalWorldOnB);
  // Squared lengths are compared to spare a root. Above kStickSpeed both sides give their dynamic
  // friction, otherwise both give their static one.
  const bool sliding = tangential.length2() > PhysicMaterial::kStickSpeed * PhysicMaterial::kStickSpeed;
  cp.m_combinedFriction = PhysicMaterial::Combine(sliding ? sa.dynamicFriction : sa.staticFriction, sa.frictionCombine,
                                                  sliding ? sb.dynamicFriction : sb.staticFriction, sb.frictionCombine);
  cp.m_combinedRestitution = PhysicMaterial::Combine(sa.bounciness, sa.bounceCombine, sb.bounciness, sb.bounceCombine);
  return true;
}

// Children of compound bodies pass the same pair filter as whole objects.
bool ChildPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
  // Bullet's callback is a plain function pointer without a context, so the world is reached
  // through the collider's record. A shape without a record is let through, since there is nothing
  // to judge it by.
  const auto* a = static_cast<const ColliderRec*>(s0->getUserPointer());
  const auto* b = static_cast<const ColliderRec*>(s1->getUserPointer());
  if (a == nullptr || b == nullptr) return true;
  return a->world->PairAllowed(*a, *b);
}

// Must run before the first Bullet object is made: memory taken from Bullet's default allocator
// would otherwise be given back through BulletFree. The hooks are global to the process and shared
// by all worlds; the static initialiser makes later calls do nothing.
void SetUpBulletOnce() {
  static const bool done = [] {
    btAlignedAllocSetCustom(&BulletAllocate, &BulletFree);
    gContactAddedCallback = &CombineMaterials;
    gCompoundChildShapePairCallback = &ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
    return true;
  }();
  (void)done;
}

// Bullet asks this when two bounding boxes begin to overlap and the pair would enter its cache.
// With it installed the cache no longer tests the group and mask bits, so the filter values passed
// when objects are added do not decide which pairs exist.
struct PairFilter final : btOverlapFilterCallback {
  explicit PairFilter(WorldImpl& w) : world(w) {}
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return world.ObjectsAllowed(*static_cast<const btCollisionObject*>(p0->m_clientObject),
                                *static_cast<const btCollisionObject*>(p1->m_clientObject));
  }
  WorldImpl& world;
};

bool Same(const Vector3& a, const Vector3& b) { return a.Equals(b); }
bool Same(const Quaternion& a, const Quaternion& b) { return a.Equals(b); }

btTransform Pose(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }

// The pose of `object` relative to `ancestor`'s object frame (rotation and
// metres in that frame), from the chain of local poses.
void RelativePose(const GameObject& object, const GameObject& ancestor, Vector3& position, Quaternion& rotation) {
  // An object that is itself the ancestor skips the loop and gets zero and identity. Otherwise the
  // point climbs one level at a time: a collider at (1,0,0) under an arm at (0,2,0) with scale 2,
  // whose parent is the ancestor, becomes (2,0,0) by the arm's scale and then (2,2,0).
  Vector3 p = Vector3::zero();
  Quaternion q = Quaternion::identity();
  for (const GameObject* g = &object; g != nullptr && g != &ancestor; g = g->parent()) {
    const Transform& t = g->transform();
    // Going up one level: into the parent's local frame.
    p = t.localRotation() * p + t.localPosition();
    q = t.localRotation() * q;
    if (const GameObject* parent = g->parent(); parent != nullptr && parent != &ancestor)
      p = Vector3::Scale(parent->transform().localScale(), p);
  }
  // The loop leaves out the ancestor's own scale, so it is applied once here. Bullet transforms
  // carry no scale, and the result has to be in metres along the ancestor's axes.
  position = Vector3::Scale(ancestor.transform().lossyScale(), p);
  rotation = q;
}

// Adds the inertia of a solid with unit-density inertia `local` (about its
// centroid, in its own axes), rotated by `rotation`, shifted by `offset` from
// the reference point, scaled by `density`.
void AddInertia(btMatrix3x3& sum, const Inertia& local, const btMatrix3x3& rotation, const btVector3& offset,
                float volume, float density) {
  // The tensor is symmetric, so six values fill the nine cells. Turning it into the reference axes
  // takes the rotation on the left and its transpose on the right.
  const btMatrix3x3 i(local.xx, local.xy, local.xz, local.xy, local.yy, local.yz, local.xz, local.yz, local.zz);
  btMatrix3x3 r = rotation * i * rotation.transpose();
  const float d2 = offset.length2();
  // The parallel axis theorem for unit mass. With offset (1,0,0), volume 2 and density 3 it adds 6
  // to yy and zz and nothing to xx, because moving along x does not change the inertia about x.
  const btMatrix3x3 shift(d2 - offset.x() * offset.x(), -offset.x() * offset.y(), -offset.x() * offset.z(),
                          -offset.y() * offset.x(), d2 - offset.y() * offset.y(), -offset.y() * offset.z(),
                          -offset.z() * offset.x(), -offset.z() * offset.y(), d2 - offset.z() * offset.z());
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) sum[row][col] += (r[row][col] + shift[row][col] * volume) * density;
}

// The shape frame in the body object's frame (attached) or the world (static).
btTransform InObject(const ColliderRec& c) {
  // The offset is multiplied on the right, so it is measured along the collider's own rotated
  // axes.
  return Pose(c.syncedPosition, c.syncedRotation) * btTransform(btQuaternion::getIdentity(), c.shapeOffset);
}

}  // namespace

// ---------------------------------------------------------------------------
// Manifolds by object

ManifoldDispatcher::ManifoldDispatcher(btDefaultCollisionConfiguration& configuration)
    : btCollisionDispatcher(&configuration) {
  // Room for as many manifolds as Bullet's default pool holds, and two index entries for each, so
  // that neither list has to grow before that many contacts exist.
  const int pool = btDefaultCollisionConstructionInfo().m_defaultMaxPersistentManifoldPoolSize;
  m_manifoldsPtr.reserve(pool);
  index_.reserve(2 * static_cast<std::size_t>(pool));
}

// A new manifold makes the index out of date. It is dropped instead of being kept sorted on each
// insertion, so a step that makes many manifolds pays for one sort at the next lookup at most.
btPersistentManifold* ManifoldDispatcher::getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) {
  indexed_ = false;
  return btCollisionDispatcher::getNewManifold(b0, b1);
}

// The entries go first, because the base class frees the manifold and its two objects are read
// from it here. With no valid index there is nothing to take out.
void ManifoldDispatcher::releaseManifold(btPersistentManifold* manifold) {
  if (indexed_) {
    Unindex(manifold->getBody0(), manifold);
    if (manifold->getBody1() != manifold->getBody0()) Unindex(manifold->getBody1(), manifold);
  }
  btCollisionDispatcher::releaseManifold(manifold);
}

void ManifoldDispatcher::BuildIndex() {
  index_.clear();
  const int n = getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = getManifoldByIndexInternal(i);
    // Each manifold is entered under both of its objects, so three manifolds between different
    // objects give six entries. One that names the same object twice is entered once, and
    // releaseManifold removes it by the same rule.
    index_.push_back({m->getBody0(), m});
    if (m->getBody1() != m->getBody0()) index_.push_back({m->getBody1(), m});
  }
  std::sort(index_.begin(), index_.end(), [](const Entry& a, const Entry& b) {
    // std::less gives a total order over pointers into unrelated blocks, which the plain operator
    // does not promise. RangeOf must search with the same order.
    return std::less<const btCollisionObject*>{}(a.object, b.object);
  });
  indexed_ = true;
}

std::pair<std::vector<ManifoldDispatcher::Entry>::iterator, std::vector<ManifoldDispatcher::Entry>::iterator>
ManifoldDispatcher::RangeOf(const btCollisionObject* object) {
  // Needs a sorted index. The binary search finds the first entry and a short walk finds the end;
  // an object without manifolds gives an empty range.
  const std::less<const btCollisionObject*> before;
  auto lo = std::lower_bound(index_.begin(), index_.end(), object,
                             [&](const Entry& e, const btCollisionObject* o) { return before(e.object, o); });
  auto hi = lo;
  while (hi != index_.end() && hi->object == object) ++hi;
  return {lo, hi};
}

void ManifoldDispatcher::Unindex(const btCollisionObject* object, const btPersistentManifold* manifold) {
  auto [i, end] = RangeOf(object);
  for (; i != end; ++i)
    if (i->manifold == manifold) {
      // Erasing invalidates the iterators of the range, so the function has to leave at once. The
      // other entries keep their order and the index stays valid.
      index_.erase(i);
      return;
    }
  // A manifold whose objects were changed after it was made: look again from
  // scratch when next asked.
  indexed_ = false;
}

// ---------------------------------------------------------------------------
// Records

Vector3 ShapeGeometry::SegmentA() const {
  // The two ends of the segment lie on either side of the shape's origin: with axis 1 and
  // halfSegment 0.5, y is -0.5 here and 0.5 in SegmentB.
  Vector3 a;
  a[axis] = -halfSegment;
  return a;
}

Vector3 ShapeGeometry::SegmentB() const {
  Vector3 b;
  b[axis] = halfSegment;
  return b;
}

// Solids of a body move with the body, so their pose is the body's times `local`. Triggers and
// static colliders have an object of their own. Before that exists, `local` is the best known
// pose; for a collider without a body it is a world pose, for one with a body it is relative to
// the body frame.
btTransform ColliderRec::ShapeWorld() const {
  if (body != nullptr && !trigger && body->rb) return body->rb->getWorldTransform() * local;
  if (object) return object->getWorldTransform();
  return local;
}

// `frame` is the centre of mass and the inertia axes seen from the GameObject, so Bullet's body
// pose differs from the object's. With a centre of mass at (0,1,0), an unrotated object at (5,0,0)
// has its body at (5,1,0).
btTransform BodyRec::BodyWorldFromObject(const Vector3& p, const Quaternion& q) const { return Pose(p, q) * frame; }

void BodyRec::ObjectFromBodyWorld(const btTransform& t, Vector3& p, Quaternion& q) const {
  // The exact reverse of BodyWorldFromObject: the frame is undone on the right, so a body at
  // (5,1,0) with that centre of mass gives back (5,0,0).
  const btTransform object = t * frame.inverse();
  p = FromBt(object.getOrigin());
  btQuaternion r;
  object.getBasis().getRotation(r);
  q = FromBt(r);
}

// ---------------------------------------------------------------------------
// Construction

WorldImpl::WorldImpl(PhysicsWorld& world) : owner(world) {
  // The hooks come first, so that everything allocated below already goes through our allocator.
  SetUpBulletOnce();
  configuration = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<ManifoldDispatcher>(*configuration);
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = MakeContactSolver(*this);
  dynamics = MakeDynamicsWorld(*this, dispatcher.get(), broadphase.get(), solver.get(), configuration.get());
  // Gravity, drag and forces are integrated by us before each step.
  dynamics->setGravity(btVector3(0, 0, 0));
  // Bullet then leaves the bounding boxes of inactive objects alone. Code that moves an object
  // outside the step must call updateSingleAabb itself, as TeleportBody, PlaceStandalone and
  // UpdateAttachedTriggers do.
  dynamics->setForceUpdateAllAabbs(false);
  filter = std::make_unique<PairFilter>(*this);
  dynamics->getPairCache()->setOverlapFilterCallback(filter.get());
  btContactSolverInfo& info = dynamics->getSolverInfo();
  info.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
  info.m_restitutionVelocityThreshold = 2.0f;  // m/s: slower impacts do not bounce
  // A rigid body must have a collision shape, so this one is shared by bodies that have no solid
  // collider at the moment.
  emptyShape = std::make_unique<btEmptyShape>();
  joints = std::make_unique<JointSet>(*this);
  wheels = std::make_unique<WheelSet>(*this);
  // A set bit means the two layers ignore each other, so all zero lets every pair of layers
  // collide.
  std::fill(std::begin(layerMatrix_), std::end(layerMatrix_), 0u);
  bodyRecs.reserve(64);
  colliderRecs.reserve(256);
  singleCandidates.reserve(256);
  // Transforms that move report to this list, which WalkMovedPoses reads. It belongs to this world
  // and is given back in the destructor.
  moveList_ = Transform::NewMoveList();
}

WorldImpl::~WorldImpl() {
  // Jobs may still be reading the records, so they finish before anything is taken apart.
  Jobs::CompleteAll();
  Transform::ReleaseMoveList(moveList_);
  contacts.Clear();
  joints->Clear();  // constraints go before the bodies they hold
  wheels->Clear();
  for (auto& c : colliderRecs) {
    // The components can outlive the world; clearing their pointer keeps them from reaching a
    // freed record.
    if (c->collider != nullptr) c->collider->rec_.get() = nullptr;
    RemoveFromBullet(*c);
  }
  for (auto& b : bodyRecs) {
    if (b->body != nullptr) b->body->rec_.get() = nullptr;
    RemoveFromBullet(*b);
  }
  // The records are freed after both loops, because taking an object out of Bullet wakes the
  // bodies it touches, and those must still exist.
  colliderRecs.clear();
  bodyRecs.clear();
  // Goes while the solver, broadphase and dispatcher it points to are still alive.
  dynamics.reset();
}

// ---------------------------------------------------------------------------
// Registration

BodyRec* WorldImpl::BodyOf(const Rigidbody& body) { return body.rec_.get(); }

// Makes the record and its Bullet body but does not put the body into the simulation. That happens
// in InsertBody during a Sync, once the shape and mass are known.
BodyRec* WorldImpl::AddBody(Rigidbody& body) {
  CheckChange("adding a Rigidbody");
  auto owned = std::make_unique<BodyRec>();
  BodyRec* rec = owned.get();
  rec->world = this;
  rec->body = &body;
  rec->id = body.objectId();
  rec->serial = body.GetInstanceID();
  rec->kinematic = body.isKinematic();
  rec->detectCollisions = body.detectCollisions();
  Transform& t = body.transform();
  rec->objectPosition = t.position();
  rec->objectRotation = t.rotation();
  rec->syncedPosition = rec->objectPosition;
  rec->syncedRotation = rec->objectRotation;
  rec->syncedScale = t.lossyScale();
  // Equal previous and current poses keep interpolation from blending in from some other place
  // before the first step.
  rec->previousPosition = rec->objectPosition;
  rec->previousRotation = rec->objectRotation;
  // The unit inertia and empty shape are placeholders until RebuildCompound works out the real
  // ones.
  btRigidBody::btRigidBodyConstructionInfo info(body.mass(), nullptr, emptyShape.get(), btVector3(1, 1, 1));
  // Bullet's own damping stays off because PreStep applies the drag; with both, bodies would be
  // slowed twice.
  info.m_linearDamping = 0.0f;
  info.m_angularDamping = 0.0f;
  info.m_friction = 0.6f;
  info.m_linearSleepingThreshold = 0.1f;
  info.m_angularSleepingThreshold = 0.1f;
  rec->rb = std::make_unique<btRigidBody>(info);
  rec->rb->setUserPointer(rec);
  rec->rb->setUserIndex(kObjectIsBody);
  rec->rb->setCenterOfMassTransform(rec->BodyWorldFromObject(rec->objectPosition, rec->objectRotation));
  // Velocities the component kept while it had no Bullet body. RemoveBody stores them there, so a
  // body that leaves and comes back goes on at the same speed.
  rec->rb->setLinearVelocity(ToBt(body.pendingVelocity_));
  rec->rb->setAngularVelocity(ToBt(body.pendingAngularVelocity_));
  rec->compound = std::make_unique<btCompoundShape>(true, 4);
  bodyRecs.push_back(std::move(owned));
  bodiesUnsorted_ = true;
  structureDirty_ = true;
  return rec;
}

// Only marks the record. Colliders and Bullet still point to it, and ApplyRemovals unties those
// before freeing it. The component pointer is cleared at once because the component may be gone by
// then, so loops over the records must allow for null.
void WorldImpl::RemoveBody(BodyRec& rec) {
  if (rec.body != nullptr) {
    rec.body->pendingVelocity_ = FromBt(rec.rb->getLinearVelocity());
    rec.body->pendingAngularVelocity_ = FromBt(rec.rb->getAngularVelocity());
  }
  rec.removed = true;
  rec.body = nullptr;
  structureDirty_ = true;
}

// Makes a bare record; which body it belongs to, its pose and its shape are settled in Sync. Layer
// and masks are copied so that the pair filter need not ask the component, and CheckLayers
// refreshes them before each step.
ColliderRec* WorldImpl::AddCollider(Collider& collider) {
  auto owned = std::make_unique<ColliderRec>();
  ColliderRec* rec = owned.get();
  rec->world = this;
  rec->collider = &collider;
  rec->id = collider.objectId();
  rec->serial = collider.GetInstanceID();
  rec->layer = collider.gameObject().layer();
  rec->excludeMask = collider.excludeLayers();
  rec->includeMask = collider.includeLayers();
  colliderRecs.push_back(std::move(owned));
  structureDirty_ = true;
  return rec;
}

// As with bodies, the record lives on until ApplyRemovals has taken its shape out of the body's
// compound.
void WorldImpl::RemoveCollider(ColliderRec& rec) {
  rec.removed = true;
  rec.collider = nullptr;
  structureDirty_ = true;
}

void WorldImpl::ForgetCollider(std::uint64_t serial) {
  // Drops each ignored pair the serial is part of, on either side. The rest keep their order,
  // which the binary search in PairIgnored depends on.
  std::erase_if(ignoredPairs_, [serial](const auto& p) { return p.first == serial || p.second == serial; });
}

// The flag on the record says which collider, the one on the world makes Sync run the cooking pass
// at all. Both are needed.
void WorldImpl::MarkShape(ColliderRec& rec) {
  rec.shapeDirty = true;
  shapesDirty_ = true;
}

// Marking the compound leads to a rebuild, which takes the body out of Bullet and puts it back, so
// its pairs are filtered afresh. NeedsSync does not look at compound marks, hence the structure
// flag.
void WorldImpl::MarkFilter(BodyRec& rec) {
  rec.filterDirty = true;
  MarkCompound(rec);
  structureDirty_ = true;
}

ColliderRec* WorldImpl::RecOf(const btCollisionObject* object, int index) const {
  if (object->getUserIndex() == kObjectIsCollider) return static_cast<ColliderRec*>(object->getUserPointer());
  if (object->getUserIndex() == kObjectIsBody) {
    // For a body, `index` is the compound's child number. RebuildCompound moves the excluded
    // colliders to the end, so child numbers match positions in `solids`: with a box, an excluded
    // mesh and a sphere the order becomes box, sphere, mesh, and child 1 is the sphere. An index
    // out of range gives null.
    const auto* body = static_cast<const BodyRec*>(object->getUserPointer());
    if (index >= 0 && static_cast<std::size_t>(index) < body->solids.size())
      return body->solids[static_cast<std::size_t>(index)];
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Batches and threads

void WorldImpl::BeginBatch() { ++batchesInFlight_; }
void WorldImpl::EndBatch() {
  // CheckChange may have set the count to zero while a batch was still open, so its late end must
  // not take the count below zero.
  if (batchesInFlight_ > 0) --batchesInFlight_;
}

// Called before anything that cast jobs could be reading is changed. An open batch is reported,
// then finished, and the change goes on; the count starts again at zero.
void WorldImpl::CheckChange(const char* what) {
  if (batchesInFlight_ == 0) return;
  Debug::AssertFailed("batchInFlight() == false",
                      std::string("The physics world changed (") + what +
                          ") while a batch of casts was in flight; the batch is completed first",
                      __FILE__, __LINE__);
  Jobs::CompleteAll();
  batchesInFlight_ = 0;
}

// Off the main thread this asserts and returns false, and callers such as SimulateStep and
// SyncForQuery then leave without touching the world.
bool WorldImpl::CheckQueryThread() const {
  if (Debug::IsMainThread()) return true;
  PLATFORM_ASSERT(Debug::IsMainThread(), "Physics queries and changes are main-thread only");
  return false;
}

// ---------------------------------------------------------------------------
// Filters

bool WorldImpl::PairAllowed(const ColliderRec& a, const ColliderRec& b) const {
  // Records marked as removed can still be in Bullet until the next Sync, so they are turned away
  // here.
  if (&a == &b || a.removed || b.removed || a.excluded || b.excluded || !a.shape || !b.shape) return false;
  if (a.body != nullptr && a.body == b.body) return false;
  if ((a.body != nullptr && !a.body->detectCollisions) || (b.body != nullptr && !b.body->detectCollisions)) return false;
  // A collider without a body counts as static, so neither it nor a kinematic body's collider is
  // dynamic.
  const bool dynamicA = a.body != nullptr && !a.body->kinematic;
  const bool dynamicB = b.body != nullptr && !b.body->kinematic;
  // A trigger pair needs a body on at least one side, and a kinematic one will do. A solid pair
  // needs a dynamic body. So a kinematic platform and a static floor do not collide, but the pair
  // is reported if one of them is a trigger.
  if (a.trigger || b.trigger) {
    if (a.body == nullptr && b.body == nullptr) return false;
  } else if (!dynamicA && !dynamicB) {
    return false;
  }
  // A collider never touches the layers it excludes; one that includes the
  // other's layer touches it although the layer matrix ignores the pair.
  const auto has = [](std::int32_t mask, int layer) {
    return layer >= 0 && layer < 32 && (mask & (std::int32_t{1} << layer)) != 0;
  };
  // Exclusion is tested first and wins: if one collider excludes the other's layer, an include
  // mask on either side cannot bring the pair back. Against the layer matrix, an include on one
  // side is enough.
  if (has(a.excludeMask, b.layer) || has(b.excludeMask, a.layer)) return false;
  if (LayersIgnored(a.layer, b.layer) && !has(a.includeMask, b.layer) && !has(b.includeMask, a.layer)) return false;
  return !PairIgnored(a.serial, b.serial);
}

bool WorldImpl::ObjectsAllowed(const btCollisionObject& a, const btCollisionObject& b) const {
  // Gives both kinds of object the same form, a list of collider records. For a lone collider the
  // list points at `single`, which is why the caller owns that variable: it must outlive the
  // lambda's call.
  auto members = [](const btCollisionObject& o, const ColliderRec* const*& first, std::size_t& count,
                    const ColliderRec*& single) {
    if (o.getUserIndex() == kObjectIsCollider) {
      single = static_cast<const ColliderRec*>(o.getUserPointer());
      first = &single;
      count = 1;
    } else if (o.getUserIndex() == kObjectIsBody) {
      const auto* body = static_cast<const BodyRec*>(o.getUserPointer());
      first = body->solids.data();
      count = body->solids.size();
    } else {
      first = nullptr;
      count = 0;
    }
  };
  const ColliderRec* singleA = nullptr;
  const ColliderRec* singleB = nullptr;
  const ColliderRec* const* listA = nullptr;
  const ColliderRec* const* listB = nullptr;
  std::size_t countA = 0;
  std::size_t countB = 0;
  members(a, listA, countA, singleA);
  members(b, listB, countB, singleB);
  // One allowed pair lets the whole objects through; ChildPairAllowed then sorts out the children
  // one by one. A body without solids, or an object without a tag, has an empty list and touches
  // nothing.
  for (std::size_t i = 0; i < countA; ++i)
    for (std::size_t j = 0; j < countB; ++j)
      if (PairAllowed(*listA[i], *listB[j])) return true;
  return false;
}

bool WorldImpl::PairIgnored(std::uint64_t a, std::uint64_t b) const {
  if (ignoredPairs_.empty()) return false;
  // Pairs are stored with the smaller serial first, so asking for (9,4) or (4,9) looks up the same
  // key.
  const auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
  return std::binary_search(ignoredPairs_.begin(), ignoredPairs_.end(), key);
}

void WorldImpl::IgnorePair(ColliderRec* a, std::uint64_t serialA, ColliderRec* b, std::uint64_t serialB,
                           bool ignore) {
  // A collider is kept from touching itself by PairAllowed, so such a pair needs no entry.
  if (serialA == serialB) return;
  const auto key = serialA < serialB ? std::make_pair(serialA, serialB) : std::make_pair(serialB, serialA);
  const auto it = std::lower_bound(ignoredPairs_.begin(), ignoredPairs_.end(), key);
  const bool present = it != ignoredPairs_.end() && *it == key;
  // Asking for the state that already holds ends here, so no body is rebuilt or woken for it.
  if (present == ignore) return;
  if (ignore)
    ignoredPairs_.insert(it, key);
  else
    ignoredPairs_.erase(it);
  // The pair cache only asks the filter for new pairs: put both sides back.
  for (ColliderRec* rec : {a, b}) {
    // The pair is kept by serial, so it is remembered even for a collider that has no record at
    // the moment.
    if (rec == nullptr) continue;
    // A solid on a body is part of the compound, so the whole body has to go back in. Triggers and
    // static colliders have their own object, and `refilter` makes PlaceStandalone put it back
    // instead of just moving it.
    if (rec->body != nullptr && !rec->trigger)
      MarkFilter(*rec->body);
    else {
      MarkUnplaced(*rec);
      rec->refilter = true;
      structureDirty_ = true;
    }
  }
}

bool WorldImpl::LayersIgnored(int a, int b) const {
  // A layer number out of range is never ignored, and the test also keeps the shift and the array
  // index within bounds.
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return false;
  return (layerMatrix_[a] & (1u << b)) != 0;
}

void WorldImpl::IgnoreLayers(int a, int b, bool ignore) {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) {
    Debug::LogError("Physics.IgnoreLayerCollision: layer numbers must be between 0 and 31");
    return;
  }
  if (LayersIgnored(a, b) == ignore) return;
  if (ignore) {
    // Both rows are written so the order of the arguments does not matter: for layers 3 and 8, row
    // 3 gets bit 8 and row 8 gets bit 3.
    layerMatrix_[a] |= 1u << b;
    layerMatrix_[b] |= 1u << a;
  } else {
    layerMatrix_[a] &= ~(1u << b);
    layerMatrix_[b] &= ~(1u << a);
  }
  // Any object may be on one of the two layers, so Sync puts everything that is in Bullet back in.
  filterDirtyAll_ = true;
  structureDirty_ = true;
}

// ---------------------------------------------------------------------------
// Sync

bool WorldImpl::NeedsSync() const {
  // A cheap test, made at the start of every Sync. Pending compounds and placements are not part
  // of it, so code that marks those outside a Sync must set structureDirty_ as well, as IgnorePair
  // and CheckLayers do.
  return structureDirty_ || shapesDirty_ || filterDirtyAll_ || Transform::poseWriteSerial() != poseSerial_ ||
         Transform::hierarchySerial() != hierarchySerial_;
}

// While this is true, a collider's `body` pointer may not yet match the scene hierarchy.
bool WorldImpl::AttachmentsPending() const {
  return structureDirty_ || Transform::hierarchySerial() != hierarchySerial_;
}

bool WorldImpl::SyncForQuery() {
  if (!CheckQueryThread()) return false;
  Sync();
  return true;
}

void WorldImpl::Sync() {
  if (!NeedsSync()) return;
  // The order of the passes matters. Attachments decide whether a collider's pose is relative to a
  // body, poses give the scale that shapes are cooked with, compounds need finished shapes and
  // poses, and triggers are placed relative to the frame a compound rebuild has just set.
  const bool structure = structureDirty_;
  const bool hierarchy = Transform::hierarchySerial() != hierarchySerial_;
  structureDirty_ = false;
  if (structure) {
    // Joints get their turn while the records about to be freed still exist, since constraints
    // must go before the bodies they hold.
    joints->BeforeRemovals();
    ApplyRemovals();
  }
  if (structure || hierarchy) {
    ResolveAttachments();
    // Goes up whenever attachments were worked out again, even if no collider changed its body.
    ++attachmentSerial;
  }
  if (bodiesUnsorted_) SortBodiesByDepth();
  SyncPoses(structure || hierarchy);
  // Each pass over all colliders or bodies runs only when one of them was
  // marked for it, so a sync between structure changes costs what moved.
  const bool all = structure || hierarchy;
  if (shapesDirty_ || all) {
    shapesDirty_ = false;
    CookDirtyShapes();
  }
  // Tested after the cooking pass, which marks compounds itself. A rebuild in turn marks
  // placements, which are tested after it, so one Sync carries a change through to the end.
  if (compoundsPending_ || all) {
    compoundsPending_ = false;
    for (BodyRec* body : bodyOrder_)
      if (body->compoundDirty) RebuildCompound(*body);
  }
  if (placementsPending_ || all) {
    placementsPending_ = false;
    // Solids on a body are left out here because they were placed as children of its compound.
    for (auto& c : colliderRecs)
      if (c->collider != nullptr && c->shape && !c->placed && (c->body == nullptr || c->trigger)) PlaceStandalone(*c);
  }
  if (filterDirtyAll_) {
    filterDirtyAll_ = false;
    // InsertBody takes a body out and puts it back, which is what makes Bullet ask the pair filter
    // again.
    for (BodyRec* body : bodyOrder_)
      if (body->inWorld) InsertBody(*body);
    for (auto& c : colliderRecs)
      if (c->inWorld) {
        c->refilter = true;
        PlaceStandalone(*c);
      }
  }
  joints->Sync();
  colliders = static_cast<int>(colliderRecs.size());
  bodies = static_cast<int>(bodyRecs.size());
  // Noted last, so NeedsSync stays false until a flag is set or some Transform is written or moved
  // in the hierarchy.
  poseSerial_ = Transform::poseWriteSerial();
  hierarchySerial_ = Transform::hierarchySerial();
}

// Colliders go before bodies, because taking a collider off still uses its body's record.
void WorldImpl::ApplyRemovals() {
  bool anyCollider = false;
  for (auto& c : colliderRecs) {
    if (!c->removed) continue;
    anyCollider = true;
    CheckChange("a collider left the world");
    if (c->body != nullptr) {
      // Bullet's compound holds a plain pointer to the shape, so the children come off before the
      // record that owns the shape is freed below.
      DetachCompound(*c->body);
      std::erase(c->body->solids, c.get());
      std::erase(c->body->triggers, c.get());
      MarkCompound(*c->body);
    }
    RemoveFromBullet(*c);
  }
  if (anyCollider) std::erase_if(colliderRecs, [](const auto& c) { return c->removed; });
  bool anyBody = false;
  for (auto& b : bodyRecs) {
    if (!b->removed) continue;
    anyBody = true;
    CheckChange("a Rigidbody left the world");
    RemoveFromBullet(*b);
    // Colliders that stay behind must not keep a pointer to the freed body. Their synced pose was
    // relative to it, so it is declared unknown and SyncColliderPose reads it again as a world
    // pose.
    for (auto& c : colliderRecs)
      if (c->body == b.get()) {
        c->body = nullptr;
        c->haveSynced = false;
        MarkUnplaced(*c);
        c->childIndex = -1;
      }
  }
  if (anyBody) {
    std::erase_if(bodyRecs, [](const auto& b) { return b->removed; });
    bodiesUnsorted_ = true;
  }
}

// A collider belongs to the nearest Rigidbody found from its own object upwards. Rigidbodies
// without a record are passed over, so the collider may end up on one further up, or on none and
// be static.
void WorldImpl::ResolveAttachments() {
  for (auto& c : colliderRecs) {
    if (c->collider == nullptr) continue;
    BodyRec* found = nullptr;
    for (const GameObject* g = &c->collider->gameObject(); g != nullptr && found == nullptr; g = g->parent())
      if (const Rigidbody* b = g->GetComponent<Rigidbody>(); b != nullptr && b->rec_.get() != nullptr)
        found = b->rec_.get();
    if (found == c->body) continue;
    CheckChange("a collider changed bodies");
    // The old body's compound is emptied before the collider moves on, since it may still hold the
    // collider's shape.
    if (c->body != nullptr) DetachCompound(*c->body);
    if (c->inWorld) RemoveFromBullet(*c);
    c->body = found;
    // The synced pose was measured from the old body or the world and means nothing for the new
    // one.
    c->haveSynced = false;
    MarkUnplaced(*c);
    c->childIndex = -1;
    if (found != nullptr) MarkCompound(*found);
  }
  // Each changed body's members, in creation order.
  for (auto& b : bodyRecs)
    if (b->compoundDirty) {
      b->solids.clear();
      b->triggers.clear();
    }
  // colliderRecs is in creation order, so filling the cleared lists in one pass keeps that order.
  // Bodies that are not marked keep the lists they have.
  for (auto& c : colliderRecs)
    if (c->body != nullptr && c->body->compoundDirty && c->collider != nullptr)
      (c->trigger ? c->body->triggers : c->body->solids).push_back(c.get());
  for (auto& b : bodyRecs) {
    int depth = 0;
    // Depth is the number of ancestors: 0 for a root object, 2 for a grandchild. Each ancestor
    // counts, with or without a Rigidbody.
    if (b->body != nullptr)
      for (const GameObject* g = b->body->gameObject().parent(); g != nullptr; g = g->parent()) ++depth;
    if (depth != b->depth) bodiesUnsorted_ = true;
    b->depth = depth;
  }
}

void WorldImpl::SortBodiesByDepth() {
  bodyOrder_.clear();
  for (auto& b : bodyRecs) bodyOrder_.push_back(b.get());
  // Parents come first because PostStep writes world poses in this order: writing a parent carries
  // its children along, so a child body must be written after it. The stable sort keeps bodies of
  // equal depth in the order they were added.
  std::stable_sort(bodyOrder_.begin(), bodyOrder_.end(),
                   [](const BodyRec* a, const BodyRec* b) { return a->depth < b->depth; });
  bodiesUnsorted_ = false;
}

// Between structure and hierarchy changes only the Transforms on the move
// list can have moved, so only their bodies and colliders are visited, in the
// order the full walk visits them (bodies parents first, then colliders in
// creation order) so that the result is the same.
void WorldImpl::SyncPoses(bool force) {
  lastSyncVisited_ = 0;
  // A full walk is needed after a structure or hierarchy change, or when an earlier sync left a
  // Transform it could not account for.
  if (force || poseWalkPending_) {
    WalkAllPoses(force);
    return;
  }
  if (Transform::poseWriteSerial() == poseSerial_) return;
  WalkMovedPoses();
}

void WorldImpl::WalkAllPoses(bool force) {
  // Numbers each record by its place in the full walk, so that WalkMovedPoses can visit a few of
  // them in the same order, and has their Transforms report moves to this world's list.
  for (std::size_t i = 0; i < bodyOrder_.size(); ++i) {
    BodyRec* body = bodyOrder_[i];
    body->syncOrder = i;
    if (body->body != nullptr) body->body->transform().TrackMoves(moveList_);
  }
  for (std::size_t i = 0; i < colliderRecs.size(); ++i) {
    ColliderRec& c = *colliderRecs[i];
    c.syncOrder = i;
    if (c.collider != nullptr) c.collider->gameObject().transform().TrackMoves(moveList_);
  }
  // Sized for every record, so WalkMovedPoses can fill the lists without allocating; it treats the
  // capacity as a limit.
  movedBodies_.reserve(bodyOrder_.size());
  movedColliders_.reserve(colliderRecs.size());
  // Nothing written since the last sync but our own write-backs, whose
  // Transforms stay listed to be read at a later sync.
  if (!force && Transform::poseWriteSerial() == poseSerial_) return;
  // Each listed Transform is read below, so none is left stale off the list.
  Transform::ClearMoveList(moveList_);
  poseWalkPending_ = false;
  lastSyncVisited_ = bodyOrder_.size() + colliderRecs.size();
  // Bodies before colliders, because a body whose scale changed marks its colliders' shapes and a
  // collider's pose may be relative to its body.
  for (BodyRec* body : bodyOrder_) SyncBodyPose(*body, force);
  for (auto& c : colliderRecs) SyncColliderPose(*c, force);
}

// Goes from the moved Transforms to the records of the Rigidbodies and Colliders on their objects.
// Records of another world are passed over.
void WorldImpl::WalkMovedPoses() {
  const std::vector<Transform*>& moved = Transform::MovedTransforms(moveList_);
  movedBodies_.clear();
  movedColliders_.clear();
  for (Transform* t : moved) {
    const GameObject& g = t->gameObject();
    for (std::size_t i = 0; i < g.componentCount(); ++i) {
      Component* component = g.GetComponentAtIndex(i);
      if (component == nullptr) continue;
      // The type descriptions' chain of bases, cheaper than a dynamic cast
      // for the many components a moved object carries that are neither.
      const TypeInfo& type = component->GetType();
      if (type.IsA(Rigidbody::StaticType())) {
        auto* rb = static_cast<Rigidbody*>(component);
        BodyRec* rec = rb->rec_.get();
        // The list must not grow here. If it is full, the record is not dropped: the flag sends
        // the whole sync through the full walk instead.
        if (rec != nullptr && rec->world == this && movedBodies_.size() < movedBodies_.capacity())
          movedBodies_.push_back(rec);
        else if (rec != nullptr && rec->world == this)
          poseWalkPending_ = true;
      } else if (type.IsA(Collider::StaticType())) {
        auto* collider = static_cast<Collider*>(component);
        ColliderRec* rec = collider->rec_.get();
        if (rec != nullptr && rec->world == this && movedColliders_.size() < movedColliders_.capacity())
          movedColliders_.push_back(rec);
        else if (rec != nullptr && rec->world == this)
          poseWalkPending_ = true;
      }
    }
  }
  // `moved` refers to the list itself, so it must not be read after this; everything needed from
  // it is already in the two record lists.
  Transform::ClearMoveList(moveList_);
  if (poseWalkPending_) {
    // More recs than the last full walk knew: only a structure change adds
    // them, and that walks all; walk all here too rather than drop one.
    WalkAllPoses(false);
    return;
  }
  std::sort(movedBodies_.begin(), movedBodies_.end(),
            [](const BodyRec* a, const BodyRec* b) { return a->syncOrder < b->syncOrder; });
  std::sort(movedColliders_.begin(), movedColliders_.end(),
            [](const ColliderRec* a, const ColliderRec* b) { return a->syncOrder < b->syncOrder; });
  lastSyncVisited_ = movedBodies_.size() + movedColliders_.size();
  for (BodyRec* body : movedBodies_) SyncBodyPose(*body, false);
  for (ColliderRec* c : movedColliders_) SyncColliderPose(*c, false);
}

void WorldImpl::SyncBodyPose(BodyRec& rec, bool force) {
  BodyRec* body = &rec;
  if (body->body == nullptr) return;
  const Transform& t = body->body->transform();
  const std::uint64_t version = t.worldPoseVersion();
  // Unread, the Transform stays stale and would not join the move list again.
  if (version == 0) poseWalkPending_ = true;
  if (!force && version != 0 && version == body->syncedVersion) return;
  const Vector3 p = t.position();
  const Quaternion q = t.rotation();
  // PostStep and the other write-backs store the pose they wrote, so it compares equal here and is
  // not taken for a move. If the simulation wrote (0,5,0) and someone sets (3,5,0), the poses
  // differ and the body jumps there. The Transform already holds the pose, hence the false.
  if (!Same(p, body->syncedPosition) || !Same(q, body->syncedRotation)) TeleportBody(*body, p, q, false);
  const Vector3 s = t.lossyScale();
  // Bullet bodies have no scale, so it has to be cooked into the shape of each collider on the
  // body.
  if (!Same(s, body->syncedScale)) {
    body->syncedScale = s;
    for (auto& c : colliderRecs)
      if (c->body == body) MarkShape(*c);
  }
  body->syncedVersion = version;
}

void WorldImpl::SyncColliderPose(ColliderRec& rec, bool force) {
  ColliderRec* c = &rec;
  if (c->collider == nullptr) return;
  const GameObject& g = c->collider->gameObject();
  const std::uint64_t version = g.transform().worldPoseVersion();
  if (version == 0) poseWalkPending_ = true;
  if (!force && c->haveSynced && version != 0 && version == c->syncedVersion) return;
  c->syncedVersion = version;
  const Vector3 s = g.transform().lossyScale();
  Vector3 p;
  Quaternion q;
  // With a body the pose is relative to it, so a body that moves as a whole leaves its colliders
  // unchanged and no compound is rebuilt. Only a move within the body counts as a change.
  if (c->body != nullptr) {
    RelativePose(g, c->body->body->gameObject(), p, q);
  } else {
    p = g.transform().position();
    q = g.transform().rotation();
  }
  if (c->haveSynced && Same(p, c->syncedPosition) && Same(q, c->syncedRotation) && Same(s, c->syncedScale))
    return;
  // On the first sync there is no earlier scale to compare with, so only a later change of scale
  // marks the shape.
  const bool scaled = c->haveSynced && !Same(s, c->syncedScale);
  c->syncedPosition = p;
  c->syncedRotation = q;
  c->syncedScale = s;
  c->haveSynced = true;
  if (scaled) MarkShape(*c);
  // A moved solid changes the compound and with it the body's centre of mass and inertia; a
  // trigger or static collider just has its own object placed again.
  if (c->body != nullptr && !c->trigger)
    MarkCompound(*c->body);
  else
    MarkUnplaced(*c);
}

void WorldImpl::CookDirtyShapes() {
  for (auto& c : colliderRecs) {
    if (c->collider == nullptr || !c->shapeDirty) continue;
    CheckChange("a collider's shape changed");
    const bool wasTrigger = c->trigger;
    // A trigger box that stays a trigger on its layer (a sensor resized each
    // step) keeps its shape and its place in the broadphase: triggers are no
    // part of their body's compound, so the body is not rebuilt either.
    if (wasTrigger && c->collider->isTrigger() && c->layer == c->collider->gameObject().layer() &&
        ResizeBoxInPlace(*c, c->syncedScale)) {
      // The material has to be taken over here too, because this path skips the one further down
      // that does it.
      c->material = c->collider->material_;
      c->shapeDirty = false;
      MarkUnplaced(*c);
      continue;
    }
    // Bullet still points at the old shape, through the collider's own object or the body's
    // compound. Both let go of it before CookShape replaces it.
    if (c->inWorld) RemoveFromBullet(*c);
    if (c->body != nullptr) DetachCompound(*c->body);
    c->trigger = c->collider->isTrigger();
    c->material = c->collider->material_;
    c->layer = c->collider->gameObject().layer();
    CookShape(*c, c->syncedScale);
    c->shapeDirty = false;
    MarkUnplaced(*c);
    if (c->body == nullptr) continue;
    MarkCompound(*c->body);
    // A collider that became a trigger, or stopped being one, changes lists. Both are then sorted
    // by serial, so the order does not depend on when the switch was made.
    if (wasTrigger != c->trigger) {
      std::erase(c->body->solids, c.get());
      std::erase(c->body->triggers, c.get());
      (c->trigger ? c->body->triggers : c->body->solids).push_back(c.get());
      auto bySerial = [](const ColliderRec* x, const ColliderRec* y) { return x->serial < y->serial; };
      std::sort(c->body->solids.begin(), c->body->solids.end(), bySerial);
      std::sort(c->body->triggers.begin(), c->body->triggers.end(), bySerial);
    }
  }
}

// Builds a body's compound, mass, inertia and body frame anew from its solids, then puts it back
// into the simulation. Needs cooked shapes and synced poses, so it runs after those passes.
void WorldImpl::RebuildCompound(BodyRec& rec) {
  CheckChange("a body's colliders changed");
  if (rec.inWorld) {
    // The neighbours are woken before the removal, because that drops the manifolds by which they
    // are found.
    WakeTouching(rec.rb.get());
    dynamics->removeRigidBody(rec.rb.get());
    rec.inWorld = false;
  }
  const Rigidbody& component = *rec.body;
  rec.kinematic = component.isKinematic();
  rec.detectCollisions = component.detectCollisions();
  btCompoundShape& compound = *rec.compound;
  while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);

  // A dynamic body leaves out triangle meshes; shapeless colliders stay out.
  for (ColliderRec* c : rec.solids) {
    const bool meshOnDynamic = c->geom.kind == ShapeKind::Mesh && !rec.kinematic;
    // The flag still holds the result of the last rebuild, so the message appears when the mesh
    // becomes excluded and not on each rebuild.
    if (meshOnDynamic && !c->excluded)
      Debug::LogError("MeshCollider on '" + c->collider->gameObject().name() +
                          "' is not convex and its Rigidbody is not kinematic: the collider is ignored",
                      c->collider);
    c->excluded = meshOnDynamic || !c->shape || c->geom.kind == ShapeKind::None;
  }
  // The included solids move to the front in unchanged order, so their position equals the
  // compound's child number, which RecOf relies on.
  std::stable_partition(rec.solids.begin(), rec.solids.end(), [](const ColliderRec* c) { return !c->excluded; });

  // The automatic mass properties: the solids share the mass by volume.
  auto inObject = [](const ColliderRec& c) { return InObject(c); };
  float volume = 0.0f;
  btVector3 weighted(0, 0, 0);
  for (ColliderRec* c : rec.solids) {
    // A shape without volume still collides but has no part in the mass. For the rest the centre
    // is the mean weighted by volume: 1 at x = 0 and 3 at x = 4 give x = 3.
    if (c->excluded || c->geom.volume <= 0.0f) continue;
    volume += c->geom.volume;
    weighted += (inObject(*c) * ToBt(c->geom.centroid)) * c->geom.volume;
  }
  // The inertia is taken about the colliders' own centre; a centre of mass
  // set by hand moves the body frame and keeps that inertia.
  const Vector3 centroid = volume > 0.0f ? FromBt(weighted / volume) : Vector3::zero();
  const Vector3 com = component.centerOfMassSet_ ? component.centerOfMass_ : centroid;
  // A body with no volume to work from keeps unit moments and unrotated axes, so the inertia is
  // never zero because of that.
  Vector3 moments = Vector3::one();
  Quaternion axes = Quaternion::identity();
  if (volume > 0.0f) {
    btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
    // One density for all solids makes their masses add up to the body's: a mass of 8 over a
    // volume of 4 gives 2.
    const float density = component.mass() / volume;
    for (ColliderRec* c : rec.solids) {
      if (c->excluded || c->geom.volume <= 0.0f) continue;
      const btTransform t = inObject(*c);
      AddInertia(sum, c->geom.inertia, t.getBasis(), t * ToBt(c->geom.centroid) - ToBt(centroid), c->geom.volume,
                 density);
    }
    btMatrix3x3 rotation;
    // Leaves the principal moments on the diagonal of `sum` and the axes in the columns of
    // `rotation`, stopping at the tolerance or after 32 rounds.
    sum.diagonalize(rotation, 1e-7f, 32);
    // Keep a right-handed frame so the rotation is a proper one.
    if (rotation.determinant() < 0.0f) {
      for (int row = 0; row < 3; ++row) rotation[row][2] = -rotation[row][2];
    }
    moments = Vector3(sum[0][0], sum[1][1], sum[2][2]);
    btQuaternion q;
    rotation.getRotation(q);
    axes = FromBt(q).normalized();
  }
  // An inertia set by hand replaces moments and axes together, since the moments only have meaning
  // along their own axes.
  if (component.inertiaSet_) {
    moments = component.inertiaTensor_;
    axes = component.inertiaTensorRotation_;
  }
  rec.com = com;
  rec.inertia = moments;
  rec.inertiaRotation = axes;
  // Bullet takes a body's origin as its centre of mass and its inertia as diagonal along its axes.
  // So the body frame sits at the centre of mass, turned to the principal axes, and the shapes are
  // moved the opposite way to stay where they are.
  rec.frame = Pose(com, axes);

  const btTransform toBody = rec.frame.inverse();
  int index = 0;
  for (ColliderRec* c : rec.solids) {
    if (c->excluded) {
      c->childIndex = -1;
      continue;
    }
    // Counts only the solids that are added, so it stays equal to the child number Bullet gives
    // them.
    c->childIndex = index++;
    c->local = toBody * inObject(*c);
    compound.addChildShape(c->local, c->shape.get());
    c->placed = true;
  }
  // Triggers are not in the compound, but their pose is relative to the body frame, which may just
  // have moved.
  for (ColliderRec* c : rec.triggers) {
    c->local = toBody * inObject(*c);
    MarkUnplaced(*c);
  }
  rec.rb->setCollisionShape(compound.getNumChildShapes() > 0 ? static_cast<btCollisionShape*>(&compound)
                                                            : static_cast<btCollisionShape*>(emptyShape.get()));
  ApplyMassProperties(rec);
  // The object has not moved but the frame in it may have, so Bullet's pose is worked out again
  // from the object's.
  rec.rb->setCenterOfMassTransform(rec.BodyWorldFromObject(rec.objectPosition, rec.objectRotation));
  InsertBody(rec);
  rec.compoundDirty = false;
  rec.filterDirty = false;
  // After the insertion, because placing a trigger uses the body's new frame and world pose.
  for (ColliderRec* c : rec.triggers)
    if (c->shape) PlaceStandalone(*c);
}

void WorldImpl::ApplyMassProperties(BodyRec& rec) {
  btRigidBody& rb = *rec.rb;
  // Bullet calls the contact callback only when one of the two objects has this flag; without it
  // the materials would not take effect.
  int flags = rb.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (rec.kinematic) {
    // Zero mass makes Bullet mark the body static, so the static flag is cleared again below and
    // the kinematic one set in its place.
    rb.setMassProps(0.0f, btVector3(0, 0, 0));
    flags = (flags & ~btCollisionObject::CF_STATIC_OBJECT) | btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(flags);
    // Keeps a kinematic body from falling asleep, however long it stands still.
    rb.setActivationState(DISABLE_DEACTIVATION);
  } else {
    rb.setMassProps(rec.body->mass(), ToBt(rec.inertia));
    flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
    rb.setCollisionFlags(flags);
    // A body that was kinematic until now may sleep again. It has to be forced, because the
    // ordinary setter does not leave DISABLE_DEACTIVATION.
    if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
  }
  // Keeps Bullet from giving the body the world's gravity when it is added; PreStep adds gravity
  // to the velocity itself.
  rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rb.setGravity(btVector3(0, 0, 0));
  // Refreshes the inverse inertia in world axes, which PreStep uses to turn torques into spin.
  rb.updateInertiaTensor();
  if (rec.body->collisionDetectionMode() != CollisionDetectionMode::Discrete && rec.compound->getNumChildShapes() > 0) {
    btVector3 lo;
    btVector3 hi;
    rec.compound->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 size = hi - lo;
    // The thinnest side decides: a body of 1 by 0.4 by 2 gets a threshold of 0.2 and a sweep
    // radius of 0.1. ClampContinuousMotion relies on the threshold being half that side.
    const float smallest = std::min({size.x(), size.y(), size.z()});
    rb.setCcdMotionThreshold(smallest * 0.5f);
    rb.setCcdSweptSphereRadius(smallest * 0.25f);
  } else {
    // A zero threshold also tells WorkOutSteppedPoses and PostStep that the body is not in a
    // continuous mode.
    rb.setCcdMotionThreshold(0.0f);
    rb.setCcdSweptSphereRadius(0.0f);
  }
}

void WorldImpl::InsertBody(BodyRec& rec) {
  if (rec.inWorld) {
    WakeTouching(rec.rb.get());
    dynamics->removeRigidBody(rec.rb.get());
  }
  // The group and mask let everything through; PairFilter makes the decision.
  dynamics->addRigidBody(rec.rb.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  rec.inWorld = true;
  // Goes up here and in RemoveFromBullet, so a remembered value that no longer matches shows that
  // the body has left or been put back since.
  ++rec.insertSerial;
  // New pairs need a step to be found again: an awake body finds them.
  if (!rec.kinematic) rec.rb->activate(true);
}

void WorldImpl::PlaceStandalone(ColliderRec& rec) {
  CheckChange("a collider moved");
  // Set even if the collider turns out to have no usable shape, so it is not tried again until
  // something marks it.
  rec.placed = true;
  int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  // Triggers still get contacts, by which overlaps are found, but the solver does not push
  // anything apart for them.
  if (rec.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  flags |= rec.body != nullptr ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  // A plain move keeps the object in the broadphase and its pairs; a new
  // shape, kind or filter puts it back in, so the pair filter is asked again.
  const bool moveOnly = rec.inWorld && !rec.refilter && rec.shape && !rec.excluded &&
                        rec.object->getCollisionShape() == rec.shape.get() && rec.object->getCollisionFlags() == flags;
  rec.refilter = false;
  if (rec.inWorld && !moveOnly) {
    // Whatever rested on the old object has to wake, and must be found before its manifolds go.
    WakeTouching(rec.object.get());
    dynamics->removeCollisionObject(rec.object.get());
    rec.inWorld = false;
  }
  if (!rec.shape || rec.excluded) return;
  if (!rec.object) {
    // Made once and kept through later placements. The record is held by pointer, so its address,
    // stored as the user pointer, does not change when the list of records grows.
    rec.object = std::make_unique<btCollisionObject>();
    rec.object->setUserPointer(&rec);
    rec.object->setUserIndex(kObjectIsCollider);
  }
  btCollisionObject& o = *rec.object;
  if (rec.body != nullptr) {
    // Worked out again from the body's present frame, so a rebuild that shifted the centre of mass
    // does not shift the trigger.
    rec.local = rec.body->frame.inverse() * InObject(rec);
    o.setWorldTransform(rec.body->rb->getWorldTransform() * rec.local);
    // The trigger sleeps and wakes with its body. Bullet skips a pair in which both objects are
    // inactive, so a resting body's trigger costs nothing against other resting objects.
    o.forceActivationState(rec.body->rb->isActive() ? ACTIVE_TAG : ISLAND_SLEEPING);
  } else {
    rec.local = InObject(rec);
    o.setWorldTransform(rec.local);
    o.forceActivationState(ISLAND_SLEEPING);
  }
  if (moveOnly) {
    // The bounding box has to follow by hand, since Bullet does not refresh those of sleeping
    // objects. Bodies that touched the collider at its old place are then woken to react to the
    // move.
    dynamics->updateSingleAabb(&o);
    WakeTouching(&o);
    return;
  }
  // Shape and flags are set before the object is added, because adding computes the bounding box
  // from the shape.
  o.setCollisionShape(rec.shape.get());
  o.setCollisionFlags(flags);
  dynamics->addCollisionObject(&o, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter);
  rec.inWorld = true;
}

// Leaves Bullet with no pointer to any collider shape through this body: it is out of the world,
// its compound is empty and it has the shared empty shape. The mark makes RebuildCompound put it
// together again.
void WorldImpl::DetachCompound(BodyRec& rec) {
  RemoveFromBullet(rec);
  btCompoundShape& compound = *rec.compound;
  while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
  rec.rb->setCollisionShape(emptyShape.get());
  MarkCompound(rec);
}

void WorldImpl::RemoveFromBullet(BodyRec& rec) {
  if (!rec.inWorld) return;
  WakeTouching(rec.rb.get());
  dynamics->removeRigidBody(rec.rb.get());
  rec.inWorld = false;
  ++rec.insertSerial;
}

void WorldImpl::RemoveFromBullet(ColliderRec& rec) {
  if (!rec.inWorld) return;
  WakeTouching(rec.object.get());
  dynamics->removeCollisionObject(rec.object.get());
  rec.inWorld = false;
}

// Must be called before the object is removed or its pairs are dropped. Without it, a box asleep
// on a floor that goes away would stay hanging in the air. Static and kinematic neighbours are
// left alone.
void WorldImpl::WakeTouching(const btCollisionObject* object) {
  if (object == nullptr) return;
  dispatcher->ForEachManifoldOf(object, [object](btPersistentManifold* m) {
    const btCollisionObject* other = m->getBody0() == object   ? m->getBody1()
                                     : m->getBody1() == object ? m->getBody0()
                                                               : nullptr;
    if (other == nullptr) return;
    if (btRigidBody* body = const_cast<btRigidBody*>(btRigidBody::upcast(other)); body != nullptr && !body->isStaticOrKinematicObject())
      body->activate(true);
  });
}

void WorldImpl::Wake(BodyRec& rec) {
  if (!rec.kinematic) rec.rb->activate(true);
}

void WorldImpl::TeleportBody(BodyRec& rec, const Vector3& p, const Quaternion& q, bool moveTransform) {
  CheckChange("a body's pose was written");
  rec.objectPosition = p;
  rec.objectRotation = q;
  rec.rb->setCenterOfMassTransform(rec.BodyWorldFromObject(p, q));
  if (rec.inWorld) dynamics->updateSingleAabb(rec.rb.get());
  // Both ends of the interpolation move to the new pose, so the jump is not shown as a slide
  // across the gap.
  rec.previousPosition = p;
  rec.previousRotation = q;
  rec.blended = false;
  UpdateAttachedTriggers(rec);
  if (rec.body != nullptr) {
    Transform& t = rec.body->transform();
    // True when the world had already seen every Transform write. Only then may the serial be
    // moved past our own write below; otherwise someone else's write would be skipped and its move
    // lost.
    const bool clean = Transform::poseWriteSerial() == poseSerial_;
    if (moveTransform) t.SetPositionAndRotation(p, q);
    // Read back instead of copying p and q, because the Transform stores local values and may
    // return slightly different world ones. The next sync compares with what it returns.
    rec.syncedPosition = t.position();
    rec.syncedRotation = t.rotation();
    rec.syncedVersion = t.worldPoseVersion();
    if (clean && moveTransform) poseSerial_ = Transform::poseWriteSerial();
  }
  Wake(rec);
}

// Triggers are separate Bullet objects, so they do not follow their body by themselves. Called
// after each change of the body's pose or activity.
void WorldImpl::UpdateAttachedTriggers(BodyRec& rec) {
  for (ColliderRec* c : rec.triggers) {
    if (!c->inWorld) continue;
    c->object->setWorldTransform(rec.rb->getWorldTransform() * c->local);
    c->object->forceActivationState(rec.rb->isActive() ? ACTIVE_TAG : ISLAND_SLEEPING);
    dynamics->updateSingleAabb(c->object.get());
  }
}

// Looks for changes by comparison, because a new layer or mask does not mark anything. It runs
// before the Sync of a step, which then acts on the marks made here.
void WorldImpl::CheckLayers() {
  for (auto& c : colliderRecs) {
    if (c->collider == nullptr) continue;
    const int layer = c->collider->gameObject().layer();
    const std::int32_t exclude = c->collider->excludeLayers();
    const std::int32_t include = c->collider->includeLayers();
    if (layer == c->layer && exclude == c->excludeMask && include == c->includeMask) continue;
    c->layer = layer;
    c->excludeMask = exclude;
    c->includeMask = include;
    if (c->body != nullptr && !c->trigger)
      MarkFilter(*c->body);
    else {
      MarkUnplaced(*c);
      c->refilter = true;
      structureDirty_ = true;
    }
  }
}

// ---------------------------------------------------------------------------
// Stepping

void WorldImpl::PreStep(float dt) {
  for (BodyRec* rec : bodyOrder_) {
    if (!rec->inWorld || rec->body == nullptr) continue;
    btRigidBody& rb = *rec->rb;
    Rigidbody& b = *rec->body;
    if (rec->kinematic) {
      if (rec->hasMoveTarget) {
        // Bullet derives the kinematic velocity from the move over the step.
        rb.setWorldTransform(rec->BodyWorldFromObject(rec->movePosition, rec->moveRotation));
        // PostStep writes a kinematic body's pose from these, so it lands exactly on the target.
        rec->objectPosition = rec->movePosition;
        rec->objectRotation = rec->moveRotation;
        rec->hasMoveTarget = false;
      }
      // Forces have no effect on a kinematic body and are thrown away, so they do not build up and
      // act when it becomes dynamic.
      rec->accumulated = false;
      rec->force = rec->torque = rec->acceleration = rec->angularAcceleration = Vector3::zero();
      rec->impulse = rec->angularImpulse = rec->velocityChange = rec->angularVelocityChange = Vector3::zero();
      rec->wasActive = true;
      continue;
    }
    if (rec->hasMoveTarget) {
      rec->hasMoveTarget = false;
      // A dynamic body has no derived velocity, so its target is taken as a jump and written to
      // the Transform at once.
      TeleportBody(*rec, rec->movePosition, rec->moveRotation, true);
    }
    rec->wasActive = rb.isActive();
    // Where ClampContinuousMotion starts its sweep. It is read after the jump above, so the jump
    // itself is not swept.
    rec->stepFrom = rb.getWorldTransform().getOrigin();
    if (!rec->wasActive) {
      rec->approachVelocity = Vector3::zero();
      continue;
    }
    btVector3 v = rb.getLinearVelocity();
    btVector3 w = rb.getAngularVelocity();
    if (rec->accumulated) {
      const float invMass = 1.0f / b.mass();
      // Forces and accelerations act over the step, impulses and velocity changes at once; mass
      // divides only forces and impulses. With mass 2 and dt 0.02, a force of 10 adds 0.1 and an
      // impulse of 10 adds 5.
      v += (ToBt(rec->force) * invMass + ToBt(rec->acceleration)) * dt + ToBt(rec->impulse) * invMass +
           ToBt(rec->velocityChange);
      w += rb.getInvInertiaTensorWorld() * (ToBt(rec->torque) * dt + ToBt(rec->angularImpulse)) +
           ToBt(rec->angularAcceleration) * dt + ToBt(rec->angularVelocityChange);
      rec->accumulated = false;
      rec->force = rec->torque = rec->acceleration = rec->angularAcceleration = Vector3::zero();
      rec->impulse = rec->angularImpulse = rec->velocityChange = rec->angularVelocityChange = Vector3::zero();
    }
    if (b.useGravity()) v += ToBt(gravity) * dt;
    // Drag 1 at dt 0.02 keeps 0.98 of the speed. The lower bound stops a large drag from turning
    // the body round: 100 would give -1 and is held at 0.
    v *= std::max(0.0f, 1.0f - b.drag() * dt);
    w *= std::max(0.0f, 1.0f - b.angularDrag() * dt);
    const float maxW = b.maxAngularVelocity();
    // Scaling the whole vector keeps the axis and cuts only the speed. The limits come after
    // gravity, forces and drag, so the velocity handed to Bullet respects them.
    if (w.length2() > maxW * maxW) w *= maxW / w.length();
    const float maxV = b.maxLinearVelocity();
    if (v.length2() > maxV * maxV) v *= maxV / v.length();
    rb.setLinearVelocity(v);
    rb.setAngularVelocity(w);
    // The velocity before the solver changes it, kept because after the step an impact has already
    // been taken out of it.
    rec->approachVelocity = FromBt(v);
  }
}

// The object poses of the dynamic bodies the step moved, worked out side by
// side: each reads only its own body. A body in a continuous mode is left to
// the write-back, whose sweep may move it first.
void WorldImpl::WorkOutSteppedPoses() {
  const int n = static_cast<int>(bodyOrder_.size());
  // Sized before the jobs start, with one slot for each place in bodyOrder_, so each job writes
  // only its own slots.
  steppedPoses_.resize(bodyOrder_.size());
  auto workOut = [this](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const BodyRec& rec = *bodyOrder_[static_cast<std::size_t>(i)];
      SteppedPose& pose = steppedPoses_[static_cast<std::size_t>(i)];
      const btRigidBody& rb = *rec.rb;
      // A body that was awake before the step or is awake after it may have moved. One that fell
      // asleep during the step still needs its last pose written.
      pose.ready = rec.inWorld && rec.body != nullptr && !rec.kinematic && (rec.wasActive || rb.isActive()) &&
                   rb.getCcdMotionThreshold() <= 0.0f;
      if (pose.ready) rec.ObjectFromBodyWorld(rb.getWorldTransform(), pose.position, pose.rotation);
    }
  };
  // With 64 bodies the loop runs here; from 65 on it is split among the workers, if there are more
  // than one.
  if (Jobs::workerCount() > 1 && n > kBodiesPerPoseJob)
    Jobs::ParallelFor(n, kBodiesPerPoseJob, workOut);
  else
    workOut(0, n);
}

void WorldImpl::PostStep() {
  WorkOutSteppedPoses();
  // As in TeleportBody, the serial may move past our writes only if no foreign write was waiting
  // before them.
  const bool clean = Transform::poseWriteSerial() == poseSerial_;
  for (std::size_t i = 0; i < bodyOrder_.size(); ++i) {
    BodyRec* rec = bodyOrder_[i];
    if (!rec->inWorld || rec->body == nullptr) continue;
    btRigidBody& rb = *rec->rb;
    // Bullet works out a kinematic body's velocity during the step, so it is not known before this
    // point.
    if (rec->kinematic) rec->approachVelocity = FromBt(rb.getLinearVelocity());
    if (rec->wasActive || rb.isActive()) {
      // Comes before the pose is read, since it may pull the body back; that is why such bodies
      // have no pose ready.
      if (!rec->kinematic && rb.getCcdMotionThreshold() > 0.0f) ClampContinuousMotion(*rec);
      Vector3 p;
      Quaternion q;
      if (rec->kinematic) {
        p = rec->objectPosition;
        q = rec->objectRotation;
      } else if (steppedPoses_[i].ready) {
        p = steppedPoses_[i].position;
        q = steppedPoses_[i].rotation;
      } else {
        rec->ObjectFromBodyWorld(rb.getWorldTransform(), p, q);
      }
      // The pose of the step before becomes the start of the interpolation.
      rec->previousPosition = rec->objectPosition;
      rec->previousRotation = rec->objectRotation;
      rec->objectPosition = p;
      rec->objectRotation = q;
      rec->blended = false;
      Transform& t = rec->body->transform();
      t.SetPositionAndRotation(p, q);
      // Storing what the Transform returns keeps the next Sync from taking this write for a move
      // from outside and teleporting the body.
      rec->syncedPosition = t.position();
      rec->syncedRotation = t.rotation();
      rec->syncedVersion = t.worldPoseVersion();
      dynamics->updateSingleAabb(&rb);
    } else {
      // A sleeping body gets equal poses, so interpolation does not go on replaying its last move.
      rec->previousPosition = rec->objectPosition;
      rec->previousRotation = rec->objectRotation;
    }
    UpdateAttachedTriggers(*rec);
  }
  if (clean) poseSerial_ = Transform::poseWriteSerial();
}

// Bullet sweeps only convex bodies, and ours are compounds: a body in a
// continuous mode that moved further than its threshold in the step is
// swept with a sphere of its swept radius from where it started, and stopped
// where that sphere first meets a collider it may touch. The contact then
// forms in the next step.
void WorldImpl::ClampContinuousMotion(BodyRec& rec) {
  btRigidBody& rb = *rec.rb;
  const btVector3 to = rb.getWorldTransform().getOrigin();
  const btVector3 motion = to - rec.stepFrom;
  const float length = motion.length();
  if (length <= rb.getCcdMotionThreshold()) return;
  const Vector3 from = FromBt(rec.stepFrom);
  const Vector3 direction = FromBt(motion / length);
  const float radius = rb.getCcdSweptSphereRadius();
  QueryFilter f;
  f.hitTriggers = false;
  ccdCandidates_.clear();
  queries.GatherCast(from, direction, length, radius, f, ccdCandidates_);
  float best = length;
  for (const ColliderRec* c : ccdCandidates_) {
    // The sweep starts inside the body, so its own colliders would be hit first.
    if (c->body == &rec) continue;
    bool allowed = false;
    // One of the body's solids that may touch the collider is enough to stop the whole body.
    for (const ColliderRec* own : rec.solids) allowed = allowed || PairAllowed(*own, *c);
    if (!allowed) continue;
    LocalHit h;
    // Each cast reaches only as far as the nearest hit so far. A hit at distance 0 means the
    // sphere started in contact and is ignored; otherwise a body resting on something could not
    // move off.
    if (CastShape(*c, c->ShapeWorld(), from, direction, best, radius, h) && h.t > 0.0f && h.t < best) best = h.t;
  }
  if (best >= length) return;
  // The threshold is half the body's smallest size: stop about touching.
  const float stop = std::max(0.0f, best - (rb.getCcdMotionThreshold() - radius));
  btTransform clamped = rb.getWorldTransform();
  // Only the position is cut back along the straight path; the rotation of the step and the
  // velocities stay.
  clamped.setOrigin(rec.stepFrom + motion * (stop / length));
  rb.setWorldTransform(clamped);
  rb.setInterpolationWorldTransform(clamped);
}

void WorldImpl::SimulateStep(float dt) {
  if (!CheckQueryThread()) return;
  CheckChange("a physics step");
  // Before Sync, which carries out the marks made here, so a changed layer counts in this very
  // step.
  CheckLayers();
  Sync();
  // Drives and wheels run before PreStep, which uses up and clears the forces gathered on the
  // bodies.
  joints->ApplyDrives(dt);
  wheels->Step(dt);
  PreStep(dt);
  const std::int64_t simulationStart = Clock::Timestamp();
  // With no substeps allowed Bullet takes exactly one step of length dt and keeps no time over, so
  // the fixed step is decided by the caller.
  dynamics->stepSimulation(dt, 0, dt);
  lastSimulationTicks = Clock::Timestamp() - simulationStart;
  PostStep();
  joints->AfterStep();
  contacts.Gather(*dispatcher, contactOffset);
  ++steps;
}

// Kept apart from SimulateStep, so that callbacks run when the step and its write-backs are
// finished.
void WorldImpl::DispatchContacts() {
  joints->DispatchBreaks();
  contacts.Dispatch();
}

void WorldImpl::BeginFrame() {
  // Interpolated bodies show a blended pose between frames; the fixed steps
  // start from the simulated one.
  const bool clean = Transform::poseWriteSerial() == poseSerial_;
  for (BodyRec* rec : bodyOrder_) {
    if (!rec->blended || rec->body == nullptr) continue;
    rec->blended = false;
    Transform& t = rec->body->transform();
    // If the Transform no longer holds the blended pose we wrote, someone moved it. It is left
    // alone, and the next Sync takes it as a teleport.
    if (!Same(t.position(), rec->syncedPosition) || !Same(t.rotation(), rec->syncedRotation)) continue;
    t.SetPositionAndRotation(rec->objectPosition, rec->objectRotation);
    rec->syncedPosition = t.position();
    rec->syncedRotation = t.rotation();
    rec->syncedVersion = t.worldPoseVersion();
  }
  if (clean) poseSerial_ = Transform::poseWriteSerial();
}

void WorldImpl::AfterFixedSteps() {
  Runtime* runtime = Runtime::CurrentOrNull();
  if (runtime == nullptr) return;
  const TimeState& time = runtime->time();
  // Guards the division by the step length below.
  if (time.fixedStepTicks <= 0) return;
  // How far the frame's time is past the last fixed step. With a step of 20 ms and 5 ms past it,
  // alpha is 0.25 and the body is shown a quarter of the way from its previous pose to the current
  // one.
  const double ahead = static_cast<double>(time.timeTicks - time.fixedTimeTicks);
  const float alpha =
      static_cast<float>(std::clamp(ahead / static_cast<double>(time.fixedStepTicks), 0.0, 1.0));
  const float seconds = static_cast<float>(std::max(0.0, ahead) / static_cast<double>(kTicksPerSecond));
  const bool clean = Transform::poseWriteSerial() == poseSerial_;
  for (BodyRec* rec : bodyOrder_) {
    if (!rec->inWorld || rec->body == nullptr || rec->kinematic) continue;
    const RigidbodyInterpolation mode = rec->body->interpolation();
    if (mode == RigidbodyInterpolation::None) continue;
    Vector3 p;
    Quaternion q;
    if (mode == RigidbodyInterpolation::Interpolate) {
      p = Vector3::LerpUnclamped(rec->previousPosition, rec->objectPosition, alpha);
      q = Quaternion::Slerp(rec->previousRotation, rec->objectRotation, alpha);
    } else {
      const btVector3 w = rec->rb->getAngularVelocity();
      // Extrapolation goes on from the current pose at the present velocity, so it runs ahead of
      // the simulation and can briefly show a body past a surface it is about to hit.
      p = rec->objectPosition + FromBt(rec->rb->getLinearVelocity()) * seconds;
      const float angle = w.length() * seconds;
      // A body that does not spin has no axis to turn about, so its rotation is taken as it is.
      q = angle > 0.0f ? Quaternion::AngleAxis(angle * Mathf::Rad2Deg, FromBt(w)) * rec->objectRotation
                       : rec->objectRotation;
    }
    Transform& t = rec->body->transform();
    // A pose written from outside since the last write-back wins over the blended one.
    if (!Same(t.position(), rec->syncedPosition) || !Same(t.rotation(), rec->syncedRotation)) continue;
    t.SetPositionAndRotation(p, q);
    rec->syncedPosition = t.position();
    rec->syncedRotation = t.rotation();
    rec->syncedVersion = t.worldPoseVersion();
    // Tells BeginFrame to put the simulated pose back before the next steps.
    rec->blended = true;
  }
  if (clean) poseSerial_ = Transform::poseWriteSerial();
}

}  // namespace detail

// ---------------------------------------------------------------------------
// The service

namespace {
// The last world looked up and the runtime it belongs to. They count only together: a different
// current runtime makes the pair stale.
PhysicsWorld* g_cachedWorld = nullptr;
Runtime* g_cachedRuntime = nullptr;
}  // namespace

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<detail::WorldImpl>(*this)) {}

PhysicsWorld::~PhysicsWorld() {
  // Without this, Current would go on returning the destroyed world for as long as the same
  // runtime is in use.
  if (g_cachedWorld == this) {
    g_cachedWorld = nullptr;
    g_cachedRuntime = nullptr;
  }
}

PhysicsWorld& PhysicsWorld::Current() {
  Runtime& runtime = Runtime::Current();
  if (g_cachedRuntime == &runtime && g_cachedWorld != nullptr) return *g_cachedWorld;
  PhysicsWorld* world = runtime.GetService<PhysicsWorld>();
  // The first call in a runtime creates its world, while CurrentOrNull just looks for one and
  // leaves the cache as it is.
  if (world == nullptr) world = &runtime.AddService<PhysicsWorld>();
  g_cachedRuntime = &runtime;
  g_cachedWorld = world;
  return *world;
}

PhysicsWorld* PhysicsWorld::CurrentOrNull() {
  Runtime* runtime = Runtime::CurrentOrNull();
  if (runtime == nullptr) return nullptr;
  if (g_cachedRuntime == runtime && g_cachedWorld != nullptr) return g_cachedWorld;
  return runtime->GetService<PhysicsWorld>();
}

void PhysicsWorld::BeginFrame() { impl_->BeginFrame(); }
void PhysicsWorld::SimulateStep(float step) {
  // The time runs from here to AfterSimulateStep, so lastStepMilliseconds_ includes the contact
  // callbacks, and the two must be called in turn.
  stepStartTicks_ = Clock::Timestamp();
  impl_->SimulateStep(step);
}
void PhysicsWorld::AfterSimulateStep() {
  impl_->DispatchContacts();
  lastStepMilliseconds_ = Clock::SecondsBetween(stepStartTicks_, Clock::Timestamp()) * 1000.0;
}
void PhysicsWorld::AfterFixedSteps() { impl_->AfterFixedSteps(); }
int PhysicsWorld::bodyCount() const { return impl_->bodies; }
int PhysicsWorld::colliderCount() const { return impl_->colliders; }
std::size_t PhysicsWorld::lastSyncVisited() const { return impl_->lastSyncVisited(); }
std::uint64_t PhysicsWorld::stepCount() const { return impl_->steps; }
double PhysicsWorld::lastSimulationMilliseconds() const {
  // The stored value is already a length of time in ticks, so it is measured from 0. It covers
  // Bullet's own step alone, without sync, write-back or callbacks.
  return Clock::SecondsBetween(0, impl_->lastSimulationTicks) * 1000.0;
}

}  // namespace platform
