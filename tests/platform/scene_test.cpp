// Refs across Destroy, Instantiate's remapping, events, static resets, scene
// loading and the hierarchy queries.
#include <cstring>
#include <functional>
#include <thread>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/scene/cached_component.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/persistent_event.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/storage/resources.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;

// Carries one field for each kind of reference or state that Instantiate has to treat in its own
// way: a single ref, refs in a container, a ref to an asset, transient data and an event with a
// stored target. The remapping test fills them and then checks what the copy holds.
class Linker : public Behaviour {
  PLATFORM_TYPE(Linker, Behaviour, "Tests.Linker", 0)
 public:
  Ref<Linker> other;                  // inside or outside the copied tree
  std::vector<Ref<GameObject>> list;  // refs held in a container
  Ref<Object> asset;                  // an object outside every scene
  Transient<std::vector<int>> cache;  // run-time state: not copied
  PersistentEvent<int> changed;
  int received = 0;
  // Adds up instead of overwriting, so a receiver that was not called stays at 0 and a double call
  // would show as twice the value.
  void Receive(int v) { received += v; }
};

using SceneTest = platform_test::RuntimeTest;

// Destroy only marks the object: the ref still tests true and the object can still be asked about
// the request. It is the end of the frame that frees it and turns the ref false.
TEST_F(SceneTest, RefPresentUntilTheEndOfTheFrameAfterDestroy) {
  GameObject* g = GameObject::Create("A");
  Ref<GameObject> ref = g;
  Ref<GameObject> same = g;
  // Taken while the target is alive, to be compared after its death. A hash that changed with the
  // target would lose entries already stored in a hashed container.
  const std::size_t hash = std::hash<Ref<GameObject>>()(ref);
  Destroy(g);
  EXPECT_TRUE(ref);
  EXPECT_TRUE(g->IsDestroyRequested());
  rt().Frame();
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref, same);  // identity survives the target's death
  EXPECT_EQ(std::hash<Ref<GameObject>>()(same), hash);
  // A new object in the freed slot is not the old one.
  Ref<GameObject> fresh = GameObject::Create("B");
  EXPECT_FALSE(fresh == ref);
  // The dead ref and the live one count as two keys, so a set can hold refs whose targets are
  // gone.
  std::unordered_set<Ref<GameObject>> set{ref, fresh};
  EXPECT_EQ(set.size(), 2u);
}

TEST_F(SceneTest, DelayedDestroyKeepsTheObjectWorkingUntilDue) {
  // A fixed step of 0.1 s makes the due time countable: after two frames t is 0.2, short of 0.25,
  // and the third frame reaches 0.3 and frees the object.
  Time::SetCaptureDeltaTime(0.1f);
  auto* p = GameObject::Create("A")->AddComponent<platform_test::Probe>("a");
  Ref<GameObject> ref = &p->gameObject();
  int updates = 0;
  p->onUpdate = [&updates](platform_test::Probe&) { ++updates; };
  Destroy(&p->gameObject(), 0.25f);
  // With a delay the request is not yet marked, unlike a plain Destroy, which marks it at once.
  EXPECT_FALSE(ref->IsDestroyRequested());
  rt().RunFrames(2);
  EXPECT_TRUE(ref);
  EXPECT_EQ(updates, 2);  // started and updating while the delay runs
  rt().RunFrames(1);      // t = 0.3: due
  EXPECT_FALSE(ref);
}

