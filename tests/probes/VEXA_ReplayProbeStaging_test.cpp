// The replay probe's staging on the shared test vehicle: the scripted drive
// and the hold and when they reach the input stage, the vehicle geometry
// (half width, roof, first body collider), two cars staged in each other's
// space with their collisions ignored and given back, the push measured
// against the recording, the vehicle templates, the spawned car, and the
// way home.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/assets/VEXA_PrototypeContent.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/probes/replay_probe_test_support.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace {

using platform::Vector3;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_ReplayProbe;
using ReplayProbeStagingTest = replay_probe_test::ReplayProbeTest;

// The inputs of each phase of the scripted drive.
struct StagingTestPhase {
  // The order of these fields matters: the rows below and the hold check fill them by position.
  float throttle, brake, steer, handbrake;
};
// The row index is the number DrivePhase returns, so row 1, for example, is full throttle with
// steer 1 and row 2 is steer -1 with the handbrake on.
constexpr StagingTestPhase kStagingTestPhases[] = {
    {1.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 1.0f},
    {0.0f, 1.0f, 0.0f, 0.0f}, {0.6f, 0.0f, 0.4f, 0.0f},
};

// Compares exactly, without a tolerance, because the script sets plain constants. Clutch and
// nitrous are not in the table and must stay zero in every phase.
void ExpectStagingInputs(const QuorvaneGames::VEXA_Inputs& record, const StagingTestPhase& phase,
                         const std::string& where) {
  EXPECT_EQ(record.throttleInput, phase.throttle) << where;
  EXPECT_EQ(record.brakeInput, phase.brake) << where;
  EXPECT_EQ(record.steerInput, phase.steer) << where;
  EXPECT_EQ(record.handbrakeInput, phase.handbrake) << where;
  EXPECT_EQ(record.clutchInput, 0.0f) << where;
  EXPECT_EQ(record.nosInput, 0.0f) << where;
}

TEST_F(ReplayProbeStagingTest, TheDriveScriptAgreesWithItsPhaseAndReachesTheStageOnlyUnderAHandle) {
  VEXA_ReplayProbe* probe = AddProbe();
  for (const float dt : {0.01f, 0.02f}) {
    // Rounding rather than truncating keeps the last step when the float quotient lands just below
    // a whole number.
    const int steps = static_cast<int>(std::lround(VEXA_ReplayProbe::DRIVE_SECONDS / dt));
    for (int i = 0; i < steps; ++i) {
      // SetDrive takes a time and DrivePhase a step index. Step i is driven with the time at its
      // end, dt * (i + 1), so the first step at 0.01 uses 0.01 s and not 0. Both must choose the
      // same row for it.
      probe->SetDrive(dt * static_cast<float>(i + 1));
      const int phase = VEXA_ReplayProbe::DrivePhase(i, dt);
      // The range is asserted first because the phase indexes the five-row table next.
      ASSERT_GE(phase, 0);
      ASSERT_LE(phase, 4);
      ExpectStagingInputs(*probe->driveInputs, kStagingTestPhases[phase],
                          "dt=" + std::to_string(dt) + " step " + std::to_string(i));
      // One disagreement would usually repeat over many steps, so the test stops at the first step
      // that fails.
      if (::testing::Test::HasFailure()) return;
    }
  }
  // The row boundaries belong to the next phase.
  const struct {
    float t;
    int phase;
  } edges[] = {{0.0f, 0}, {3.999f, 0}, {4.0f, 1}, {6.0f, 2}, {7.0f, 3}, {9.0f, 4}, {12.0f, 4}};
  // Just below an edge the old row still holds: 3.999 s gives row 0 and 4.0 s gives row 1. At 12 s
  // the script stays on the last row rather than running past the table.
  for (const auto& edge : edges) {
    probe->SetDrive(edge.t);
    ExpectStagingInputs(*probe->driveInputs, kStagingTestPhases[edge.phase], "t=" + std::to_string(edge.t));
  }

  VEXA_CarController* car = Player();
  probe->car = car;
  QuorvaneGames::VEXA_Input* input = car->Inputs().get();
  ASSERT_NE(input, nullptr);
  probe->SetDrive(1.0f);
  // The pointers are compared, not the values, because the input stage is handed the probe's own
  // record. Later changes to that record then show up in the stage.
  EXPECT_NE(input->inputs.get(), probe->driveInputs.get());  // no handle: nothing handed over
  probe->AcquireDriveControl();
  ASSERT_TRUE(probe->controlHandle.has_value());
  probe->SetDrive(1.0f);
  EXPECT_EQ(input->inputs.get(), probe->driveInputs.get());
  probe->SetHold();
  // The hold is read through the stage's pointer, so this checks both the values, brake and
  // handbrake at 1 with the rest at 0, and that they arrive while the handle is held.
  ExpectStagingInputs(*input->inputs, {0.0f, 1.0f, 0.0f, 1.0f}, "hold");
  probe->ReleaseControl();
  EXPECT_FALSE(input->IsControlled());
}

