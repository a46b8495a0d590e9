#pragma once
// VEXA_DeformationIsland: the soft body of one damageable body mesh. The
// mesh's vertices are welded (and, for dense meshes, clustered) into
// particles; triangle edges become stretch constraints, the two corners
// opposite a shared edge a bend constraint, and every particle is pulled to
// its anchor by a zero-length constraint. A step job moves the particles with
// an extended position-based (compliance) solver, a parallel-for write-back
// job moves every vertex by its particle's displacement. The step itself is
// shared by several workers: the constraints are solved slab by slab, a
// slab's pass as soon as its neighbours allow (see the solve layout and the
// shared step below), and the result is the same bit for bit whatever the
// number of workers. Impacts kick the
// particles near a point through a spatial hash; repair, snap, freeze and
// rebind reset the state.
//
// The island owns 23 persistent native buffers, allocated once when the build
// is finalized and freed by Dispose, and the arrays of its solve layout, made
// with them; stepping, writing back and kicking allocate nothing (the step's
// phase plan keeps the capacity it grew to). Everything is single precision and in mesh-local space.
//
// Threads: Prefetch, FinalizeBuild and every operation of a built island run
// on the main thread; BuildBlueprint touches only its input's copies and may
// run on a worker. While a step or write-back job of the island is in flight
// nothing may touch its buffers: complete the handle first.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/jobs/native_array.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class MeshFilter;
}

namespace QuorvaneGames {

class VEXA_DeformationIsland {
 public:
  using Vector3 = platform::Vector3;
  template <class T>
  using NativeArray = platform::NativeArray<T>;

  static constexpr float MINIMUM_REST_LENGTH = 1e-7f;        // closer authored pairs are dropped
  static constexpr float MINIMUM_PROJECTION_LENGTH = 1e-9f;  // shorter projections are skipped
  static constexpr float MAXIMUM_SANE_SQR_DISTANCE = 1e12f;  // farther particles are reset
  static constexpr std::int32_t MINIMUM_HASH_BUCKETS = 16;
  static constexpr std::int32_t MAXIMUM_HASH_BUCKETS = 65536;
  static constexpr std::int32_t WRITE_BACK_INNER_BATCH = 256;  // vertices per write-back work item

  struct BuildParams {
    float weldEpsilon = 1e-4f;                // mesh-local length: closer vertices become one particle
    std::int32_t maxParticlesPerMesh = 6000;  // above this many welded particles the island is clustered
    static BuildParams Default() { return {}; }
  };

  struct ConstraintPair {
    std::int32_t particleA = 0;
    std::int32_t particleB = 0;
  };

  struct CellKey {
    std::int32_t x = 0, y = 0, z = 0;
    friend bool operator==(const CellKey&, const CellKey&) = default;
    // x * 73856093 ^ y * 19349663 ^ z * 83492791, wrapping.
    std::int32_t HashCode() const;
  };

  // What the blueprint needs, copied from the mesh on the main thread.
  struct MeshBuildInput {
    std::vector<Vector3> authoredSnapshot;               // undamaged vertices, mesh-local
    std::vector<Vector3> currentSnapshot;                // vertices now, mesh-local
    std::vector<std::vector<std::int32_t>> submeshTriangles;  // one index array per triangle sub-mesh
    std::int32_t vertexCount = 0;
    float weldEpsilon = 0.0f;
    std::int32_t maxParticlesPerMesh = 0;
    bool valid = false;  // false: the build must not go on
  };

  // The finished topology before any native buffer exists.
  struct IslandBlueprint {
    std::vector<std::int32_t> vertexToParticle;
    std::vector<ConstraintPair> sortedPairs;  // in batch order
    std::vector<float> sortedRestLengths;
    std::vector<std::int32_t> batchStarts, batchCounts, batchStretchCounts;
    std::vector<Vector3> particlePositions;  // centroids of the current vertices
    std::vector<Vector3> particleAuthored;   // centroids of the authored vertices
    std::vector<Vector3> vertexBuildPositions;
    std::int32_t particleCount = 0, constraintCount = 0, vertexCount = 0, batchCount = 0;
  };