TEST_F(SceneTest, InstantiateRemapsOnlyInternalRefs) {
  // Lives on the test's stack and belongs to no scene, so it stands for an asset that copies
  // should share.
  Object outsideAsset("Asset");
  GameObject* root = GameObject::Create("Car");
  GameObject* body = GameObject::Create("Body", &root->transform());
  GameObject* wheel = GameObject::Create("Wheel", &root->transform());
  auto* a = root->AddComponent<Linker>();
  auto* b = body->AddComponent<Linker>();
  auto* c = wheel->AddComponent<Linker>();  // copied after a and b
  // When a is copied, the copy of c does not exist yet. Swapping refs while copying would miss
  // this one, so it takes the whole tree to be copied before the refs can be settled.
  a->other = c;                              // to a part copied later
  b->other = a;
  c->other = b;                              // a cycle a -> c -> b -> a
  // Names a child, another child and the root itself, so the remapping has to reach into
  // containers and cover the top object too.
  a->list = {Ref<GameObject>(body), Ref<GameObject>(wheel), Ref<GameObject>(root)};
  a->asset = &outsideAsset;
  a->cache->push_back(7);
  // The listener's target is inside the tree, so the copied event must call the copied c and not
  // the original.
  a->changed.AddPersistentListener<&Linker::Receive>(c, "Receive");
  GameObject* outsider = GameObject::Create("Outsider");
  auto* o = outsider->AddComponent<Linker>();
  // This ref leaves the tree from a copied component. It has no counterpart in the copy and must
  // keep pointing at the outsider.
  b->list = {Ref<GameObject>(outsider)};
  o->other = a;

  GameObject* copy = Instantiate(*root);
  EXPECT_EQ(copy->name(), "Car(Clone)");
  auto* ca = copy->GetComponent<Linker>();
  auto* cb = copy->transform().Find("Body")->GetComponent<Linker>();
  auto* cc = copy->transform().Find("Wheel")->GetComponent<Linker>();
  // Guards the lookups by name and component, since the lines below dereference the three
  // pointers.
  ASSERT_TRUE(ca && cb && cc);
  EXPECT_EQ(ca->other.get(), cc);
  EXPECT_EQ(cb->other.get(), ca);
  EXPECT_EQ(cc->other.get(), cb);
  ASSERT_EQ(ca->list.size(), 3u);
  EXPECT_EQ(ca->list[0].get(), &cb->gameObject());
  EXPECT_EQ(ca->list[1].get(), &cc->gameObject());
  EXPECT_EQ(ca->list[2].get(), copy);
  EXPECT_EQ(cb->list[0].get(), outsider);          // outside the tree: unchanged
  EXPECT_EQ(ca->asset.get(), &outsideAsset);       // assets stay shared
  EXPECT_TRUE(ca->cache->empty());                 // transient state comes out default
  EXPECT_EQ(ca->changed.GetPersistentTarget(0), cc);
  EXPECT_EQ(ca->changed.GetPersistentMethodName(0), "Receive");
  // Invoking the copy's event shows where the call really lands: 5 arrives at the copied receiver
  // and the original stays at 0.
  ca->changed.Invoke(5);
  EXPECT_EQ(cc->received, 5);
  EXPECT_EQ(c->received, 0);
  EXPECT_EQ(a->other.get(), c);  // the original is untouched
}

// Three ways to place a copy of an object at (1, 2, 3): at a given pose, under a parent with the
// local pose kept, and under a parent with the world pose kept.
TEST_F(SceneTest, InstantiatePlacesTheCopy) {
  GameObject* original = GameObject::Create("P");
  original->transform().SetPosition({1, 2, 3});
  GameObject* parent = GameObject::Create("Parent");
  parent->transform().SetPosition({10, 0, 0});
  GameObject* atPose = Instantiate(*original, Vector3{5, 0, 0}, Quaternion::identity());
  EXPECT_EQ(atPose->transform().position(), (Vector3{5, 0, 0}));
  // The pose (1, 2, 3) is read as local to the parent at (10, 0, 0), which gives (11, 2, 3) in the
  // world.
  GameObject* under = Instantiate(*original, &parent->transform());
  EXPECT_EQ(under->transform().parent(), &parent->transform());
  EXPECT_EQ(under->transform().position(), (Vector3{11, 2, 3}));  // local pose kept
  // The last argument keeps the world pose instead, so the parent's offset of 10 does not show in
  // the result.
  GameObject* world = Instantiate(*original, &parent->transform(), true);
  EXPECT_EQ(world->transform().position(), (Vector3{1, 2, 3}));
}

// Writes its label and the value into a list it does not own. The out pointer must be set before
// an event reaches it, and the list must outlive those calls.
class EventListener : public Behaviour {
  PLATFORM_TYPE(EventListener, Behaviour, "Tests.Listener", 0)
 public:
  std::string label;
  std::vector<std::string>* out = nullptr;
  void OnValue(int v) { out->push_back(label + std::to_string(v)); }
};

// The listeners are a, b, a. Removing the last match leaves a, b and the calls "a1", "b1";
// removing the first would leave b, a and reverse them.
TEST_F(SceneTest, EventSkipsADestroyedReceiverAndRemovesTheLastMatch) {
  Event<int> event;
  std::vector<std::string> calls;
  auto* a = GameObject::Create("A")->AddComponent<EventListener>();
  auto* b = GameObject::Create("B")->AddComponent<EventListener>();
  a->label = "a";
  b->label = "b";
  a->out = b->out = &calls;
  event.Subscribe(a, &EventListener::OnValue);
  event.Subscribe(b, &EventListener::OnValue);
  event.Subscribe(a, &EventListener::OnValue);
  event.Unsubscribe(a, &EventListener::OnValue);  // removes the last A: A, B remain
  event.Invoke(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1"}));
  calls.clear();
  // The event still holds a subscription for a here. Invoke has to notice that the receiver is
  // gone and pass over it without stopping before b.
  DestroyImmediate(&a->gameObject());  // no unsubscribe
  event.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"b2"}));
  // Counts bytes allocated while an event is invoked, with a dead receiver still subscribed. The
  // list kept its capacity through clear() and "b3" is short enough to be stored inside the
  // string, so the listener itself adds nothing to the count.
  AllocationScope scope;
  event.Invoke(3);
  calls.clear();
  EXPECT_EQ(scope.bytes(), 0u);
}

