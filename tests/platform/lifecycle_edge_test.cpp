// Hooks that change the tree while the runtime is walking it: each case used
// to free memory the loop still used, skip a call or lose an object.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/scene/persistent_event.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;
using platform_test::Probe;
using platform_test::Trace;

class EdgeTest : public platform_test::RuntimeTest {
 protected:
  void SetUp() override { Trace().clear(); }
  static Probe* Add(GameObject* g, const char* label) {
    Probe* p = g->AddComponent<Probe>(label);
    p->recordSteps = false;
    return p;
  }
};

// Runs its action in OnDisable or OnDestroy.
class Hooked : public Behaviour {
  PLATFORM_TYPE(Hooked, Behaviour, "Tests.Hooked", 0)
 public:
  std::function<void(Hooked&)> onDisable, onDestroy, onAwake;
  void Awake() override {
    if (onAwake) onAwake(*this);
  }
  void OnDisable() override {
    if (onDisable) onDisable(*this);
  }
  void OnDestroy() override {
    if (onDestroy) onDestroy(*this);
  }
};

TEST_F(EdgeTest, ADyingTreeTakesNoNewComponentsChildrenOrParents) {
  platform_test::LogCapture log;
  GameObject* outsider = GameObject::Create("Outsider");
  GameObject* root = GameObject::Create("Root");
  GameObject* child = GameObject::Create("Child", &root->transform());
  auto* h = root->AddComponent<Hooked>();
  Component* added = nullptr;
  h->onDestroy = [&](Hooked& self) {
    added = self.gameObject().AddComponent<Probe>("late");
    outsider->transform().SetParent(&self.transform());
    GameObject::Create("Orphan", &self.transform());
  };
  h->onDisable = [&](Hooked&) { child->transform().SetParent(nullptr); };
  Ref<GameObject> childRef = child;
  DestroyImmediate(root);
  EXPECT_EQ(added, nullptr);
  EXPECT_FALSE(childRef);                                   // freed with its tree
  EXPECT_EQ(outsider->transform().parent(), nullptr);       // not pulled into the dying tree
  EXPECT_NE(GameObject::Find("Orphan"), nullptr);           // made a root instead
  EXPECT_GE(log.Count(LogKind::Error), 3u);
  rt().RunFrames(2);  // the loop's lists hold nothing freed (ASan would report it)
}

TEST_F(EdgeTest, AComponentWhoseOnDisableDestroysItsObject) {
  GameObject* g = GameObject::Create("G");
  auto* h = g->AddComponent<Hooked>();
  int destroys = 0;
  h->onDisable = [](Hooked& self) { DestroyImmediate(&self.gameObject()); };
  h->onDestroy = [&destroys](Hooked&) { ++destroys; };
  Ref<GameObject> ref = g;
  DestroyImmediate(h);
  EXPECT_FALSE(ref);
  EXPECT_EQ(destroys, 1);
  rt().Frame();
}

TEST_F(EdgeTest, AnExceptionAfterFreeingItselfIsStillReported) {
  platform_test::LogCapture log;
  GameObject* g = GameObject::Create("G");
  g->SetActive(false);
  auto* h = g->AddComponent<Hooked>();
  h->onAwake = [](Hooked& self) {
    DestroyImmediate(&self);
    throw std::runtime_error("after free");
  };
  g->SetActive(true);
  EXPECT_EQ(log.Count(LogKind::Exception, "after free"), 1u);
}

TEST_F(EdgeTest, ScenesRegisteredWhileALoadIsPendingDoNotDisturbIt) {
  SceneManager::RegisterScene("S0", "Scenes/S0", [](Scene&) { GameObject::Create("FromS0"); });
  SceneManager::LoadScene("S0");
  for (int i = 1; i < 50; ++i)
    SceneManager::RegisterScene("S" + std::to_string(i), "Scenes/S" + std::to_string(i), [](Scene&) {});
  rt().Frame();
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "S0");
  EXPECT_NE(GameObject::Find("FromS0"), nullptr);
}

