#pragma once
// Runtime: one per process at a time. Owns the scenes, the templates, the
// clock, the behaviour lists the loop walks, the routines and invokes, the
// main-thread queue and the host services (physics, input, rendering...).
// The engine-style statics (Time, SceneManager, Resources, Debug...) forward
// to the current runtime. Tests make a fresh runtime per test.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/runtime/unit_work.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"

namespace platform {

class ResourceStore;
class KeyValueStore;

// A host service the loop calls at fixed points of each frame.
class RuntimeService {
 public:
  virtual ~RuntimeService() = default;
  virtual void BeginFrame() {}                    // input devices sampled
  virtual void AfterFixedUpdate() {}              // after every FixedUpdate of the step, before SimulateStep
  virtual void SimulateStep(float /*step*/) {}    // after FixedUpdate: the simulation of the step
  virtual void AfterSimulateStep() {}             // the step's collision and trigger callbacks
  virtual void AfterFixedSteps() {}               // after the frame's fixed steps, before Update
  virtual void AfterLateUpdate() {}               // after LateUpdate, before Render (constraints)
  virtual void BeginPanels() {}                   // after AfterLateUpdate, before the behaviours' OnGUI
  virtual void EndPanels() {}                     // after every OnGUI of the frame, before Render
  virtual void Render() {}                        // after LateUpdate
  virtual void EndFrame() {}                      // after end-of-frame routines and destruction
};

struct RuntimeOptions {
  // Headless runs advance a fixed frame time (1/targetFrameRate, else 1/60)
  // and a virtual real-time clock; windowed runs advance real time.
  bool headless = true;
  // Persistent data folder; empty with freshDataFolder makes a new temporary one.
  std::filesystem::path dataFolder;
  bool freshDataFolder = true;
  std::uint32_t randomSeed = 12345;
};

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime& Current();
  // How many entries ahead of its turn a phase pass calls stage `stage` of a
  // behaviour's prefetch hook (Behaviour::PrefetchAhead); a bench or tool
  // that walks behaviours by itself asks them at the same distances.
  static std::size_t PrefetchDistance(int stage);
  // The phase's stretches of unit work and the units in them (one unit per
  // stretch it has entries in), as last planned; `phaseHook` is the phase's
  // TypeInfo hook bit. For tests and benches that check what runs side by side.
  struct UnitPlan {
    std::size_t stretches = 0;
    std::size_t units = 0;
    std::size_t largest = 0;  // units in the stretch that has the most
  };
  UnitPlan PlannedUnits(std::uint8_t phaseHook) const;
  // Off, every stretch's units run on the main thread as on one worker (the
  // same calls and results): for benches that weigh what running them side
  // by side buys. On by default.
  void SetUnitsSideBySide(bool on) { unitsSideBySide_ = on; }
  static Runtime* CurrentOrNull();

