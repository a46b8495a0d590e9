// Queries: candidates from Bullet's broadphase trees (with our own traversal
// stack, main thread), then exact shape tests of our own (any thread).
#include <algorithm>
#include <cmath>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/cast_commands.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/detail/world_impl.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/physics_world.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/game_object.h"

namespace platform {

namespace detail {

namespace {

// The transform must be a pure rotation plus an offset, because invXform undoes the basis with its
// transpose. Lengths therefore stay the same, and a distance measured in the shape's frame is also
// the world distance.
Vector3 ToLocalPoint(const btTransform& xf, const Vector3& p) { return FromBt(xf.invXform(ToBt(p))); }
// A direction takes the rotation only; adding the origin's offset would bend it. The transpose is
// the inverse because the basis is a rotation.
Vector3 ToLocalDirection(const btTransform& xf, const Vector3& d) {
  return FromBt(xf.getBasis().transpose() * ToBt(d));
}
Vector3 ToWorldPoint(const btTransform& xf, const Vector3& p) { return FromBt(xf * ToBt(p)); }
Vector3 ToWorldDirection(const btTransform& xf, const Vector3& d) { return FromBt(xf.getBasis() * ToBt(d)); }

// Triangle callbacks over a mesh's BVH.
struct TriangleVisitor : btNodeOverlapCallback {
  explicit TriangleVisitor(const MeshGeometry& m) : mesh(m) {}
  // The index list holds three vertex indices per triangle, so triangle 5 reads entries 15, 16 and
  // 17.
  void Corners(int triangle, Vector3& a, Vector3& b, Vector3& c) const {
    const std::size_t t = static_cast<std::size_t>(triangle) * 3;
    a = mesh.vertices[static_cast<std::size_t>(mesh.indices[t])];
    b = mesh.vertices[static_cast<std::size_t>(mesh.indices[t + 1])];
    c = mesh.vertices[static_cast<std::size_t>(mesh.indices[t + 2])];
  }
  const MeshGeometry& mesh;
};

// A ray (radius 0) or sphere cast over the triangles, front faces only. The
// triangles come four at a time, from a list or the tree's walk: the lanes the
// wide test shows missing (with the nearest hit so far as the reach, and so
// for any nearer one) are skipped, the rest take the single test one by one,
// in the order they came, so the answer is the one-by-one answer.
struct CastMesh final : TriangleVisitor {
  using TriangleVisitor::TriangleVisitor;
  // Up to three triangles can still be waiting when the tree's walk ends, so whoever starts a walk
  // must call Flush before reading found or hit.
  void processNode(int, int triangle) override {
    pending[pendingCount++] = triangle;
    if (pendingCount == 4) Flush();
  }
  // Ten listed triangles go as groups of 4, 4 and 2. The pending queue is not used here, so a
  // later Flush finds nothing to do.
  void Listed(const TriangleList& list) {
    for (int first = 0; first < list.count; first += 4) Group(list.indices + first, std::min(4, list.count - first));
  }
  // Tests the triangles the tree's walk left waiting.
  void Flush() {
    if (pendingCount > 0) Group(pending, pendingCount);
    pendingCount = 0;
  }
  // Up to four triangles. A ray's single test costs about what the wide one
  // does, so a ray's short group (a wheel's ground ray meets one or two
  // triangles) goes one by one; a sphere's repeats its last triangle, the
  // wide test still sparing most of the single sweeps.
  void Group(const int* triangles, int count) {
    // The corners are laid out by lane, with a[k], b[k] and c[k] belonging to triangle k, as the
    // wide tests take them. The one-by-one path reuses lane 0.
    Vector3 a[4], b[4], c[4];
    if (radius <= 0.0f && count < 4) {
      for (int k = 0; k < count; ++k) {
        Corners(triangles[k], a[0], b[0], c[0]);
        Test(triangles[k], a[0], b[0], c[0]);
      }
      return;
    }
    // Lanes past the end repeat the last triangle, so two triangles fill the lanes as 0, 1, 1, 1.
    // The loop below looks only at the first count lanes, so a repeated triangle is never tested
    // twice.
    for (int k = 0; k < 4; ++k) Corners(triangles[std::min(k, count - 1)], a[k], b[k], c[k]);
    const unsigned misses = radius > 0.0f
                                ? geom::SweepSphereTriangleMisses4(origin, direction, best, radius, a, b, c, true)
                                : geom::RayTriangleMisses4(origin, direction, best, a, b, c);
    for (int k = 0; k < count; ++k)
      if ((misses & (1u << k)) == 0) Test(triangles[k], a[k], b[k], c[k]);
  }
  // A later triangle replaces the hit only when it is strictly nearer, so of two equally near
  // triangles the first one tested wins. The found check lets a first hit exactly at the full
  // reach count, where h.t equals best.
  void Test(int triangle, const Vector3& a, const Vector3& b, const Vector3& c) {
    LocalHit h;
    const bool touched = radius > 0.0f ? geom::SweepSphereTriangle(origin, direction, best, radius, a, b, c, true, h)
                                       : geom::RayTriangle(origin, direction, best, a, b, c, h);
    if (touched && (!found || h.t < best)) {
      best = h.t;
      hit = h;
      hit.triangle = triangle;
      found = true;
    }
  }
  Vector3 origin, direction;
  float radius = 0.0f;
  // Doubles as the reach: the caller sets it to the cast's full distance before the walk, and each
  // accepted hit shortens it for the triangles that follow.
  float best = 0.0f;
  LocalHit hit;
  bool found = false;
  int pending[4] = {};
  int pendingCount = 0;
};

// Answers whether a sphere, given in the mesh's frame, meets any triangle. Bullet's walk has no
// early way out, so after the first overlap the remaining leaves are still reported and just
// return at once.
struct SphereMesh final : TriangleVisitor {
  using TriangleVisitor::TriangleVisitor;
  void processNode(int, int triangle) override {
    if (found) return;
    Vector3 a, b, c;
    Corners(triangle, a, b, c);
    found = geom::SphereOverlapsTriangle(center, radius, a, b, c);
  }
  Vector3 center;
  float radius = 0.0f;
  bool found = false;
};

// The same yes or no test for an oriented box, whose centre and axes must already be in the mesh's
// frame.
struct BoxMesh final : TriangleVisitor {
  using TriangleVisitor::TriangleVisitor;
  void processNode(int, int triangle) override {
    if (found) return;
    Vector3 a, b, c;
    Corners(triangle, a, b, c);
    found = geom::BoxOverlapsTriangle(box, a, b, c);
  }
  OrientedBox box;
  bool found = false;
};

// Null when the collider has no mesh geometry or the mesh has no Bullet shape. The cast and
// overlap tests take null as no contact.
const btOptimizedBvh* BvhOf(const ColliderRec& rec) {
  return rec.geom.mesh && rec.geom.mesh->shape ? rec.geom.mesh->shape->getOptimizedBvh() : nullptr;
}

// Inserts a hit into results sorted by (distance, collider creation), keeping
// at most `capacity`; returns the new count.
int InsertHit(RaycastHit* results, int count, int capacity, const RaycastHit& hit, std::uint64_t serial,
              std::uint64_t* serials) {
  // Walks back from the end past every entry that sorts after the new hit. With distances 2, 5, 9,
  // a capacity of 3 and a new hit at 4, it stops at slot 1, 5 moves to slot 2, 9 drops off and the
  // count stays 3.
  int at = count;
  while (at > 0 && (results[at - 1].distance > hit.distance ||
                    (results[at - 1].distance == hit.distance && serials[at - 1] > serial)))
    --at;
  // The hit sorts behind a full list. This also covers a capacity of zero, where nothing may be
  // written.
  if (at >= capacity) return count;
  // The slot the shift ends in: the first free one while there is room, otherwise the last one,
  // whose entry is overwritten. The serials move in step with the results because later ties are
  // settled by them.
  const int last = count < capacity ? count : capacity - 1;
  for (int k = last; k > at; --k) {
    results[k] = results[k - 1];
    serials[k] = serials[k - 1];
  }
  results[at] = hit;
  serials[at] = serial;
  return count < capacity ? count + 1 : count;
}

// A collider's cast hit as a query answers it.
RaycastHit HitOf(const LocalHit& h, const ColliderRec& rec) {
  RaycastHit hit;
  hit.point = h.point;
  hit.normal = h.normal;
  hit.distance = h.t;
  hit.triangleIndex = h.triangle;
  hit.colliderId = rec.id;
  return hit;
}

// Collects the leaves a query volume touches.
struct LeafCollector final : btDbvt::ICollide {
  // Keeps references to the engine, the filter and the output list, so all three must outlive the
  // walk. Records are appended; the list is not cleared here.
  LeafCollector(QueryEngine& e, const QueryFilter& f, std::vector<const ColliderRec*>& o,
                bool (*accept)(QueryEngine&, const ColliderRec&, const QueryFilter&))
      : engine(e), filter(f), out(o), acceptFn(accept) {}
  void Process(const btDbvtNode* leaf) override {
    const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // The user index tells what the user pointer holds: 1 is a single collider record, 2 a body
    // record. Whoever creates collision objects has to keep the two in step, since the casts below
    // rely on it.
    if (object->getUserIndex() == 1) {
      const auto* rec = static_cast<const ColliderRec*>(object->getUserPointer());
      if (acceptFn(engine, *rec, filter)) out.push_back(rec);
    } else if (object->getUserIndex() == 2) {
      const auto* body = static_cast<const BodyRec*>(object->getUserPointer());
      // One leaf stands for the whole body, so each of its solids that passes the filter becomes a
      // candidate, even if the query touches only one of them. The exact shape test sorts them out
      // later.
      for (const ColliderRec* rec : body->solids)
        if (acceptFn(engine, *rec, filter)) out.push_back(rec);
    }
  }
  QueryEngine& engine;
  const QueryFilter& filter;
  std::vector<const ColliderRec*>& out;
  bool (*acceptFn)(QueryEngine&, const ColliderRec&, const QueryFilter&);
};

// The broad phase's ray walk: btDbvt::rayTestInternal's test of each node in
// its order (so the same leaves are reported in the same order), which also
// asks the memory for both children of a node that passes as it keeps them
// for later. In a tree of hundreds of leaves the lower nodes are cold, and
// the walk would otherwise wait for each child's volume in turn.
void RayWalk(const btDbvtNode* root, const btVector3& from, const btVector3& inverse, unsigned int signs[3],
             btScalar lambda, const btVector3& aabbMin, const btVector3& aabbMax,
             btAlignedObjectArray<const btDbvtNode*>& stack, btDbvt::ICollide& visit) {
  if (root == nullptr) return;
  // The stack belongs to the caller and keeps its size between walks, so this normally allocates
  // only the first time.
  if (stack.size() < btDbvt::DOUBLE_STACKSIZE) stack.resize(btDbvt::DOUBLE_STACKSIZE);
  int depth = 1;
  stack[0] = root;
  do {
    const btDbvtNode* node = stack[--depth];
    // Growing the node by the swept box lets the sweep be tested as a thin ray. With a radius of
    // 0.5, a node spanning 2 to 3 on an axis is tested as 1.5 to 3.5.
    const btVector3 bounds[2] = {node->volume.Mins() - aabbMax, node->volume.Maxs() - aabbMin};
    btScalar tmin = 1.0f;
    // In a do-while loop, continue jumps to the depth check at the bottom, so a rejected node
    // simply leads to the next one on the stack, or ends the walk if none is left.
    if (!btRayAabb2(from, inverse, signs, bounds, tmin, 0.0f, lambda)) continue;
    if (node->isleaf()) {
      visit.Process(node);
      continue;
    }
    // Makes room for both children before either is pushed, so the writes below stay within the
    // stack however deep the tree is.
    if (depth + 2 > stack.size()) stack.resize(stack.size() * 2);
    for (const btDbvtNode* child : node->childs) {
      __builtin_prefetch(child);
      // A node can straddle two cache lines, so its last byte is asked for as well as its first.
      __builtin_prefetch(reinterpret_cast<const char*>(child) + sizeof(btDbvtNode) - 1);
      stack[depth++] = child;
    }
  } while (depth > 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shape tests

bool CastShape(const ColliderRec& rec, const btTransform& xf, const Vector3& origin, const Vector3& direction,
               float distance, float radius, LocalHit& hit, const TriangleList* castTriangles,
               const TriangleList* overlapTriangles) {
  // The direction must have unit length, since h.t is used as a distance along it. The triangle
  // lists, when given, replace the mesh tree's walks and must hold, in tree order, the leaves
  // those walks would report; other shape kinds ignore them. The hit is written only when the
  // result is true.
  const ShapeGeometry& g = rec.geom;
  // A sweep that already touches the shape at its start has no single contact point, so it answers
  // with distance 0, a zero point, a normal facing back along the cast and no triangle. Rays skip
  // this and leave a start inside the shape to the ray test of its kind.
  if (radius > 0.0f && SphereOverlapsShape(rec, xf, origin, radius, overlapTriangles)) {
    hit.t = 0.0f;
    hit.point = Vector3::zero();
    hit.normal = -direction;
    hit.triangle = -1;
    return true;
  }
  // From here on everything is in the shape's own frame, where boxes and spheres are centred on
  // the origin and the capsule's segment is fixed.
  const Vector3 o = ToLocalPoint(xf, origin);
  const Vector3 d = ToLocalDirection(xf, direction);
  LocalHit h;
  bool found = false;
  switch (g.kind) {
    case ShapeKind::Box:
      found = radius > 0.0f ? geom::SweepSphereBox(o, d, distance, radius, g.halfExtents, h)
                            : geom::RayBox(o, d, distance, g.halfExtents, h);
      break;
    case ShapeKind::Sphere:
      found = radius > 0.0f ? geom::SweepSphereSphere(o, d, distance, radius, g.radius, h)
                            : geom::RaySphere(o, d, distance, Vector3::zero(), g.radius, h);
      break;
    case ShapeKind::Capsule:
      found = radius > 0.0f ? geom::SweepSphereCapsule(o, d, distance, radius, g.SegmentA(), g.SegmentB(), g.radius, h)
                            : geom::RayCapsule(o, d, distance, g.SegmentA(), g.SegmentB(), g.radius, h);
      break;
    case ShapeKind::Hull:
      found = radius > 0.0f ? geom::SweepSphereHull(o, d, distance, radius, *g.hull, h)
                            : geom::RayHull(o, d, distance, *g.hull, h);
      break;
    case ShapeKind::Mesh: {
      const btOptimizedBvh* bvh = BvhOf(rec);
      if (bvh == nullptr) break;
      CastMesh visit(*g.mesh);
      visit.origin = o;
      visit.direction = d;
      visit.radius = radius;
      // The cast's length is the first reach. Each triangle hit then shortens it, so farther
      // triangles fail their tests early.
      visit.best = distance;
      const btVector3 from = ToBt(o);
      const btVector3 to = ToBt(o + d * distance);
      // The given list already went through the same leaf tests as the tree's walk, so both
      // branches feed the visitor the same triangles in the same order.
      if (castTriangles != nullptr)
        visit.Listed(*castTriangles);
      else if (radius > 0.0f)
        bvh->reportBoxCastOverlappingNodex(&visit, from, to, btVector3(-radius, -radius, -radius),
                                           btVector3(radius, radius, radius));
      else
        bvh->reportRayOverlappingNodex(&visit, from, to);
      // The walk hands over triangles in fours. Without this the last one to three would never be
      // tested and a hit on them would be lost.
      visit.Flush();
      found = visit.found;
      h = visit.hit;
      break;
    }
    case ShapeKind::None: break;
  }
  if (!found) return false;
  hit.t = h.t;
  // The point takes the full transform and the normal only the rotation. The distance needs no
  // conversion because the transform does not scale.
  hit.point = ToWorldPoint(xf, h.point);
  hit.normal = ToWorldDirection(xf, h.normal);
  hit.triangle = h.triangle;
  return true;
}

// Exact touching counts as overlap for the sphere and capsule cases here. A triangle list, if
// given, takes the place of the mesh tree's box query and matters only for meshes.
bool SphereOverlapsShape(const ColliderRec& rec, const btTransform& xf, const Vector3& center, float radius,
                         const TriangleList* triangles) {
  const ShapeGeometry& g = rec.geom;
  const Vector3 c = ToLocalPoint(xf, center);
  switch (g.kind) {
    case ShapeKind::Box: return geom::SphereOverlapsBox(c, radius, g.halfExtents);
    // Squared lengths avoid the square root. Radii 0.5 and 1 with centres 1.5 apart give 2.25 <=
    // 2.25, so the two touch.
    case ShapeKind::Sphere: return c.sqrMagnitude() <= (radius + g.radius) * (radius + g.radius);
    case ShapeKind::Capsule: {
      const float r = radius + g.radius;
      return (geom::ClosestPointOnSegment(c, g.SegmentA(), g.SegmentB()) - c).sqrMagnitude() <= r * r;
    }
    case ShapeKind::Hull: return geom::SphereOverlapsHull(c, radius, *g.hull);
    case ShapeKind::Mesh: {
      const btOptimizedBvh* bvh = BvhOf(rec);
      if (bvh == nullptr) return false;
      SphereMesh visit(*g.mesh);
      visit.center = c;
      visit.radius = radius;
      if (triangles != nullptr) {
        // The visitor is called directly, as the tree's walk would call it; the part argument is
        // unused, hence the 0. Unlike the walk, this loop can stop at the first overlap.
        for (int t = 0; t < triangles->count && !visit.found; ++t) visit.processNode(0, triangles->indices[t]);
        return visit.found;
      }
      // The tree is asked with the cube around the sphere, which may also bring triangles near its
      // corners. The visitor's exact test rejects those.
      bvh->reportAabbOverlappingNodex(&visit, ToBt(c - Vector3(radius, radius, radius)),
                                      ToBt(c + Vector3(radius, radius, radius)));
      return visit.found;
    }
    case ShapeKind::None: return false;
  }
  return false;
}

// Moves the query box into the shape's frame. For spheres and capsules the roles are then swapped:
// their points are moved into the box's frame, where the box is axis-aligned and centred on the
// origin, so the plain box tests can be used.
bool BoxOverlapsShape(const ColliderRec& rec, const btTransform& xf, const Vector3& center,
                      const Vector3& halfExtents, const Quaternion& orientation) {
  const ShapeGeometry& g = rec.geom;
  OrientedBox box;
  box.center = ToLocalPoint(xf, center);
  box.halfExtents = halfExtents;
  box.axis[0] = ToLocalDirection(xf, orientation * Vector3::right());
  box.axis[1] = ToLocalDirection(xf, orientation * Vector3::up());
  box.axis[2] = ToLocalDirection(xf, orientation * Vector3::forward());
  // A point of the shape frame seen from the box.
  auto inBox = [&box](const Vector3& p) {
    // The dot products with the three unit axes are the coordinates of the point in the box's
    // frame.
    const Vector3 q = p - box.center;
    return Vector3(Vector3::Dot(q, box.axis[0]), Vector3::Dot(q, box.axis[1]), Vector3::Dot(q, box.axis[2]));
  };
  switch (g.kind) {
    case ShapeKind::Box: return geom::BoxOverlapsBox(g.halfExtents, box);
    case ShapeKind::Sphere: return geom::SphereOverlapsBox(inBox(Vector3::zero()), g.radius, halfExtents);
    case ShapeKind::Capsule:
      return geom::BoxOverlapsCapsule(halfExtents, inBox(g.SegmentA()), inBox(g.SegmentB()), g.radius);
    case ShapeKind::Hull: return geom::BoxOverlapsHull(box, *g.hull);
    case ShapeKind::Mesh: {
      const btOptimizedBvh* bvh = BvhOf(rec);
      if (bvh == nullptr) return false;
      // Half size of the axis-aligned box around the turned one, the sum of each axis' absolute
      // components times its half extent. A box with half extents of 1 turned 45 degrees about z
      // reaches 0.707 + 0.707, about 1.414, along x and y.
      Vector3 reach;
      for (int i = 0; i < 3; ++i)
        reach += Vector3(std::fabs(box.axis[i].x), std::fabs(box.axis[i].y), std::fabs(box.axis[i].z)) *
                 halfExtents[i];
      BoxMesh visit(*g.mesh);
      visit.box = box;
      bvh->reportAabbOverlappingNodex(&visit, ToBt(box.center - reach), ToBt(box.center + reach));
      return visit.found;
    }
    case ShapeKind::None: return false;
  }
  return false;
}

// Returns false for meshes and for colliders with no shape, leaving out untouched. For the other
// kinds, a point inside the shape comes back as given rather than being pushed to the surface.
bool ClosestPointOnShape(const ColliderRec& rec, const btTransform& xf, const Vector3& p, Vector3& out) {
  const ShapeGeometry& g = rec.geom;
  const Vector3 c = ToLocalPoint(xf, p);
  Vector3 q;
  switch (g.kind) {
    case ShapeKind::Box: q = geom::ClosestPointOnBox(c, g.halfExtents); break;
    case ShapeKind::Sphere: {
      const float l2 = c.sqrMagnitude();
      // Returning here also keeps the division below away from zero: past this check l2 is greater
      // than the squared radius, so its root is positive. A point 4 away from a sphere of radius 2
      // is then scaled by 0.5.
      if (l2 <= g.radius * g.radius) {
        out = p;
        return true;
      }
      q = c * (g.radius / std::sqrt(l2));
      break;
    }
    case ShapeKind::Capsule: {
      // The closest surface point lies on the line from the nearest point of the segment towards
      // c, one radius out. This covers the caps and the side with the same formula.
      const Vector3 s = geom::ClosestPointOnSegment(c, g.SegmentA(), g.SegmentB());
      const Vector3 d = c - s;
      const float l2 = d.sqrMagnitude();
      if (l2 <= g.radius * g.radius) {
        out = p;
        return true;
      }
      q = s + d * (g.radius / std::sqrt(l2));
      break;
    }
    case ShapeKind::Hull: q = geom::ClosestPointOnHull(c, *g.hull); break;
    case ShapeKind::Mesh:
    case ShapeKind::None: return false;
  }
  // A point inside gives itself back exactly.
  out = q.Equals(c) ? p : ToWorldPoint(xf, q);
  return true;
}

// World bounds of a shape at the given pose. Box, sphere and capsule are symmetric about the
// frame's origin, so a half size around the origin is enough; hulls and meshes need not be centred
// and get their corners directly.
void ShapeBounds(const ColliderRec& rec, const btTransform& xf, btVector3& lo, btVector3& hi) {
  const ShapeGeometry& g = rec.geom;
  const btMatrix3x3& r = xf.getBasis();
  const btMatrix3x3 a = r.absolute();
  // The absolute rotation matrix times the half extents gives the half size of the turned box
  // along each world axis, the same sum BoxOverlapsShape builds by hand.
  btVector3 reach(0, 0, 0);
  switch (g.kind) {
    case ShapeKind::Box: reach = a * ToBt(g.halfExtents); break;
    case ShapeKind::Sphere: reach = btVector3(g.radius, g.radius, g.radius); break;
    case ShapeKind::Capsule:
      // Uses one end of the segment only, which relies on the segment being centred on the frame's
      // origin with SegmentB on the positive side. The radius is added after the rotation because
      // a sphere looks the same from every side.
      reach = a * ToBt(g.SegmentB()) + btVector3(g.radius, g.radius, g.radius);
      break;
    case ShapeKind::Hull: {
      // Starts both corners from a real vertex, so the hull must have at least one. Starting from
      // zero would wrongly stretch the bounds to the world origin.
      lo = hi = xf * ToBt(g.hull->vertices.front());
      for (const Vector3& v : g.hull->vertices) {
        const btVector3 w = xf * ToBt(v);
        lo.setMin(w);
        hi.setMax(w);
      }
      return;
    }
    case ShapeKind::Mesh:
    case ShapeKind::None: rec.shape->getAabb(xf, lo, hi); return;
  }
  lo = xf.getOrigin() - reach;
  hi = xf.getOrigin() + reach;
}

// ---------------------------------------------------------------------------
// Candidates

bool QueryEngine::Accept(const ColliderRec& rec, const QueryFilter& filter) const { return Accepts(rec, filter); }

// Shared by single queries and group sweeps, so both follow the same rules. The checks that need
// only the record come first, before those that follow the pointer to the collider and its object.
// For a layer test, layer 3 is bit 8 of the mask.
bool Accepts(const ColliderRec& rec, const QueryFilter& filter) {
  if (!rec.Queryable()) return false;
  if (rec.trigger && !filter.hitTriggers) return false;
  // A mask of every layer takes any object's layer (always 0..31) without
  // reaching for the object.
  if (filter.layerMask != -1 && (filter.layerMask & (1 << rec.collider->gameObject().layer())) == 0) return false;
  // The collider's own mask, read as it is now, like its object's layer.
  return filter.forLayer < 0 || !rec.collider->excludeLayers().Contains(filter.forLayer);
}

// Appends each accepted collider whose broad phase bounds the swept sphere meets within the
// distance. The direction must be of unit length for the distance to act as the ray's limit. Uses
// the engine's own stack, so two gathers on one engine must not overlap in time.
void QueryEngine::GatherCast(const Vector3& origin, const Vector3& direction, float distance, float radius,
                             const QueryFilter& filter, std::vector<const ColliderRec*>& out) {
  auto accept = [](QueryEngine& e, const ColliderRec& r, const QueryFilter& f) { return e.Accept(r, f); };
  LeafCollector collector(*this, filter, out, accept);
  const btVector3 from = ToBt(origin);
  const btVector3 dir = ToBt(direction);
  btVector3 inverse;
  // A zero component gets a very large number instead of a division by zero, whose infinity could
  // turn into NaN when multiplied by a zero offset in the slab test.
  for (int i = 0; i < 3; ++i) inverse[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
  // For each axis the sign tells the slab test which of the two bounds the ray meets first.
  unsigned int signs[3] = {inverse[0] < 0.0f, inverse[1] < 0.0f, inverse[2] < 0.0f};
  const btVector3 grow(radius, radius, radius);
  // The broad phase keeps its proxies in more than one tree, and an object sits in just one of
  // them, so all of them have to be walked.
  for (const btDbvt& tree : world_.broadphase->m_sets)
    RayWalk(tree.m_root, from, inverse, signs, distance, -grow, grow, stack_, collector);
}

// Appends the accepted colliders whose broad phase bounds meet the box, in tree order. The order
// depends on how the tree was built, so callers that need a stable answer sort afterwards.
void QueryEngine::GatherBox(const btVector3& lo, const btVector3& hi, const QueryFilter& filter,
                            std::vector<const ColliderRec*>& out) {
  auto accept = [](QueryEngine& e, const ColliderRec& r, const QueryFilter& f) { return e.Accept(r, f); };
  LeafCollector collector(*this, filter, out, accept);
  const btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
  for (btDbvt& tree : world_.broadphase->m_sets) tree.collideTVNoStackAlloc(tree.m_root, volume, stack_, collector);
}

// Works only from its arguments and its own locals, with no engine state. Every candidate is
// tested over the full distance, and equal distances are settled by creation serial, so the order
// of the candidates does not change the result.
int QueryEngine::Cast(const ColliderRec* const* candidates, std::size_t count, const Vector3& origin,
                      const Vector3& direction, float distance, float radius, RaycastHit* results, int capacity) {
  std::uint64_t serials[Physics::kMaxQueryHits];
  // The serials array has room for kMaxQueryHits entries and is indexed like the results, so the
  // capacity must not go beyond that.
  capacity = std::min(capacity, Physics::kMaxQueryHits);
  int found = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const ColliderRec& rec = *candidates[i];
    LocalHit h;
    if (!CastShape(rec, rec.ShapeWorld(), origin, direction, distance, radius, h)) continue;
    found = InsertHit(results, found, capacity, HitOf(h, rec), rec.serial, serials);
  }
  return found;
}

namespace {

// The tree tests of one sweep, made exactly as the single cast's tree walks
// make them: the broad phase's ray test of a leaf volume, a mesh tree's
// box-cast test of a leaf (quantized box, then ray against the leaf's box)
// and its box test for the overlap at the start. Each walk reports a leaf
// exactly when the leaf's own test passes (a parent's box holds its
// children's), in tree order, so filtering a superset of leaves, kept in tree
// order, by these tests gives each sweep the very leaves its own walk would.
struct SweepTests {
  // Keeps a pointer to the sweep, which must stay alive as long as the tests. Must run before
  // BroadLeaf and InMesh, which read what is worked out here.
  void Set(const GroupSweep& s) {
    sweep = &s;
    from = ToBt(s.origin);
    const btVector3 dir = ToBt(s.direction);
    to = from + dir * s.reach;
    for (int i = 0; i < 3; ++i) {
      inverse[i] = dir[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / dir[i];
      signs[i] = inverse[i] < 0.0f;
    }
    grow = btVector3(s.radius, s.radius, s.radius);
  }

  // The same grown-box ray test as RayWalk, applied to one leaf. Both must stay alike, or a group
  // sweep could see other colliders than a single cast.
  bool BroadLeaf(const btDbvtNode& leaf) const {
    btVector3 bounds[2] = {leaf.volume.Mins() - grow, leaf.volume.Maxs() + grow};
    btScalar tmin = 1.0f;
    return btRayAabb2(from, inverse, signs, bounds, tmin, 0.0f, sweep->reach);
  }

  // The mesh tree's query boxes in the mesh frame `xf`.
  void InMesh(const btOptimizedBvh& bvh, const btTransform& xf) {
    // Must run for each mesh before CastLeaf and OverlapLeaf, whose boxes it overwrites with those
    // for the given frame and tree.
    const Vector3 o = ToLocalPoint(xf, sweep->origin);
    const Vector3 d = ToLocalDirection(xf, sweep->direction);
    localFrom = ToBt(o);
    localTo = ToBt(o + d * sweep->reach);
    const btVector3 box = sweep->radius > 0.0f ? grow : btVector3(0, 0, 0);
    localDirection = localTo - localFrom;
    localDirection.safeNormalize();
    // The length of the sweep, taken while localDirection is still a unit vector. The loop below
    // replaces that vector with its inverse, so the order matters.
    lambda = localDirection.dot(localTo - localFrom);
    for (int i = 0; i < 3; ++i) {
      localDirection[i] = localDirection[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : 1.0f / localDirection[i];
      localSigns[i] = localDirection[i] < 0.0f;
    }
    castLo = localFrom;
    castHi = localFrom;
    castLo.setMin(localTo);
    castHi.setMax(localTo);
    castLo -= box;
    castHi += box;
    // The last argument picks the rounding: 0 moves the low corner down and 1 the high corner up.
    // The quantized box therefore always holds the real one, and no leaf is lost to rounding.
    bvh.quantizeWithClamp(castQuantized[0], castLo, 0);
    bvh.quantizeWithClamp(castQuantized[1], castHi, 1);
    const Vector3 r(sweep->radius, sweep->radius, sweep->radius);
    overlapLo = ToBt(o - r);
    overlapHi = ToBt(o + r);
    bvh.quantizeWithClamp(overlapQuantized[0], overlapLo, 0);
    bvh.quantizeWithClamp(overlapQuantized[1], overlapHi, 1);
    castBox = box;
  }

  // The cheap integer box test comes first and rejects most distant leaves; the ray test then
  // drops those that lie within the sweep's box but off its path.
  bool CastLeaf(const btOptimizedBvh& bvh, const btQuantizedBvhNode& leaf) const {
    if (!testQuantizedAabbAgainstQuantizedAabb(castQuantized[0], castQuantized[1], leaf.m_quantizedAabbMin,
                                               leaf.m_quantizedAabbMax))
      return false;
    btVector3 bounds[2] = {bvh.unQuantize(leaf.m_quantizedAabbMin) - castBox,
                           bvh.unQuantize(leaf.m_quantizedAabbMax) + castBox};
    btScalar param = 1.0f;
    return btRayAabb2(localFrom, localDirection, localSigns, bounds, param, 0.0f, lambda);
  }

  bool OverlapLeaf(const btQuantizedBvhNode& leaf) const {
    return testQuantizedAabbAgainstQuantizedAabb(overlapQuantized[0], overlapQuantized[1], leaf.m_quantizedAabbMin,
                                                 leaf.m_quantizedAabbMax);
  }

  const GroupSweep* sweep = nullptr;
  btVector3 from, to, inverse, grow;
  unsigned int signs[3];
  // These hold the mesh frame values of the last InMesh call and mean nothing for another
  // collider.
  btVector3 localFrom, localTo, localDirection, castLo, castHi, castBox, overlapLo, overlapHi;
  unsigned int localSigns[3];
  btScalar lambda = 0.0f;
  unsigned short castQuantized[2][3];
  unsigned short overlapQuantized[2][3];
};

// How far a group's cached box reaches past the box its casts covered, in the
// mesh's frame (m): about a step's travel at road speeds, so a driving wheel
// gathers its mesh leaves again every few steps, not every step.
constexpr float kGroupCacheMargin = 0.75f;

// Grows the box lo..hi (empty while `any` is false) to hold a..b.
void Enclose(btVector3& lo, btVector3& hi, bool& any, const btVector3& a, const btVector3& b) {
  if (!any) {
    lo = a, hi = b, any = true;
  } else {
    lo.setMin(a), hi.setMax(b);
  }
}

// Runs the sweeps of one group against each collider the group's box meets.
struct GroupCollector final : btDbvt::ICollide {
  // The tree's walk reports leaves that meet the box around all the sweeps, so each live sweep is
  // tested against the leaf on its own here. Sweeps that are not live never touch anything.
  void Process(const btDbvtNode* leaf) override {
    const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    bool touched[kMaxGroupSweeps];
    bool any = false;
    for (int i = 0; i < count; ++i) {
      touched[i] = sweeps[i].live && tests[i].BroadLeaf(*leaf);
      any |= touched[i];
    }
    if (!any) return;
    if (object->getUserIndex() == 1) {
      Test(*static_cast<const ColliderRec*>(object->getUserPointer()), touched);
    } else if (object->getUserIndex() == 2) {
      for (const ColliderRec* rec : static_cast<const BodyRec*>(object->getUserPointer())->solids) Test(*rec, touched);
    }
  }

  // Each sweep brings its own filter, so one collider may count for some sweeps and not for
  // others. The pose is read once and the mesh leaves are gathered once for all the sweeps that
  // want it.
  void Test(const ColliderRec& rec, const bool* touched) {
    bool wanted[kMaxGroupSweeps];
    bool any = false;
    for (int i = 0; i < count; ++i) {
      wanted[i] = touched[i] && Accepts(rec, sweeps[i].filter);
      any |= wanted[i];
    }
    if (!any) return;
    const btTransform xf = rec.ShapeWorld();
    const btOptimizedBvh* bvh = rec.geom.kind == ShapeKind::Mesh ? BvhOf(rec) : nullptr;
    // When the leaves cannot be listed, each sweep passes null lists and CastShape walks the tree
    // for it. The answer is the same, only without the shared gathering.
    const bool listed = bvh != nullptr && GatherLeaves(*bvh, xf, wanted, rec.geom.cookSerial);
    for (int i = 0; i < count; ++i) {
      if (!wanted[i]) continue;
      const GroupSweep& s = sweeps[i];
      TriangleList cast, overlap;
      if (listed) {
        // The two scratch lists are refilled for each sweep, so they are valid only until the next
        // turn of the loop. A cached leaf list must be no longer than kGroupTriangles, since every
        // leaf of it may end up in them.
        cast.indices = castScratch;
        overlap.indices = overlapScratch;
        for (int k = 0; k < leafCount; ++k) {
          const btQuantizedBvhNode& leaf = nodeBase[leafList[k]];
          if (tests[i].CastLeaf(*bvh, leaf)) castScratch[cast.count++] = leaf.getTriangleIndex();
          if (tests[i].OverlapLeaf(leaf)) overlapScratch[overlap.count++] = leaf.getTriangleIndex();
        }
      }
      LocalHit h;
      if (!CastShape(rec, xf, s.origin, s.direction, s.reach, s.radius, h, listed ? &cast : nullptr,
                     listed ? &overlap : nullptr))
        continue;
      // Each sweep owns a row of capacity slots in the results. With a capacity of 4, sweep 2 uses
      // slots 8 to 11; the serials are laid out in the same way.
      const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(capacity);
      found[i] = InsertHit(results + at, found[i], capacity, HitOf(h, rec), rec.serial, serials + at);
    }
  }

  // The mesh tree's leaves that meet the box every wanted sweep's queries
  // cover, in tree order, as node indices in `leafList`: from the group's
  // cache while the cached box still holds this box, otherwise from the tree
  // (for a box grown by kGroupCacheMargin, kept in the cache, when its leaves
  // fit there). False when there are more than the scratch holds, or the tree
  // is not the quantized kind.
  bool GatherLeaves(const btOptimizedBvh& bvh, const btTransform& xf, const bool* wanted, std::uint64_t shape) {
    // The node array's getter is not const, though the tree is only read here.
    auto& tree = const_cast<btOptimizedBvh&>(bvh);
    if (!tree.isQuantized()) return false;
    btVector3 lo(0, 0, 0), hi(0, 0, 0);
    bool any = false;
    for (int i = 0; i < count; ++i) {
      if (!wanted[i]) continue;
      // Needed even when the cache then answers: besides the boxes for the union, it prepares the
      // values that CastLeaf and OverlapLeaf use in Test. Unwanted sweeps are left out, so their
      // values are stale and must not be read.
      tests[i].InMesh(bvh, xf);
      Enclose(lo, hi, any, tests[i].castLo, tests[i].castHi);
      Enclose(lo, hi, any, tests[i].overlapLo, tests[i].overlapHi);
    }
    unsigned short qlo[3], qhi[3];
    bvh.quantizeWithClamp(qlo, lo, 0);
    bvh.quantizeWithClamp(qhi, hi, 1);
    const QuantizedNodeArray& nodes = tree.getQuantizedNodeArray();
    nodeBase = nodes.size() > 0 ? &nodes[0] : nullptr;
    leafCount = 0;
    leafList = leafScratch;
    // An empty tree counts as a successful listing of no leaves, so no sweep goes on to walk it.
    if (nodes.size() == 0) return true;
    // A serial of 0 marks an unused cache slot, so a mesh with that serial is never cached.
    if (cache != nullptr && shape != 0) {
      SpherecastGroupCache::Mesh* kept = nullptr;
      for (SpherecastGroupCache::Mesh& m : cache->meshes)
        if (m.shape == shape) kept = &m;
      // The stored corners are quantized by the same tree, as the serial matches, so the integers
      // can be compared directly. The kept list may hold leaves outside the current box; the
      // per-sweep leaf tests drop those.
      if (kept != nullptr && Holds(*kept, qlo, qhi)) {
        leafList = kept->leaves;
        leafCount = kept->count;
        return true;
      }
      // A mesh new to the cache takes the next slot in turn, replacing what was there. A known
      // mesh whose box was outgrown refills its own slot, so no mesh takes up two.
      if (kept == nullptr) {
        kept = &cache->meshes[cache->next];
        cache->next = (cache->next + 1) % SpherecastGroupCache::kMeshes;
      }
      const btVector3 margin(kGroupCacheMargin, kGroupCacheMargin, kGroupCacheMargin);
      // The slot is marked unused before its box and leaves are rewritten. If the walk then finds
      // too many leaves, the half-filled slot stays unused and can never match.
      kept->shape = 0;
      bvh.quantizeWithClamp(kept->lo, lo - margin, 0);
      bvh.quantizeWithClamp(kept->hi, hi + margin, 1);
      kept->count = WalkLeaves(*nodeBase, kept->lo, kept->hi, kept->leaves, SpherecastGroupCache::kLeaves);
      if (kept->count >= 0) {
        kept->shape = shape;
        leafList = kept->leaves;
        leafCount = kept->count;
        return true;
      }
    }
    // Reached without a cache, or when the grown box held too many leaves. The tighter box may
    // still fit the scratch; if not, the count is -1 and the caller falls back to separate walks.
    leafCount = WalkLeaves(*nodeBase, qlo, qhi, leafScratch, kGroupTriangles);
    return leafCount >= 0;
  }

  static bool Holds(const SpherecastGroupCache::Mesh& m, const unsigned short* qlo, const unsigned short* qhi) {
    for (int i = 0; i < 3; ++i)
      if (qlo[i] < m.lo[i] || qhi[i] > m.hi[i]) return false;
    return true;
  }

  // The indices of the leaves meeting the quantized box, in tree order (the
  // tree's own stackless walk from `root`); -1 when more than `capacity`.
  static int WalkLeaves(const btQuantizedBvhNode& root, const unsigned short* qlo, const unsigned short* qhi,
                        std::int32_t* out, int capacity) {
    const btQuantizedBvhNode* node = &root;
    // The nodes are stored depth first, and the root's escape index is the size of the whole tree.
    // A tree of one leaf has no escape index, so its end is 1.
    const int end = node->isLeafNode() ? 1 : node->getEscapeIndex();
    int found = 0;
    int at = 0;
    while (at < end) {
      const bool overlap =
          testQuantizedAabbAgainstQuantizedAabb(qlo, qhi, node->m_quantizedAabbMin, node->m_quantizedAabbMax);
      const bool leaf = node->isLeafNode();
      if (leaf && overlap) {
        // The list is incomplete at this point, so on -1 the contents of out must not be used.
        if (found == capacity) return -1;
        out[found++] = at;
      }
      // Going on by one enters the node's children, or passes a leaf. A branch that misses is
      // skipped whole: at node 3 with an escape index of 7 the walk goes on at node 10.
      const int step = overlap || leaf ? 1 : node->getEscapeIndex();
      node += step;
      at += step;
    }
    return found;
  }

  const GroupSweep* sweeps = nullptr;
  SweepTests* tests = nullptr;
  SpherecastGroupCache* cache = nullptr;
  int count = 0;
  RaycastHit* results = nullptr;
  int capacity = 1;
  int found[kMaxGroupSweeps] = {};
  // Not initialized; in each sweep's row only the first found[i] entries are meaningful.
  std::uint64_t serials[kMaxGroupSweeps * kMaxGroupHits];
  // Points into the node array of the mesh tree being tested, while leafList points at the scratch
  // or at a cache slot. Both are set by GatherLeaves and hold only until its next call.
  const btQuantizedBvhNode* nodeBase = nullptr;
  const std::int32_t* leafList = nullptr;
  std::int32_t leafScratch[kGroupTriangles];
  int leafCount = 0;
  int castScratch[kGroupTriangles];
  int overlapScratch[kGroupTriangles];
};

}  // namespace

// Casts several sweeps with one walk per broad phase tree. The results need count times capacity
// slots. The stack and the cache are written during the call, so calls running at the same time
// need their own.
void CastSweepGroup(const WorldImpl& world, const GroupSweep* sweeps, int count, RaycastHit* results, int capacity,
                    btAlignedObjectArray<const btDbvtNode*>& stack, SpherecastGroupCache* cache) {
  // Sweeps beyond kMaxGroupSweeps are not run, and their result slots are not written.
  count = std::min(count, kMaxGroupSweeps);
  capacity = std::clamp(capacity, 1, kMaxGroupHits);
  SweepTests tests[kMaxGroupSweeps];
  btVector3 lo(0, 0, 0), hi(0, 0, 0);
  bool any = false;
  for (int i = 0; i < count; ++i) {
    SweepTests& t = tests[i];
    t.Set(sweeps[i]);
    // A sweep that is not live adds nothing to the shared box, but its row is still cleared at the
    // end.
    if (!sweeps[i].live) continue;
    btVector3 a = t.from, b = t.from;
    a.setMin(t.to);
    b.setMax(t.to);
    // The box around the whole path, grown by the radius: a sweep along x from 0 to 10 with a
    // radius of 0.5 covers -0.5 to 10.5.
    Enclose(lo, hi, any, a - t.grow, b + t.grow);
  }
  GroupCollector collector;
  collector.sweeps = sweeps;
  collector.tests = tests;
  collector.cache = cache;
  collector.count = count;
  collector.results = results;
  collector.capacity = capacity;
  if (any) {
    const btDbvtVolume volume = btDbvtVolume::FromMM(lo, hi);
    for (const btDbvt& tree : world.broadphase->m_sets)
      tree.collideTVNoStackAlloc(tree.m_root, volume, stack, collector);
  }
  // No count is returned, so the slots past the hits found are reset to a default hit. Otherwise
  // hits from an earlier call would remain and look current.
  for (int i = 0; i < count; ++i) {
    RaycastHit* out = results + static_cast<std::ptrdiff_t>(i) * capacity;
    for (int k = collector.found[i]; k < capacity; ++k) out[k] = RaycastHit{};
  }
}

QueryFilter MakeFilter(const WorldImpl& world, int layerMask, QueryTriggerInteraction triggers, int forLayer) {
  QueryFilter f;
  f.layerMask = layerMask;
  // A layer outside the valid range becomes -1, which makes Accepts skip the colliders' own
  // exclude masks.
  f.forLayer = forLayer >= 0 && forLayer < LayerMask::kLayerCount ? forLayer : -1;
  f.hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                  (triggers == QueryTriggerInteraction::UseGlobal && world.queriesHitTriggers);
  return f;
}

// How far a cast can usefully go: past the far side of everything there is.
float CastReach(const WorldImpl& world, const Vector3& origin, float distance, float radius) {
  // Turns an endless cast into a finite one, needed because later steps multiply the direction by
  // the distance, and infinity times a zero component is NaN.
  btVector3 lo(0, 0, 0);
  btVector3 hi(0, 0, 0);
  bool any = false;
  for (const btDbvt& tree : world.broadphase->m_sets) {
    if (tree.m_root == nullptr) continue;
    const btVector3 a = tree.m_root->volume.Mins();
    const btVector3 b = tree.m_root->volume.Maxs();
    if (!any) {
      lo = a;
      hi = b;
      any = true;
    } else {
      lo.setMin(a);
      hi.setMax(b);
    }
  }
  // With nothing in any tree there is nothing to reach, so the cast gets length 0.
  if (!any) return 0.0f;
  const btVector3 o = ToBt(origin);
  btVector3 far;
  // Per axis, the distance to the farther face of the world's bounds. From the origin with bounds
  // of -2 to 5 in x and -1 to 1 in y and z this gives (5, 1, 1), length about 5.2; with a radius
  // of 0.5 the reach is about 6.7.
  for (int i = 0; i < 3; ++i) far[i] = std::max(std::fabs(o[i] - lo[i]), std::fabs(o[i] - hi[i]));
  const float reach = far.length() + radius + 1.0f;
  return std::isfinite(distance) ? std::min(distance, reach) : reach;
}

}  // namespace detail

// ---------------------------------------------------------------------------
// The facade

namespace {

detail::WorldImpl& World() { return PhysicsWorld::Current().impl(); }

// Runs a ray (radius 0) or sphere cast into `results`.
int CastInto(const Vector3& origin, const Vector3& direction, float radius, float maxDistance, int layerMask,
             QueryTriggerInteraction triggers, RaycastHit* results, int capacity) {
  detail::WorldImpl& world = World();
  // Runs before anything is gathered, so the query sees poses and colliders as they are now. If it
  // returns false, the query answers with no hits.
  if (!world.SyncForQuery()) return 0;
  // Unit length makes the distances world distances whatever length the caller's direction has.
  const Vector3 dir = direction.normalized();
  // The negated comparison also rejects a NaN distance, which a plain test for less than zero
  // would let through. A zero direction stays zero after normalizing and is caught here too.
  if (capacity <= 0 || dir.sqrMagnitude() == 0.0f || !(maxDistance >= 0.0f) || radius < 0.0f) return 0;
  const float reach = detail::CastReach(world, origin, maxDistance, radius);
  // One buffer, owned by the world and shared by casts and overlaps, which saves an allocation per
  // query. It must be cleared first, since gathering only appends.
  std::vector<const detail::ColliderRec*>& candidates = world.singleCandidates;
  candidates.clear();
  world.queries.GatherCast(origin, dir, reach, radius, detail::MakeFilter(world, layerMask, triggers), candidates);
  return detail::QueryEngine::Cast(candidates.data(), candidates.size(), origin, dir, reach, radius, results,
                                   capacity);
}

template <class Test>
int OverlapInto(const btVector3& lo, const btVector3& hi, int layerMask, QueryTriggerInteraction triggers,
                std::span<Collider*> results, Test&& test) {
  // The box only picks the candidates; the test passed in decides. It gets each collider with its
  // shape's current world pose.
  detail::WorldImpl& world = World();
  if (!world.SyncForQuery()) return 0;
  std::vector<const detail::ColliderRec*>& candidates = world.singleCandidates;
  candidates.clear();
  world.queries.GatherBox(lo, hi, detail::MakeFilter(world, layerMask, triggers), candidates);
  // Creation order, so the answer does not depend on the tree's shape.
  std::sort(candidates.begin(), candidates.end(),
            [](const detail::ColliderRec* a, const detail::ColliderRec* b) { return a->serial < b->serial; });
  int count = 0;
  for (const detail::ColliderRec* rec : candidates) {
    // A full result span ends the search. As the candidates are sorted, the colliders kept are the
    // earliest created ones that overlap.
    if (count >= static_cast<int>(results.size())) break;
    if (test(*rec, rec->ShapeWorld())) results[static_cast<std::size_t>(count++)] = rec->collider;
  }
  return count;
}

btVector3 Grow(float r) { return btVector3(r, r, r); }

}  // namespace

// Looked up by id on each call instead of being stored as a pointer, so a hit may be kept for
// later; the result can be null and has to be checked.
Collider* RaycastHit::collider() const { return Ref<Collider>::FromId(colliderId).get(); }

Rigidbody* RaycastHit::rigidbody() const {
  Collider* c = collider();
  return c != nullptr ? c->attachedRigidbody() : nullptr;
}

// The body's transform comes first, so a hit on a child collider of a compound body gives the
// body's object. Without a body it is the collider's own.
Transform* RaycastHit::transform() const {
  if (Rigidbody* body = rigidbody()) return &body->transform();
  Collider* c = collider();
  return c != nullptr ? &c->transform() : nullptr;
}

PhysicsWorld& Physics::world() { return PhysicsWorld::Current(); }

Vector3 Physics::gravity() { return World().gravity; }
void Physics::SetGravity(const Vector3& g) { World().gravity = g; }
bool Physics::queriesHitTriggers() { return World().queriesHitTriggers; }
void Physics::SetQueriesHitTriggers(bool value) { World().queriesHitTriggers = value; }

DynamicDepenetration Physics::dynamicDepenetration() { return World().dynamicDepenetration; }
void Physics::SetDynamicDepenetration(const DynamicDepenetration& settings) {
  // A NaN or infinite value fails the finite checks. One bad field rejects the whole setting, so a
  // partly changed one is never stored.
  const bool valid = std::isfinite(settings.depth) && settings.depth >= 0.0f &&
                     std::isfinite(settings.errorReduction) && settings.errorReduction >= 0.0f &&
                     settings.errorReduction <= 1.0f && std::isfinite(settings.maxSpeed) && settings.maxSpeed >= 0.0f;
  if (!valid) {
    Debug::LogWarning("Physics.SetDynamicDepenetration: depth and maxSpeed must be finite and >= 0, errorReduction "
                      "within 0..1; the setting is kept");
    return;
  }
  World().dynamicDepenetration = settings;
}

void Physics::SyncTransforms() { World().SyncForQuery(); }

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  detail::WorldImpl& world = World();
  // The thread check comes first, so a call that fails it changes nothing.
  if (!world.CheckQueryThread()) return;
  world.CheckChange("the layer collision matrix changed");
  world.IgnoreLayers(layer1, layer2, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) { return World().LayersIgnored(layer1, layer2); }

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  detail::WorldImpl& world = World();
  if (!world.CheckQueryThread()) return;
  world.CheckChange("a collider pair was ignored");
  // Both records and ids are handed over. A record may be null, as ClosestPoint allows for, while
  // the ids also serve the lookup in GetIgnoreCollision.
  world.IgnorePair(a.rec_.get(), a.GetInstanceID(), b.rec_.get(), b.GetInstanceID(), ignore);
}

bool Physics::GetIgnoreCollision(const Collider& a, const Collider& b) {
  return World().PairIgnored(a.GetInstanceID(), b.GetInstanceID());
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
  RaycastHit result;
  const bool found = CastInto(origin, direction, 0.0f, maxDistance, layerMask, triggers, &result, 1) > 0;
  // On a miss the caller's hit keeps its old contents, so it must be read only when the result is
  // true.
  if (found) hit = result;
  return found;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
  return Raycast(ray.origin(), ray.direction(), hit, maxDistance, layerMask, triggers);
}

bool Physics::Linecast(const Vector3& start, const Vector3& end, RaycastHit& hit, int layerMask,
                       QueryTriggerInteraction triggers) {
  const Vector3 delta = end - start;
  // The cast normalizes the direction itself, so the raw difference will do, with its length as
  // the limit: from (0, 0, 0) to (3, 0, 4) it casts 5 far. Equal points give a zero direction and
  // no hit.
  return Raycast(start, delta, hit, delta.magnitude(), layerMask, triggers);
}

int Physics::RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance, int layerMask,
                             QueryTriggerInteraction triggers) {
  // Fills the span nearest first and returns the count; entries past it are left as they were. No
  // more than kMaxQueryHits are found, however large the span.
  return CastInto(ray.origin(), ray.direction(), 0.0f, maxDistance, layerMask, triggers, results.data(),
                  static_cast<int>(results.size()));
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
  // Starts at the largest count a cast can return and shrinks to the hits found, so farther hits
  // beyond kMaxQueryHits are dropped.
  std::vector<RaycastHit> hits(kMaxQueryHits);
  hits.resize(static_cast<std::size_t>(RaycastNonAlloc(ray, hits, maxDistance, layerMask, triggers)));
  return hits;
}

bool Physics::SphereCast(const Vector3& origin, float radius, const Vector3& direction, RaycastHit& hit,
                         float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
  RaycastHit result;
  const bool found = CastInto(origin, direction, radius, maxDistance, layerMask, triggers, &result, 1) > 0;
  if (found) hit = result;
  return found;
}

bool Physics::SphereCast(const Ray& ray, float radius, RaycastHit& hit, float maxDistance, int layerMask,
                         QueryTriggerInteraction triggers) {
  return SphereCast(ray.origin(), radius, ray.direction(), hit, maxDistance, layerMask, triggers);
}

int Physics::SphereCastNonAlloc(const Vector3& origin, float radius, const Vector3& direction,
                                std::span<RaycastHit> results, float maxDistance, int layerMask,
                                QueryTriggerInteraction triggers) {
  return CastInto(origin, direction, radius, maxDistance, layerMask, triggers, results.data(),
                  static_cast<int>(results.size()));
}

std::vector<RaycastHit> Physics::SphereCastAll(const Vector3& origin, float radius, const Vector3& direction,
                                               float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> hits(kMaxQueryHits);
  hits.resize(static_cast<std::size_t>(
      SphereCastNonAlloc(origin, radius, direction, hits, maxDistance, layerMask, triggers)));
  return hits;
}

int Physics::OverlapSphereNonAlloc(const Vector3& position, float radius, std::span<Collider*> results,
                                   int layerMask, QueryTriggerInteraction triggers) {
  const btVector3 c = detail::ToBt(position);
  return OverlapInto(c - Grow(radius), c + Grow(radius), layerMask, triggers, results,
                     [&](const detail::ColliderRec& rec, const btTransform& xf) {
                       return detail::SphereOverlapsShape(rec, xf, position, radius);
                     });
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& position, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
  // Syncs before the collider count is read, so newly added colliders are included in the size of
  // the list. The query below syncs again by itself.
  World().SyncForQuery();
  std::vector<Collider*> out(std::max<std::size_t>(1, World().colliderRecs.size()));
  out.resize(static_cast<std::size_t>(OverlapSphereNonAlloc(position, radius, out, layerMask, triggers)));
  return out;
}

int Physics::OverlapBoxNonAlloc(const Vector3& center, const Vector3& halfExtents, std::span<Collider*> results,
                                const Quaternion& orientation, int layerMask, QueryTriggerInteraction triggers) {
  // Half size of the world-aligned box around the turned one, used for the broad phase.
  // BoxOverlapsShape works out a similar one in the mesh's frame for its tree.
  Vector3 reach;
  const Vector3 axes[3] = {orientation * Vector3::right(), orientation * Vector3::up(),
                           orientation * Vector3::forward()};
  for (int i = 0; i < 3; ++i)
    reach += Vector3(std::fabs(axes[i].x), std::fabs(axes[i].y), std::fabs(axes[i].z)) * halfExtents[i];
  return OverlapInto(detail::ToBt(center - reach), detail::ToBt(center + reach), layerMask, triggers, results,
                     [&](const detail::ColliderRec& rec, const btTransform& xf) {
                       return detail::BoxOverlapsShape(rec, xf, center, halfExtents, orientation);
                     });
}

std::vector<Collider*> Physics::OverlapBox(const Vector3& center, const Vector3& halfExtents,
                                           const Quaternion& orientation, int layerMask,
                                           QueryTriggerInteraction triggers) {
  World().SyncForQuery();
  std::vector<Collider*> out(std::max<std::size_t>(1, World().colliderRecs.size()));
  out.resize(static_cast<std::size_t>(OverlapBoxNonAlloc(center, halfExtents, out, orientation, layerMask, triggers)));
  return out;
}

bool Physics::CheckSphere(const Vector3& position, float radius, int layerMask, QueryTriggerInteraction triggers) {
  // A single slot lets the exact tests end at the first overlap.
  Collider* one[1] = {nullptr};
  return OverlapSphereNonAlloc(position, radius, one, layerMask, triggers) > 0;
}

Vector3 Physics::ClosestPoint(const Vector3& point, const Collider& collider, const Vector3& position,
                              const Quaternion& rotation) {
  detail::ColliderRec* rec = collider.rec_.get();
  if (rec == nullptr) return point;
  // Syncs the world that holds the collider's record, so its shape is up to date before it is
  // measured. A collider that cannot be queried gives the point back unchanged.
  rec->world->SyncForQuery();
  if (!rec->Queryable()) return point;
  // The shape frame keeps its offset from the collider's frame.
  const btTransform placed = btTransform(detail::ToBt(rotation), detail::ToBt(position)) *
                             btTransform(btQuaternion::getIdentity(), rec->shapeOffset);
  Vector3 out = point;
  // Meshes have no closest point here, so the caller gets its own point back, the same answer as
  // for a point inside the shape.
  if (!detail::ClosestPointOnShape(*rec, placed, point, out)) return point;
  return out;
}

}  // namespace platform