TEST_F(EdgeTest, KeptAcrossLoadsFromABuilderWakes) {
  SceneManager::RegisterScene("Boot", "Scenes/Boot", [](Scene&) {
    GameObject* manager = GameObject::Create("Manager");
    Add(manager, "m");
    DontDestroyOnLoad(manager);
  });
  SceneManager::RegisterScene("Next", "Scenes/Next", [](Scene&) {});
  SceneManager::LoadScene("Boot");
  rt().Frame();
  SceneManager::LoadScene("Next");
  rt().Frame();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"m.Awake", "m.OnEnable", "m.Start"}));
}

TEST_F(EdgeTest, PausingDuringUpdateSkipsNoUpdate) {
  Probe* a = Add(GameObject::Create("A"), "a");
  Probe* b = Add(GameObject::Create("B"), "b");
  Probe* c = Add(GameObject::Create("C"), "c");
  (void)a;
  int cUpdates = 0;
  b->onUpdate = [&](Probe&) {
    DestroyImmediate(&a->gameObject());
    rt().SetPaused(true);
  };
  c->onUpdate = [&cUpdates](Probe&) { ++cUpdates; };
  rt().Frame();
  EXPECT_EQ(cUpdates, 1);
}

TEST_F(EdgeTest, ReactivatedDuringItsOwnDeactivation) {
  GameObject* g = GameObject::Create("G");
  auto* first = g->AddComponent<Hooked>();
  Probe* second = Add(g, "second");
  bool once = false;
  first->onDisable = [&once](Hooked& self) {
    if (once) return;
    once = true;
    self.gameObject().SetActive(true);
  };
  Trace().clear();
  g->SetActive(false);
  EXPECT_TRUE(g->activeInHierarchy());
  EXPECT_TRUE(second->isActiveAndEnabled());
  // The second component never saw OnDisable: it was not turned off.
  EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "second.OnDisable"), 0);
  first->onDisable = nullptr;  // the runtime's teardown disables it again
}

TEST_F(EdgeTest, ListenersAddedOrClearedDuringAnInvoke) {
  PersistentEvent<int> event;
  int calls = 0;
  event.AddListener([&](int) {
    ++calls;
    for (int i = 0; i < 8; ++i) event.AddListener([&calls](int) { ++calls; });
    event.RemoveAllListeners();
    event.AddListener([&calls](int) { calls += 100; });
  });
  event.Invoke(1);
  EXPECT_EQ(calls, 1);
  event.Invoke(1);
  EXPECT_EQ(calls, 101);  // only the listener added after the clear remains
}

TEST_F(EdgeTest, TogglingAnObjectAllocatesNothingOnceWarm) {
  GameObject* g = GameObject::Create("G");
  Add(g, "p");
  g->SetActive(false);
  g->SetActive(true);
  Trace().clear();
  Trace().reserve(64);
  AllocationScope scope;
  for (int i = 0; i < 10; ++i) {
    g->SetActive(false);
    g->SetActive(true);
  }
  Trace().clear();
  EXPECT_EQ(scope.bytes(), 0u);
}

// A derived type that forgot its type declaration would be copied as its base.
class Undeclared : public Probe {
 public:
  int extra = 7;
};

TEST_F(EdgeTest, ACopyThatWouldSliceIsRefused) {
  platform_test::LogCapture log;
  GameObject* g = GameObject::Create("G");
  g->AddComponent<Undeclared>();
  GameObject* copy = Instantiate(*g);
  EXPECT_EQ(copy->GetComponent<Probe>(), nullptr);
  EXPECT_TRUE(log.Contains(LogKind::Error, "cannot be copied"));
}


// A behaviour type declaring only some per-step hooks; the runtime skips the
// do-nothing others, but an object whose own type has no description of its
// own is judged by nothing but its calls.
class OnlyUpdates : public Behaviour {
  PLATFORM_TYPE(OnlyUpdates, Behaviour, "Tests.OnlyUpdates", 0)

 public:
  int updates = 0;
  int fixedUpdates = 0;

 protected:
  void Update() override { ++updates; }
};

class UndescribedFixed : public OnlyUpdates {
 protected:
  void FixedUpdate() override { ++fixedUpdates; }
};

class DescribedFixed : public OnlyUpdates {
  PLATFORM_TYPE(DescribedFixed, OnlyUpdates, "Tests.DescribedFixed", 0)

 protected:
  void FixedUpdate() override { ++fixedUpdates; }
};

