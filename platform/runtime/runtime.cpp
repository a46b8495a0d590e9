#include "vexa/platform/runtime/runtime.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <typeinfo>

#include <fmt/format.h>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/jobs/task.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/nav/nav_mesh.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/visibility.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/platform/storage/resources.h"

namespace platform {

namespace {
// Read by worker threads (a finished task posts to the current runtime).
std::atomic<Runtime*> g_current{nullptr};

std::uint64_t ThisThreadKey() { return std::hash<std::thread::id>()(std::this_thread::get_id()); }

std::int64_t SteadyNowTicks() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Priority first; the collection order (depth first, parents before children,
// then order of addition) breaks ties. Small batches (the usual toggle of an
// object) sort in place, since std::stable_sort allocates a buffer.
void SortByPriority(std::vector<Component*>& list) {
  auto less = [](const Component* a, const Component* b) { return a->GetType().priority < b->GetType().priority; };
  if (list.size() > 64) {
    std::stable_sort(list.begin(), list.end(), less);
    return;
  }
  for (std::size_t i = 1; i < list.size(); ++i)
    for (std::size_t j = i; j > 0 && less(list[j], list[j - 1]); --j) std::swap(list[j], list[j - 1]);
}

// Runs a hook; an exception that escapes it is logged with the object as
// context. The context is taken before the call, since the hook may free it.
template <class F>
void Guarded(const Object* context, F&& call) {
  const Ref<const Object> ref(context);
  try {
    call();
  } catch (const std::exception& e) {
    Runtime::ReportException(e, ref);
  } catch (...) {
    Runtime::ReportUnknownException(ref);
  }
}

std::vector<void (*)()>& ResetList() {
  static std::vector<void (*)()> list;
  return list;
}
}  // namespace

// ---------------------------------------------------------------------------
// Static resets

bool StaticResets::Register(void (*reset)()) {
  auto& list = ResetList();
  if (std::find(list.begin(), list.end(), reset) == list.end()) list.push_back(reset);
  return true;
}

void StaticResets::RunAll() {
  for (auto reset : ResetList()) reset();
}

std::size_t StaticResets::count() { return ResetList().size(); }

// ---------------------------------------------------------------------------
// Routines and invokes

struct Runtime::Routine {
  Coroutine routine;
  Ref<Behaviour> owner;
  std::uint64_t id = 0;
  bool running = false;
  bool stopRequested = false;
  bool dead = false;
};

struct Runtime::InvokeEntry {
  Ref<Behaviour> owner;
  Behaviour::MethodId key{};
  std::function<void()> call;
  std::int64_t dueTicks = 0;
  std::int64_t repeatTicks = -1;
  bool dead = false;
};

std::int64_t CoroutineClock::GameTicks() {
  Runtime* rt = g_current;
  if (rt == nullptr) return 0;
  return rt->time_.inFixedTimeStep ? rt->time_.fixedTimeTicks : rt->time_.timeTicks;
}
std::int64_t CoroutineClock::RealTicks() {
  Runtime* rt = g_current;
  return rt != nullptr ? rt->time_.realtimeTicks : 0;
}
std::uint64_t CoroutineClock::Frame() {
  Runtime* rt = g_current;
  return rt != nullptr ? rt->time_.frameCount : 0;
}
std::uint64_t CoroutineClock::Pass() {
  Runtime* rt = g_current;
  return rt != nullptr ? rt->routinePass_ : 0;
}

// ---------------------------------------------------------------------------
// Construction and teardown

Runtime::Runtime(RuntimeOptions options) : options_(std::move(options)) {
  previous_ = g_current;
  g_current = this;
  mainThreadId_ = ThisThreadKey();
  Debug::SetMainThread();

  // Process-wide state is cleared before the first scene exists.
  StaticResets::Register(&Application::Reset);
  StaticResets::Register(&AudioListener::ResetStatics);
  StaticResets::Register(&NavMesh::ResetStatics);
  StaticResets::RunAll();
  Application::SetPlaying(true);
  Random::InitState(static_cast<int>(options_.randomSeed));

  if (!options_.dataFolder.empty()) {
    // Absolute from the start, so every path made from it is.
    std::error_code ec;
    dataFolder_ = std::filesystem::absolute(options_.dataFolder, ec);
    if (ec) dataFolder_ = options_.dataFolder;
  } else if (options_.freshDataFolder) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexa-run-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) {
      dataFolder_ = made;
      ownsDataFolder_ = true;
    }
  }
  if (!dataFolder_.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dataFolder_, ec);
    Application::SetPersistentDataPath(dataFolder_.string());
  }

  resources_ = std::make_unique<ResourceStore>();
  ResourceStore::SetCurrent(resources_.get());
  prefs_ = std::make_unique<KeyValueStore>();
  if (!dataFolder_.empty()) {
    const StoreResult opened = prefs_->Open(dataFolder_ / "prefs.sqlite");
    if (!opened.ok()) Debug::LogError("Runtime: the key-value store could not be opened: " + opened.message);
  }
  Prefs::SetCurrent(prefs_.get());

  time_.fixedStepTicks = SecondsToTicks(time_.fixedDeltaTime);
  lastRealTicks_ = SteadyNowTicks();
  behaviours_.reserve(256);
  pendingBehaviours_.reserve(64);
  routines_.reserve(64);
  pendingDestroys_.reserve(64);

  auto dontDestroy = std::make_unique<Scene>("DontDestroyOnLoad", "", -1);
  dontDestroy->live_ = true;
  dontDestroy->loaded_ = true;
  dontDestroy->handle_ = nextSceneHandle_++;
  dontDestroyScene_ = dontDestroy.get();
  dontDestroyOwned_ = std::move(dontDestroy);

  templateScene_ = std::make_unique<Scene>("Templates", "", -1);
  templateScene_->handle_ = nextSceneHandle_++;

  Scene* first = CreateScene("Untitled");
  activeScene_ = first;
}

Runtime::~Runtime() {
  SendQuit();
  while (!scenes_.empty()) UnloadScene(*scenes_.back());
  UnloadSceneContents(*dontDestroyScene_);
  templates_.clear();
  templateScene_.reset();
  while (!runTimeObjects_.empty()) runTimeObjects_.pop_back();  // newest first
  routines_.clear();
  invokes_.clear();
  // Background tasks may still post to this runtime's queue: let them end.
  WaitForAllTasks();
  for (auto it = services_.rbegin(); it != services_.rend(); ++it) it->reset();
  services_.clear();
  Prefs::SetCurrent(nullptr);
  prefs_.reset();
  if (ResourceStore::Current() == resources_.get()) ResourceStore::SetCurrent(nullptr);
  resources_.reset();
  StaticResets::RunAll();
  Debug::DeliverPending();
  if (ownsDataFolder_) {
    std::error_code ec;
    std::filesystem::remove_all(dataFolder_, ec);
    Application::SetPersistentDataPath("");
  }
  g_current = previous_;
}

Runtime& Runtime::Current() {
  assert(g_current != nullptr && "no platform::Runtime exists");
  return *g_current;
}

Runtime* Runtime::CurrentOrNull() { return g_current; }

bool Runtime::IsMainThread() const { return ThisThreadKey() == mainThreadId_; }

void Runtime::ReportException(const std::exception& e, Ref<const Object> context) { Debug::LogException(e, context); }

void Runtime::ReportUnknownException(Ref<const Object> context) {
  Debug::LogError("An exception of unknown type escaped a hook", context);
}

// ---------------------------------------------------------------------------
// The loop

// Services are walked by index: one made on first use inside another
// service's hook is appended without disturbing the walk.
void Runtime::Frame() {
  Debug::DeliverPending();
  AllocationCounter::BeginFrame();
  Visibility::BeginFrame();
  ProcessSceneLoads();
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->BeginFrame();

  ComputeFrameTime();
  for (;;) {
    time_.fixedStepTicks = SecondsToTicks(time_.fixedDeltaTime);
    // As a difference, so no sum of clock readings can overflow.
    if (time_.timeTicks - time_.fixedTimeTicks < time_.fixedStepTicks) break;
    FixedStep();
  }
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->AfterFixedSteps();

  DrainMainThreadQueue();
  Visibility::ViewsMoved();
  RunPhase(Phase::Update);
  RunRoutines(RoutinePass::Update);
  RunInvokes();
  Visibility::ViewsMoved();
  RunPhase(Phase::LateUpdate);
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->AfterLateUpdate();
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->BeginPanels();
  RunPhase(Phase::Panels);
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->EndPanels();
  // Picture-only work skipped for what no camera showed, where a camera has
  // turned since, is done before anything is drawn.
  if (Visibility::FrameDrawn()) Visibility::CatchUpBeforeDraw();
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->Render();
  Camera::RunCameraPassWhenUndrawn();
  ++time_.renderedFrameCount;
  RunRoutines(RoutinePass::EndOfFrame);
  ProcessDestroys();
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->EndFrame();
  AllocationCounter::EndFrame();
}

