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

  // results must hold commands.size() * maxHits entries; command i writes
  // results[i * maxHits ...], nearest first, empty hits after its last one.
  static JobHandle ScheduleBatch(std::span<const RaycastCommand> commands, std::span<RaycastHit> results,
                                 int minCommandsPerJob, int maxHits = 1);
};

struct SpherecastCommand {
  Vector3 origin;                               // world, m
  float radius = 0.0f;                          // m
  Vector3 direction;                            // normalised by the cast
  float distance = Physics::kInfinity;          // m
  int layerMask = Physics::kDefaultRaycastLayers;
  QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal;

  static JobHandle ScheduleBatch(std::span<const SpherecastCommand> commands, std::span<RaycastHit> results,
                                 int minCommandsPerJob, int maxHits = 1);

  // The same answers for commands that come in groups of `groupSize` (1..16)
  // consecutive casts lying close together, such as the probes of one wheel:
  // each group asks the broad phase once for the box all its casts cover and
  // gathers each mesh's triangles in that box once, then runs its casts
  // against those. Everything runs on the workers, each group writing only
  // its own results; a last group may be shorter. maxHits is at most 16
  // here. The command array must stay untouched until the handle is
  // completed.
  static JobHandle ScheduleGroupedBatch(std::span<const SpherecastCommand> commands, std::span<RaycastHit> results,
                                        int groupSize, int minGroupsPerJob, int maxHits = 1);
};

}  // namespace platform