  // One step's parameters, filled by the solver.
  struct SolveParams {
    float deltaTime = 0.0f;              // s
    std::int32_t substeps = 1;           // below 1 counts as 1
    std::int32_t iterations = 1;         // constraint passes per substep; below 1 counts as 1
    float velocityDamping = 1.0f;        // share of velocity kept per substep, 0..1
    float anchorCompliance = 0.0f;       // negative counts as 0 (rigid)
    float anchorComplianceScale = 1.0f;  // 0 or below counts as 1
    float stretchCompliance = 0.0f;      // negative counts as 0
    float bendCompliance = 0.0f;         // negative counts as 0
    float plasticYield = 0.0f;           // mesh-local length that stays elastic; negative counts as 0
    float plasticRate = 0.0f;            // share of the excess taken per substep, 0..1; 0 disables plasticity
    float maximumDamage = 0.0f;          // mesh-local length; 0 or below disables the clamp
    float sleepVelocity = 0.0f;          // length per second
    float settleTime = 0.0f;             // s; negative counts as 0
    float maxAwakeTime = 0.0f;           // s; negative counts as 0
    bool suspendPlasticity = false;
    bool suspendAwakeTimeout = false;
  };

  // The step of one island: views of its buffers and the per-substep values.
  struct IslandStepJob {
    Vector3* positions = nullptr;
    Vector3* previousPositions = nullptr;
    Vector3* anchors = nullptr;
    const Vector3* authored = nullptr;
    const ConstraintPair* pairs = nullptr;
    float* restLengths = nullptr;
    const std::int32_t* batchStarts = nullptr;
    const std::int32_t* batchCounts = nullptr;
    const std::int32_t* batchStretchCounts = nullptr;
    // The solve layout (see the island): during the constraint passes the
    // positions, anchors and anchor lambdas live in slab order.
    const std::int32_t* particleSlots = nullptr;     // particle -> slot in slab order
    const std::int32_t* slotParticles = nullptr;     // slot -> particle
    Vector3* slotPositions = nullptr;
    Vector3* slotAnchors = nullptr;
    float* slotAnchorLambdas = nullptr;
    const ConstraintPair* slotPairs = nullptr;       // per solve position: the pair's slots
    float* slotRestLengths = nullptr;                // per solve position: the rest length
    const std::int32_t* slabConstraints = nullptr;   // per solve position: the constraint
    const std::int32_t* slabBounds = nullptr;  // per group: begin, end of the stretch part, end
    const std::int32_t* slabSlotStarts = nullptr;  // per slab its first slot, then the slot count
    const std::int32_t* runStarts = nullptr;   // per run its first solve position, then the solve count
    const std::int32_t* groupRuns = nullptr;   // per group its first run, then the run count
    std::int32_t slabCount = 0;                // groups are the slabs, then the leftovers
    std::int32_t solveCount = 0;               // solve positions
    float* anchorLambdas = nullptr;
    float* constraintLambdas = nullptr;
    float* results = nullptr;  // [0]: peak particle speed, length per second
    std::int32_t particleCount = 0, constraintCount = 0, batchCount = 0, substeps = 0, iterations = 0;
    float subDeltaTime = 0.0f, damping = 0.0f, anchorAlpha = 0.0f, stretchAlpha = 0.0f, bendAlpha = 0.0f;
    float plasticYield = 0.0f, plasticRate = 0.0f, maximumDamage = 0.0f;
    bool applyPlasticity = false;

    // The whole step on this thread.
    void Execute();