void Runtime::RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) Frame();
}

void Runtime::RunFor(double seconds) {
  const std::int64_t end = time_.unscaledTimeTicks + SecondsToTicks(seconds);
  while (time_.unscaledTimeTicks < end && !Application::quitRequested()) Frame();
}

void Runtime::ComputeFrameTime() {
  ++time_.frameCount;
  std::int64_t realDelta;
  if (options_.headless) {
    realDelta = time_.targetFrameRate > 0 ? SecondsToTicks(1.0 / time_.targetFrameRate) : SecondsToTicks(1.0 / 60.0);
  } else {
    const std::int64_t now = SteadyNowTicks();
    realDelta = now - lastRealTicks_;
    lastRealTicks_ = now;
  }
  time_.realtimeTicks += realDelta;

  const std::int64_t unscaled =
      time_.captureDeltaTime > 0.0f ? SecondsToTicks(time_.captureDeltaTime) : realDelta;
  time_.unscaledDeltaTicks = unscaled;
  time_.unscaledTimeTicks += unscaled;

  // The cap applies to the unscaled frame time; the scale applies after it.
  const std::int64_t capped = std::min(unscaled, SecondsToTicks(time_.maximumDeltaTime));
  const std::int64_t scaled =
      static_cast<std::int64_t>(std::llround(static_cast<double>(capped) * static_cast<double>(time_.timeScale)));
  time_.deltaTicks = scaled;
  time_.timeTicks += scaled;
}

void Runtime::FixedStep() {
  time_.fixedTimeTicks += time_.fixedStepTicks;
  ++time_.fixedStepCount;
  time_.inFixedTimeStep = true;
  RunPhase(Phase::FixedUpdate);
  // Work the behaviours started in their physics step ends before the simulation reads the scene.
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->AfterFixedUpdate();
  const float step = static_cast<float>(TicksToSeconds(time_.fixedStepTicks));
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->SimulateStep(step);
  for (std::size_t i = 0; i < services_.size(); ++i) services_[i]->AfterSimulateStep();
  RunRoutines(RoutinePass::Fixed);
  time_.inFixedTimeStep = false;
}

void Runtime::MergePendingBehaviours() {
  if (behavioursHaveHoles_) {
    std::erase_if(behaviours_, [](const Listed& l) { return l.behaviour == nullptr; });
    behavioursHaveHoles_ = false;
    NotePhaseListsChanged(false);
  }
  if (pendingBehaviours_.empty()) return;
  std::erase_if(pendingBehaviours_, [](const Listed& l) { return l.behaviour == nullptr; });
  auto less = [](const Listed& a, const Listed& b) {
    return a.priority != b.priority ? a.priority < b.priority : a.serial < b.serial;
  };
  std::sort(pendingBehaviours_.begin(), pendingBehaviours_.end(), less);
  const auto middle = static_cast<std::ptrdiff_t>(behaviours_.size());
  behaviours_.insert(behaviours_.end(), pendingBehaviours_.begin(), pendingBehaviours_.end());
  std::inplace_merge(behaviours_.begin(), behaviours_.begin() + middle, behaviours_.end(), less);
  pendingBehaviours_.clear();
  NotePhaseListsChanged(true);
}

void Runtime::RunStarts() {
  if (startable_ == 0) return;
  for (std::size_t i = 0; i < behaviours_.size(); ++i) {
    Behaviour* b = behaviours_[i].behaviour;
    // A behaviour on its way out never starts.
    if (b == nullptr || b->started_ || b->destroyState_ != 0 || !b->enabledCalled_ || !b->isActiveAndEnabled())
      continue;
    b->started_ = true;
    --startable_;
    NotePhaseListsChanged(true);
    Guarded(b, [b] { b->Start(); });
  }
}

namespace {
// How many entries of a phase's list ahead of the current one the walk asks
// for a behaviour's object and calls each stage of its prefetch hook, chosen
// by measuring 500 traffic cars (about a microsecond of work each per step
// or frame): two entries between stages did better than one or three. The
// object comes two entries before the first stage, which calls through it.
struct PrefetchDistances {
  std::size_t object;
  std::size_t stage[TypeInfo::kPrefetchStages];
};
constexpr PrefetchDistances kPrefetchDistances{10, {8, 6, 4, 2}};
}  // namespace

std::size_t Runtime::PrefetchDistance(int stage) { return kPrefetchDistances.stage[stage]; }

namespace {
// In the order of Runtime::Phase.
constexpr std::uint8_t kRuntimePhaseHooks[4] = {TypeInfo::kFixedUpdateHook, TypeInfo::kUpdateHook,
                                                 TypeInfo::kLateUpdateHook, TypeInfo::kPanelHook};
}  // namespace

// Only the lists' storage is reused: a rebuild allocates only when more
// behaviours implement a phase than ever before.
void Runtime::RebuildPhaseLists() {
  for (auto& list : phaseLists_) list.clear();
  constexpr std::uint8_t kAnyPhase =
      TypeInfo::kFixedUpdateHook | TypeInfo::kUpdateHook | TypeInfo::kLateUpdateHook | TypeInfo::kPanelHook;
  for (std::size_t i = 0; i < behaviours_.size(); ++i) {
    const Listed& l = behaviours_[i];
    if ((l.hooks & kAnyPhase) == 0) continue;
    const Behaviour* b = l.behaviour;
    if (b == nullptr || !b->started_ || !b->isActiveAndEnabled()) continue;
    for (std::size_t p = 0; p < std::size(kRuntimePhaseHooks); ++p)
      if ((l.hooks & kRuntimePhaseHooks[p]) != 0) phaseLists_[p].push_back(static_cast<std::uint32_t>(i));
  }
  unitWaves_.clear();
  units_.clear();
  unitEntries_.clear();
  unitMainEntries_.clear();
  for (std::size_t p = 0; p < std::size(kRuntimePhaseHooks); ++p) PlanUnits(p);
  phaseListsStale_ = false;
  phaseListsGrew_ = false;
}

namespace {
// The object that roots the unit of `b`: the nearest one up its parents, its
// own included, that carries a unit-root component; nullptr for none.
const GameObject* UnitRootOf(const Behaviour& b) {
  for (const GameObject* g = &b.gameObject(); g != nullptr; g = g->parent())
    for (std::size_t i = 0; i < g->componentCount(); ++i)
      if (g->GetComponentAtIndex(i)->GetType().unitRoot) return g;
  return nullptr;
}
}  // namespace

