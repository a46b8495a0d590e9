// The wheel solver on whole vehicles: rest on the suspension, binding and the
// registry of the solver world, own-collider probes, teleports, live flags,
// the execution marks and the allocation-free step.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/demo/VEXA_DemoRegistryCars.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/runtime/runtime.h"
#include "tests/support/log_capture.h"
#include "tests/wheels/solver_test_support.h"

namespace QuorvaneGames {
namespace {

using platform::GameObject;
using platform::Vector3;
using solvertest::RestHeight;
using solvertest::SolverTest;


float SummedSuspensionForce(VEXA_CarController* car) {
  float sum = 0.0f;
  for (int i = 0; i < 4; ++i) sum += SolverTest::Wheel(car, i)->SuspensionForceN();
  return sum;
}

TEST_F(SolverTest, DroppedCarComesToRestOnItsPreloadedSuspension) {
  Ground();
  VEXA_CarController* car = Car({0.0f, RestHeight() + 0.3f, 0.0f});
  platform::Rigidbody* body = car->Rigid().get();
  Steps(150);  // 3 s
  EXPECT_LT(body->velocity().magnitude(), 0.05f);
  EXPECT_NEAR(SummedSuspensionForce(car), body->mass() * solvertest::kGravity, 0.02f * body->mass() * solvertest::kGravity);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(VEXA_DemoCar::WheelNames[i]);
    VEXA_WheelCollider* wheel = Wheel(car, i);
    EXPECT_TRUE(wheel->IsGrounded());
    EXPECT_NEAR(wheel->SuspensionTravel01(), VEXA_WheelSettingsDefaults::TargetPosition, 0.03f);
  }
  EXPECT_NEAR(body->position().y, RestHeight(), 0.01f);
}

// A car whose axles carry `pairs` full axles and, when `single`, one more with a right wheel only.
void AddAxles(GameObject& root, int pairs, bool single) {
  auto* axles = root.GetComponentInChildren<VEXA_Axles>(true);
  int made = 0;
  auto wheel = [&root, &made]() {
    GameObject* g = GameObject::Create("ExtraWheel" + std::to_string(made++), &root.transform());
    g->transform().SetLocalPosition({0.0f, 0.0f, -1.0f - 0.1f * static_cast<float>(made)});
    auto* w = g->AddComponent<VEXA_WheelCollider>();
    w->wheelModel = &GameObject::Create("Model", &g->transform())->transform();
    return w;
  };
  for (int i = 0; i < pairs + (single ? 1 : 0); ++i) {
    auto* axle = GameObject::Create("ExtraAxle", &axles->transform())->AddComponent<VEXA_Axle>();
    if (i < pairs) axle->leftWheelCollider = wheel();
    axle->rightWheelCollider = wheel();
    axles->Axles.push_back(axle);
  }
}

TEST_F(SolverTest, WheelCountOutsideOneToEightDisablesTheSolver) {
  struct Case {
    const char* name;
    std::function<void(GameObject&)> extra;
  };
  const Case cases[] = {
      {"Nine", [](GameObject& root) { AddAxles(root, 2, true); }},
      {"None",
       [](GameObject& root) {
         for (VEXA_Axle* axle : root.GetComponentsInChildren<VEXA_Axle>(true))
           axle->leftWheelCollider = axle->rightWheelCollider = nullptr;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform_test::LogCapture log;
    VEXA_DemoCar::Register(c.name, {}, c.extra);
    VEXA_CarController* car = VEXA_DemoCar::Spawn(c.name);
    Steps(1);  // the vehicle root adds its solver at start
    ASSERT_NE(Solver(car), nullptr);
    EXPECT_FALSE(Solver(car)->enabled());
    EXPECT_EQ(log.Count(platform::LogKind::Error, std::string("[VEXA_WheelSolver] ") + c.name +
                                                      "(Clone): requires 1 to 8 wheels."),
              1u);
    EXPECT_EQ(VEXA_WheelSolverWorld::Count(), 0);
  }
}

TEST_F(SolverTest, SingleWheelAxlesShiftTheOrderAndPairOnlyWithinAnAxle) {
  VEXA_DemoCar::Register("Eight", {}, [](GameObject& root) { AddAxles(root, 1, true); AddAxles(root, 0, true); });
  VEXA_CarController* car = VEXA_DemoCar::Spawn("Eight");
  Steps(1);
  VEXA_WheelSolver* solver = Solver(car);
  ASSERT_TRUE(solver->enabled());
  ASSERT_EQ(solver->WheelCount(), 8);
  // 0-1 front, 2-3 rear, 4-5 the full extra axle, 6 and 7 alone on one axle each.
  EXPECT_EQ(solver->wheelAxles[5], solver->wheelAxles[4]);
  EXPECT_NE(solver->wheelAxles[7], solver->wheelAxles[6]);
  EXPECT_GT(solver->AntiRoll(4, 0.2f), 0.0f);
  EXPECT_EQ(solver->AntiRoll(6, 0.2f), 0.0f);  // its neighbour comes from another axle
  EXPECT_GT(solver->AntiRoll(7, 0.2f), 0.0f);  // an odd wheel keeps its own axle's share
}

TEST_F(SolverTest, VersionZeroWheelDataWarnsOncePerComponent) {
  platform_test::LogCapture log;
  VEXA_DemoCar::Register("Old", {}, [](GameObject& root) {
    root.transform().Find(VEXA_DemoCar::WheelNames[2])->gameObject().GetComponent<VEXA_WheelCollider>()
        ->wheelDataVersion = 0;
  });
  VEXA_DemoCar::Spawn("Old");
  Car({10.0f, 0.0f, 0.0f});  // the rebuild binds the first car again
  Steps(2);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "wheel data version 0, converted in memory (runtime fallback)"), 1u);
}

TEST_F(SolverTest, RegistryLaysVehiclesEndToEndAndKeepsStatesAcrossRebuilds) {
  Ground();
  VEXA_DemoCar::Register("TwoWheeler", {}, [](GameObject& root) {
    auto* rear = root.transform().Find("Axles/RearAxle")->gameObject().GetComponent<VEXA_Axle>();
    rear->leftWheelCollider = rear->rightWheelCollider = nullptr;
  });
  VEXA_CarController* four = Car({0.0f, RestHeight(), 0.0f});
  VEXA_CarController* two = VEXA_DemoCar::Spawn("TwoWheeler", {8.0f, RestHeight(), 0.0f});
  Steps(1);
  ASSERT_EQ(VEXA_WheelSolverWorld::Count(), 2);
  EXPECT_EQ(Solver(four)->FirstWheel(), 0);
  EXPECT_EQ(Solver(two)->FirstWheel(), 4);
  EXPECT_EQ(VEXA_WheelSolverWorld::Data().slots[1].firstSample, 28);
  VEXA_WheelSolverWorld::Register(Solver(two));  // again: nothing
  EXPECT_EQ(VEXA_WheelSolverWorld::Count(), 2);

  Steps(10);
  const VEXA_WheelState before = VEXA_WheelSolverWorld::GetState(Solver(two), 1);
  EXPECT_GT(before.suspension.lastCompression, 0.0f);
  const std::size_t bytes = VEXA_WheelSolverWorld::AllocatedNativeBytes();

  platform::DestroyImmediate(&four->gameObject());
  const VEXA_WheelState after = VEXA_WheelSolverWorld::GetState(Solver(two), 1);
  EXPECT_EQ(Solver(two)->FirstWheel(), 0);
  EXPECT_EQ(after.omega, before.omega);
  EXPECT_EQ(after.suspension.lastCompression, before.suspension.lastCompression);
  EXPECT_EQ(after.contact.filteredNormal.y, before.contact.filteredNormal.y);
  EXPECT_LT(VEXA_WheelSolverWorld::AllocatedNativeBytes(), bytes);

  VEXA_WheelSolver* last = Solver(two);
  last->SetEnabled(false);  // the last vehicle leaves: every buffer is freed
  EXPECT_EQ(VEXA_WheelSolverWorld::Count(), 0);
  EXPECT_EQ(VEXA_WheelSolverWorld::AllocatedNativeBytes(), 0u);
  EXPECT_EQ(last->FirstWheel(), -1);
  VEXA_WheelSolverWorld::Unregister(last);  // not registered: nothing
  VEXA_WheelSolverWorld::Clear();
  VEXA_WheelSolverWorld::DisposeAll();
  EXPECT_EQ(VEXA_WheelSolverWorld::AllocatedNativeBytes(), 0u);
  last->SetEnabled(true);
  EXPECT_EQ(last->FirstWheel(), 0);
  EXPECT_EQ(VEXA_WheelSolverWorld::GetState(last, 1).omega, 0.0f);  // unbound vehicles start at rest
}

TEST_F(SolverTest, TeleportResetsEveryWheelOnce) {
  Ground();
  VEXA_CarController* car = Car({0.0f, RestHeight(), 0.0f});
  car->Rigid()->SetVelocity({0.0f, 0.0f, 5.0f});
  Steps(20);
  ASSERT_GT(std::fabs(VEXA_WheelSolverWorld::GetState(Solver(car), 0).omega), 1.0f);
  // A marked spin angle shows whether each wheel's state was reset.
  for (int i = 0; i < 4; ++i) {
    VEXA_WheelState marked = VEXA_WheelSolverWorld::GetState(Solver(car), i);
    marked.spinAngle = 3.0f;
    VEXA_WheelSolverWorld::SetState(Solver(car), i, marked);
  }
  platform::Rigidbody* body = car->Rigid().get();
  body->Teleport(body->position() + Vector3{5.0f, 0.0f, 0.0f}, body->rotation());
  Steps(1);
  EXPECT_TRUE(Solver(car)->TeleportDetectedLastStep);
  EXPECT_EQ(Solver(car)->TeleportResets, 1);
  for (int i = 0; i < 4; ++i) EXPECT_LT(VEXA_WheelSolverWorld::GetState(Solver(car), i).spinAngle, 1.0f) << i;
  Steps(5);
  EXPECT_EQ(Solver(car)->TeleportResets, 1);
  EXPECT_FALSE(Solver(car)->TeleportDetectedLastStep);
}

// Plates of the car's own body under the front wheels sit inside every front
// probe's sweep; the probes must see the ground beyond them.
TEST_F(SolverTest, ProbesLookPastTheCarsOwnColliders) {
  platform::BoxCollider* ground = Ground();
  VEXA_DemoCar::Register("Plated", {}, [](GameObject& root) {
    for (int i = 0; i < 2; ++i) {
      GameObject* plate = GameObject::Create("Plate", &root.transform());
      plate->transform().SetPosition(
          root.transform().Find(VEXA_DemoCar::WheelNames[i])->position() + Vector3{0.0f, -0.12f, 0.0f});
      plate->AddComponent<platform::BoxCollider>()->SetSize({0.5f, 0.02f, 0.9f});
    }
  });
  VEXA_CarController* car = VEXA_DemoCar::Spawn("Plated", {0.0f, RestHeight() + 0.1f, 0.0f});
  Steps(100);
  for (int i = 0; i < 2; ++i) {
    VEXA_WheelCollider* wheel = Wheel(car, i);
    ASSERT_TRUE(wheel->IsGrounded());
    EXPECT_EQ(wheel->published.contactCollider.get(), ground);
    EXPECT_NEAR(wheel->SuspensionTravel01(), VEXA_WheelSettingsDefaults::TargetPosition, 0.05f);
  }
}

// Held with its wheel mounts 0.2 m above the ground, every sphere starts
// inside the ground and is invalid; the ray from the mount still finds it
// within a radius.
TEST_F(SolverTest, AWheelWithoutAValidSampleGroundsThroughTheFallbackRay) {
  platform::BoxCollider* ground = Ground();
  VEXA_CarController* car = Car({0.0f, 0.2f, 0.0f});
  car->Rigid()->SetIsKinematic(true);
  Steps(3);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(VEXA_DemoCar::WheelNames[i]);
    const VEXA_ContactResult contact = VEXA_WheelSolverWorld::GetContact(Solver(car), i);
    EXPECT_TRUE(contact.grounded);
    EXPECT_TRUE(contact.bottomed);
    EXPECT_EQ(contact.winningSample, -1);
    EXPECT_NEAR(contact.point.y, 0.0f, 1e-4f);
    EXPECT_EQ(Wheel(car, i)->published.contactCollider.get(), ground);
  }
}