TEST_F(SceneTest, CopiesKeepTheEnabledFlag) {
  // The template's probe is switched off as it is built, so the flag seen on the copy below can
  // only have come from the template.
  rt().RegisterTemplate("Lamp", [](GameObject& root) {
    root.AddComponent<platform_test::Probe>("lamp")->SetEnabled(false);
  });
  GameObject* copy = Instantiate(*Resources::Load<GameObject>("Lamp"));
  EXPECT_FALSE(copy->GetComponent<platform_test::Probe>()->enabled());
  // Being disabled does not hold back Awake: the copy's object is active, and that is enough.
  EXPECT_TRUE(copy->GetComponent<platform_test::Probe>()->isAwake());
  // An unknown name gives null, so callers have to check the result.
  EXPECT_EQ(Resources::Load<GameObject>("NoSuchTemplate"), nullptr);
}

TEST_F(SceneTest, WorkPostedFromAnotherThreadRunsBeforeTheNextUpdate) {
  platform_test::Trace().clear();
  auto* p = GameObject::Create("P")->AddComponent<platform_test::Probe>("p");
  // Turns off part of the probe's own records; its Start is still recorded, as the expected list
  // shows. The update entry comes from the callback set next.
  p->recordSteps = false;
  p->onUpdate = [](platform_test::Probe&) { platform_test::Trace().push_back("update"); };
  std::thread worker([this] { rt().PostToMainThread([] { platform_test::Trace().push_back("posted"); }); });
  // Waiting for the worker ensures the work is posted before the frame begins. Without it the
  // frame could run first and the order would depend on timing.
  worker.join();
  // Drops what was recorded up to now. Had the posted work run at once on the worker, its entry
  // would be lost here and the check would fail.
  platform_test::Trace().clear();
  rt().Frame();
  EXPECT_EQ(platform_test::Trace(), (std::vector<std::string>{"posted", "p.Start", "update"}));
}

int g_resetValue = 0;
// Puts back the value that the variable starts with, so any other value seen in the test shows
// that no reset has run since it was written.
void ResetValue() { g_resetValue = 0; }

// Uses no fixture, because it needs to decide itself when a runtime is made and when it ends.
TEST(StaticResetTest, RunOncePerRuntimeNotOnSceneLoads) {
  StaticResets::Register(&ResetValue);
  StaticResets::Register(&ResetValue);
  {
    Runtime rt;
    // Written after the runtime exists, since making one runs the resets and would wipe an earlier
    // value.
    g_resetValue = 5;
    SceneManager::RegisterScene("One", "Scenes/One", [](Scene&) {});
    SceneManager::LoadScene("One");
    rt.Frame();
    // Loads the same scene again, which replaces the first one. A reset tied to scene loads would
    // turn the 5 into 0.
    SceneManager::LoadScene("One");
    rt.Frame();
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "One");
    EXPECT_EQ(g_resetValue, 5);  // survives the second load
    // A fresh nonzero value, so that the 0 read after the block can be put down to the runtime's
    // end.
    g_resetValue = 6;
  }
  EXPECT_EQ(g_resetValue, 0);  // teardown reset
  // Written while no runtime exists, as a leftover from outside would be. Making the next runtime
  // must clear it.
  g_resetValue = 9;
  Runtime fresh;
  EXPECT_EQ(g_resetValue, 0);  // a new runtime starts clean
}

// Objects made by the scene's builder stay inactive until it has finished. Then they wake
// together, ordered by type and not by creation.
TEST_F(SceneTest, SceneBuildsDormantThenWakesAsOneBatch) {
  platform_test::Trace().clear();
  std::vector<std::string> changes;
  SceneManager::RegisterScene("City", "Scenes/City", [](Scene&) {
    GameObject* a = GameObject::Create("A");
    a->AddComponent<platform_test::Probe>("a")->recordSteps = false;
    platform_test::Trace().push_back(a->activeInHierarchy() ? "live-while-building" : "dormant");
    // Created after A, yet it wakes first in the expected trace. That tells an ordered batch from
    // objects woken one by one as they were built.
    GameObject::Create("B")->AddComponent<platform_test::EarlyProbe>("b")->recordSteps = false;
  });
  GameObject* keeper = GameObject::Create("Keeper");
  // Marks the keeper to survive the load that frees the other object of the old scene.
  DontDestroyOnLoad(keeper);
  GameObject* doomed = GameObject::Create("Doomed");
  Ref<GameObject> doomedRef = doomed;
  AsyncOperation* op = SceneManager::LoadSceneAsync("City");
  ASSERT_NE(op, nullptr);
  // The load spans two frames: after the first it has made progress but is not done, and after the
  // second the scene is active and the old objects are gone.
  rt().Frame();
  EXPECT_FALSE(op->isDone());
  EXPECT_GT(op->progress(), 0.0f);
  rt().Frame();
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "City");
  EXPECT_FALSE(doomedRef);
  EXPECT_NE(GameObject::Find("Keeper"), nullptr);
  // Awake and OnEnable run as a pair for b and then for a, and both Starts follow once the whole
  // batch is awake. "dormant" comes first because the builder runs before any hook.
  EXPECT_EQ(platform_test::Trace(),
            (std::vector<std::string>{"dormant", "b.Awake", "b.OnEnable", "a.Awake", "a.OnEnable", "b.Start",
                                      "a.Start"}));
}