// A stretch runs from an entry that runs inside its unit to the last such
// entry before anything that belongs to no unit; the entries between that
// belong to units but run on the main thread (a vehicle's module that is not
// unit work) stay in it. Each unit's entries keep their list order: they are
// cut into waves at every entry of the unit that runs inside it after one
// that does not, and a wave runs its units' inside entries side by side,
// then their other entries on the main thread, unit by unit. The units are
// ordered by their first entry in the stretch, so the plan is the list's own
// order and depends on nothing else; only entries of different units change
// places.
void Runtime::PlanUnits(std::size_t p) {
  std::vector<UnitStretch>& stretches = unitStretches_[p];
  stretches.clear();
  const std::vector<std::uint32_t>& list = phaseLists_[p];
  const std::uint8_t hook = kRuntimePhaseHooks[p];
  const GameObject* lastObject = nullptr;
  const GameObject* lastRoot = nullptr;
  auto rootAt = [&](std::size_t k) -> const GameObject* {
    const Listed& l = behaviours_[list[k]];
    // A vehicle's modules often share an object: ask its parents once.
    const GameObject* object = &l.behaviour->gameObject();
    if (object != lastObject) {
      lastObject = object;
      lastRoot = UnitRootOf(*l.behaviour);
    }
    return lastRoot;
  };
  auto insideAt = [&](std::size_t k) { return (behaviours_[list[k]].unitHooks & hook) != 0 && rootAt(k) != nullptr; };
  for (std::size_t k = 0; k < list.size();) {
    if (!insideAt(k)) {
      ++k;
      continue;
    }
    std::size_t end = k + 1;
    for (std::size_t j = k + 1; j < list.size() && rootAt(j) != nullptr; ++j)
      if (insideAt(j)) end = j + 1;
    unitKeys_.clear();
    for (std::size_t j = k; j < end; ++j)
      unitKeys_.push_back({rootAt(j), 0, static_cast<std::uint32_t>(j), 0, insideAt(j)});
    // Group by unit: by root, then each group's first position marks all of
    // it and its entries count their waves; then by (wave, inside ones
    // first, first position, position).
    std::sort(unitKeys_.begin(), unitKeys_.end(), [](const UnitKey& a, const UnitKey& b) {
      return a.root != b.root ? std::less<const GameObject*>()(a.root, b.root) : a.position < b.position;
    });
    for (std::size_t i = 0; i < unitKeys_.size(); ++i) {
      UnitKey& key = unitKeys_[i];
      const bool sameUnit = i > 0 && unitKeys_[i - 1].root == key.root;
      key.first = sameUnit ? unitKeys_[i - 1].first : key.position;
      const std::uint32_t wave = sameUnit ? unitKeys_[i - 1].wave : 0;
      const bool afterInside = sameUnit && unitKeys_[i - 1].inside;
      key.wave = key.inside && !afterInside ? wave + 1 : wave;
    }
    std::sort(unitKeys_.begin(), unitKeys_.end(), [](const UnitKey& a, const UnitKey& b) {
      if (a.wave != b.wave) return a.wave < b.wave;
      if (a.inside != b.inside) return a.inside;
      return a.first != b.first ? a.first < b.first : a.position < b.position;
    });
    UnitStretch stretch{static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(end),
                        static_cast<std::uint32_t>(unitWaves_.size()), 0};
    for (std::size_t i = 0; i < unitKeys_.size(); ++i) {
      const UnitKey& key = unitKeys_[i];
      if (i == 0 || key.wave != unitKeys_[i - 1].wave) {
        const auto u = static_cast<std::uint32_t>(units_.size());
        const auto m = static_cast<std::uint32_t>(unitMainEntries_.size());
        unitWaves_.push_back({u, u, m, m});
      }
      UnitWave& wave = unitWaves_.back();
      if (key.inside) {
        if (wave.endUnit == wave.firstUnit || unitKeys_[i - 1].first != key.first)
          units_.push_back({static_cast<std::uint32_t>(unitEntries_.size()), 0, key.root});
        unitEntries_.push_back(list[key.position]);
        units_.back().end = static_cast<std::uint32_t>(unitEntries_.size());
        wave.endUnit = static_cast<std::uint32_t>(units_.size());
      } else {
        unitMainEntries_.push_back(list[key.position]);
        wave.endMain = static_cast<std::uint32_t>(unitMainEntries_.size());
      }
    }
    stretch.endWave = static_cast<std::uint32_t>(unitWaves_.size());
    stretches.push_back(stretch);
    k = end;
  }
}

Runtime::UnitPlan Runtime::PlannedUnits(std::uint8_t phaseHook) const {
  UnitPlan plan;
  for (std::size_t p = 0; p < std::size(kRuntimePhaseHooks); ++p) {
    if (kRuntimePhaseHooks[p] != phaseHook) continue;
    plan.stretches = unitStretches_[p].size();
    for (const UnitStretch& stretch : unitStretches_[p])
      for (std::uint32_t w = stretch.firstWave; w < stretch.endWave; ++w) {
        const UnitWave& wave = unitWaves_[w];
        plan.units += wave.endUnit - wave.firstUnit;
        plan.largest = std::max<std::size_t>(plan.largest, wave.endUnit - wave.firstUnit);
      }
  }
  return plan;
}

void Runtime::CallPhaseHook(Phase phase, Behaviour& b) {
  switch (phase) {
    case Phase::FixedUpdate: b.FixedUpdate(); break;
    case Phase::Update: b.Update(); break;
    case Phase::LateUpdate: b.LateUpdate(); break;
    case Phase::Panels: b.OnGUI(); break;
  }
}

// One unit's entries in list order, on whichever thread runs it; what they
// hand to the main thread waits in the unit's queue. A behaviour an earlier
// hook stopped is skipped as in the main walk; an exception that escapes a
// hook is logged (through the queue) and ends only that hook.
void Runtime::RunEntries(Phase phase, const std::vector<std::uint32_t>& entries, std::uint32_t begin,
                         std::uint32_t end) {
  for (std::uint32_t e = begin; e < end; ++e) {
    Behaviour* b = behaviours_[entries[e]].behaviour;
    if (b == nullptr || !b->started_ || !b->isActiveAndEnabled()) continue;
    Guarded(b, [phase, b] { CallPhaseHook(phase, *b); });
  }
}

void Runtime::RunUnit(Phase phase, std::uint32_t unit) {
  const UnitSpan span = units_[unit];
  RunEntries(phase, unitEntries_, span.begin, span.end);
}

void Runtime::RunUnitStretch(Phase phase, std::size_t stretchIndex) {
  const UnitStretch stretch = unitStretches_[static_cast<std::size_t>(phase)][stretchIndex];
  // Frame modules ask whether a camera draws their unit's object; the camera
  // views that answer reads are worked out here on the main thread, so the
  // units only read them.
  if (phase == Phase::Update || phase == Phase::LateUpdate) (void)Visibility::AnyCameraDraws(Bounds(), 0);
  for (std::uint32_t w = stretch.firstWave; w < stretch.endWave; ++w) {
    const UnitWave wave = unitWaves_[w];
    if (wave.endUnit > wave.firstUnit) RunUnitWave(phase, wave.firstUnit, wave.endUnit - wave.firstUnit);
    RunEntries(phase, unitMainEntries_, wave.firstMain, wave.endMain);
  }
}

void Runtime::RunUnitWave(Phase phase, std::uint32_t firstUnit, std::uint32_t count) {
  if (unitQueues_.size() < count) {
    const std::size_t had = unitQueues_.size();
    unitQueues_.resize(count);
    // Room for a step's usual hand-overs (a car's skid marks, its skid
    // sounds' starts and stops), so a unit that only starts handing work
    // over after the first steps does not grow its queue then.
    constexpr std::size_t kUsualHandOvers = 16;
    unitPoses_.resize(count);
    for (std::size_t u = had; u < count; ++u) {
      unitQueues_[u].reserve(kUsualHandOvers);
      unitPoses_[u].moved.reserve(kUsualHandOvers);
    }
  }
  const std::uint64_t poseBase = Transform::UnitPoseBase();
  auto run = [this, phase, firstUnit, poseBase](int begin, int end) {
    for (int u = begin; u < end; ++u) {
      const std::uint32_t unit = firstUnit + static_cast<std::uint32_t>(u);
      const Transform::UnitPoseScope poses(unitPoses_[static_cast<std::size_t>(u)], units_[unit].root->transform(),
                                           poseBase);
      const UnitWork::Scope scope(unitQueues_[static_cast<std::size_t>(u)]);
      RunUnit(phase, unit);
    }
  };
  const int workers = Jobs::workerCount();
  if (workers <= 1 || count == 1 || !unitsSideBySide_) {
    run(0, static_cast<int>(count));
  } else {
    // A few batches per worker: units differ in cost, so the spare batches
    // even out the threads' shares.
    const int batch = std::max(1, static_cast<int>(count) / (workers * 4));
    Jobs::ParallelFor(static_cast<int>(count), batch, run);
  }
  // The units' pose writes first, all of them before any queued work can
  // free a transform they noted; then the queues. Both in unit order, on the
  // main thread; a unit's work that queues more (a log line of a hook it
  // calls) runs it at once, being outside the unit.
  Transform::SettleUnitPoses(unitPoses_.data(), count);
  for (std::uint32_t u = 0; u < count; ++u) {
    UnitWork::Queue& queue = unitQueues_[u];
    for (std::size_t i = 0; i < queue.size(); ++i) Guarded(nullptr, queue[i]);
    queue.clear();
  }
}

namespace {
// The first stretch that does not begin before list position `k`. After a
// rebuild the walk may resume inside a stretch (a behaviour made runnable
// joins one after the entry that did it); the rest of that stretch then runs
// entry by entry on the main thread, as every unit entry would on one worker.
template <class Stretches>
std::size_t NextStretchAt(const Stretches& stretches, std::size_t k) {
  std::size_t s = 0;
  while (s < stretches.size() && stretches[s].begin < k) ++s;
  return s;
}
}  // namespace

