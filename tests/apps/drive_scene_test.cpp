// The demo's Drive scene in the test process: a vehicle that falls below the
// world is put back at its spawn point, at rest; a replay started and stopped
// with the replay key gives the driven car back where it was; photo mode's
// keys act on taps shorter than a frame; with the touch controls on, holding
// the on-screen throttle drives the player's car off, and U lets the player
// move the controls and stores where they were put; the telemetry overlay
// is there only when it was turned on, reading the player's car.

#include <gtest/gtest.h>

#include <vector>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/drive_scene.h"
#include "apps/vexa-demo/telemetry.h"
#include "apps/vexa-demo/touch_controls.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/drivers/input/VEXA_MobileInputs.h"
#include "vexa/drivers/mobile/VEXA_UI_MobileLayoutManager.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/platform/ui/event_system.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/widgets.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/ui/VEXA_Telemetry.h"
#include "vexa/ui/VEXA_UIGraph.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"

namespace apps_test {
namespace {

class DriveSceneTest : public platform_test::RuntimeTest {
 protected:
  explicit DriveSceneTest(bool touch = false, bool telemetry = false) {
    platform::Screen::SetSize(1280, 720);
    if (touch) demo_app::EnableTouchControls(QuorvaneGames::VEXA_Settings::MobileController::TouchScreen);
    if (telemetry) demo_app::EnableTelemetry();
    platform::SceneManager::RegisterScene("Drive", "Scenes/Drive",
                                          [this](platform::Scene&) { demo_app::BuildDriveScene(content_); });
    platform::SceneManager::LoadScene("Drive");
    rt().RunFrames(2);
  }
  demo_app::DemoContent content_;
};

TEST_F(DriveSceneTest, AVehicleBelowTheWorldIsPutBackAtTheStartAtRest) {
  auto* car = platform::FindObjectOfType<QuorvaneGames::VEXA_CarController>();
  ASSERT_NE(car, nullptr);
  auto* body = car->GetComponent<platform::Rigidbody>();
  ASSERT_NE(body, nullptr);
  const platform::Vector3 fallen(30.0f, -80.0f, 120.0f);
  body->SetPosition(fallen);
  body->SetVelocity({0.0f, -40.0f, 25.0f});
  car->transform().SetPosition(fallen);
  rt().RunFrames(3);
  platform::Vector3 position;
  ASSERT_TRUE(demo_app::PlayerVehiclePosition(position));
  EXPECT_NEAR(position.x, 0.0f, 0.1f);
  EXPECT_NEAR(position.z, 0.0f, 0.1f);
  EXPECT_GT(position.y, -0.5f);
  EXPECT_LT(position.y, 1.0f);
  EXPECT_LT(body->velocity().magnitude(), 5.0f);
}

TEST_F(DriveSceneTest, WithThreeStepsPerFrameTheReplayKeyGivesTheDrivenCarBackWhereItWas) {
  platform::Time::SetCaptureDeltaTime(0.06f);  // three fixed steps of 0.02 s per frame
  platform::InputSystem& input = platform::InputSystem::Current();
  platform::Keyboard* keys = platform::Keyboard::current();
  if (keys == nullptr) keys = &input.AddDevice<platform::Keyboard>();
  auto tap = [&](platform::Key key) {
    input.Press((*keys)[key]);
    rt().Frame();
    input.Release((*keys)[key]);
    rt().Frame();
  };
  input.Press((*keys)[platform::Key::W]);
  rt().RunFrames(80);
  auto* car = QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get();
  ASSERT_NE(car, nullptr);
  ASSERT_GT(car->Rigid()->velocity().magnitude(), 10.0f) << "driving";
  platform_test::LogCapture log;
  tap(platform::Key::F10);
  ASSERT_TRUE(QuorvaneGames::VEXA_ReplayDirector::IsActive());
  rt().RunFrames(30);
  tap(platform::Key::F10);
  ASSERT_FALSE(QuorvaneGames::VEXA_ReplayDirector::IsActive());
  EXPECT_TRUE(log.Contains("Replay: started, ")) << "the start is logged";
  EXPECT_TRUE(log.Contains("Replay: stopped, the live world is back, the player's car 0.000 m from its live pose"));
}

TEST_F(DriveSceneTest, PhotoKeysTappedBetweenTwoFramesEachAct) {
  platform::InputSystem& input = platform::InputSystem::Current();
  platform::Keyboard* keys = platform::Keyboard::current();
  if (keys == nullptr) keys = &input.AddDevice<platform::Keyboard>();
  auto* photo = QuorvaneGames::VEXA_PhotoMode::Instance();
  ASSERT_NE(photo, nullptr);
  // Down and up between two frames, as a quick tap in a slow window arrives.
  auto tap = [&](platform::Key key) {
    input.Press((*keys)[key]);
    input.Release((*keys)[key]);
    rt().RunFrames(2);
  };
  tap(platform::Key::P);
  ASSERT_TRUE(photo->InPhotoMode());
  const auto mode = photo->cameraMode;
  tap(platform::Key::M);
  EXPECT_NE(photo->cameraMode, mode);
  tap(platform::Key::P);
  EXPECT_FALSE(photo->InPhotoMode());
}

// The scene's own manager is the only one: nothing built with the scene
// makes a second one (whose start would apply the settings again, so every
// clock warning came twice).
// The dashboard's dials draw only while the player camera takes the car's
// hood view: from the chase, wheel, roadside or top views they would stand
// on the bonnet as two light discs.
TEST_F(DriveSceneTest, TheDialsDrawOnlyFromTheHoodView) {
  using Mode = QuorvaneGames::VEXA_Camera::CameraMode;
  QuorvaneGames::VEXA_SceneManager* scene = QuorvaneGames::VEXA_SceneManager::Existing();
  ASSERT_NE(scene, nullptr);
  QuorvaneGames::VEXA_Camera* camera = scene->activePlayerCamera.get();
  QuorvaneGames::VEXA_CarController* car = scene->activePlayerVehicle.get();
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(car, nullptr);
  std::vector<platform::Renderer*> dials;
  for (const char* gauge : {"Interior/RPMGauge", "Interior/SpeedGauge"}) {
    platform::Transform* found = car->transform().Find(gauge);
    ASSERT_NE(found, nullptr) << gauge;
    for (platform::Renderer* renderer : found->gameObject().GetComponentsInChildren<platform::Renderer>(true))
      dials.push_back(renderer);
  }
  ASSERT_EQ(dials.size(), 4u);  // a face and a needle each
  const struct {
    Mode mode;
    bool drawn;
  } views[] = {{Mode::TPS, false}, {Mode::FPS, true}, {Mode::WHEEL, false}, {Mode::FIXED, false},
               {Mode::FPS, true},  {Mode::TOP, false}};
  for (const auto& view : views) {
    camera->ChangeCamera(view.mode);
    rt().RunFrames(1);
    ASSERT_EQ(camera->cameraMode, view.mode);
    for (const platform::Renderer* dial : dials)
      EXPECT_EQ(dial->enabled(), view.drawn) << dial->gameObject().name() << " in mode " << static_cast<int>(view.mode);
  }
}

TEST_F(DriveSceneTest, TheSceneHasOneSceneManager) {
  EXPECT_EQ(platform::FindObjectsOfType<QuorvaneGames::VEXA_SceneManager>(true).size(), 1u);
  EXPECT_EQ(platform::FindObjectOfType<QuorvaneGames::VEXA_Telemetry>(), nullptr) << "telemetry is off";
}

class TelemetryDriveTest : public DriveSceneTest {
 protected:
  TelemetryDriveTest() : DriveSceneTest(false, true) {}
};

TEST_F(TelemetryDriveTest, TheOverlayReadsThePlayersCarAndItsGraphScrolls) {
  auto* overlay = platform::FindObjectOfType<QuorvaneGames::VEXA_Telemetry>();
  ASSERT_NE(overlay, nullptr);
  rt().RunFrames(30);
  auto* manager = platform::FindObjectOfType<QuorvaneGames::VEXA_SceneManager>();
  EXPECT_EQ(overlay->carController, manager->activePlayerVehicle);
  EXPECT_EQ(overlay->wheelInfos[3].wheelName->text.rfind("Name: Wheel_", 0), 0u);
  EXPECT_EQ(overlay->ABS->text, "ABS: Not Engaged");
  EXPECT_EQ(overlay->engineRPM->text.rfind("Engine RPM: ", 0), 0u);
  auto* graph = platform::FindObjectOfType<QuorvaneGames::VEXA_UIGraph>();
  ASSERT_NE(graph, nullptr);
  EXPECT_GE(graph->series[0].count, 30);  // engine RPM, every frame
  EXPECT_EQ(graph->series[1].count, graph->series[0].count);  // speed
  EXPECT_EQ(graph->series[2].count, 64);  // the torque curve
}

class TouchDriveTest : public DriveSceneTest {
 protected:
  TouchDriveTest() : DriveSceneTest(true) {}
};

TEST_F(TouchDriveTest, HoldingTheOnScreenThrottleDrivesTheCarOff) {
  platform::GameObject* throttle = platform::GameObject::Find("VEXA UI Canvas/Mobile/Throttle");
  ASSERT_NE(throttle, nullptr);
  EXPECT_TRUE(throttle->activeInHierarchy());
  platform::Transform* wheel = throttle->transform().parent()->Find("Steering Wheel");
  ASSERT_NE(wheel, nullptr);
  EXPECT_FALSE(wheel->gameObject().activeSelf());  // the buttons steer
  platform::Vector3 start;
  ASSERT_TRUE(demo_app::PlayerVehiclePosition(start));

  const platform::Vector3 at = throttle->GetComponent<platform::RectTransform>()->position();
  platform::EventSystem* events = platform::EventSystem::current();
  ASSERT_NE(events, nullptr);
  events->PointerDown(1, {at.x, at.y});
  rt().RunFrames(120);
  const QuorvaneGames::VEXA_Inputs* shared = QuorvaneGames::VEXA_InputManager::Instance()->GetInputs().get();
  EXPECT_EQ(QuorvaneGames::VEXA_MobileInputs::Instance()->throttleInput, 1.0f);
  EXPECT_EQ(shared->throttleInput, 1.0f);
  platform::Vector3 now;
  ASSERT_TRUE(demo_app::PlayerVehiclePosition(now));
  EXPECT_GT(now.z - start.z, 2.0f);  // two seconds of full throttle, straight ahead

  events->PointerUp(1, {at.x, at.y});
  rt().RunFrames(30);
  EXPECT_EQ(shared->throttleInput, 0.0f);
}

TEST_F(TouchDriveTest, UMovesTheControlsAndStoresTheLayout) {
  using QuorvaneGames::VEXA_UI_MobileLayoutManager;
  auto* layout = platform::FindObjectOfType<VEXA_UI_MobileLayoutManager>();
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(layout->controls.size(), 8u);  // six buttons, the wheel and the stick
  platform::InputSystem& input = platform::InputSystem::Current();
  platform::Keyboard* keys = platform::Keyboard::current();
  if (keys == nullptr) keys = &input.AddDevice<platform::Keyboard>();
  auto tap = [&] {
    input.Press(*keys->TryGetChildControl("u"));
    rt().Frame();
    input.Release(*keys->TryGetChildControl("u"));
    rt().Frame();
  };
  tap();
  EXPECT_TRUE(layout->IsEditing);
  EXPECT_TRUE(platform::GameObject::Find("VEXA UI Canvas/Layout Editor Overlay")->activeSelf());

  platform::RectTransform* throttle =
      platform::GameObject::Find("VEXA UI Canvas/Mobile/Throttle")->GetComponent<platform::RectTransform>();
  const platform::Vector3 at = throttle->position();
  platform::EventSystem* events = platform::EventSystem::current();
  events->PointerDown(1, {at.x, at.y});
  events->PointerMove(1, {at.x - 20, at.y});
  events->PointerMove(1, {at.x - 420, at.y + 200});
  events->PointerUp(1, {at.x - 420, at.y + 200});
  EXPECT_NEAR(throttle->position().x, at.x - 400, 1e-3f);
  tap();
  EXPECT_FALSE(layout->IsEditing);
  EXPECT_NEAR(platform::Prefs::GetFloat("VEXA_MobileLayout_Throttle_x"), (at.x - 400) / 1280.0f, 1e-5f);
  EXPECT_EQ(platform::Prefs::GetInt("VEXA_MobileLayout_Version"), 1);
}

// Pointer presses and releases at the centre of canvas objects, through the
// scene's event system.
class SheetClicks {
 public:
  SheetClicks() : events_(platform::FindObjectOfType<platform::EventSystem>()) {}
  bool ready() const { return events_ != nullptr; }
  void At(const platform::GameObject& object) const {
    platform::Vector3 c[4];
    object.GetComponent<platform::RectTransform>()->GetWorldCorners(c);
    const platform::Vector2 at((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
    events_->PointerDown(platform::EventSystem::kMousePointerId, at);
    events_->PointerUp(platform::EventSystem::kMousePointerId, at);
  }
  // The item of an open dropdown's list that chooses option `index`.
  static const platform::DropdownItem* Item(const platform::Dropdown& dropdown, int index) {
    if (dropdown.list() == nullptr) return nullptr;
    for (const platform::DropdownItem* item : dropdown.list()->GetComponentsInChildren<platform::DropdownItem>())
      if (item->index == index) return item;
    return nullptr;
  }

 private:
  platform::EventSystem* events_;
};

const platform::GameObject* ActiveNamed(std::string_view name) {
  for (const platform::RectTransform* rect : platform::FindObjectsOfType<platform::RectTransform>())
    if (rect->gameObject().activeInHierarchy() && rect->gameObject().name() == name) return &rect->gameObject();
  return nullptr;
}

// The settings sheet's gauge-style dropdown, on its Graphics card, opens its
// list by pointer, and a pick applies the style to the dashboard and stores it.
TEST_F(DriveSceneTest, TheGaugeStyleDropdownOpensByPointerAndPicksTheStyle) {
  using Dash = QuorvaneGames::VEXA_UI_ModernDashboard;
  auto* dash = platform::FindObjectOfType<Dash>();
  ASSERT_NE(dash, nullptr);
  platform::Dropdown* dropdown = dash->gaugeStyleDropdown.get();
  ASSERT_NE(dropdown, nullptr);
  EXPECT_EQ(dropdown->gameObject().name(), "Gauge Style");
  EXPECT_EQ(dropdown->value(), 0);
  dash->ToggleSettings();
  rt().RunFrames(1);
  const SheetClicks click;
  ASSERT_TRUE(click.ready());
  const platform::GameObject* graphics = ActiveNamed("Category Graphics");
  ASSERT_NE(graphics, nullptr);
  click.At(*graphics);
  rt().RunFrames(1);
  click.At(dropdown->gameObject());
  ASSERT_TRUE(dropdown->IsExpanded());
  const platform::DropdownItem* digital = SheetClicks::Item(*dropdown, 2);
  ASSERT_NE(digital, nullptr);
  click.At(digital->gameObject());
  EXPECT_EQ(dash->gaugeStyle, Dash::GaugeStyle::Digital);
  EXPECT_EQ(platform::Prefs::GetInt(Dash::gaugeStylePrefKey, -1), 2);
  for (std::size_t i = 0; i < dash->gaugeStyleRoots.size(); ++i)
    EXPECT_EQ(dash->gaugeStyleRoots[i]->activeSelf(), i == 2) << i;
}

// Through the event system: the options button opens the sheet, a category
// button shows its card alone, and the transmission dropdown's "Manual" item
// makes the player car's gearbox manual.
TEST_F(DriveSceneTest, TheSheetOpensFromTheOptionsButtonAndItsTransmissionItemSetsTheGearbox) {
  using Dash = QuorvaneGames::VEXA_UI_ModernDashboard;
  auto* dash = platform::FindObjectOfType<Dash>();
  ASSERT_NE(dash, nullptr);
  const SheetClicks click;
  ASSERT_TRUE(click.ready());
  const platform::GameObject* options = ActiveNamed("Options");
  ASSERT_NE(options, nullptr);
  click.At(*options);
  rt().RunFrames(1);
  ASSERT_TRUE(dash->settings->activeSelf());

  click.At(*ActiveNamed("Category Controls"));
  rt().RunFrames(1);
  const platform::Transform* content = dash->settings->transform().Find("Settings List/Settings Content");
  ASSERT_NE(content, nullptr);
  for (int i = 0; i < content->childCount(); ++i) {
    const platform::GameObject& card = content->GetChild(i)->gameObject();
    EXPECT_EQ(card.activeSelf(), card.name() == "Controls Card") << card.name();
  }
  EXPECT_NE(ActiveNamed("Key Filter"), nullptr);

  click.At(*ActiveNamed("Category Vehicle"));
  rt().RunFrames(1);
  const platform::GameObject* transmission = ActiveNamed("Transmission");
  ASSERT_NE(transmission, nullptr);
  auto* dropdown = transmission->GetComponent<platform::Dropdown>();
  click.At(*transmission);
  ASSERT_TRUE(dropdown->IsExpanded());
  const platform::DropdownItem* manual = SheetClicks::Item(*dropdown, 2);
  ASSERT_NE(manual, nullptr);
  EXPECT_NE(manual->gameObject().GetComponentInChildren<platform::Text>()->text.find("Manual"), std::string::npos);
  click.At(manual->gameObject());
  auto* car = QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get();
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->Gearbox()->transmissionType, QuorvaneGames::VEXA_Gearbox::TransmissionType::Manual);
}

}  // namespace
}  // namespace apps_test
