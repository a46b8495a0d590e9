/*
 * Simulates the wheels of all registered vehicles together in one fixed step, out of flat buffers
 * laid out by vehicle, then wheel, then probe sample. Register and Unregister change the vehicle
 * list and mark the layout dirty; Rebuild sizes the buffers again, carries wheel states over and
 * gives each vehicle its slot. Step then runs in a strict order, each stage reading what the one
 * before wrote: gather, build probes, sphere casts, own-body filtering, validation, ray fallbacks,
 * solve, impulses, publish. Work that touches only a vehicle's own ranges may run on workers; the
 * physics reads, the repeat queries and the impulses stay on the calling thread.
 */
#include "vexa/wheels/VEXA_WheelSolverWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "vexa/platform/app/application.h"
#include "vexa/platform/app/clock.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/wheels/VEXA_WheelSolver.h"
#include "vexa/wheels/models/VEXA_WheelSolverMath.h"

namespace QuorvaneGames {

using platform::RaycastHit;
using platform::Vector3;

std::int64_t VEXA_WheelSolverWorld::LastPrepareTicks = 0;
std::int64_t VEXA_WheelSolverWorld::LastSweepTicks = 0;
std::int64_t VEXA_WheelSolverWorld::LastSolveTicks = 0;
bool VEXA_WheelSolverWorld::LastStepRanCompiled = false;
bool VEXA_WheelSolverWorld::LastStepRanManaged = false;
int VEXA_WheelSolverWorld::StepCount = 0;
double VEXA_WheelSolverWorld::LastStepMilliseconds = 0.0;
std::array<double, 4> VEXA_WheelSolverWorld::LastStageMilliseconds{};
// The order of this list is the order of the slots and of the wheel ranges, so slot i belongs to
// vehicles[i] only until the list changes and Rebuild runs.
std::vector<platform::Ref<VEXA_WheelSolver>> VEXA_WheelSolverWorld::vehicles;
// Scratch list for Step. It is static so its capacity is reused, and it is empty between steps.
std::vector<platform::Ref<VEXA_WheelSolver>> VEXA_WheelSolverWorld::rebuildVehicles;
// True while the vehicle list and the buffer layout disagree. EnsureBuilt turns it into a rebuild.
bool VEXA_WheelSolverWorld::dirty = false;
// NaN means no fixed step has run yet, so the first one runs even at time 0.
double VEXA_WheelSolverWorld::lastFixedTime = std::numeric_limits<double>::quiet_NaN();

namespace {

VEXA_WheelSolverWorld::Buffers g_buffers;
// Each wheel's probe group keeps its mesh leaves from step to step; sized
// with the buffers, so a step allocates nothing.
std::vector<platform::SpherecastGroupCache> g_probeGroupCaches;
// Per vehicle: the gather's main-thread reads, and whether its gather was
// left to the main thread this step. Sized with the buffers.
std::vector<VEXA_WheelSolver::MainThreadRead> g_mainThreadReads;
// Bytes rather than bool elements: workers write neighbouring entries at the same time, and
// std::vector<bool> packs them into shared words, which would be a data race.
std::vector<std::uint8_t> g_gatherDeferred;

// The constant exists for its initialiser, which registers ResetStatics during static
// initialisation.
const bool g_wheelSolverWorldResets = platform::StaticResets::Register(&VEXA_WheelSolverWorld::ResetStatics);

constexpr int kSamples = VEXA_WheelSolverWorld::SamplesPerWheel;
constexpr float kCosMin = VEXA_WheelContactConstants::CosMin;
// Sentinel of the quit-notification list: one entry per process.
constexpr int kQuitKey = 0;

template <class T>
std::size_t BytesOf(const platform::NativeArray<T>& buffer) {
  return buffer.Length() * sizeof(T);
}

// Calls f on every buffer.
template <class F>
void ForEachBuffer(VEXA_WheelSolverWorld::Buffers& b, F&& f) {
  // DisposeAll and AllocatedNativeBytes both work through this list, so a buffer added to Buffers
  // must be added here too, or it is neither disposed nor counted.
  f(b.slots), f(b.constants), f(b.contactSettings), f(b.settingsCache), f(b.suspension), f(b.derived), f(b.tires);
  f(b.states), f(b.frames), f(b.contacts), f(b.axial), f(b.drive), f(b.brake), f(b.steer), f(b.alignment);
  f(b.muLongitudinal), f(b.muLateral), f(b.live), f(b.inputs), f(b.outputs), f(b.samples), f(b.commands);
  f(b.results), f(b.hits), f(b.validatedSamples), f(b.hasValidSamples), f(b.executionMarks), f(b.ownHitCommand);
  f(b.fallbackCommand), f(b.ownHitResults), f(b.fallbackResults), f(b.fallbackHits);
}

// The span does not own its memory: a Rebuild or DisposeAll leaves it dangling. Step therefore
// settles the layout before it makes any.
template <class T>
std::span<T> Span(platform::NativeArray<T>& buffer) {
  return {buffer.data(), buffer.Length()};
}

// An exact comparison on purpose: a zero normal is how a probe result says it hit nothing, so no
// tolerance is wanted.
bool IsZero(const Vector3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// With a clock of 10,000,000 ticks per second, 25,000 ticks give 2.5 ms. The cast comes first so
// the division keeps its fraction.
double TicksToMilliseconds(std::int64_t ticks) {
  return static_cast<double>(ticks) * 1000.0 / static_cast<double>(platform::Clock::Frequency());
}

// The slots of vehicles [begin, end).
template <class Slot>
std::span<Slot> VehicleRange(std::span<Slot> slots, int begin, int end) {
  // subspan takes an offset and a length, not two ends: vehicles [2, 5) become offset 2, length 3.
  return slots.subspan(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

// Runs body(begin, end) over [0, count) vehicles on the workers; a count that
// makes one batch runs here, where a worker hop would only add its wake-up.
template <class Body>
void OverVehicles(int count, Body&& body) {
  // Callers use the results straight after this returns, so both branches must have finished all
  // vehicles by then. The body must write only to the ranges of the vehicles it is given.
  if (count <= VEXA_WheelSolverWorld::VehiclesPerJob)
    body(0, count);
  else
    platform::Jobs::ParallelFor(count, VEXA_WheelSolverWorld::VehiclesPerJob, body);
}

// Runs job.Run over [0, count) vehicles after setting the job's mark on this
// thread.
template <class Job>
void ScheduleOverVehicles(Job& job, int& mark, int count) {
  // Written before the work is split, by the calling thread alone, so no two workers touch the
  // shared mark.
  mark = 1;
  VEXA_WheelSolverWorld::MarkManaged(mark);
  OverVehicles(count, [&job](int begin, int end) { job.Run(begin, end); });
}

}  // namespace

VEXA_WheelSolverWorld::Buffers& VEXA_WheelSolverWorld::Data() { return g_buffers; }

// A view of the live list: registering or unregistering a vehicle invalidates it.
std::span<const platform::Ref<VEXA_WheelSolver>> VEXA_WheelSolverWorld::Vehicles() { return vehicles; }

int VEXA_WheelSolverWorld::Count() { return static_cast<int>(vehicles.size()); }

// Counts the native buffers only; the probe caches and the per-vehicle vectors are left out.
std::size_t VEXA_WheelSolverWorld::AllocatedNativeBytes() {
  std::size_t total = 0;
  ForEachBuffer(g_buffers, [&total](const auto& buffer) { total += BytesOf(buffer); });
  return total;
}

// ---------------------------------------------------------------- registry

void VEXA_WheelSolverWorld::Register(VEXA_WheelSolver* solver) {
  if (solver == nullptr) return;
  const platform::Ref<VEXA_WheelSolver> ref(solver);
  // A second registration of the same solver is ignored, which keeps one slot per vehicle.
  if (std::find(vehicles.begin(), vehicles.end(), ref) != vehicles.end()) return;
  vehicles.push_back(ref);
  dirty = true;
  // Built at once rather than at the next step, so the solver is already bound when Register
  // returns.
  EnsureBuilt();
}

// Leaves the rebuild to the next EnsureBuilt. Until then the remaining vehicles keep their old
// offsets into the old buffers, which is what lets Rebuild find their states. When the last
// vehicle leaves, the memory is released immediately.
void VEXA_WheelSolverWorld::Unregister(VEXA_WheelSolver* solver) {
  if (solver == nullptr) return;
  const auto at = std::find(vehicles.begin(), vehicles.end(), platform::Ref<VEXA_WheelSolver>(solver));
  if (at == vehicles.end()) return;
  vehicles.erase(at);
  // Takes away the solver's first wheel, so if it registers again Rebuild does not copy a state
  // range that may belong to another vehicle by then.
  solver->Unbind();
  dirty = true;
  if (vehicles.empty()) DisposeAll();
}

void VEXA_WheelSolverWorld::EnsureBuilt() {
  if (dirty) Rebuild();
}

// Lays out all buffers again for the current list. The order matters: wheel states are copied out
// of the old buffers, the old buffers are freed, new ones are allocated, and only then is each
// vehicle bound to its new offsets. World wheel indices held from before are no longer valid
// afterwards.
void VEXA_WheelSolverWorld::Rebuild() {
  // A vehicle whose component is gone leaves without being unbound.
  std::erase_if(vehicles, [](const platform::Ref<VEXA_WheelSolver>& v) { return v.get() == nullptr; });

  int wheelTotal = 0;
  for (const auto& v : vehicles) wheelTotal += v->WheelCount();
  // Vehicles with 4 and 6 wheels give W = 10; the second vehicle then starts at wheel 4 and at
  // sample 4 * kSamples.
  const std::size_t W = static_cast<std::size_t>(wheelTotal);
  const std::size_t S = W * kSamples;

  // States move to their new places; a vehicle that was unbound starts at rest.
  platform::NativeArray<VEXA_WheelState> states(W);
  int destination = 0;
  for (const auto& v : vehicles) {
    // Still the offset in the old layout, because Bind has not run yet for the new one.
    const int first = v->FirstWheel();
    const int count = v->WheelCount();
    // Copies only when the vehicle was bound and its whole range lies inside the old buffer.
    // Otherwise the new entries keep their initial value.
    if (first >= 0 && g_buffers.states.IsCreated() &&
        g_buffers.states.Length() >= static_cast<std::size_t>(first + count)) {
      std::copy_n(g_buffers.states.data() + first, count, states.data() + destination);
    }
    // Advances even when nothing was copied, so the later vehicles still land at their own places.
    destination += count;
  }

  // Must come after the copy above, since it frees the old states.
  DisposeAll();
  Buffers& b = g_buffers;
  b.states = std::move(states);
  b.slots.Allocate(vehicles.size());
  b.constants.Allocate(W);
  b.contactSettings.Allocate(W);
  b.settingsCache.Allocate(W);
  b.suspension.Allocate(W);
  b.derived.Allocate(W);
  b.tires.Allocate(W);
  b.frames.Allocate(W);
  b.contacts.Allocate(W);
  b.axial.Allocate(W);
  b.drive.Allocate(W);
  b.brake.Allocate(W);
  b.steer.Allocate(W);
  b.alignment.Allocate(W);
  b.muLongitudinal.Allocate(W);
  b.muLateral.Allocate(W);
  b.live.Allocate(W);
  b.inputs.Allocate(W);
  b.outputs.Allocate(W);
  b.samples.Allocate(S);
  b.commands.Allocate(S);
  b.results.Allocate(S);
  b.hits.Allocate(S);
  b.validatedSamples.Allocate(S);
  b.hasValidSamples.Allocate(W);
  // One mark per job: 0 for prepare, 1 for solve, 2 for validation.
  b.executionMarks.Allocate(3);
  // Room for a single query, as FirstExternalHit runs one at a time.
  b.ownHitCommand.Allocate(1);
  b.fallbackCommand.Allocate(1);
  b.ownHitResults.Allocate(OwnHitCapacity);
  b.fallbackResults.Allocate(W);
  b.fallbackHits.Allocate(W);
  // DisposeAll emptied these three vectors, so every entry starts fresh and no probe group keeps a
  // cache that belonged to another wheel.
  g_probeGroupCaches.resize(W);
  g_mainThreadReads.resize(vehicles.size());
  g_gatherDeferred.resize(vehicles.size());

  int firstWheel = 0;
  int firstSample = 0;
  for (std::size_t i = 0; i < vehicles.size(); ++i) {
    VEXA_WheelSolver* v = vehicles[i].get();
    const int count = v->WheelCount();
    VEXA_WheelSolverSlot& slot = b.slots[i];
    // Clears all fields first, including the impulses, before the layout is written.
    slot = VEXA_WheelSolverSlot{};
    slot.firstWheel = firstWheel;
    slot.wheelCount = count;
    slot.firstSample = firstSample;
    slot.samplesPerWheel = kSamples;
    // Hands the solver its offset and the settings buffers. RefreshContactSettings reads
    // contactSettings afterwards, so it has to follow this call.
    v->Bind(firstWheel, Span(b.constants), Span(b.contactSettings), Span(b.suspension), Span(b.tires));
    for (int w = 0; w < count; ++w) RefreshContactSettings(firstWheel + w);
    firstWheel += count;
    firstSample += count * kSamples;
  }
  dirty = false;
}

// Frees the memory but leaves the vehicle list, the solvers' offsets and the dirty flag alone;
// callers deal with those themselves.
void VEXA_WheelSolverWorld::DisposeAll() {
  ForEachBuffer(g_buffers, [](auto& buffer) { buffer.Dispose(); });
  g_probeGroupCaches = {};
  g_mainThreadReads = {};
  g_gatherDeferred = {};
}

// Unbinds the solvers that still exist before the list is dropped, so none is left holding an
// offset into freed buffers.
void VEXA_WheelSolverWorld::Clear() {
  for (const auto& v : vehicles)
    if (VEXA_WheelSolver* solver = v.get()) solver->Unbind();
  vehicles.clear();
  rebuildVehicles.clear();
  DisposeAll();
  dirty = false;
  // Forgets the last step time, so a new run that starts at the same time value is not taken for a
  // repeated call.
  lastFixedTime = std::numeric_limits<double>::quiet_NaN();
}

void VEXA_WheelSolverWorld::OnQuitting() { Clear(); }

void VEXA_WheelSolverWorld::ResetStatics() {
  Clear();
  StepCount = 0;
  LastStepMilliseconds = 0.0;
  LastStageMilliseconds.fill(0.0);
  LastStepRanCompiled = false;
  LastStepRanManaged = false;
  // Removing before adding keeps a single handler however many times the statics are reset.
  platform::Application::RemoveQuittingHandler(&kQuitKey);
  platform::Application::AddQuittingHandler(&kQuitKey, &VEXA_WheelSolverWorld::OnQuitting);
}

// ---------------------------------------------------------------- accessors

VEXA_ContactResult VEXA_WheelSolverWorld::GetContact(const VEXA_WheelSolver* solver, int wheel) {
  // A pending registration change moves offsets, so the layout is brought up to date before
  // FirstWheel is read. The solver must be bound, and wheel is its local index, from 0 to its
  // wheel count less one.
  EnsureBuilt();
  return g_buffers.contacts[static_cast<std::size_t>(solver->FirstWheel() + wheel)];
}

VEXA_WheelStepOutput VEXA_WheelSolverWorld::GetOutput(const VEXA_WheelSolver* solver, int wheel) {
  EnsureBuilt();
  return g_buffers.outputs[static_cast<std::size_t>(solver->FirstWheel() + wheel)];
}

VEXA_WheelState VEXA_WheelSolverWorld::GetState(const VEXA_WheelSolver* solver, int wheel) {
  EnsureBuilt();
  return g_buffers.states[static_cast<std::size_t>(solver->FirstWheel() + wheel)];
}

// The value goes into the live buffer: the next Step starts from it, and Rebuild carries it along
// like any other state.
void VEXA_WheelSolverWorld::SetState(const VEXA_WheelSolver* solver, int wheel, const VEXA_WheelState& state) {
  EnsureBuilt();
  g_buffers.states[static_cast<std::size_t>(solver->FirstWheel() + wheel)] = state;
}

float VEXA_WheelSolverWorld::GetAxialForce(const VEXA_WheelSolver* solver, int wheel) {
  EnsureBuilt();
  return g_buffers.axial[static_cast<std::size_t>(solver->FirstWheel() + wheel)];
}

// Takes a world wheel index (first wheel plus local index), which is not range checked and holds
// only for the current layout.
VEXA_TireParams VEXA_WheelSolverWorld::GetTire(int worldWheel) {
  EnsureBuilt();
  return g_buffers.tires[static_cast<std::size_t>(worldWheel)];
}

VEXA_WheelSolverConstants VEXA_WheelSolverWorld::GetConstants(int worldWheel) {
  EnsureBuilt();
  return g_buffers.constants[static_cast<std::size_t>(worldWheel)];
}

VEXA_SuspensionSettings VEXA_WheelSolverWorld::GetSuspension(int worldWheel) {
  EnsureBuilt();
  return g_buffers.suspension[static_cast<std::size_t>(worldWheel)];
}

// Reads the buffer as it stands, without a rebuild first; the values are those the last solve
// wrote.
VEXA_WheelStepInput VEXA_WheelSolverWorld::GetInput(int worldWheel) {
  return g_buffers.inputs[static_cast<std::size_t>(worldWheel)];
}

float VEXA_WheelSolverWorld::GetDrive(int worldWheel) { return g_buffers.drive[static_cast<std::size_t>(worldWheel)]; }

float VEXA_WheelSolverWorld::GetBrake(int worldWheel) { return g_buffers.brake[static_cast<std::size_t>(worldWheel)]; }

bool VEXA_WheelSolverWorld::RefreshSprungMassOverride(int worldWheel, float value) {
  // An unbound solver's index of -1 ends here and reports false, as does an index past the end.
  if (worldWheel < 0 || static_cast<std::size_t>(worldWheel) >= g_buffers.settingsCache.Length()) return false;
  return g_buffers.settingsCache[static_cast<std::size_t>(worldWheel)].RefreshSprungMassOverride(value);
}

// Recomputes the cached values that derive from the wheel's contact settings. Rebuild calls it for
// each wheel after binding.
void VEXA_WheelSolverWorld::RefreshContactSettings(int worldWheel) {
  if (worldWheel < 0 || static_cast<std::size_t>(worldWheel) >= g_buffers.settingsCache.Length()) return;
  const std::size_t b = static_cast<std::size_t>(worldWheel);
  VEXA_WheelSettingsCache& cache = g_buffers.settingsCache[b];
  // The sprung mass override reaches the cache by its own path, RefreshSprungMassOverride, so it
  // is saved around the refresh and put back.
  const float keep = cache.sprungMassOverride;
  cache.RefreshContact(g_buffers.contactSettings[b]);
  cache.sprungMassOverride = keep;
}

// ---------------------------------------------------------------- step

void VEXA_WheelSolverWorld::StepFixed() {
  // Lets the world step once per fixed time, whichever caller comes first. Later calls that see
  // the same time return without doing anything.
  const double now = platform::Time::fixedTimeAsDouble();
  if (!std::isnan(lastFixedTime) && now == lastFixedTime) return;
  lastFixedTime = now;
  Step(platform::Time::fixedDeltaTime());
}

// Runs one full simulation step for all vehicles, on the main thread. Vehicles are repaired first,
// as that may change the list and the layout that all later stages index into.
void VEXA_WheelSolverWorld::Step(float deltaTime) {
  // Vehicles that lost a wheel component collect their wheels again.
  rebuildVehicles.clear();
  // Collected into a second list because Unregister erases from vehicles, which would invalidate
  // this loop. The null test comes first so that a destroyed component is never called.
  for (const auto& v : vehicles)
    if (v.get() == nullptr || v->HasDestroyedWheel()) rebuildVehicles.push_back(v);
  for (const auto& v : rebuildVehicles) {
    if (VEXA_WheelSolver* solver = v.get()) {
      Unregister(solver);
    } else {
      // There is no solver left to unbind, so only its reference is dropped and the layout marked
      // stale.
      std::erase(vehicles, v);
      dirty = true;
    }
  }
  // Runs after all the removals. A disabled solver stays out of the list, and one that returns
  // starts with fresh wheel states, because unregistering unbound it.
  for (const auto& v : rebuildVehicles)
    if (VEXA_WheelSolver* solver = v.get(); solver != nullptr && solver->isActiveAndEnabled())
      solver->CollectAndRegister();
  rebuildVehicles.clear();

  if (vehicles.empty()) {
    if (g_buffers.slots.IsCreated()) DisposeAll();
    return;
  }
  // No vehicle may join or leave from here to the end of the step: the spans made below point into
  // these buffers.
  EnsureBuilt();
  Buffers& b = g_buffers;
  const std::int64_t t0 = platform::Clock::Timestamp();
  const Vector3 g = platform::Physics::gravity();
  // Gather gets the strength of gravity alone; the solve also needs its direction and gets the
  // vector.
  const float gravity = g.magnitude();

  // One sync of the physics world and the reads that would ask for it, on
  // this thread; then each vehicle gathers on the workers, and the few that
  // need more this step (a teleport, new sprung masses, a conversion) gather
  // here after them, in vehicle order.
  platform::Physics::SyncTransforms();
  // These reads are made up front so that the workers need not touch body values that could
  // trigger a sync.
  for (std::size_t i = 0; i < vehicles.size(); ++i) g_mainThreadReads[i] = vehicles[i]->ReadOnMainThread();
  OverVehicles(static_cast<int>(vehicles.size()), [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const std::size_t v = static_cast<std::size_t>(i);
      // A refused gather has changed nothing, so running it again below with the main-thread flag
      // does not apply anything twice.
      g_gatherDeferred[v] = vehicles[v]->Gather(b.slots[v], b, deltaTime, gravity, g_mainThreadReads[v], false) ? 0 : 1;
    }
  });
  for (std::size_t i = 0; i < vehicles.size(); ++i)
    if (g_gatherDeferred[i] != 0) vehicles[i]->Gather(b.slots[i], b, deltaTime, gravity, g_mainThreadReads[i], true);

  const int vehicleCount = static_cast<int>(vehicles.size());
  PrepareJob prepare{Span(b.slots),    Span(b.constants), Span(b.contactSettings), Span(b.steer),
                     Span(b.frames),   Span(b.samples),   Span(b.commands),        Span(b.executionMarks)};
  // Needs the poses and steering that the gathers have just written.
  prepare.Schedule(vehicleCount);
  const std::int64_t t1 = platform::Clock::Timestamp();

  // Commands lie in runs of kSamples per wheel, so each group is one wheel and uses that wheel's
  // cache. One hit per command is kept, which is why results has the same length as commands.
  platform::SpherecastCommand::ScheduleGroupedBatch(Span(b.commands), Span(b.results), kSamples, WheelsPerJob, 1,
                                                    g_probeGroupCaches)
      .Complete();

  // Has to precede validation: a probe keeps a single hit, so the vehicle's own bodywork could
  // stand in for the ground behind it.
  FilterOwnHits();
  ValidateContactsJob validate{Span(b.slots),  Span(b.contactSettings), Span(b.settingsCache),
                               Span(b.frames), Span(b.samples),         Span(b.results),
                               Span(b.live),   Span(b.hits),            Span(b.validatedSamples),
                               Span(b.hasValidSamples), Span(b.executionMarks)};
  validate.Schedule(vehicleCount);
  // Reads the hasValidSamples flags that validation has just set, and fills the fallback hits the
  // solve takes.
  FindRayFallbacks();
  const std::int64_t t2 = platform::Clock::Timestamp();

  SolveJob solve{Span(b.alignment), Span(b.steer),     Span(b.constants),     Span(b.contactSettings),
                 Span(b.settingsCache), Span(b.suspension), Span(b.derived), Span(b.tires),
                 Span(b.frames),    Span(b.validatedSamples), Span(b.fallbackHits), Span(b.drive),
                 Span(b.brake),     Span(b.muLongitudinal), Span(b.muLateral), Span(b.live),
                 Span(b.hits),      Span(b.slots),     Span(b.states),        Span(b.contacts),
                 Span(b.axial),     Span(b.inputs),    Span(b.outputs),       Span(b.executionMarks),
                 g};
  solve.Schedule(vehicleCount);
  const std::int64_t t3 = platform::Clock::Timestamp();

  const int* marks = b.executionMarks.data();
  // Both flags need all three jobs to agree; a mixture leaves both false.
  LastStepRanCompiled = marks[0] == 1 && marks[1] == 1 && marks[2] == 1;
  LastStepRanManaged = marks[0] == 0 && marks[1] == 0 && marks[2] == 0;
  ++StepCount;

  // One vehicle at a time on this thread, since it writes to rigid bodies. Publishing follows and
  // may run on workers.
  for (std::size_t i = 0; i < vehicles.size(); ++i) vehicles[i]->ApplyImpulses(b.slots[i]);
  OverVehicles(vehicleCount, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      const std::size_t v = static_cast<std::size_t>(i);
      vehicles[v]->Publish(b.slots[v], b);
    }
  });
  const std::int64_t t4 = platform::Clock::Timestamp();