// The walk goes over the phase's dense list and still checks each behaviour
// when it comes to it, so one that an earlier hook disabled or destroyed is
// skipped. One that an earlier hook made runnable joins the same walk: the
// lists are rebuilt and the walk resumes after the behaviour it just called
// (the main list keeps its indices until the next phase merges it).
void Runtime::RunPhase(Phase phase) {
  MergePendingBehaviours();
  if (phase == Phase::FixedUpdate || phase == Phase::Update) RunStarts();
  if (phaseListsStale_) RebuildPhaseLists();
  const std::vector<std::uint32_t>& list = phaseLists_[static_cast<std::size_t>(phase)];
  const std::uint8_t phaseHook = kRuntimePhaseHooks[static_cast<std::size_t>(phase)];
  const auto prefetchHook = static_cast<std::uint8_t>(phaseHook << TypeInfo::kPrefetchShift);
  // The behaviours live all over the heap: the walk asks for the ones a few
  // entries ahead (their vtable pointer and their flags) while it calls this
  // one, and lets those whose type asks for it prefetch what their hook will
  // read, in stages nearing their turn (see Behaviour::PrefetchAhead). The
  // object itself is asked for before its first stage, which calls through it.
  const PrefetchDistances& ahead = kPrefetchDistances;
  std::size_t stretch = 0;  // the next stretch of unit entries
  for (std::size_t k = 0; k < list.size();) {
    if (const std::vector<UnitStretch>& stretches = unitStretches_[static_cast<std::size_t>(phase)];
        stretch < stretches.size() && stretches[stretch].begin == k) {
      const std::uint32_t last = list[stretches[stretch].end - 1];
      RunUnitStretch(phase, stretch);
      k = stretches[stretch].end;
      ++stretch;
      if (phaseListsGrew_) {
        // The queued work made a behaviour runnable: go on after the stretch
        // in the rebuilt lists.
        RebuildPhaseLists();
        k = static_cast<std::size_t>(std::upper_bound(list.begin(), list.end(), last) - list.begin());
        stretch = NextStretchAt(unitStretches_[static_cast<std::size_t>(phase)], k);
      }
      continue;
    }
    if (k + ahead.object < list.size())
      if (const Behaviour* next = behaviours_[list[k + ahead.object]].behaviour) {
        __builtin_prefetch(next);
        __builtin_prefetch(&next->objectActive_);
      }
    for (int stage = 0; stage < TypeInfo::kPrefetchStages; ++stage)
      if (const std::size_t at = k + ahead.stage[stage]; at < list.size()) {
        const Listed& l = behaviours_[list[at]];
        if ((l.hooks & prefetchHook) != 0 && l.behaviour != nullptr && l.behaviour->destroyState_ == 0)
          l.behaviour->PrefetchAhead(phaseHook, stage);
      }
    const std::uint32_t index = list[k];
    Behaviour* b = behaviours_[index].behaviour;
    ++k;
    if (b == nullptr || !b->started_ || !b->isActiveAndEnabled()) continue;
    try {
      switch (phase) {
        case Phase::FixedUpdate: b->FixedUpdate(); break;
        case Phase::Update: b->Update(); break;
        case Phase::LateUpdate: b->LateUpdate(); break;
        case Phase::Panels: b->OnGUI(); break;
      }
    } catch (const std::exception& e) {
      ReportException(e, behaviours_[index].behaviour);
    } catch (...) {
      ReportUnknownException(behaviours_[index].behaviour);
    }
    if (phaseListsGrew_) {
      RebuildPhaseLists();
      k = static_cast<std::size_t>(std::upper_bound(list.begin(), list.end(), index) - list.begin());
      stretch = NextStretchAt(unitStretches_[static_cast<std::size_t>(phase)], k);
    }
  }
}

void Runtime::ListBehaviour(Behaviour& b) {
  if (b.listed_) return;
  b.listed_ = true;
  // A type's hook bits hold only for objects of exactly that type.
  const TypeInfo& type = b.GetType();
  const bool exact = type.type != nullptr && *type.type == typeid(b);
  pendingBehaviours_.push_back({&b, type.priority, b.GetInstanceID(), exact ? type.hooks : TypeInfo::kAllHooks,
                                exact ? type.unitHooks : std::uint8_t{0}});
  if (!b.started_ && b.enabledCalled_) ++startable_;
}

void Runtime::UnlistBehaviour(Behaviour& b) {
  if (!b.listed_) return;
  b.listed_ = false;
  if (!b.started_ && b.enabledCalled_) --startable_;
  for (auto* list : {&behaviours_, &pendingBehaviours_})
    for (Listed& l : *list)
      if (l.behaviour == &b) {
        l.behaviour = nullptr;
        behavioursHaveHoles_ = true;
        NotePhaseListsChanged(false);
        return;
      }
}

void Runtime::DrainMainThreadQueue() {
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    if (queue_.empty()) return;
    std::swap(queue_, draining_);
  }
  for (auto& work : draining_) Guarded(nullptr, work);
  draining_.clear();
}

void Runtime::PostToMainThread(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  queue_.push_back(std::move(work));
}

// ---------------------------------------------------------------------------
// Routines

namespace {
// Logs the exception a finished routine ended with, if any.
void ReportRoutineError(Coroutine& routine, Ref<const Object> owner) {
  if (!routine.done() || !routine.valid() || !routine.handle().promise().error) return;
  std::exception_ptr error = std::exchange(routine.handle().promise().error, nullptr);
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Runtime::ReportException(e, owner);
  } catch (...) {
    Runtime::ReportUnknownException(owner);
  }
}
}  // namespace

void Runtime::EndRoutine(Routine& r) {
  r.dead = true;
  routinesHaveHoles_ = true;
  r.routine.Dispose();  // scope guards run here, inner routines first
}

void Runtime::StopRoutine(Routine& r) {
  if (r.running)
    r.stopRequested = true;  // takes effect at its next suspension
  else
    EndRoutine(r);
}

CoroutineHandle Runtime::StartCoroutine(Behaviour& owner, Coroutine routine) {
  if (!routine.valid()) return {};
  if (!owner.gameObject().activeInHierarchy()) {
    Debug::LogError("Coroutine couldn't be started because the the game object '" + owner.gameObject().name() +
                        "' is inactive!",
                    &owner);
    return {};
  }
  auto entry = std::make_unique<Routine>();
  entry->routine = std::move(routine);
  entry->owner = &owner;
  // Units may start routines side by side: the ids stay unique.
  entry->id = std::atomic_ref<std::uint64_t>(nextRoutineId_).fetch_add(1);
  Routine* r = entry.get();
  const CoroutineHandle handle{r->id};
  if (UnitWork::InsideUnit()) {
    // A unit's routine takes its first step at once, as its own hook's work;
    // the routine list is the main thread's, so it joins the list with the
    // unit's handed-over work (a stop asked for meanwhile is queued after).
    Coroutine::ResumeStep(r->routine.handle());
    if (r->routine.done()) {
      ReportRoutineError(r->routine, r->owner);
      r->routine.Dispose();
      return handle;
    }
    UnitWork::OnMainThread([this, r] { routines_.emplace_back(r); });
    entry.release();
    return handle;
  }
  routines_.push_back(std::move(entry));

  r->running = true;
  Coroutine::ResumeStep(r->routine.handle());  // the first step runs at once
  r->running = false;
  if (r->routine.done() || r->stopRequested) {
    ReportRoutineError(r->routine, r->owner);
    EndRoutine(*r);
  }
  return handle;
}

bool Runtime::RoutineReady(const YieldInstruction& wait, RoutinePass pass) const {
  switch (wait.kind) {
    case YieldKind::NextFrame:
      return pass == RoutinePass::Update && time_.frameCount > wait.startFrame;
    case YieldKind::Seconds:
      return pass == RoutinePass::Update && time_.frameCount > wait.startFrame &&
             time_.timeTicks - wait.startTicks >= SecondsToTicks(wait.seconds);
    case YieldKind::SecondsRealtime:
      return pass == RoutinePass::Update && time_.frameCount > wait.startFrame &&
             time_.realtimeTicks - wait.startTicks >= SecondsToTicks(wait.seconds);
    case YieldKind::FixedUpdate:
      return pass == RoutinePass::Fixed && routinePass_ > wait.startPass;
    case YieldKind::EndOfFrame:
      return pass == RoutinePass::EndOfFrame && routinePass_ > wait.startPass;
    case YieldKind::Condition:
      return pass == RoutinePass::Update && time_.frameCount > wait.startFrame && wait.conditionReady != nullptr &&
             wait.conditionReady(wait.condition);
    case YieldKind::None:
    case YieldKind::Nested:
      return false;
  }
  return false;
}

bool Runtime::DriveRoutine(Coroutine::Handle h, RoutinePass pass) {
  auto& promise = h.promise();
  if (promise.nested && !promise.nested.done()) {
    DriveRoutine(promise.nested, pass);
    if (!promise.nested.done()) return false;
  } else if (!RoutineReady(promise.current, pass)) {
    return false;
  }
  h.resume();  // an inner routine that just ended lets its caller go on in the same pass
  return true;
}

void Runtime::RunRoutines(RoutinePass pass) {
  ++routinePass_;
  const std::size_t count = routines_.size();  // routines started during the pass wait for the next
  for (std::size_t i = 0; i < count; ++i) {
    Routine* r = routines_[i].get();
    if (r->dead) continue;
    Behaviour* owner = r->owner.get();
    if (owner == nullptr) {
      EndRoutine(*r);
      continue;
    }
    r->running = true;
    DriveRoutine(r->routine.handle(), pass);
    r->running = false;
    if (!r->routine.done() && !r->stopRequested) continue;
    ReportRoutineError(r->routine, r->owner);
    EndRoutine(*r);
  }
  CompactRoutines();
}

