// Batched casts: candidates gathered on the calling thread with the same code
// as the single casts, shape tests run on the job workers.
#include "vexa/platform/physics/cast_commands.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/detail/world_impl.h"
#include "vexa/platform/physics/physics_world.h"

namespace platform {

namespace detail {

// State of one scheduled batch, kept until its jobs end. Plain batches copy the commands in;
// grouped ones only view the caller's commands and caches, which must then stay alive and
// unchanged until the batch completes. The results memory must outlive the jobs in both cases.
struct CastBatch {
  WorldImpl* world = nullptr;
  bool inUse = false;
  int maxHits = 1;
  // Command i owns the slots from i * maxHits on: with maxHits 4, command 3 writes 12 to 15.
  RaycastHit* results = nullptr;
  struct Command {
    Vector3 origin;
    Vector3 direction;  // unit, zero for a command that hits nothing
    float reach = 0.0f;
    float radius = 0.0f;
    // An index rather than a pointer, because the candidate list may reallocate while later
    // commands are gathered.
    std::uint32_t first = 0;  // candidates of this command
    std::uint32_t count = 0;
  };
  std::vector<Command> commands;
  std::vector<const ColliderRec*> candidates;
  // A grouped sphere batch: the caller's commands, cut into groups.
  std::span<const SpherecastCommand> grouped;
  int groupSize = 0;
  std::span<SpherecastGroupCache> groupCaches;  // one per group, or empty
};

namespace {

// Batches are held by pointer so that growing the pool does not move one whose address a running
// job holds.
std::vector<std::unique_ptr<CastBatch>>& Batches() {
  static std::vector<std::unique_ptr<CastBatch>> batches;
  return batches;
}

// Takes the first free batch or adds one, so the pool grows to the largest number in flight at
// once. Only the world and the in-use mark are set; the other fields keep values from the last
// use, and the scheduling function must set those its job reads.
CastBatch& Acquire(WorldImpl& world) {
  for (auto& b : Batches())
    if (!b->inUse) {
      b->inUse = true;
      b->world = &world;
      return *b;
    }
  Batches().push_back(std::make_unique<CastBatch>());
  CastBatch& b = *Batches().back();
  b.inUse = true;
  b.world = &world;
  return b;
}

// Job body for commands begin to end - 1. Each command writes only its own result slots, so ranges
// can run in parallel without locks.
void Run(void* context, int begin, int end) {
  auto& batch = *static_cast<CastBatch*>(context);
  for (int i = begin; i < end; ++i) {
    const CastBatch::Command& c = batch.commands[static_cast<std::size_t>(i)];
    RaycastHit* out = batch.results + static_cast<std::ptrdiff_t>(i) * batch.maxHits;
    int found = 0;
    if (c.count > 0)
      found = QueryEngine::Cast(batch.candidates.data() + c.first, c.count, c.origin, c.direction, c.reach, c.radius,
                                out, batch.maxHits);
    // Clears the slots without a hit, so a results array used again shows no hits from an earlier
    // batch.
    for (int k = found; k < batch.maxHits; ++k) out[k] = RaycastHit{};
  }
}

// Room for the broad-phase tree's traversal stack, far more than the tree's
// depth needs: Bullet grows the stack past it only for a tree no world here
// builds.
constexpr int kTraversalRoom = 256;

// Job body for whole groups. Unlike Run it has no gathered candidates: filters, reach and the
// search through the world are all worked out here, inside the job.
void RunGroups(void* context, int begin, int end) {
  auto& batch = *static_cast<CastBatch*>(context);
  const WorldImpl& world = *batch.world;
  const std::size_t total = batch.grouped.size();
  // Fixed room for one group, which is why ScheduleGroups refuses a groupSize above
  // kMaxGroupSweeps.
  GroupSweep sweeps[kMaxGroupSweeps];
  // The traversal stack lives in this call's frame, so a worker's first group
  // sweep, whenever it comes, allocates nothing.
  const btDbvtNode* room[kTraversalRoom];
  btAlignedObjectArray<const btDbvtNode*> stack;
  stack.initializeFromBuffer(room, 0, kTraversalRoom);
  for (int g = begin; g < end; ++g) {
    const std::size_t first = static_cast<std::size_t>(g) * static_cast<std::size_t>(batch.groupSize);
    // The last group may be short: 20 commands in groups of 8 give group 2 a start of 16 and a
    // count of 4.
    const int count = static_cast<int>(std::min(total - first, static_cast<std::size_t>(batch.groupSize)));
    for (int i = 0; i < count; ++i) {
      const SpherecastCommand& command = batch.grouped[first + static_cast<std::size_t>(i)];
      GroupSweep& s = sweeps[i];
      s.origin = command.origin;
      s.direction = command.direction.normalized();
      s.radius = command.radius;
      s.filter = MakeFilter(world, command.layerMask, command.triggers, command.forLayer);
      // A cast with no direction or a negative distance or radius is marked dead but keeps its
      // place, so sweep i still matches result block i. NaN fails these comparisons too.
      s.live = s.direction.sqrMagnitude() > 0.0f && command.distance >= 0.0f && command.radius >= 0.0f;
      s.reach = s.live ? CastReach(world, s.origin, command.distance, s.radius) : 0.0f;
    }
    // Each group has its own cache, so jobs working on different groups do not share one.
    SpherecastGroupCache* cache = batch.groupCaches.empty() ? nullptr : &batch.groupCaches[static_cast<std::size_t>(g)];
    CastSweepGroup(world, sweeps, count, batch.results + static_cast<std::ptrdiff_t>(first) * batch.maxHits,
                   batch.maxHits, stack, cache);
  }
}

// Runs as the batch's completion step and pairs with BeginBatch. The in-use mark is cleared last,
// because from then on Acquire may hand the batch out again with another world.
void Finish(void* context) {
  auto& batch = *static_cast<CastBatch*>(context);
  batch.world->EndBatch();
  batch.inUse = false;
}

// Common path of the ray and sphere batches. `describe` turns a caller's command into origin, unit
// direction, radius, filter and distance. It is called only here, before the function returns, so
// it may capture locals by reference.
template <class Command, class Describe>
JobHandle Schedule(std::span<const Command> commands, std::span<RaycastHit> results, int minCommandsPerJob,
                   int maxHits, Describe&& describe) {
  WorldImpl& world = PhysicsWorld::Current().impl();
  // This and the size check below return an empty handle with the results untouched, so the caller
  // must not read them as misses.
  if (!world.SyncForQuery()) return {};
  if (maxHits < 1) maxHits = 1;
  if (maxHits > Physics::kMaxQueryHits) maxHits = Physics::kMaxQueryHits;
  // Checked after the clamp, so a maxHits of 0 counts as 1 and ten commands need ten slots.
  if (results.size() < commands.size() * static_cast<std::size_t>(maxHits)) {
    PLATFORM_ASSERT(false, "The results array of a cast batch must hold commands * maxHits hits");
    return {};
  }
  // Acquired only after the checks that can return early: a batch is freed by Finish alone, so one
  // taken before such a return would stay in use.
  CastBatch& batch = Acquire(world);
  batch.grouped = {};
  batch.groupCaches = {};
  batch.maxHits = maxHits;
  batch.results = results.data();
  // Clearing keeps the capacity, so a batch from the pool can usually be refilled without
  // allocating.
  batch.commands.clear();
  batch.candidates.clear();
  for (const Command& command : commands) {
    CastBatch::Command c;
    QueryFilter filter;
    float distance = 0.0f;
    describe(command, c, filter, distance);
    // The command's slice is what the gather appends: if 5 candidates are there and 3 are added,
    // first is 5 and count is 3.
    c.first = static_cast<std::uint32_t>(batch.candidates.size());
    if (c.direction.sqrMagnitude() > 0.0f && distance >= 0.0f && c.radius >= 0.0f) {
      c.reach = CastReach(world, c.origin, distance, c.radius);
      world.queries.GatherCast(c.origin, c.direction, c.reach, c.radius, filter, batch.candidates);
    }
    c.count = static_cast<std::uint32_t>(batch.candidates.size()) - c.first;
    // Pushed even when nothing was gathered, since Run finds the result slots by the command's
    // index.
    batch.commands.push_back(c);
  }
  world.BeginBatch();
  return Jobs::ScheduleParallelFor(static_cast<int>(commands.size()), minCommandsPerJob, &Run, &batch, &Finish);
}

JobHandle ScheduleGroups(std::span<const SpherecastCommand> commands, std::span<RaycastHit> results, int groupSize,
                         int minGroupsPerJob, int maxHits, std::span<SpherecastGroupCache> caches) {
  WorldImpl& world = PhysicsWorld::Current().impl();
  if (!world.SyncForQuery()) return {};
  // Too many hits are refused here, whereas Schedule clamps them.
  if (groupSize < 1 || groupSize > kMaxGroupSweeps || maxHits > kMaxGroupHits) {
    PLATFORM_ASSERT(false, "A grouped cast batch takes groups of 1 to 16 casts and keeps at most 16 hits each");
    return {};
  }
  maxHits = std::max(maxHits, 1);
  if (results.size() < commands.size() * static_cast<std::size_t>(maxHits)) {
    PLATFORM_ASSERT(false, "The results array of a cast batch must hold commands * maxHits hits");
    return {};
  }
  CastBatch& batch = Acquire(world);
  batch.maxHits = maxHits;
  batch.results = results.data();
  batch.grouped = commands;
  batch.groupSize = groupSize;
  const std::size_t size = static_cast<std::size_t>(groupSize);
  // Rounds up so that a partial group counts: 20 commands in groups of 8 give (20 + 7) / 8 = 3.
  const int groups = static_cast<int>((commands.size() + size - 1) / size);
  if (!caches.empty() && caches.size() < static_cast<std::size_t>(groups)) {
    PLATFORM_ASSERT(false, "A grouped cast batch takes one cache per group, or none");
    // Caches are optional, so the batch goes on without them instead of being refused.
    caches = {};
  }
  batch.groupCaches = caches;
  world.BeginBatch();
  return Jobs::ScheduleParallelFor(groups, minGroupsPerJob, &RunGroups, &batch, &Finish);
}

}  // namespace

}  // namespace detail

JobHandle RaycastCommand::ScheduleBatch(std::span<const RaycastCommand> commands, std::span<RaycastHit> results,
                                        int minCommandsPerJob, int maxHits) {
  const detail::WorldImpl& world = PhysicsWorld::Current().impl();
  return detail::Schedule(commands, results, minCommandsPerJob, maxHits,
                          [&world](const RaycastCommand& cmd, detail::CastBatch::Command& c, detail::QueryFilter& f,
                                   float& castDistance) {
                            c.origin = cmd.from;
                            c.direction = cmd.direction.normalized();
                            // A radius of 0 lets rays share the gathering and casting code of the
                            // spheres.
                            c.radius = 0.0f;
                            f = detail::MakeFilter(world, cmd.layerMask, cmd.triggers, cmd.forLayer);
                            castDistance = cmd.distance;
                          });
}

JobHandle SpherecastCommand::ScheduleBatch(std::span<const SpherecastCommand> commands, std::span<RaycastHit> results,
                                           int minCommandsPerJob, int maxHits) {
  const detail::WorldImpl& world = PhysicsWorld::Current().impl();
  return detail::Schedule(commands, results, minCommandsPerJob, maxHits,
                          [&world](const SpherecastCommand& cmd, detail::CastBatch::Command& c, detail::QueryFilter& f,
                                   float& castDistance) {
                            c.origin = cmd.origin;
                            c.direction = cmd.direction.normalized();
                            c.radius = cmd.radius;
                            f = detail::MakeFilter(world, cmd.layerMask, cmd.triggers, cmd.forLayer);
                            castDistance = cmd.distance;
                          });
}

// The jobs read `commands` and `caches` in place, so both must outlive the batch; ScheduleBatch
// has copied its commands by the time it returns.
JobHandle SpherecastCommand::ScheduleGroupedBatch(std::span<const SpherecastCommand> commands,
                                                  std::span<RaycastHit> results, int groupSize, int minGroupsPerJob,
                                                  int maxHits, std::span<SpherecastGroupCache> caches) {
  return detail::ScheduleGroups(commands, results, groupSize, minGroupsPerJob, maxHits, caches);
}

}  // namespace platform
