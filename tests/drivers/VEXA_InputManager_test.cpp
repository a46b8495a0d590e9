/*
 * Drives the input manager with simulated devices and checks the record of axis values that it
 * fills and hands out. A test queues device values, steps the runtime by a frame so that they are
 * sampled, and then reads the record. The record is one shared object, so several tests compare
 * pointers as well as numbers. Fixtures that change the action asset or the resource root do so
 * before the first Manager() call, because the manager takes its setup from them. The last test
 * goes through a real text field instead of the fixture's typing switch.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "vexa/core/assets/VEXA_InputActions.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/drivers/input/VEXA_MobileInputs.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/storage/resources.h"
#include "tests/drivers/input_manager_support.h"
#include "tests/platform/ui_input_field_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace platform;
using QuorvaneGames::VEXA_InputActions;
using QuorvaneGames::VEXA_InputManager;
using QuorvaneGames::VEXA_Inputs;
using drivers_test::InputManagerTest;

// Pointers to members let the axis table below name a record field as plain data, read back with
// Record().*field.
float VEXA_Inputs::*const kThrottle = &VEXA_Inputs::throttleInput;
float VEXA_Inputs::*const kBrake = &VEXA_Inputs::brakeInput;
float VEXA_Inputs::*const kSteer = &VEXA_Inputs::steerInput;
float VEXA_Inputs::*const kHandbrake = &VEXA_Inputs::handbrakeInput;
float VEXA_Inputs::*const kNos = &VEXA_Inputs::nosInput;
float VEXA_Inputs::*const kClutch = &VEXA_Inputs::clutchInput;

// The same number is queued on the control and expected in the field, so a row fits only controls
// that reach the record unscaled.
struct AxisCase {
  const char* layout;
  const char* control;
  float value;
  float VEXA_Inputs::*field;
};

TEST_F(InputManagerTest, PolledActionsFillTheSharedRecord) {
  const AxisCase cases[] = {
      {"Gamepad", "rightTrigger", 0.8f, kThrottle},    {"Gamepad", "leftTrigger", 0.3f, kBrake},
      {"Gamepad", "leftStick/x", -0.6f, kSteer},       {"SteeringWheel", "steer", 0.25f, kSteer},
      {"Keyboard", "space", 1.0f, kHandbrake},         {"Keyboard", "f", 1.0f, kNos},
      {"SteeringWheel", "clutch", 0.7f, kClutch},      {"SteeringWheel", "throttle", 0.4f, kThrottle},
  };
  Manager();
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + "/" + c.control);
    InputDevice* device = input().GetDevice(c.layout);
    // Gamepad, Keyboard and SteeringWheel each appear in several rows, so a device is added on
    // first use and then found again by its layout.
    if (device == nullptr) device = input().TryAddDevice(c.layout);
    input().QueueValue(At(*device, c.control), c.value);
    rt().Frame();
    EXPECT_FLOAT_EQ(Record().*c.field, c.value);
    // Rows share fields: the stick and the wheel both feed steerInput. Without the return to zero,
    // the stick's -0.6 would still be held when the wheel's 0.25 is checked.
    input().QueueValue(At(*device, c.control), 0.0f);
    rt().Frame();
    EXPECT_FLOAT_EQ(Record().*c.field, 0.0f);
  }
}

TEST_F(InputManagerTest, TheManagerIsOneSharedRecordThatSurvivesSceneLoads) {
  VEXA_InputManager& manager = Manager();
  EXPECT_EQ(manager.gameObject().name(), "QuorvaneGames.VEXA_InputManager");
  EXPECT_TRUE(manager.eventsSubscribed);
  EXPECT_EQ(manager.hShifterGear, VEXA_InputManager::NO_GATE);
  EXPECT_TRUE(manager.OrbitInputIsPointer());  // no device has moved the orbit yet
  const std::shared_ptr<VEXA_Inputs> record = manager.GetInputs();

  // A second manager authored in the next scene removes its component on wake.
  GameObject* authored = nullptr;
  // The callback fills the new scene when it loads. It captures authored by reference, so the
  // pointer is set only after the load has run.
  SceneManager::RegisterScene("Next", "Scenes/Next", [&](Scene&) {
    authored = GameObject::Create("Authored Manager");
    authored->AddComponent<VEXA_InputManager>();
  });
  SceneManager::LoadScene("Next");
  rt().Frame();
  rt().Frame();
  ASSERT_NE(authored, nullptr);
  // The raw pointer would stay non-null even if the object had been destroyed, so the check goes
  // through a Ref.
  EXPECT_NE(Ref<GameObject>(authored).get(), nullptr);  // its object stays
  EXPECT_EQ(authored->GetComponent<VEXA_InputManager>(), nullptr);
  EXPECT_EQ(FindObjectsOfType<VEXA_InputManager>().size(), 1u);
  EXPECT_EQ(VEXA_InputManager::Instance(), &manager);
  EXPECT_EQ(manager.GetInputs(), record);

  // The survivor still samples, and its callbacks are attached once.
  drivers_test::EventLog log;
  log.SubscribeAll();
  Gamepad& pad = input().AddDevice<Gamepad>();
  input().QueueValue(pad.rightTrigger(), 0.8f);
  Press(pad, "rightShoulder");
  EXPECT_FLOAT_EQ(record->throttleInput, 0.8f);
  // A single entry matters here: callbacks attached a second time during the scene load would log
  // the same shift twice.
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"GearShiftedUp"}));
}

// The devices hold their values through the whole test, so the zeros come from the typing state
// and not from idle controls.
TEST_F(InputManagerTest, ATypedTextFieldZeroesTheSixAxesButNotTheOrbit) {
  Manager();
  Gamepad& pad = input().AddDevice<Gamepad>();
  Mouse& mouse = input().AddDevice<Mouse>();
  SteeringWheel& wheel = input().AddDevice<SteeringWheel>();
  input().QueueValue(pad.rightTrigger(), 0.8f);
  input().QueueValue(pad.leftTrigger(), 0.5f);
  input().QueueValue(wheel.steer(), 0.5f);
  input().QueueValue(wheel.clutch(), 0.5f);
  input().Press(pad.buttonSouth());
  input().Press(pad.buttonWest());
  SetTyping(true);
  // Two different deltas in consecutive frames show that the orbit is sampled afresh while typing,
  // not kept from the first frame.
  for (float dx : {3.0f, -2.0f}) {
    input().QueueDelta(mouse.delta(), {dx, 1.0f});
    rt().Frame();
    const VEXA_Inputs& r = Record();
    // Every queued axis value is positive, so none can cancel another and a zero sum means six
    // zero fields.
    EXPECT_EQ(r.throttleInput + r.brakeInput + r.steerInput + r.handbrakeInput + r.nosInput + r.clutchInput, 0.0f);
    EXPECT_EQ(r.mouseInput, Vector2(dx, 1.0f));
    EXPECT_TRUE(Manager().OrbitInputIsPointer());
  }
  SetTyping(false);
  rt().Frame();
  // Nothing is queued again after typing ends. The trigger still holds 0.8, and one frame of
  // sampling brings it back.
  EXPECT_FLOAT_EQ(Record().throttleInput, 0.8f);
  EXPECT_FLOAT_EQ(Record().handbrakeInput, 1.0f);
  EXPECT_EQ(Record().mouseInput, Vector2::zero());  // deltas end with the frame
}

TEST_F(InputManagerTest, TheOrbitSourceFollowsTheActiveDevice) {
  Manager();
  Gamepad& pad = input().AddDevice<Gamepad>();
  Mouse& mouse = input().AddDevice<Mouse>();
  input().QueueValue(pad.rightStick(), Vector2(0.5f, 0.0f));
  rt().Frame();
  EXPECT_EQ(Record().mouseInput, Vector2(0.5f, 0.0f));
  EXPECT_FALSE(Manager().OrbitInputIsPointer());
  // The stick has to return to zero in the frame where the mouse moves, so that the mouse is the
  // one device driving the orbit.
  input().QueueValue(pad.rightStick(), Vector2::zero());
  input().QueueDelta(mouse.delta(), {4.0f, 0.0f});
  rt().Frame();
  EXPECT_TRUE(Manager().OrbitInputIsPointer());
}

TEST_F(InputManagerTest, DisabledActionsKeepTheirLastValue) {
  Manager();
  Gamepad& pad = input().AddDevice<Gamepad>();
  input().QueueValue(pad.leftTrigger(), 0.6f);
  rt().Frame();
  Manager().drivingMap->FindAction("Brake")->Disable();
  // The second value tells the outcomes apart: 0.1 would mean the action is still polled, 0 that
  // disabling clears the field, and 0.6 that the field is left alone.
  input().QueueValue(pad.leftTrigger(), 0.1f);
  rt().Frame();
  EXPECT_FLOAT_EQ(Record().brakeInput, 0.6f);
}

// An action asset made in code, holding only the named maps of the shipped one.
class PartialAssetTest : public InputManagerTest {
 protected:
  // Writes the current asset out as JSON, keeps the maps whose names are listed, in their original
  // order, and loads the result into asset_. A name that matches no map is skipped silently. Call
  // it before Manager(), which picks the asset up from the registry. A failed load returns from
  // this helper with the registry still on the full asset.
  void UseMaps(std::initializer_list<std::string_view> keep) {
    nlohmann::json fields = nlohmann::json::parse(VEXA_InputActions::Instance()->inputActions->ToJsonText());
    nlohmann::json maps = nlohmann::json::array();
    for (const nlohmann::json& map : fields["maps"])
      for (std::string_view name : keep)
        if (map["name"] == name) maps.push_back(map);
    fields["maps"] = maps;
    ASSERT_TRUE(asset_.LoadFromJsonText(fields.dump()));
    VEXA_InputActions::Instance()->inputActions = &asset_;
  }
  // The registry is given the address of this member, so it has to live as long as the fixture and
  // not just for the UseMaps call.
  InputActionAsset asset_;
};

TEST_F(PartialAssetTest, AMissingCameraMapIsLoggedOnceAndStopsAllSampling) {
  UseMaps({"Vehicle", "Optional"});
  platform_test::LogCapture log;
  Manager();
  Gamepad& pad = input().AddDevice<Gamepad>();
  input().QueueValue(pad.rightTrigger(), 0.8f);
  // Three frames give a per-frame message the chance to repeat. The shorter search text then shows
  // that no other map was reported either.
  rt().RunFrames(3);
  EXPECT_EQ(log.Count(LogKind::Error, "Could not find action map: Camera"), 1u);
  EXPECT_EQ(log.Count(LogKind::Error, "Could not find action map"), 1u);
  // The throttle's own map is present, yet the value stays 0: sampling needs the whole set of
  // required maps, not just the one an axis belongs to.
  EXPECT_EQ(Record().throttleInput, 0.0f);
}

TEST_F(PartialAssetTest, WithoutTheOptionalMapDevicesNeverRaiseReplayEvents) {
  UseMaps({"Vehicle", "Camera"});
  platform_test::LogCapture log;
  drivers_test::EventLog events;
  events.SubscribeAll();
  Manager();
  Keyboard& keys = input().AddDevice<Keyboard>();
  for (const char* key : {"f9", "f10", "f2"}) Press(keys, key);
  EXPECT_TRUE(events.Take().empty());
  // Called directly, these methods still raise their events. The missing map cuts the path from
  // the keys, not the events themselves.
  Manager().Record();
  Manager().Replay();
  Manager().FeatureLab();
  EXPECT_EQ(events.Take(), (std::vector<std::string>{"Record", "Replay", "FeatureLab"}));
  EXPECT_EQ(log.Count(LogKind::Error, "Could not find action map: Optional"), 1u);
}

TEST_F(InputManagerTest, AMissingRegistryOrAssetLeavesTheManagerIdle) {
  platform_test::LogCapture log;
  // Here the registry exists but holds no asset. It is cleared before the first Manager() call so
  // that the manager meets the null during its setup.
  VEXA_InputActions::Instance()->inputActions = nullptr;
  Manager();
  Gamepad& pad = input().AddDevice<Gamepad>();
  input().QueueValue(pad.rightTrigger(), 0.8f);
  rt().Frame();
  EXPECT_TRUE(log.Contains(LogKind::Warning, "InputActions asset is null in VEXA_InputActions.Instance"));
  EXPECT_FALSE(Manager().eventsSubscribed);
  EXPECT_EQ(Record().throttleInput, 0.0f);
}

// A store without the registry asset leaves the manager idle with its own warning.
class NoRegistryTest : public InputManagerTest {
 protected:
  // Members are built before the constructor body runs, so empty_ already has a path here. The
  // root changes before the test body looks the registry up.
  NoRegistryTest() { ResourceStore::Current()->SetRoot(empty_.path()); }
  platform_test::TempFolder empty_;
};

TEST_F(NoRegistryTest, AMissingRegistryIsReportedAndNothingIsSampled) {
  platform_test::LogCapture log;
  ASSERT_EQ(VEXA_InputActions::Instance(), nullptr);
  Manager();
  Gamepad& pad = input().AddDevice<Gamepad>();
  input().QueueValue(pad.rightTrigger(), 0.8f);
  rt().Frame();
  EXPECT_EQ(log.Count(LogKind::Warning, "VEXA_InputActions.Instance is null. Input system will not be initialized."),
            1u);
  EXPECT_EQ(Manager().inputActionsInstance.get(), nullptr);
  EXPECT_FALSE(Manager().eventsSubscribed);
  EXPECT_EQ(Record().throttleInput, 0.0f);
}

TEST_F(InputManagerTest, PauseZeroesTheRecordAndResumeRefillsItOnlyFromDevices) {
  Manager();
  Gamepad& pad = input().AddDevice<Gamepad>();
  input().QueueValue(pad.rightTrigger(), 0.8f);
  input().QueueValue(pad.rightStick(), Vector2(0.5f, 0.5f));
  rt().Frame();
  ASSERT_FLOAT_EQ(Record().throttleInput, 0.8f);

  rt().SetPaused(true);
  // No frame runs between the pause and these checks, so the pause itself must clear the record
  // and disable the actions.
  EXPECT_EQ(Record().throttleInput, 0.0f);
  EXPECT_EQ(Record().mouseInput, Vector2::zero());
  EXPECT_FALSE(Manager().inputActionsInstance.get()->enabled());
  rt().SetPaused(false);
  // The trigger still holds 0.8, but no frame has run since the resume. Any throttle here could
  // only come from a saved copy.
  EXPECT_EQ(Record().throttleInput, 0.0f);  // not restored
  EXPECT_TRUE(Manager().inputActionsInstance.get()->enabled());
  input().QueueValue(pad.rightTrigger(), 0.5f);
  rt().Frame();
  EXPECT_FLOAT_EQ(Record().throttleInput, 0.5f);
}

TEST_F(InputManagerTest, AnOverrideRecordStopsSamplingAndPauseUntilReleased) {
  platform_test::LogCapture log;
  VEXA_InputManager& manager = Manager();
  // A null record is refused: the warning is logged and the manager stays in normal sampling.
  manager.OverrideInputs(nullptr);
  EXPECT_EQ(log.Count(LogKind::Warning, "Cannot override inputs with null value"), 1u);
  EXPECT_FALSE(manager.overrideInputs);

  // The arguments run throttle, brake, steer, handbrake, clutch, nos, orbit. All of them differ,
  // so a write to the wrong field would show.
  auto mine = std::make_shared<VEXA_Inputs>(0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, Vector2(1.0f, 2.0f));
  manager.OverrideInputs(mine);
  EXPECT_EQ(manager.GetInputs(), mine);
  Gamepad& pad = input().AddDevice<Gamepad>();
  input().QueueValue(pad.rightTrigger(), 0.8f);
  rt().Frame();
  rt().SetPaused(true);
  // By now both a sampled frame and a pause have passed. Sampling would have written 0.8 and the
  // pause 0, so 0.1 rules out both.
  EXPECT_FLOAT_EQ(mine->throttleInput, 0.1f);
  EXPECT_FLOAT_EQ(mine->nosInput, 0.6f);
  EXPECT_TRUE(manager.inputActionsInstance.get()->enabled());  // pause ignored too
  rt().SetPaused(false);

  manager.DisableOverrideInputs();
  rt().Frame();
  // Ending the override does not bring the earlier record back. The caller's object stays in place
  // and is filled from the devices, so whoever still holds it sees its values change.
  EXPECT_EQ(manager.GetInputs(), mine);
  EXPECT_FLOAT_EQ(mine->throttleInput, 0.8f);
}

// The shipped resources plus a settings asset with the mobile controller on.
class MobileSettingsTest : public InputManagerTest {
 protected:
  // The whole resource folder is copied because the manager still needs the shipped action asset
  // next to the new settings. The temporary stream closes at the end of its statement, so the file
  // is complete before the root moves.
  MobileSettingsTest() {
    ResourceStore& store = *ResourceStore::Current();
    std::filesystem::copy(store.root(), resources_.path(), std::filesystem::copy_options::recursive);
    std::ofstream(resources_ / "VEXA_Settings.json")
        << R"({"type": "QuorvaneGames.VEXA_Settings", "fields": {"mobileControllerEnabled": true}})";
    store.SetRoot(resources_.path());
  }
  platform_test::TempFolder resources_;
};

TEST_F(MobileSettingsTest, TheMobilePathCopiesTheTouchControlsWhenThereAreAny) {
  Manager();
  Gamepad& pad = input().AddDevice<Gamepad>();
  input().QueueValue(pad.rightTrigger(), 0.8f);
  // Non-zero starting values separate a field that is left alone from one that is overwritten with
  // zero.
  Record().clutchInput = 0.4f;
  Record().brakeInput = 0.3f;
  rt().RunFrames(2);
  EXPECT_EQ(Record().throttleInput, 0.0f);  // devices are not read
  EXPECT_FLOAT_EQ(Record().brakeInput, 0.3f);  // no touch controls: unchanged

  GameObject* canvas = GameObject::Create("Mobile");
  auto* mobile = canvas->AddComponent<QuorvaneGames::VEXA_MobileInputs>();
  QuorvaneGames::VEXA_MobileInputs::instance = mobile;
  mobile->throttleInput = 0.9f;
  mobile->steerInput = -0.5f;
  mobile->ebrakeInput = 1.0f;
  rt().Frame();
  EXPECT_FLOAT_EQ(Record().throttleInput, 0.9f);
  EXPECT_FLOAT_EQ(Record().steerInput, -0.5f);
  EXPECT_FLOAT_EQ(Record().handbrakeInput, 1.0f);
  // The touch controls never set a brake value, so their zero replaces the 0.3 that survived while
  // there were none.
  EXPECT_EQ(Record().brakeInput, 0.0f);
  EXPECT_FLOAT_EQ(Record().clutchInput, 0.4f);  // not on this path
}

TEST_F(InputManagerTest, DisablingDetachesTheCallbacksAndEnablingAttachesThemOnce) {
  drivers_test::EventLog log;
  log.SubscribeAll();
  VEXA_InputManager& manager = Manager();
  Keyboard& keys = input().AddDevice<Keyboard>();
  manager.SetEnabled(false);
  EXPECT_FALSE(manager.eventsSubscribed);
  // The map pointer is dropped on disable, so enabling has to look it up again before it can
  // attach callbacks.
  EXPECT_EQ(manager.drivingMap, nullptr);
  EXPECT_FALSE(manager.inputActionsInstance.get()->enabled());
  manager.SetEnabled(true);
  // The extra off and on cycle would expose callbacks that are attached again without being
  // detached: the single key press below would then be logged more than once.
  manager.SetEnabled(false);
  manager.SetEnabled(true);
  Press(keys, "leftShift");
  EXPECT_EQ(log.Take(), (std::vector<std::string>{"GearShiftedUp"}));
}

}  // namespace

namespace {

using InputFieldDrivingTest = platform_test::InputFieldTest;

TEST_F(InputFieldDrivingTest, TypingIntoAFocusedFieldNeverDrivesTheCar) {
  VEXA_InputManager& manager = *VEXA_InputManager::Instance();
  Gamepad& pad = InputSystem::Current().AddDevice<Gamepad>();
  // The trigger is held for the whole test, so every zero throttle below is due to the focused
  // field.
  InputSystem::Current().QueueValue(pad.rightTrigger(), 0.8f);
  Click(kFieldCentre);
  Type("abc");
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(manager.GetInputs()->throttleInput, 0.0f);
  Tap(Key::Backspace);
  EXPECT_EQ(field->text(), "ab");
  EXPECT_EQ(manager.GetInputs()->throttleInput, 0.0f);
  // Enter ends the edit. The held trigger reaches the record again in the next frame, without a
  // new device event.
  Tap(Key::Enter);
  EXPECT_EQ(Log(), (std::vector<std::string>{"changed abc", "changed ab", "end ab"}));
  rt().Frame();
  EXPECT_FLOAT_EQ(manager.GetInputs()->throttleInput, 0.8f);
}

}  // namespace