void Runtime::CompactRoutines() {
  if (!routinesHaveHoles_) return;
  // Only outside of any routine pass: a scope guard that stops another routine
  // runs inside Dispose, so the list is compacted after the loop.
  std::erase_if(routines_, [](const std::unique_ptr<Routine>& r) { return r->dead; });
  routinesHaveHoles_ = false;
}

void Runtime::StopCoroutine(CoroutineHandle handle) {
  if (!handle) return;
  if (UnitWork::InsideUnit()) {
    UnitWork::OnMainThread([this, handle] { StopCoroutine(handle); });
    return;
  }
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    Routine& r = *routines_[i];
    if (r.id != handle.id || r.dead) continue;
    StopRoutine(r);
    return;
  }
}

void Runtime::StopAllCoroutines(const Behaviour& owner) {
  if (UnitWork::InsideUnit()) {
    UnitWork::OnMainThreadFor(owner, [](const Behaviour& b) { Runtime::Current().StopAllCoroutines(b); });
    return;
  }
  const Ref<Behaviour> ref(const_cast<Behaviour*>(&owner));
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    Routine* r = routines_[i].get();
    if (r->dead || !(r->owner == ref)) continue;
    StopRoutine(*r);
  }
}

std::size_t Runtime::runningCoroutines() const {
  std::size_t n = 0;
  for (const auto& r : routines_)
    if (!r->dead) ++n;
  return n;
}

void Runtime::AddInvoke(Behaviour& owner, const Behaviour::MethodId& key, std::function<void()> call, float seconds,
                        float repeatRate) {
  if (repeatRate == 0.0f || (repeatRate < 0.0f && repeatRate != -1.0f)) {
    Debug::LogError("InvokeRepeating: repeat rate must be greater than 0", &owner);
    return;
  }
  auto entry = std::make_unique<InvokeEntry>();
  entry->owner = &owner;
  entry->key = key;
  entry->call = std::move(call);
  entry->dueTicks = CoroutineClock::GameTicks() + SecondsToTicks(std::max(0.0f, seconds));
  entry->repeatTicks = repeatRate > 0.0f ? std::max<std::int64_t>(1, SecondsToTicks(repeatRate)) : -1;
  invokes_.push_back(std::move(entry));
}

void Runtime::CancelInvoke(const Behaviour& owner, const Behaviour::MethodId* key) {
  const Ref<Behaviour> ref(const_cast<Behaviour*>(&owner));
  for (auto& e : invokes_)
    if (e->owner == ref && (key == nullptr || e->key == *key)) e->dead = true;
}

bool Runtime::IsInvoking(const Behaviour& owner, const Behaviour::MethodId* key) const {
  const Ref<Behaviour> ref(const_cast<Behaviour*>(&owner));
  for (const auto& e : invokes_)
    if (!e->dead && e->owner == ref && (key == nullptr || e->key == *key)) return true;
  return false;
}

void Runtime::RunInvokes() {
  if (invokes_.empty()) return;
  const std::size_t count = invokes_.size();
  for (std::size_t i = 0; i < count; ++i) {
    InvokeEntry* e = invokes_[i].get();
    if (e->dead) continue;
    Behaviour* owner = e->owner.get();
    if (owner == nullptr) {
      e->dead = true;
      continue;
    }
    if (time_.timeTicks < e->dueTicks || !owner->gameObject().activeInHierarchy()) continue;
    if (e->repeatTicks > 0)
      e->dueTicks += e->repeatTicks;
    else
      e->dead = true;
    Guarded(owner, e->call);
  }
  std::erase_if(invokes_, [](const std::unique_ptr<InvokeEntry>& e) { return e->dead; });
}

// ---------------------------------------------------------------------------
// Activation

// Scratch lists for activation batches, one per nesting depth (a hook can
// activate another tree while a batch runs), kept between calls so toggling
// objects allocates nothing once warm.
struct Runtime::Scratch {
  std::vector<Component*> components;
  std::vector<Tracked> tracked;
};

Runtime::ScratchLease::ScratchLease(Runtime& rt) : rt_(rt) {
  if (rt_.scratchDepth_ == rt_.scratch_.size()) rt_.scratch_.push_back(std::make_unique<Scratch>());
  scratch_ = rt_.scratch_[rt_.scratchDepth_++].get();
  scratch_->components.clear();
  scratch_->tracked.clear();
}

Runtime::ScratchLease::~ScratchLease() { --rt_.scratchDepth_; }

void Runtime::Track(const std::vector<Component*>& list, std::vector<Tracked>& out) {
  out.clear();
  for (Component* c : list) out.push_back({c, c->objectId()});
}

void Runtime::CollectTree(GameObject& root, std::vector<Component*>& out) const {
  for (auto& c : root.components_) out.push_back(c.get());
  for (auto& child : root.children_) CollectTree(*child, out);
}

void Runtime::RefreshActiveFlags(GameObject& object, bool parentActive, std::vector<Component*>* changed) {
  const bool now = object.activeSelf_ && parentActive && object.scene_ != nullptr && object.scene_->live_;
  if (now == object.activeInHierarchy_) return;
  object.activeInHierarchy_ = now;
  object.transform().NoteWatchedChange();
  for (auto& c : object.components_)
    if (c->listed_) {
      NotePhaseListsChanged(now);
      break;
    }
  for (auto& c : object.components_) c->objectActive_ = now;
  if (changed != nullptr)
    for (auto& c : object.components_) changed->push_back(c.get());
  for (auto& child : object.children_) RefreshActiveFlags(*child, now, changed);
}

void Runtime::SetEnabledCalled(Component& c, bool on) {
  if (c.enabledCalled_ == on) return;
  c.enabledCalled_ = on;
  if (c.listed_ && !c.started_) startable_ += on ? 1 : -1;
}

template <class F>
void Runtime::ForEachStillAlive(const std::vector<Component*>& components, F&& visit) {
  ScratchLease lease(*this);
  std::vector<Tracked>& batch = lease->tracked;
  Track(components, batch);
  for (std::size_t i = 0; i < batch.size(); ++i)
    if (batch[i].alive()) visit(batch[i]);
}

void Runtime::Awaken(const std::vector<Component*>& components) {
  ForEachStillAlive(components, [this](const Tracked& t) {
    Component* c = t.component;
    if (!c->gameObject_->activeInHierarchy_ || c->destroyState_ == 2) return;
    if (!c->awoken_) {
      c->awoken_ = true;
      if (auto* b = dynamic_cast<Behaviour*>(c)) ListBehaviour(*b);
      Guarded(c, [c] { c->Awake(); });
      if (!t.alive()) return;
    }
    if (c->enabledFlag_ && !c->enabledCalled_ && c->gameObject_->activeInHierarchy_) {
      SetEnabledCalled(*c, true);
      Guarded(c, [c] { c->OnEnable(); });
    }
  });
}

// Turns components off: routines stop, OnDisable runs for those that had
// OnEnable. `reactivatedSkip`: leave alone components whose object a hook made
// active again (a plain deactivation); a teardown turns everything off.
void Runtime::TurnOff(const std::vector<Component*>& components, bool reactivatedSkip) {
  ForEachStillAlive(components, [this, reactivatedSkip](const Tracked& t) {
    Component* c = t.component;
    if (reactivatedSkip && c->gameObject_->activeInHierarchy_) return;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
      StopAllCoroutines(*b);
      if (!reactivatedSkip) CancelInvoke(*b, nullptr);
    }
    if (c->enabledCalled_) {
      SetEnabledCalled(*c, false);
      Guarded(c, [c] { c->OnDisable(); });
    }
  });
}

void Runtime::Activate(GameObject& root) {
  const bool parentActive =
      root.parent_ != nullptr ? root.parent_->activeInHierarchy_ : (root.scene_ != nullptr && root.scene_->live_);
  ScratchLease lease(*this);
  std::vector<Component*>& changed = lease->components;
  RefreshActiveFlags(root, parentActive, &changed);
  if (changed.empty()) return;
  SortByPriority(changed);
  if (root.activeInHierarchy_)
    Awaken(changed);
  else
    TurnOff(changed, true);
}

void Runtime::OnActiveChanged(GameObject& object) {
  // A unit's hook sets the flag; the hooks of what it turns on or off run
  // with its unit's other main-thread work.
  UnitWork::OnMainThreadFor(object, [](GameObject& g) { Runtime::Current().Activate(g); });
}

void Runtime::OnParentChanged(GameObject& object) {
  // Units are found up the parents: a move may change some.
  UnitWork::OnMainThread([this] { NotePhaseListsChanged(false); });
  OnActiveChanged(object);
}