    // The loops of a step over item ranges. Items of one call touch
    // disjoint data (a particle, or a constraint of one colour batch), so a
    // range may be cut into pieces that run on different threads in any
    // order with the same result, bit for bit.
    // Particles: the velocity prediction, the first anchor projection, and
    // the copy into the slots.
    void PredictRange(std::int32_t begin, std::int32_t end);
    // The same for the particles of slots [begin, end).
    void PredictSlots(std::int32_t begin, std::int32_t end);
    // Solve positions: the lambda reset and the copy of the rest lengths.
    void PrepareConstraintRange(std::int32_t begin, std::int32_t end);
    // Slots [begin, end): a further anchor projection.
    void ProjectAnchorRange(std::int32_t begin, std::int32_t end);
    // The slabs 2j + parity for j in [begin, end), each its stretch then its
    // bend constraints, with `anchorsFirst` after an anchor projection of its
    // slots and those of the slab above; slab `slabCount` is the leftovers.
    void ProjectSlabRange(std::int32_t begin, std::int32_t end, std::int32_t parity, bool anchorsFirst);
    void ProjectSlab(std::int32_t slab);
    // Solve positions: the plastic change of the rest lengths (reads slots).
    void PlasticRestLengthRange(std::int32_t begin, std::int32_t end);
    // Particles, after the rest lengths: the copy back from the slots, the
    // plastic anchor move, the clamp to
    // the authored shape and, with `measure`, the recovery of particles gone
    // astray; returns the peak speed of the range (0 without `measure`).
    float SettleRange(std::int32_t begin, std::int32_t end, bool measure);
    // The same for the particles of slots [begin, end).
    float SettleSlots(std::int32_t begin, std::int32_t end, bool measure);
    bool PlasticityActive() const { return applyPlasticity && plasticRate > 0.0f; }

   private:
    [[gnu::always_inline]] inline void PredictParticle(std::int32_t i, std::int32_t slot);
    [[gnu::always_inline]] inline void SettleParticle(std::int32_t i, std::int32_t slot, bool measure, float& peak);
  };

  // The write-back over vertices: each vertex moves by its particle's
  // displacement since the vertex base was taken.
  struct IslandWriteBackJob {
    const Vector3* positions = nullptr;
    const Vector3* buildPositions = nullptr;
    const std::int32_t* vertexParticles = nullptr;
    const Vector3* vertexBuildPositions = nullptr;
    Vector3* output = nullptr;

    void Execute(std::int32_t index) const;
    void ExecuteRange(std::int32_t begin, std::int32_t end) const;
  };

  VEXA_DeformationIsland();
  ~VEXA_DeformationIsland() { Dispose(); }
  VEXA_DeformationIsland(const VEXA_DeformationIsland&) = delete;
  VEXA_DeformationIsland& operator=(const VEXA_DeformationIsland&) = delete;

  // Building. Build = Prefetch, BuildBlueprint, FinalizeBuild; none when the
  // input is invalid. Vertex arrays are mesh-local, one per vertex.
  static std::unique_ptr<VEXA_DeformationIsland> Build(platform::MeshFilter* meshFilter,
                                                       std::span<const Vector3> authoredVerts,
                                                       std::span<const Vector3> currentVerts,
                                                       BuildParams buildParams);
  // Main thread: reads the mesh and copies what the blueprint needs.
  static MeshBuildInput Prefetch(platform::MeshFilter* meshFilter, std::span<const Vector3> authoredVerts,
                                 std::span<const Vector3> currentVerts, BuildParams buildParams);
  // Any thread: none for an absent or invalid input.
  static std::unique_ptr<IslandBlueprint> BuildBlueprint(const MeshBuildInput* input);
  // Main thread: none for an absent blueprint or a destroyed mesh filter.
  static std::unique_ptr<VEXA_DeformationIsland> FinalizeBuild(platform::MeshFilter* meshFilter,
                                                               const IslandBlueprint* blueprint);

