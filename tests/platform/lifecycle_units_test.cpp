// Behaviours whose hooks run inside units: a phase pass runs the units of a
// stretch of such entries side by side on the workers, each unit's entries
// in list order, and replays what they hand to the main thread in unit order
// at the end of the stretch. Each case here is run on several worker counts,
// which must all give the same calls and the same main-thread order.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/runtime/unit_work.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;

// The main thread's record: what the units queued, in the order it ran, and
// the main-thread entries' own lines. Codes, not text, so a warm pass
// allocates nothing.
std::vector<int>& MainRecord() {
  static std::vector<int> record;
  return record;
}

// The root of a unit; keeps the calls of its unit's hooks (its own state,
// written only by its unit).
class UnitRootProbe : public Behaviour {
  PLATFORM_TYPE(UnitRootProbe, Behaviour, "Tests.UnitRootProbe", 0)

 public:
  static constexpr bool kUnitRoot = true;
  int number = 0;
  std::vector<int> calls;
};

// A unit entry: records its call in its unit's root and queues its code for
// the main thread; it may start a routine. Early ones run before the main-thread entry, late ones
// after it.
class UnitStep : public Behaviour {
  PLATFORM_TYPE(UnitStep, Behaviour, "Tests.UnitStep", 0)

 public:
  int code = 0;
  bool throws = false;
  bool logs = false;
  Behaviour* disables = nullptr;  // a later entry of the same unit
  bool disabledOnMainThread = false;
  bool startsRoutine = false;  // once: records code + 1 at once and code + 2 a frame later
  int routineSteps = 0;
  std::uint64_t allocated = 0;  // by this hook's own thread while it ran

 protected:
  platform::Coroutine Routine() {
    ++routineSteps;
    co_await NextFrame{};
    ++routineSteps;
  }
  void FixedUpdate() override {
    const std::uint64_t before = AllocationCounter::ThreadCount();
    Work();
    allocated += AllocationCounter::ThreadCount() - before;
  }
  void Work() {
    if (auto* root = GetComponentInParent<UnitRootProbe>()) root->calls.push_back(code);
    if (startsRoutine) {
      startsRoutine = false;
      StartCoroutine(Routine());
      if (auto* root = GetComponentInParent<UnitRootProbe>()) root->calls.push_back(routineSteps);
    }
    UnitWork::OnMainThread([this] { MainRecord().push_back(code); });
    if (logs) Debug::Log("unit " + std::to_string(code));
    if (disables != nullptr) disables->SetEnabled(false);
    if (throws) throw std::runtime_error("unit hook failed");
  }
  void OnDisable() override { disabledOnMainThread = Runtime::Current().IsMainThread(); }
};

class EarlyStep : public UnitStep {
  PLATFORM_TYPE(EarlyStep, UnitStep, "Tests.EarlyStep", -1)

 public:
  static constexpr UnitHooks<EarlyStep> kUnitHooks{TypeInfo::kFixedUpdateHook};
};

class LateStep : public UnitStep {
  PLATFORM_TYPE(LateStep, UnitStep, "Tests.LateStep", 1)

 public:
  static constexpr UnitHooks<LateStep> kUnitHooks{TypeInfo::kFixedUpdateHook};
};

// Inherits the hook of a unit type but declares no unit hooks of its own:
// runs on the main thread.
class InheritedStep : public EarlyStep {
  PLATFORM_TYPE(InheritedStep, EarlyStep, "Tests.InheritedStep", -1)
};

// A main-thread entry between the two stretches: notes what the units had
// done when it ran, and may stop some of the late entries.
class MainStep : public Behaviour {
  PLATFORM_TYPE(MainStep, Behaviour, "Tests.MainStep", 0)

 public:
  std::vector<UnitRootProbe*> roots;
  std::vector<std::size_t> seen;  // each root's calls when this ran
  Behaviour* disable = nullptr;
  Behaviour* destroy = nullptr;
  bool logs = false;

 protected:
  void FixedUpdate() override {
    MainRecord().push_back(0);
    if (logs) Debug::Log("main");
    seen.clear();
    for (UnitRootProbe* r : roots) seen.push_back(r->calls.size());
    if (disable != nullptr) disable->SetEnabled(false);
    if (destroy != nullptr) DestroyImmediate(destroy);
    disable = destroy = nullptr;
  }
};