void Runtime::OnComponentAttached(Component& component) {
  if (!component.gameObject_->activeInHierarchy_) return;
  ScratchLease lease(*this);
  lease->components.push_back(&component);
  Awaken(lease->components);
}

void Runtime::OnEnabledChanged(Component& c, bool enabled) {
  if (c.enabledFlag_ == enabled) return;
  c.enabledFlag_ = enabled;
  // From a unit's hook the flag changes at once (a later entry of the unit
  // sees it); the lists and the OnEnable or OnDisable wait for the main thread.
  UnitWork::OnMainThreadFor(c, [](Component& component) { Runtime::Current().ApplyEnabledChange(component); });
}

void Runtime::ApplyEnabledChange(Component& c) {
  const bool enabled = c.enabledFlag_;
  if (c.listed_) NotePhaseListsChanged(enabled);
  if (c.gameObject_ == nullptr || !c.gameObject_->activeInHierarchy_ || !c.awoken_) return;
  if (enabled && !c.enabledCalled_) {
    SetEnabledCalled(c, true);
    Guarded(&c, [&c] { c.OnEnable(); });
  } else if (!enabled && c.enabledCalled_) {
    SetEnabledCalled(c, false);
    Guarded(&c, [&c] { c.OnDisable(); });
  }
}

// ---------------------------------------------------------------------------
// Destruction

void Runtime::Destroy(Object* object, float delaySeconds) {
  if (object == nullptr) return;
  if (UnitWork::InsideUnit()) {
    UnitWork::OnMainThreadFor(*object, [delaySeconds](Object& o) { Runtime::Current().Destroy(&o, delaySeconds); });
    return;
  }
  if (dynamic_cast<Transform*>(object) != nullptr) {
    Debug::LogError("Destroying the transform component is not permitted. Destroy the GameObject instead.", object);
    return;
  }
  if (object->destroyState_ != 0) return;
  const std::int64_t due = CoroutineClock::GameTicks() + SecondsToTicks(std::max(0.0f, delaySeconds));
  pendingDestroys_.push_back({Ref<Object>(object), due});
  // A delayed destroy leaves the object working until it is due.
  if (delaySeconds > 0.0f) return;
  object->destroyState_ = 1;
  if (auto* g = dynamic_cast<GameObject*>(object)) {
    // The whole tree reads "destroy requested" at once; it stays present.
    ScratchLease lease(*this);
    CollectTree(*g, lease->components);
    for (Component* c : lease->components)
      if (c->destroyState_ == 0) c->destroyState_ = 1;
  }
}

void Runtime::ProcessDestroys() {
  if (pendingDestroys_.empty()) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < pendingDestroys_.size(); ++i) {
    const PendingDestroy entry = pendingDestroys_[i];  // OnDestroy may queue more
    if (entry.atTicks > time_.timeTicks) {
      pendingDestroys_[kept++] = entry;
      continue;
    }
    if (Object* target = entry.target.get()) DestroyImmediate(target);
  }
  pendingDestroys_.resize(kept);
}

void Runtime::DestroyImmediate(Object* object) {
  if (object == nullptr || object->destroyState_ == 2) return;
  if (UnitWork::InsideUnit()) {
    UnitWork::OnMainThreadFor(*object, [](Object& o) { Runtime::Current().DestroyImmediate(&o); });
    return;
  }
  if (dynamic_cast<Transform*>(object) != nullptr) {
    Debug::LogError("Destroying the transform component is not permitted. Destroy the GameObject instead.", object);
    return;
  }
  if (auto* g = dynamic_cast<GameObject*>(object)) {
    TearDownTree(*g);
    return;
  }
  if (auto* c = dynamic_cast<Component*>(object)) {
    const ObjectId id = c->objectId();
    auto alive = [&] { return ObjectTable::Get().Find(id) == c; };
    c->destroyState_ = 2;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
      StopAllCoroutines(*b);
      CancelInvoke(*b, nullptr);
    }
    // Each hook may free the component (by destroying its object): check after each.
    if (c->enabledCalled_) {
      SetEnabledCalled(*c, false);
      Guarded(c, [c] { c->OnDisable(); });
      if (!alive()) return;
    }
    if (c->awoken_ && !c->destroyCalled_) {
      c->destroyCalled_ = true;
      Guarded(c, [c] { c->OnDestroy(); });
      if (!alive()) return;
    }
    if (auto* b = dynamic_cast<Behaviour*>(c)) UnlistBehaviour(*b);
    GameObject* owner = c->gameObject_;
    if (owner == nullptr) return;
    auto& list = owner->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == c) {
        std::unique_ptr<Component> doomed = std::move(*it);
        list.erase(it);
        owner->NoteStructureChange();
        return;  // freed here: Refs to it read absent from now on
      }
    return;
  }
  // Plain objects made at run time are freed here; other objects (assets,
  // meshes made by their users) are owned elsewhere.
  auto owned = std::find_if(runTimeObjects_.begin(), runTimeObjects_.end(),
                            [object](const std::unique_ptr<Object>& o) { return o.get() == object; });
  if (owned != runTimeObjects_.end()) {
    object->destroyState_ = 2;
    std::unique_ptr<Object> doomed = std::move(*owned);
    runTimeObjects_.erase(owned);
    return;  // freed here: Refs to it read absent from now on
  }
  object->destroyState_ = 0;
}

Object* Runtime::OwnRunTimeObject(std::unique_ptr<Object> object) {
  if (object == nullptr) return nullptr;
  runTimeObjects_.push_back(std::move(object));
  return runTimeObjects_.back().get();
}

void Runtime::MarkTreeBeingFreed(GameObject& root) {
  root.destroyState_ = 2;
  for (auto& c : root.components_) c->destroyState_ = 2;
  for (auto& child : root.children_) MarkTreeBeingFreed(*child);
}

void Runtime::UnlistTree(GameObject& root) {
  for (auto& c : root.components_)
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) UnlistBehaviour(*b);
  for (auto& child : root.children_) UnlistTree(*child);
}

void Runtime::TearDownTree(GameObject& root) {
  const ObjectId rootId = root.objectId();
  ScratchLease lease(*this);
  std::vector<Component*>& ordered = lease->components;
  CollectTree(root, ordered);
  MarkTreeBeingFreed(root);
  SortByPriority(ordered);
  TurnOff(ordered, false);
  // A component whose own DestroyImmediate is under way has had OnDisable; its
  // OnDestroy runs here once, unless it already ran.
  ForEachStillAlive(ordered, [](const Tracked& t) {
    if (!t.component->awoken_ || t.component->destroyCalled_) return;
    t.component->destroyCalled_ = true;
    Guarded(t.component, [c = t.component] { c->OnDestroy(); });
  });
  if (ObjectTable::Get().Find(rootId) != &root) return;
  // Whatever is in the tree now leaves the loop's lists before it is freed
  // (hooks cannot add to a dying tree, but this keeps the lists sound).
  UnlistTree(root);
  std::unique_ptr<GameObject> doomed = GameObject::DetachFromOwner(root);
}

void Destroy(Object* object, float delaySeconds) { Runtime::Current().Destroy(object, delaySeconds); }
void DestroyImmediate(Object* object) { Runtime::Current().DestroyImmediate(object); }

// ---------------------------------------------------------------------------
// Pause and quit

void Runtime::ForEachListedBehaviour(const std::function<void(Behaviour&)>& visit) {
  // By index over both lists without merging them: a phase may be walking the
  // main list right now.
  for (auto* list : {&behaviours_, &pendingBehaviours_})
    for (std::size_t i = 0; i < list->size(); ++i)
      if (Behaviour* b = (*list)[i].behaviour; b != nullptr && b->gameObject().activeInHierarchy()) visit(*b);
}

void Runtime::SetPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  Application::RaisePause(paused);
  ForEachListedBehaviour([paused](Behaviour& b) { Guarded(&b, [&b, paused] { b.OnApplicationPause(paused); }); });
}

void Runtime::SendQuit() {
  Application::RaiseQuitting();
  ForEachListedBehaviour([](Behaviour& b) { Guarded(&b, [&b] { b.OnApplicationQuit(); }); });
}

// ---------------------------------------------------------------------------
// Scenes and templates

Scene* Runtime::CreateScene(std::string name) {
  auto scene = std::make_unique<Scene>(std::move(name), "", -1);
  scene->live_ = true;
  scene->loaded_ = true;
  scene->handle_ = nextSceneHandle_++;
  Scene* raw = scene.get();
  scenes_.push_back(std::move(scene));
  return raw;
}

void Runtime::RegisterScene(std::string name, std::string path, SceneBuilder builder, int buildIndex) {
  if (buildIndex < 0) buildIndex = static_cast<int>(sceneEntries_.size());
  for (auto& e : sceneEntries_)
    if (e.name == name) {
      e.path = std::move(path);
      e.builder = std::move(builder);
      e.buildIndex = buildIndex;
      return;
    }
  sceneEntries_.push_back({std::move(name), std::move(path), buildIndex, std::move(builder)});
}

