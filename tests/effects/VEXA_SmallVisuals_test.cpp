// The body shell toggle, the caliper, the parent-constraint wrapper and the
// driver animation feed, on the open-chassis demo car.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_GetBounds.h"
#include "vexa/demo/VEXA_DemoOpenChassis.h"
#include "vexa/effects/VEXA_BodyShellToggle.h"
#include "vexa/effects/VEXA_Caliper.h"
#include "vexa/effects/VEXA_CharacterController.h"
#include "vexa/effects/VEXA_MechanicalVisualRig.h"
#include "vexa/effects/VEXA_OpenChassisRig.h"
#include "vexa/effects/VEXA_ParentConst.h"
#include "vexa/platform/ui/animator.h"
#include "vexa/platform/input/input.h"
#include "vexa/platform/input/input_control.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/parent_constraint.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/resources.h"
#include "vexa/platform/ui/event_system.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using platform::GameObject;
using platform::Quaternion;
using platform::Transform;
using platform::Vector3;
using namespace QuorvaneGames;

// Shared base for all the cases in this file: it hands out a car that has not started yet, so a
// case can add components and set their fields before SetActive(true) brings them to life.
class SmallVisualsTest : public platform_test::RuntimeTest {
 public:
  // A dormant open-chassis car off the origin; its rig is switched off so
  // the wheel models stay where their wheels put them.
  GameObject* Dormant() {
    // With gravity off the car does not fall while a case runs frames, so poses taken before and
    // after can be compared.
    VEXA_DemoCarOptions options;
    options.audio = false;
    options.useGravity = false;
    // The callback edits the car's root, so every instance comes out inactive. The rig component
    // is only disabled; its wheels list can still be read.
    VEXA_DemoOpenChassis::Register("SmallVisualsTest", {}, options, {}, [](GameObject& root) {
      root.SetActive(false);
      root.GetComponent<VEXA_OpenChassisRig>()->SetEnabled(false);
    });
    // The offset and the 40 degree yaw make world and local poses differ. At the origin, code that
    // mixed up the two spaces could still pass the pose checks.
    return platform::Instantiate(*platform::Resources::LoadTemplate("SmallVisualsTest"), {3.0f, 0.2f, -2.0f},
                                 Quaternion::Euler(0.0f, 40.0f, 0.0f));
  }
  static platform::MeshRenderer* Drawn(const char* name, Transform* parent) {
    return GameObject::Create(name, parent)->AddComponent<platform::MeshRenderer>();
  }
  // Reads the rig's list without a null or range check, and works before the car is activated.
  // Index 0 is used as front left and 1 as front right.
  static VEXA_WheelCollider& Wheel(GameObject& car, int index) {
    return *car.GetComponent<VEXA_OpenChassisRig>()->wheels[static_cast<std::size_t>(index)];
  }
};

// ---- Shell toggle ----