TEST_F(SceneTest, HierarchyQueries) {
  GameObject* root = GameObject::Create("Root");
  GameObject* mid = GameObject::Create("Mid", &root->transform());
  GameObject* leaf = GameObject::Create("Leaf", &mid->transform());
  GameObject* hidden = GameObject::Create("Hidden", &root->transform());
  // Keeps one branch out of the default searches: its probe turns up below only where inactive
  // objects are asked for.
  hidden->SetActive(false);
  auto* deep = leaf->AddComponent<platform_test::Probe>("deep");
  auto* off = hidden->AddComponent<platform_test::EarlyProbe>("off");
  EXPECT_EQ(root->GetComponentInChildren<platform_test::Probe>(), deep);
  EXPECT_EQ(root->GetComponentsInChildren<platform_test::Probe>(true).size(), 2u);  // derived types match
  // Without the flag the probe on the inactive object is skipped, leaving one of the two.
  EXPECT_EQ(root->GetComponentsInChildren<platform_test::Probe>().size(), 1u);
  // The search upward begins at the object itself, so the leaf finds its own transform and not
  // that of its parent.
  EXPECT_EQ(leaf->GetComponentInParent<Transform>(), &leaf->transform());
  EXPECT_EQ(root->transform().Find("Mid/Leaf"), &leaf->transform());
  EXPECT_EQ(GameObject::Find("Root/Mid/Leaf"), leaf);
  // Finding by name passes over inactive objects, even though this one exists.
  EXPECT_EQ(GameObject::Find("Hidden"), nullptr);
  EXPECT_TRUE(leaf->transform().IsChildOf(root->transform()));
  EXPECT_EQ(FindObjectsOfType<platform_test::Probe>().size(), 1u);
  // With inactive objects included there are two matches, and the front one is the probe that was
  // added first.
  EXPECT_EQ(FindObjectsOfType<platform_test::Probe>(true).front(), deep);  // creation order
  EXPECT_EQ(off->ToString(), "Hidden (Tests.EarlyProbe)");
  EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
  // An unknown layer gives -1, which must not be used as a shift count when building a mask.
  EXPECT_EQ(LayerMask::NameToLayer("NoSuchLayer"), -1);

  mid->transform().SetLocalPosition({0, 1, 0});
  root->transform().SetLocalRotation(Quaternion::AngleAxis(90, Vector3::up()));
  root->transform().SetLocalScale({2, 2, 2});
  leaf->transform().SetLocalPosition({0, 0, 1});
  // The leaf's (0, 0, 1) becomes (0, 1, 1) through the middle, (0, 2, 2) by the root's scale and
  // (2, 2, 0) by its quarter turn about the up axis. Turning before scaling would give the same
  // here, as the scale is uniform.
  const Vector3 p = leaf->transform().position();
  EXPECT_NEAR(p.x, 2.0f, 1e-5f);
  EXPECT_NEAR(p.y, 2.0f, 1e-5f);
  EXPECT_NEAR(p.z, 0.0f, 1e-5f);
  // The leaf's own position, taken into its local space, must come back as the origin.
  const Vector3 back = leaf->transform().InverseTransformPoint(p);
  EXPECT_NEAR(back.magnitude(), 0.0f, 1e-5f);
  // Made a root with its world pose kept, the leaf takes over the scale of 2 that it had from its
  // old parent.
  leaf->transform().SetParent(nullptr, true);
  EXPECT_NEAR((leaf->transform().position() - p).magnitude(), 0.0f, 1e-5f);
  EXPECT_NEAR(leaf->transform().lossyScale().x, 2.0f, 1e-5f);
}

