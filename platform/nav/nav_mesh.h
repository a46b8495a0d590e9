#pragma once
// Navigation: a navigation mesh baked from world-space triangles, path queries
// over it, and NavMeshAgent, a component that plans a path from where it
// stands to a destination. An agent can be a pure path source: with
// updatePosition and updateRotation off it never moves or turns its object;
// its position is whatever was last written to nextPosition.
//
// Coordinates are the toolkit's (x right, y up, z forward); the conversion to
// the path library's frame happens inside the .cpp.

#include <cstdint>
#include <memory>
#include <vector>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/transient.h"

namespace platform {

struct NavMeshBuildSettings {
  float agentRadius = 0.5f;     // m, walkable area kept this far from walls
  float agentHeight = 2.0f;     // m, headroom needed
  float agentSlope = 45.0f;     // degrees, steepest walkable slope, 0..89
  float agentClimb = 0.75f;     // m, highest step
  float cellSize = 0.3f;        // m, horizontal voxel size
  float cellHeight = 0.2f;      // m, vertical voxel size
  float maxEdgeLength = 12.0f;  // m
  float minRegionArea = 2.0f;   // m² of the smallest island kept
};

// Triangles to bake, world space: positions and three indices per triangle.
// Faces wind clockwise seen from their front (the toolkit's convention).
struct NavMeshSourceGeometry {
  std::vector<Vector3> vertices;
  std::vector<int> indices;
  // Appends a flat quad (two triangles) facing up, centred at `center`.
  void AddQuad(const Vector3& center, float sizeX, float sizeZ);
  // Appends a box of the given size (six faces).
  void AddBox(const Vector3& center, const Vector3& size);
  // Appends the surfaces of every static collider of the loaded scenes, so a
  // scene bakes what it holds: enabled, not a trigger, on an active object,
  // without a rigid body; box colliders and mesh colliders, posed and scaled
  // as their objects are. Returns how many colliders it added.
  int AddStaticColliders();
};

struct NavMeshHit {
  Vector3 position;      // the nearest point on the mesh
  float distance = 0.0f;  // m from the query point
  bool hit = false;
};

class NavMesh {
 public:
  // Bakes `geometry` and makes it the current navigation mesh (replacing any
  // earlier one). False (and no mesh) when the geometry has no walkable area.
  static bool Bake(const NavMeshSourceGeometry& geometry, const NavMeshBuildSettings& settings = {});
  static void RemoveAllNavMeshData();
  static bool HasData();
  // The nearest point on the mesh within maxDistance of `source`.
  static bool SamplePosition(const Vector3& source, NavMeshHit& hit, float maxDistance);
  // The corner polyline from `from` to `to` (start first) into `corners`;
  // false without a mesh or a path. A path to an unreachable point ends at
  // the reachable point nearest to it (partial path).
  static bool CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners,
                            bool* partial = nullptr);
  // Frees the baked mesh (a static reset).
  static void ResetStatics();
};

enum class ObstacleAvoidanceType {
  NoObstacleAvoidance, LowQualityObstacleAvoidance, MedQualityObstacleAvoidance,
  GoodQualityObstacleAvoidance, HighQualityObstacleAvoidance
};

struct NavAgentCorridor;

class NavMeshAgent : public Behaviour {
  PLATFORM_TYPE(NavMeshAgent, Behaviour, "platform.NavMeshAgent", 0)

 public:
  NavMeshAgent() = default;
  NavMeshAgent(const NavMeshAgent& other);

  float radius = 0.5f;          // m
  float height = 2.0f;          // m
  float speed = 3.5f;           // m/s when it moves its object
  float acceleration = 8.0f;    // m/s²
  float angularSpeed = 120.0f;  // degrees/s
  float stoppingDistance = 0.0f;  // m
  bool updatePosition = true;   // move the object along the path each frame
  bool updateRotation = true;   // turn the object along the path
  ObstacleAvoidanceType obstacleAvoidanceType = ObstacleAvoidanceType::HighQualityObstacleAvoidance;

  // Plans a path from the agent's position; false when off the mesh.
  bool SetDestination(const Vector3& target);
  Vector3 destination() const { return destination_; }
  void ResetPath();
  bool hasPath() const { return hasPath_; }
  bool pathPending() const { return false; }  // paths are planned at once
  bool isPathPartial() const { return partial_; }
  // Standing on the mesh: a mesh point lies within the agent's height.
  bool isOnNavMesh() const;
  // The simulated position: written by the agent when it moves its object,
  // or by its owner (setting it never moves the object). Updates the path
  // from there when a path exists: along the path's corridor of polygons
  // when the new position can be reached across the surface from the last
  // one, by a new plan otherwise. A new destination is followed the same way,
  // so an agent whose position and destination move a little each step keeps
  // its path without planning it again (it is planned anew every 25 updates
  // all the same, in case another route around an obstacle has become
  // shorter). Partial paths are always planned anew.
  Vector3 nextPosition() const { return position_; }
  void SetNextPosition(const Vector3& p);
  // Moves the agent (and, with updatePosition, its object) to the nearest mesh point.
  bool Warp(const Vector3& p);
  // Copies the current path's corners into `buffer` (up to its size) and
  // returns how many the path has; allocates nothing.
  int GetCornersNonAlloc(Vector3* buffer, int capacity) const;
  float remainingDistance() const;
  Vector3 steeringTarget() const { return corners_.size() > 1 ? corners_[1] : position_; }

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void Replan();
  // Moves the kept corridor's start to the position and/or its end to the
  // destination and reads the corners again; false when it has to be planned.
  bool FollowCorridor(bool moveStart, bool moveTarget);
  Vector3 position_;
  Vector3 destination_;
  std::vector<Vector3> corners_;
  bool hasPath_ = false;
  bool partial_ = false;
  bool positionKnown_ = false;
  Transient<std::shared_ptr<NavAgentCorridor>> corridor_;  // planned on first use
};

}  // namespace platform