  // The prepare time includes the sync and the gathers; the sweep time includes own-hit filtering,
  // validation and the ray fallbacks. Impulses and publishing appear only as the fourth stage in
  // milliseconds.
  LastPrepareTicks = t1 - t0;
  LastSweepTicks = t2 - t1;
  LastSolveTicks = t3 - t2;
  LastStepMilliseconds = TicksToMilliseconds(t4 - t0);
  LastStageMilliseconds = {TicksToMilliseconds(t1 - t0), TicksToMilliseconds(t2 - t1), TicksToMilliseconds(t3 - t2),
                           TicksToMilliseconds(t4 - t3)};
}

// Replaces every probe hit on the vehicle's own body with the nearest hit on something else, found
// by a longer query. Hits on other objects are left as they are, so the extra query is paid only
// where it is needed.
void VEXA_WheelSolverWorld::FilterOwnHits() {
  Buffers& b = g_buffers;
  for (std::size_t i = 0; i < vehicles.size(); ++i) {
    const VEXA_WheelSolverSlot& slot = b.slots[i];
    const platform::Rigidbody* own = vehicles[i]->Body();
    const int end = slot.firstSample + slot.wheelCount * slot.samplesPerWheel;
    const platform::Collider* previous = nullptr;
    const platform::Rigidbody* previousBody = nullptr;
    for (int s = slot.firstSample; s < end; ++s) {
      RaycastHit& result = b.results[static_cast<std::size_t>(s)];
      if (IsZero(result.normal)) continue;
      const platform::Collider* collider = result.collider();
      if (collider == nullptr) {
        // The collider no longer exists, so the record is cleared and counts as a miss.
        result = RaycastHit{};
        continue;
      }
      // Successive samples often strike the same collider, so its body is looked up again only
      // when the collider changes.
      if (collider != previous) {
        previous = collider;
        previousBody = collider->attachedRigidbody();
      }
      if (own != nullptr && previousBody == own)
        result = FirstExternalHit(b.samples[static_cast<std::size_t>(s)], slot, own, false);
    }
  }
}

RaycastHit VEXA_WheelSolverWorld::FirstExternalHit(const VEXA_ContactSample& sample,
                                                   const VEXA_WheelSolverSlot& slot, const platform::Rigidbody* body,
                                                   bool ray) {
  // Asks for up to OwnHitCapacity hits along the probe and keeps the nearest one not on the given
  // body. It uses the shared one-entry command buffers and ownHitResults, so it must not run on
  // several threads at once. The result is an empty hit when nothing qualifies.
  Buffers& b = g_buffers;
  RaycastHit best;
  float reach = sample.distance;
  const std::span<RaycastHit> found = Span(b.ownHitResults);
  // Say a full list shows an external hit at 0.3 m. The next query stops just short of 0.3 m: a
  // hit at 0.2 m replaces the first, while finding none leaves 0.3 m as the answer. The reach
  // shrinks on each pass.
  while (reach > 0.0f) {
    if (ray) {
      platform::RaycastCommand& command = b.fallbackCommand[0];
      command = platform::RaycastCommand{sample.origin, sample.direction, reach, slot.layerMask,
                                         platform::QueryTriggerInteraction::Ignore, slot.probeLayer};
      platform::RaycastCommand::ScheduleBatch(Span(b.fallbackCommand), found, 1, OwnHitCapacity).Complete();
    } else {
      platform::SpherecastCommand& command = b.ownHitCommand[0];
      command = platform::SpherecastCommand{sample.origin, sample.radius,
                                            sample.direction, reach, slot.layerMask,
                                            platform::QueryTriggerInteraction::Ignore, slot.probeLayer};
      platform::SpherecastCommand::ScheduleBatch(Span(b.ownHitCommand), found, 1, OwnHitCapacity).Complete();
    }
    float d = std::numeric_limits<float>::infinity();
    for (const RaycastHit& hit : found) {
      const platform::Collider* collider = hit.collider();
      // An entry without a collider marks the end of the hits. The list was not full, so nothing
      // nearer can be hidden and best is final.
      if (collider == nullptr) return best;
      // Drops hits at distance zero, where the probe already overlaps the collider at its start.
      // Written as a negation so NaN is dropped too.
      if (!(hit.distance > 0.0f)) continue;
      if (!IsZero(hit.normal) && hit.distance < d && collider->attachedRigidbody() != body) {
        best = hit;
        d = hit.distance;
      }
    }
    // This pass found no external hit, so the one from an earlier pass stands, if there was one.
    if (std::isinf(d)) return best;
    // A full buffer may hide a nearer external hit: look again short of this one.
    reach = VEXA_WheelSolverMath::BeforeHitDistance(d);
  }
  return best;
}

// Casts a thin ray for each live wheel whose sphere probes gave no valid sample.
void VEXA_WheelSolverWorld::FindRayFallbacks() {
  Buffers& b = g_buffers;
  for (std::size_t i = 0; i < vehicles.size(); ++i) {
    const VEXA_WheelSolverSlot& slot = b.slots[i];
    const platform::Rigidbody* own = vehicles[i]->Body();
    for (int w = 0; w < slot.wheelCount; ++w) {
      const std::size_t wb = static_cast<std::size_t>(slot.firstWheel + w);
      // Cleared for every wheel before the tests, so a hit from an earlier step cannot reach the
      // solve.
      b.fallbackHits[wb] = VEXA_FallbackHit{};
      b.fallbackResults[wb] = RaycastHit{};
      if (b.live[wb] == 0 || b.hasValidSamples[wb] != 0) continue;
      const VEXA_ContactFrame& frame = b.frames[wb];
      const float margin = b.settingsCache[wb].startMargin;
      VEXA_ContactSample ray;
      ray.origin = frame.anchor + frame.axis * margin;
      ray.radius = 0.0f;
      ray.direction = -frame.axis;
      // The ray starts margin above the anchor and ends one radius past it. With a margin of 0.1 m
      // and a radius of 0.35 m it is 0.45 m long and stops 0.35 m below the anchor.
      ray.distance = b.contactSettings[wb].radius + margin;
      const RaycastHit hit = FirstExternalHit(ray, slot, own, true);
      b.fallbackResults[wb] = hit;
      // The first field tells the solve whether the ray hit, as FirstExternalHit returns a hit
      // without a collider when it found nothing.
      b.fallbackHits[wb] = VEXA_FallbackHit{static_cast<std::uint8_t>(hit.collider() != nullptr ? 1 : 0),
                                            hit.distance, hit.point, hit.normal};
    }
  }
}

// ---------------------------------------------------------------- jobs

void VEXA_WheelSolverWorld::PrepareJob::Schedule(int count) { ScheduleOverVehicles(*this, marks[0], count); }
void VEXA_WheelSolverWorld::ValidateContactsJob::Schedule(int count) { ScheduleOverVehicles(*this, marks[2], count); }
void VEXA_WheelSolverWorld::SolveJob::Schedule(int count) { ScheduleOverVehicles(*this, marks[1], count); }

// Turns each vehicle's gathered pose into world-space wheel frames, and each frame into kSamples
// probe commands. It writes only the entries of its own vehicles, so batches never overlap.
void VEXA_WheelSolverWorld::PrepareJob::Run(int begin, int end) {
  for (const VEXA_WheelSolverSlot& slot : VehicleRange(slots, begin, end)) {
    for (int w = 0; w < slot.wheelCount; ++w) {
      const std::size_t b = static_cast<std::size_t>(slot.firstWheel + w);
      const VEXA_WheelSolverConstants& c = constants[b];
      const Vector3 anchor = slot.position + slot.rotation * c.localAnchor;
      const Vector3 axis = slot.rotation * c.localAxis;
      const Vector3 forward = slot.rotation * c.localForward;
      frames[b] = VEXA_WheelContact::Frame(anchor, axis, forward, steer[b]);
      // Wheel w's samples follow those of the wheels before it. Every stage uses this same
      // formula, so changing it in one place would mix up the wheels.
      const int first = slot.firstSample + kSamples * w;
      VEXA_WheelContact::BuildSamples(settings[b], frames[b], samples, first);
      for (int i = 0; i < kSamples; ++i) {
        const VEXA_ContactSample& s = samples[static_cast<std::size_t>(first + i)];
        commands[static_cast<std::size_t>(first + i)] = platform::SpherecastCommand{
            s.origin, s.radius, s.direction, s.distance, slot.layerMask, platform::QueryTriggerInteraction::Ignore,
            slot.probeLayer};
      }
    }
  }
}

// Converts raw cast results into sample hits and records for each wheel whether any usable contact
// remains.
void VEXA_WheelSolverWorld::ValidateContactsJob::Run(int begin, int end) {
  for (const VEXA_WheelSolverSlot& slot : VehicleRange(slots, begin, end)) {
    for (int w = 0; w < slot.wheelCount; ++w) {
      const std::size_t b = static_cast<std::size_t>(slot.firstWheel + w);
      // Reset before the live test, so a wheel that is not live never keeps the flag from an
      // earlier step.
      hasValidSamples[b] = 0;
      if (live[b] == 0) continue;
      const int first = slot.firstSample + kSamples * w;
      for (int i = first; i < first + kSamples; ++i) {
        const RaycastHit& r = results[static_cast<std::size_t>(i)];
        // A hit is recognised by its non-zero normal, the same convention FilterOwnHits relies on.
        hits[static_cast<std::size_t>(i)] = VEXA_SampleHit{r.normal.sqrMagnitude() > 0.0f, r.distance, r.point, r.normal};
      }
      hasValidSamples[b] = VEXA_WheelContact::ValidateSamples(settings[b], settingsCache[b], frames[b], samples, hits,
                                                              validatedSamples, first)
                               ? 1
                               : 0;
    }
  }
}

// Solves each vehicle in passes over its wheels: contact and suspension force, anti-roll, tire
// inputs, integration, spin angle. They cannot be merged, because anti-roll needs both wheels of a
// pair finished and the integrator takes all the vehicle's wheels at once.
void VEXA_WheelSolverWorld::SolveJob::Run(int begin, int end) {
  const float gravityMagnitude = gravity.magnitude();
  for (VEXA_WheelSolverSlot& slot : VehicleRange(slots, begin, end)) {
    const int n = slot.wheelCount;
    if (n <= 0) continue;
    const std::size_t f = static_cast<std::size_t>(slot.firstWheel);
    const VEXA_BodyState& body = slot.body;

    for (int w = 0; w < n; ++w) {
      const std::size_t b = f + static_cast<std::size_t>(w);
      if (live[b] == 0) {
        // Cleared rather than skipped, since anti-roll and the input pass below read these entries
        // for every wheel.
        contacts[b] = VEXA_ContactResult{};
        axial[b] = 0.0f;
        continue;
      }
      const VEXA_ContactFrame& frame = frames[b];
      const VEXA_ContactResult contact = VEXA_WheelContact::ResolveValidated(
          settings[b], settingsCache[b], frame, validatedSamples, hits, slot.firstSample + kSamples * w,
          slot.deltaTime, states[b].contact, fallbackHits[b]);
      contacts[b] = contact;
      // Velocity of the body at the wheel's anchor: its linear velocity plus the part due to
      // rotation about the centre of mass.
      const Vector3 v = body.velocity + Vector3::Cross(body.angularVelocity, frame.anchor - body.centerOfMass);
      VEXA_SuspensionInput input;
      input.grounded = contact.grounded;
      input.compression = contact.compression;
      // Closing speed along the contact normal, converted to speed along the suspension axis;
      // positive means compressing. With a normal velocity of -1 m/s and a cosTheta of 1 the rate
      // is 1 m/s. The floor kCosMin keeps the division bounded when the surface is steep to the
      // axis.
      input.bodyRate = -Vector3::Dot(v, contact.normal) / std::max(contact.cosTheta, kCosMin);
      input.axisRate = -Vector3::Dot(v, frame.axis);
      // For an upright axis and gravity of 9.81 m/s² downwards this is +9.81; it shrinks as the
      // vehicle tilts.
      input.gravityAlongAxis = -Vector3::Dot(gravity, frame.axis);
      input.deltaTime = slot.deltaTime;
      axial[b] = VEXA_Suspension::Evaluate(suspension[b], derived[b], input, states[b].suspension).total;
    }

    // Anti-roll couples each pair of neighbours (0-1, 2-3, ...); a last odd wheel has none.
    for (int k = 1; k < n; k += 2) {
      const std::size_t l = f + static_cast<std::size_t>(k - 1);
      const std::size_t r = f + static_cast<std::size_t>(k);
      float barForce = 0.0f;
      // The pair's stiffness comes from its first wheel. The force goes into and comes out of the
      // same axial entries, and barForce is not used further.
      VEXA_Suspension::ApplyAntiRoll(constants[l].antiRoll, contacts[l].compression, contacts[r].compression, axial[l],
                                     axial[r], contacts[l].grounded, contacts[r].grounded, axial[l], axial[r],
                                     barForce);
    }

    for (int w = 0; w < n; ++w) {
      const std::size_t b = f + static_cast<std::size_t>(w);
      const VEXA_ContactFrame& frame = frames[b];
      const VEXA_WheelSolverConstants& c = constants[b];
      // Without alignment the steered frame's directions are used unchanged and the camber stays
      // zero.
      Vector3 wheelForward = frame.forward;
      Vector3 wheelRight = frame.side;
      float camber = 0.0f;
      if (alignment[b].enabled) {
        camber = VEXA_WheelAlignment::ApplyContact(alignment[b], contacts[b], frame.axis, slot.rotation * c.localForward,
                                                   steer[b], c.travel * suspension[b].targetPosition, wheelForward,
                                                   wheelRight);
      }
      const VEXA_ContactResult& contact = contacts[b];
      // The ground can push but not pull. The clamp waits until after anti-roll, which may have
      // taken one side below zero.
      axial[b] = std::max(0.0f, axial[b]);
      const bool isLive = live[b] != 0;
      VEXA_WheelStepInput& in = inputs[b];
      // The tire counts as grounded only on a contact that is also tireCapable, though the
      // suspension force above may still act.
      in.grounded = isLive && contact.grounded && contact.tireCapable;
      in.contactPoint = contact.point;
      in.forcePoint = contact.point + frame.axis * c.forceAppPointDistance;
      in.axis = frame.axis;
      in.longitudinal = contact.longitudinal;
      in.lateral = contact.lateral;
      in.suspensionForce = axial[b];
      // The share of the axial force that presses on the surface: 4000 N at a cosTheta of 0.5
      // gives 2000 N. A negative cosine gives no load.
      in.normalLoad = axial[b] * std::max(0.0f, contact.cosTheta);
      // The weight the wheel carries at rest: 300 kg at 9.81 m/s² gives 2943 N.
      in.referenceLoad = c.sprungMass * gravityMagnitude;
      in.cornerMass = c.sprungMass;
      in.radius = c.radius;
      in.inertia = c.inertia;
      // A wheel that is not live stays in the integrator's arrays, so its torques are set to zero
      // here instead.
      in.driveTorque = isLive ? drive[b] : 0.0f;
      in.brakeTorque = isLive ? brake[b] : 0.0f;
      in.muScaleLongitudinal = muLongitudinal[b];
      in.muScaleLateral = muLateral[b];
      in.camberRadians = camber;
      in.camberStiffness = alignment[b].enabled ? alignment[b].camberStiffness : 0.0f;
      in.wheelForward = wheelForward;
      in.wheelRight = wheelRight;
    }

    const std::size_t count = static_cast<std::size_t>(n);
    // The subspans make wheel indices start at 0 for this vehicle. The resulting impulses go into
    // the slot, not to the body; ApplyImpulses hands them over later on the main thread.
    VEXA_WheelIntegrator::Step(body, inputs.subspan(f, count), tires.subspan(f, count), states.subspan(f, count),
                               slot.deltaTime, outputs.subspan(f, count), n, slot.substeps, slot.linearImpulse,
                               slot.angularImpulse);

    for (int w = 0; w < n; ++w) {
      VEXA_WheelState& st = states[f + static_cast<std::size_t>(w)];
      // Uses the spin speed after integration. Wrapping keeps the angle small, as a float that
      // kept growing would lose precision.
      st.spinAngle = VEXA_WheelSolverMath::WrapSpin(st.spinAngle + st.omega * slot.deltaTime);
    }
  }
}

}  // namespace QuorvaneGames