  // Stepping and write-back.
  bool TryBuildStepJob(const SolveParams& solveParams, IslandStepJob& job);
  // Schedules the step job, shared by up to `participants` workers (0: the
  // job system's worker count); the handle is empty when no job was built.
  // The result does not depend on the number of workers.
  bool ScheduleStep(const SolveParams& solveParams, platform::JobHandle& handle, std::int32_t participants = 0);
  // The step and the write-back as one job (the write-back is its last phase).
  bool ScheduleStepAndWriteBack(const SolveParams& solveParams, platform::JobHandle& handle,
                                std::int32_t participants = 0);
  // Schedules the write-back after `dependency`; returns `dependency` itself
  // when the island is disposed or has no vertices.
  platform::JobHandle ScheduleWriteBack(platform::JobHandle dependency);
  void FinishStep(const SolveParams& solveParams);
  bool Step(const SolveParams& solveParams);
  bool TryBuildWriteBackJob(IslandWriteBackJob& job);
  bool WriteBack(std::span<Vector3> targetVerts);
  bool CopyWriteBackTo(std::span<Vector3> targetVerts) const;
  void Wake();
  void ForceSleep();

  // Impacts and the spatial hash. `worldPoint` and `worldNormal` are in world
  // space, `radius` mesh-local, `speed` length per second, `stepTime` s.
  bool InjectImpact(Vector3 worldPoint, Vector3 worldNormal, float radius, float speed, float stepTime);
  void EnsureSpatialHash(float cellSize);
  void BuildSpatialHash(float cellSize);
  std::int32_t NextVisitStamp();
  static std::int32_t BucketOf(Vector3 position, float inverseCell, std::int32_t mask);
  static std::int32_t HashCell(std::int32_t x, std::int32_t y, std::int32_t z);

  // Repair, freezing and rebinding.
  void BeginRepair();
  bool RestoreRepairSnapshot();
  bool SnapToAuthored();
  void InvalidateRepairSnapshot() { hasRepairSnapshot = false; }
  void Freeze();
  void Unfreeze() { frozen = false; }
  bool RebindToLoadedState(std::span<const Vector3> authoredVerts, std::span<const Vector3> currentVerts);
  void SeedParticlesFromVertices(std::span<const Vector3> verts, std::span<std::int32_t> counts,
                                 std::span<Vector3> destination) const;
  bool IsWithinAuthored(float tolerance) const;
  float MaxDisplacementFromAuthored() const;
  // Frees every buffer; safe to repeat.
  void Dispose();

  // Read-only state.
  platform::MeshFilter* BoundMeshFilter() const;
  std::int32_t ParticleCount() const { return particleCount; }
  std::int32_t ConstraintCount() const { return constraintCount; }
  std::int32_t VertexCount() const { return vertexCount; }
  std::int32_t BatchCount() const { return batchCount; }
  std::int32_t SlabCount() const { return slabCount; }
  std::int32_t LeftoverConstraintCount() const;
  bool IsAwake() const { return awake; }
  float MaxVelocity() const { return maxVelocity; }  // length per second
  bool HasRepairSnapshot() const { return hasRepairSnapshot; }
  bool IsFrozen() const { return frozen; }
  bool IsCreated() const { return particlePositions.IsCreated(); }
  bool IsDisposed() const { return !IsCreated(); }
  // Bytes of every buffer and of the solve layout's arrays.
  std::int64_t EstimatedBytes() const { return estimatedBytes; }
  std::int32_t MeshDataIndex() const { return meshDataIndex; }
  void SetMeshDataIndex(std::int32_t index) { meshDataIndex = index; }

  // The buffers themselves (empty once disposed).
  std::span<Vector3> ParticlePositions() { return View(particlePositions); }
  std::span<Vector3> ParticlePreviousPositions() { return View(particlePreviousPositions); }
  std::span<Vector3> ParticleAnchors() { return View(particleAnchors); }
  std::span<Vector3> ParticleAuthoredPositions() { return View(particleAuthored); }
  std::span<Vector3> ParticleBuildPositions() { return View(particleBuildPositions); }
  std::span<ConstraintPair> ConstraintPairs() { return View(constraintPairs); }
  std::span<float> ConstraintRestLengths() { return View(constraintRestLengths); }
  std::span<std::int32_t> BatchStarts() { return View(batchStarts); }
  std::span<std::int32_t> BatchCounts() { return View(batchCounts); }
  std::span<std::int32_t> BatchStretchCounts() { return View(batchStretchCounts); }
  std::span<std::int32_t> VertexParticles() { return View(vertexParticles); }
  std::span<Vector3> VertexBuildPositions() { return View(vertexBuildPositions); }
  std::span<Vector3> AnchorSnapshot() { return View(anchorSnapshot); }
  std::span<float> RestLengthSnapshot() { return View(restLengthSnapshot); }
  std::span<Vector3> PositionSnapshot() { return View(positionSnapshot); }

