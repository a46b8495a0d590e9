// Contact and trigger callbacks: impulses, order and sides, triggers, the
// layer matrix and ignored pairs, when Exit comes, handlers that change the
// world, and allocation-free dispatch.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/physics_world.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/layers.h"
#include "tests/platform/physics_scene.h"

namespace {

using namespace platform;
using platform_test::Kind;

struct ContactEvent {
  std::string who;
  std::string what;   // Enter, Stay, Exit, TriggerEnter...
  std::string other;  // the other collider's object
  Vector3 impulse;
  Vector3 relativeVelocity;
  Vector3 normal;  // of the first contact point
  int contacts = 0;
  std::uint64_t step = 0;
};

std::vector<ContactEvent>& Log() {
  static std::vector<ContactEvent> log;
  return log;
}

// Records every contact and trigger callback it gets.
class ContactProbe : public Behaviour {
  PLATFORM_TYPE(ContactProbe, Behaviour, "Tests.ContactProbe", 0)

 public:
  ContactProbe() = default;
  explicit ContactProbe(std::string n) : who(std::move(n)) {}
  std::string who;
  bool record = true;
  std::function<void(ContactProbe&, const Collision&)> onEnter;

 protected:
  void OnCollisionEnter(const Collision& c) override {
    Add("Enter", c);
    if (onEnter) onEnter(*this, c);
  }
  void OnCollisionStay(const Collision& c) override { Add("Stay", c); }
  void OnCollisionExit(const Collision& c) override { Add("Exit", c); }
  void OnTriggerEnter(Collider& c) override { AddTrigger("TriggerEnter", c); }
  void OnTriggerStay(Collider& c) override { AddTrigger("TriggerStay", c); }
  void OnTriggerExit(Collider& c) override { AddTrigger("TriggerExit", c); }

 private:
  void Add(const char* what, const Collision& c) {
    if (!record) return;
    ContactEvent e;
    e.who = who;
    e.what = what;
    e.other = c.gameObject() != nullptr ? c.gameObject()->name() : "?";
    e.impulse = c.impulse();
    e.relativeVelocity = c.relativeVelocity();
    e.contacts = c.contactCount();
    if (e.contacts > 0) e.normal = c.GetContact(0).normal;
    e.step = Physics::world().stepCount();
    Log().push_back(e);
  }
  void AddTrigger(const char* what, Collider& c) {
    if (!record) return;
    ContactEvent e;
    e.who = who;
    e.what = what;
    e.other = c.gameObject().name();
    e.step = Physics::world().stepCount();
    Log().push_back(e);
  }
};

class PhysicsContacts : public platform_test::PhysicsTest {
 protected:
  PhysicsContacts() { Log().clear(); }