// The structure version of an object grows with every change below it (and
// only below it): components added and freed, children added, moved away,
// moved in, reordered and freed; poses and active flags do not count.
TEST_F(SceneTest, StructureVersionGrowsWithChangesBelowTheObject) {
  GameObject* root = GameObject::Create("Root");
  GameObject* child = GameObject::Create("Child", &root->transform());
  GameObject* other = GameObject::Create("Other");
  GameObject* second = GameObject::Create("Second", &root->transform());
  // The steps build on one another and must run in this order. For example, second goes to the
  // other object, then below child, and is freed there, so its removal still happens under the
  // root.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"component added below", [&] { child->AddComponent<platform_test::Probe>("p"); }},
      {"grandchild created", [&] { GameObject::Create("Grandchild", &child->transform()); }},
      {"child reordered", [&] { second->transform().SetSiblingIndex(0); }},
      {"child moved away", [&] { second->transform().SetParent(&other->transform(), false); }},
      {"child moved in", [&] { second->transform().SetParent(&child->transform(), false); }},
      {"component freed below", [&] { DestroyImmediate(child->GetComponent<platform_test::Probe>()); }},
      {"child freed", [&] { DestroyImmediate(second); }},
      {"copy placed below", [&] { Instantiate(*other, &root->transform()); }},
  };
  for (const auto& [what, change] : changes) {
    // Read anew for each step, so every change has to raise the version by itself and cannot pass
    // on the strength of an earlier one.
    const std::uint64_t before = root->structureVersion();
    change();
    EXPECT_GT(root->structureVersion(), before) << what;
  }
  // From here nothing may count: a pose, an active flag and a component added to an object outside
  // the root's tree.
  const std::uint64_t before = root->structureVersion();
  child->transform().SetLocalPosition({1, 2, 3});
  child->SetActive(false);
  other->AddComponent<platform_test::Probe>("elsewhere");
  EXPECT_EQ(root->structureVersion(), before);
}

// A watch is a counter shared by the transforms marked with its number. The test first makes
// changes that must raise it, then some that must not.
TEST_F(SceneTest, AWatchCountsTheChangesOfTheTransformsMarkedWithIt) {
  GameObject* other = GameObject::Create("Other");
  other->transform().SetLocalPosition({5, 0, 0});
  GameObject* marked = GameObject::Create("Marked");
  auto* probe = marked->AddComponent<platform_test::Probe>("p");
  const std::uint32_t watch = Transform::NewWatch();
  marked->transform().SetWatch(watch);
  // The order matters: marked is moved under the other object before that one is deactivated, so
  // the change reaches it through its parent. The probe is then disabled while its object is
  // inactive, and that still counts.
  const std::vector<std::pair<const char*, std::function<void()>>> counted = {
      {"local position", [&] { marked->transform().SetLocalPosition({1, 0, 0}); }},
      {"world rotation", [&] { marked->transform().SetRotation(Quaternion::Euler(0, 30, 0)); }},
      {"local scale", [&] { marked->transform().SetLocalScale({2, 2, 2}); }},
      {"moved under a moved object, keeping its world pose",
       [&] { marked->transform().SetParent(&other->transform(), true); }},
      {"deactivated", [&] { marked->SetActive(false); }},
      {"activated", [&] { marked->SetActive(true); }},
      {"deactivated with its parent", [&] { other->SetActive(false); }},
      {"a component disabled", [&] { probe->SetEnabled(false); }},
      {"told of a change", [&] { marked->transform().NoteWatchedChange(); }},
  };
  for (const auto& [what, change] : counted) {
    // The count is only required to grow, not by how much, since one call may change several
    // things at once.
    const std::uint64_t before = Transform::WatchCount(watch);
    change();
    EXPECT_GT(Transform::WatchCount(watch), before) << what;
  }
  // Writes that change nothing, writes to other transforms and to a copy.
  const std::uint64_t before = Transform::WatchCount(watch);
  // Writes back the value already held. The setters must compare before counting, or unchanged
  // poses would look like movement.
  marked->transform().SetLocalPosition(marked->transform().localPosition());
  marked->transform().SetLocalScale(marked->transform().localScale());
  // The probe was already disabled by a step above, so this call changes nothing.
  probe->SetEnabled(false);
  // By now this is the parent of the marked object, whose world position moves with it. The watch
  // still stays put: it follows the pose written on the marked transform, not poses inherited from
  // above.
  other->transform().SetLocalPosition({6, 0, 0});
  GameObject* copy = Instantiate(*marked);
  // A copy does not inherit the mark, so moving it afterwards leaves the count alone.
  EXPECT_EQ(copy->transform().watch(), 0u);
  copy->transform().SetLocalPosition({9, 9, 9});
  EXPECT_EQ(Transform::WatchCount(watch), before);
  // The number was handed out by NewWatch and is given back once the test is done with it.
  Transform::ReleaseWatch(watch);
}

// The world pose of `t` as the walk up the parents makes it: the point
// carried out through each parent's local pose, the rotation and scale
// composed from the root down.
struct WalkedPose {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale;
};
// Position is worked out from the transform upward, rotation and scale from the root down through
// the recursion. The order of the operations is part of the contract: floating-point results
// depend on grouping, and the tests compare bits. The position in the recursive result is not
// used.
WalkedPose WalkPose(const Transform& t) {
  Vector3 p = t.localPosition();
  for (const Transform* a = t.parent(); a != nullptr; a = a->parent())
    p = a->localRotation() * Vector3::Scale(a->localScale(), p) + a->localPosition();
  // For a scale of 2 on the parent and 3 on the child this gives 6 on each axis: scales multiply
  // by component, without regard to rotation in between.
  if (const Transform* parent = t.parent()) {
    const WalkedPose up = WalkPose(*parent);
    return {p, up.rotation * t.localRotation(), Vector3::Scale(up.scale, t.localScale())};
  }
  return {p, t.localRotation(), t.localScale()};
}