  // The constraint passes project four pairs of a run at a time where the
  // processor has four-wide arithmetic; off, one at a time. The bits are the
  // same either way (for the tests that show it). Main thread, between steps.
  static void SetFourWideProjection(bool enabled);

  // Build helpers, public for the island tests.
  static std::int32_t FloorToCell(float value, float inverseCell);
  static std::int32_t WeldVertices(std::span<const Vector3> verts, float epsilon,
                                   std::vector<std::int32_t>& vertexToParticle);
  static std::int32_t BuildDecimationClusters(std::span<const Vector3> positions, std::int32_t count,
                                              std::int32_t maxParticles, std::vector<std::int32_t>& clusterOfParticle);
  static std::int32_t NextPowerOfTwo(std::int32_t value);

  template <class T>
  static std::int64_t BytesOf(const NativeArray<T>& array) {
    return array.IsCreated() ? static_cast<std::int64_t>(array.Length() * sizeof(T)) : 0;
  }
  template <class T>
  static void SafeDispose(NativeArray<T>& array) {
    array.Dispose();
  }

 private:
  friend class VEXA_DeformationIslandProbe;  // the island tests' view of the spatial hash

  template <class T>
  static std::span<T> View(NativeArray<T>& array) {
    return std::span<T>(array.data(), array.Length());
  }
  static std::vector<Vector3> AccumulateCentroids(std::span<const Vector3> verts,
                                                  std::span<const std::int32_t> vertexToParticle,
                                                  std::int32_t particleCount);
  static std::int32_t CountOccupiedCells(std::span<const Vector3> positions, std::int32_t count, Vector3 minimum,
                                         float longestEdge, std::int32_t resolution);
  static void BuildConstraints(const std::vector<std::vector<std::int32_t>>& submeshTriangles,
                               std::span<const std::int32_t> vertexToParticle, std::int32_t vertexCount,
                               std::vector<ConstraintPair>& pairs, std::vector<bool>& pairIsBend);
  static std::int32_t ColorConstraints(std::span<const ConstraintPair> pairs, std::int32_t particleCount,
                                       std::vector<std::int32_t>& colorOfConstraint);
  static void SortConstraintsByColor(std::span<const ConstraintPair> pairs, std::span<const float> restLengths,
                                     const std::vector<bool>& isBend, std::span<const std::int32_t> colorOfConstraint,
                                     std::int32_t colorCount, IslandBlueprint& out);
  void Allocate();
  // Calls visit(buffer) on each of the 23 buffers.
  template <class F>
  void ForEachBuffer(F&& visit) {
    visit(particlePositions); visit(particlePreviousPositions); visit(particleAnchors); visit(particleAuthored);
    visit(particleBuildPositions); visit(constraintPairs); visit(constraintRestLengths); visit(batchStarts);
    visit(batchCounts); visit(batchStretchCounts); visit(anchorLambdas); visit(constraintLambdas);
    visit(hashBucketStarts); visit(hashBucketCursors); visit(hashParticleIndices); visit(hashVisitStamps);
    visit(vertexParticles); visit(vertexBuildPositions); visit(vertexOutput); visit(stepResults);
    visit(anchorSnapshot); visit(restLengthSnapshot); visit(positionSnapshot);
  }
  // Every rest length := the distance of its pair in `positions`.
  void SetRestLengthsFrom(const NativeArray<Vector3>& positions);
  std::int64_t SumAllocatedBytes();
  // Bytes of the solve layout's arrays (see below).
  std::int64_t SolveLayoutBytes();