TEST_F(SolverTest, AWheelThatIsNotLiveTakesNoPart) {
  Ground();
  VEXA_CarController* car = Car({0.0f, RestHeight(), 0.0f});
  Wheel(car, 3)->solverLive = false;
  Steps(30);
  const VEXA_WheelCollider* dead = Wheel(car, 3);
  EXPECT_FALSE(dead->IsGrounded());
  EXPECT_EQ(dead->SuspensionForceN(), 0.0f);
  EXPECT_FALSE(VEXA_WheelSolverWorld::GetInput(3).grounded);
  EXPECT_EQ(VEXA_WheelSolverWorld::GetInput(3).driveTorque, 0.0f);
  EXPECT_TRUE(Wheel(car, 2)->IsGrounded());
}

TEST_F(SolverTest, ChangedRevisionConvertsExactlyThatWheelAgain) {
  Ground();
  VEXA_CarController* car = Car({0.0f, RestHeight(), 0.0f});
  Steps(2);
  VEXA_WheelCollider* wheel = Wheel(car, 1);
  VEXA_WheelSettings settings = wheel->WheelSettings();
  settings.spring = 80000.0f;
  wheel->SetWheelSettings(settings);
  Steps(1);
  EXPECT_EQ(VEXA_WheelSolverWorld::GetSuspension(1).spring, 80000.0f);
  EXPECT_EQ(VEXA_WheelSolverWorld::GetSuspension(0).spring, VEXA_WheelSettingsDefaults::Spring);
  EXPECT_EQ(Solver(car)->revisions[1], wheel->settingsRevision);
}