class ShellToggleTest : public SmallVisualsTest {
 public:
  // Builds one object for each way a renderer can be treated: plain shell, skinned shell, listed
  // as kept, already off, sprite, under the mechanical rig's root, and wheel. Everything is in
  // place before the car is activated.
  void SetUp() override {
    car = Dormant();
    Transform& root = car->transform();
    body = Drawn("Body", &root);
    bodyPanel = GameObject::Create("Panel", &root)->AddComponent<platform::SkinnedMeshRenderer>();
    kept = Drawn("Engine", &root);
    offBefore = Drawn("Spoiler", &root);
    // Off before any hide, so the toggle must not record it; otherwise showing the shell would
    // switch it on.
    offBefore->SetEnabled(false);
    sprite = GameObject::Create("Badge", &root)->AddComponent<platform::SpriteRenderer>();
    GameObject* visualRoot = GameObject::Create("VisualRoot", &root);
    rigPart = Drawn("Arm", &visualRoot->transform());
    auto* rig = car->AddComponent<VEXA_MechanicalVisualRig>();
    // The arm is spared because it hangs under this root. The rig component itself is disabled, so
    // the exemption cannot depend on the rig running.
    rig->visualRoot = &visualRoot->transform();
    rig->SetEnabled(false);
    toggle = car->AddComponent<VEXA_BodyShellToggle>();
    toggle->keepVisible.emplace_back(&kept->transform());
    car->SetActive(true);
    wheelRenderer = Wheel(*car, 0).wheelModel->GetComponentInChildren<platform::Renderer>(true);
    ASSERT_NE(wheelRenderer, nullptr);
    // Checked here because "still enabled after hiding" means nothing if the wheel started
    // disabled. A fatal failure in SetUp also keeps the test body from running.
    ASSERT_TRUE(wheelRenderer->enabled());
  }
  // Holds the key for one frame and leaves it up for the next, so each call is a fresh press.
  // Without the second frame two calls in a row could look like one long press.
  void PressX() {
    platform::InputSystem& input = platform::InputSystem::Current();
    platform::Keyboard* keyboard = platform::Keyboard::current();
    if (keyboard == nullptr) keyboard = &input.AddDevice<platform::Keyboard>();
    input.Press((*keyboard)[platform::Key::X]);
    rt().Frame();
    input.Release((*keyboard)[platform::Key::X]);
    rt().Frame();
  }
  // The toggle listens to the key only when the scene manager names its car as the active vehicle,
  // so cases that expect the key to work call this first.
  void MakePlayer() {
    auto* manager = GameObject::Create("VEXA_SceneManager")->AddComponent<VEXA_SceneManager>();
    manager->activePlayerVehicle = car->GetComponent<VEXA_CarController>();
  }
  GameObject* car = nullptr;
  platform::MeshRenderer* body = nullptr;
  platform::SkinnedMeshRenderer* bodyPanel = nullptr;
  platform::MeshRenderer* kept = nullptr;
  platform::MeshRenderer* offBefore = nullptr;
  platform::SpriteRenderer* sprite = nullptr;
  platform::MeshRenderer* rigPart = nullptr;
  platform::Renderer* wheelRenderer = nullptr;
  VEXA_BodyShellToggle* toggle = nullptr;
};

// Calls the toggle directly, with no frames in between, so each effect must be complete when the
// call returns.
TEST_F(ShellToggleTest, HidingSwitchesOffOnlyTheShell) {
  const std::size_t before = toggle->hiddenRenderers.size();
  EXPECT_EQ(before, 0u);
  toggle->SetShellHidden(true);
  EXPECT_TRUE(toggle->ShellHidden());
  EXPECT_FALSE(body->enabled());
  EXPECT_FALSE(bodyPanel->enabled());
  EXPECT_TRUE(kept->enabled());
  EXPECT_TRUE(sprite->enabled());
  EXPECT_TRUE(rigPart->enabled());
  EXPECT_TRUE(wheelRenderer->enabled());
  // If a second hide rebuilt the list from the renderers still on, the ones already hidden would
  // be lost and never come back. If it appended, they would be listed twice.
  const std::size_t hidden = toggle->hiddenRenderers.size();
  toggle->SetShellHidden(true);  // a second hide changes nothing
  EXPECT_EQ(toggle->hiddenRenderers.size(), hidden);

  toggle->SetShellHidden(false);
  EXPECT_TRUE(body->enabled());
  EXPECT_TRUE(bodyPanel->enabled());
  EXPECT_FALSE(offBefore->enabled());  // switched off by someone else: stays off
  EXPECT_TRUE(toggle->hiddenRenderers.empty());
  // Showing a shell that is already shown must be harmless too, with an empty list to work
  // through.
  toggle->SetShellHidden(false);
  EXPECT_TRUE(body->enabled());

  // A renderer destroyed while hidden is skipped when showing.
  toggle->ToggleShell();
  // The raw bodyPanel pointer must not be used after this line, so from here on only body is
  // checked.
  platform::DestroyImmediate(bodyPanel);
  toggle->ToggleShell();
  EXPECT_TRUE(body->enabled());

  // Disabling the component shows the shell again.
  toggle->ToggleShell();
  EXPECT_FALSE(body->enabled());
  // No frame runs before the checks: the shell must be back as soon as the component is disabled,
  // or it would stay hidden with nothing left to show it.
  toggle->SetEnabled(false);
  EXPECT_TRUE(body->enabled());
  EXPECT_FALSE(toggle->ShellHidden());
}