TEST_F(EdgeTest, OnlyTheHooksATypeDeclaresAreSkippedWhenEmpty) {
  EXPECT_EQ(OnlyUpdates::StaticType().hooks, TypeInfo::kUpdateHook);
  EXPECT_EQ(DescribedFixed::StaticType().hooks, TypeInfo::kUpdateHook | TypeInfo::kFixedUpdateHook);
  EXPECT_EQ(Probe::StaticType().hooks,
            TypeInfo::kFixedUpdateHook | TypeInfo::kUpdateHook | TypeInfo::kLateUpdateHook);  // no OnGUI
  Time::SetFixedDeltaTime(0.02f);
  Time::SetCaptureDeltaTime(0.02f);
  GameObject* g = GameObject::Create("Hooks");
  auto* only = g->AddComponent<OnlyUpdates>();
  auto* undescribed = g->AddComponent<UndescribedFixed>();
  auto* described = g->AddComponent<DescribedFixed>();
  Runtime::Current().RunFrames(5);
  for (const OnlyUpdates* b : {only, static_cast<OnlyUpdates*>(undescribed), static_cast<OnlyUpdates*>(described)})
    EXPECT_EQ(b->updates, 5);
  EXPECT_EQ(only->fixedUpdates, 0);
  EXPECT_EQ(undescribed->fixedUpdates, 5);
  EXPECT_EQ(described->fixedUpdates, 5);
}