const Runtime::SceneEntry* Runtime::FindSceneEntry(std::string_view nameOrPath) const {
  for (const auto& e : sceneEntries_)
    if (e.name == nameOrPath || e.path == nameOrPath) return &e;
  return nullptr;
}

const Runtime::SceneEntry* Runtime::FindSceneEntry(int buildIndex) const {
  for (const auto& e : sceneEntries_)
    if (e.buildIndex == buildIndex) return &e;
  return nullptr;
}

AsyncOperation* Runtime::RequestLoad(const SceneEntry& entry, LoadSceneMode mode, bool async) {
  AsyncOperation* op = nullptr;
  if (async) {
    operations_.push_back(std::make_unique<AsyncOperation>());
    op = operations_.back().get();
  }
  pendingLoads_.push_back({entry, mode, op, 0});
  return op;
}

void Runtime::ProcessSceneLoads() {
  if (pendingLoads_.empty()) return;
  std::vector<PendingLoad> loads;
  loads.swap(pendingLoads_);
  for (PendingLoad& load : loads) {
    if (load.operation != nullptr) {
      // Asynchronous loads take two frames to reach 0.9, then wait for permission.
      ++load.framesWaited;
      load.operation->progress_ = std::min(0.9f, 0.45f * static_cast<float>(load.framesWaited));
      if (load.framesWaited < 2 || !load.operation->allowSceneActivation) {
        pendingLoads_.push_back(load);
        continue;
      }
    }
    auto scene = std::make_unique<Scene>(load.entry.name, load.entry.path, load.entry.buildIndex);
    scene->handle_ = nextSceneHandle_++;
    Scene* raw = scene.get();
    Scene* previousActive = activeScene_;
    if (load.mode == LoadSceneMode::Single) {
      // The old scenes go first; objects their hooks create land in the new one.
      activeScene_ = raw;
      std::vector<Scene*> old;
      for (auto& s : scenes_) old.push_back(s.get());
      scenes_.push_back(std::move(scene));
      for (Scene* s : old) UnloadScene(*s);
    } else {
      scenes_.push_back(std::move(scene));
    }

    // The builder runs with the scene dormant, then the whole scene wakes.
    Scene* previousCreation = creationScene_;
    creationScene_ = raw;
    Guarded(nullptr, [&] { load.entry.builder(*raw); });
    creationScene_ = previousCreation;
    ActivateScene(*raw);

    sceneLoaded.Invoke(raw, load.mode);
    if (load.mode == LoadSceneMode::Single) activeSceneChanged.Invoke(previousActive, raw);
    if (load.operation != nullptr) {
      load.operation->progress_ = 1.0f;
      load.operation->done_ = true;
      load.operation->completed.Invoke(load.operation);
    }
  }
}

void Runtime::ActivateScene(Scene& scene) {
  scene.live_ = true;
  scene.loaded_ = true;
  std::vector<Component*> changed;
  for (auto& root : scene.roots_) RefreshActiveFlags(*root, true, &changed);
  SortByPriority(changed);
  Awaken(changed);
}

void Runtime::UnloadSceneContents(Scene& scene) {
  while (!scene.roots_.empty()) {
    GameObject* root = scene.roots_.back().get();
    TearDownTree(*root);
    if (!scene.roots_.empty() && scene.roots_.back().get() == root) scene.roots_.pop_back();
  }
}

void Runtime::UnloadScene(Scene& scene) {
  UnloadSceneContents(scene);
  scene.loaded_ = false;
  Scene* raw = &scene;
  if (activeScene_ == raw) activeScene_ = nullptr;
  sceneUnloaded.Invoke(raw);
  std::erase_if(scenes_, [raw](const std::unique_ptr<Scene>& s) { return s.get() == raw; });
  if (activeScene_ == nullptr && !scenes_.empty()) activeScene_ = scenes_.front().get();
}

bool Runtime::SetActiveScene(Scene* scene) {
  if (scene == nullptr || !scene->loaded_) return false;
  if (std::find_if(scenes_.begin(), scenes_.end(), [scene](const auto& s) { return s.get() == scene; }) ==
      scenes_.end())
    return false;
  Scene* previous = activeScene_;
  if (previous == scene) return true;
  activeScene_ = scene;
  activeSceneChanged.Invoke(previous, scene);
  return true;
}

void Runtime::RegisterTemplate(std::string name, std::function<void(GameObject& root)> builder) {
  for (auto& t : templates_)
    if (t.name == name) {
      t.builder = std::move(builder);
      return;
    }
  templates_.push_back({std::move(name), std::move(builder), {}});
}

bool Runtime::HasTemplate(std::string_view name) const {
  return std::any_of(templates_.begin(), templates_.end(), [&](const TemplateEntry& t) { return t.name == name; });
}

GameObject* Runtime::Template(std::string_view name) {
  for (std::size_t i = 0; i < templates_.size(); ++i) {
    if (templates_[i].name != name) continue;
    if (GameObject* built = templates_[i].built.get()) return built;
    // The builder may register templates (growing the list) or replace its own
    // entry: run a copy, and look the entry up again afterwards.
    const std::function<void(GameObject&)> builder = templates_[i].builder;
    Scene* previousCreation = creationScene_;
    creationScene_ = templateScene_.get();
    GameObject* root = GameObject::Create(templates_[i].name);
    Guarded(nullptr, [&] { builder(*root); });
    creationScene_ = previousCreation;
    templates_[i].built = root;
    return root;
  }
  return nullptr;
}

void Runtime::KeepAcrossLoads(GameObject& object) {
  if (object.parent_ != nullptr) {
    Debug::LogWarning("DontDestroyOnLoad only works for root objects", &object);
    return;
  }
  Scene* from = object.scene_;
  if (from == nullptr || from == dontDestroyScene_ || from == templateScene_.get()) return;
  // Kept from a scene that is still being built: it wakes now, in the live scene.
  MoveRoot(object, *dontDestroyScene_);
}

bool Runtime::MoveToScene(GameObject& object, Scene& scene) {
  if (object.parent_ != nullptr) {
    Debug::LogWarning("MoveGameObjectToScene only works for root objects", &object);
    return false;
  }
  if (!scene.loaded_ || &scene == templateScene_.get() || object.scene_ == templateScene_.get()) {
    Debug::LogWarning("MoveGameObjectToScene: the target scene '" + scene.name() + "' is not a loaded scene", &object);
    return false;
  }
  if (object.scene_ == &scene) return true;
  return MoveRoot(object, scene);
}

bool Runtime::MoveRoot(GameObject& object, Scene& scene) {
  std::unique_ptr<GameObject> owned = GameObject::DetachFromOwner(object);
  if (!owned) return false;
  scene.roots_.push_back(std::move(owned));
  object.SetSceneRecursive(&scene);
  Activate(object);
  return true;
}

void DontDestroyOnLoad(GameObject* object) {
  if (object != nullptr) Runtime::Current().KeepAcrossLoads(*object);
}

GameObject* Resources::LoadTemplate(std::string_view name) {
  Runtime* rt = Runtime::CurrentOrNull();
  return rt != nullptr ? rt->Template(name) : nullptr;
}

void Runtime::ForEachSceneObject(const std::function<void(GameObject&)>& visit) const {
  std::function<void(GameObject&)> walk = [&](GameObject& g) {
    visit(g);
    for (auto& child : g.children_) walk(*child);
  };
  for (const auto& scene : scenes_)
    for (auto& root : scene->roots_) walk(*root);
  for (auto& root : dontDestroyScene_->roots_) walk(*root);
}

// ---------------------------------------------------------------------------
// Instantiate

namespace {
void CollectForCopy(const GameObject& g, std::vector<const Object*>& out) {
  out.push_back(&g);
  for (std::size_t i = 0; i < g.componentCount(); ++i) out.push_back(g.GetComponentAtIndex(i));
  for (std::size_t i = 0; i < g.childCount(); ++i) CollectForCopy(*g.child(i), out);
}
}  // namespace

std::unique_ptr<GameObject> Runtime::CopyTree(const GameObject& source, GameObject* parent) {
  auto copy = std::make_unique<GameObject>(source);
  copy->parent_ = parent;
  for (std::size_t i = 0; i < source.componentCount(); ++i) {
    const Component* original = source.GetComponentAtIndex(i);
    std::unique_ptr<Object> made = original->CloneObject();
    auto* component = dynamic_cast<Component*>(made.get());
    // A type without its own type declaration inherits its base's copy hook
    // and would be copied as the base: refuse that instead of slicing it.
    if (component == nullptr || typeid(*component) != typeid(*original)) {
      Debug::LogError("Instantiate: the component " + original->ToString() +
                          " cannot be copied (does its type declare PLATFORM_TYPE?)",
                      original);
      continue;
    }
    made.release();
    component->gameObject_ = copy.get();
    if (auto* t = dynamic_cast<Transform*>(component)) copy->transform_ = t;
    copy->components_.emplace_back(component);
  }
  for (auto& c : copy->components_) c->transform_ = copy->transform_;
  for (std::size_t i = 0; i < source.childCount(); ++i)
    copy->children_.push_back(CopyTree(*source.child(i), copy.get()));
  return copy;
}