TEST_F(ShellToggleTest, TheKeyWorksOnlyOnThePlayerVehicleAndNotWhileTyping) {
  PressX();
  EXPECT_FALSE(toggle->ShellHidden());  // no scene manager: not the player's
  MakePlayer();
  // Fatal on purpose: if the car is not recognised as the player's, none of the key presses below
  // can tell anything.
  ASSERT_TRUE(toggle->IsPlayerVehicle());
  PressX();
  EXPECT_TRUE(toggle->ShellHidden());
  PressX();
  EXPECT_FALSE(toggle->ShellHidden());

  // A focused text field takes the keyboard.
  GameObject* ui = GameObject::Create("EventSystem");
  auto* events = ui->AddComponent<platform::EventSystem>();
  GameObject* fieldObject = GameObject::Create("Field");
  // The field is both focused and selected in the event system. The shell is visible at this
  // point, so a press that got through would hide it and be noticed.
  fieldObject->AddComponent<platform::TextInputField>()->SetFocused(true);
  events->SetSelectedGameObject(fieldObject);
  PressX();
  EXPECT_FALSE(toggle->ShellHidden());

  // Clearing the selection gives the keyboard back, so in the next press only the missing key
  // binding can be the reason that nothing happens.
  events->SetSelectedGameObject(nullptr);
  toggle->toggleKey.reset();
  PressX();
  EXPECT_FALSE(toggle->ShellHidden());
}

// Two cars carry the toggle and only the one named by the scene manager may react.
TEST_F(ShellToggleTest, AnotherVehicleIgnoresTheKey) {
  MakePlayer();
  GameObject* other = Dormant();
  platform::MeshRenderer* otherBody = Drawn("Body", &other->transform());
  auto* otherToggle = other->AddComponent<VEXA_BodyShellToggle>();
  other->SetActive(true);
  // A vehicle that wakes may take the player's place: give it back.
  platform::FindObjectOfType<VEXA_SceneManager>()->activePlayerVehicle = car->GetComponent<VEXA_CarController>();
  // A press in the frame the toggles start came before they existed: ignored.
  PressX();
  // No frame has run since SetUp, so both toggles start in the first frame of that press.
  EXPECT_FALSE(toggle->ShellHidden());
  PressX();
  EXPECT_TRUE(toggle->ShellHidden());
  // The other toggle has started by now as well, so only the player check can have kept its shell
  // visible.
  EXPECT_FALSE(otherToggle->ShellHidden());
  EXPECT_TRUE(otherBody->enabled());
}

// ---- Caliper ----

