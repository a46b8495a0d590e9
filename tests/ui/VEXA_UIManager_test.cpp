/*
 * Checks how the UI manager turns the state of the active player vehicle, the settings and the
 * scene into visible panels, texts, icons and bars. Tests assign the widgets they need to the
 * manager's fields, change the car or settings directly and call LateUpdate() or a refresh method,
 * then read the widgets back. Fields that a test leaves unassigned stay null, so the manager is
 * also exercised with a partly filled dashboard. Photo mode and replay are global flags shared by
 * all tests, and the fixture resets them when it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/support/replay_director_access.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/ui/VEXA_UIFormat.h"
#include "vexa/ui/VEXA_UIManager.h"

namespace {

using namespace QuorvaneGames;
using platform::Color;
using platform::GameObject;

// Each object gets a RectTransform because it stands for a UI element below the canvas. It starts
// active, so tests that need a hidden page switch it off themselves.
GameObject* Child(GameObject& parent, const char* name) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  object->AddComponent<platform::RectTransform>();
  return object;
}

// The car becomes the active player vehicle before the manager is added to the canvas object, so a
// player is present from the manager's first moment on. No widget is assigned here.
class UIManagerTest : public platform_test::RuntimeTest {
 protected:
  UIManagerTest() {
    platform::Screen::SetSize(1280, 720);
    settings = VEXA_RuntimeSettings::VEXASettingsInstance();
    scene = VEXA_SceneManager::Instance();
    vehicle_test::RegisterTestVehicle();
    car = vehicle_test::SpawnTestVehicle();
    scene->activePlayerVehicle = car;
    canvasObject = GameObject::Create("VEXA UI Canvas");
    canvasObject->AddComponent<platform::Canvas>();
    ui = canvasObject->AddComponent<VEXA_UIManager>();
  }
  // Both flags outlive the scene. Resetting them in the destructor also covers a test that stops
  // at a failed assertion, which would otherwise leave them on for the next one.
  ~UIManagerTest() override {
    VEXA_PhotoMode::IsActive = false;
    ReplayDirectorTestAccess::SetActive(false);
  }
  platform::Text* Label(const char* name) { return Child(*canvasObject, name)->AddComponent<platform::Text>(); }
  platform::Image* Icon(const char* name) { return Child(*canvasObject, name)->AddComponent<platform::Image>(); }

  VEXA_Settings* settings;
  VEXA_SceneManager* scene;
  VEXA_CarController* car;
  GameObject* canvasObject;
  VEXA_UIManager* ui;
};

// Ties go to the even neighbour, so 0.5 gives 0 and 2.5 gives 2, where std::round would give 1 and
// 3. A negative value that rounds to zero is written without a minus sign.
TEST(UIFormatTest, WholeNumbersRoundHalfToEven) {
  const std::pair<double, const char*> rows[] = {{0.5, "0"},  {1.5, "2"},  {2.5, "2"},   {3.5, "4"},
                                                 {99.6, "100"}, {-0.4, "0"}, {-1.5, "-2"}, {62.137, "62"}};
  for (const auto& [value, text] : rows) EXPECT_EQ(ui_format::Whole(value), text) << value;
}

// One name shows the single-vehicle panel, or the dropdown panel if no single panel is assigned;
// several names show the dropdown panel. An empty list and a missing registry both hide
// everything, including the spawn button. The Photon variants are hidden in each case.
TEST_F(UIManagerTest, SpawnPanelsFollowTheNumberOfRegistryNames) {
  struct Row {
    std::vector<std::string> names;
    bool noRegistry;
    bool singleAssigned;
    bool several, single, button;
  };
  const Row rows[] = {
      {{"Sedan"}, false, true, false, true, true},
      {{"Sedan"}, false, false, true, false, true},
      {{"A", "B", "C"}, false, true, true, false, true},
      {{}, false, true, false, false, false},
      {{}, true, true, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.names.size());
    GameObject* several = Child(*canvasObject, "Spawn Vehicles");
    GameObject* single = Child(*canvasObject, "Spawn Prototype");
    GameObject* button = Child(*canvasObject, "Spawn");
    GameObject* photon[3] = {Child(*canvasObject, "P1"), Child(*canvasObject, "P2"), Child(*canvasObject, "P3")};
    GameObject* list = Child(*several, "Dropdown");
    list->SetActive(false);  // found inactive too
    auto* dropdown = list->AddComponent<platform::Dropdown>();
    dropdown->captionText = Label("Caption");
    int changes = 0;
    // Counts the change events of the dropdown, so the test can tell a silent refill from one that
    // listeners would take for a choice by the player.
    struct Counter {
      int* n;
      void On(int) { ++*n; }
    } counter{&changes};
    dropdown->onValueChanged.Subscribe(&counter, &Counter::On);
    dropdown->SetValueWithoutNotify(0);
    ui->spawnVehicles = several;
    ui->spawnPrototypeVehicles = row.singleAssigned ? single : nullptr;
    ui->spawnButton = button;
    ui->spawnVehiclesPhoton = photon[0];
    ui->spawnPrototypeVehiclesPhoton = photon[1];
    ui->spawnButtonPhoton = photon[2];
    // The null pointer stands for a missing registry, which is a different input from an empty
    // list of names.
    ui->ConfigureSpawnPanels(row.noRegistry ? nullptr : &row.names);
    EXPECT_EQ(several->activeSelf(), row.several);
    if (row.singleAssigned) {
      EXPECT_EQ(single->activeSelf(), row.single);
    }
    EXPECT_EQ(button->activeSelf(), row.button);
    for (GameObject* p : photon) EXPECT_FALSE(p->activeSelf());
    EXPECT_EQ(dropdown->options.size(), row.names.size());
    EXPECT_EQ(dropdown->value(), 0);
    // Filling the options and resetting the selection to 0 must not raise the event.
    EXPECT_EQ(changes, 0);
    if (!row.names.empty()) {
      EXPECT_EQ(dropdown->captionText->text, row.names[0]);
    }
  }
}

// The first check runs with all three pages unassigned, which counts as closed. After that each
// page is opened with the others hidden, so each one is shown to be enough by itself.
TEST_F(UIManagerTest, AMenuIsOpenOnlyWhileAPageIsActiveInTheHierarchy) {
  EXPECT_FALSE(ui->IsMenuOpen());
  GameObject* parent = Child(*canvasObject, "Pages");
  GameObject* settingsPage = Child(*parent, "Settings");
  GameObject* custom = Child(*canvasObject, "Customization");
  GameObject* rebind = Child(*canvasObject, "Rebind");
  ui->settings = settingsPage;
  ui->customization = custom;
  ui->rebindInputs = rebind;
  custom->SetActive(false);
  rebind->SetActive(false);
  EXPECT_TRUE(ui->IsMenuOpen());
  // The settings page keeps its own active flag here, so a check of that flag alone would wrongly
  // report an open menu.
  parent->SetActive(false);  // active itself, under an inactive parent
  EXPECT_FALSE(ui->IsMenuOpen());
  custom->SetActive(true);
  EXPECT_TRUE(ui->IsMenuOpen());
  custom->SetActive(false);
  rebind->SetActive(true);
  EXPECT_TRUE(ui->IsMenuOpen());
}

// The same input toggles: the first call opens the settings page and the second closes it together
// with the customization page. The customization page starts active to show that the two
// directions treat it differently.
TEST_F(UIManagerTest, TheOptionsInputOpensTheSettingsAndClosingAlsoClosesCustomization) {
  GameObject* settingsPage = Child(*canvasObject, "Settings");
  GameObject* custom = Child(*canvasObject, "Customization");
  settingsPage->SetActive(false);
  ui->settings = settingsPage;
  ui->customization = custom;
  VEXA_InputManager::Instance()->Options();
  EXPECT_TRUE(settingsPage->activeSelf());
  EXPECT_TRUE(custom->activeSelf());  // opening leaves it alone
  VEXA_InputManager::Instance()->Options();
  EXPECT_FALSE(settingsPage->activeSelf());
  EXPECT_FALSE(custom->activeSelf());
  // Disabled, the manager no longer listens.
  ui->SetEnabled(false);
  VEXA_InputManager::Instance()->Options();
  EXPECT_FALSE(settingsPage->activeSelf());
}

// Rebinding belongs to keyboard or gamepad play and is blocked in touch mode, while editing and
// resetting the touch controls is possible in that mode alone. Running true and then false shows
// that the buttons are switched back as well.
TEST_F(UIManagerTest, TouchModeButtonsFollowTheMobileController) {
  auto button = [&](const char* name) { return Child(*canvasObject, name)->AddComponent<platform::Button>(); };
  ui->rebindInputsButton = button("Rebind");
  ui->editControlsButton = button("Edit");
  ui->resetControlsButton = button("Reset");
  for (bool mobile : {true, false}) {
    settings->mobileControllerEnabled = mobile;
    ui->RefreshMobileDependentButtons();
    EXPECT_EQ(ui->rebindInputsButton->interactable, !mobile);
    EXPECT_EQ(ui->editControlsButton->interactable, mobile);
    EXPECT_EQ(ui->resetControlsButton->interactable, mobile);
  }
}

// At 3000 rpm the needle turns 73.5 degrees down from its start of 30, to -43.5. The transform
// reports angles from 0 to 360, so the same position is read back there as 316.5.
TEST_F(UIManagerTest, TheNeedleTurnsFromItsSampledStartAngle) {
  GameObject* needle = Child(*canvasObject, "Needle");
  needle->transform().SetLocalEulerAngles({0.0f, 0.0f, 30.0f});
  ui->speedometer.needle = needle;
  car->engineRPM = 3000.0f;
  ui->LateUpdate();
  EXPECT_NEAR(ui->speedometer.defRotation, 30.0f, 1e-3f);
  EXPECT_NEAR(ui->speedometer.currentRotation, -43.5f, 1e-3f);
  EXPECT_NEAR(needle->transform().localEulerAngles().z, 360.0f - 43.5f, 1e-2f);
  EXPECT_EQ(ui->speedometer.input, 3000.0f);
  car->engineRPM = 0.0f;
  // If the start angle were sampled again, it would now be -43.5 and the needle would come to rest
  // there instead of at 30.
  ui->LateUpdate();  // sampled once: back to the start angle
  EXPECT_NEAR(needle->transform().localEulerAngles().z, 30.0f, 1e-2f);
}

// The numbers use the half-to-even rounding of the format test: 2500.5 revolutions read 2500 and a
// speed of 1.5 reads 2. In miles, 100 km/h is 62.137 and reads 62. The unit setting is looked up
// on each LateUpdate(), so a change shows in the next call without a restart.
TEST_F(UIManagerTest, ReadoutsShowSpeedUnitRevolutionsAndGear) {
  ui->speedText = Label("Speed");
  ui->speedUnitText = Label("Unit");
  ui->RPMText = Label("RPM");
  ui->gearText = Label("Gear");
  car->speed = 100.0f;
  car->engineRPM = 2500.5f;
  ui->LateUpdate();
  EXPECT_EQ(ui->speedText->text, "100");
  EXPECT_EQ(ui->speedUnitText->text, "KMH");
  EXPECT_EQ(ui->RPMText->text, "2500");
  settings->useMPH = true;
  ui->LateUpdate();
  EXPECT_EQ(ui->speedText->text, "62");
  EXPECT_EQ(ui->speedUnitText->text, "MPH");
  settings->useMPH = false;
  car->speed = -0.5f;  // half: to the even neighbour
  ui->LateUpdate();
  EXPECT_EQ(ui->speedText->text, "0");
  car->speed = 1.5f;
  ui->LateUpdate();
  EXPECT_EQ(ui->speedText->text, "2");

  struct Row {
    int direction;
    bool neutral;
    int gear;
    const char* text;
  };
  // Reverse is decided first, then neutral, then the zero-based gear plus one. The first row is in
  // reverse and neutral at once and still shows R.
  for (const Row& row : {Row{-1, true, 0, "R"}, Row{-1, false, 2, "R"}, Row{1, true, 2, "N"}, Row{1, false, 2, "3"},
                         Row{1, false, 0, "1"}}) {
    car->direction = row.direction;
    car->NGearNow = row.neutral;
    car->currentGear = row.gear;
    ui->LateUpdate();
    EXPECT_EQ(ui->gearText->text, row.text) << row.direction << row.neutral << row.gear;
  }
}

// The ESP icon follows the indicator flag, which is a separate field from the ESPEngaged flag used
// by the telemetry overlay. A lit icon is opaque white and an unlit one is black at 0.2 alpha.
TEST_F(UIManagerTest, IconsShowTheirFlagsAndBarsTheAddOns) {
  ui->ABS = Icon("ABS");
  ui->ESP = Icon("ESP");
  ui->headlights = Icon("Headlights");
  ui->NOS = Icon("NOS");
  ui->gas = Icon("Gas");
  VEXA_Stability* stability = car->Stability().get();
  VEXA_Lights* lamps = car->Lights().get();
  ASSERT_NE(stability, nullptr);
  ASSERT_NE(lamps, nullptr);
  stability->ABSEngaged = true;
  stability->ESPIndicatorEngaged = false;
  lamps->lowBeamHeadlights = true;
  car->OtherAddonsManager()->Nos()->amount = 0.25f;
  ui->LateUpdate();
  EXPECT_EQ(ui->ABS->color, Color(1, 1, 1, 1));
  EXPECT_EQ(ui->ESP->color, Color(0, 0, 0, 0.2f));
  EXPECT_EQ(ui->headlights->color, Color(1, 1, 1, 1));
  EXPECT_EQ(ui->NOS->fillAmount, 0.25f);
  // The gas bar is assigned although this car has no tank, so it has to be written as empty rather
  // than left alone.
  EXPECT_EQ(ui->gas->fillAmount, 0.0f);  // no fuel tank

  // A car without an add-on container: both bars read 0; without a gearbox
  // the gear controls hide.
  GameObject* bare = GameObject::Create("Bare");
  // A bare controller has neither add-ons nor a gearbox, so each lookup on the way to a widget
  // meets a missing part. The NOS bar stood at 0.25 before, which shows that its 0 is really
  // written.
  auto* plain = bare->AddComponent<VEXA_CarController>();
  scene->activePlayerVehicle = plain;
  ui->gearUp = Child(*canvasObject, "Up");
  ui->gearDown = Child(*canvasObject, "Down");
  ui->dnrp = Child(*canvasObject, "DNRP");
  ui->recording = Child(*canvasObject, "Recording");
  ui->replaying = Child(*canvasObject, "Replaying");
  ui->LateUpdate();
  EXPECT_EQ(ui->NOS->fillAmount, 0.0f);
  EXPECT_FALSE(ui->gearUp->activeSelf());
  EXPECT_FALSE(ui->gearDown->activeSelf());
  EXPECT_FALSE(ui->dnrp->activeSelf());
  // Unlike the bars and gear controls, the recorder badges are not reset when their source is
  // missing; they keep the active state they were created with.
  EXPECT_TRUE(ui->recording->activeSelf());  // no recorder: as they were
  EXPECT_TRUE(ui->replaying->activeSelf());
}

TEST_F(UIManagerTest, RecorderBadgesAndGearControlsFollowTheVehicle) {
  ui->gearUp = Child(*canvasObject, "Up");
  ui->gearDown = Child(*canvasObject, "Down");
  ui->dnrp = Child(*canvasObject, "DNRP");
  ui->recording = Child(*canvasObject, "Recording");
  ui->replaying = Child(*canvasObject, "Replaying");
  // The recorder is placed below the add-on container and also registered with it; without a
  // recorder the badges would stay as they are.
  auto* recorder = GameObject::Create("Recorder", &car->OtherAddonsManager()->transform())->AddComponent<VEXA_Recorder>();
  car->OtherAddonsManager()->SetRecorder(recorder);
  using Mode = VEXA_Recorder::RecorderMode;
  // The same badges are reused from one mode to the next, so each step also checks that the badge
  // of the previous mode goes out.
  for (auto [mode, rec, play] : {std::tuple{Mode::Record, true, false}, std::tuple{Mode::Play, false, true},
                                 std::tuple{Mode::Neutral, false, false}}) {
    recorder->mode = mode;
    ui->LateUpdate();
    EXPECT_EQ(ui->recording->activeSelf(), rec);
    EXPECT_EQ(ui->replaying->activeSelf(), play);
  }
  using T = VEXA_Gearbox::TransmissionType;
  // The up and down controls belong to the manual gearbox and the DNRP control to the automatic
  // with that selector. The plain automatic in between shows neither, so it has to hide what the
  // manual case switched on.
  for (auto [type, manual, dnrp] : {std::tuple{T::Manual, true, false}, std::tuple{T::Automatic, false, false},
                                    std::tuple{T::Automatic_DNRP, false, true}}) {
    car->Gearbox()->transmissionType = type;
    ui->LateUpdate();
    EXPECT_EQ(ui->gearUp->activeSelf(), manual);
    EXPECT_EQ(ui->gearDown->activeSelf(), manual);
    EXPECT_EQ(ui->dnrp->activeSelf(), dnrp);
  }
}

// The steps build on each other. Hiding needs three things at once: no player vehicle, the scene's
// option switched on, and neither photo mode nor a replay running. The two modes are tried one at
// a time, so each is shown to keep the dashboard visible by itself.
TEST_F(UIManagerTest, WithoutAPlayerTheDashboardHidesUnlessAReplayOrPhotoModeRuns) {
  ui->dashboard = Child(*canvasObject, "Dashboard");
  ui->mobileControllers = Child(*canvasObject, "Mobile");
  ui->speedText = Label("Speed");
  car->speed = 50.0f;
  // This call writes the speed of 50 while the car is still the player, giving the next step a
  // value to keep.
  ui->LateUpdate();
  scene->activePlayerVehicle = nullptr;
  ui->LateUpdate();  // the setting is off: all stays, readouts keep their values
  EXPECT_TRUE(ui->dashboard->activeSelf());
  EXPECT_EQ(ui->speedText->text, "50");

  scene->disableUIWhenNoPlayerVehicle = true;
  // With touch controls enabled the mobile panel has a reason to be visible, so its hiding and its
  // return below are due to the player vehicle.
  settings->mobileControllerEnabled = true;
  VEXA_PhotoMode::IsActive = true;
  ui->LateUpdate();
  EXPECT_TRUE(ui->dashboard->activeSelf());
  VEXA_PhotoMode::IsActive = false;
  ReplayDirectorTestAccess::SetActive(true);
  ui->LateUpdate();
  EXPECT_TRUE(ui->dashboard->activeSelf());
  ReplayDirectorTestAccess::SetActive(false);
  ui->LateUpdate();
  EXPECT_FALSE(ui->dashboard->activeSelf());
  EXPECT_FALSE(ui->mobileControllers->activeSelf());
  // Giving the player back must show both panels again, so hiding may not be a one-way step.
  scene->activePlayerVehicle = car;
  ui->LateUpdate();
  EXPECT_TRUE(ui->dashboard->activeSelf());
  EXPECT_TRUE(ui->mobileControllers->activeSelf());
}

// The fixture never sets the scene's canvas reference, so the manager must have registered itself.
TEST_F(UIManagerTest, TheCanvasIsAnnouncedAndFoundThroughInstance) {
  EXPECT_EQ(VEXA_UIManager::Instance(), ui);
  EXPECT_EQ(scene->activePlayerCanvas.get(), ui);
  // Destroying the canvas object takes the manager with it, so the fixture's ui pointer must not
  // be dereferenced from here on. Instance() has to report null rather than a destroyed object.
  platform::DestroyImmediate(canvasObject);
  EXPECT_EQ(VEXA_UIManager::Instance(), nullptr);
}

}  // namespace