class WorkerCount {
 public:
  explicit WorkerCount(int count) { Jobs::SetWorkerCount(count); }
  ~WorkerCount() { Jobs::SetWorkerCount(0); }
};

// Three vehicles (roots 1..3), each with an early and a late entry on its
// root and on a child, made in an order that interleaves their serials; a
// main-thread entry between the stretches; an early entry with no root.
struct UnitScene {
  UnitRootProbe* roots[3]{};
  EarlyStep* early[3][2]{};
  LateStep* late[3][2]{};
  MainStep* main = nullptr;
  EarlyStep* orphan = nullptr;

  UnitScene() {
    for (int u = 0; u < 3; ++u) {
      GameObject* g = GameObject::Create("Unit" + std::to_string(u + 1));
      roots[u] = g->AddComponent<UnitRootProbe>();
      roots[u]->number = u + 1;
      roots[u]->calls.reserve(64);
      GameObject::Create("Part")->transform().SetParent(&g->transform(), false);
    }
    // Part 0 of every unit, then part 1: a unit's entries are not adjacent
    // in the list, its calls must still come in list order.
    for (int part = 0; part < 2; ++part)
      for (int u = 0; u < 3; ++u) {
        GameObject& holder = part == 0 ? roots[u]->gameObject() : roots[u]->transform().GetChild(0)->gameObject();
        early[u][part] = holder.AddComponent<EarlyStep>();
        early[u][part]->code = 100 * (u + 1) + 10 + part;
        late[u][part] = holder.AddComponent<LateStep>();
        late[u][part]->code = 100 * (u + 1) + 20 + part;
      }
    main = GameObject::Create("Main")->AddComponent<MainStep>();
    main->roots.assign(std::begin(roots), std::end(roots));
    orphan = GameObject::Create("Orphan")->AddComponent<EarlyStep>();
    orphan->code = 7;
  }
};

class UnitTest : public platform_test::RuntimeTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    MainRecord().clear();
    MainRecord().reserve(256);
    Time::SetFixedDeltaTime(0.02f);
    Time::SetCaptureDeltaTime(0.02f);
  }
  // One frame of one fixed step.
  void Step() { rt().RunFrames(1); }
  WorkerCount workers_{GetParam()};
};

TEST_P(UnitTest, UnitsRunTheirEntriesInListOrderAndHandOverInUnitOrder) {
  UnitScene s;
  Step();
  // Each unit: its early entries (root's, then child's), then its late ones.
  for (int u = 0; u < 3; ++u) {
    const int n = 100 * (u + 1);
    EXPECT_EQ(s.roots[u]->calls, (std::vector<int>{n + 10, n + 11, n + 20, n + 21})) << "unit " << u + 1;
  }
  // The early stretch had run for every unit when the main entry ran, the
  // late one for none.
  EXPECT_EQ(s.main->seen, (std::vector<std::size_t>{2, 2, 2}));
  // The queued work of the early stretch, unit by unit; the orphan (no
  // root: a main-thread entry, last of the early ones) and the main entry at
  // their places; then the late stretch's.
  EXPECT_EQ(MainRecord(), (std::vector<int>{110, 111, 210, 211, 310, 311, 7, 0, 120, 121, 220, 221, 320, 321}));
}

TEST_P(UnitTest, AnEntryStoppedByAnEarlierHookIsSkipped) {
  UnitScene s;
  Step();
  MainRecord().clear();
  for (auto* r : s.roots) r->calls.clear();
  // The main entry stops two late entries of other units; an early entry
  // stops its unit's next one from inside the unit.
  s.main->disable = s.late[1][0];
  s.main->destroy = s.late[2][1];
  s.early[0][0]->disables = s.early[0][1];
  Step();
  EXPECT_EQ(s.roots[0]->calls, (std::vector<int>{110, 120, 121}));
  EXPECT_EQ(s.roots[1]->calls, (std::vector<int>{210, 211, 221}));
  EXPECT_EQ(s.roots[2]->calls, (std::vector<int>{310, 311, 320}));
  // The hook that a unit's SetEnabled sets off ran on the main thread, with
  // the unit's other handed-over work.
  EXPECT_FALSE(s.early[0][1]->enabled());
  EXPECT_TRUE(s.early[0][1]->disabledOnMainThread);
  EXPECT_EQ(MainRecord(), (std::vector<int>{110, 210, 211, 310, 311, 7, 0, 120, 121, 221, 320}));
}