// Stricter than comparing values: 0 and -0 differ here, and a result off by the last bit fails. It
// shows that the cache repeats the walk's arithmetic exactly.
bool SameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(const Quaternion& a, const Quaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Cached world poses keep the walk's bits through every kind of change, read
// in any order: a change to a parent that was read reaches the children below
// it, whether or not they were read since their own last change.
TEST_F(SceneTest, CachedWorldPosesKeepTheBitsOfTheWalkThroughEveryChange) {
  GameObject* root = GameObject::Create("Root");
  GameObject* mid = GameObject::Create("Mid", &root->transform());
  GameObject* leaf = GameObject::Create("Leaf", &mid->transform());
  GameObject* other = GameObject::Create("Other");
  GameObject* side = GameObject::Create("Side", &other->transform());
  const std::vector<GameObject*> all = {root, mid, leaf, other, side};
  // Compares every object with a fresh walk. Since it reads all the poses, it also fills the
  // caches, so the next change starts from a state in which everything was up to date.
  auto check = [&](const char* what) {
    for (const GameObject* g : all) {
      const WalkedPose want = WalkPose(g->transform());
      Vector3 p;
      Quaternion q;
      // The combined read comes before the single ones, so it is the one that meets a stale cache;
      // the others then read what it left.
      g->transform().GetPositionAndRotation(p, q);
      EXPECT_TRUE(SameBits(g->transform().position(), want.position)) << what << ": " << g->name();
      EXPECT_TRUE(SameBits(g->transform().rotation(), want.rotation)) << what << ": " << g->name();
      EXPECT_TRUE(SameBits(g->transform().lossyScale(), want.scale)) << what << ": " << g->name();
      EXPECT_TRUE(SameBits(p, want.position) && SameBits(q, want.rotation)) << what << ": " << g->name();
    }
  };
  // Each step runs on the tree left by the one before, and the reads inside some steps set up a
  // particular mix of fresh and stale caches.
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"local poses", [&] {
         root->transform().SetLocalPositionAndRotation({1.1f, 2.3f, -0.7f}, Quaternion::Euler(13, 71, -29));
         root->transform().SetLocalScale({1.3f, 0.9f, 2.1f});
         mid->transform().SetLocalPositionAndRotation({0.3f, -1.9f, 4.1f}, Quaternion::Euler(-37, 11, 83));
         leaf->transform().SetLocalPosition({2.7f, 0.1f, -3.3f});
         side->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
       }},
      {"the root moved", [&] { root->transform().SetLocalPosition({-4.2f, 0.6f, 9.9f}); }},
      {"the root turned after only the middle was read",
       [&] {
         root->transform().SetLocalRotation(Quaternion::Euler(3, 5, 7));
         (void)mid->transform().position();
         // The read above refreshed the middle but not the leaf, which was stale already. This
         // second turn must still reach the leaf through the middle.
         root->transform().SetLocalRotation(Quaternion::Euler(-17, 23, 41));
       }},
      {"the root moved, the leaf read through the middle, the root moved again",
       [&] {
         root->transform().SetLocalPosition({0.8f, -1.4f, 2.2f});
         (void)leaf->transform().position();
         // Reading the leaf also needed its parents' poses. After that, a new change at the root
         // has to make the whole chain stale again.
         root->transform().SetLocalPosition({-3.1f, 0.2f, 5.7f});
       }},
      {"the leaf moved, then its unread parent",
       [&] {
         leaf->transform().SetLocalPosition({0.2f, 0.4f, 0.8f});
         // The leaf is already stale from its own write when its parent changes, so marking it a
         // second time must do no harm and lose nothing.
         mid->transform().SetLocalScale({1.7f, 1.1f, 0.6f});
       }},
      {"the leaf read, then the middle moved",
       [&] {
         (void)leaf->transform().rotation();
         // The opposite case to the one before: the leaf is fresh when its parent moves, and its
         // cached pose must be dropped.
         mid->transform().SetLocalPosition({5.5f, -2.5f, 1.5f});
       }},
      {"a world write", [&] { leaf->transform().SetPositionAndRotation({7, 8, 9}, Quaternion::Euler(0, 90, 0)); }},
      {"moved keeping its world pose", [&] { mid->transform().SetParent(&side->transform(), true); }},
      {"moved keeping its local pose", [&] { mid->transform().SetParent(&root->transform(), false); }},
      {"made a root", [&] { leaf->transform().SetParent(nullptr, false); }},
      {"moved under a stale parent",
       [&] {
         other->transform().SetLocalPosition({0, 3, 0});
         // The new parent's own cache is out of date at this moment, because the object above it
         // has just moved. The leaf must not take up the old pose.
         leaf->transform().SetParent(&side->transform(), false);
       }},
  };
  for (const auto& [what, change] : changes) {
    // Checked after every step, so a failure names the change that caused it.
    change();
    check(what);
  }
  // A copy starts without a cache of its own.
  const GameObject* copy = Instantiate(*root);
  // By now the middle is back under the root and the leaf has gone elsewhere, so child 0 is the
  // copy of the middle.
  const Transform& copied = *copy->transform().GetChild(0);
  EXPECT_TRUE(SameBits(copied.position(), WalkPose(copied).position));
}