TEST_F(SmallVisualsTest, CaliperHangsOnAPivotAndFollowsTheWheelWithoutItsSpin) {
  GameObject* car = Dormant();
  std::vector<VEXA_Caliper*> calipers;
  for (int index : {0, 1}) {
    GameObject* object = GameObject::Create(index == 0 ? "CaliperFL" : "CaliperFR", &car->transform());
    // The caliper starts at its wheel's position and gets its wheel before activation, because a
    // caliper that wakes without one disables itself.
    object->transform().SetPosition(Wheel(*car, index).transform().position());
    auto* caliper = object->AddComponent<VEXA_Caliper>();
    caliper->wheelCollider = &Wheel(*car, index);
    calipers.push_back(caliper);
  }
  platform_test::ViewingCamera(car->transform().position());  // the models and calipers follow while drawn
  car->SetActive(true);
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    VEXA_WheelCollider& wheel = Wheel(*car, index);
    // Read before any frame has run: the pivot must exist as soon as the car is activated.
    Transform* pivot = calipers[static_cast<std::size_t>(index)]->newPivot.get();
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->gameObject().name(), std::string("Pivot_") + (index == 0 ? "CaliperFL" : "CaliperFR"));
    // The chain is wheel collider, pivot, caliper. Hanging the pivot on the collider and not on
    // the wheel model keeps the model's rolling out of the caliper's pose.
    EXPECT_EQ(pivot->parent(), &wheel.transform());
    EXPECT_EQ(calipers[static_cast<std::size_t>(index)]->transform().parent(), pivot);
    EXPECT_LT(Vector3::Distance(pivot->position(), VEXA_GetBounds::GetBoundsCenter(*wheel.wheelModel)), 1e-5f);
    // Alignment angles are given by hand, after the pivots were made, so the pivots must pick them
    // up while frames run.
    wheel.physicalAlignment = false;
    wheel.camber = 3.0f;
    wheel.caster = 6.0f;
  }
  rt().RunFrames(3);
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    VEXA_WheelCollider& wheel = Wheel(*car, index);
    const Transform& w = wheel.transform();
    // Camber and caster are mirrored across the car: the left wheel expects -3 and -6 degrees, the
    // right one +3 and +6.
    const float side = index == 0 ? -1.0f : 1.0f;
    // The rightmost factor acts first: steer about the wheel's own up axis, then the wheel's world
    // rotation, then camber and caster about its world forward and right axes. There is no roll
    // angle in the product, which is what keeps the caliper from spinning.
    const Quaternion expected = Quaternion::AngleAxis(side * 6.0f, w.right()) * Quaternion::AngleAxis(side * 3.0f, w.forward()) *
                                w.rotation() * Quaternion::AngleAxis(wheel.solverSteerDeg, Vector3::up());
    const Transform& pivot = *calipers[static_cast<std::size_t>(index)]->newPivot;
    // A quaternion and its negative are the same rotation, hence the absolute value. A dot of
    // 0.99999 allows about half a degree, while a missed 3 degree camber would give about 0.99966
    // and fail.
    EXPECT_GT(std::abs(Quaternion::Dot(pivot.rotation(), expected)), 0.99999f);
    EXPECT_LT(Vector3::Distance(pivot.position(), wheel.wheelModel->position()), 1e-5f);
  }
}

TEST_F(SmallVisualsTest, CaliperWithoutAWheelLogsAndDisablesItself) {
  platform_test::LogCapture log;
  GameObject* object = GameObject::Create("LooseCaliper");
  object->transform().SetPosition({1.0f, 2.0f, 3.0f});
  // Inactive while the caliper is added, so its start-up runs at SetActive(true), as it does on a
  // car.
  object->SetActive(false);
  auto* caliper = object->AddComponent<VEXA_Caliper>();
  object->SetActive(true);
  EXPECT_FALSE(caliper->enabled());
  EXPECT_TRUE(log.Contains(platform::LogKind::Error, "WheelCollider is not selected for this caliper named LooseCaliper"));
  // Compared exactly, because a caliper that gives up must not have moved its object at all.
  EXPECT_EQ(object->transform().position(), Vector3(1.0f, 2.0f, 3.0f));
}

// ---- Parent constraint wrapper ----