TEST_F(ReplayProbeStagingTest, GeometryReadsOnlyTheBodysSolidColliders) {
  VEXA_CarController* car = Player();
  platform::GameObject& root = car->gameObject();

  // Half width: one listed 1.8 m box centred on the body, or nothing usable.
  platform::GameObject* probeBox = platform::GameObject::Create("Width Box", &root.transform());
  auto* widthBox = probeBox->AddComponent<platform::BoxCollider>();
  // Only the 1.8 m along x matters for the result: half of it is the expected 0.9. The 3 m length
  // would give 1.5 if the wrong axis were read.
  widthBox->SetSize({1.8f, 0.5f, 3.0f});
  platform::GameObject* gone = platform::GameObject::Create("Gone", &root.transform());
  // The reference is taken while the collider exists and its object is destroyed right after,
  // which gives a listed entry that no longer points to anything. Together with an empty reference
  // it must lead to the same 1.0 m fallback as an empty list.
  platform::Ref<platform::Collider> goneRef(gone->AddComponent<platform::BoxCollider>());
  platform::DestroyImmediate(gone);
  const struct {
    const char* what;
    std::vector<platform::Ref<platform::Collider>> listed;
    float half;
  } widths[] = {
      {"no colliders listed", {}, 1.0f},
      {"every listed collider absent", {goneRef, {}}, 1.0f},
      {"one 1.8 m box centred on the body", {platform::Ref<platform::Collider>(widthBox)}, 0.9f},
  };
  for (const auto& w : widths) EXPECT_NEAR(VEXA_ReplayProbe::HalfWidth(car, w.listed), w.half, 1e-4f) << w.what;

  // The roof: triggers and the host's wheel colliders do not raise it.
  const float floor = car->transform().position().y + 1.5f;
  // This height is the baseline for the additions below. Whatever the colliders say, the result
  // may not be lower than 1.5 m above the car's position.
  const float before = VEXA_ReplayProbe::TopOf(car);
  EXPECT_GE(before, floor);
  platform::GameObject* tall = platform::GameObject::Create("Tall Trigger", &root.transform());
  tall->transform().SetLocalPosition({0.0f, 20.0f, 0.0f});
  tall->AddComponent<platform::BoxCollider>()->SetIsTrigger(true);
  platform::GameObject* hostWheel = platform::GameObject::Create("Host Wheel", &root.transform());
  hostWheel->transform().SetLocalPosition({0.0f, 30.0f, 0.0f});
  hostWheel->AddComponent<platform::WheelCollider>();
  // The trigger at 20 m and the wheel at 30 m lie far above the car, so counting either one would
  // change the result plainly. The same colliders are read again, which allows an exact
  // comparison.
  EXPECT_EQ(VEXA_ReplayProbe::TopOf(car), before);
  platform::GameObject* roof = platform::GameObject::Create("Roof Rack", &root.transform());
  roof->transform().SetLocalPosition({0.0f, 5.0f, 0.0f});
  roof->AddComponent<platform::BoxCollider>();
  // The added box keeps its default size of 1 m, so with its centre 5 m up its top is at 5 + 0.5 =
  // 5.5 m.
  EXPECT_NEAR(VEXA_ReplayProbe::TopOf(car), car->transform().position().y + 5.5f, 1e-3f);

  // The first body collider passes over what does not count.
  const struct {
    const char* what;
    // Each entry disqualifies the box in exactly one way, so a failure names the condition that
    // was not honoured.
    void (*spoil)(platform::GameObject& holder, platform::BoxCollider& box);
  } skipped[] = {
      {"disabled", [](platform::GameObject&, platform::BoxCollider& box) { box.SetEnabled(false); }},
      {"on an inactive object", [](platform::GameObject& holder, platform::BoxCollider&) { holder.SetActive(false); }},
      {"a trigger", [](platform::GameObject&, platform::BoxCollider& box) { box.SetIsTrigger(true); }},
  };
  for (const auto& s : skipped) {
    platform::GameObject* shell = platform::GameObject::Create("Shell");
    platform::GameObject* bad = platform::GameObject::Create("Bad", &shell->transform());
    s.spoil(*bad, *bad->AddComponent<platform::BoxCollider>());
    // The shell holds a wheel collider in every case, so each one also shows that a wheel is not
    // taken for the body.
    platform::GameObject::Create("Host Wheel", &shell->transform())->AddComponent<platform::WheelCollider>();
    EXPECT_EQ(VEXA_ReplayProbe::FirstBodyCollider(shell), nullptr) << s.what;
    // The usable box is added last, after the null result, so the search must go past both earlier
    // colliders to reach it.
    auto* good = platform::GameObject::Create("Good", &shell->transform())->AddComponent<platform::BoxCollider>();
    EXPECT_EQ(VEXA_ReplayProbe::FirstBodyCollider(shell), good) << s.what;
    platform::DestroyImmediate(shell);
  }
}

