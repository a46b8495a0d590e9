// Collider components and the cooking of their Bullet shapes and query
// geometry.
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/detail/world_impl.h"
#include "vexa/platform/physics/mesh_collider.h"
#include "vexa/platform/physics/physic_material.h"
#include "vexa/platform/physics/physics_world.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/scene/game_object.h"

namespace platform {

// ---------------------------------------------------------------------------
// Materials

float PhysicMaterial::Combine(float a, PhysicMaterialCombine modeA, float b, PhysicMaterialCombine modeB) {
  // The larger mode wins, so swapping the two sides gives the same result: a = 0.2 with Average
  // against b = 0.8 with Maximum gives 0.8, not the mean 0.5.
  const PhysicMaterialCombine mode = std::max(modeA, modeB);  // Maximum > Multiply > Minimum > Average
  switch (mode) {
    case PhysicMaterialCombine::Average: return (a + b) * 0.5f;
    case PhysicMaterialCombine::Minimum: return std::min(a, b);
    case PhysicMaterialCombine::Multiply: return a * b;
    case PhysicMaterialCombine::Maximum: return std::max(a, b);
  }
  // Reached only when the mode holds a value outside the four above; it then falls back to the
  // average.
  return (a + b) * 0.5f;
}

bool IsWheelCollider(const Component* component) {
  return component != nullptr && component->GetType().IsA(WheelCollider::StaticType());
}

// ---------------------------------------------------------------------------
// Collider

Collider::Collider(const Collider& other)
    : Component(other),
      isTrigger_(other.isTrigger_),
      material_(other.material_),
      contactOffset_(other.contactOffset_),
      providesContacts_(other.providesContacts_),
      excludeLayers_(other.excludeLayers_),
      includeLayers_(other.includeLayers_),
      layerOverridePriority_(other.layerOverridePriority_) {}

void Collider::SetExcludeLayers(LayerMask mask) {
  // Only stored, with no MarkShapeChanged: layer masks filter pairs and play no part in cooking
  // the shape.
  excludeLayers_ = mask;  // the world reads it before its next step
}

void Collider::SetIncludeLayers(LayerMask mask) {
  includeLayers_ = mask;  // the world reads it before its next step
}

// Removes the collider if it is still registered. OnDisable clears the same pointer, so whichever
// runs first does the removal and the other finds nothing to do.
Collider::~Collider() {
  if (detail::ColliderRec* rec = rec_.get()) {
    rec->world->RemoveCollider(*rec);
    rec_.get() = nullptr;
  }
}

void Collider::OnEnable() {
  // A kind without a shape never gets a record, so bounds() stays empty and ClosestPoint gives its
  // argument back. The second test keeps a repeated enable from registering the collider twice.
  if (!hasShape() || rec_.get() != nullptr) return;
  rec_.get() = PhysicsWorld::Current().impl().AddCollider(*this);
}

void Collider::OnDisable() {
  if (detail::ColliderRec* rec = rec_.get()) {
    // Goes through the record's own world rather than the current one, so the collider leaves the
    // world it was added to.
    rec->world->RemoveCollider(*rec);
    rec_.get() = nullptr;
  }
}

void Collider::OnDestroy() {
  // Works from the instance id and not from rec_, which OnDisable may already have cleared. The
  // world may also be gone by now, hence CurrentOrNull.
  if (PhysicsWorld* world = PhysicsWorld::CurrentOrNull()) world->impl().ForgetCollider(GetInstanceID());
}

void Collider::MarkShapeChanged() {
  // Without a record there is nothing to rebuild: cooking reads the properties from the component
  // itself, so values set while disabled are picked up once it is registered and cooked.
  if (detail::ColliderRec* rec = rec_.get()) rec->world->MarkShape(*rec);
}

void Collider::SetIsTrigger(bool value) {
  if (isTrigger_ == value) return;
  isTrigger_ = value;
  MarkShapeChanged();
}

PhysicMaterial* Collider::sharedMaterial() const { return material_.get(); }

void Collider::SetSharedMaterial(PhysicMaterial* material) {
  material_ = material;
  // Written straight into the record, because the material is not part of the cooked shape and
  // needs no rebuild.
  if (detail::ColliderRec* rec = rec_.get()) rec->material = material_;
}

Rigidbody* Collider::attachedRigidbody() const {
  // Looked up on each call and not stored, so it follows reparenting at once.
  return gameObject().GetComponentInParent<Rigidbody>();
}

Bounds Collider::bounds() const {
  detail::ColliderRec* rec = rec_.get();
  if (rec == nullptr) return Bounds();
  // The sync must come before Queryable() and ShapeWorld(), since pending changes are applied
  // there and may alter both.
  rec->world->SyncForQuery();
  if (!rec->Queryable()) return Bounds();
  btVector3 lo;
  btVector3 hi;
  detail::ShapeBounds(*rec, rec->ShapeWorld(), lo, hi);
  Bounds b;
  b.SetMinMax(detail::FromBt(lo), detail::FromBt(hi));
  return b;
}

Vector3 Collider::ClosestPoint(const Vector3& point) const {
  detail::ColliderRec* rec = rec_.get();
  if (rec == nullptr) return point;
  rec->world->SyncForQuery();
  Vector3 out = point;
  if (!rec->Queryable()) return point;
  // A false return means the kind has no closest-point test, such as a mesh collider that is not
  // convex.
  if (!detail::ClosestPointOnShape(*rec, rec->ShapeWorld(), point, out)) {
    Debug::LogWarning("ClosestPoint is only supported for box, sphere, capsule and convex mesh colliders ('" +
                          gameObject().name() + "')",
                      this);
    return point;
  }
  return out;
}

Vector3 Collider::ClosestPointOnBounds(const Vector3& point) const { return bounds().ClosestPoint(point); }

// ---------------------------------------------------------------------------
// Kinds

void BoxCollider::SetCenter(const Vector3& c) {
  center_ = c;
  MarkShapeChanged();
}
void BoxCollider::SetSize(const Vector3& s) {
  // Clamped per component: (-1, 2, 3) becomes (0, 2, 3).
  size_ = Vector3::Max(s, Vector3::zero());
  MarkShapeChanged();
}
void SphereCollider::SetCenter(const Vector3& c) {
  center_ = c;
  MarkShapeChanged();
}
void SphereCollider::SetRadius(float r) {
  radius_ = std::max(0.0f, r);
  MarkShapeChanged();
}
void CapsuleCollider::SetCenter(const Vector3& c) {
  center_ = c;
  MarkShapeChanged();
}
void CapsuleCollider::SetRadius(float r) {
  radius_ = std::max(0.0f, r);
  MarkShapeChanged();
}
void CapsuleCollider::SetHeight(float h) {
  height_ = std::max(0.0f, h);
  MarkShapeChanged();
}
void CapsuleCollider::SetDirection(int axis) {
  // 0, 1 and 2 stand for x, y and z, as CookShape uses them; 5 becomes 2 and -1 becomes 0.
  direction_ = std::clamp(axis, 0, 2);
  MarkShapeChanged();
}
void MeshCollider::SetSharedMesh(Mesh* mesh) {
  // There is no test for an unchanged mesh, so setting the same one again also asks for a rebuild
  // from its present vertices.
  mesh_ = mesh;
  MarkShapeChanged();
}
void MeshCollider::SetConvex(bool value) {
  convex_ = value;
  MarkShapeChanged();
}

// ---------------------------------------------------------------------------
// Cooking

namespace detail {

namespace {

constexpr float kHullMargin = 0.04f;  // m: Bullet's hull is shrunk by this and grown back by its margin

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Volume, centroid and inertia about the centroid (unit density) of a closed
// mesh with outward triangles, by tetrahedra from a reference point.
void PolyhedronMass(const HullGeometry& hull, ShapeGeometry& geom) {
  // Zeroed first, because both early returns (no vertices, or next to no volume) leave these as
  // the result.
  geom.volume = 0.0f;
  geom.centroid = Vector3::zero();
  geom.inertia = Inertia{};
  if (hull.vertices.empty()) return;
  // The mean vertex serves as reference point. Any point gives the same sums in exact arithmetic,
  // but a near one keeps the float products small and loses less precision on hulls far from the
  // origin.
  Vector3 ref = Vector3::zero();
  for (const Vector3& v : hull.vertices) ref += v;
  ref = ref / static_cast<float>(hull.vertices.size());
  double volume = 0.0;
  double cx = 0.0, cy = 0.0, cz = 0.0;
  double c[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  for (std::size_t t = 0; t + 2 < hull.triangles.size(); t += 3) {
    const Vector3 a = hull.vertices[static_cast<std::size_t>(hull.triangles[t])] - ref;
    const Vector3 b = hull.vertices[static_cast<std::size_t>(hull.triangles[t + 1])] - ref;
    const Vector3 d = hull.vertices[static_cast<std::size_t>(hull.triangles[t + 2])] - ref;
    // Six times the signed volume of the tetrahedron (ref, a, b, d). Tetrahedra facing away from
    // ref count positive and the others negative, so ref need not lie inside.
    const double det = static_cast<double>(Vector3::Dot(a, Vector3::Cross(b, d)));
    volume += det / 6.0;
    const Vector3 s = a + b + d;
    // Volume times centroid: with ref as origin the tetrahedron's centroid is s / 4, and det / 6 *
    // s / 4 = det / 24 * s.
    cx += det / 24.0 * static_cast<double>(s.x);
    cy += det / 24.0 * static_cast<double>(s.y);
    cz += det / 24.0 * static_cast<double>(s.z);
    // Second moments of a tetrahedron with one corner at the origin: det / 120 times the summed
    // outer products of a, b, d and s. For the unit corner tetrahedron det = 1, and xx gives (1 +
    // 1) / 120 = 1 / 60.
    const Vector3 rows[4] = {a, b, d, s};
    for (const Vector3& r : rows)
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c[i][j] += det / 120.0 * static_cast<double>(r[i]) * static_cast<double>(r[j]);
  }
  if (volume < 0.0) {  // inward windings: flip every sum
    volume = -volume;
    cx = -cx;
    cy = -cy;
    cz = -cz;
    for (auto& row : c)
      for (double& x : row) x = -x;
  }
  // A flat or degenerate hull keeps the zero mass values and avoids the division below. The limit
  // equals a cube with 0.1 mm sides.
  if (volume <= 1e-12) return;
  // From here the moments are moved from ref to the centroid by the parallel axis rule,
  // subtracting volume * m * m.
  const double m[3] = {cx / volume, cy / volume, cz / volume};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) c[i][j] -= volume * m[i] * m[j];
  // Turns second moments into an inertia tensor: xx needs the yy and zz moments, which is the
  // trace less xx, and the products of inertia take a minus sign.
  const double trace = c[0][0] + c[1][1] + c[2][2];
  geom.volume = static_cast<float>(volume);
  // The sums were relative to ref, so it is added back to return to the hull's own frame.
  geom.centroid = ref + Vector3(static_cast<float>(m[0]), static_cast<float>(m[1]), static_cast<float>(m[2]));
  geom.inertia.xx = static_cast<float>(trace - c[0][0]);
  geom.inertia.yy = static_cast<float>(trace - c[1][1]);
  geom.inertia.zz = static_cast<float>(trace - c[2][2]);
  geom.inertia.xy = static_cast<float>(-c[0][1]);
  geom.inertia.xz = static_cast<float>(-c[0][2]);
  geom.inertia.yz = static_cast<float>(-c[1][2]);
}

// The faces of a computed hull as loops of vertex indices.
std::vector<std::vector<int>> HullFaces(const btConvexHullComputer& hull) {
  std::vector<std::vector<int>> faces;
  faces.reserve(static_cast<std::size_t>(hull.faces.size()));
  for (int f = 0; f < hull.faces.size(); ++f) {
    std::vector<int> loop;
    // Each face entry is the index of one of its edges; the loop follows the ring from there until
    // it is back at the start. The size limit ends a ring that never closes: with 8 vertices it
    // stops after 9 entries.
    const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
    const btConvexHullComputer::Edge* e = first;
    do {
      loop.push_back(e->getSourceVertex());
      e = e->getNextEdgeOfFace();
    } while (e != first && loop.size() <= static_cast<std::size_t>(hull.vertices.size()));
    faces.push_back(std::move(loop));
  }
  return faces;
}

// Serials of the shapes cooked so far (cooking runs on the main thread only).
std::uint64_t g_colliderCookSerial = 0;

// Marks the record as excluded and warns only when it was not excluded before, so the caller
// decides through that flag whether a repeated failure stays quiet.
void LogOnce(ColliderRec& rec, const std::string& text) {
  if (!rec.excluded) Debug::LogWarning(text, rec.collider);
  rec.excluded = true;
}

// The box's geometry, offset and Bullet box (half extents less a margin of at
// most 4 cm) for the collider at this scale.
void SetBoxShape(ColliderRec& rec, const BoxCollider& box, const Vector3& lossyScale, btBoxShape& bt) {
  ShapeGeometry& g = rec.geom;
  g.kind = ShapeKind::Box;
  // Sizes take the absolute scale but the offset below takes the signed one: at scale x = -3, a
  // size of 2 gives half extent 3, while a centre at x = 1 moves to -3.
  g.halfExtents = Vector3::Scale(box.size(), Abs(lossyScale)) * 0.5f;
  rec.shapeOffset = ToBt(Vector3::Scale(box.center(), lossyScale));
  const Vector3 e = g.halfExtents;
  // A quarter of the smallest half extent keeps thin boxes from being all margin: 0.1 gives 0.025,
  // while 0.5 would give 0.125 and is held at 0.04.
  const float margin = std::min(0.04f, 0.25f * std::min({e.x, e.y, e.z}));
  bt.setMargin(margin);
  // Bullet adds the margin to these dimensions, so the outer surface lies exactly at e. This must
  // follow setMargin, which itself adjusts the stored dimensions.
  bt.setImplicitShapeDimensions(ToBt(e) - btVector3(margin, margin, margin));
  g.volume = 8.0f * e.x * e.y * e.z;
  // Solid box at unit density, with volume as mass; the divisor is 3 and not 12 because e holds
  // half extents.
  g.inertia.xx = g.volume * (e.y * e.y + e.z * e.z) / 3.0f;
  g.inertia.yy = g.volume * (e.x * e.x + e.z * e.z) / 3.0f;
  g.inertia.zz = g.volume * (e.x * e.x + e.y * e.y) / 3.0f;
}

}  // namespace

bool ResizeBoxInPlace(ColliderRec& rec, const Vector3& lossyScale) {
  const auto* box = dynamic_cast<const BoxCollider*>(rec.collider);
  // Returns false with the record untouched unless it already holds a cooked box. The proxy type
  // test is what makes the static_cast below valid.
  if (box == nullptr || rec.excluded || rec.geom.kind != ShapeKind::Box || !rec.shape ||
      rec.shape->getShapeType() != BOX_SHAPE_PROXYTYPE)
    return false;
  rec.geom = ShapeGeometry{};
  rec.geom.cookSerial = ++g_colliderCookSerial;
  // The Bullet object is kept and only its dimensions change, so pointers to it, and its user
  // pointer to rec, remain valid.
  SetBoxShape(rec, *box, lossyScale, static_cast<btBoxShape&>(*rec.shape));
  return true;
}

void CookShape(ColliderRec& rec, const Vector3& lossyScale) {
  ShapeGeometry& g = rec.geom;
  const bool wasExcluded = rec.excluded;
  rec.excluded = false;
  // The old shape goes before the geometry is reset, because a mesh shape points into arrays that
  // the geometry owns. On any early return below, rec.shape stays null.
  rec.shape.reset();
  g = ShapeGeometry{};
  // Incremented before use, so the first serial is 1 and 0 stays free to mean an empty
  // SpherecastGroupCache entry. A recooked mesh gets a new serial and no longer matches leaves
  // remembered for the old one.
  g.cookSerial = ++g_colliderCookSerial;
  rec.shapeOffset = btVector3(0, 0, 0);
  const Vector3 scale = Abs(lossyScale);
  Collider* c = rec.collider;
  std::unique_ptr<btCollisionShape> shape;

  if (auto* box = dynamic_cast<BoxCollider*>(c)) {
    // The unit size is a placeholder; SetBoxShape sets the real dimensions and margin.
    auto bt = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
    SetBoxShape(rec, *box, lossyScale, *bt);
    shape = std::move(bt);
  } else if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
    g.kind = ShapeKind::Sphere;
    // A sphere cannot become an ellipsoid, so the largest axis scale counts: radius 0.5 at scale
    // (1, 2, -3) gives 1.5.
    g.radius = sphere->radius() * std::max({scale.x, scale.y, scale.z});
    rec.shapeOffset = ToBt(Vector3::Scale(sphere->center(), lossyScale));
    shape = std::make_unique<btSphereShape>(g.radius);
    g.volume = 4.0f / 3.0f * std::numbers::pi_v<float> * g.radius * g.radius * g.radius;
    g.inertia.xx = g.inertia.yy = g.inertia.zz = 0.4f * g.volume * g.radius * g.radius;
  } else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c)) {
    g.kind = ShapeKind::Capsule;
    g.axis = capsule->direction();
    // The two axes across the capsule; for axis 1 these are 2 and 0.
    const int i = (g.axis + 1) % 3;
    const int j = (g.axis + 2) % 3;
    g.radius = capsule->radius() * std::max(scale[i], scale[j]);
    const float height = capsule->height() * scale[g.axis];
    // The collider's height includes both caps: height 2 and radius 0.5 leave a half segment of
    // 0.5. A height below twice the radius gives 0, which is a plain sphere.
    g.halfSegment = std::max(0.0f, height * 0.5f - g.radius);
    rec.shapeOffset = ToBt(Vector3::Scale(capsule->center(), lossyScale));
    const float r = g.radius;
    // Bullet's capsules take the length between the cap centres, without the caps.
    const float h = 2.0f * g.halfSegment;
    if (g.axis == 0)
      shape = std::make_unique<btCapsuleShapeX>(r, h);
    else if (g.axis == 1)
      shape = std::make_unique<btCapsuleShape>(r, h);
    else
      shape = std::make_unique<btCapsuleShapeZ>(r, h);
    const float pi = std::numbers::pi_v<float>;
    // Cylinder and joined caps are kept apart, as volumes serving as masses at unit density,
    // because their inertias follow different formulas.
    const float vc = pi * r * r * h;
    const float vs = 4.0f / 3.0f * pi * r * r * r;
    g.volume = vc + vs;
    const float along = vc * r * r * 0.5f + vs * 0.4f * r * r;
    // The h terms in the cap part account for the two half spheres sitting away from the middle;
    // at h = 0 the whole line reduces to the sphere's 0.4 * r * r.
    const float across = vc * (r * r * 0.25f + h * h / 12.0f) + vs * (0.4f * r * r + h * h * 0.25f + 0.375f * h * r);
    float* diag[3] = {&g.inertia.xx, &g.inertia.yy, &g.inertia.zz};
    for (int k = 0; k < 3; ++k) *diag[k] = k == g.axis ? along : across;
  } else if (auto* meshCollider = dynamic_cast<MeshCollider*>(c)) {
    const Mesh* mesh = meshCollider->sharedMesh();
    const std::string who = "MeshCollider on '" + c->gameObject().name() + "'";
    // Restores the flag cleared above, so LogOnce does not repeat the warning on each cook while
    // the mesh stays null or unreadable.
    rec.excluded = wasExcluded;
    if (mesh == nullptr) {
      LogOnce(rec, who + " has no mesh");
      return;
    }
    if (!mesh->isReadable()) {
      LogOnce(rec, who + " uses a mesh that is not readable");
      return;
    }
    rec.excluded = false;
    const std::vector<Vector3>& source = mesh->vertices();
    std::vector<Vector3> vertices;
    vertices.reserve(source.size());
    // The scale is baked into the vertices, so a change of scale needs a new cook and shapeOffset
    // stays zero for meshes.
    for (const Vector3& v : source) vertices.push_back(Vector3::Scale(v, lossyScale));
    // An odd number of negative axes turns the triangles inside out: (-1, 1, 1) mirrors, (-1, -1,
    // 1) does not. Only the triangle mesh branch needs this, as a hull's faces are computed anew
    // from the points.
    const bool mirrored = lossyScale.x * lossyScale.y * lossyScale.z < 0.0f;
    if (meshCollider->convex()) {
      if (vertices.size() < 4) {
        LogOnce(rec, who + " needs at least 4 vertices for a convex hull");
        return;
      }
      btConvexHullComputer exact;
      // Reads the vertices as raw floats at a stride of sizeof(Vector3), so x, y and z must stay
      // consecutive floats. No shrinking here: queries and mass use the true hull.
      exact.compute(&vertices[0].x, static_cast<int>(sizeof(Vector3)), static_cast<int>(vertices.size()), 0.0f, 0.0f);
      std::vector<Vector3> hullVertices;
      for (int k = 0; k < exact.vertices.size(); ++k) hullVertices.push_back(FromBt(exact.vertices[k]));
      g.kind = ShapeKind::Hull;
      g.hull = std::make_unique<HullGeometry>(geom::MakeHull(std::move(hullVertices), HullFaces(exact)));
      PolyhedronMass(*g.hull, g);
      // Bullet grows a hull by its margin: give it the hull shrunk by that
      // margin, so the contact surface is the hull itself.
      btConvexHullComputer shrunk;
      // The shrink is limited to a quarter of the hull's inner radius, so 0.1 m allows 0.025 m
      // instead of the full 0.04 m. The return value is the amount really applied.
      const float applied =
          shrunk.compute(&vertices[0].x, static_cast<int>(sizeof(Vector3)), static_cast<int>(vertices.size()),
                         kHullMargin, 0.25f);
      auto bt = std::make_unique<btConvexHullShape>();
      // When nothing could be shrunk, the exact hull is used with zero margin, so hull and margin
      // still add up to the same surface.
      const btConvexHullComputer& source2 = applied > 0.0f ? shrunk : exact;
      // Passing false puts off the bounds update, which recalcLocalAabb then does once for all
      // points.
      for (int k = 0; k < source2.vertices.size(); ++k) bt->addPoint(source2.vertices[k], false);
      bt->recalcLocalAabb();
      bt->setMargin(applied > 0.0f ? applied : 0.0f);
      shape = std::move(bt);
    } else {
      const std::vector<int>& tris = mesh->triangles();
      if (tris.empty()) {
        LogOnce(rec, who + " has no triangles");
        return;
      }
      g.kind = ShapeKind::Mesh;
      g.mesh = std::make_unique<MeshGeometry>();
      MeshGeometry& m = *g.mesh;
      // Vertices and indices must reach their final place before their addresses are taken below.
      m.vertices = std::move(vertices);
      m.indices = tris;
      if (mirrored)
        for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) std::swap(m.indices[t + 1], m.indices[t + 2]);
      btIndexedMesh part;
      part.m_numTriangles = static_cast<int>(m.indices.size() / 3);
      // Bullet keeps these pointers and copies neither array, so m.vertices and m.indices must not
      // be resized or freed while the shape lives.
      part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m.indices.data());
      part.m_triangleIndexStride = 3 * static_cast<int>(sizeof(int));
      part.m_numVertices = static_cast<int>(m.vertices.size());
      part.m_vertexBase = reinterpret_cast<const unsigned char*>(&m.vertices[0].x);
      part.m_vertexStride = static_cast<int>(sizeof(Vector3));
      part.m_indexType = PHY_INTEGER;
      part.m_vertexType = PHY_FLOAT;
      m.array = std::make_unique<btTriangleIndexVertexArray>();
      m.array->addIndexedMesh(part, PHY_INTEGER);
      // The two flags ask for quantized tree bounds and for the tree to be built now.
      auto bt = std::make_unique<btBvhTriangleMeshShape>(m.array.get(), true, true);
      bt->setMargin(0.0f);
      m.edges = std::make_unique<btTriangleInfoMap>();
      // Records how neighbouring triangles meet, so contacts on inner edges can be corrected. The
      // shape keeps a pointer to the map, which is why MeshGeometry owns it.
      btGenerateInternalEdgeInfo(bt.get(), m.edges.get());
      // A non-owning pointer; rec.shape takes ownership at the end.
      m.shape = bt.get();
      shape = std::move(bt);
    }
  } else {
    g.kind = ShapeKind::None;
    // A kind with no cooking branch is excluded without a warning.
    rec.excluded = true;
    return;
  }
  // Leads from a Bullet shape back to its record, so the record must stay at the same address
  // while the shape lives.
  shape->setUserPointer(&rec);
  rec.shape = std::move(shape);
}

}  // namespace detail

}  // namespace platform