TEST_F(SmallVisualsTest, RestoreHandsTheChildrenBackAtTheirWorldPoses) {
  GameObject* parent = GameObject::Create("Parent");
  // Parent and wrapper are both turned, so a child's local pose under the wrapper differs from the
  // one it needs under the parent. Copying local values across would fail.
  parent->transform().SetPositionAndRotation({1.0f, 0.0f, 2.0f}, Quaternion::Euler(0.0f, 30.0f, 0.0f));
  GameObject* wrapperObject = GameObject::Create("Wrapper", &parent->transform());
  wrapperObject->transform().SetLocalPositionAndRotation({0.5f, 1.0f, 0.0f}, Quaternion::Euler(10.0f, 0.0f, 20.0f));
  auto* wrapper = wrapperObject->AddComponent<VEXA_ParentConst>();
  // The accessor supplies the constraint although none was added here, and the next call must
  // return that same one and not a second.
  platform::ParentConstraint* constraint = wrapper->ParentConstraint();
  ASSERT_NE(constraint, nullptr);
  EXPECT_EQ(wrapper->ParentConstraint(), constraint);
  std::vector<Transform*> children;
  std::vector<std::pair<Vector3, Quaternion>> poses;
  for (int i = 0; i < 3; ++i) {
    Transform& child = GameObject::Create("Child" + std::to_string(i), &wrapperObject->transform())->transform();
    // Each child gets its own offset and yaw, so poses handed to the wrong child show up: the
    // third sits at x 0.2 with 30 degrees.
    child.SetLocalPositionAndRotation({0.1f * static_cast<float>(i), 0.2f, -0.3f}, Quaternion::Euler(0.0f, 15.0f * static_cast<float>(i), 0.0f));
    children.push_back(&child);
    poses.emplace_back(child.position(), child.rotation());
  }
  wrapper->Restore();
  // One frame lets the removal of the wrapper finish. The wrapper pointers must not be used from
  // here on.
  rt().RunFrames(1);
  EXPECT_EQ(parent->transform().FindDeep("Wrapper"), nullptr);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(children[i]->parent(), &parent->transform());
    EXPECT_LT(Vector3::Distance(children[i]->position(), poses[i].first), 1e-5f);
    EXPECT_GT(std::abs(Quaternion::Dot(children[i]->rotation(), poses[i].second)), 0.99999f);
  }
}

// ---- Driver animation ----

class DriverAnimationTest : public SmallVisualsTest {
 public:
  // Prepares an animator with one float and three bool parameters, lets the character find it and
  // the controller by itself, then clears all inputs so that the cases start from known values.
  void SetUp() override {
    car = Dormant();
    GameObject* driver = GameObject::Create("Driver", &car->transform());
    animator = driver->AddComponent<platform::Animator>();
    animator->AddParameter("Steer", platform::AnimatorParameterType::Float);
    for (const char* name : {"Shift", "Danger", "Reverse"}) animator->AddParameter(name, platform::AnimatorParameterType::Bool);
    character = car->AddComponent<VEXA_CharacterController>();
    character->driverSteeringParameter = "Steer";
    character->driverShiftingGearParameter = "Shift";
    character->driverDangerParameter = "Danger";
    character->driverReversingParameter = "Reverse";
    car->SetActive(true);
    // The references asserted below are found by the component during start-up, not assigned here.
    rt().RunFrames(1);
    character->SetEnabled(false);  // the cases tick by hand
    controller = car->GetComponent<VEXA_CarController>();
    ASSERT_EQ(character->animator.get(), animator);
    ASSERT_EQ(character->carController.get(), controller);
    // The frame above may have left inputs behind. The smoothed and timed values depend on what
    // came before, so they are put back to zero.
    controller->shiftingNow = false;
    controller->steerInput_V = 0.0f;
    character->impactInput = 0.0f;
    character->gearInput = 0.0f;
    character->steerInput = 0.0f;
  }
  // Sets the speed along the car's own forward axis; negative means reversing. No physics step
  // runs between this and a manual Tick, so the speed arrives as given.
  void Drive(float forwardSpeed) {
    car->GetComponent<platform::Rigidbody>()->SetVelocity(car->transform().forward() * forwardSpeed);
  }
  GameObject* car = nullptr;
  platform::Animator* animator = nullptr;
  VEXA_CharacterController* character = nullptr;
  VEXA_CarController* controller = nullptr;
};