TEST_F(ReplayProbeStagingTest, TwoCarsOverlapByTheSideMarginWithTheirBodiesIgnoringEachOther) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = AddProbe();
  probe->car = car;
  // The director has to exist before the second car is spawned and the frames run, because the
  // push is later measured against what it recorded of both cars.
  probe->EnsureDirector();
  VEXA_CarController* other = vehicle_test::SpawnTestVehicle("ReplayProbeCar", {6.0f, 0.6f, 0.0f});
  ASSERT_NE(other, nullptr);
  rt().RunFor(1.0);  // both cars recorded

  const float offset = probe->StageOverlapCar(other);
  // Empty lists would make the checks below meaningless: HalfWidth would return its 1.0 m
  // fallback, and zero ignored pairs would equal zero pairs.
  ASSERT_FALSE(probe->overlapPairA.empty());
  ASSERT_FALSE(probe->overlapPairB.empty());
  EXPECT_TRUE(probe->overlapIgnoredByProbe);
  const float halves = VEXA_ReplayProbe::HalfWidth(car, probe->overlapPairA) +
                       VEXA_ReplayProbe::HalfWidth(other, probe->overlapPairB);
  // The two half widths added would make the sides just touch, and the margin moves the cars
  // together from there. With 0.9 m each and a margin of 0.3 m the offset is 1.5 m.
  EXPECT_NEAR(offset, halves - VEXA_ReplayProbe::OVERLAP_SIDE_METERS, 1e-4f);
  const Vector3 local = car->transform().InverseTransformPoint(other->Rigid()->position());
  // The position is taken in the car's own space, so x is the sideways distance whatever the car's
  // heading. The literal 0.3 also pins the value of the margin constant.
  EXPECT_NEAR(local.x, halves - 0.3f, 1e-3f);  // 0.3 m of the two bodies share the same space
  EXPECT_NEAR(local.z, 0.0f, 1e-3f);
  // Counts over every collider of one car against every collider of the other. The references are
  // used without a check, so this may be called only while both cars exist.
  const auto pairsIgnored = [&] {
    int ignored = 0, pairs = 0;
    for (const auto& a : probe->overlapPairA)
      for (const auto& b : probe->overlapPairB) {
        ++pairs;
        if (platform::Physics::GetIgnoreCollision(*a, *b)) ++ignored;
      }
    return std::pair{ignored, pairs};
  };
  const auto [ignoredWhileSet, pairs] = pairsIgnored();
  EXPECT_EQ(ignoredWhileSet, pairs);

  // The push against the recording is measured only inside the window.
  const QuorvaneGames::VEXA_ReplayDirector* d = probe->director.get();
  ASSERT_NE(d, nullptr);
  const int slotA = d->Capture()->SlotOf(car), slotB = d->Capture()->SlotOf(other);
  ASSERT_GE(slotA, 0);
  ASSERT_GE(slotB, 0);
  const std::int64_t newest = d->Buffer()->NewestFrame();
  // With newest at 100 the window runs from 80 to 101. Frames 79 and 100 both return -1, which
  // means not measured, while 99 is measured: the frame directly before the move out already lies
  // outside.
  const std::int64_t movedOut = newest + 1, movedIn = newest - 20;
  EXPECT_EQ(probe->MaxPush(movedOut - 1, slotA, slotB, movedIn, movedOut), -1.0f);
  EXPECT_EQ(probe->MaxPush(movedIn - 1, slotA, slotB, movedIn, movedOut), -1.0f);
  const float push = probe->MaxPush(movedOut - 2, slotA, slotB, movedIn, movedOut);
  EXPECT_GE(push, 0.0f);
  // Which of the two cars is pushed further depends on the simulation, so either name is accepted.
  EXPECT_TRUE(probe->overlapMaxWho == "player " + car->gameObject().name() ||
              probe->overlapMaxWho == "second car " + other->gameObject().name())
      << probe->overlapMaxWho;
  EXPECT_GE(probe->overlapMaxRecordedStep, 0.0f);

  // Copies are taken before the restore so that the same pairs can be examined afterwards,
  // whatever the restore does to the probe's own lists.
  const auto pairA = probe->overlapPairA;
  const auto pairB = probe->overlapPairB;
  probe->RestoreAll();
  probe->overlapPairA = pairA;  // the restore kept the pairs; none stays ignored
  probe->overlapPairB = pairB;
  probe->SetOverlapPairsIgnored(false, false);
  int stillIgnored = 0;
  // A reference may have gone empty during the restore, so both are checked before they are used.
  for (const auto& a : pairA)
    for (const auto& b : pairB)
      if (a && b && platform::Physics::GetIgnoreCollision(*a, *b)) ++stillIgnored;
  EXPECT_EQ(stillIgnored, 0);
  EXPECT_FALSE(probe->overlapIgnoredByProbe);
  EXPECT_FALSE(probe->overlapCar);
}

