// The drive-in station opening the customization page, the showroom parking
// a car under its own camera, and the showroom trigger re-arming at 30 m.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_ShowroomCamera.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/log_capture.h"
#include "tests/ui/customization_fixture.h"
#include "vexa/ui/VEXA_CustomizationStation.h"
#include "vexa/ui/VEXA_UIManager.h"

namespace {

using namespace QuorvaneGames;
using customization_test::CustomizationTest;
using platform::GameObject;
using platform::LogKind;
using platform::Vector3;

// Shares the builders for the page, the showroom and the trigger. Each test makes just the objects
// it needs, so leaving one out is how the "not in the scene" cases are set up.
class CustomizationStationTest : public CustomizationTest {
 protected:
  CustomizationStationTest() {
    platform::Screen::SetSize(1280, 720);
    scene = VEXA_SceneManager::Instance();
  }
  // Hands the volume a collider of the car directly, so no test has to drive one into place. The
  // lookup result is dereferenced, so the car must carry a collider.
  static void Enter(platform::Behaviour& volume, VEXA_CarController& car) {
    platform::BehaviourAccess::TriggerEnter(volume, *car.GetComponentInChildren<platform::Collider>());
  }
  // A heads-up canvas with a closed customization page.
  GameObject* Page() {
    GameObject* canvas = GameObject::Create("VEXA UI Canvas");
    canvas->AddComponent<platform::Canvas>();
    auto* ui = canvas->AddComponent<VEXA_UIManager>();
    GameObject* page = GameObject::Create("Customization", &canvas->transform());
    // Closed from the start, so an opening shows as activeSelf going from false to true.
    page->SetActive(false);
    ui->customization = page;
    return page;
  }
  // The showroom with both cameras, its canvas and, when `spot`, a display spot.
  VEXA_CustomizationDemo* Showroom(bool spot) {
    auto* showroom = GameObject::Create("Showroom")->AddComponent<VEXA_CustomizationDemo>();
    showroom->VEXOCamera = GameObject::Create("PlayerCamera")->AddComponent<VEXA_Camera>();
    GameObject* orbit = GameObject::Create("ShowroomCamera");
    // The orbit camera and the canvas start inactive while the player camera stays active. Opening
    // the showroom must flip all three, and closing must flip them back.
    orbit->SetActive(false);
    showroom->showroomCamera = orbit->AddComponent<VEXA_ShowroomCamera>();
    showroom->modificationCanvas = GameObject::Create("ShowroomCanvas");
    showroom->modificationCanvas->SetActive(false);
    // Without a spot, location stays unset. The parking test measures the car against this same
    // point, (50, 0.5, 50), so the two must change together.
    if (spot) {
      showroom->location = &GameObject::Create("Spot")->transform();
      showroom->location->SetPosition({50.0f, 0.5f, 50.0f});
    }
    return showroom;
  }
  VEXA_CustomizationTrigger* Trigger() {
    auto* trigger = GameObject::Create("Trigger")->AddComponent<VEXA_CustomizationTrigger>();
    // The zone is a child of its own, so hiding it leaves the trigger object active to watch the
    // distance and show it again.
    trigger->trigger = GameObject::Create("Zone", &trigger->transform());
    return trigger;
  }