  platform::Ref<platform::MeshFilter> meshFilter;
  NativeArray<Vector3> particlePositions;
  NativeArray<Vector3> particlePreviousPositions;
  NativeArray<Vector3> particleAnchors;
  NativeArray<Vector3> particleAuthored;
  NativeArray<Vector3> particleBuildPositions;
  NativeArray<ConstraintPair> constraintPairs;
  NativeArray<float> constraintRestLengths;
  NativeArray<std::int32_t> batchStarts;
  NativeArray<std::int32_t> batchCounts;
  NativeArray<std::int32_t> batchStretchCounts;
  NativeArray<float> anchorLambdas;
  NativeArray<float> constraintLambdas;
  NativeArray<std::int32_t> hashBucketStarts;
  NativeArray<std::int32_t> hashBucketCursors;
  NativeArray<std::int32_t> hashParticleIndices;
  NativeArray<std::int32_t> hashVisitStamps;
  NativeArray<std::int32_t> vertexParticles;
  NativeArray<Vector3> vertexBuildPositions;
  NativeArray<Vector3> vertexOutput;
  NativeArray<float> stepResults;
  NativeArray<Vector3> anchorSnapshot;
  NativeArray<float> restLengthSnapshot;
  NativeArray<Vector3> positionSnapshot;
  std::int32_t particleCount = 0, constraintCount = 0, vertexCount = 0, batchCount = 0;
  bool awake = false;
  float maxVelocity = 0.0f;         // length per second
  std::int64_t estimatedBytes = 0;  // bytes of all buffers and of the solve layout
  std::int32_t meshDataIndex = -1;  // the mesh in the damage component's lists; -1 unbound
  float settleAccumulator = 0.0f;   // s below the sleep speed
  float awakeAccumulator = 0.0f;    // s since waking
  bool hasRepairSnapshot = false;
  bool frozen = false;
  std::int32_t positionsVersion = 0;  // raised when positions change outside an impact
  std::int32_t hashBucketCount = 0;
  std::int32_t hashVisitCounter = 0;
  float hashCellSize = 0.0f;
  std::int32_t hashPositionsVersion = -1;
  bool hashBuilt = false;

  // The scheduled jobs live here from Schedule until Complete.
  IslandStepJob scheduledStep;
  IslandWriteBackJob scheduledWriteBack;

  // The constraint solve layout. The particles are ordered by breadth-first
  // level over the constraint graph (a constraint joins particles of the same
  // or of neighbouring levels) and runs of levels of about equal particle
  // count make the slabs, so every constraint lies in one slab or between two
  // neighbours and belongs to the lower one. The even slabs then share no
  // particle with each other, nor the odd ones, and each half is solved slab
  // by slab on different workers. During the constraint passes positions,
  // anchors and their lambdas are copied into slots in slab order (the rest
  // lengths into solve order), so that each slab works on memory of its own.
  // Inside a slab the constraints keep their batch order, stretch before
  // bend. Made once with the island; the same whatever the number of workers. Constraints between no two
  // neighbouring slabs (none from a well-formed build) are the leftovers,
  // solved last on one worker; a pair reaching outside the particles is left
  // out.
  static constexpr std::int32_t PARTICLES_PER_SLAB = 48;
  static constexpr std::int32_t MAXIMUM_SLABS = 16;
  void BuildSlabs();
  std::vector<std::int32_t> particleSlots;
  std::vector<std::int32_t> slotParticles;  // the inverse of particleSlots
  std::vector<Vector3> slotPositions, slotAnchors;
  std::vector<float> slotAnchorLambdas;
  std::vector<ConstraintPair> slotPairs;
  std::vector<float> slotRestLengths;
  std::vector<std::int32_t> slabConstraints;
  std::vector<std::int32_t> slabBounds;
  std::vector<std::int32_t> slabSlotStarts;
  // Each group's constraints cut into runs whose pairs share no slot (a new
  // run where a pair meets a slot of the run, and at the group's start and
  // its stretch/bend split): a run's pairs are projected four at a time,
  // which gives the same bits as one at a time.
  std::vector<std::int32_t> slabRunStarts;
  std::vector<std::int32_t> groupRuns;
  std::int32_t slabCount = 0;
  template <class F>
  void ForEachSolveLayoutArray(F&& visit) {
    visit(particleSlots); visit(slotParticles); visit(slotPositions); visit(slotAnchors); visit(slotAnchorLambdas);
    visit(slotPairs); visit(slotRestLengths); visit(slabConstraints); visit(slabBounds); visit(slabSlotStarts);
    visit(slabRunStarts); visit(groupRuns);
  }