TEST_P(UnitTest, AnExceptionInAUnitHookIsLoggedOnceAndEndsOnlyThatHook) {
  UnitScene s;
  s.early[1][0]->throws = true;
  platform_test::LogCapture log;
  Step();
  ASSERT_EQ(log.Count(LogKind::Exception), 1u);
  const auto thrown = std::find_if(log.lines().begin(), log.lines().end(),
                                   [](const LogLine& l) { return l.kind == LogKind::Exception; });
  EXPECT_EQ(thrown->context.get(), s.early[1][0]);
  EXPECT_NE(thrown->text.find("unit hook failed"), std::string::npos);
  for (int u = 0; u < 3; ++u) EXPECT_EQ(s.roots[u]->calls.size(), 4u) << "unit " << u + 1;
  EXPECT_EQ(MainRecord(), (std::vector<int>{110, 111, 210, 211, 310, 311, 7, 0, 120, 121, 220, 221, 320, 321}));
}

TEST_P(UnitTest, AUnitsLogLinesComeWithItsHandedOverWork) {
  UnitScene s;
  s.early[2][0]->logs = true;
  s.early[0][1]->logs = true;
  s.late[1][1]->logs = true;
  s.orphan->logs = true;
  s.main->logs = true;
  platform_test::LogCapture log;
  Step();
  std::vector<std::string> texts;
  for (const LogLine& line : log.lines()) texts.push_back(line.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"unit 111", "unit 310", "unit 7", "main", "unit 221"}));
}

TEST_P(UnitTest, ARoutineStartedInAUnitTakesItsFirstStepAtOnceAndResumesLater) {
  UnitScene s;
  for (int u = 0; u < 3; ++u) s.early[u][1]->startsRoutine = true;
  Step();
  // Its first step ran inside the hook that started it.
  for (int u = 0; u < 3; ++u) EXPECT_EQ(s.roots[u]->calls[2], 1) << "unit " << u + 1;
  EXPECT_EQ(rt().runningCoroutines(), 3u);
  Step();
  for (int u = 0; u < 3; ++u) EXPECT_EQ(s.early[u][1]->routineSteps, 2) << "unit " << u + 1;
  EXPECT_EQ(rt().runningCoroutines(), 0u);
}

// Three vehicles made one after the other, each with a unit entry, then a
// module of its own that runs on the main thread, then another unit entry.
// The vehicles still run side by side: the first entries of all of them,
// then the main-thread modules vehicle by vehicle, then the last entries;
// each vehicle's calls keep its own order.
TEST_P(UnitTest, AVehiclesMainThreadModuleKeepsItsPlaceAmongItsVehiclesEntries) {
  UnitRootProbe* roots[3]{};
  for (int u = 0; u < 3; ++u) {
    GameObject* g = GameObject::Create("Vehicle" + std::to_string(u + 1));
    roots[u] = g->AddComponent<UnitRootProbe>();
    roots[u]->calls.reserve(16);
    const int n = 100 * (u + 1);
    g->AddComponent<EarlyStep>()->code = n + 10;
    g->AddComponent<InheritedStep>()->code = n + 15;
    GameObject::Create("Part", &g->transform())->AddComponent<EarlyStep>()->code = n + 11;
  }
  Step();
  for (int u = 0; u < 3; ++u) {
    const int n = 100 * (u + 1);
    EXPECT_EQ(roots[u]->calls, (std::vector<int>{n + 10, n + 15, n + 11})) << "vehicle " << u + 1;
  }
  EXPECT_EQ(MainRecord(), (std::vector<int>{110, 210, 310, 115, 215, 315, 111, 211, 311}));
  const Runtime::UnitPlan plan = rt().PlannedUnits(TypeInfo::kFixedUpdateHook);
  EXPECT_EQ(plan.stretches, 1u);
  EXPECT_EQ(plan.units, 6u);
  EXPECT_EQ(plan.largest, 3u);
}

TEST_P(UnitTest, MovingAnObjectToAnotherUnitMovesItsEntries) {
  UnitScene s;
  Step();
  for (auto* r : s.roots) r->calls.clear();
  // Unit 1's part goes under unit 3's root.
  s.early[0][1]->transform().SetParent(&s.roots[2]->transform(), false);
  Step();
  EXPECT_EQ(s.roots[0]->calls, (std::vector<int>{110, 120}));
  EXPECT_EQ(s.roots[2]->calls, (std::vector<int>{310, 111, 311, 320, 121, 321}));
}