TEST_F(DriverAnimationTest, ReversingHasHysteresis) {
  // The flag goes on at -2 or below and off above -1, and in between it keeps its state. So -1.5
  // stays off at first, but -1.2 stays on after -2.5. The last two steps show that both limits
  // count as reversing.
  const std::pair<float, bool> steps[] = {{-1.5f, false}, {-2.5f, true}, {-1.2f, true}, {-0.8f, false}, {-2.0f, true}, {-1.0f, true}};
  for (const auto& [speed, expected] : steps) {
    SCOPED_TRACE(speed);
    Drive(speed);
    character->Tick(0.02f);
    EXPECT_NEAR(character->directionInput, speed, 1e-4f);
    EXPECT_EQ(animator->GetBool("Reverse"), expected);
  }
}

TEST_F(DriverAnimationTest, ImpactsAndShiftsHoldTheirFlagsForATenthOfASecond) {
  Drive(0.0f);
  // 2.4 is too weak to raise the flag and 2.5 is enough, so the threshold lies between them with
  // 2.5 included.
  character->OnImpact(2.4f);
  character->Tick(0.01f);
  EXPECT_FALSE(animator->GetBool("Danger"));
  character->OnImpact(2.5f);
  // The ticks add up to 0.05, 0.09 and then 0.11 s after the impact: set, still set, cleared.
  character->Tick(0.05f);
  EXPECT_TRUE(animator->GetBool("Danger"));
  character->Tick(0.04f);
  EXPECT_TRUE(animator->GetBool("Danger"));
  character->Tick(0.02f);
  EXPECT_FALSE(animator->GetBool("Danger"));

  controller->shiftingNow = true;
  character->Tick(0.02f);
  EXPECT_TRUE(animator->GetBool("Shift"));
  controller->shiftingNow = false;
  // The hold counts from the last tick that saw a shift: 0.09 s later the flag is still up, at
  // 0.11 s it is gone.
  character->Tick(0.09f);
  EXPECT_TRUE(animator->GetBool("Shift"));
  character->Tick(0.02f);
  EXPECT_FALSE(animator->GetBool("Shift"));
}

TEST_F(DriverAnimationTest, SteeringIsSmoothedAndParametersAreWrittenInOrder) {
  Drive(0.0f);
  controller->steerInput_V = 1.0f;
  character->Tick(0.02f);
  // Each tick covers 5 × 0.02 = 0.1 of the remaining gap: 0 to 0.1, then 0.1 + 0.9 × 0.1 = 0.19.
  EXPECT_NEAR(character->steerInput, 0.1f, 1e-6f);
  EXPECT_NEAR(animator->GetFloat("Steer"), 0.1f, 1e-6f);
  character->Tick(0.02f);
  EXPECT_NEAR(animator->GetFloat("Steer"), 0.19f, 1e-6f);
  character->Tick(1.0f);  // clamp01(5 × dt) = 1: straight to the input
  EXPECT_NEAR(animator->GetFloat("Steer"), 1.0f, 1e-6f);
  // Later writes carry larger numbers, so this fixes the order Reverse, Danger, Shift, Steer
  // within one tick.
  EXPECT_LT(animator->LastWrite("Reverse"), animator->LastWrite("Danger"));
  EXPECT_LT(animator->LastWrite("Danger"), animator->LastWrite("Shift"));
  EXPECT_LT(animator->LastWrite("Shift"), animator->LastWrite("Steer"));

  // Names the machine does not have are ignored.
  character->driverSteeringParameter = "Missing";
  character->Tick(0.02f);
  // The unknown name must not be added to the animator either.
  EXPECT_EQ(animator->FindParameter("Missing"), nullptr);
}

}  // namespace