// A copy of a driving car starts as a vehicle of its own: bound to its own
// wheels, with no teleport seen from the original's place.
TEST_F(SolverTest, ACopyOfABoundCarStartsUnboundWithItsOwnWheels) {
  Ground();
  VEXA_CarController* car = Car({0.0f, RestHeight(), 0.0f});
  car->Rigid()->SetVelocity({0.0f, 0.0f, 5.0f});
  Steps(20);
  auto* copy = platform::Instantiate(car->gameObject(), Vector3{20.0f, RestHeight(), 0.0f},
                                     platform::Quaternion::identity())
                   ->GetComponent<VEXA_CarController>();
  Steps(1);
  VEXA_WheelSolver* solver = Solver(copy);
  EXPECT_EQ(solver->FirstWheel(), 4);
  EXPECT_FALSE(solver->TeleportDetectedLastStep);
  EXPECT_EQ(solver->TeleportResets, 0);
  ASSERT_EQ(solver->WheelCount(), 4);
  EXPECT_EQ(solver->wheels[0].get(), Wheel(copy, 0));
  EXPECT_EQ(Solver(car)->TeleportResets, 0);
}

// The preload is made for each wheel's share of the body's mass: after a
// mass change the shares are solved again and the car rests at its target
// compression under the new weight.
TEST_F(SolverTest, ABodyMassChangeSharesTheNewWeightAmongTheWheels) {
  Ground();
  VEXA_CarController* car = Car({0.0f, RestHeight(), 0.0f});
  platform::Rigidbody* body = car->Rigid().get();
  Steps(50);
  body->SetMass(1.5f * body->mass());
  Steps(150);
  float sprung = 0.0f;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(VEXA_DemoCar::WheelNames[i]);
    EXPECT_EQ(VEXA_WheelSolverWorld::GetSuspension(i).sprungMass, VEXA_WheelSolverWorld::GetConstants(i).sprungMass);
    EXPECT_NEAR(Wheel(car, i)->SuspensionTravel01(), VEXA_WheelSettingsDefaults::TargetPosition, 0.03f);
    sprung += VEXA_WheelSolverWorld::GetConstants(i).sprungMass;
  }
  EXPECT_NEAR(sprung, body->mass(), 0.01f * body->mass());
  EXPECT_NEAR(SummedSuspensionForce(car), body->mass() * solvertest::kGravity, 0.02f * body->mass() * solvertest::kGravity);
}

