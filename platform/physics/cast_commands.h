#pragma once
// Batched ray and sphere casts: an array of commands run on the job workers,
// answers in a parallel array, and a handle to wait on. A batch answers
// exactly what the same single casts (Physics::Raycast / SphereCast and their
// NonAlloc forms) answer, bit for bit, whatever the worker count: candidates
// are gathered on the calling thread, then each command runs the same shape
// tests on a worker (grouped sphere casts gather on the workers too).
//
// While a batch is in flight (from Schedule until its handle is completed)
// the physics world must not change: any change (a step, a sync that has
// something to apply, a pose write, adding or removing colliders, ignoring
// pairs) fails an assertion and completes the batch first. Queries from other
// threads fail an assertion too. The command and result arrays must stay
// valid and untouched until the handle is completed. Steady-state scheduling
// allocates nothing.

#include <cstdint>
#include <span>

#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/raycast_hit.h"

namespace platform {

struct RaycastCommand {
  Vector3 from;                                 // world, m
  Vector3 direction;                            // normalised by the cast
  float distance = Physics::kInfinity;          // m
  int layerMask = Physics::kDefaultRaycastLayers;
  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal;
  // The layer of the object the cast is made for, or -1 for none: a collider
  // whose excluded layers contain it is not hit, as it would not touch that
  // object.
  int forLayer = -1;

  // results must hold commands.size() * maxHits entries; command i writes
  // results[i * maxHits ...], nearest first, empty hits after its last one.
  static JobHandle ScheduleBatch(std::span<const RaycastCommand> commands, std::span<RaycastHit> results,
                                 int minCommandsPerJob, int maxHits = 1);
};

// What one group of a grouped sphere batch keeps from one batch to the next:
// for the last mesh colliders it met, the mesh tree's leaves in a box somewhat
// larger than the one its casts covered. While the group's box stays inside
// that box and the mesh is the one then cooked, the group tests those leaves
// again instead of walking the mesh's tree; the answers are the same either
// way. The caller keeps one per group and leaves it alone while a batch runs;
// a fresh one holds nothing and fills as the group meets meshes. Its memory
// is its own (about 2 KB), so keeping it allocates nothing per batch.
struct SpherecastGroupCache {
  static constexpr int kMeshes = 2;    // meshes remembered at once
  static constexpr int kLeaves = 248;  // leaves remembered per mesh at most
  struct Mesh {
    std::uint64_t shape = 0;  // the cooked shape's serial, 0 when empty
    unsigned short lo[3] = {0, 0, 0};  // the box, in the tree's quantized frame
    unsigned short hi[3] = {0, 0, 0};
    int count = 0;
    std::int32_t leaves[kLeaves];  // node indices, in tree order
  };
  Mesh meshes[kMeshes];
  int next = 0;  // the entry the next new mesh takes
};

struct SpherecastCommand {
  Vector3 origin;                               // world, m
  float radius = 0.0f;                          // m
  Vector3 direction;                            // normalised by the cast
  float distance = Physics::kInfinity;          // m
  int layerMask = Physics::kDefaultRaycastLayers;
  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal;
  int forLayer = -1;                            // as RaycastCommand::forLayer

  static JobHandle ScheduleBatch(std::span<const SpherecastCommand> commands, std::span<RaycastHit> results,
                                 int minCommandsPerJob, int maxHits = 1);

  // The same answers for commands that come in groups of `groupSize` (1..16)
  // consecutive casts lying close together, such as the probes of one wheel:
  // each group asks the broad phase once for the box all its casts cover and
  // gathers each mesh's triangles in that box once, then runs its casts
  // against those. Everything runs on the workers, each group writing only
  // its own results; a last group may be shorter. maxHits is at most 16
  // here. The command array must stay untouched until the handle is
  // completed. `caches`, when not empty, holds one cache per group (see
  // SpherecastGroupCache); group g uses and refills caches[g] only.
  static JobHandle ScheduleGroupedBatch(std::span<const SpherecastCommand> commands, std::span<RaycastHit> results,
                                        int groupSize, int minGroupsPerJob, int maxHits = 1,
                                        std::span<SpherecastGroupCache> caches = {});
};

}  // namespace platform