  VEXA_SceneManager* scene;
};

TEST_F(CustomizationStationTest, OnlyThePlayersCarWithACustomizerOpensThePageAndAnOpenPageStaysOpen) {
  Register();
  // Both customizable cars are spawned before "PlainCar" is registered; the Spawn after that
  // registration supplies the one without a customizer. Keep this order.
  VEXA_CarController* player = Spawn();
  VEXA_CarController* other = Spawn();
  vehicle_test::TestVehicleOptions plain;
  plain.customization = false;
  Register({}, plain, "PlainCar");
  VEXA_CarController* uncustomizable = Spawn();
  GameObject* page = Page();
  auto* station = GameObject::Create("Station")->AddComponent<VEXA_CustomizationStation>();

  scene->activePlayerVehicle = player;
  Enter(*station, *other);  // not the player's
  EXPECT_FALSE(page->activeSelf());
  // Making this car the player's leaves the missing customizer as the one reason for the page to
  // stay closed.
  scene->activePlayerVehicle = uncustomizable;
  Enter(*station, *uncustomizable);  // the player's, without a customizer
  EXPECT_FALSE(page->activeSelf());
  scene->activePlayerVehicle = player;
  Enter(*station, *player);
  EXPECT_TRUE(page->activeSelf());
  // A second entry must not act as a toggle and close the page.
  Enter(*station, *player);
  EXPECT_TRUE(page->activeSelf());
}

TEST_F(CustomizationStationTest, WithoutAHeadsUpCanvasTheStationOnlyLogs) {
  Register();
  VEXA_CarController* player = Spawn();
  scene->activePlayerVehicle = player;
  auto* station = GameObject::Create("Station")->AddComponent<VEXA_CustomizationStation>();
  // Created after the set-up, so the counts below cover what Enter logs.
  platform_test::LogCapture log;
  Enter(*station, *player);
  EXPECT_EQ(log.Count(LogKind::Error, "VEXA_UIManager couldn't be found in the scene."), 1u);
  // Together with the line above this proves the expected error is the sole one, not just one
  // among several.
  EXPECT_EQ(log.Count(LogKind::Error), 1u);
  EXPECT_EQ(log.Count(LogKind::Warning), 0u);
}

TEST_F(CustomizationStationTest, AnyCustomizableCarEnteringTheTriggerIsParkedInTheShowroomUntilClosed) {
  Register();
  VEXA_CarController* player = Spawn();
  VEXA_CarController* ai = Spawn();
  // The player's car is deliberately not the one that enters: unlike the station, the trigger
  // accepts a car that is not the active player vehicle.
  scene->activePlayerVehicle = player;
  VEXA_CustomizationDemo* showroom = Showroom(true);
  VEXA_CustomizationTrigger* trigger = Trigger();
  // Gives the car motion to lose, so the speed check after parking means something.
  ai->Rigid()->SetVelocity({0.0f, 0.0f, 12.0f});

  Enter(*trigger, *ai);
  EXPECT_EQ(showroom->vehicle.get(), ai);
  EXPECT_FALSE(showroom->VEXOCamera->gameObject().activeSelf());
  EXPECT_TRUE(showroom->showroomCamera->gameObject().activeSelf());
  EXPECT_TRUE(showroom->modificationCanvas->activeSelf());
  EXPECT_FALSE(trigger->trigger->activeSelf());
  EXPECT_FALSE(ai->canControl);
  EXPECT_TRUE(player->canControl);
  // The car is measured after a frame has run, hence the slack of 0.5 m and 1 m/s instead of exact
  // equality.
  rt().Frame();
  EXPECT_LT((ai->transform().position() - Vector3(50.0f, 0.5f, 50.0f)).magnitude(), 0.5f);
  EXPECT_LT(ai->Rigid()->velocity().magnitude(), 1.0f);  // the 12 m/s are gone

  showroom->DisableCustomization();
  EXPECT_TRUE(showroom->VEXOCamera->gameObject().activeSelf());
  EXPECT_FALSE(showroom->showroomCamera->gameObject().activeSelf());
  EXPECT_FALSE(showroom->modificationCanvas->activeSelf());
  EXPECT_TRUE(ai->canControl);
  // The showroom lets go of the car on closing, besides giving back its control.
  EXPECT_FALSE(showroom->vehicle);
}

TEST_F(CustomizationStationTest, WithoutADisplaySpotTheCarStaysButLosesControl) {
  Register();
  VEXA_CarController* car = Spawn();
  // The result is not kept or passed on: the trigger finds the showroom in the scene by itself.
  Showroom(false);
  const Vector3 where = car->transform().position();
  Enter(*Trigger(), *car);
  // Exact equality works because no frame runs between reading the position and this check.
  EXPECT_EQ(car->transform().position(), where);
  EXPECT_FALSE(car->canControl);
}

TEST_F(CustomizationStationTest, WithoutAShowroomTheTriggerOnlyLogs) {
  Register();
  VEXA_CarController* car = Spawn();
  VEXA_CustomizationTrigger* trigger = Trigger();
  platform_test::LogCapture log;
  Enter(*trigger, *car);
  EXPECT_EQ(log.Count(LogKind::Error, "VEXA_CustomizationDemo couldn't be found in the scene."), 1u);
  // A failed opening must leave no half-done state: the zone stays visible and the driver keeps
  // control.
  EXPECT_TRUE(trigger->trigger->activeSelf());
  EXPECT_TRUE(car->canControl);
}

TEST_F(CustomizationStationTest, TheZoneShowsAgainOnlyOnceTheCarIsThirtyMetresAway) {
  Register();
  VEXA_CarController* car = Spawn();
  VEXA_CustomizationDemo* showroom = Showroom(false);
  VEXA_CustomizationTrigger* trigger = Trigger();
  Enter(*trigger, *car);
  // The first pass closes the showroom, the second leaves it open after the Enter that ends the
  // first. Both must behave alike, which shows that distance alone brings the zone back.
  for (const bool closed : {true, false}) {
    if (closed) showroom->DisableCustomization();
    // Kinematic, so gravity cannot shift the car during the frame and blur the 0.1 m between the
    // two distances.
    car->Rigid()->SetIsKinematic(true);
    car->transform().SetPosition(trigger->transform().position() + Vector3(0.0f, 0.0f, 29.9f));
    rt().Frame();
    EXPECT_FALSE(trigger->trigger->activeSelf()) << closed;
    // The limit is inclusive: 29.9 m keeps the zone hidden, exactly 30 m shows it.
    car->transform().SetPosition(trigger->transform().position() + Vector3(0.0f, 0.0f, 30.0f));
    rt().Frame();
    EXPECT_TRUE(trigger->trigger->activeSelf()) << closed;
    // Back at the trigger before entering again; otherwise the car would still be 30 m away, where
    // the zone shows.
    car->transform().SetPosition(trigger->transform().position());
    Enter(*trigger, *car);  // armed again: the showroom opens once more
    EXPECT_FALSE(trigger->trigger->activeSelf()) << closed;
  }
}

}  // namespace
