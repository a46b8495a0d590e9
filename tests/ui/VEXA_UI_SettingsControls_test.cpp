// The settings sheet's controls and the example panels, each on a small
// object of its own, with the shared test vehicle as the player's.
#include <gtest/gtest.h>

#include <string>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/ui/VEXA_UI_ExamplePanels.h"
#include "vexa/ui/VEXA_UI_SettingsControls.h"

namespace {

using namespace QuorvaneGames;
using platform::AudioListener;
using platform::GameObject;
using Transmission = VEXA_Gearbox::TransmissionType;

// Drives the settings controls and example panels by calling their methods or raising a vehicle
// event, then reads what changed: the audio listener, a gearbox, the settings, or the control's
// own labels and dropdown. The fixture puts a test vehicle into the scene as the player's before
// each test. Controls that pick up a dropdown, slider or label as they wake are built on an
// inactive object and switched on once those pieces are there. This counter is shared by the tests
// and shows whether a control that writes its dropdown also raises the dropdown's event.
int g_controlDropdownEvents = 0;
void CountControlDropdownEvent(int) { ++g_controlDropdownEvents; }

// The object is switched off before the component is added, so the component can't wake half set
// up. Pass false when it must find a neighbour or read a field as it wakes; the caller then adds
// those and activates the object itself.
template <class T>
T* ControlOn(const std::string& name, bool active = true) {
  GameObject* object = GameObject::Create(name);
  object->AddComponent<platform::RectTransform>();
  object->SetActive(false);
  T* component = object->AddComponent<T>();
  if (active) object->SetActive(true);
  return component;
}

platform::Dropdown* ThreeOptions(GameObject& object) {
  auto* dropdown = object.AddComponent<platform::Dropdown>();
  dropdown->options = {{"A", {}}, {"B", {}}, {"C", {}}};
  return dropdown;
}

// gtest makes a new fixture for each test, but the event counter is global, so it is zeroed here
// or an earlier test's count would carry over.
class SettingsControlsTest : public platform_test::RuntimeTest {
 protected:
  SettingsControlsTest() {
    scene = VEXA_SceneManager::Instance();
    vehicle_test::RegisterTestVehicle();
    car = vehicle_test::SpawnTestVehicle();
    scene->activePlayerVehicle = car;
    g_controlDropdownEvents = 0;
  }
  VEXA_SceneManager* scene = nullptr;
  VEXA_CarController* car = nullptr;
};

// The fractions are exact in binary, so times 100 they are true halves: 62.5 goes down to the even
// 62 and 87.5 up to the even 88. Rounding halves up would show 63% and 13% instead. The last two
// rows check that the volume is clamped to 0..1 before it is stored and shown.
TEST_F(SettingsControlsTest, TheVolumeLabelIsAWholePercentHalvesToEven) {
  auto* audio = ControlOn<VEXA_UI_SetAudio>("Audio");
  audio->volumeLabel = audio->gameObject().AddComponent<platform::Text>();
  const struct {
    float asked, volume;
    const char* shown;
  } cases[] = {{0.625f, 0.625f, "62%"}, {0.875f, 0.875f, "88%"}, {0.125f, 0.125f, "12%"},
               {0.375f, 0.375f, "38%"}, {-0.2f, 0.0f, "0%"},     {1.7f, 1.0f, "100%"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    audio->SetVolume(c.asked);
    EXPECT_EQ(AudioListener::volume(), c.volume);
    EXPECT_EQ(audio->volumeLabel->text, c.shown);
  }
}

TEST_F(SettingsControlsTest, MutingThroughTheDropdownTurnsTheToggleOffWithoutCallingBack) {
  auto* audio = ControlOn<VEXA_UI_SetAudio>("Audio", false);
  platform::Dropdown* dropdown = ThreeOptions(audio->gameObject());
  GameObject* toggleObject = GameObject::Create("Toggle", &audio->transform());
  auto* toggle = toggleObject->AddComponent<platform::Toggle>();
  GameObject* mark = GameObject::Create("Checkmark", &toggleObject->transform());
  toggle->graphic = mark->AddComponent<platform::Image>();
  audio->audioToggle = toggle;
  // The dropdown, toggle and checkmark must exist by now, because the control links to them when
  // it wakes.
  audio->gameObject().SetActive(true);
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(dropdown->value(), 0);
  // The control is wired to the dropdown as in a real sheet, so a dropdown write that did raise
  // its event would call SetAudio again and also add to the counter.
  dropdown->onValueChanged.Subscribe(audio, &VEXA_UI_SetAudio::SetAudio);
  dropdown->onValueChanged.Subscribe(&CountControlDropdownEvent);

  // Option 1 pauses the listener and option 0 is sound on. The toggle and its checkmark follow the
  // choice.
  dropdown->SetValue(1);
  EXPECT_TRUE(AudioListener::pause());
  EXPECT_FALSE(toggle->isOn());
  EXPECT_FALSE(toggle->graphic->enabled());
  EXPECT_EQ(g_controlDropdownEvents, 1);  // the choice alone

  audio->SetAudioEnabled(true);
  EXPECT_FALSE(AudioListener::pause());
  EXPECT_EQ(dropdown->value(), 0);
  EXPECT_TRUE(toggle->graphic->enabled());
  // SetAudioEnabled moved the dropdown from 1 back to 0, yet the count is still 1, so that write
  // was silent.
  EXPECT_EQ(g_controlDropdownEvents, 1);
}

TEST_F(SettingsControlsTest, TransmissionOptionsSetThePlayerVehiclesGearbox) {
  auto* control = ControlOn<VEXA_UI_SetGearbox>("Gearbox", false);
  ThreeOptions(control->gameObject());
  control->gameObject().SetActive(true);
  VEXA_Gearbox* gearbox = car->Gearbox().get();
  ASSERT_NE(gearbox, nullptr);
  // The rows act on one gearbox in turn, so their order matters. Options 3 and -1 lie outside the
  // list and must leave the Automatic_DNRP set by the row before them.
  const struct {
    int option;
    Transmission type;
  } cases[] = {{2, Transmission::Manual}, {0, Transmission::Automatic}, {1, Transmission::Automatic_DNRP},
               {3, Transmission::Automatic_DNRP}, {-1, Transmission::Automatic_DNRP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    control->GetGearbox(c.option);
    EXPECT_EQ(gearbox->transmissionType, c.type);
  }
}

TEST_F(SettingsControlsTest, TheTransmissionDropdownFollowsTheNewPlayerVehicle) {
  auto* control = ControlOn<VEXA_UI_SetGearbox>("Gearbox", false);
  platform::Dropdown* dropdown = ThreeOptions(control->gameObject());
  // Subscribed before the control wakes, so the count of 0 below covers the first fill of the
  // dropdown as well as the vehicle changes.
  dropdown->onValueChanged.Subscribe(&CountControlDropdownEvent);
  control->gameObject().SetActive(true);
  EXPECT_EQ(dropdown->value(), 0);  // Automatic

  VEXA_CarController* manual = vehicle_test::SpawnTestVehicle("TestVehicle", {10, 0, 0});
  manual->Gearbox()->transmissionType = Transmission::Manual;
  // The scene's field is set before the event is raised, so a listener finds the same vehicle in
  // both places.
  scene->activePlayerVehicle = manual;
  VEXA_Events::Event_OnVehicleChangedToVehicle(manual);
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_EQ(control->currentCarController.get(), manual);

  VEXA_CarController* bare = vehicle_test::SpawnTestVehicle("TestVehicle", {20, 0, 0});
  // A vehicle without a gearbox has no type to show, so the dropdown keeps the 2 from the manual
  // car.
  platform::DestroyImmediate(bare->Gearbox().get());
  scene->activePlayerVehicle = bare;
  VEXA_Events::Event_OnVehicleChangedToVehicle(bare);
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_EQ(g_controlDropdownEvents, 0);

  // Disabled, it no longer listens.
  control->gameObject().SetActive(false);
  // This car is automatic, so a control that still listened would move the dropdown to 0.
  scene->activePlayerVehicle = car;
  VEXA_Events::Event_OnVehicleChangedToVehicle(car);
  EXPECT_EQ(dropdown->value(), 2);
}

TEST_F(SettingsControlsTest, TheBehaviourDropdownShowsThePresetOnlyWhileOverridden) {
  VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
  // With a "no preset" option first, preset 1 is option 2 and option 0 says
  // that none is in force.
  const struct {
    bool overridden, noneFirst;
    int shown;
  } cases[] = {{true, false, 1}, {false, false, 0}, {true, true, 2}, {false, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.overridden << " " << c.noneFirst);
    // Settings and firstOptionIsNone are written before activation because the dropdown is filled
    // when the control wakes. Each row therefore needs a new control.
    settings->overrideBehavior = c.overridden;
    settings->behaviorSelectedIndex = 1;
    auto* control = ControlOn<VEXA_UI_SetBehaviorType>("Behaviour", false);
    control->firstOptionIsNone = c.noneFirst;
    platform::Dropdown* dropdown = ThreeOptions(control->gameObject());
    control->gameObject().SetActive(true);
    EXPECT_EQ(dropdown->value(), c.shown);
  }
}

TEST_F(SettingsControlsTest, TheBehaviourDropdownsNoneOptionClearsThePreset) {
  VEXA_Settings* settings = VEXA_RuntimeSettings::VEXASettingsInstance();
  // Starting without an override means the true below can come only from SetBehaviorType(2), which
  // stores 2 - 1 = 1 because the none option takes the first place.
  settings->overrideBehavior = false;
  auto* control = ControlOn<VEXA_UI_SetBehaviorType>("Behaviour");
  control->firstOptionIsNone = true;
  control->SetBehaviorType(2);
  EXPECT_TRUE(settings->overrideBehavior);
  EXPECT_EQ(settings->behaviorSelectedIndex, 1);
  control->SetBehaviorType(0);
  EXPECT_FALSE(settings->overrideBehavior);
}

TEST_F(SettingsControlsTest, TheSliderTextHasOneDecimalAndIsWrittenOnlyOnAChange) {
  auto* reader = ControlOn<VEXA_UISliderTextReader>("Reader", false);
  auto* slider = reader->gameObject().AddComponent<platform::Slider>();
  slider->SetRange(0, 10);
  GameObject* labelObject = GameObject::Create("Label", &reader->transform());
  auto* label = labelObject->AddComponent<platform::Text>();
  // Waking fills both references: the slider from the reader's own object and the label from its
  // child.
  reader->gameObject().SetActive(true);
  EXPECT_EQ(reader->slider.get(), slider);
  EXPECT_EQ(reader->text.get(), label);

  // writes is the running total after each row. Repeating 7.0 leaves it at 1, and the change to
  // 0.4 takes it to 2.
  const struct {
    float value;
    const char* shown;
    int writes;
  } cases[] = {{7.0f, "7.0", 1}, {7.0f, "7.0", 1}, {0.4f, "0.4", 2}, {0.4f, "0.4", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    slider->SetValue(c.value);
    reader->Update();
    EXPECT_EQ(label->text, c.shown);
    EXPECT_EQ(reader->writeCount(), c.writes);
  }
  // Another label is written at once.
  auto* other = GameObject::Create("Other")->AddComponent<platform::Text>();
  // The slider still stands at 0.4, so this third write comes from the change of label alone.
  reader->text = other;
  reader->Update();
  EXPECT_EQ(other->text, "0.4");
  EXPECT_EQ(reader->writeCount(), 3);
}

TEST_F(SettingsControlsTest, TheOverrideExampleSendsNothingWithoutAPlayerVehicle) {
  auto* example = ControlOn<VEXA_UI_OverrideVehicleExample>("Override");
  example->statusText = example->gameObject().AddComponent<platform::Text>();
  VEXA_Input* input = car->Inputs().get();
  ASSERT_NE(input, nullptr);

  scene->activePlayerVehicle = nullptr;
  // The request is made with no vehicle to receive it. It isn't lost: once a player vehicle is
  // back, the next Update carries it out without a second EnableOverride.
  example->EnableOverride();
  example->Update();
  EXPECT_EQ(example->statusText->text, "Status: Disabled");
  EXPECT_FALSE(input->overridePlayerInputs);

  scene->activePlayerVehicle = car;
  example->Update();
  EXPECT_EQ(example->statusText->text, "Status: Enabled");
  EXPECT_TRUE(input->overridePlayerInputs);
  example->DisableOverride();
  example->Update();
  // Withdrawing the request gives a different text from the "Status: Disabled" of a missing
  // vehicle.
  EXPECT_EQ(example->statusText->text, "Status: False");
}

TEST_F(SettingsControlsTest, TheFacadeExampleSpawnsAtTheCameraAndDrivesTheCar) {
  platform::Camera* camera = platform_test::ViewingCamera({3, 0, 3});
  // The camera needs its tag before SpawnVEXO, which takes the spawn position from the main
  // camera.
  camera->gameObject().SetTag("MainCamera");
  auto* example = ControlOn<VEXA_UI_APITest>("Facade");
  example->SetEngine(true);  // nothing spawned yet: nothing happens
  // The fixture's car serves as the model to copy; the checks below make sure that a separate
  // vehicle came out.
  example->spawnableVehicle = car;
  example->SpawnVEXO();
  VEXA_CarController* spawned = example->spawnedVehicle.get();
  ASSERT_NE(spawned, nullptr);
  ASSERT_NE(spawned, car);
  EXPECT_LT((spawned->transform().position() - camera->transform().position()).magnitude(), 1e-3f);
  EXPECT_FALSE(spawned->canControl);
  EXPECT_FALSE(spawned->engineRunning);

  example->Register(true);
  EXPECT_EQ(scene->activePlayerVehicle.get(), spawned);
  // Registering makes the vehicle the player's but doesn't hand over control, which the call
  // leaves as it was.
  EXPECT_FALSE(spawned->canControl);
  example->SetEngine(true);
  // The engine is checked after 120 frames, so starting it may take time and needn't be finished
  // when SetEngine returns.
  rt().RunFrames(120);
  EXPECT_TRUE(spawned->engineRunning);
}

TEST_F(SettingsControlsTest, TheWorldLabelTurnsWithTheMainCamera) {
  auto* label = ControlOn<VEXA_UI_3DText>("Label");
  label->LateUpdate();  // no main camera: nothing
  EXPECT_EQ(label->transform().rotation(), platform::Quaternion::identity());
  platform::Camera* camera = platform_test::ViewingCamera({5, 0, 0});
  camera->gameObject().SetTag("MainCamera");
  label->LateUpdate();
  // The label takes the camera's own rotation rather than turning to look at its position. The
  // angle is compared with a small tolerance because rotations carry rounding error.
  EXPECT_LT(platform::Quaternion::Angle(label->transform().rotation(), camera->transform().rotation()), 0.01f);
}

}  // namespace