// The loop walks per-phase lists of the behaviours that can run, rebuilt
// only when one is enabled, disabled, activated, added or removed. A change
// made by one behaviour's Update to another's must still be seen in the same
// walk as when every behaviour was checked in turn: a later one made
// runnable runs in this frame, one stopped is skipped, an earlier one made
// runnable waits for the next frame.
TEST_F(EdgeTest, ChangesMadeDuringAWalkReachTheSameWalk) {
  struct Case {
    const char* name;
    bool actorFirst;                         // the acting behaviour is walked before the target
    std::function<void(Probe&)> prepare;     // a frame before the change
    std::function<void(Probe&)> change;      // run once from the actor's Update
    int targetUpdatesThatFrame;
  };
  const auto disable = [](Probe& t) { t.SetEnabled(false); };
  const auto enable = [](Probe& t) { t.SetEnabled(true); };
  const auto deactivate = [](Probe& t) { t.gameObject().SetActive(false); };
  const auto activate = [](Probe& t) { t.gameObject().SetActive(true); };
  const auto nothing = [](Probe&) {};
  const Case cases[] = {
      {"a later one enabled", true, disable, enable, 1},
      {"a later one disabled", true, nothing, disable, 0},
      {"a later one disabled and enabled again", true, nothing,
       [](Probe& t) {
         t.SetEnabled(false);
         t.SetEnabled(true);
       },
       1},
      {"a later one's object activated", true, deactivate, activate, 1},
      {"a later one's object deactivated", true, nothing, deactivate, 0},
      {"an earlier one enabled", false, disable, enable, 0},
      {"an earlier one's object activated", false, deactivate, activate, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Behaviours of one priority are walked in the order they were made.
    GameObject* first = GameObject::Create("First");
    GameObject* second = GameObject::Create("Second");
    Probe* made = Add(first, c.actorFirst ? "actor" : "target");
    Probe* actor = c.actorFirst ? made : Add(second, "actor");
    Probe* target = c.actorFirst ? Add(second, "target") : made;
    int targetUpdates = 0;
    target->onUpdate = [&targetUpdates](Probe&) { ++targetUpdates; };
    rt().Frame();  // both started
    c.prepare(*target);
    rt().Frame();  // the lists rebuilt with the target prepared
    targetUpdates = 0;
    bool acted = false;
    actor->onUpdate = [&](Probe&) {
      if (acted) return;
      acted = true;
      c.change(*target);
    };
    rt().Frame();
    EXPECT_EQ(targetUpdates, c.targetUpdatesThatFrame);
    // From the next frame on, the target runs exactly when it is runnable.
    targetUpdates = 0;
    rt().Frame();
    EXPECT_EQ(targetUpdates, target->isActiveAndEnabled() ? 1 : 0);
    DestroyImmediate(first);
    DestroyImmediate(second);
  }
}

TEST_F(EdgeTest, ABehaviourFreedDuringAWalkIsNotCalled) {
  Probe* a = Add(GameObject::Create("A"), "a");
  Probe* b = Add(GameObject::Create("B"), "b");
  Probe* c = Add(GameObject::Create("C"), "c");
  int bUpdates = 0, cUpdates = 0;
  rt().Frame();
  a->onUpdate = [&](Probe&) {
    if (b == nullptr) return;
    DestroyImmediate(&b->gameObject());
    b = nullptr;
    // A new behaviour joins from the next frame, after its Start.
    Probe* d = Add(GameObject::Create("D"), "d");
    d->onUpdate = [&cUpdates](Probe&) { cUpdates += 10; };
  };
  b->onUpdate = [&bUpdates](Probe&) { ++bUpdates; };
  c->onUpdate = [&cUpdates](Probe&) { ++cUpdates; };
  rt().Frame();
  EXPECT_EQ(bUpdates, 0);
  EXPECT_EQ(cUpdates, 1);
  rt().Frame();
  EXPECT_EQ(cUpdates, 12);
}

// Records the application notifications it receives.
class Notified : public Behaviour {
  PLATFORM_TYPE(Notified, Behaviour, "Tests.Notified", 0)
 public:
  std::vector<std::string> received;

 protected:
  void OnApplicationPause(bool paused) override { received.push_back(paused ? "pause(true)" : "pause(false)"); }
  void OnApplicationQuit() override { received.push_back("quit"); }
};

TEST_F(EdgeTest, TheQuitAndPauseNotificationsReachOnlyTheGivenBehaviour) {
  Notified* target = GameObject::Create("Target")->AddComponent<Notified>();
  Notified* bystander = GameObject::Create("Bystander")->AddComponent<Notified>();
  Notified* sibling = target->gameObject().AddComponent<Notified>();
  rt().Frame();
  BehaviourAccess::ApplicationPause(*target, true);
  BehaviourAccess::ApplicationPause(*target, false);
  BehaviourAccess::ApplicationQuit(*target);
  EXPECT_EQ(target->received, (std::vector<std::string>{"pause(true)", "pause(false)", "quit"}));
  EXPECT_TRUE(bystander->received.empty());
  EXPECT_TRUE(sibling->received.empty());  // not even a component of the same object
}

// A type's prefetch hook runs a few entries before its turn, only in the
// phase the type names, never for an object of another type (a subclass
// without its own description included) and never for a behaviour freed
// earlier in the same walk.
std::vector<std::string>& PrefetchLog() {
  static std::vector<std::string> log;
  return log;
}

class Prefetching : public Behaviour {
  PLATFORM_TYPE(Prefetching, Behaviour, "Tests.Prefetching", 0)

 public:
  static constexpr std::uint8_t kPrefetchHooks = TypeInfo::kFixedUpdateHook;
  int id = 0;
  void PrefetchAhead(std::uint8_t phaseHook, int stage) const noexcept override {
    PrefetchLog().push_back("ahead " + std::to_string(id) + (phaseHook == TypeInfo::kFixedUpdateHook ? " fixed " : " other ") +
                            std::to_string(stage));
  }

 protected:
  void FixedUpdate() override { PrefetchLog().push_back("fixed " + std::to_string(id)); }
  void Update() override { PrefetchLog().push_back("update " + std::to_string(id)); }
};

class UndescribedPrefetching : public Prefetching {};

// Implements the hook without naming a phase for it.
class UnnamedPrefetching : public Prefetching {
  PLATFORM_TYPE(UnnamedPrefetching, Prefetching, "Tests.UnnamedPrefetching", 0)

 public:
  static constexpr std::uint8_t kPrefetchHooks = 0;
};

class ImmediateKiller : public Behaviour {
  PLATFORM_TYPE(ImmediateKiller, Behaviour, "Tests.ImmediateKiller", 0)

 public:
  Behaviour* victim = nullptr;

 protected:
  void FixedUpdate() override {
    if (victim == nullptr) return;
    PrefetchLog().push_back("killed");
    DestroyImmediate(victim);
    victim = nullptr;
  }
};

TEST_F(EdgeTest, APrefetchHookRunsAheadOnlyInItsPhaseAndNeverForAFreedBehaviour) {
  EXPECT_EQ(Prefetching::StaticType().hooks,
            TypeInfo::kFixedUpdateHook | TypeInfo::kUpdateHook | (TypeInfo::kFixedUpdateHook << TypeInfo::kPrefetchShift));
  EXPECT_EQ(UnnamedPrefetching::StaticType().hooks, TypeInfo::kFixedUpdateHook | TypeInfo::kUpdateHook);
  Time::SetFixedDeltaTime(0.02f);
  Time::SetCaptureDeltaTime(0.02f);
  // Positions in the fixed pass: the killer first, then 24 behaviours; the
  // one at position 3 is freed by the killer in the second frame, and the
  // undescribed (7) and unnamed (9) ones must never be asked.
  auto* killer = GameObject::Create("Killer")->AddComponent<ImmediateKiller>();
  constexpr int kCount = 24;
  std::vector<Prefetching*> walked;
  for (int i = 1; i <= kCount; ++i) {
    GameObject* g = GameObject::Create("P" + std::to_string(i));
    Prefetching* b = i == 7 ? g->AddComponent<UndescribedPrefetching>()
                     : i == 9 ? g->AddComponent<UnnamedPrefetching>()
                              : g->AddComponent<Prefetching>();
    b->id = i;
    walked.push_back(b);
  }
  Runtime::Current().RunFrames(1);
  // Every stage whose distance reaches back into the list ran, in order,
  // before the behaviour's own step; nothing ran in the other phases.
  std::vector<std::string> expected;
  const std::vector<std::string> firstFrame = PrefetchLog();
  for (int i = 1; i <= kCount; ++i)
    for (int stage = 0; stage < TypeInfo::kPrefetchStages; ++stage)
      if (i != 7 && i != 9 && static_cast<std::size_t>(i) >= Runtime::PrefetchDistance(stage)) {
        const std::string ahead = "ahead " + std::to_string(i) + " fixed " + std::to_string(stage);
        const auto at = std::find(firstFrame.begin(), firstFrame.end(), ahead);
        ASSERT_NE(at, firstFrame.end()) << ahead;
        EXPECT_LT(at - firstFrame.begin(),
                  std::find(firstFrame.begin(), firstFrame.end(), "fixed " + std::to_string(i)) - firstFrame.begin())
            << ahead;
        if (stage > 0 && static_cast<std::size_t>(i) >= Runtime::PrefetchDistance(stage - 1)) {
          EXPECT_LT(std::find(firstFrame.begin(), firstFrame.end(),
                              "ahead " + std::to_string(i) + " fixed " + std::to_string(stage - 1)),
                    at);
        }
      }
  std::size_t aheads = 0;
  for (const std::string& line : firstFrame) {
    EXPECT_EQ(line.find(" other "), std::string::npos) << line;
    EXPECT_NE(line.rfind("ahead 7 ", 0), 0u) << line;
    EXPECT_NE(line.rfind("ahead 9 ", 0), 0u) << line;
    aheads += line.rfind("ahead ", 0) == 0 ? 1 : 0;
  }
  std::size_t dueAheads = 0;
  for (int i = 1; i <= kCount; ++i)
    for (int stage = 0; stage < TypeInfo::kPrefetchStages; ++stage)
      dueAheads += i != 7 && i != 9 && static_cast<std::size_t>(i) >= Runtime::PrefetchDistance(stage) ? 1 : 0;
  EXPECT_EQ(aheads, dueAheads);  // once per stage and turn
  EXPECT_EQ(std::count(firstFrame.begin(), firstFrame.end(), "update 7"), 1);  // its own phases still run

  // Freed by the killer at its turn: asked for nothing and not called after.
  PrefetchLog().clear();
  killer->victim = walked[2];
  Runtime::Current().RunFrames(1);
  const std::vector<std::string>& log = PrefetchLog();
  const auto killed = std::find(log.begin(), log.end(), "killed");
  ASSERT_NE(killed, log.end());
  for (auto it = killed; it != log.end(); ++it) {
    EXPECT_NE(*it, "fixed 3");
    EXPECT_NE(it->rfind("ahead 3 ", 0), 0u) << *it;
  }
  EXPECT_NE(std::find(killed, log.end(), "fixed 24"), log.end());  // the walk went on
}

}  // namespace
