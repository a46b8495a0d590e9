/*
 * Bakes triangles into a single navigation mesh with Recast, then plans and follows paths over it
 * with Detour. Geometry is gathered as world-space triangles, voxelised and turned into polygons
 * by the bake, and stored in g_nav, which the queries and agents share. A path is found in two
 * stages: a corridor of neighbouring polygons, then the corners of the shortest line through it.
 * An agent keeps its corridor between updates and drags its ends along, planning again when that
 * fails. Plans leave their polygons in a scratch array inside g_nav, so they must be used or
 * copied before the next plan overwrites them.
 */
#include "vexa/platform/nav/nav_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/mesh_collider.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"

namespace platform {

namespace {

// The path library is right-handed: mirroring z converts points both ways.
// Mirroring also flips the sign of a face's computed normal, so each
// triangle's last two indices are swapped on the way in to keep up-facing
// ground facing up.
void ToNav(const Vector3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = -v.z;
}
// Negating z is its own inverse: (1, 2, 3) goes in as (1, 2, -3) and comes back as (1, 2, 3).
Vector3 FromNav(const float* v) { return {v[0], v[1], -v[2]}; }

// Bounds both the polygons of a corridor and the corners of its straight path. A longer route is
// cut after its first 256 polygons, so its last polygon is not the goal's and the plan counts as
// partial.
constexpr int kMaxPathPolys = 256;
// Bake sets this bit on walkable polygons and the query filter demands it, so a polygon with flags
// 0 is invisible to the queries.
constexpr unsigned short kWalkFlag = 1;

// Owns the mesh and the query object bound to it. The scratch arrays are shared by all callers, so
// two queries must not run at the same time.
struct NavData {
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  // Query scratch, sized once.
  dtPolyRef polys[kMaxPathPolys]{};
  // Three floats per corner, in the path library's frame.
  float straight[kMaxPathPolys * 3]{};
  unsigned char straightFlags[kMaxPathPolys]{};
  dtPolyRef straightRefs[kMaxPathPolys]{};
  NavData() { filter.setIncludeFlags(kWalkFlag); }
  // The query points at the mesh, so it goes first. Both free functions accept null, which lets
  // Bake drop a half-built object on an early return.
  ~NavData() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
  }
};

// Null means there is no mesh; code that reads through it has to check first.
std::unique_ptr<NavData> g_nav;
// Grows whenever the mesh is replaced or removed: a kept corridor of an older
// mesh names polygons that no longer exist.
std::uint64_t g_navGeneration = 0;

// The one place that assigns g_nav, so the generation moves with every change. Replacing the mesh
// without the increment would let agents walk polygon references of the freed one.
void SetNav(std::unique_ptr<NavData> nav) {
  g_nav = std::move(nav);
  ++g_navGeneration;
}

// Frees the intermediate build structures however the bake ends.
struct BuildScratch {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* chf = nullptr;
  rcContourSet* cset = nullptr;
  rcPolyMesh* pmesh = nullptr;
  rcPolyMeshDetail* dmesh = nullptr;
  // The Recast free functions accept null, so a return from any stage of the bake releases just
  // what had been allocated by then.
  ~BuildScratch() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

// Finds the polygon nearest to p inside a box reaching `extents` to each side of it. Detour
// reports success even when the box holds no polygon, leaving ref at 0, so both the status and ref
// are tested. On false, `nearest` may be unwritten; on true it is in the path library's frame.
bool NearestPoly(const Vector3& p, const float* extents, dtPolyRef& ref, float* nearest) {
  if (!g_nav) return false;
  float pos[3];
  ToNav(p, pos);
  ref = 0;
  const dtStatus status = g_nav->query->findNearestPoly(pos, extents, &g_nav->filter, &ref, nearest);
  return dtStatusSucceed(status) && ref != 0;
}

}  // namespace

void NavMeshSourceGeometry::AddQuad(const Vector3& c, float sizeX, float sizeZ) {
  // Indices count from the vertices already present, so several shapes can share one list.
  const int base = static_cast<int>(vertices.size());
  const float hx = sizeX * 0.5f, hz = sizeZ * 0.5f;
  // A 2 by 4 quad at the origin gets the (x, z) corners (-1, -2), (-1, 2), (1, 2), (1, -2), in
  // that order.
  vertices.push_back({c.x - hx, c.y, c.z - hz});
  vertices.push_back({c.x - hx, c.y, c.z + hz});
  vertices.push_back({c.x + hx, c.y, c.z + hz});
  vertices.push_back({c.x + hx, c.y, c.z - hz});
  // Clockwise seen from above.
  indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

namespace {

// The eight corners of an axis-aligned box: bit 0 of the index picks +x,
// bit 1 +y, bit 2 +z.
Vector3 BoxCorner(const Vector3& c, const Vector3& h, int i) {
  // For example i = 5 (binary 101) gives +x, -y, +z.
  return {c.x + ((i & 1) ? h.x : -h.x), c.y + ((i & 2) ? h.y : -h.y), c.z + ((i & 4) ? h.z : -h.z)};
}

// Appends the twelve triangles of a box whose corners were just appended at
// `base`; `mirrored` reverses the winding (a box scaled by a negative factor).
void AddBoxFaces(std::vector<int>& indices, int base, bool mirrored) {
  // Each face clockwise seen from outside.
  const int faces[6][4] = {{2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}, {1, 3, 7, 5}, {0, 4, 6, 2}};
  for (const auto& f : faces) {
    // Mirroring swaps the last two corners of both triangles. The face {2, 6, 7, 3} normally gives
    // (2, 6, 7) and (2, 7, 3); mirrored it gives (2, 7, 6) and (2, 3, 7).
    const int b = mirrored ? f[2] : f[1], d = mirrored ? f[1] : f[2];
    const int e = mirrored ? f[3] : f[2], g = mirrored ? f[2] : f[3];
    indices.insert(indices.end(), {base + f[0], base + b, base + d, base + f[0], base + e, base + g});
  }
}

}  // namespace

void NavMeshSourceGeometry::AddBox(const Vector3& c, const Vector3& size) {
  const int base = static_cast<int>(vertices.size());
  for (int i = 0; i < 8; ++i) vertices.push_back(BoxCorner(c, size * 0.5f, i));
  AddBoxFaces(indices, base, false);
}

int NavMeshSourceGeometry::AddStaticColliders() {
  int added = 0;
  for (const Collider* collider : FindObjectsOfType<Collider>(false)) {
    if (!collider->enabled() || collider->isTrigger() || collider->attachedRigidbody() != nullptr ||
        !collider->gameObject().activeInHierarchy())
      continue;
    const Transform& t = collider->transform();
    const Vector3 scale = t.lossyScale();
    // An odd number of negative axes turns the shape inside out, an even number is only a
    // rotation: (-1, 1, 1) is mirrored, (-1, -1, 1) is not. Without the swapped winding a mirrored
    // floor would face down and bake as unwalkable.
    const bool mirrored = scale.x * scale.y * scale.z < 0.0f;
    const int base = static_cast<int>(vertices.size());
    if (const auto* box = dynamic_cast<const BoxCollider*>(collider)) {
      // Corners are built in the collider's local space and then transformed, so a rotated box
      // stays a rotated box instead of becoming its axis-aligned bounds.
      for (int i = 0; i < 8; ++i) vertices.push_back(t.TransformPoint(BoxCorner(box->center(), box->size() * 0.5f, i)));
      AddBoxFaces(indices, base, mirrored);
    } else if (const auto* meshCollider = dynamic_cast<const MeshCollider*>(collider)) {
      const Mesh* mesh = meshCollider->sharedMesh();
      if (mesh == nullptr || mesh->triangleCount() == 0) continue;
      for (const Vector3& v : mesh->vertices()) vertices.push_back(t.TransformPoint(v));
      const std::vector<int>& triangles = mesh->triangles();
      // The i + 2 bound ignores an incomplete triple at the end of the list.
      for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const int b = mirrored ? triangles[i + 2] : triangles[i + 1];
        const int d = mirrored ? triangles[i + 1] : triangles[i + 2];
        indices.insert(indices.end(), {base + triangles[i], base + b, base + d});
      }
    } else {
      // Other collider shapes add no triangles and are not counted.
      continue;
    }
    ++added;
  }
  return added;
}

// Runs the Recast stages in their required order, each reading the result of the one before, then
// packs the polygons for Detour. The current mesh is dropped before anything is checked, so a
// failure at any stage leaves no mesh at all rather than the earlier one.
bool NavMesh::Bake(const NavMeshSourceGeometry& geometry, const NavMeshBuildSettings& s) {
  SetNav(nullptr);
  const int vertCount = static_cast<int>(geometry.vertices.size());
  const int triCount = static_cast<int>(geometry.indices.size() / 3);
  if (vertCount < 3 || triCount < 1) return false;
  // Recast looks vertices up by these indices without a range check, so a single bad one refuses
  // the whole bake.
  for (int index : geometry.indices)
    if (index < 0 || index >= vertCount) {
      Debug::LogError("NavMesh.Bake: a triangle index is outside the vertex list");
      return false;
    }
  std::vector<float> verts(static_cast<std::size_t>(vertCount) * 3);
  for (int i = 0; i < vertCount; ++i) ToNav(geometry.vertices[static_cast<std::size_t>(i)], &verts[i * 3]);

  rcConfig cfg{};
  // Later lines divide by both cell sizes; the floor of 0.01 keeps zero or negative settings from
  // reaching those divisions.
  cfg.cs = std::max(0.01f, s.cellSize);
  cfg.ch = std::max(0.01f, s.cellHeight);
  cfg.walkableSlopeAngle = std::clamp(s.agentSlope, 0.0f, 89.0f);
  // Metres become whole cells, rounded against the agent: height and radius up, climb down. With
  // the default settings a 0.75 m climb over 0.2 m cells is 3.75, so 3 cells, and a 0.5 m radius
  // over 0.3 m cells is 1.67, so 2 cells.
  cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / cfg.ch)));
  cfg.walkableClimb = std::max(0, static_cast<int>(std::floor(s.agentClimb / cfg.ch)));
  cfg.walkableRadius = std::max(0, static_cast<int>(std::ceil(s.agentRadius / cfg.cs)));
  cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // An area in cells, hence the squared cell size: 2 m² at 0.3 m cells is 2 / 0.09, cut to 22
  // cells.
  cfg.minRegionArea = static_cast<int>(std::max(0.0f, s.minRegionArea) / (cfg.cs * cfg.cs));
  cfg.mergeRegionArea = 400;
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = 6.0f * cfg.cs;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcBounds(verts.data(), vertCount, cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  // False turns off Recast's logging and timers.
  rcContext ctx(false);
  BuildScratch b;
  b.solid = rcAllocHeightfield();
  if (b.solid == nullptr ||
      !rcCreateHeightfield(&ctx, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return false;
  std::vector<int> tris(static_cast<std::size_t>(triCount) * 3);
  for (int t = 0; t < triCount; ++t) {
    tris[t * 3] = geometry.indices[static_cast<std::size_t>(t) * 3];
    tris[t * 3 + 1] = geometry.indices[static_cast<std::size_t>(t) * 3 + 2];
    tris[t * 3 + 2] = geometry.indices[static_cast<std::size_t>(t) * 3 + 1];
  }
  // Triangles start as unwalkable and only those within the slope limit are marked. Steep ones are
  // still rasterised below, so walls block the way even though nobody can stand on them.
  std::vector<unsigned char> areas(static_cast<std::size_t>(triCount), 0);
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts.data(), vertCount, tris.data(), triCount, areas.data());
  if (!rcRasterizeTriangles(&ctx, verts.data(), vertCount, tris.data(), areas.data(), triCount, *b.solid,
                            cfg.walkableClimb))
    return false;
  // The filters work on the solid spans and must finish before the compact field is built from
  // them. The first makes low obstacles such as kerbs walkable again, the next removes ledges, and
  // the last removes spans without enough headroom.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.solid);
  b.chf = rcAllocCompactHeightfield();
  if (b.chf == nullptr || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.chf))
    return false;
  // Shrinks the walkable area by the agent's radius, so a path along the mesh's edge is one the
  // agent's centre can take without touching the wall.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.chf)) return false;
  // The region builder grows its regions from this distance field, so it has to exist first.
  if (!rcBuildDistanceField(&ctx, *b.chf)) return false;
  if (!rcBuildRegions(&ctx, *b.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return false;
  b.cset = rcAllocContourSet();
  if (b.cset == nullptr || !rcBuildContours(&ctx, *b.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.cset))
    return false;
  b.pmesh = rcAllocPolyMesh();
  if (b.pmesh == nullptr || !rcBuildPolyMesh(&ctx, *b.cset, cfg.maxVertsPerPoly, *b.pmesh)) return false;
  b.dmesh = rcAllocPolyMeshDetail();
  if (b.dmesh == nullptr ||
      !rcBuildPolyMeshDetail(&ctx, *b.pmesh, *b.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.dmesh))
    return false;
  if (b.pmesh->npolys == 0) return false;
  // The query filter tests flags, not areas, so the walkable area has to be translated into the
  // walk flag here; otherwise no query would find a polygon.
  for (int i = 0; i < b.pmesh->npolys; ++i)
    b.pmesh->flags[i] = b.pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams params{};
  params.verts = b.pmesh->verts;
  params.vertCount = b.pmesh->nverts;
  params.polys = b.pmesh->polys;
  params.polyAreas = b.pmesh->areas;
  params.polyFlags = b.pmesh->flags;
  params.polyCount = b.pmesh->npolys;
  params.nvp = b.pmesh->nvp;
  params.detailMeshes = b.dmesh->meshes;
  params.detailVerts = b.dmesh->verts;
  params.detailVertsCount = b.dmesh->nverts;
  params.detailTris = b.dmesh->tris;
  params.detailTriCount = b.dmesh->ntris;
  // These three are in metres, unlike the cell counts in cfg.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentClimb;
  rcVcopy(params.bmin, b.pmesh->bmin);
  rcVcopy(params.bmax, b.pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return false;

  auto nav = std::make_unique<NavData>();
  nav->mesh = dtAllocNavMesh();
  // With DT_TILE_FREE_DATA the mesh takes over the data block and frees it with itself. When the
  // mesh could not be allocated nobody has taken it, so it is freed by hand.
  if (nav->mesh == nullptr || dtStatusFailed(nav->mesh->init(data, size, DT_TILE_FREE_DATA))) {
    if (nav->mesh == nullptr) dtFree(data);
    return false;
  }
  nav->query = dtAllocNavMeshQuery();
  // 2048 is the limit of search nodes; a search that runs out of them yields a path to the best
  // node found so far.
  if (nav->query == nullptr || dtStatusFailed(nav->query->init(nav->mesh, 2048))) return false;
  // Published only once mesh and query are both ready, so g_nav never holds a half-built mesh.
  SetNav(std::move(nav));
  return true;
}

void NavMesh::RemoveAllNavMeshData() { SetNav(nullptr); }
bool NavMesh::HasData() { return static_cast<bool>(g_nav); }
void NavMesh::ResetStatics() { SetNav(nullptr); }

bool NavMesh::SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance) {
  hit = NavMeshHit{};
  const float extents[3] = {maxDistance, maxDistance, maxDistance};
  dtPolyRef ref = 0;
  float nearest[3];
  // Written as a negated comparison so that NaN is refused along with zero and negative distances.
  // The hit was cleared above, so a failed call leaves hit.hit false.
  if (!(maxDistance > 0.0f) || !NearestPoly(source, extents, ref, nearest)) return false;
  const Vector3 p = FromNav(nearest);
  const float d = (p - source).magnitude();
  // The search box is a cube whose corners reach beyond maxDistance. With maxDistance 1, a mesh
  // point offset by (0.9, 0, 0.9) lies in the box but 1.27 m away, and is refused here.
  if (d > maxDistance) return false;
  hit.position = p;
  hit.distance = d;
  hit.hit = true;
  return true;
}

namespace {

// A planned path: its start point and polygon, its polygons (in g_nav->polys)
// and the point it ends at.
struct PlannedPath {
  dtPolyRef startRef = 0;
  // Both points are in the path library's frame and lie on the mesh.
  float start[3]{};
  float target[3]{};
  int polyCount = 0;
  bool partial = false;
};

// Snaps both ends to the mesh and searches for the polygons between them. The start must have mesh
// close by, while the destination may lie far off it. The polygons stay in g_nav->polys, valid
// until the next call.
bool FindCorridor(const Vector3& from, const Vector3& to, PlannedPath& plan) {
  if (!g_nav) return false;
  const float extents[3] = {2.0f, 4.0f, 2.0f};
  dtPolyRef endRef = 0;
  float end[3];
  if (!NearestPoly(from, extents, plan.startRef, plan.start)) return false;
  // A destination 10 m beside the mesh misses this small box, is found by the 50 m one below, and
  // makes the plan partial even if the path reaches that nearest point.
  const bool endOnMesh = NearestPoly(to, extents, endRef, end);
  if (!endOnMesh) {
    // Aim at the mesh point nearest to an off-mesh destination.
    const float wide[3] = {50.0f, 50.0f, 50.0f};
    if (!NearestPoly(to, wide, endRef, end)) return false;
  }
  NavData& nav = *g_nav;
  // Detour also succeeds when the goal cannot be reached, returning the way to the polygon it
  // found nearest to the goal.
  if (dtStatusFailed(nav.query->findPath(plan.startRef, endRef, plan.start, end, &nav.filter, nav.polys,
                                         &plan.polyCount, kMaxPathPolys)) ||
      plan.polyCount == 0)
    return false;
  dtVcopy(plan.target, end);
  // The last polygon tells whether the goal was reached. If it was not, the target is pulled back
  // onto that polygon, since the straight path has to end inside the corridor.
  const bool reachesEnd = nav.polys[plan.polyCount - 1] == endRef;
  if (!reachesEnd) nav.query->closestPointOnPoly(nav.polys[plan.polyCount - 1], end, plan.target, nullptr);
  plan.partial = !reachesEnd || !endOnMesh;
  return true;
}

// The corners of the straight path through `polys` into `corners` (cleared first).
bool StraightCorners(const float* start, const float* target, const dtPolyRef* polys, int polyCount,
                     std::vector<Vector3>& corners) {
  corners.clear();
  // Needs a mesh: callers come here after FindCorridor has succeeded or after testing g_nav
  // themselves.
  NavData& nav = *g_nav;
  int count = 0;
  if (dtStatusFailed(nav.query->findStraightPath(start, target, polys, polyCount, nav.straight, nav.straightFlags,
                                                 nav.straightRefs, &count, kMaxPathPolys, 0)) ||
      count == 0)
    return false;
  // Start and end are included. When they coincide there may be just one corner.
  for (int i = 0; i < count; ++i) corners.push_back(FromNav(&nav.straight[i * 3]));
  return true;
}

// How far (m, horizontally) a corridor's point may end from the point it was
// moved toward and still count as having followed it.
constexpr float kCorridorTolerance = 0.01f;

bool Followed(const float* reached, const float* wanted) {
  // Height is left out because the wanted point may float above or below the surface. Ending 0.005
  // m short counts as followed; 0.02 m short, as when a wall stops the move, does not.
  const float dx = reached[0] - wanted[0], dz = reached[2] - wanted[2];
  return dx * dx + dz * dz <= kCorridorTolerance * kCorridorTolerance;
}

}  // namespace

bool NavMesh::CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners, bool* partial) {
  corners.clear();
  if (partial != nullptr) *partial = false;
  PlannedPath plan;
  // The order matters: the first call fills g_nav->polys and the second reads it.
  if (!FindCorridor(from, to, plan) || !StraightCorners(plan.start, plan.target, g_nav->polys, plan.polyCount, corners))
    return false;
  if (partial != nullptr) *partial = plan.partial;
  return true;
}

// The polygons an agent's path runs through, kept as the agent and its
// destination move, so a small move costs a local search instead of a plan.
struct NavAgentCorridor {
  // Follows between two plans: a kept corridor holds to its route around an
  // obstacle where another route has become shorter, so it is planned anew
  // at this interval (half a second of 0.02 s steps).
  static constexpr int kFollowsPerPlan = 25;
  dtPathCorridor corridor;
  std::uint64_t generation = 0;  // of the mesh it was planned on
  int follows = 0;               // since the last plan
  bool valid = false;
  NavAgentCorridor() { corridor.init(kMaxPathPolys); }
};

// Copies the settings but no position, path or corridor. The copy reads its own position when
// enabled and plans for itself; a shared corridor would be dragged about by two agents.
NavMeshAgent::NavMeshAgent(const NavMeshAgent& other)
    : Behaviour(other),
      radius(other.radius),
      height(other.height),
      speed(other.speed),
      acceleration(other.acceleration),
      angularSpeed(other.angularSpeed),
      stoppingDistance(other.stoppingDistance),
      updatePosition(other.updatePosition),
      updateRotation(other.updateRotation),
      obstacleAvoidanceType(other.obstacleAvoidanceType) {}

void NavMeshAgent::OnEnable() {
  // Read from the transform only once: a position set earlier by SetNextPosition or Warp wins, and
  // enabling the agent again keeps the one it had.
  if (!positionKnown_) {
    position_ = transform().position();
    positionKnown_ = true;
  }
}

bool NavMeshAgent::isOnNavMesh() const {
  NavMeshHit hit;
  return NavMesh::SamplePosition(position_, hit, std::max(radius, height));
}

bool NavMeshAgent::SetDestination(const Vector3& target) {
  // Stored before the check, so destination() returns the new target even when the call fails.
  destination_ = target;
  if (!isOnNavMesh()) {
    hasPath_ = false;
    return false;
  }
  // Tries to drag the end of the kept corridor first. An agent without a path fails that at once
  // and gets a full plan.
  if (!FollowCorridor(false, true)) Replan();
  return hasPath_;
}

void NavMeshAgent::Replan() {
  if (!*corridor_) *corridor_ = std::make_shared<NavAgentCorridor>();
  NavAgentCorridor& kept = **corridor_;
  PlannedPath plan;
  hasPath_ = FindCorridor(position_, destination_, plan) &&
             StraightCorners(plan.start, plan.target, g_nav->polys, plan.polyCount, corners_);
  partial_ = hasPath_ && plan.partial;
  kept.valid = hasPath_;
  if (!hasPath_) {
    corners_.clear();
    return;
  }
  // The corridor copies the polygons out of the shared scratch, which the next plan of any agent
  // overwrites. Reset sets the start, setCorridor the end and the polygons between.
  kept.corridor.reset(plan.startRef, plan.start);
  kept.corridor.setCorridor(plan.target, g_nav->polys, plan.polyCount);
  kept.generation = g_navGeneration;
  kept.follows = 0;
}

// Drags the ends of the kept corridor instead of searching anew. A false return may leave the
// corridor half moved or the corners empty, so the caller must call Replan.
bool NavMeshAgent::FollowCorridor(bool moveStart, bool moveTarget) {
  NavAgentCorridor* kept = corridor_->get();
  // The generation is compared before any polygon is touched. The counter stands last, so it only
  // rises when the corridor is otherwise usable: after a plan 24 calls follow it and the 25th
  // returns false.
  if (!hasPath_ || partial_ || kept == nullptr || !kept->valid || kept->generation != g_navGeneration || !g_nav ||
      ++kept->follows >= NavAgentCorridor::kFollowsPerPlan)
    return false;
  NavData& nav = *g_nav;
  dtPathCorridor& corridor = kept->corridor;
  float point[3];
  if (moveStart) {
    ToNav(position_, point);
    // The move slides over the surface and stops at its borders, so it can succeed and still end
    // short of the point; Followed catches that.
    if (!corridor.movePosition(point, nav.query, &nav.filter) || !Followed(corridor.getPos(), point)) return false;
  }
  if (moveTarget) {
    ToNav(destination_, point);
    if (!corridor.moveTargetPosition(point, nav.query, &nav.filter) || !Followed(corridor.getTarget(), point))
      return false;
  }
  // The end on the mesh's surface, as a plan's end would be.
  float target[3];
  dtVcopy(target, corridor.getTarget());
  float surface = target[1];
  // If the height lookup fails, the target keeps the height it had.
  if (dtStatusSucceed(nav.query->getPolyHeight(corridor.getLastPoly(), target, &surface))) target[1] = surface;
  return StraightCorners(corridor.getPos(), target, corridor.getPath(), corridor.getPathCount(), corners_);
}

void NavMeshAgent::ResetPath() {
  hasPath_ = false;
  partial_ = false;
  corners_.clear();
  // The corridor object stays allocated for the next plan and is only marked unusable.
  if (NavAgentCorridor* kept = corridor_->get()) kept->valid = false;
}

void NavMeshAgent::SetNextPosition(const Vector3& p) {
  position_ = p;
  positionKnown_ = true;
  if (hasPath_ && !FollowCorridor(true, false)) Replan();
}

bool NavMeshAgent::Warp(const Vector3& p) {
  NavMeshHit hit;
  // Looks twice as far as isOnNavMesh does: 4 m with the default radius and height. When nothing
  // is found, the agent keeps its position and path.
  if (!NavMesh::SamplePosition(p, hit, std::max(radius, height) * 2.0f)) return false;
  position_ = hit.position;
  positionKnown_ = true;
  if (updatePosition) transform().SetPosition(position_);
  // A warp can land anywhere on the mesh, so the corridor is planned anew rather than dragged.
  if (hasPath_) Replan();
  return true;
}

int NavMeshAgent::GetCornersNonAlloc(Vector3* buffer, int capacity) const {
  const int count = static_cast<int>(corners_.size());
  // Copies no more than capacity but returns the full count: 7 corners with room for 4 copies 4
  // and returns 7, so callers must limit their own loop.
  for (int i = 0; i < std::min(count, capacity); ++i) buffer[i] = corners_[static_cast<std::size_t>(i)];
  return count;
}

float NavMeshAgent::remainingDistance() const {
  float total = 0.0f;
  for (std::size_t i = 1; i < corners_.size(); ++i) total += (corners_[i] - corners_[i - 1]).magnitude();
  return total;
}

void NavMeshAgent::Update() {
  if (!hasPath_ || !updatePosition) return;
  // Moves along the path at `speed` (no acceleration model).
  float step = speed * Time::deltaTime();
  // One frame may pass several corners. With a step of 0.5 and the next corner 0.2 away, the agent
  // reaches that corner and spends the remaining 0.3 on the following segment.
  while (step > 0.0f && corners_.size() > 1) {
    const Vector3 toNext = corners_[1] - position_;
    const float d = toNext.magnitude();
    if (d <= step) {
      position_ = corners_[1];
      // The corner just reached becomes the front, so corners_[1] is again the next one to head
      // for.
      corners_.erase(corners_.begin());
      step -= d;
    } else {
      position_ += toNext * (step / d);
      // Only the horizontal direction is used, which keeps the object upright. A purely vertical
      // segment has no heading, so the rotation is left alone.
      if (updateRotation && (toNext.x != 0.0f || toNext.z != 0.0f))
        transform().SetRotation(Quaternion::LookRotation(Vector3(toNext.x, 0.0f, toNext.z)));
      step = 0.0f;
    }
  }
  // The front corner follows the agent, so remainingDistance measures from where it now stands. A
  // path has at least one corner, so front() exists.
  corners_.front() = position_;
  transform().SetPosition(position_);
  if (corners_.size() <= 1 || remainingDistance() <= stoppingDistance) hasPath_ = corners_.size() > 1;
}

}  // namespace platform