// What the pass does on the main thread and what the hooks queue on their
// threads (a worker's first turn in the job system's arena may allocate its
// own thread state, which is not the pass's).
TEST_P(UnitTest, AWarmPassAllocatesNothing) {
  UnitScene s;
  Step();
  Step();
  MainRecord().clear();
  for (auto* r : s.roots) r->calls.clear();
  for (int u = 0; u < 3; ++u)
    for (int part = 0; part < 2; ++part) s.early[u][part]->allocated = s.late[u][part]->allocated = 0;
  AllocationScope mainThread;
  Step();
  EXPECT_EQ(mainThread.count(), 0u);
  for (int u = 0; u < 3; ++u)
    for (int part = 0; part < 2; ++part) {
      EXPECT_EQ(s.early[u][part]->allocated, 0u) << "unit " << u + 1;
      EXPECT_EQ(s.late[u][part]->allocated, 0u) << "unit " << u + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, UnitTest, ::testing::Values(1, 2, 7, 15),
                         [](const ::testing::TestParamInfo<int>& workers) { return std::to_string(workers.param); });

TEST_P(UnitTest, ATypeThatDoesNotDeclareUnitHooksRunsOnTheMainThread) {
  UnitScene s;
  // Last of the early entries, on unit 1's part.
  auto* inherited = s.roots[0]->transform().GetChild(0)->gameObject().AddComponent<InheritedStep>();
  inherited->code = 5;
  Step();
  // Not part of unit 1: it runs at its own place after the stretch has
  // handed over, and its work is done at once.
  EXPECT_EQ(s.roots[0]->calls, (std::vector<int>{110, 111, 5, 120, 121}));
  EXPECT_EQ(MainRecord(), (std::vector<int>{110, 111, 210, 211, 310, 311, 7, 5, 0, 120, 121, 220, 221, 320, 321}));
}

// Moves two transforms of its own unit each step: the grandchild by a world
// write (its read fills the unit's caches), then the child (its parent) by a
// local one; then reads them back. In its first step it also reads a child
// never read before.
class PoseStep : public Behaviour {
  PLATFORM_TYPE(PoseStep, Behaviour, "Tests.PoseStep", -1)

 public:
  static constexpr UnitHooks<PoseStep> kUnitHooks{TypeInfo::kFixedUpdateHook};
  Transform* child = nullptr;
  Transform* grandchild = nullptr;
  const Transform* unread = nullptr;
  Vector3 readBack;               // the grandchild's world position after both writes
  std::uint64_t readVersion = 0;  // its pose version then
  std::uint64_t firstVersion = 0;  // the unread child's, when read

 protected:
  void FixedUpdate() override {
    grandchild->SetPosition(grandchild->position() + Vector3(0, 0, 1));
    child->SetLocalPosition(child->localPosition() + Vector3(1, 0, 0));
    readBack = grandchild->position();
    readVersion = grandchild->worldPoseVersion();
    if (unread != nullptr) firstVersion = unread->worldPoseVersion();
    unread = nullptr;
  }
};

// Three units under one fleet object, each a root at x = 10 u with a child A
// one to the side and A's child B one up. Before each step the fleet is
// written and read again, so every car's transforms are stale: the units'
// hooks fill their own caches by reading, and only then do their writes of B
// and A mark anything. The main thread then finds the same poses, move list,
// versions and counts whatever the number of workers, and a later move of the
// fleet reaches the cars the units filled.
TEST_P(UnitTest, PoseWritesInsideUnitsSettleInUnitOrder) {
  struct Car {
    PoseStep* step;
    Transform* a;
    Transform* b;
    Transform* c;
  } cars[3];
  const std::uint32_t moves = Transform::NewMoveList();
  const std::uint32_t watch = Transform::NewWatch();
  Transform& fleet = GameObject::Create("Fleet")->transform();
  for (int u = 0; u < 3; ++u) {
    GameObject* root = GameObject::Create("Car" + std::to_string(u));
    root->transform().SetParent(&fleet, false);
    root->AddComponent<UnitRootProbe>();
    root->transform().SetPosition(Vector3(10.0f * static_cast<float>(u), 0, 0));
    GameObject* a = GameObject::Create("A");
    a->transform().SetParent(&root->transform(), false);
    a->transform().SetLocalPosition(Vector3(1, 0, 0));
    GameObject* b = GameObject::Create("B");
    b->transform().SetParent(&a->transform(), false);
    b->transform().SetLocalPosition(Vector3(0, 1, 0));
    GameObject* c = GameObject::Create("C", &root->transform());  // made in place: never read
    cars[u] = {root->AddComponent<PoseStep>(), &a->transform(), &b->transform(), &c->transform()};
    cars[u].step->child = cars[u].a;
    cars[u].step->grandchild = cars[u].b;
    cars[u].step->unread = cars[u].c;
  }
  // Marked parents first: the list's order must come from the writes.
  for (Car& c : cars) {
    c.a->TrackMoves(moves);
    c.a->SetWatch(watch);
    c.b->TrackMoves(moves);
    c.b->SetWatch(watch);
    (void)c.b->position();  // every car but C has a version
  }
  for (int step = 1; step <= 2; ++step) {
    // Every car stale, the fleet fresh with no fresh child.
    fleet.SetLocalPosition(fleet.localPosition());
    (void)fleet.position();
    Transform::ClearMoveList(moves);
    const std::uint64_t writes = Transform::poseWriteSerial();
    const std::uint64_t watched = Transform::WatchCount(watch);
    const std::uint64_t base = Transform::UnitPoseBase();
    Step();
    EXPECT_EQ(Transform::poseWriteSerial() - writes, 6u) << "step " << step;
    EXPECT_EQ(Transform::WatchCount(watch) - watched, 6u) << "step " << step;
    // Each unit's in the order it marked them, the units in list order.
    EXPECT_EQ(Transform::MovedTransforms(moves),
              (std::vector<Transform*>{cars[0].b, cars[0].a, cars[1].b, cars[1].a, cars[2].b, cars[2].a}))
        << "step " << step;
    for (int u = 0; u < 3; ++u) {
      const float x = 10.0f * static_cast<float>(u) + 1.0f + static_cast<float>(step);
      const Vector3 b(x, 1, static_cast<float>(step));
      EXPECT_EQ(cars[u].step->readBack, b) << "unit " << u << " step " << step;
      // Filled inside the unit by the read, on any thread.
      EXPECT_EQ(cars[u].step->readVersion, base + 1) << "unit " << u << " step " << step;
      // A first version is drawn from the unit's run too.
      if (step == 1) {
        EXPECT_EQ(cars[u].step->firstVersion, base + 3) << "unit " << u;
        EXPECT_EQ(cars[u].c->worldPoseVersion(), base + 3) << "unit " << u;
      }
      EXPECT_EQ(cars[u].b->position(), b) << "unit " << u << " step " << step;
      EXPECT_EQ(cars[u].a->position(), Vector3(x, 0, 0)) << "unit " << u << " step " << step;
      // Every unit draws the same numbers above the last one handed out
      // before: B marked first, then A.
      EXPECT_EQ(cars[u].b->worldPoseVersion(), base + 1) << "unit " << u << " step " << step;
      EXPECT_EQ(cars[u].a->worldPoseVersion(), base + 2) << "unit " << u << " step " << step;
    }
    // A main-thread write after the stretch draws above all of them.
    cars[0].a->SetLocalPosition(cars[0].a->localPosition());
    EXPECT_GT(cars[0].b->worldPoseVersion(), base + 3);
  }
  // The units filled their roots below the fleet: moving the fleet marks them.
  fleet.SetLocalPosition(fleet.localPosition() + Vector3(0, 5, 0));
  for (int u = 0; u < 3; ++u)
    EXPECT_EQ(cars[u].b->position(), Vector3(10.0f * static_cast<float>(u) + 3.0f, 6, 2)) << "unit " << u;
  Transform::ReleaseMoveList(moves);
  Transform::ReleaseWatch(watch);
}

TEST(UnitHooksTest, OnlyTheDeclaringTypesPhasesRunInsideUnits) {
  EXPECT_EQ(EarlyStep::StaticType().unitHooks, TypeInfo::kFixedUpdateHook);
  EXPECT_EQ(InheritedStep::StaticType().unitHooks, 0);
  EXPECT_FALSE(EarlyStep::StaticType().unitRoot);
  EXPECT_TRUE(UnitRootProbe::StaticType().unitRoot);
  EXPECT_EQ(MainStep::StaticType().unitHooks, 0);
}

}  // namespace
