// The demo's FeatureLab scene in the test process, built by the demo app's
// own builder on a 1920 x 1080 screen: it starts without a car and the bar
// spawns the demo car at the spawn point, which becomes the host's anchor;
// clicks through the event system at widgets' screen centres switch the
// car's ABS off and show the engine rows; and with the throttle held, a swap
// to the sport variant keeps the car's speed and the new car drives on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/feature_lab_scene.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/featurelab/VEXA_FeatureLab.h"
#include "vexa/featurelab/VEXA_FeatureLabUI.h"
#include "vexa/featurelab/VEXA_FeatureLabUIFactory.h"
#include "vexa/featurelab/VEXA_FeatureLabVehicleSelector.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "vexa/ui/VEXA_Customizer.h"

namespace apps_test {
namespace {

using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_FeatureLab;
using QuorvaneGames::VEXA_FeatureLabUI;
using QuorvaneGames::VEXA_FeatureLabVehicleSelector;

class FeatureLabSceneTest : public platform_test::RuntimeTest {
 protected:
  FeatureLabSceneTest() {
    platform::Screen::SetSize(1920, 1080);
    demo_app::RegisterFeatureLabScene(content_);
    platform::SceneManager::LoadScene(demo_app::kFeatureLabScene);
    rt().RunFrames(8);  // the first car spawned, its defaults captured, the bar built
    host_ = platform::FindObjectOfType<VEXA_FeatureLab>();
    panel_ = platform::FindObjectOfType<VEXA_FeatureLabUI>();
    bar_ = platform::FindObjectOfType<VEXA_FeatureLabVehicleSelector>();
  }

  static VEXA_CarController* Player() {
    return QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get();
  }
  platform::GameObject* Obj(const std::string& path) const {
    platform::Transform* found = host_ != nullptr ? host_->transform().Find(path) : nullptr;
    EXPECT_NE(found, nullptr) << path;
    return found != nullptr ? &found->gameObject() : nullptr;
  }
  // A left click through the event system at the screen centre of the object at the path.
  void ClickCentreOf(const std::string& path) {
    platform::GameObject* object = Obj(path);
    ASSERT_NE(object, nullptr);
    platform::Vector3 corners[4];
    object->GetComponent<platform::RectTransform>()->GetWorldCorners(corners);
    const platform::Vector2 at((corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f);
    platform::EventSystem* events = platform::EventSystem::current();
    ASSERT_NE(events, nullptr);
    events->PointerMove(platform::EventSystem::kMouseLeftId, at);
    events->PointerDown(platform::EventSystem::kMouseLeftId, at);
    events->PointerUp(platform::EventSystem::kMouseLeftId, at);
    rt().Frame();
  }
  std::vector<std::string> ShownRows() const {
    std::vector<std::string> shown;
    for (const VEXA_FeatureLabUI::Row& row : panel_->Rows())
      if (row.root->gameObject().activeSelf()) shown.push_back(row.entry->id);
    return shown;
  }
  std::vector<std::string> RowsOf(QuorvaneGames::VEXA_FeatureLabCategory category) const {
    std::vector<std::string> ids;
    for (const auto& entry : host_->Entries())
      if (entry->category == category) ids.push_back(entry->id);
    return ids;
  }
  void RunSeconds(float seconds) {
    const float end = platform::Time::unscaledTime() + seconds;
    while (platform::Time::unscaledTime() < end) rt().Frame();
  }

  demo_app::DemoContent content_;
  VEXA_FeatureLab* host_ = nullptr;
  VEXA_FeatureLabUI* panel_ = nullptr;
  VEXA_FeatureLabVehicleSelector* bar_ = nullptr;
};

TEST_F(FeatureLabSceneTest, TheBarSpawnsTheDemoCarAtTheSpawnPointWhichBecomesTheHostsAnchor) {
  ASSERT_NE(host_, nullptr);
  ASSERT_NE(panel_, nullptr);
  ASSERT_NE(bar_, nullptr);
  VEXA_CarController* car = Player();
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->gameObject().name(), "VEXA_DemoCar(Clone)");
  ASSERT_TRUE(host_->spawnAnchor);
  EXPECT_EQ(host_->spawnAnchor->gameObject().name(), "VEXA_SpawnPoint");
  const platform::Vector3 at = car->transform().position();
  EXPECT_NEAR(at.x, 0.0f, 0.05f);
  EXPECT_NEAR(at.z, 0.0f, 0.05f);
  ASSERT_TRUE(host_->trailerAnchor);
  EXPECT_TRUE(host_->HasVehicle());

  // The scene holds no event system of its own: the panel made the one there is.
  const auto systems = platform::FindObjectsOfType<platform::EventSystem>();
  ASSERT_EQ(systems.size(), 1u);
  EXPECT_EQ(systems[0]->gameObject().name(), "EventSystem");

