/*
 * Simulated pointers go in through the event system, frames run, and the values that reach
 * VEXA_MobileInputs are compared with numbers worked out by hand. A pointer call changes a
 * control, and the aggregate gathers the controls in a frame, so a press or a changed setting is
 * checked there after at least one frame. The fixture builds the scene, and tests choose the
 * steering scheme by writing settings->mobileController. The settings object, the scene manager
 * and two static flags are state shared with the code under test. Later tests cover canvas
 * visibility, instance lookup, the scheme dropdown and the drag panels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/cameras/VEXA_ShowroomCamera.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/drivers/input/VEXA_MobileInputs.h"
#include "vexa/drivers/mobile/VEXA_UIController.h"
#include "vexa/drivers/mobile/VEXA_UI_Drag.h"
#include "vexa/drivers/mobile/VEXA_UI_Joystick.h"
#include "vexa/drivers/mobile/VEXA_UI_MobileLayoutManager.h"
#include "vexa/drivers/mobile/VEXA_UI_SetMobileController.h"
#include "vexa/drivers/mobile/VEXA_UI_SteeringWheelController.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/ui/ui.h"
#include "tests/drivers/camera_test_support.h"
#include "tests/support/log_capture.h"
#include "vexa/ui/VEXA_UIManager.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Vector2;
using Kind = VEXA_Settings::MobileController;

constexpr float kFrame = 1.0f / 60.0f;  // the headless frame time

// The touch interface as a scene carries it: a canvas whose root holds the
// aggregate, the controls below a "Mobile" root, laid out on a 1280 x 720
// screen. Controls sit at fixed screen points so pointers can be aimed.
class MobileInputsTest : public drivers_test::CameraTest {
 protected:
  MobileInputsTest() {
    platform::Screen::SetSize(1280, 720);
    settings = VEXA_RuntimeSettings::VEXASettingsInstance();
    // Both values are written explicitly, so a test starts from the button scheme whatever the
    // defaults of the settings are.
    settings->mobileControllerEnabled = true;
    settings->mobileController = Kind::TouchScreen;
    manager = VEXA_SceneManager::Instance();
    // Canvas visibility and the nitrous button depend on the active player vehicle, so the vehicle
    // of the base fixture is made the player here.
    manager->activePlayerVehicle = vehicle;
    manager->activePlayerCamera = camera;

    events = GameObject::Create("EventSystem")->AddComponent<platform::EventSystem>();
    canvas = GameObject::Create("VEXA UI Canvas")->AddComponent<platform::Canvas>();
    GameObject* mobile = Rect(canvas->gameObject(), "Mobile", {0, 0}, {1, 1}, {}, {});
    left = Button(*mobile, "Left", {100, 100});
    right = Button(*mobile, "Right", {300, 100});
    throttle = Button(*mobile, "Throttle", {1180, 100});
    brake = Button(*mobile, "Brake", {980, 100});
    ebrake = Button(*mobile, "Handbrake", {980, 300});
    nos = Button(*mobile, "Nitrous", {1180, 300});

    GameObject* wheelObject = Rect(*mobile, "Wheel", {0, 0}, {0, 0}, {640, 360}, {300, 300});
    wheelObject->AddComponent<platform::Image>();
    wheelObject->AddComponent<platform::CanvasGroup>();
    wheel = wheelObject->AddComponent<VEXA_UI_SteeringWheelController>();

    GameObject* stickObject = Rect(*mobile, "Joystick", {0, 0}, {0, 0}, {200, 500}, {200, 200});
    stickObject->AddComponent<platform::Image>();
    joystick = stickObject->AddComponent<VEXA_UI_Joystick>();
    // The background is the stick's own 200-pixel rectangle, which gives the radius of 100 that
    // the joystick test reckons with. The handle is anchored at its centre, so its anchored
    // position equals its offset from the centre.
    joystick->backgroundSprite = stickObject->GetComponent<platform::RectTransform>();
    joystick->handleSprite = Rect(*stickObject, "Handle", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {60, 60})
                                 ->GetComponent<platform::RectTransform>();

    // Added last, so in a frame it gathers what the controls made of it.
    inputs = canvas->gameObject().AddComponent<VEXA_MobileInputs>();
    // No frame may run between adding the component and this line, because a frame without a
    // canvas logs the missing-canvas warning.
    inputs->mobileCanvas = mobile;
    inputs->throttle = throttle;
    inputs->brake = brake;
    inputs->left = left;
    inputs->right = right;
    inputs->ebrake = ebrake;
    inputs->nos = nos;
    inputs->steeringWheel = wheel;
    inputs->joystick = joystick;
  }
  ~MobileInputsTest() override {
    // Both flags are static and outlive the fixture. Left set, photo mode would freeze the values
    // in the next test, and layout editing would keep its canvas shown.
    VEXA_PhotoMode::IsActive = false;
    VEXA_UI_MobileLayoutManager::IsAnyEditing = false;
  }

  static GameObject* Rect(GameObject& parent, const char* name, Vector2 anchorMin, Vector2 anchorMax, Vector2 position,
                          Vector2 size) {
    GameObject* object = GameObject::Create(name, &parent.transform());
    object->AddComponent<platform::RectTransform>()->SetLayout(anchorMin, anchorMax, {0.5f, 0.5f}, position, size);
    return object;
  }
  // A 150-pixel button centred on a screen point.
  static VEXA_UIController* Button(GameObject& parent, const char* name, Vector2 at) {
    GameObject* object = Rect(parent, name, {0, 0}, {0, 0}, at, {150, 150});
    object->AddComponent<platform::Image>();
    object->AddComponent<platform::Button>();
    // The fixture does not assign the controller's button field, so the platform button is put on
    // the object first for the controller to find.
    return object->AddComponent<VEXA_UIController>();
  }
  // Gives the pivot's position. Pivots are centred here, so this is the middle of the control and
  // can be used as a pointer position.
  static Vector2 At(const platform::Component& c) {
    const platform::Vector3 p = c.GetComponent<platform::RectTransform>()->position();
    return {p.x, p.y};
  }
  // A finger is known by its pointer number, which lets two buttons be held at once. The release
  // has to use the number of its press.
  void Press(const VEXA_UIController* button, int pointer) { events->PointerDown(pointer, At(*button)); }
  void Release(const VEXA_UIController* button, int pointer) { events->PointerUp(pointer, At(*button)); }
  // Looks at the object's own switch and ignores its parents, so a control can count as shown
  // while the "Mobile" root above it is hidden.
  static bool Shown(const platform::Component* c) { return c->gameObject().activeSelf(); }

  VEXA_Settings* settings;
  VEXA_SceneManager* manager;
  platform::EventSystem* events;
  platform::Canvas* canvas;
  VEXA_UIController *left, *right, *throttle, *brake, *ebrake, *nos;
  VEXA_UI_SteeringWheelController* wheel;
  VEXA_UI_Joystick* joystick;
  VEXA_MobileInputs* inputs;
};

// A button's value moves by 5 per second in both directions, so 6 frames change it by 0.5 and 12
// frames cover the whole range. Steering is the right value minus the left one.
TEST_F(MobileInputsTest, ButtonsRiseAndFallAtTheirRatesAndSteerByTheirDifference) {
  rt().Frame();
  Press(right, 1);
  rt().RunFrames(6);  // 0.1 s
  EXPECT_NEAR(right->input, 0.5f, 1e-5f);
  EXPECT_NEAR(inputs->steerInput, 0.5f, 1e-5f);

  Press(left, 2);
  rt().RunFrames(12);  // both at 1
  EXPECT_EQ(inputs->steerInput, 0.0f);
  Release(left, 2);
  rt().RunFrames(12);
  EXPECT_EQ(inputs->steerInput, 1.0f);

  Release(right, 1);
  rt().RunFrames(6);
  EXPECT_NEAR(inputs->steerInput, 0.5f, 1e-5f);

  // Frozen time freezes every value.
  platform::Time::SetTimeScale(0.0f);
  Press(throttle, 3);
  // The press is registered while time stands still. The value stays 0 but climbs once the time
  // scale is back, without a second press: 3 frames give 0.25.
  rt().RunFrames(10);
  EXPECT_NEAR(inputs->steerInput, 0.5f, 1e-5f);
  EXPECT_EQ(inputs->throttleInput, 0.0f);
  platform::Time::SetTimeScale(1.0f);
  rt().RunFrames(3);
  EXPECT_NEAR(throttle->input, 3 * kFrame * 5.0f, 1e-5f);

  // A button that cannot be used reads 0, pressed or not.
  throttle->button.get()->interactable = false;
  // The reset is immediate and not a fall at the normal rate. The throttle stands at 0.25 here,
  // and a normal release would leave about 0.17 after one frame.
  rt().Frame();
  EXPECT_EQ(throttle->input, 0.0f);
  EXPECT_FALSE(throttle->isPressing);
  EXPECT_EQ(inputs->throttleInput, 0.0f);
}

TEST_F(MobileInputsTest, ThrottleAndNitrousTogetherClampToOne) {
  VEXA_InputManager* inputManager = VEXA_InputManager::Instance();
  VEXA_OtherAddons* addons = GameObject::Create("Addons", &vehicle->transform())->AddComponent<VEXA_OtherAddons>();
  // The nitrous button is hidden for a vehicle without nitrous, and hidden controls reset, so this
  // hierarchy has to exist before the frames run for the press to hold.
  GameObject::Create("Nos", &addons->transform())->AddComponent<VEXA_Nos>();
  Press(throttle, 1);
  Press(nos, 2);
  // 15 frames at 5 per second would reach 1.25, so the exact comparison with 1 shows the clamp.
  rt().RunFrames(15);
  EXPECT_EQ(inputs->throttleInput, 1.0f);
  EXPECT_EQ(inputs->nosInput, 1.0f);
  // The shared record takes the touch values.
  EXPECT_EQ(inputManager->GetInputs()->throttleInput, 1.0f);
  EXPECT_EQ(inputManager->GetInputs()->nosInput, 1.0f);
}

TEST_F(MobileInputsTest, TheJoystickFollowsTheFingerInsideItsRim) {
  settings->mobileController = Kind::Joystick;
  // The frame lets the aggregate act on the new scheme before a pointer is aimed at the stick.
  rt().Frame();
  const Vector2 centre = At(*joystick);
  events->PointerDown(1, centre);
  events->PointerMove(1, centre + Vector2(200.0f, 0.0f));  // twice the radius
  // The vector changes within the pointer call, before a frame runs. An offset of 200 over a
  // radius of 100 is cut to length 1, and the handle stops on the rim.
  EXPECT_EQ(joystick->inputVector, Vector2(1.0f, 0.0f));
  EXPECT_EQ(joystick->handleSprite->anchoredPosition(), Vector2(100.0f, 0.0f));
  rt().Frame();
  EXPECT_EQ(inputs->steerInput, 1.0f);
  events->PointerMove(1, centre + Vector2(-30.0f, 40.0f));  // inside: the offset over the radius
  EXPECT_NEAR(joystick->inputHorizontal(), -0.3f, 1e-6f);
  EXPECT_NEAR(joystick->inputVertical(), 0.4f, 1e-6f);
  events->PointerUp(1, centre + Vector2(-30.0f, 40.0f));
  // Letting go centres the vector and the handle at once, unlike the buttons, which fall at a
  // rate.
  EXPECT_EQ(joystick->inputVector, Vector2::zero());
  EXPECT_EQ(joystick->handleSprite->anchoredPosition(), Vector2::zero());
}

// The wheel measures the finger's angle from 12 o'clock without a sign, so 3 and 9 o'clock both
// read 90. The change since the reference in steeringWheelTempAngle is added on the right of the
// centre and subtracted on the left.
TEST_F(MobileInputsTest, TheWheelTurnsWithTheFingerAndReturnsWhenReleased) {
  settings->mobileController = Kind::SteeringWheel;
  rt().Frame();
  const Vector2 centre = At(*wheel);
  events->PointerDown(1, centre + Vector2(0.0f, 100.0f));  // 12 o'clock
  EXPECT_TRUE(wheel->IsPressed());
  // Touching down sets the reference to the finger's angle, so taking hold does not turn the wheel
  // by itself.
  EXPECT_EQ(wheel->steeringWheelTempAngle, 0.0f);
  events->PointerMove(1, centre + Vector2(100.0f, 0.0f));  // 3 o'clock, right side
  rt().Frame();
  EXPECT_NEAR(wheel->steeringWheelAngle, 90.0f, 1e-4f);
  // Input is the angle over the full lock of 270 degrees, kept to two decimals: 90 / 270 = 0.3333
  // gives 0.33.
  EXPECT_EQ(wheel->input, 0.33f);
  EXPECT_NEAR(wheel->transform().eulerAngles().z, 270.0f, 1e-3f);  // turned -90 about z
  rt().Frame();  // the wheel turns in the late pass; the aggregate reads it in the next frame
  EXPECT_EQ(inputs->steerInput, 0.33f);

  events->PointerUp(1, centre + Vector2(100.0f, 0.0f));
  EXPECT_FALSE(wheel->IsPressed());
  rt().Frame();
  // One frame takes off 2000 / 60 = 33.3 degrees, which leaves about 56.7.
  EXPECT_NEAR(wheel->steeringWheelAngle, 90.0f - 2000.0f * kFrame, 1e-3f);  // 2000 degrees per second
  // From -19 a full step of 33.3 degrees would overshoot to the other side, so small angles have
  // to snap to 0 instead.
  wheel->steeringWheelAngle = -19.0f;
  rt().Frame();
  EXPECT_EQ(wheel->steeringWheelAngle, 0.0f);  // snapped below 20 degrees
  EXPECT_EQ(wheel->input, 0.0f);

  // Inside the dead zone the angle holds but the reference follows, so
  // leaving the zone turns by the finger's motion from there on.
  events->PointerDown(2, centre + Vector2(0.0f, 100.0f));
  events->PointerMove(2, centre + Vector2(3.0f, 3.0f));
  rt().Frame();
  EXPECT_EQ(wheel->steeringWheelAngle, 0.0f);
  EXPECT_NEAR(wheel->steeringWheelTempAngle, 45.0f, 1e-4f);
  events->PointerMove(2, centre + Vector2(100.0f, 0.0f));
  rt().Frame();
  // The reference moved to 45 in the dead zone, so going on to 90 adds 45. Had it stayed at 0, the
  // wheel would jump to 90.
  EXPECT_NEAR(wheel->steeringWheelAngle, 45.0f, 1e-4f);

  // Left of the centre the same finger motion turns left; full lock holds.
  wheel->steeringWheelAngle = -260.0f;
  events->PointerMove(2, centre + Vector2(-100.0f, 0.0f));  // angle 90 again, no change
  rt().Frame();
  // One pixel left of straight down reads about 179.4 degrees and keeps the finger on the left
  // side. -260 - 89.4 = -349.4 lies beyond full lock and is held at -270.
  events->PointerMove(2, centre + Vector2(-1.0f, -100.0f));  // 6 o'clock: 90 degrees further
  rt().Frame();
  EXPECT_EQ(wheel->steeringWheelAngle, -270.0f);
  EXPECT_EQ(wheel->input, -1.0f);
}

TEST_F(MobileInputsTest, TheControllerKindChoosesTheShownControls) {
  struct Row {
    Kind kind;
    bool buttons, wheel, stick;
  };
  const Row rows[] = {{Kind::TouchScreen, true, false, false},
                      {Kind::Gyro, false, false, false},
                      {Kind::SteeringWheel, false, true, false},
                      {Kind::Joystick, false, false, true}};
  // The rows share one scene, so a row also checks that the controls of the row before it are
  // hidden again. Throttle and brake stay, since the scheme replaces just the steering.
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.kind));
    settings->mobileController = row.kind;
    rt().Frame();
    EXPECT_EQ(Shown(left), row.buttons);
    EXPECT_EQ(Shown(right), row.buttons);
    EXPECT_EQ(Shown(wheel), row.wheel);
    EXPECT_EQ(Shown(joystick), row.stick);
    EXPECT_TRUE(Shown(throttle));
    EXPECT_TRUE(Shown(brake));
  }
}

// Steering is the sideways acceleration times gyroSensitivity, held within -1 to 1: 0.2 * 2 = 0.4,
// while -0.9 * 2 = -1.8 becomes -1.
TEST_F(MobileInputsTest, TiltEnablesTheAccelerometerAndSteersByItsSideways) {
  platform::InputSystem& input = platform::InputSystem::Current();
  platform::Accelerometer& accelerometer = input.AddDevice<platform::Accelerometer>();
  ASSERT_FALSE(accelerometer.enabled());
  settings->gyroSensitivity = 2.0f;
  rt().Frame();
  EXPECT_FALSE(accelerometer.enabled());  // only the tilt kind asks for it
  settings->mobileController = Kind::Gyro;
  rt().Frame();
  EXPECT_TRUE(accelerometer.enabled());
  input.QueueValue(accelerometer.acceleration(), platform::Vector3(0.2f, -1.0f, 0.0f));
  rt().Frame();
  EXPECT_NEAR(inputs->steerInput, 0.4f, 1e-6f);
  input.QueueValue(accelerometer.acceleration(), platform::Vector3(-0.9f, -1.0f, 0.0f));
  rt().Frame();
  EXPECT_EQ(inputs->steerInput, -1.0f);  // clamped
}

TEST_F(MobileInputsTest, TheNitrousButtonShowsOnlyForAPlayerVehicleWithNitrous) {
  rt().Frame();
  EXPECT_FALSE(Shown(nos));
  VEXA_OtherAddons* addons = GameObject::Create("Addons", &vehicle->transform())->AddComponent<VEXA_OtherAddons>();
  rt().Frame();
  EXPECT_FALSE(Shown(nos));
  // An addons object alone is not enough; the button appears one frame after a VEXA_Nos is placed
  // below it, so parts can be attached while the scene runs.
  GameObject::Create("Nos", &addons->transform())->AddComponent<VEXA_Nos>();
  rt().Frame();
  EXPECT_TRUE(Shown(nos));
}

TEST_F(MobileInputsTest, PhotoModeAndReplaysKeepTheCanvasAndValuesAsTheyWere) {
  GameObject& mobile = *inputs->mobileCanvas.get();
  Press(throttle, 1);
  rt().RunFrames(3);
  // The value is 0.25 here and the finger stays down, so in an ordinary run the 5 frames below
  // would raise it to about 0.67.
  const float held = inputs->throttleInput;
  EXPECT_GT(held, 0.0f);
  VEXA_PhotoMode::IsActive = true;
  settings->mobileController = Kind::Joystick;
  manager->disableUIWhenNoPlayerVehicle = true;
  vehicle->canControl = false;
  rt().RunFrames(5);
  EXPECT_EQ(inputs->throttleInput, held);
  EXPECT_TRUE(mobile.activeSelf());
  EXPECT_TRUE(Shown(left));  // the kind's layout waits too
  VEXA_PhotoMode::IsActive = false;
  rt().Frame();
  EXPECT_FALSE(mobile.activeSelf());  // no controllable player now
}

// With disableUIWhenNoPlayerVehicle set, the canvas hides when the player is absent or has
// canControl false. Layout editing overrides this, because the editor itself takes control from
// the vehicle while the controls must stay visible.
TEST_F(MobileInputsTest, TheCanvasHidesWithoutAControllablePlayerUnlessTheLayoutIsEdited) {
  GameObject& mobile = *inputs->mobileCanvas.get();
  manager->disableUIWhenNoPlayerVehicle = true;
  rt().Frame();
  EXPECT_TRUE(mobile.activeSelf());
  vehicle->canControl = false;
  rt().Frame();
  EXPECT_FALSE(mobile.activeSelf());
  VEXA_UI_MobileLayoutManager::IsAnyEditing = true;
  rt().Frame();
  EXPECT_TRUE(mobile.activeSelf());
  VEXA_UI_MobileLayoutManager::IsAnyEditing = false;
  vehicle->canControl = true;
  // canControl was switched back on just before, so the empty player reference is the sole reason
  // for hiding here.
  manager->activePlayerVehicle = platform::Ref<VEXA_CarController>();
  rt().Frame();
  EXPECT_FALSE(mobile.activeSelf());
  manager->disableUIWhenNoPlayerVehicle = false;
  rt().Frame();
  EXPECT_TRUE(mobile.activeSelf());

  // Switched off, the controller hides its canvas.
  settings->mobileControllerEnabled = false;
  rt().Frame();
  EXPECT_FALSE(mobile.activeSelf());
}

TEST_F(MobileInputsTest, AnOpenMenuHidesTheCanvasAndZeroesTheValues) {
  GameObject& mobile = *inputs->mobileCanvas.get();
  auto* menu = canvas->gameObject().AddComponent<VEXA_UIManager>();
  GameObject* page = GameObject::Create("Settings Page");
  // The page starts closed, so the throttle can build up a value before the menu opens.
  page->SetActive(false);
  menu->settings = page;
  Press(throttle, 1);
  rt().RunFrames(3);
  EXPECT_GT(inputs->throttleInput, 0.0f);
  page->SetActive(true);
  rt().Frame();
  EXPECT_FALSE(mobile.activeSelf());
  // The finger is still down, yet the aggregate and the button drop to 0 in the same frame that
  // hides the canvas.
  EXPECT_EQ(inputs->throttleInput, 0.0f);
  EXPECT_EQ(throttle->input, 0.0f);  // hidden controls reset
  page->SetActive(false);
  rt().Frame();
  EXPECT_TRUE(mobile.activeSelf());
}

TEST_F(MobileInputsTest, AMissingCanvasIsReportedOnceWhileTheControllerIsOn) {
  platform_test::LogCapture log;
  inputs->mobileCanvas = nullptr;
  rt().RunFrames(3);
  const std::string expected =
      "VEXA: Mobile controller is enabled but no mobile canvas is assigned on 'VEXA UI Canvas'. Add the VEXA UI "
      "Canvas to the scene (Tools > Quorvane Games > VEXA > Add to Scene > UI Canvas) so the touch controls appear.";
  EXPECT_EQ(log.Count(platform::LogKind::Warning, expected), 1u);
  // This latch is what keeps the warning from coming again in the second and third frame.
  EXPECT_TRUE(inputs->_missingCanvasWarned);
}

// Instance() answers from a stored reference and, when that is empty, searches the scene and
// records the search in instanceSearched. The flag spares repeated searches when nothing is found,
// so a reset or the destruction of the component has to clear it.
TEST_F(MobileInputsTest, TheInstanceIsRegisteredSearchedAndReset) {
  EXPECT_EQ(VEXA_MobileInputs::Instance(), inputs);
  VEXA_MobileInputs::ResetInstance();
  EXPECT_FALSE(VEXA_MobileInputs::instanceSearched);
  EXPECT_EQ(VEXA_MobileInputs::Instance(), inputs);  // found by one search
  EXPECT_TRUE(VEXA_MobileInputs::instanceSearched);
  platform::DestroyImmediate(inputs);
  EXPECT_EQ(VEXA_MobileInputs::instance.get(), nullptr);
  EXPECT_FALSE(VEXA_MobileInputs::instanceSearched);
  EXPECT_EQ(VEXA_MobileInputs::Instance(), nullptr);
  EXPECT_TRUE(VEXA_MobileInputs::instanceSearched);  // searched once, found none
}

// Counts a dropdown's change events.
class Counter : public platform::Behaviour {
  PLATFORM_TYPE(Counter, platform::Behaviour, "Tests.MobileDropdownCounter", 0)
 public:
  Counter() = default;
  Counter(const Counter&) = default;
  // Points to a counter owned by the test. It has to be set before the event can fire, since
  // Changed writes through it unchecked.
  int* count = nullptr;
  void Changed(int) { ++*count; }
};

TEST_F(MobileInputsTest, TheControllerChoiceWritesTheRuntimeSettingsAndShowsInItsDropdown) {
  GameObject* object = Rect(canvas->gameObject(), "Controller Choice", {0, 0}, {0, 0}, {640, 700}, {200, 30});
  // The object stays inactive while its parts are added, so the options and the subscription are
  // in place before the choice component wakes.
  object->SetActive(false);
  auto* dropdown = object->AddComponent<platform::Dropdown>();
  dropdown->options = {{"Touch", {}}, {"Gyro", {}}, {"Wheel", {}}, {"Joystick", {}}};
  int raised = 0;
  auto* counter = object->AddComponent<Counter>();
  counter->count = &raised;
  dropdown->onValueChanged.Subscribe(counter, &Counter::Changed);
  auto* choice = object->AddComponent<VEXA_UI_SetMobileController>();

  // Numbers outside the four schemes leave the setting alone. The number 2 picks the steering
  // wheel, which is also option 2 of the dropdown.
  choice->SetMobileController(5);
  choice->SetMobileController(-1);
  EXPECT_EQ(settings->mobileController, Kind::TouchScreen);
  choice->SetMobileController(2);
  EXPECT_EQ(settings->mobileController, Kind::SteeringWheel);
  object->SetActive(true);
  EXPECT_EQ(dropdown->value(), 2);
  // On activation the dropdown is brought in line with the setting without raising its change
  // event.
  EXPECT_EQ(raised, 0);
}

TEST_F(MobileInputsTest, DragPanelsTurnThePlayerAndShowroomCameras) {
  GameObject* panel = Rect(canvas->gameObject(), "Drag Panel", {0, 0}, {1, 1}, {}, {});
  panel->transform().SetAsFirstSibling();  // below the controls
  panel->AddComponent<platform::Image>();
  panel->AddComponent<VEXA_UI_Drag>();
  settings->mobileControllerEnabled = false;  // the controls out of the way
  rt().Frame();
  const float orbitX = camera->orbitX;
  events->PointerDown(1, {640, 600});
  events->PointerMove(1, {700, 600});
  EXPECT_TRUE(camera->orbitHolding);
  // 60 pixels of travel change orbitX by 60 * orbitXSpeed / 1000. The orbit counts as held until
  // the finger lifts.
  EXPECT_NEAR(camera->orbitX, orbitX + 60.0f * camera->orbitXSpeed / 1000.0f, 1e-4f);
  events->PointerUp(1, {700, 600});
  EXPECT_FALSE(camera->orbitHolding);

  GameObject* showroom = GameObject::Create("Showroom");
  showroom->SetActive(false);  // found inactive too
  auto* turntable = showroom->AddComponent<VEXA_ShowroomCamera>();
  GameObject* menuPanel = Rect(canvas->gameObject(), "Menu Drag", {0, 0}, {1, 1}, {}, {});
  menuPanel->AddComponent<platform::Image>();
  // The panel looks for the showroom camera when it is added, so the camera has to exist by now.
  // As the newest child of the canvas the panel also lies over the first one and takes the second
  // pointer.
  auto* mobileDrag = menuPanel->AddComponent<VEXA_UI_MobileDrag>();
  EXPECT_EQ(mobileDrag->showroomCamera.get(), turntable);
  const float before = turntable->orbitX;
  events->PointerDown(2, {640, 600});
  events->PointerMove(2, {650, 600});
  EXPECT_NEAR(turntable->orbitX, before + 10.0f * turntable->dragSpeed * 0.02f, 1e-4f);
}

}  // namespace