TEST_F(ReplayProbeStagingTest, TemplatesAreFoundByExactNameAndFallBackToThePrototypeThenTheCar) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = AddProbe();
  probe->car = car;
  vehicle_test::RegisterTestVehicle("Sedan");
  vehicle_test::RegisterTestVehicle("Proto");
  auto* demo = QuorvaneGames::VEXA_DemoVehicles::Instance();
  auto* prototypes = QuorvaneGames::VEXA_PrototypeContent::Instance();
  ASSERT_NE(demo, nullptr);
  ASSERT_NE(prototypes, nullptr);
  // The registries are shared instances that outlast this test, so their lists are saved here and
  // put back at the end.
  const auto savedDemo = demo->vehicles;
  const auto savedPrototypes = prototypes->vehicles;
  demo->vehicles = {platform::TemplateRef("Sedan")};
  const VEXA_CarController* sedan = VEXA_ReplayProbe::FindDemoVehicle("Sedan");
  ASSERT_NE(sedan, nullptr);
  EXPECT_EQ(sedan->gameObject().name(), "Sedan");
  // The match is case-sensitive: the same name in lower case finds nothing.
  EXPECT_EQ(VEXA_ReplayProbe::FindDemoVehicle("sedan"), nullptr);

  const struct {
    const char* what;
    std::vector<platform::TemplateRef> demo, prototypes;
    const char* expected;  // the template's name, or null for the probe's car
  } cases[] = {
      {"a demo Sedan", {platform::TemplateRef("Sedan")}, {platform::TemplateRef("Proto")}, "Sedan"},
      {"no Sedan: the first prototype", {}, {platform::TemplateRef("Proto")}, "Proto"},
      {"a prototype entry that names no template", {}, {platform::TemplateRef("NoSuchTemplate")}, nullptr},
      {"no registry entry at all", {}, {}, nullptr},
  };
  for (const auto& c : cases) {
    demo->vehicles = c.demo;
    prototypes->vehicles = c.prototypes;
    // The first case has both a Sedan and a prototype, so it shows which one wins. The third has a
    // prototype entry that resolves to nothing, which must count as no prototype and not as a null
    // template.
    const VEXA_CarController* second = probe->SecondCarTemplate();
    ASSERT_NE(second, nullptr) << c.what;
    if (c.expected != nullptr)
      EXPECT_EQ(second->gameObject().name(), c.expected) << c.what;
    else
      EXPECT_EQ(second, car) << c.what;
  }
  demo->vehicles = savedDemo;
  prototypes->vehicles = savedPrototypes;
}

