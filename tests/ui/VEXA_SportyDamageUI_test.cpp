/*
 * Checks when the damage panel appears, how long it stays and how it colours its parts, using a
 * spawned car as the player vehicle. Tests change the car directly (zone health, flat tyres,
 * engine heat) or report a collision, then step the panel's Update by hand. A trigger loads a
 * countdown, and the panel's alpha fades in while it runs and out afterwards, unless a critical
 * state holds it. Replays, photo mode, an open menu or a missing player vehicle switch the whole
 * group object off instead.
 */
#include <gtest/gtest.h>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/support/replay_director_access.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/ui/VEXA_SportyDamageUI.h"
#include "vexa/ui/VEXA_UIManager.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using platform::Color;
using platform::GameObject;

class SportyDamageUITest : public platform_test::RuntimeTest {
 protected:
  SportyDamageUITest() {
    platform::FrameRate::SetTargetFrameRate(10);  // 0.1 s frames
    scene = VEXA_SceneManager::Instance();
    vehicle_test::RegisterTestVehicle();
    car = vehicle_test::SpawnTestVehicle();
    scene->activePlayerVehicle = car;
    damage = car->Damage().get();
    GameObject* root = GameObject::Create("VEXA UI Canvas");
    root->AddComponent<platform::Canvas>();
    // The component sits on the root and not on the group it switches off. Only the front and rear
    // glows are assigned below, so Update also runs here with the left and right ones unset.
    panel = root->AddComponent<VEXA_SportyDamageUI>();
    GameObject* group = GameObject::Create("Damage", &root->transform());
    panel->canvasGroup = group->AddComponent<platform::CanvasGroup>();
    auto image = [&](const char* name) {
      GameObject* object = GameObject::Create(name, &group->transform());
      object->AddComponent<platform::RectTransform>();
      return object->AddComponent<platform::Image>();
    };
    panel->frontZoneGlow = image("Front");
    panel->rearZoneGlow = image("Rear");
    for (int i = 0; i < 4; ++i) panel->wheelFlatIcons.emplace_back(image("Tyre"));
    rt().Frame();  // started: hidden in ShowOnCollision mode
  }
  // Both flags are static and would keep the panel hidden in later tests if a test ended early
  // with one of them set.
  ~SportyDamageUITest() override {
    VEXA_PhotoMode::IsActive = false;
    ReplayDirectorTestAccess::SetActive(false);
  }
  float Alpha() const { return panel->canvasGroup->alpha; }
  VEXA_WheelCollider* Wheel(int i) { return car->AllWheelColliders()[static_cast<std::size_t>(i)].get(); }
  // Calls Update without running a frame, so every call counts the same 0.1 s step while the clock
  // itself stands still.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) panel->Update();
  }

  VEXA_SceneManager* scene;
  VEXA_CarController* car;
  VEXA_Damage* damage;
  VEXA_SportyDamageUI* panel;
};

// Opacity grows with damage: both expected alphas fit 0.15 + 0.7 * (1 - health), giving 0.5 at
// half health and 0.164 at 0.98. From 0.99 up the zone counts as intact and takes normalColor. If
// that colour is fully transparent the object is switched off, and later damage must switch it on
// again.
TEST_F(SportyDamageUITest, ZoneGlowsTakeTheGradientOrTheNormalColour) {
  platform::Image* glow = panel->frontZoneGlow.get();
  panel->UpdateZoneGlow(glow, 0.5f);
  EXPECT_NEAR(glow->color.r, 1.0f, 1e-4f);
  EXPECT_NEAR(glow->color.g, 0.92156863f, 1e-4f);
  EXPECT_NEAR(glow->color.b, 0.015686275f, 1e-4f);
  EXPECT_NEAR(glow->color.a, 0.5f, 1e-5f);
  panel->UpdateZoneGlow(glow, 0.98f);
  EXPECT_NEAR(glow->color.a, 0.164f, 1e-4f);
  panel->UpdateZoneGlow(glow, 0.99f);
  EXPECT_EQ(glow->color, panel->normalColor);
  EXPECT_TRUE(glow->gameObject().activeSelf());
  panel->normalColor = Color(1, 1, 1, 0);
  panel->UpdateZoneGlow(glow, 0.99f);
  EXPECT_FALSE(glow->gameObject().activeSelf());
  panel->UpdateZoneGlow(glow, 0.2f);
  EXPECT_TRUE(glow->gameObject().activeSelf());
}

TEST_F(SportyDamageUITest, OnlyAHardEnoughPlayerCollisionShowsThePanel) {
  EXPECT_EQ(Alpha(), 0.0f);
  VEXA_CarController* other = vehicle_test::SpawnTestVehicle("TestVehicle", {10.0f, 0.0f, 0.0f});
  scene->activePlayerVehicle = car;  // a new vehicle registers itself as the player
  // Another car's hard hit is ignored, and so is the player's at 2.499. The limit of 2.5 is itself
  // enough.
  panel->OnCollisionSpeed(other, 30.0f);
  panel->OnCollisionSpeed(car, 2.499f);
  EXPECT_EQ(panel->visibilityTimer, 0.0f);
  panel->OnCollisionSpeed(car, 2.5f);
  EXPECT_EQ(panel->visibilityTimer, 5.0f);
  Frames(4);
  EXPECT_EQ(Alpha(), 1.0f);  // 3 per second: up within 0.4 s
  Frames(47);                // 5.1 s in all
  // The countdown runs on below zero instead of stopping there: 51 steps of 0.1 s take 5.0 to
  // -0.1.
  EXPECT_NEAR(panel->visibilityTimer, 5.0f - 5.1f, 1e-4f);
  Frames(4);
  EXPECT_EQ(Alpha(), 0.0f);
}