  // The shared step: its loops as phases in step order, each cut into
  // chunks. Workers take chunks in order by ticket; a chunk starts once every
  // chunk of the earlier phases has finished (the finished count has reached
  // the phase's first ticket). Nobody waits for a chunk nobody has taken, so
  // any number of workers, one included, gets through.
  //
  // Without leftovers a substep's constraint passes are one wave phase
  // instead of a phase per half: a slab's pass starts as soon as its two
  // neighbours have finished the pass before (the only other passes that
  // touch its slots), so no worker waits for a whole half to finish, and
  // each worker keeps to its own run of slabs while it can.
  //
  // With more than one participant the whole step (every substep) is one
  // slab step phase instead: besides its constraint passes each slab also
  // predicts its own particles first and, after the last pass, changes its
  // constraints' rest lengths and settles its particles, so a worker goes on
  // with a slab's next substep without waiting for the whole island. On one
  // worker the whole-island loops are faster, so it keeps them.
  enum class PhaseKind : std::int32_t {
    PredictAndAnchors, EvenSlabs, AnchorsAndEvenSlabs, OddSlabs, Leftovers, SlabWave, SlabStep, PlasticRestLengths,
    Settle, Output
  };
  struct StepPhase {
    PhaseKind kind = PhaseKind::PredictAndAnchors;
    std::int32_t begin = 0, end = 0;  // item range
    std::int32_t chunkSize = 1, chunkCount = 0, firstTicket = 0;
    std::int32_t passBase = 0;  // a wave: slab passes of the earlier substeps
    std::int32_t passTarget = 0;  // a wave: each slab's passes once it has finished
    bool measure = false;  // the last settle: chunk peaks go to stepChunkPeaks
  };
  static constexpr std::int32_t MAXIMUM_PHASE_CHUNKS = 64;
  static constexpr std::int32_t MINIMUM_CHUNK_ITEMS = 64;
  static constexpr std::int32_t CHUNKS_PER_PARTICIPANT = 3;
  static constexpr std::int32_t SPINS_BEFORE_YIELD = 1 << 14;
  struct alignas(64) TicketCounter {
    std::atomic<std::int32_t> value{0};
  };
  bool ScheduleSharedStep(const SolveParams& solveParams, platform::JobHandle& handle, std::int32_t participants,
                          bool withWriteBack);
  void PlanSharedStep(std::int32_t participants, bool withWriteBack);
  void AddPhase(PhaseKind kind, std::int32_t begin, std::int32_t end, std::int32_t participants, bool measure = false,
                std::int32_t chunkItems = MINIMUM_CHUNK_ITEMS);
  void RunSharedStep();
  void RunPhaseChunk(const StepPhase& phase, std::int32_t chunk);
  void RunWave(const StepPhase& phase, std::int32_t participant);
  void RunSlabStepPass(std::int32_t slab, std::int32_t pass);
  bool WavePassReady(std::int32_t slab, std::int32_t done) const;
  static void CompleteSharedStep(void* context);
  std::vector<StepPhase> stepPhases;  // capacity kept: replanning allocates nothing once grown
  std::int32_t stepTicketCount = 0;
  std::int32_t measureChunkCount = 0;
  float stepChunkPeaks[MAXIMUM_PHASE_CHUNKS] = {};
  TicketCounter nextTicket, finishedTickets;
  TicketCounter slabPasses[MAXIMUM_SLABS];  // a wave: each slab's finished passes this step
  TicketCounter slabClaims[MAXIMUM_SLABS];  // a wave: each slab's passes taken by a participant
};

}  // namespace QuorvaneGames