// Any change of a wheel's local pose counts, however small; a world-scale
// change shorter than 1e-6 does not.
TEST_F(SolverTest, GeometryChangesAreExactForThePoseAndToleranceForTheScale) {
  struct Case {
    const char* name;
    void (*edit)(platform::Transform&);
    bool changed;
  };
  const Case cases[] = {
      {"position by one float step",
       [](platform::Transform& t) {
         Vector3 p = t.localPosition();
         p.x = std::nextafter(p.x, 100.0f);
         t.SetLocalPosition(p);
       },
       true},
      {"rotation",
       [](platform::Transform& t) { t.SetLocalRotation(t.localRotation() * platform::Quaternion::Euler(0.0f, 0.01f, 0.0f)); },
       true},
      {"scale by 5e-7", [](platform::Transform& t) { t.SetLocalScale(t.localScale() + Vector3{5e-7f, 0.0f, 0.0f}); },
       false},
      {"scale by 1e-5", [](platform::Transform& t) { t.SetLocalScale(t.localScale() + Vector3{1e-5f, 0.0f, 0.0f}); },
       true},
  };
  Ground();
  VEXA_CarController* car = Car({0.0f, RestHeight(), 0.0f});
  Steps(2);
  VEXA_WheelSolver* solver = Solver(car);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.edit(Wheel(car, 1)->transform());
    Steps(1);
    EXPECT_EQ(static_cast<bool>(solver->geometryChanged[1]), c.changed);
    EXPECT_FALSE(solver->geometryChanged[0]);
  }
}