GameObject* Runtime::InstantiateTree(const GameObject& original, Transform* parent, const Vector3* position,
                                     const Quaternion* rotation, bool keepWorldPose) {
  std::vector<const Object*> sources;
  CollectForCopy(original, sources);
  CloneMap map;
  std::vector<ObjectId> reserved;
  reserved.reserve(sources.size());
  for (const Object* o : sources) {
    const ObjectId id = ObjectTable::Get().Reserve();
    reserved.push_back(id);
    map.Add(o->objectId(), id);
  }
  const Vector3 worldPosition = original.transform().position();
  const Quaternion worldRotation = original.transform().rotation();

  std::unique_ptr<GameObject> copy;
  {
    CloneMap::Scope scope(map);
    copy = CopyTree(original, nullptr);
  }
  // Slots reserved for components that could not be copied stay unused.
  for (const ObjectId id : reserved)
    if (ObjectTable::Get().Find(id) == nullptr) ObjectTable::Get().Remove(id);

  copy->SetName(original.name() + "(Clone)");
  GameObject* raw = copy.get();
  Scene* scene = parent != nullptr ? parent->gameObject().scene_ : &creationScene();
  raw->SetSceneRecursive(scene);
  if (parent != nullptr) {
    raw->parent_ = &parent->gameObject();
    parent->gameObject().children_.push_back(std::move(copy));
    parent->gameObject().NoteStructureChange();
  } else {
    scene->roots_.push_back(std::move(copy));
  }

  Transform& t = raw->transform();
  if (position != nullptr && rotation != nullptr) {
    t.SetPositionAndRotation(*position, *rotation);
  } else if (parent == nullptr || keepWorldPose) {
    t.SetPositionAndRotation(worldPosition, worldRotation);
  }
  Activate(*raw);
  return raw;
}

GameObject* Instantiate(const GameObject& original) {
  return Runtime::Current().InstantiateTree(original, nullptr, nullptr, nullptr, true);
}

GameObject* Instantiate(const GameObject& original, Transform* parent, bool instantiateInWorldSpace) {
  return Runtime::Current().InstantiateTree(original, parent, nullptr, nullptr, instantiateInWorldSpace);
}

GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
  return Runtime::Current().InstantiateTree(original, parent, &position, &rotation, true);
}

// ---------------------------------------------------------------------------
// Time

// Durations are rounded to whole microseconds, which strips the float noise of
// authored values (0.1f is 0.100000001 s) so equal-looking times compare equal.
// The result saturates at the largest whole-microsecond tick count either way;
// NaN gives 0.
std::int64_t SecondsToTicks(double seconds) {
  constexpr std::int64_t kTicksPerMicrosecond = kTicksPerSecond / 1'000'000;
  constexpr std::int64_t kMaxMicroseconds = std::numeric_limits<std::int64_t>::max() / kTicksPerMicrosecond;
  const double microseconds = seconds * 1e6;
  if (std::isnan(microseconds)) return 0;
  // 2^63 / 1000 is not a double; compare against the nearest double below.
  if (microseconds >= static_cast<double>(kMaxMicroseconds)) return kMaxMicroseconds * kTicksPerMicrosecond;
  if (microseconds <= -static_cast<double>(kMaxMicroseconds)) return -kMaxMicroseconds * kTicksPerMicrosecond;
  return static_cast<std::int64_t>(std::llround(microseconds)) * kTicksPerMicrosecond;
}

namespace {
TimeState& T() { return Runtime::Current().time(); }

// A duration or factor set through the clock facade: clamped into
// [minimum, maximum] with a warning when outside it; a non-finite value is
// refused with a warning and the current one kept.
float Bounded(const char* what, float value, float minimum, float maximum, float current) {
  if (!std::isfinite(value)) {
    Debug::LogWarning(fmt::format("Time: {} {} is refused; it stays {}.", what, FormatFloat(value),
                                  FormatFloat(current)));
    return current;
  }
  const float bounded = std::clamp(value, minimum, maximum);
  if (bounded != value)
    Debug::LogWarning(fmt::format("Time: {} {} is outside {}..{}; {} is used.", what, FormatFloat(value),
                                  FormatFloat(minimum), FormatFloat(maximum), FormatFloat(bounded)));
  return bounded;
}
}  // namespace

float Time::deltaTime() {
  const TimeState& t = T();
  return static_cast<float>(TicksToSeconds(t.inFixedTimeStep ? t.fixedStepTicks : t.deltaTicks));
}
float Time::unscaledDeltaTime() {
  const TimeState& t = T();
  return t.inFixedTimeStep ? fixedUnscaledDeltaTime() : static_cast<float>(TicksToSeconds(t.unscaledDeltaTicks));
}
float Time::fixedDeltaTime() { return T().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) {
  TimeState& t = T();
  t.fixedDeltaTime = Bounded("fixed step", seconds, kMinFixedDeltaTime, kMaxFixedDeltaTime, t.fixedDeltaTime);
}
float Time::fixedUnscaledDeltaTime() {
  const TimeState& t = T();
  return t.timeScale > 0.0f ? static_cast<float>(TicksToSeconds(t.fixedStepTicks)) / t.timeScale
                            : static_cast<float>(TicksToSeconds(t.fixedStepTicks));
}
float Time::time() { return static_cast<float>(timeAsDouble()); }
double Time::timeAsDouble() {
  const TimeState& t = T();
  return TicksToSeconds(t.inFixedTimeStep ? t.fixedTimeTicks : t.timeTicks);
}
float Time::unscaledTime() { return static_cast<float>(unscaledTimeAsDouble()); }
double Time::unscaledTimeAsDouble() { return TicksToSeconds(T().unscaledTimeTicks); }
float Time::fixedTime() { return static_cast<float>(fixedTimeAsDouble()); }
double Time::fixedTimeAsDouble() { return TicksToSeconds(T().fixedTimeTicks); }
float Time::realtimeSinceStartup() { return static_cast<float>(realtimeSinceStartupAsDouble()); }
double Time::realtimeSinceStartupAsDouble() { return TicksToSeconds(T().realtimeTicks); }
float Time::timeScale() { return T().timeScale; }
void Time::SetTimeScale(float scale) {
  TimeState& t = T();
  t.timeScale = Bounded("time scale", scale, 0.0f, kMaxTimeScale, t.timeScale);
}
float Time::maximumDeltaTime() { return T().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float seconds) {
  TimeState& t = T();
  t.maximumDeltaTime = Bounded("maximum frame time", seconds, kMinFixedDeltaTime, kMaxFixedDeltaTime, t.maximumDeltaTime);
}
float Time::captureDeltaTime() { return T().captureDeltaTime; }
void Time::SetCaptureDeltaTime(float seconds) {
  TimeState& t = T();
  // 0 (or below) turns the capture step off.
  t.captureDeltaTime =
      std::isfinite(seconds) && seconds <= 0.0f ? 0.0f
                                                : Bounded("capture step", seconds, kMinFixedDeltaTime,
                                                          kMaxFixedDeltaTime, t.captureDeltaTime);
}
int Time::captureFramerate() {
  const float c = T().captureDeltaTime;
  return c > 0.0f ? static_cast<int>(std::lround(1.0f / c)) : 0;
}
void Time::SetCaptureFramerate(int fps) { SetCaptureDeltaTime(fps > 0 ? 1.0f / static_cast<float>(fps) : 0.0f); }
std::uint64_t Time::frameCount() { return T().frameCount; }
std::uint64_t Time::renderedFrameCount() { return T().renderedFrameCount; }
bool Time::inFixedTimeStep() { return T().inFixedTimeStep; }

int FrameRate::targetFrameRate() { return T().targetFrameRate; }
void FrameRate::SetTargetFrameRate(int fps) {
  if (fps > kMaxTargetFrameRate)
    Debug::LogWarning(fmt::format("FrameRate: a target of {} frames/s is above {}; {} is used.", fps,
                                  kMaxTargetFrameRate, kMaxTargetFrameRate));
  T().targetFrameRate = fps <= 0 ? -1 : std::min(fps, kMaxTargetFrameRate);
}
int FrameRate::vSyncCount() { return T().vSyncCount; }
void FrameRate::SetVSyncCount(int count) { T().vSyncCount = std::clamp(count, 0, 4); }

}  // namespace platform