// Job bodies read world poses without filling the cache, and read the same
// bits as the main thread, on one worker (inline) and on several.
TEST_F(SceneTest, JobsReadTheSameWorldPosesAndLeaveTheCacheToTheMainThread) {
  GameObject* root = GameObject::Create("Root");
  root->transform().SetLocalRotation(Quaternion::Euler(10, 20, 30));
  std::vector<GameObject*> leaves;
  for (int i = 0; i < 32; ++i) {
    GameObject* g = GameObject::Create("Leaf", &root->transform());
    const float f = static_cast<float>(i);
    // Gives each leaf its own position and turn, so a result stored at the wrong index would not
    // match.
    g->transform().SetLocalPositionAndRotation({0.1f * f, 1, 2}, Quaternion::Euler(0, 7.0f * f, 0));
    leaves.push_back(g);
  }
  for (int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    Jobs::SetWorkerCount(workers);
    // The root moves to x = 1 in the first pass and x = 4 in the second. The main thread filled
    // the caches at the end of the first pass, so without a new value the second would start with
    // fresh poses.
    root->transform().SetLocalPosition({static_cast<float>(workers), 0, 0});  // every leaf stale
    std::vector<Vector3> positions(leaves.size());
    std::vector<Quaternion> rotations(leaves.size());
    std::vector<std::uint64_t> versions(leaves.size());
    Jobs::ParallelFor(static_cast<int>(leaves.size()), 4, [&](int begin, int end) {
      // Must hold in the pass with one worker too, where the body runs inline: the ban on filling
      // the cache depends on being in a job, not on the thread.
      EXPECT_TRUE(Jobs::InsideJob());
      for (int i = begin; i < end; ++i) {
        const Transform& t = leaves[static_cast<std::size_t>(i)]->transform();
        // Each index belongs to one range, so the bodies write to separate elements and need no
        // lock. The vectors were sized beforehand and do not grow here.
        positions[static_cast<std::size_t>(i)] = t.position();
        rotations[static_cast<std::size_t>(i)] = t.rotation();
        versions[static_cast<std::size_t>(i)] = t.worldPoseVersion();
      }
    });
    EXPECT_FALSE(Jobs::InsideJob());
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      // Version 0 means that no cached pose was available: the job worked the pose out and stored
      // nothing.
      EXPECT_EQ(versions[i], 0u) << "a job may not fill the cache";
      // This main-thread read comes after the job and does fill the cache, which is why the
      // version below is no longer 0.
      EXPECT_TRUE(SameBits(positions[i], leaves[i]->transform().position()));
      EXPECT_TRUE(SameBits(rotations[i], leaves[i]->transform().rotation()));
      EXPECT_NE(leaves[i]->transform().worldPoseVersion(), 0u);
    }
  }
  // The worker count is set by a static call and would otherwise stay at 4 after the loop.
  Jobs::SetWorkerCount(0);
}

// The world pose version moves with every change up the chain, also after
// changes that were never read, and stays put while nothing changes.
TEST_F(SceneTest, TheWorldPoseVersionMovesWithEveryChangeUpTheChain) {
  // The version lets a user of the pose see that it may have changed without comparing poses. The
  // leaf is written to directly just once; the other changes come from above.
  GameObject* root = GameObject::Create("Root");
  GameObject* mid = GameObject::Create("Mid", &root->transform());
  GameObject* leaf = GameObject::Create("Leaf", &mid->transform());
  GameObject* other = GameObject::Create("Other");
  const Transform& t = leaf->transform();
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"its own local position", [&] { leaf->transform().SetLocalPosition({1, 0, 0}); }},
      {"the root's scale", [&] { root->transform().SetLocalScale({2, 2, 2}); }},
      {"the middle turned twice, unread between",
       [&] {
         mid->transform().SetLocalRotation(Quaternion::Euler(0, 10, 0));
         // A second change while the leaf is still stale must not be mistaken for the state last
         // read.
         mid->transform().SetLocalRotation(Quaternion::Euler(0, 20, 0));
       }},
      {"the root moved after the middle was read",
       [&] {
         (void)mid->transform().position();
         root->transform().SetLocalPosition({0, 5, 0});
       }},
      {"the middle moved under another keeping its local pose",
       [&] { mid->transform().SetParent(&other->transform(), false); }},
      {"the new parent moved", [&] { other->transform().SetLocalPosition({3, 0, 0}); }},
  };
  for (const auto& [what, change] : changes) {
    // Reading the version also brings the pose up to date. Two reads in a row must agree, or
    // callers would redo their work for nothing.
    const std::uint64_t before = t.worldPoseVersion();
    EXPECT_NE(before, 0u);
    EXPECT_EQ(t.worldPoseVersion(), before) << what;
    change();
    EXPECT_NE(t.worldPoseVersion(), before) << what;
  }
  const std::uint64_t settled = t.worldPoseVersion();
  // The middle now hangs below the other object, so the root's move concerns neither it nor the
  // leaf, and the version must hold still.
  root->transform().SetLocalPosition({9, 9, 9});  // no longer above the leaf
  (void)t.position();
  EXPECT_EQ(t.worldPoseVersion(), settled);
}