// A destroyed wheel makes the next step collect the vehicle's wheels again:
// the car goes on with the three that are left.
TEST_F(SolverTest, ADestroyedWheelRebindsTheVehicleWithTheWheelsLeft) {
  Ground();
  VEXA_CarController* car = Car({0.0f, RestHeight(), 0.0f});
  Steps(5);
  VEXA_WheelCollider* rearLeft = Wheel(car, 2);
  platform::DestroyImmediate(&rearLeft->gameObject());
  Steps(2);
  VEXA_WheelSolver* solver = Solver(car);
  ASSERT_TRUE(solver->enabled());
  EXPECT_EQ(solver->WheelCount(), 3);
  EXPECT_FALSE(solver->HasDestroyedWheel());
  EXPECT_EQ(VEXA_WheelSolverWorld::Count(), 1);
  EXPECT_EQ(VEXA_WheelSolverWorld::Data().constants.Length(), 3u);
  EXPECT_TRUE(Wheel(car, 3)->IsGrounded());
}

// Measures what the main thread allocates from the wheels' pass to the end of
// the solver's step, which runs between these two probes.
std::uint64_t g_solverAllocations = 0;
platform::AllocationScope* g_scope = nullptr;

class ScopeStart : public platform::Behaviour {
  PLATFORM_TYPE(ScopeStart, platform::Behaviour, "Tests.SolverScopeStart", 0)
 public:
  void FixedUpdate() override {
    if (g_scope != nullptr) g_scope->Restart();
  }
};

