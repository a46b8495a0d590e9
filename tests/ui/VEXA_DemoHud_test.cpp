// The demo's heads-up display driven through the event system, as a player
// clicks it: pointer down and up at the centre of a named object.
#include <gtest/gtest.h>

#include <cstdint>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoHud.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/ui/VEXA_SportyDamageUI.h"
#include "vexa/ui/VEXA_UIManager.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;

class DemoHudTest : public platform_test::RuntimeTest {
 protected:
  DemoHudTest() {
    platform::Screen::SetSize(1280, 720);
    scene = VEXA_SceneManager::Instance();
    vehicle_test::RegisterTestVehicle();
    car = vehicle_test::SpawnTestVehicle();
    scene->activePlayerVehicle = car;
    events = GameObject::Create("EventSystem")->AddComponent<platform::EventSystem>();
    GameObject* root = GameObject::Create("VEXA UI Canvas");
    root->AddComponent<platform::Canvas>();
    ui = VEXA_DemoHud::Build(*root, nullptr);
    hud = platform::FindObjectOfType<platform::CanvasScaler>()->GetComponent<platform::Canvas>();
    rt().Frame();
  }

  GameObject* Find(const char* name) {
    for (platform::RectTransform* rect : platform::FindObjectsOfType<platform::RectTransform>())
      if (rect->gameObject().name() == name) return &rect->gameObject();
    return nullptr;
  }
  // A click at the object's centre, taken by whatever lies on top there.
  void Click(const char* name) {
    GameObject* object = Find(name);
    ASSERT_NE(object, nullptr) << name;
    platform::Vector3 c[4];
    object->GetComponent<platform::RectTransform>()->GetWorldCorners(c);
    const platform::Vector2 at((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
    events->PointerDown(platform::EventSystem::kMousePointerId, at);
    events->PointerUp(platform::EventSystem::kMousePointerId, at);
  }

  VEXA_SceneManager* scene;
  VEXA_CarController* car;
  platform::EventSystem* events;
  VEXA_UI_ModernDashboard* ui;
  platform::Canvas* hud;
};

TEST_F(DemoHudTest, TheLayoutIsScaledFromItsReferenceResolution) {
  EXPECT_NEAR(hud->scaleFactor, 1280.0f / 1920.0f, 1e-4f);
  platform::Vector3 c[4];
  Find("Speed")->GetComponent<platform::RectTransform>()->GetWorldCorners(c);
  const platform::Rect speed = VEXA_DemoHud::kSpeedRect;
  EXPECT_NEAR(c[0].x, speed.x() * 2.0f / 3.0f, 0.05f);
  EXPECT_NEAR(c[0].y, speed.y() * 2.0f / 3.0f, 0.05f);
  EXPECT_NEAR(c[2].x, speed.xMax() * 2.0f / 3.0f, 0.05f);
  // The shipped vehicle menu names three cars: the panel for several shows
  // them in its dropdown, with the Spawn button; the single-car one hides.
  EXPECT_TRUE(ui->spawnVehicles->activeSelf());
  EXPECT_FALSE(ui->spawnPrototypeVehicles->activeSelf());
  EXPECT_TRUE(ui->spawnButton->activeSelf());
  auto* dropdown = ui->spawnVehicles->GetComponentInChildren<platform::Dropdown>(true);
  ASSERT_NE(dropdown, nullptr);
  ASSERT_EQ(dropdown->options.size(), 3u);
  EXPECT_EQ(dropdown->options[1].text, "Compact SUV");
  EXPECT_NE(dropdown->dropdownTemplate.get(), nullptr) << "the list it opens";
}

TEST_F(DemoHudTest, TheOptionsButtonOpensAndClosesTheSettings) {
  EXPECT_FALSE(ui->IsMenuOpen());
  Click("Options");
  EXPECT_TRUE(ui->settings->activeSelf());
  ui->customization->SetActive(true);
  Click("Options");
  EXPECT_FALSE(ui->settings->activeSelf());
  EXPECT_TRUE(ui->customization->activeSelf());  // the options input leaves the customization page alone
}

TEST_F(DemoHudTest, ATransparentImageOnTopTakesTheClickOnlyAsARaycastTarget) {
  GameObject* cover = GameObject::Create("Cover", &hud->transform());
  cover->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  auto* image = cover->AddComponent<platform::Image>();
  image->color = platform::Color(1, 1, 1, 0);
  image->raycastTarget = false;
  Click("Options");
  EXPECT_TRUE(ui->settings->activeSelf());
  ui->settings->SetActive(false);
  image->raycastTarget = true;
  Click("Options");
  EXPECT_FALSE(ui->settings->activeSelf());
}

TEST_F(DemoHudTest, TheCameraButtonChangesTheCameraMode) {
  GameObject* rig = GameObject::Create("Player Camera");
  GameObject::Create("Render Camera", &rig->transform())->AddComponent<platform::Camera>();
  auto* camera = rig->AddComponent<VEXA_Camera>();
  camera->SetTarget(car);
  camera->useTopCameraMode = true;  // the test car has no hood or wheel camera: the next usable mode is TOP
  rt().Frame();
  const VEXA_Camera::CameraMode before = camera->cameraMode;
  Click("Camera");
  EXPECT_EQ(before, VEXA_Camera::CameraMode::TPS);
  EXPECT_EQ(camera->cameraMode, VEXA_Camera::CameraMode::TOP);
}

// Each damage zone's glow has the zone's name beside it (nearer to it than
// to any other glow), and the demo's zones turn from white through amber to
// red as they are destroyed, while the toolkit's fallback is left as it is.
TEST_F(DemoHudTest, TheDamagePanelNamesItsZonesAndShadesThemThroughAmberToRed) {
  auto* panel = platform::FindObjectOfType<VEXA_SportyDamageUI>();
  ASSERT_NE(panel, nullptr);
  const auto centre = [](const GameObject& object) {
    platform::Vector3 c[4];
    object.GetComponent<platform::RectTransform>()->GetWorldCorners(c);
    return platform::Vector2((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
  };
  const struct {
    const char* caption;
    platform::Image* glow;
  } zones[] = {{"FRONT", panel->frontZoneGlow.get()},
               {"REAR", panel->rearZoneGlow.get()},
               {"L", panel->leftZoneGlow.get()},
               {"R", panel->rightZoneGlow.get()}};
  const GameObject& panelObject = panel->canvasGroup->gameObject();
  for (const auto& zone : zones) {
    SCOPED_TRACE(zone.caption);
    ASSERT_NE(zone.glow, nullptr);
    const platform::Text* label = nullptr;
    for (platform::Text* text : panelObject.GetComponentsInChildren<platform::Text>(true))
      if (text->text == zone.caption) label = text;
    ASSERT_NE(label, nullptr);
    const platform::Vector2 at = centre(label->gameObject());
    const float own = (at - centre(zone.glow->gameObject())).magnitude();
    for (const auto& other : zones) {
      if (other.glow == zone.glow) continue;
      EXPECT_LT(own, (at - centre(other.glow->gameObject())).magnitude()) << other.caption;
    }
  }

  const platform::Gradient& shades = panel->healthGradient;
  const platform::Color intact = shades.Evaluate(1.0f), half = shades.Evaluate(0.5f), gone = shades.Evaluate(0.0f);
  EXPECT_GT(intact.b, 0.9f);  // white
  EXPECT_GT(intact.g, 0.9f);
  EXPECT_GT(half.r, 0.9f);  // amber
  EXPECT_GT(half.g, 0.45f);
  EXPECT_LT(half.g, 0.75f);
  EXPECT_LT(half.b, 0.2f);
  EXPECT_GT(gone.r, 0.8f);  // red
  EXPECT_LT(gone.g, 0.2f);
  EXPECT_LT(gone.b, 0.2f);
  for (float h = 0.1f; h <= 1.0f; h += 0.1f) {  // greener and bluer with every step of health
    EXPECT_GE(shades.Evaluate(h).g, shades.Evaluate(h - 0.1f).g) << h;
    EXPECT_GE(shades.Evaluate(h).b, shades.Evaluate(h - 0.1f).b) << h;
  }
  EXPECT_EQ(VEXA_SportyDamageUI::DefaultHealthGradient().Evaluate(1.0f), VEXA_SportyDamageUI::kCyan);
}

TEST_F(DemoHudTest, ASteadyHudRebuildsNoVerticesAndAllocatesNothing) {
  car->speed = 42.0f;
  for (int i = 0; i < 3; ++i) rt().Frame();  // settled: the readouts show 42
  platform::ScreenDrawList list;  // the frame's list, its storage grown once
  hud->Draw(list);
  list.Clear();
  const std::uint64_t rebuilds = hud->rebuildCount();
  const std::uint64_t before = platform::AllocationCounter::ThreadCount();
  ui->LateUpdate();
  hud->Draw(list);
  EXPECT_EQ(platform::AllocationCounter::ThreadCount(), before);
  EXPECT_EQ(hud->rebuildCount(), rebuilds);
  // A new readout rebuilds it once.
  car->speed = 43.0f;
  ui->LateUpdate();
  list.Clear();
  hud->Draw(list);
  EXPECT_EQ(hud->rebuildCount(), rebuilds + 1);
}

}  // namespace