TEST_F(SportyDamageUITest, NewDamageAboveTheThresholdTriggers) {
  // Lets the panel record the undamaged ratio, so the changes below are measured from zero.
  Frames(1);
  // The ratio spans four zones of 100 points, so losing 2 points is 2 / 400 = 0.005, which does
  // not trigger. The next loss of 2.4 points is 0.006, which does.
  damage->zoneHealth[0] = 98.0f;  // ratio up by 0.005
  Frames(1);
  EXPECT_EQ(panel->visibilityTimer, 0.0f);
  damage->zoneHealth[0] = 95.6f;  // by 0.006
  Frames(1);
  // The Update that triggers may already take its own step off the 5 s, hence a lower bound and
  // not equality.
  EXPECT_GT(panel->visibilityTimer, 4.8f);
  // A repair is remembered without triggering.
  panel->visibilityTimer = 0.0f;
  damage->zoneHealth[0] = 100.0f;
  Frames(1);
  EXPECT_EQ(panel->visibilityTimer, 0.0f);
  EXPECT_EQ(panel->lastDamageRatio, 0.0f);
}

TEST_F(SportyDamageUITest, FlatTyresTriggerOnceAndHoldThePanelWhileCritical) {
  // Already flat when the wheel count is first seen: no trigger, but critical.
  panel->holdWhileCritical = false;
  // An empty list makes the next Update treat the wheels as newly seen and record their state
  // without comparing it.
  panel->lastFlatStates.clear();
  Wheel(0)->deflated = true;
  Frames(1);
  EXPECT_EQ(panel->visibilityTimer, 0.0f);
  EXPECT_EQ(panel->lastFlatStates.size(), 4u);
  // A new flat tyre triggers.
  Wheel(1)->deflated = true;
  Frames(1);
  EXPECT_GT(panel->visibilityTimer, 4.8f);
  panel->holdWhileCritical = true;
  // Twenty seconds is four times the countdown, so only the critical hold can still keep the panel
  // up.
  Frames(200);  // 20 s
  EXPECT_EQ(Alpha(), 1.0f);
  EXPECT_TRUE(panel->IsInCriticalState(car));
  // The flat tyre's icon shows, swinging from red to yellow twice a second.
  platform::Image* icon = panel->wheelFlatIcons[0].get();
  EXPECT_TRUE(icon->gameObject().activeSelf());
  EXPECT_FALSE(panel->wheelFlatIcons[2]->gameObject().activeSelf());
  EXPECT_EQ(icon->color.r, 1.0f);
  const float t = platform::Time::unscaledTime();
  // A triangle wave with a 0.5 s period. At t = 0.1, p is 0.4, the wave is 0.4 and green is about
  // 0.369. Reading the time after the updates works because Frames does not advance the clock.
  const float p = std::fmod(t * 4.0f, 2.0f);
  EXPECT_NEAR(icon->color.g, 0.92156863f * std::clamp(1.0f - std::abs(p - 1.0f), 0.0f, 1.0f), 1e-3f);
}

TEST_F(SportyDamageUITest, EngineHeatAtTheThresholdIsCritical) {
  VEXA_DamageMechanics* mechanics = car->DamageMechanics().get();
  // Covers a test vehicle with or without the component, so the heat checks run either way.
  if (mechanics == nullptr) {
    mechanics = GameObject::Create("VEXA_DamageMechanics", &car->transform())->AddComponent<VEXA_DamageMechanics>();
    car->SetDamageMechanics(mechanics);
  }
  EXPECT_FALSE(panel->IsInCriticalState(car));
  mechanics->SetEngineHeat01(0.5f);
  EXPECT_TRUE(panel->IsInCriticalState(car));
  // Heat is still 0.5 here, so the result changes only because a disabled component is
  // disregarded.
  mechanics->SetEnabled(false);
  EXPECT_FALSE(panel->IsInCriticalState(car));
  EXPECT_FALSE(panel->IsInCriticalState(nullptr));
}

TEST_F(SportyDamageUITest, ReplaysPhotoModeAndOpenMenusHideThePanel) {
  GameObject& group = panel->canvasGroup->gameObject();
  auto* menu = panel->gameObject().AddComponent<VEXA_UIManager>();
  GameObject* settings = GameObject::Create("Settings", &panel->transform());
  // A newly created object is active, so the settings page counts as open at once.
  menu->settings = settings;
  Frames(1);
  EXPECT_FALSE(group.activeSelf());
  settings->SetActive(false);
  Frames(1);
  // Each cause is cleared before the next is set, so every hidden result has a single explanation.
  EXPECT_TRUE(group.activeSelf());
  VEXA_PhotoMode::IsActive = true;
  Frames(1);
  EXPECT_FALSE(group.activeSelf());
  VEXA_PhotoMode::IsActive = false;
  ReplayDirectorTestAccess::SetActive(true);
  Frames(1);
  EXPECT_FALSE(group.activeSelf());
  ReplayDirectorTestAccess::SetActive(false);
  scene->activePlayerVehicle = nullptr;
  Frames(1);
  EXPECT_FALSE(group.activeSelf());
}

}  // namespace