class ScopeEnd : public platform::Behaviour {
  PLATFORM_TYPE(ScopeEnd, platform::Behaviour, "Tests.SolverScopeEnd", 2)
 public:
  void FixedUpdate() override {
    if (g_scope != nullptr) g_solverAllocations += g_scope->count();
  }
};

TEST_F(SolverTest, StepsAllocateNothingAndRunCompiledOncePerPhysicsStep) {
  Ground();
  VEXA_CarController* moving = Car({0.0f, RestHeight() + 0.2f, 0.0f});
  moving->Rigid()->SetVelocity({0.0f, 0.0f, 8.0f});
  VEXA_CarController* standing = Car({6.0f, RestHeight() + 0.2f, 0.0f});
  GameObject* probes = GameObject::Create("Probes");
  probes->AddComponent<ScopeStart>();
  probes->AddComponent<ScopeEnd>();
  Steps(30);  // warm up: the cars land, the host's query scratch grows to its working size
  const int steps = VEXA_WheelSolverWorld::StepCount;
  platform::AllocationScope scope;
  g_scope = &scope;
  g_solverAllocations = 0;
  Steps(50);
  g_scope = nullptr;
  EXPECT_EQ(g_solverAllocations, 0u);
  EXPECT_EQ(VEXA_WheelSolverWorld::StepCount, steps + 50);  // two vehicles, one step each
  EXPECT_TRUE(VEXA_WheelSolverWorld::LastStepRanCompiled);
  EXPECT_FALSE(VEXA_WheelSolverWorld::LastStepRanManaged);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(VEXA_WheelSolverWorld::Data().executionMarks[static_cast<std::size_t>(i)], 1);
  EXPECT_GT(VEXA_WheelSolverWorld::LastStepMilliseconds, 0.0);
  // The one step carried both bodies on their suspensions.
  for (VEXA_CarController* car : {moving, standing}) {
    EXPECT_NEAR(car->Rigid()->position().y, RestHeight(), 0.02f);
    EXPECT_NEAR(car->Rigid()->velocity().y, 0.0f, 0.05f);
  }
}

// The shipped demo-vehicle list offers the three demo cars in menu order:
// the sedan is the demo car, 1200 kg on four wheels; the others differ in
// mass.
class ShippedDemoVehicles : public platform_test::RuntimeTest {};

TEST_F(ShippedDemoVehicles, ListTheThreeDemoCarTemplates) {
  for (const VEXA_DemoRegistryCar& car : VEXA_DemoRegistryCars())
    VEXA_DemoCar::Register(car.name, VEXA_DemoRegistryCarOptions(car, {}));
  const VEXA_DemoVehicles* list = VEXA_DemoVehicles::Instance();
  ASSERT_NE(list, nullptr);
  const char* names[] = {"Sedan01", "CompactSUV01", "MidEngineCoupe01"};
  const char* shown[] = {"Sedan", "Compact SUV", "Sports Coupe"};
  ASSERT_EQ(list->vehicles.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list->vehicles[i].name(), names[i]);
    EXPECT_EQ(VEXA_DemoVehicles::GetDisplayName(names[i]), shown[i]);
    GameObject* car = list->vehicles[i].get();
    ASSERT_NE(car, nullptr) << names[i];
    EXPECT_EQ(car->GetComponentsInChildren<VEXA_WheelCollider>(true).size(), 4u);
  }
  EXPECT_EQ(list->vehicles[0].get()->GetComponent<platform::Rigidbody>()->mass(), 1200.0f);
  EXPECT_GT(list->vehicles[1].get()->GetComponent<platform::Rigidbody>()->mass(), 1200.0f);
  EXPECT_LT(list->vehicles[2].get()->GetComponent<platform::Rigidbody>()->mass(), 1200.0f);
}

}  // namespace
}  // namespace QuorvaneGames