TEST_F(ReplayProbeStagingTest, ASpawnedCarStandsBesideTheCarAndIsNeitherPlayerNorControllable) {
  VEXA_CarController* car = Player();
  // After a quarter turn the car's right no longer points along world x, so an offset applied in
  // world axes would put the spawned car in the wrong place.
  car->transform().SetRotation(platform::Quaternion::Euler(0.0f, 90.0f, 0.0f));
  VEXA_ReplayProbe* probe = AddProbe();
  probe->car = car;
  VEXA_CarController* spawned = probe->SpawnT12Car(car, {2.0f, 0.0f, 0.0f});
  ASSERT_NE(spawned, nullptr);
  Vector3 expected = car->transform().position() + car->transform().right() * 2.0f;
  // The height does not come from the offset: it is the car's own height plus 0.3 m, even though
  // the offset's y is 0.
  expected.y = car->transform().position().y + 0.3f;
  EXPECT_LT(Vector3::Distance(spawned->transform().position(), expected), 1e-3f);
  EXPECT_LT(platform::Quaternion::Angle(spawned->transform().rotation(), car->transform().rotation()), 0.01f);
  // Spawning must leave the scene's active player alone, otherwise the car under test would change
  // in the middle of a run.
  EXPECT_EQ(QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get(), car);
  EXPECT_FALSE(spawned->canControl);
  rt().RunFor(2.0);  // the engine's start takes its time
  EXPECT_TRUE(spawned->engineRunning);
  ASSERT_EQ(probe->t12Spawned.size(), 1u);
  EXPECT_EQ(probe->t12Spawned[0].get(), &spawned->gameObject());
  // A missing template returns null and tracks nothing, so the list still holds one entry.
  EXPECT_EQ(probe->SpawnT12Car(nullptr, {}), nullptr);
  EXPECT_EQ(probe->t12Spawned.size(), 1u);

  // A tracked car leaves the list and the scene, deactivated first.
  platform::GameObject* go = &spawned->gameObject();
  // A null object is ignored and must not empty the list.
  VEXA_ReplayProbe::DestroyTracked(probe->t12Spawned, nullptr);
  EXPECT_EQ(probe->t12Spawned.size(), 1u);
  VEXA_ReplayProbe::DestroyTracked(probe->t12Spawned, go);
  EXPECT_TRUE(probe->t12Spawned.empty());
  EXPECT_FALSE(go->activeSelf());
  // The object still exists here, inactive, and goes away only with the next frame. The reference
  // is made before that frame because the raw pointer may not be used after it.
  const platform::Ref<platform::GameObject> gone(go);
  rt().Frame();
  EXPECT_FALSE(gone);
}

