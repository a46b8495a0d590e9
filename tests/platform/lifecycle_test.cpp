// Lifecycle order: each row builds a small scene, acts, runs frames and
// compares the recorded calls with the expected sequence.
#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::GameObject;
using platform_test::EarlyProbe;
using platform_test::Probe;
using platform_test::Trace;

GameObject* Make(const char* name, GameObject* parent = nullptr, bool active = true) {
  GameObject* g = GameObject::Create(name, parent ? &parent->transform() : nullptr);
  g->SetActive(active);
  return g;
}

// On an active object AddComponent has already run Awake and OnEnable by the time recordSteps is
// set, so the flag can't affect those two. Rows that leave it false still expect Start, but not
// Update or LateUpdate.
template <class T = Probe>
T* AddProbe(GameObject* g, const char* label, bool steps = false) {
  T* p = g->AddComponent<T>(label);
  p->recordSteps = steps;
  return p;
}

struct LifecycleCase {
  const char* name;
  std::function<void()> act;  // runs with a fresh runtime (fixed step 10 s unless the row changes it)
  std::vector<std::string> expected;
};

class LifecycleTable : public platform_test::RuntimeTest, public ::testing::WithParamInterface<LifecycleCase> {};

TEST_P(LifecycleTable, CallSequence) {
  // With a 10 s step no fixed update falls due in the few frames a row runs, so the expected lists
  // hold none.
  platform::Time::SetFixedDeltaTime(10.0f);
  // Trace outlives a single row, so entries left by an earlier one would otherwise lead this row's
  // sequence.
  Trace().clear();
  platform_test::LogCapture log;
  GetParam().act();
  EXPECT_EQ(Trace(), GetParam().expected);
}