  static std::vector<std::string> Kinds(const std::string& who) {
    std::vector<std::string> out;
    for (const ContactEvent& e : Log())
      if (e.who == who && (out.empty() || out.back() != e.what)) out.push_back(e.what);
    return out;
  }
  static int Count(const std::string& who, const std::string& what) {
    int n = 0;
    for (const ContactEvent& e : Log()) n += e.who == who && e.what == what;
    return n;
  }
  static const ContactEvent* Last(const std::string& who, const std::string& what) {
    for (auto it = Log().rbegin(); it != Log().rend(); ++it)
      if (it->who == who && it->what == what) return &*it;
    return nullptr;
  }
};

// ---------------------------------------------------------------------------
// Impulses and signs

TEST_F(PhysicsContacts, HeadOnImpulseIsMassTimesVelocityChange) {
  PhysicMaterial* slick = Material(0, 0, PhysicMaterialCombine::Minimum);
  Rigidbody* a = Body(Kind::Box, {0, 5, 0}, "A");
  Rigidbody* b = Body(Kind::Box, {3, 5, 0}, "B");
  for (Rigidbody* r : {a, b}) {
    r->SetUseGravity(false);
    r->SetAngularDrag(0);
    r->GetComponent<Collider>()->SetSharedMaterial(slick);
    r->gameObject().AddComponent<ContactProbe>(r->gameObject().name());
  }
  a->SetMass(2.0f);
  a->SetVelocity({5, 0, 0});
  Steps(60);
  const float dvA = 5.0f - a->velocity().x;
  const float dvB = b->velocity().x;
  ASSERT_GT(dvA, 1.0f);
  Vector3 onA, onB;
  for (const ContactEvent& e : Log()) (e.who == "A" ? onA : onB) += e.impulse;
  EXPECT_NEAR(-onA.x, 2.0f * dvA, 0.01f * 2.0f * dvA);
  EXPECT_NEAR(onB.x, 1.0f * dvB, 0.01f * dvB);
  const ContactEvent* enter = Last("A", "Enter");
  ASSERT_NE(enter, nullptr);
  // Normals point from the other collider toward this one; the relative
  // velocity is the other's minus this one's.
  EXPECT_NEAR(enter->normal.x, -1.0f, 1e-3f);
  EXPECT_NEAR(enter->relativeVelocity.x, -5.0f, 0.05f);
  EXPECT_NEAR(Last("B", "Enter")->normal.x, 1.0f, 1e-3f);
  EXPECT_NEAR(Last("B", "Enter")->relativeVelocity.x, 5.0f, 0.05f);
}

TEST_F(PhysicsContacts, RestingBoxReportsItsWeightPerStep) {
  for (float dt : {0.02f, 0.01f}) {
    SCOPED_TRACE(dt);
    Fresh(dt);
    Log().clear();
    BoxGround();
    Rigidbody* box = Body(Kind::Box, {0, 0.5f, 0}, "Box");
    box->SetMass(10.0f);
    box->gameObject().AddComponent<ContactProbe>("Box");
    Steps(static_cast<int>(0.5f / dt));
    Log().clear();
    Steps(10);
    ASSERT_EQ(Count("Box", "Stay"), 10);
    for (const ContactEvent& e : Log()) {
      EXPECT_NEAR(e.impulse.y, 10.0f * 9.81f * dt, 0.01f * 10.0f * 9.81f * dt);
      EXPECT_NEAR(e.normal.y, 1.0f, 1e-4f);
    }
  }
}

// ---------------------------------------------------------------------------
// Deep overlap

// Two free 1 m boxes of 1 kg placed overlapping sideways by `overlap`: how far
// each is pushed in the first step, with the deep-overlap correction as set.
TEST_F(PhysicsContacts, DynamicBodiesPlacedInsideEachOtherSeparateAtTheSetShareUpToTheCap) {
  const float dt = 0.02f;
  const float ordinary = 0.2f;  // the solver's share of any overlap per step
  const DynamicDepenetration defaults;
  DynamicDepenetration off;
  off.enabled = false;
  DynamicDepenetration slowCap;
  slowCap.maxSpeed = 4.0f;  // 8 cm a step, under the share of 0.3 m
  struct Case {
    const char* label;
    DynamicDepenetration setting;
    float overlap;     // m
    float pushEach;    // m, each box in the first step
  };
  const Case cases[] = {
      // 0.2 x 0.04 + 0.8 x 0.26 = 0.216 m, held to 10 m/s x 0.02 s = 0.2 m.
      {"0.3 m at the defaults: capped", defaults, 0.3f, 0.1f},
      // 0.2 x 0.04 + 0.8 x 0.08 = 0.072 m.
      {"0.12 m at the defaults: under the cap", defaults, 0.12f, 0.036f},
      {"0.3 m under a 4 m/s cap", slowCap, 0.3f, 0.04f},
      {"0.3 m with the setting off", off, 0.3f, 0.5f * ordinary * 0.3f},
      {"0.03 m, shallower than its depth", defaults, 0.03f, 0.5f * ordinary * 0.03f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Fresh(dt);
    Physics::SetDynamicDepenetration(c.setting);
    Rigidbody* a = Body(Kind::Box, {0, 5, 0}, "A");
    Rigidbody* b = Body(Kind::Box, {1.0f - c.overlap, 5, 0}, "B");
    for (Rigidbody* r : {a, b}) r->SetUseGravity(false);
    Steps(1);
    // Shallow overlaps are corrected through the velocity; deep ones move
    // the bodies only, so the pair does not fly apart afterwards.
    const float tolerance = 0.01f * c.pushEach + 1e-4f;
    EXPECT_NEAR(-a->position().x, c.pushEach, tolerance);
    EXPECT_NEAR(b->position().x - (1.0f - c.overlap), c.pushEach, tolerance);
    EXPECT_NEAR(a->position().y, 5.0f, 1e-4f);
    if (c.overlap > 0.04f) {
      EXPECT_LT(std::fabs(b->velocity().x), 0.01f) << b->velocity().x;
    }
  }

  // A setting out of range is refused and the one in force kept.
  Fresh(dt);
  DynamicDepenetration bad;
  bad.errorReduction = std::numeric_limits<float>::quiet_NaN();
  Physics::SetDynamicDepenetration(slowCap);
  Physics::SetDynamicDepenetration(bad);
  EXPECT_EQ(Physics::dynamicDepenetration().maxSpeed, 4.0f);
  EXPECT_EQ(Physics::dynamicDepenetration().errorReduction, 0.8f);
}

// What a deep overlap with a static or kinematic collider does, step by step,
// bit for bit the same with the dynamic-pair correction on and off.
TEST_F(PhysicsContacts, OverlapsWithStaticAndKinematicCollidersIgnoreTheDynamicPairCorrection) {
  // Each builds its scene and returns the dynamic body to follow.
  struct Case {
    const char* label;
    std::function<Rigidbody*()> build;
  };
  const Case cases[] = {
      {"a box resting on a static floor",
       [this] {
         BoxGround();
         return Body(Kind::Box, {0, 0.5f, 0});
       }},
      {"a box placed 0.25 m into a static floor",
       [this] {
         BoxGround();
         return Body(Kind::Box, {0, 0.25f, 0});
       }},
      {"a box hitting a static wall at 20 m/s",
       [this] {
         GameObject* wall = GameObject::Create("Wall");
         wall->AddComponent<BoxCollider>()->SetSize({1, 4, 4});
         wall->transform().SetPosition({3, 2, 0});
         Rigidbody* box = Body(Kind::Box, {0, 2, 0});
         box->SetUseGravity(false);
         box->SetVelocity({20, 0, 0});
         return box;
       }},
      {"a box placed 0.3 m into a kinematic one",
       [this] {
         Body(Kind::Box, {0, 5, 0}, "Pinned")->SetIsKinematic(true);
         Rigidbody* box = Body(Kind::Box, {0.7f, 5, 0});
         box->SetUseGravity(false);
         return box;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<Vector3> runs[2];
    for (int run = 0; run < 2; ++run) {
      Fresh();
      DynamicDepenetration setting;
      setting.enabled = run == 0;
      Physics::SetDynamicDepenetration(setting);
      const Rigidbody* body = c.build();
      for (int step = 0; step < 40; ++step) {
        Steps(1);
        runs[run].push_back(body->position());
      }
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (std::size_t i = 0; i < runs[0].size(); ++i)
      ASSERT_TRUE(runs[0][i].Equals(runs[1][i])) << "differs at step " << i;
  }
}

// ---------------------------------------------------------------------------
// Order and sides

TEST_F(PhysicsContacts, EnterStayExitReachBothSidesAndTheBodyObject) {
  GameObject* ground = BoxGround();
  ground->AddComponent<ContactProbe>("Ground");
  // A body whose collider sits on a child object: the child's and the body
  // object's behaviours both hear, a disabled one too.
  GameObject* crate = GameObject::Create("Crate");
  crate->transform().SetPosition({0, 2, 0});
  Rigidbody* body = crate->AddComponent<Rigidbody>();
  crate->AddComponent<ContactProbe>("CrateBody")->SetEnabled(false);
  GameObject* shell = GameObject::Create("Shell", &crate->transform());
  shell->AddComponent<BoxCollider>();
  shell->AddComponent<ContactProbe>("Shell");
  Steps(60);
  body->SetPosition({0, 5, 0});
  Steps(3);
  const std::vector<std::string> expected{"Enter", "Stay", "Exit"};
  EXPECT_EQ(Kinds("Ground"), expected);
  EXPECT_EQ(Kinds("Shell"), expected);
  EXPECT_EQ(Kinds("CrateBody"), expected);
  EXPECT_EQ(Last("Ground", "Enter")->other, "Shell");
  EXPECT_EQ(Last("Shell", "Enter")->other, "Ground");
  // In one step: the lower-created collider's side first (the ground's).
  const ContactEvent& first = Log().front();
  EXPECT_EQ(first.who, "Ground");
  EXPECT_EQ(Log()[1].who, "Shell");
  EXPECT_EQ(Log()[2].who, "CrateBody");
  EXPECT_NEAR(Last("Shell", "Enter")->normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(Last("Ground", "Enter")->normal.y, -1.0f, 1e-3f);
  EXPECT_GT(Last("Shell", "Enter")->relativeVelocity.y, 1.0f);  // the ground came up at it
}

TEST_F(PhysicsContacts, TriggerReportsEnterStayEveryStepAndExit) {
  GameObject* zone = GameObject::Create("Zone");
  zone->transform().SetPosition({0, 5, 0});
  auto* box = zone->AddComponent<BoxCollider>();
  box->SetSize({4, 2, 4});
  box->SetIsTrigger(true);
  zone->AddComponent<ContactProbe>("Zone");
  Rigidbody* ball = Body(Kind::Sphere, {0, 8, 0}, "Ball");
  ball->SetUseGravity(false);
  ball->SetVelocity({0, -5, 0});
  ball->gameObject().AddComponent<ContactProbe>("Ball");
  Steps(100);
  const std::vector<std::string> expected{"TriggerEnter", "TriggerStay", "TriggerExit"};
  EXPECT_EQ(Kinds("Zone"), expected);
  EXPECT_EQ(Kinds("Ball"), expected);
  // Stay on every step between Enter and Exit.
  const std::uint64_t entered = Last("Zone", "TriggerEnter")->step;
  const std::uint64_t left = Last("Zone", "TriggerExit")->step;
  EXPECT_EQ(Count("Zone", "TriggerStay"), static_cast<int>(left - entered - 1));
  EXPECT_GT(left - entered, 20u);  // 3 m of overlap at 5 m/s is 0.6 s
  // The ball fell through: a trigger pushes nothing.
  EXPECT_NEAR(ball->velocity().y, -5.0f, 1e-4f);
}

TEST_F(PhysicsContacts, ASensorBoxResizedEveryStepFollowsItsSizeAndAllocatesNothing) {
  BoxGround();
  GameObject* post = GameObject::Create("Post");
  post->transform().SetPosition({0, 0.5f, 5});
  post->AddComponent<BoxCollider>();
  post->AddComponent<ContactProbe>("Post");
  Rigidbody* car = Body(Kind::Box, {0, 0.5f, 0}, "Car");
  GameObject* sensor = GameObject::Create("Sensor");
  sensor->transform().SetParent(&car->transform(), false);
  auto* box = sensor->AddComponent<BoxCollider>();
  box->SetIsTrigger(true);
  box->SetSize({0.5f, 0.5f, 0.1f});
  Steps(20);  // the car settles on the ground
  PhysicsWorld& world = Physics::world();
  float depth = 0.1f;
  auto grow = [&] {
    depth += 0.1f;
    box->SetSize({0.5f, 0.5f, depth});
    box->SetCenter({0, 0, depth * 0.5f});
    world.SimulateStep(0.02f);
    world.AfterSimulateStep();
  };
  grow();
  AllocationScope scope;
  while (depth < 4.0f) grow();
  EXPECT_EQ(scope.count(), 0u);  // before it reaches the post
  for (int i = 0; i < 20 && Count("Post", "TriggerEnter") == 0; ++i) grow();
  // The post's near face is 4.5 m ahead of the car's centre.
  EXPECT_NEAR(depth, 4.5f, 0.15f);
  EXPECT_NEAR(car->transform().position().y, 0.5f, 0.02f);  // still resting on the ground
}

// ---------------------------------------------------------------------------
// Layers and ignored pairs

TEST_F(PhysicsContacts, LayerMatrixAndIgnoredPairsStopContacts) {
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "layers" : "pair");
    Fresh();
    Log().clear();
    GameObject* ground = BoxGround();
    ground->SetLayer(9);
    ground->AddComponent<ContactProbe>("Ground");
    Rigidbody* box = Body(Kind::Box, {0, 2, 0}, "Box");
    box->gameObject().SetLayer(8);
    if (way == 0) {
      Physics::IgnoreLayerCollision(8, 9);
      EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
      EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 8));
    } else {
      Collider& a = *box->GetComponent<Collider>();
      Collider& b = *ground->GetComponent<Collider>();
      Physics::IgnoreCollision(a, b);
      EXPECT_TRUE(Physics::GetIgnoreCollision(b, a));
    }
    Steps(60);
    EXPECT_LT(box->position().y, -2.0f);  // fell through
    EXPECT_TRUE(Log().empty());
  }
}

// A box resting on the ground; then one way of ending the pair. Exit comes
// after the next step to the sides that are still active, and not at all
// when a side was destroyed.
TEST_F(PhysicsContacts, WhenExitArrivesForEachWayAPairEnds) {
  struct Case {
    const char* name;
    std::function<void(Rigidbody& box, Collider& boxCollider, Collider& ground)> end;
    bool groundGetsExit;
    bool boxGetsExit;
  };
  const Case cases[] = {
      {"collider disabled", [](Rigidbody&, Collider& c, Collider&) { c.SetEnabled(false); }, true, true},
      {"object deactivated", [](Rigidbody& b, Collider&, Collider&) { b.gameObject().SetActive(false); }, true, false},
      {"detectCollisions off", [](Rigidbody& b, Collider&, Collider&) { b.SetDetectCollisions(false); }, true, true},
      {"pair ignored", [](Rigidbody&, Collider& c, Collider& g) { Physics::IgnoreCollision(c, g); }, true, true},
      {"layer pair off",
       [](Rigidbody& b, Collider&, Collider&) {
         Physics::IgnoreLayerCollision(0, 12);
         b.gameObject().SetLayer(12);
       },
       true, true},
      {"destroyed", [](Rigidbody& b, Collider&, Collider&) { Destroy(&b.gameObject()); }, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Fresh();
    GameObject* ground = BoxGround();
    ground->AddComponent<ContactProbe>("Ground");
    Rigidbody* box = Body(Kind::Box, {0, 0.5f, 0}, "Box");
    box->gameObject().AddComponent<ContactProbe>("Box");
    Steps(10);
    Log().clear();
    k.end(*box, *box->GetComponent<Collider>(), *ground->GetComponent<Collider>());
    const std::uint64_t before = Physics::world().stepCount();
    Steps(3);
    EXPECT_EQ(Count("Ground", "Exit"), k.groundGetsExit ? 1 : 0);
    EXPECT_EQ(Count("Box", "Exit"), k.boxGetsExit ? 1 : 0);
    if (const ContactEvent* exit = Last("Ground", "Exit")) {
      EXPECT_EQ(exit->step, before + 1);
    }
    EXPECT_EQ(Count("Ground", "Stay"), 0);
    EXPECT_EQ(Count("Ground", "Enter"), 0);
  }
}

// ---------------------------------------------------------------------------
// Handlers that change the world

TEST_F(PhysicsContacts, HandlerMayDestroyMakeKinematicAndIgnoreInsideEnter) {
  BoxGround()->AddComponent<ContactProbe>("Ground");
  Rigidbody* ball = Body(Kind::Sphere, {0, 3, 0}, "Ball");
  Rigidbody* target = Body(Kind::Box, {0, 1.5f, 0}, "Target");
  target->SetIsKinematic(true);
  target->gameObject().AddComponent<ContactProbe>("Target");
  Rigidbody* bystander = Body(Kind::Box, {3, 0.5f, 0}, "Bystander");
  auto* probe = ball->gameObject().AddComponent<ContactProbe>("Ball");
  bool handled = false;
  probe->onEnter = [&](ContactProbe& self, const Collision& c) {
    if (handled) return;
    handled = true;
    Destroy(&c.rigidbody()->gameObject());
    self.GetComponent<Rigidbody>()->SetIsKinematic(true);
    Physics::IgnoreCollision(*self.GetComponent<Collider>(), *bystander->GetComponent<Collider>());
  };
  Steps(60);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(ball->isKinematic());
  // The target's own Enter named a collider being destroyed: skipped.
  EXPECT_EQ(Count("Target", "Enter"), 0);
  EXPECT_EQ(GameObject::Find("Target"), nullptr);
  EXPECT_NEAR(ball->position().y, 2.5f, 0.05f);  // held where it touched and was made kinematic
  EXPECT_TRUE(Physics::GetIgnoreCollision(*ball->GetComponent<Collider>(), *bystander->GetComponent<Collider>()));
  EXPECT_EQ(Physics::world().bodyCount(), 2);
}

TEST_F(PhysicsContacts, SteadyStateStepAndDispatchAllocateNothing) {
  BoxGround()->AddComponent<ContactProbe>("Ground")->record = false;
  for (int i = 0; i < 4; ++i) {
    Rigidbody* box = Body(Kind::Box, {static_cast<float>(i) * 1.5f, 0.5f, 0}, "Box");
    box->gameObject().AddComponent<ContactProbe>("Box")->record = false;
  }
  Steps(20);
  PhysicsWorld& world = Physics::world();
  AllocationScope scope;
  for (int i = 0; i < 10; ++i) {
    world.SimulateStep(0.02f);
    world.AfterSimulateStep();
  }
  EXPECT_EQ(scope.count(), 0u);
}

}  // namespace