  // Open on the assists, the bar in the panel's slot with the first car's button highlighted.
  EXPECT_TRUE(panel_->PanelVisible());
  EXPECT_EQ(ShownRows(), RowsOf(QuorvaneGames::VEXA_FeatureLabCategory::Assists));
  ASSERT_EQ(bar_->Buttons().size(), 2u);
  EXPECT_EQ(Obj("SelectorBar/Bg/Vehicle_0/Label")->GetComponent<platform::RichText>()->text, "Demo Car");
  EXPECT_EQ(Obj("SelectorBar/Bg/Vehicle_1/Label")->GetComponent<platform::RichText>()->text, "Demo Car Sport");
  EXPECT_EQ(bar_->SelectedIndex(), 0);
  EXPECT_FALSE(bar_->Buttons()[0]->GetComponent<platform::Image>()->color ==
               QuorvaneGames::VEXA_FeatureLabUIFactory::RowBg);
  EXPECT_TRUE(bar_->Buttons()[1]->GetComponent<platform::Image>()->color ==
              QuorvaneGames::VEXA_FeatureLabUIFactory::RowBg);
}

TEST_F(FeatureLabSceneTest, ClicksOnTheAbsPillAndTheEngineRailButtonReachTheCarAndTheFilter) {
  VEXA_CarController* car = Player();
  ASSERT_NE(car, nullptr);
  ASSERT_TRUE(car->Stability());
  ASSERT_TRUE(car->Stability()->ABS);
  ClickCentreOf("Panel/List/Viewport/Content/Row_abs/Head/Ctrl/Toggle");
  EXPECT_FALSE(car->Stability()->ABS);

  ClickCentreOf("Panel/Rail/Cat_Engine");
  EXPECT_EQ(panel_->CurrentCategory(), QuorvaneGames::VEXA_FeatureLabCategory::Engine);
  EXPECT_EQ(ShownRows(), RowsOf(QuorvaneGames::VEXA_FeatureLabCategory::Engine));
}

TEST_F(FeatureLabSceneTest, WithThrottleHeldTheSportCarTakesOverAtTheFirstCarsSpeedAndDrivesOn) {
  platform::InputSystem& input = platform::InputSystem::Current();
  platform::Keyboard* keys = platform::Keyboard::current();
  if (keys == nullptr) keys = &input.AddDevice<platform::Keyboard>();
  input.Press((*keys)[platform::Key::W]);
  RunSeconds(3.0f);
  VEXA_CarController* first = Player();
  ASSERT_NE(first, nullptr);
  const float speed = first->speed;
  ASSERT_GT(speed, 20.0f) << "km/h after 3 s at full throttle";
  const platform::Ref<VEXA_CarController> firstRef(first);

  platform_test::LogCapture log;
  ClickCentreOf("SelectorBar/Bg/Vehicle_1");
  VEXA_CarController* sport = Player();
  ASSERT_NE(sport, nullptr);
  ASSERT_NE(sport, first);
  EXPECT_EQ(sport->gameObject().name(), std::string(demo_app::kFeatureLabSportCar) + "(Clone)");
  EXPECT_EQ(firstRef.get(), nullptr) << "the first car is gone at the end of the click's frame";
  EXPECT_NEAR(sport->speed, speed, 0.1f * speed);
  EXPECT_TRUE(sport->canControl);
  EXPECT_TRUE(sport->gameObject().GetComponentInChildren<QuorvaneGames::VEXA_Customizer>(true) != nullptr &&
              !sport->gameObject().GetComponentInChildren<QuorvaneGames::VEXA_Customizer>(true)->autoSave);
  EXPECT_EQ(bar_->SelectedIndex(), 1);
  EXPECT_FALSE(bar_->Buttons()[1]->GetComponent<platform::Image>()->color ==
               QuorvaneGames::VEXA_FeatureLabUIFactory::RowBg);
  EXPECT_TRUE(log.Contains("Feature lab: 'VEXA_DemoCarSport(Clone)' is the player car at"));
  EXPECT_TRUE(log.Contains("highlighted button: Vehicle_1"));

  // It drives differently: lighter, with more torque.
  EXPECT_LT(sport->Rigid()->mass(), 1200.0f);
  ASSERT_TRUE(sport->Engine());
  EXPECT_GT(sport->Engine()->maximumTorqueAsNM, 200.0f);

  RunSeconds(1.0f);
  EXPECT_EQ(Player(), sport);
  EXPECT_GE(sport->speed, speed - 2.0f) << "the sport car drives on, not from a standstill";
  EXPECT_TRUE(log.Contains("a second after the swap"));
  input.Release((*keys)[platform::Key::W]);
}

}  // namespace
}  // namespace apps_test