const LifecycleCase kCases[] = {
    {"CreatedActive",
     [] {
       AddProbe(Make("A"), "a", true);
       platform::Runtime::Current().RunFrames(2);
     },
     {"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate", "a.Update", "a.LateUpdate"}},
    {"CreatedInactiveWakesOnSetActive",
     [] {
       GameObject* g = Make("A", nullptr, false);
       AddProbe(g, "a");
       platform::Runtime::Current().Frame();
       Trace().push_back("activate");
       // No frame follows, which is why the expected list ends at OnEnable without a Start.
       g->SetActive(true);
     },
     {"activate", "a.Awake", "a.OnEnable"}},
    {"DisabledComponentAwakesButDoesNotStart",
     [] {
       GameObject* g = Make("A", nullptr, false);
       Probe* p = AddProbe(g, "a", true);
       // Disabled while the object is still inactive: activation then gives Awake alone, and
       // OnEnable and Start wait until the component is enabled.
       p->SetEnabled(false);
       g->SetActive(true);
       platform::Runtime::Current().Frame();
       Trace().push_back("enable");
       p->SetEnabled(true);
       platform::Runtime::Current().Frame();
     },
     {"a.Awake", "enable", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}},
    {"ParentActivationReachesOnlyActiveChildren",
     [] {
       GameObject* parent = Make("P", nullptr, false);
       AddProbe(parent, "p");
       // C1 is active itself but sits under an inactive parent, so its Awake waits for the
       // parent's activation. C2 is inactive itself and stays silent even then.
       AddProbe(Make("C1", parent), "c1");
       AddProbe(Make("C2", parent, false), "c2");
       parent->SetActive(true);
     },
     {"p.Awake", "p.OnEnable", "c1.Awake", "c1.OnEnable"}},
    {"PriorityBeforeTreeOrder",
     [] {
       GameObject* parent = Make("P", nullptr, false);
       AddProbe(parent, "late");
       // The early probe sits on the child, so tree order alone would put it second. Building
       // under an inactive parent makes both wake in the same SetActive call, where priority
       // decides. Each probe's OnEnable directly follows its own Awake.
       AddProbe<EarlyProbe>(Make("C", parent), "early");
       parent->SetActive(true);
     },
     {"early.Awake", "early.OnEnable", "late.Awake", "late.OnEnable"}},
    {"EnableAndDisable",
     [] {
       Probe* p = AddProbe(Make("A"), "a");
       p->SetEnabled(false);
       // Repeating the current state is not a change, so the list has one OnDisable for the two
       // calls.
       p->SetEnabled(false);
       p->SetEnabled(true);
     },
     {"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnEnable"}},
    {"DeactivatingTheObjectDisables",
     [] {
       GameObject* g = Make("A");
       AddProbe(g, "a");
       g->SetActive(false);
     },
     {"a.Awake", "a.OnEnable", "a.OnDisable"}},
    {"DestroyDuringUpdateRunsHooksAtFrameEnd",
     [] {
       Probe* victim = AddProbe(Make("V"), "v", true);
       victim->recordSteps = false;
       Probe* killer = AddProbe(Make("K"), "k");
       platform::Ref<Probe> ref = victim;
       // Destroy defers the removal, so ref still tests true here and in LateUpdate. It turns
       // false once OnDisable and OnDestroy have run at the end of the frame.
       killer->onUpdate = [victim, ref](Probe&) {
         platform::Destroy(&victim->gameObject());
         Trace().push_back(ref ? "present" : "absent");
       };
       killer->onLateUpdate = [ref](Probe&) { Trace().push_back(ref ? "late-present" : "late-absent"); };
       // Run a single frame here: a second one would call onUpdate again and use the victim
       // pointer after its object is gone.
       platform::Runtime::Current().Frame();
       Trace().push_back(ref ? "after-present" : "after-absent");
     },
     {"v.Awake", "v.OnEnable", "k.Awake", "k.OnEnable", "v.Start", "k.Start", "present", "late-present",
      "v.OnDisable", "v.OnDestroy", "after-absent"}},
    {"DestroyImmediateRunsHooksAtOnce",
     [] {
       Probe* p = AddProbe(Make("A"), "a");
       platform::Ref<Probe> ref = p;
       platform::DestroyImmediate(&p->gameObject());
       Trace().push_back(ref ? "present" : "absent");
     },
     {"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy", "absent"}},
    {"DestroyBeforeStartSkipsStart",
     [] {
       Probe* p = AddProbe(Make("A"), "a", true);
       platform::Destroy(p);
       // Two frames also show that the hooks run once and that no late Start or Update follows.
       platform::Runtime::Current().RunFrames(2);
     },
     {"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}},
    {"DestroyImmediateBeforeStartSkipsStart",
     [] {
       Probe* p = AddProbe(Make("A"), "a", true);
       platform::DestroyImmediate(p);
       platform::Runtime::Current().RunFrames(2);
     },
     {"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}},
    {"NeverAwakeGetsNoOnDestroy",
     [] {
       GameObject* g = Make("A", nullptr, false);
       AddProbe(g, "a");
       platform::DestroyImmediate(g);
     },
     {}},
    {"AddedDuringStartRunsFromTheNextPass",
     [] {
       Probe* a = AddProbe(Make("A"), "a", true);
       // b wakes inside a's Start, but its own Start waits for the second frame, so it also misses
       // the first frame's Update and LateUpdate.
       a->onStart = [](Probe& self) { AddProbe(&self.gameObject(), "b", true); };
       platform::Runtime::Current().RunFrames(2);
     },
     {"a.Awake", "a.OnEnable", "a.Start", "b.Awake", "b.OnEnable", "a.Update", "a.LateUpdate", "b.Start",
      "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}},
    {"AddedDuringFixedUpdateRunsFromTheNextPass",
     [] {
       // The short step makes a fixed update fall due within the one frame. b, added during it,
       // gets its Start before that frame's Update pass.
       platform::Time::SetFixedDeltaTime(0.01f);
       Probe* a = AddProbe(Make("A"), "a", false);
       a->onFixedUpdate = [](Probe& self) {
         Trace().push_back("a.FixedUpdate");
         // The count is 1 only while a is alone, so a further fixed step would not add another
         // probe.
         if (self.gameObject().GetComponents<Probe>().size() == 1) AddProbe(&self.gameObject(), "b", false);
       };
       a->onUpdate = [](Probe&) { Trace().push_back("a.Update"); };
       platform::Runtime::Current().Frame();
     },
     {"a.Awake", "a.OnEnable", "a.Start", "a.FixedUpdate", "b.Awake", "b.OnEnable", "b.Start", "a.Update"}},
    {"AThrowingHookIsLoggedAndTheOthersRun",
     [] {
       Probe* a = AddProbe(Make("A"), "a");
       Probe* b = AddProbe(Make("B"), "b");
       a->onUpdate = [](Probe&) { throw std::runtime_error("boom"); };
       b->onUpdate = [](Probe&) { Trace().push_back("b.Update"); };
       // The row needs its own capture because act can't reach the one local to the test body.
       platform_test::LogCapture log;
       platform::Runtime::Current().Frame();
       Trace().push_back(log.Contains(platform::LogKind::Exception, "boom") ? "logged" : "not-logged");
     },
     {"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "a.Start", "b.Start", "b.Update", "logged"}},
    {"ActiveTemplateWakesInsideInstantiate",
     [] {
       auto& rt = platform::Runtime::Current();
       rt.RegisterTemplate("Car", [](GameObject& root) { AddProbe(&root, "t"); });
       // Nothing is traced before "built": the template's own probe doesn't wake, although its
       // root is active. The hooks come from the copy, which carries the label "t" over.
       GameObject* tmpl = rt.Template("Car");
       Trace().push_back("built");
       platform::Instantiate(*tmpl);
       Trace().push_back("returned");
     },
     {"built", "t.Awake", "t.OnEnable", "returned"}},
    {"InactiveTemplateCopyStaysDormant",
     [] {
       auto& rt = platform::Runtime::Current();
       rt.RegisterTemplate("Car", [](GameObject& root) {
         AddProbe(&root, "t");
         // The copy takes over the inactive state, so the frame below leaves it asleep until
         // SetActive.
         root.SetActive(false);
       });
       GameObject* copy = platform::Instantiate(*rt.Template("Car"));
       rt.Frame();
       Trace().push_back("activate");
       copy->SetActive(true);
     },
     {"activate", "t.Awake", "t.OnEnable"}},
};

// Row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, LifecycleTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LifecycleCase>& row) { return row.param.name; });

}  // namespace