// A transform marked with a move list is named in it once for each change of
// its world pose made between clearings, through any parent; a freed one
// leaves the list and a released list takes nothing more.
TEST_F(SceneTest, AMoveListNamesAMarkedTransformOnceForEveryChangeUpTheChain) {
  // Two transforms share one list: the leaf, moved mainly through its parents, and the other
  // object, which later becomes one of those parents.
  GameObject* root = GameObject::Create("Root");
  GameObject* mid = GameObject::Create("Mid", &root->transform());
  GameObject* leaf = GameObject::Create("Leaf", &mid->transform());
  GameObject* other = GameObject::Create("Other");
  const std::uint32_t list = Transform::NewMoveList();
  // Fetches the list again at each call, so the checks see its present content.
  auto moved = [&] { return Transform::MovedTransforms(list); };
  leaf->transform().TrackMoves(list);
  other->transform().TrackMoves(list);
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"its own local position", [&] { leaf->transform().SetLocalPosition({1, 0, 0}); }},
      {"the root's scale", [&] { root->transform().SetLocalScale({2, 2, 2}); }},
      {"the middle turned twice, read between",
       [&] {
         mid->transform().SetLocalRotation(Quaternion::Euler(0, 10, 0));
         (void)leaf->transform().position();
         // The read in between makes the leaf fresh, so it is noted as moved twice. The list must
         // still name it once.
         mid->transform().SetLocalRotation(Quaternion::Euler(0, 20, 0));
       }},
      {"the middle moved under another keeping its local pose",
       [&] { mid->transform().SetParent(&other->transform(), false); }},
  };
  for (const auto& [what, change] : changes) {
    (void)leaf->transform().worldPoseVersion();
    (void)other->transform().worldPoseVersion();
    // Both marked poses are read before the list is emptied, so what it names afterwards comes
    // from this step's change.
    Transform::ClearMoveList(list);
    change();
    // The other object is marked as well but does not move in any of these steps, not even when
    // the middle is put under it, so it must be absent.
    EXPECT_EQ(moved(), std::vector<Transform*>{&leaf->transform()}) << what;
  }
  // The parent now marked too: both named, each once.
  (void)leaf->transform().worldPoseVersion();
  Transform::ClearMoveList(list);
  other->transform().SetLocalPosition({3, 0, 0});
  // The second write finds both transforms in the list already and adds nothing. The expected
  // order puts the parent before the leaf.
  other->transform().SetLocalPosition({4, 0, 0});
  EXPECT_EQ(moved(), (std::vector<Transform*>{&other->transform(), &leaf->transform()}));
  // The list holds plain pointers, so a freed transform has to be taken out or the list would keep
  // a dangling one.
  DestroyImmediate(leaf);
  EXPECT_EQ(moved(), std::vector<Transform*>{&other->transform()});
  Transform::ReleaseMoveList(list);
  (void)other->transform().worldPoseVersion();
  // The transform was marked with the released list and moves again. Nothing may be recorded, and
  // asking for that list gives an empty result.
  other->transform().SetLocalPosition({5, 0, 0});
  EXPECT_TRUE(moved().empty());
}

// Covers both ways a kept result goes out of date, a component added and one freed, as well as one
// cache being used for two objects.
TEST_F(SceneTest, ACachedComponentIsSearchedAgainOnlyWhenTheObjectsComponentsChange) {
  GameObject* object = GameObject::Create("Holder");
  GameObject* other = GameObject::Create("Other");
  CachedComponent<platform_test::Probe> cache;
  // That nothing was found is a result worth keeping too, but it must be dropped when a probe is
  // added on the next line.
  EXPECT_EQ(cache.Get(*object), nullptr);  // absent, and kept so
  auto* probe = object->AddComponent<platform_test::Probe>("p");
  EXPECT_EQ(cache.Get(*object), probe);
  auto* elsewhere = other->AddComponent<platform_test::Probe>("q");
  EXPECT_EQ(cache.Get(*other), elsewhere);  // another object: its own search
  // Going back to the first object must not return the probe found on the other one.
  EXPECT_EQ(cache.Get(*object), probe);
  DestroyImmediate(probe);
  // The freed probe's address must not come back from the cache. Freeing a component counts as a
  // change, so the search runs again and finds none.
  EXPECT_EQ(cache.Get(*object), nullptr);
}

}  // namespace
