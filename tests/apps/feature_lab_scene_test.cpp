// The demo's FeatureLab scene in the test process, built by the demo app's
// own builder on a 1920 x 1080 screen: it starts without a car and the bar
// spawns the demo car at the spawn point, which becomes the host's anchor;
// clicks through the event system at widgets' screen centres switch the
// car's ABS off and show the engine rows, and the damage page's front dent
// test dents the front of the body; with the throttle held, a swap to the
// sport variant keeps the car's speed and the new car drives on; and the
// self-test over the whole catalog finds no error or mismatch and leaves the
// car and the scene's objects as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/feature_lab_scene.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/featurelab/VEXA_FeatureLab.h"
#include "vexa/featurelab/VEXA_FeatureLabSelfTest.h"
#include "vexa/featurelab/VEXA_FeatureLabUI.h"
#include "vexa/featurelab/VEXA_FeatureLabUIFactory.h"
#include "vexa/featurelab/VEXA_FeatureLabVehicleSelector.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/files.h"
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

// The path below the scene root of every object, with its active switch and
// the enabled switch of each of its behaviours, in scene order.
std::vector<std::string> SceneObjects() {
  std::vector<std::string> out;
  for (const platform::Transform* t : platform::FindObjectsOfType<platform::Transform>(true)) {
    std::string path = t->gameObject().name();
    for (const platform::Transform* p = t->parent(); p != nullptr; p = p->parent()) path = p->gameObject().name() + "/" + path;
    path += t->gameObject().activeSelf() ? " on" : " off";
    std::vector<platform::Behaviour*> behaviours;
    t->gameObject().GetComponents(behaviours);
    for (const platform::Behaviour* b : behaviours) path += b->enabled() ? " +" : " -";
    out.push_back(std::move(path));
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(FeatureLabSceneTest, ClicksOnTheDamageRailButtonAndTheFrontDentTestDentTheFrontPanel) {
  VEXA_CarController* car = Player();
  ASSERT_NE(car, nullptr);
  QuorvaneGames::VEXA_Damage* damage = car->Damage().get();
  QuorvaneGames::VEXA_DeformationSolver* solver = car->DeformationSolver().get();
  ASSERT_NE(damage, nullptr);
  ASSERT_NE(solver, nullptr);
  for (int second = 0; second < 20 && !solver->IslandsBuilt(); ++second) RunSeconds(0.5f);
  ASSERT_TRUE(solver->IslandsBuilt());
  std::vector<std::pair<const platform::MeshFilter*, std::vector<platform::Vector3>>> before;
  for (const auto& filter : damage->meshFilters)
    if (filter && filter->sharedMesh() != nullptr) before.emplace_back(filter.get(), filter->sharedMesh()->vertices());
  ASSERT_FALSE(before.empty());

  ClickCentreOf("Panel/Rail/Cat_Damage");
  EXPECT_EQ(ShownRows(), RowsOf(QuorvaneGames::VEXA_FeatureLabCategory::Damage));
  ClickCentreOf("Panel/List/Viewport/Content/Row_damage-deformation-impact-front/Head/Ctrl/Run");
  EXPECT_FALSE(damage->repaired);
  RunSeconds(1.0f);

  // The moved vertices lie in the front of the body, in the car's own frame.
  int moved = 0;
  float deepest = 0.0f, rearmost = 1e9f;
  for (const auto& [filter, vertices] : before) {
    const std::vector<platform::Vector3>& now = filter->sharedMesh()->vertices();
    for (std::size_t i = 0; i < vertices.size() && i < now.size(); ++i) {
      const float depth = (now[i] - vertices[i]).magnitude();
      if (depth <= 1e-3f) continue;
      ++moved;
      deepest = std::max(deepest, depth);
      rearmost = std::min(rearmost,
                          car->transform().InverseTransformPoint(filter->transform().TransformPoint(vertices[i])).z);
    }
  }
  EXPECT_GT(moved, 0);
  EXPECT_GT(deepest, 0.05f);
  EXPECT_GT(rearmost, 0.5f) << "only the front of the body moved";
}

TEST_F(FeatureLabSceneTest, TheSelfTestOverTheWholeCatalogLeavesTheCarAndTheSceneAsTheyWere) {
  RunSeconds(1.0f);  // the car settled on its wheels
  auto* selfTest = platform::FindObjectOfType<QuorvaneGames::VEXA_FeatureLabSelfTest>();
  ASSERT_NE(selfTest, nullptr);
  const std::vector<std::string> objects = SceneObjects();
  selfTest->RunAll();
  const float end = platform::Time::unscaledTime() + 120.0f;
  while (selfTest->IsRunning() && platform::Time::unscaledTime() < end) rt().Frame();
  ASSERT_FALSE(selfTest->IsRunning());
  const auto text = platform::Files::ReadAllText(selfTest->LastReportPath());
  ASSERT_TRUE(text.ok());
  const nlohmann::json report = nlohmann::json::parse(text.value, nullptr, false);
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["total"].get<int>(), static_cast<int>(host_->Entries().size()));
  for (const auto& result : report["results"]) {
    const std::string outcome = result["outcome"].get<std::string>();
    EXPECT_NE(outcome, "error") << result["id"] << ": " << result["detail"];
    EXPECT_NE(outcome, "mismatch") << result["id"] << ": " << result["detail"];
  }
  EXPECT_EQ(SceneObjects(), objects);
}

}  // namespace
}  // namespace apps_test