TEST_F(ReplayProbeStagingTest, WaitingForASlotHoldsTheCarUntilTheOtherCarIsRecordedOrTheTimeIsUp) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = AddProbe();
  probe->car = car;
  probe->EnsureDirector();
  VEXA_CarController* other = vehicle_test::SpawnTestVehicle("ReplayProbeCar", {5.0f, 0.6f, 0.0f});
  const struct {
    const char* what;
    VEXA_CarController* waited;
    bool slotted;
    double minGame, minReal;  // s at least
  } cases[] = {{"a car near the player", other, true, 0.5, 0.0}, {"no car", nullptr, false, 0.0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both clocks are read before the coroutine starts because the two cases are bounded
    // differently: the recorded car by 0.5 s of game time, the missing car by 1 s of real time.
    const double game = platform::Time::timeAsDouble(), real = platform::Time::realtimeSinceStartupAsDouble();
    bool held = true, done = false;
    probe->StartCoroutine(replay_probe_test::ReplayProbeTestAwait(
        probe->WaitSlotted(platform::Ref<VEXA_CarController>(c.waited), 0.5f, 1.0f), &done));
    for (int frames = 0; !done && frames < 1000; ++frames) {
      // Checked before each frame, including the first, so the hold must already be in place when
      // StartCoroutine returns. The loop ends once the wait is done, so the release afterwards
      // does not count as a gap.
      held = held && car->Inputs()->IsControlled() && car->Inputs()->inputs->brakeInput == 1.0f;
      rt().Frame();
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(held);
    EXPECT_FALSE(car->Inputs()->IsControlled());
    // The small tolerance absorbs rounding in the summed frame times.
    EXPECT_GE(platform::Time::timeAsDouble() - game, c.minGame - 1e-6);
    EXPECT_GE(platform::Time::realtimeSinceStartupAsDouble() - real, c.minReal);
    if (c.slotted) {
      EXPECT_GE(probe->director->Capture()->SlotOf(other), 0);
    }
  }
}

TEST_F(ReplayProbeStagingTest, GoingHomePlacesTheCarWhenAPoseIsKnownAndAlwaysHoldsItOneSecond) {
  for (const bool homeValid : {false, true}) {
    SCOPED_TRACE(homeValid ? "home pose known" : "no home pose");
    VEXA_CarController* car = Player();
    VEXA_ReplayProbe* probe = AddProbe();
    probe->car = car;
    const Vector3 home(5.0f, 0.6f, -7.0f);
    // The home position and rotation are set in both passes, so only the valid flag can decide
    // whether the car is moved.
    probe->t12HomePosition = home;
    probe->t12HomeRotation = platform::Quaternion::Euler(0.0f, 45.0f, 0.0f);
    probe->t12HomeValid = homeValid;
    const Vector3 start = car->Rigid()->position();
    const double game = platform::Time::timeAsDouble();
    bool heldEveryFrame = true;
    bool done = false;
    probe->StartCoroutine(replay_probe_test::ReplayProbeTestAwait(probe->GoHome(), &done));
    for (int frames = 0; !done && frames < 1000; ++frames) {
      const QuorvaneGames::VEXA_Input* input = car->Inputs().get();
      // Comparing the pointer as well as the values makes sure it is the probe's own record that
      // holds the car, with brake and handbrake both on.
      heldEveryFrame = heldEveryFrame && input->IsControlled() && input->inputs.get() == probe->driveInputs.get() &&
                       input->inputs->brakeInput == 1.0f && input->inputs->handbrakeInput == 1.0f;
      rt().Frame();
    }
    ASSERT_TRUE(done);
    EXPECT_GE(platform::Time::timeAsDouble() - game, 1.0 - 1e-6);
    EXPECT_TRUE(heldEveryFrame);
    EXPECT_FALSE(car->Inputs()->IsControlled());
    EXPECT_FALSE(probe->controlHandle.has_value());
    const Vector3 at = car->Rigid()->position();
    const Vector3 expected = homeValid ? home : start;
    // Only the distance on the ground is compared, since the car may still settle vertically on
    // its wheels. Without a known home the car must stay within the same 5 cm of where it started.
    EXPECT_LT(std::hypot(at.x - expected.x, at.z - expected.z), 0.05f);
    // Car and probe are removed at once so that the second pass starts with a new pair and no
    // leftover control or pose.
    platform::DestroyImmediate(&car->gameObject());
    platform::DestroyImmediate(&probe->gameObject());
  }
}

}  // namespace