  // One frame of the loop (see docs/architecture.md, "The loop").
  void Frame();
  // Runs frames until `seconds` of unscaled frame time have passed.
  void RunFor(double seconds);
  void RunFrames(int frames);

  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }
  const RuntimeOptions& options() const { return options_; }
  const std::filesystem::path& dataFolder() const { return dataFolder_; }

  // Host services, called in the order they were added; the runtime owns them.
  template <class T, class... A>
  T& AddService(A&&... args) {
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *owned;
    services_.push_back(std::move(owned));
    return ref;
  }
  template <class T>
  T* GetService() const {
    for (const auto& s : services_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  // Work handed to the main thread from any thread; drained once per frame
  // after the fixed steps, before Update.
  void PostToMainThread(std::function<void()> work);
  bool IsMainThread() const;

  // Scenes.
  Scene& activeScene() { return *activeScene_; }
  Scene* CreateScene(std::string name);
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
  // Where GameObject::Create puts new roots.
  Scene& creationScene() {
    return creationScene_ != nullptr ? *creationScene_ : activeScene_ != nullptr ? *activeScene_ : *dontDestroyScene_;
  }

  // Templates: a builder fills a dormant tree; Template(name) builds it once.
  void RegisterTemplate(std::string name, std::function<void(GameObject& root)> builder);
  GameObject* Template(std::string_view name);
  bool HasTemplate(std::string_view name) const;

  // Lifecycle entry points used by GameObject, Component and the statics.
  void OnComponentAttached(Component& component);
  void OnActiveChanged(GameObject& object);
  void OnParentChanged(GameObject& object);
  void OnEnabledChanged(Component& component, bool enabled);
  void Destroy(Object* object, float delaySeconds = 0.0f);
  void DestroyImmediate(Object* object);

  // Plain objects made at run time (a mesh holder's own mesh copy): the
  // runtime keeps them until Destroy (or DestroyImmediate) frees them, or
  // until the runtime ends. Returns the object.
  Object* OwnRunTimeObject(std::unique_ptr<Object> object);
  std::size_t runTimeObjectCount() const { return runTimeObjects_.size(); }

  // Routines and invokes.
  CoroutineHandle StartCoroutine(Behaviour& owner, Coroutine routine);
  void StopCoroutine(CoroutineHandle handle);
  void StopAllCoroutines(const Behaviour& owner);
  std::size_t runningCoroutines() const;
  void AddInvoke(Behaviour& owner, const Behaviour::MethodId& key, std::function<void()> call, float seconds,
                 float repeatRate);
  void CancelInvoke(const Behaviour& owner, const Behaviour::MethodId* key);
  bool IsInvoking(const Behaviour& owner, const Behaviour::MethodId* key) const;

  // Application pause and quit notifications reach every active behaviour.
  void SetPaused(bool paused);
  void SendQuit();

  // Scene loading (SceneManager forwards here).
  struct SceneEntry {
    std::string name;
    std::string path;
    int buildIndex;
    SceneBuilder builder;
  };
  void RegisterScene(std::string name, std::string path, SceneBuilder builder, int buildIndex);
  const SceneEntry* FindSceneEntry(std::string_view nameOrPath) const;
  const SceneEntry* FindSceneEntry(int buildIndex) const;
  const std::vector<SceneEntry>& sceneEntries() const { return sceneEntries_; }
  AsyncOperation* RequestLoad(const SceneEntry& entry, LoadSceneMode mode, bool async);
  bool SetActiveScene(Scene* scene);
  Scene* dontDestroyOnLoadScene() { return dontDestroyScene_; }
  void KeepAcrossLoads(GameObject& object);
  // Moves a root object into another loaded scene (see SceneManager).
  bool MoveToScene(GameObject& object, Scene& scene);
  Event<Scene*, Scene*> activeSceneChanged;
  Event<Scene*, LoadSceneMode> sceneLoaded;
  Event<Scene*> sceneUnloaded;

  // Every live object in creation order (for FindObjectsOfType).
  template <class T>
  void FindObjectsOfType(std::vector<T*>& out, bool includeInactive) const {
    out.clear();
    ForEachSceneObject([&](GameObject& g) {
      if (!includeInactive && !g.activeInHierarchy()) return;
      for (std::size_t i = 0; i < g.componentCount(); ++i)
        if (auto* t = dynamic_cast<T*>(g.GetComponentAtIndex(i))) out.push_back(t);
    });
    SortByCreation(out);
  }
  void ForEachSceneObject(const std::function<void(GameObject&)>& visit) const;

  // Copies a tree (see Instantiate): ids reserved for the whole copy first,
  // internal Refs remapped, the copy placed and woken when active.
  GameObject* InstantiateTree(const GameObject& original, Transform* parent, const Vector3* position,
                              const Quaternion* rotation, bool keepWorldPose);

  // Logs an exception that escaped a hook, with its component as context.
  static void ReportException(const std::exception& e, Ref<const Object> context);
  static void ReportUnknownException(Ref<const Object> context);

 private:
  friend struct CoroutineClock;
  struct Routine;
  struct InvokeEntry;
  struct Listed {
    Behaviour* behaviour;
    int priority;
    std::uint64_t serial;
    std::uint8_t hooks;  // TypeInfo hook bits: the per-step hooks worth calling
    std::uint8_t unitHooks;  // the phases whose hook runs inside its unit (TypeInfo::unitHooks)
  };
  struct PendingLoad {
    SceneEntry entry;  // a copy: registering scenes meanwhile cannot disturb it
    LoadSceneMode mode;
    AsyncOperation* operation;  // nullptr for a synchronous load
    int framesWaited;
  };
  enum class Phase { FixedUpdate, Update, LateUpdate, Panels };
  enum class RoutinePass { Fixed, Update, EndOfFrame };

  template <class T>
  static void SortByCreation(std::vector<T*>& v) {
    std::sort(v.begin(), v.end(), [](const T* a, const T* b) {
      return static_cast<const Object*>(a)->GetInstanceID() < static_cast<const Object*>(b)->GetInstanceID();
    });
  }

  void ComputeFrameTime();
  void FixedStep();
  void RunPhase(Phase phase);
  void RebuildPhaseLists();
  // Cuts phase `p`'s list into its stretches of unit entries and groups each
  // stretch's entries per unit (see UnitHooks).
  void PlanUnits(std::size_t p);
  // Runs one stretch of unit entries: the units side by side on the workers,
  // then their queued main-thread work in unit order.
  void RunUnitStretch(Phase phase, std::size_t stretch);
  // Runs `count` units from units_[firstUnit] side by side, then their queued
  // main-thread work in unit order.
  void RunUnitWave(Phase phase, std::uint32_t firstUnit, std::uint32_t count);
  void RunUnit(Phase phase, std::uint32_t unit);
  // Calls the phase's hook of entries [begin, end) of `entries` (positions in
  // behaviours_) that can run, in order.
  void RunEntries(Phase phase, const std::vector<std::uint32_t>& entries, std::uint32_t begin, std::uint32_t end);
  static void CallPhaseHook(Phase phase, Behaviour& b);
  // A behaviour's membership of the phase lists may have changed: `mayJoin`
  // when it may now be runnable (enabled, activated, started), which a walk
  // in progress must see; a behaviour that stops being runnable is skipped by
  // the walk's own check and dropped at the next rebuild.
  void NotePhaseListsChanged(bool mayJoin) {
    phaseListsStale_ = true;
    if (mayJoin) phaseListsGrew_ = true;
  }
  void RunStarts();
  void MergePendingBehaviours();
  void RunRoutines(RoutinePass pass);
  bool DriveRoutine(Coroutine::Handle h, RoutinePass pass);
  bool RoutineReady(const YieldInstruction& wait, RoutinePass pass) const;
  void CompactRoutines();
  void EndRoutine(Routine& r);
  void StopRoutine(Routine& r);
  void RunInvokes();
  void ProcessDestroys();
  void ProcessSceneLoads();
  void ActivateScene(Scene& scene);
  void UnloadScene(Scene& scene);
  void UnloadSceneContents(Scene& scene);
  std::unique_ptr<GameObject> CopyTree(const GameObject& source, GameObject* parent);
  void DrainMainThreadQueue();

  // A component paired with its id, so a hook that frees another component of
  // the batch is noticed before that component is touched.
  struct Tracked {
    Component* component;
    ObjectId id;
    bool alive() const { return ObjectTable::Get().Find(id) == component; }
  };
  struct Scratch;
  class ScratchLease {
   public:
    explicit ScratchLease(Runtime& rt);
    ~ScratchLease();
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    Scratch* operator->() const { return scratch_; }

   private:
    Runtime& rt_;
    Scratch* scratch_;
  };
  static void Track(const std::vector<Component*>& list, std::vector<Tracked>& out);

  // Activation and deactivation of trees.
  void Activate(GameObject& root);
  // Takes a root object out of its scene into `scene` and refreshes its hooks.
  bool MoveRoot(GameObject& object, Scene& scene);
  void RefreshActiveFlags(GameObject& object, bool parentActive, std::vector<Component*>* changed);
  void Awaken(const std::vector<Component*>& components);
  void TurnOff(const std::vector<Component*>& components, bool reactivatedSkip);
  template <class F>
  void ForEachStillAlive(const std::vector<Component*>& components, F&& visit);
  void SetEnabledCalled(Component& c, bool on);
  // The lists and the OnEnable or OnDisable that follow a change of the
  // enabled flag.
  void ApplyEnabledChange(Component& c);
  void ListBehaviour(Behaviour& b);
  void UnlistBehaviour(Behaviour& b);
  void UnlistTree(GameObject& root);
  void MarkTreeBeingFreed(GameObject& root);
  void ForEachListedBehaviour(const std::function<void(Behaviour&)>& visit);
  void CollectTree(GameObject& root, std::vector<Component*>& out) const;
  void TearDownTree(GameObject& root);

  RuntimeOptions options_;
  TimeState time_;
  std::filesystem::path dataFolder_;
  bool ownsDataFolder_ = false;
  std::vector<std::unique_ptr<RuntimeService>> services_;
  std::unique_ptr<ResourceStore> resources_;
  std::unique_ptr<KeyValueStore> prefs_;

  std::vector<std::unique_ptr<Scene>> scenes_;
  Scene* activeScene_ = nullptr;
  Scene* creationScene_ = nullptr;
  Scene* dontDestroyScene_ = nullptr;
  std::unique_ptr<Scene> dontDestroyOwned_;
  std::unique_ptr<Scene> templateScene_;
  struct TemplateEntry {
    std::string name;
    std::function<void(GameObject&)> builder;
    Ref<GameObject> built;
  };
  std::vector<TemplateEntry> templates_;
  std::vector<SceneEntry> sceneEntries_;
  std::vector<PendingLoad> pendingLoads_;
  std::vector<std::unique_ptr<AsyncOperation>> operations_;
  std::uint64_t nextSceneHandle_ = 1;

  std::vector<Listed> behaviours_;
  std::vector<Listed> pendingBehaviours_;
  bool behavioursHaveHoles_ = false;
  // Per phase, the indices into behaviours_ (ascending, so in walk order) of
  // the behaviours that implement the phase's hook and were runnable when the
  // lists were last rebuilt. The loop walks these instead of every behaviour.
  std::vector<std::uint32_t> phaseLists_[4];  // one per Phase, in its order
  // A stretch of a phase's list whose entries all belong to units (from one
  // unit entry to another), run wave by wave: a wave's units side by side,
  // each unit's entries (in list order) in unitEntries_[unit's begin..end),
  // then on the main thread the entries of the stretch that do not run
  // inside their unit and follow those in their unit's order, unit by unit.
  struct UnitStretch {
    std::uint32_t begin, end;          // positions in the phase's list
    std::uint32_t firstWave, endWave;  // into unitWaves_
  };
  struct UnitWave {
    std::uint32_t firstUnit, endUnit;  // into units_
    std::uint32_t firstMain, endMain;  // into unitMainEntries_
  };
  struct UnitSpan {
    std::uint32_t begin, end;  // into unitEntries_
    const GameObject* root;    // the unit's root object
  };
  struct UnitKey {  // rebuild scratch: an entry of a stretch and its unit
    const GameObject* root;
    std::uint32_t first;     // list position of the unit's first entry in the stretch
    std::uint32_t position;  // list position of the entry
    std::uint32_t wave;      // the wave it runs in
    bool inside;             // runs inside its unit
  };
  std::vector<UnitStretch> unitStretches_[4];  // per Phase, in list order
  std::vector<UnitWave> unitWaves_;            // every phase's waves, stretch by stretch
  std::vector<UnitSpan> units_;                // every phase's units, wave by wave
  std::vector<std::uint32_t> unitEntries_;     // indices into behaviours_
  std::vector<std::uint32_t> unitMainEntries_;  // indices into behaviours_, wave by wave
  std::vector<UnitKey> unitKeys_;
  std::vector<UnitWork::Queue> unitQueues_;  // one per unit of the largest stretch run
  std::vector<Transform::UnitPoses> unitPoses_;  // the units' pose writes, beside their queues
  bool unitsSideBySide_ = true;
  bool phaseListsStale_ = true;
  bool phaseListsGrew_ = false;
  int startable_ = 0;  // listed, enabled (OnEnable ran) and not yet started
  std::vector<std::unique_ptr<Scratch>> scratch_;
  std::size_t scratchDepth_ = 0;

  std::vector<std::unique_ptr<Routine>> routines_;
  std::uint64_t nextRoutineId_ = 1;
  std::uint64_t routinePass_ = 0;
  bool routinesHaveHoles_ = false;
  std::vector<std::unique_ptr<InvokeEntry>> invokes_;

  struct PendingDestroy {
    Ref<Object> target;
    std::int64_t atTicks;
  };
  std::vector<PendingDestroy> pendingDestroys_;
  std::vector<std::unique_ptr<Object>> runTimeObjects_;  // in creation order

  std::mutex queueMutex_;
  std::vector<std::function<void()>> queue_;
  std::vector<std::function<void()>> draining_;

  std::int64_t lastRealTicks_ = 0;
  std::uint64_t mainThreadId_ = 0;
  bool paused_ = false;
  Runtime* previous_ = nullptr;
};

// Static resets: functions that clear process-wide state so nothing leaks
// between runs. They run once when a runtime starts (before its first scene
// loads) and once when it is torn down, never on a later scene load.
// Registration is explicit (by each module's set-up call) and idempotent. It
// returns true, so a source file registers at static initialisation with
// `const bool g_<file>Resets = StaticResets::Register(&...);`.
class StaticResets {
 public:
  static bool Register(void (*reset)());
  static void RunAll();
  static std::size_t count();
};

// Instantiate and Destroy (engine-style free functions).
GameObject* Instantiate(const GameObject& original);
GameObject* Instantiate(const GameObject& original, Transform* parent, bool instantiateInWorldSpace = false);
GameObject* Instantiate(const GameObject& original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
template <class T>
  requires std::is_base_of_v<Component, T>
T* Instantiate(const T& original, Transform* parent = nullptr) {
  GameObject* copy = parent ? Instantiate(original.gameObject(), parent) : Instantiate(original.gameObject());
  // The copy's component at the same index as the original's.
  const GameObject& src = original.gameObject();
  for (std::size_t i = 0; i < src.componentCount(); ++i)
    if (src.GetComponentAtIndex(i) == &original) return static_cast<T*>(copy->GetComponentAtIndex(i));
  return nullptr;
}
void Destroy(Object* object, float delaySeconds = 0.0f);
void DestroyImmediate(Object* object);

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  Runtime::Current().FindObjectsOfType(out, includeInactive);
  return out;
}
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  std::vector<T*> out;
  Runtime::Current().FindObjectsOfType(out, includeInactive);
  return out.empty() ? nullptr : out.front();
}

}  // namespace platform
