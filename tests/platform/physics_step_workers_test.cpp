// The rigid-body step on any worker count: bodies in many separate islands,
// enough of them and of their contacts and joints for the step's per-body
// phases and the solve to be split over workers, end every step in the same
// bits, and report their contacts in the same order, on 1, 2, 7 and 15
// workers.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/fixed_joint.h"
#include "vexa/platform/physics/physics_world.h"
#include "tests/platform/physics_scene.h"

namespace {

using namespace platform;
using platform_test::Kind;

struct Digest {
  std::uint64_t value = 1469598103934665603ull;
  void Add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) value = (value ^ bytes[i]) * 1099511628211ull;
  }
  void Add(float f) { Add(&f, sizeof f); }
  void Add(const Vector3& v) {
    Add(v.x);
    Add(v.y);
    Add(v.z);
  }
  void Add(const Quaternion& q) {
    Add(q.x);
    Add(q.y);
    Add(q.z);
    Add(q.w);
  }
};

// The contact callbacks in the order they came, with their impulses' bits.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

class ContactOrder : public Behaviour {
  PLATFORM_TYPE(ContactOrder, Behaviour, "Tests.ContactOrder", 0)

 protected:
  void OnCollisionEnter(const Collision& c) override { Note("Enter", c); }
  void OnCollisionStay(const Collision& c) override { Note("Stay", c); }
  void OnCollisionExit(const Collision& c) override { Note("Exit", c); }

 private:
  void Note(const char* what, const Collision& c) {
    Digest d;
    d.Add(c.impulse());
    d.Add(c.relativeVelocity());
    Events().push_back(gameObject().name() + " " + what + " " +
                       (c.gameObject() != nullptr ? c.gameObject()->name() : "?") + " " + std::to_string(d.value));
  }
};

struct DriveRecord {
  std::vector<std::uint64_t> steps;  // the bodies' state after each step
  std::vector<std::string> events;
};

class PhysicsStepWorkers : public platform_test::PhysicsTest {
 protected:
  ~PhysicsStepWorkers() override { Jobs::SetWorkerCount(0); }

  // 120 cells 6 m apart on a static floor, each its own island: a box thrown
  // onto a box that rests on the floor (two bodies in contact, with the floor
  // and each other), every third top box carrying a sphere on a fixed joint.
  // With `kinematicFloor` the floor under every cell is one kinematic body, so
  // every island touches it.
  DriveRecord Drive(int workers, bool kinematicFloor) {
    Fresh();
    Jobs::SetWorkerCount(workers);
    Events().clear();
    if (kinematicFloor) {
      GameObject* floor = GameObject::Create("Floor");
      floor->AddComponent<BoxCollider>()->SetSize({120, 1, 120});
      floor->transform().SetPosition({0, -0.5f, 0});
      floor->AddComponent<Rigidbody>()->SetIsKinematic(true);
    } else {
      BoxGround();
    }
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 120; ++i) {
      const float x = static_cast<float>(i % 10) * 6.0f - 27.0f;
      const float z = static_cast<float>(i / 10) * 6.0f - 33.0f;
      const std::string name = std::to_string(i);
      Rigidbody* base = Body(Kind::Box, {x, 0.5f, z}, "Base" + name);
      Rigidbody* top = Body(i % 2 == 0 ? Kind::Box : Kind::Hull, {x + 0.1f, 1.8f, z}, "Top" + name);
      top->SetVelocity({0.2f * static_cast<float>(i % 5) - 0.4f, -1.0f, 0.1f * static_cast<float>(i % 3)});
      top->SetAngularVelocity({0.0f, 0.3f * static_cast<float>(i % 4), 0.5f});
      base->gameObject().AddComponent<ContactOrder>();
      bodies.push_back(base);
      bodies.push_back(top);
      if (i % 3 == 0) {
        Rigidbody* held = Body(Kind::Sphere, {x + 0.1f, 2.9f, z}, "Held" + name);
        held->gameObject().transform().SetLocalScale({0.5f, 0.5f, 0.5f});
        held->gameObject().AddComponent<FixedJoint>()->SetConnectedBody(top);
        bodies.push_back(held);
      }
    }
    DriveRecord run;
    for (int step = 0; step < 40; ++step) {
      Steps(1);
      Digest d;
      for (const Rigidbody* b : bodies) {
        d.Add(b->position());
        d.Add(b->rotation());
        d.Add(b->velocity());
        d.Add(b->angularVelocity());
      }
      run.steps.push_back(d.value);
    }
    run.events = Events();
    return run;
  }
};

TEST_F(PhysicsStepWorkers, SeparateIslandsAndContactsEndInTheSameBitsOnAnyWorkerCount) {
  for (const bool kinematicFloor : {false, true}) {
    SCOPED_TRACE(kinematicFloor ? "on one kinematic floor" : "on a static floor");
    const DriveRecord one = Drive(1, kinematicFloor);
    // The cells landed and touched: every base reports its contacts.
    ASSERT_GE(one.events.size(), 120u * 30u);
    for (const int workers : {2, 7, 15}) {
      SCOPED_TRACE(workers);
      const DriveRecord many = Drive(workers, kinematicFloor);
      ASSERT_EQ(many.steps.size(), one.steps.size());
      for (std::size_t i = 0; i < one.steps.size(); ++i) ASSERT_EQ(many.steps[i], one.steps[i]) << "step " << i;
      EXPECT_EQ(many.events, one.events);
    }
  }
}

}  // namespace
