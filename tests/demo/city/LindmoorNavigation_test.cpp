// The city map and fast travel: the map opened and closed with the keyboard
// (the clock, the paused controls, the cursor and the selection), what
// refuses or closes it, tracking a destination, the travel with its
// arrival slots, and a car with a jointed hood towing a trailer with a
// jointed door arriving in one piece.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoTrailer.h"
#include "vexa/demo/city/LindmoorNavigation.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/drivers/mobile/VEXA_UI_MobileLayoutManager.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/input/cursor.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_action_asset.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/event_system.h"
#include "vexa/ui/VEXA_UIManager.h"
#include "tests/demo/city/lindmoor_test_support.h"
#include "tests/support/replay_director_access.h"
#include "tests/support/runtime_fixture.h"

namespace demo_test {
namespace {

using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::Lindmoor::LindmoorNavigation;
using QuorvaneGames::Lindmoor::LindmoorTravelSafety;

// Hands back the recorded list itself and not a copy, because one test empties it between its rows
// through this reference and then counts what was added.
std::vector<std::string>& NavigationMessages() { return LindmoorTestMessages::Lines(); }

// Makes an obstacle or floor without a Rigidbody, so it counts as static. The size goes on the
// collider and the transform keeps its scale, so the box spans center ± size / 2: a 1 m crate
// centered at y = 0.5 stands exactly on the slab.
GameObject* NavigationBox(const char* name, Vector3 center, Vector3 size) {
  GameObject* box = GameObject::Create(name);
  box->transform().SetPosition(center);
  box->AddComponent<platform::BoxCollider>()->SetSize(size);
  return box;
}

class NavigationTest : public platform_test::RuntimeTest {
 protected:
  void SetUp() override {
    // The slab's top is at y = -0.5 + 0.5 = 0, and it reaches 300 m to each side, so the arrival
    // slots at x = 100 and x = 120 and a trailer behind them all have ground below.
    NavigationBox("Slab", {0.0f, -0.5f, 0.0f}, {600.0f, 1.0f, 600.0f});
  }
  // These flags and the time scale are static, so they outlive the test that set them. A failed
  // ASSERT returns before a test's own resets; without this the next test would find the map
  // refused or the clock changed.
  void TearDown() override {
    QuorvaneGames::VEXA_PhotoMode::IsActive = false;
    QuorvaneGames::VEXA_CrashCamera::OwnsTimeNow = false;
    QuorvaneGames::VEXA_UI_MobileLayoutManager::IsAnyEditing = false;
    QuorvaneGames::ReplayDirectorTestAccess::SetActive(false);
    platform::Time::SetTimeScale(1.0f);
  }

  // The demo car as the player, floating still at the pose.
  VEXA_CarController* Player(Vector3 at = {0.0f, 0.6f, 0.0f}, QuorvaneGames::VEXA_DemoCarOptions options = {},
                             const std::string& name = "NavigationCar") {
    return LindmoorTestCar(name, at, options, {}, true);
  }

  // Destination 0 available with the two slots given; 1 a planned area; 2 an empty entry.
  LindmoorNavigation* Navigation(std::vector<Vector3> slots = {{100.0f, 0.6f, 0.0f}, {120.0f, 0.6f, 0.0f}}) {
    // Builds a component whose destinations differ in just what the tests probe, then runs one
    // frame so that it has been through a normal update before a test uses it.
    auto* nav = GameObject::Create("Navigation")->AddComponent<LindmoorNavigation>();
    LindmoorNavigation::Destination test;
    test.number = 7;
    test.title = "Clearance test";
    test.tip = "Travel here with the map.";
    // The entrance lies on the ground and is the point the greeting is measured from, while the
    // arrival slots are car positions, 0.6 m up like the floating car's own start.
    test.entrance = {100.0f, 0.0f, -10.0f};
    test.arrivals = std::move(slots);
    test.heading = 90.0f;
    // Copied after the slots and heading are filled in, so the planned area has everything the
    // first one has. A refusal to travel there can therefore come only from its available flag.
    LindmoorNavigation::Destination planned = test;
    planned.number = 8;
    planned.title = "Cliff edge";
    planned.available = false;
    nav->destinations = {test, planned, {}};
    rt().Frame();
    return nav;
  }

  // As a fixture member it is constructed before SetUp and destroyed after TearDown, and
  // googletest builds a new fixture for each test, so it covers the whole of every test.
  LindmoorTestMessages messages_;
};

TEST_F(NavigationTest, F6PausesTheGameAndF6OrEscapeGivesBackExactlyWhatItTook) {
  VEXA_CarController* car = Player();
  QuorvaneGames::VEXA_InputManager* input = QuorvaneGames::VEXA_InputManager::Instance();
  platform::InputActionAsset& asset = *input->inputActionsInstance;
  // An enabled action in a map outside Vehicle, Camera and Optional. It must stay enabled
  // throughout, which shows that opening the map pauses those three maps and not the whole asset.
  platform::InputAction& other = asset.AddActionMap("Menus").AddAction("Point", platform::InputActionType::Button);
  other.Enable();
  platform::InputAction* throttle = asset.FindAction("Vehicle/Throttle");
  ASSERT_NE(throttle, nullptr);
  platform::InputAction* alreadyOff = asset.FindAction("Vehicle/Brake");
  ASSERT_NE(alreadyOff, nullptr);
  // Switched off before the map opens, so it is the case that tells "enable everything again" from
  // "enable what was paused": closing must leave it off.
  alreadyOff->Disable();
  auto* events = GameObject::Create("EventSystem")->AddComponent<platform::EventSystem>();
  GameObject* button = GameObject::Create("Selected Button");
  events->SetSelectedGameObject(button);
  // Locked and hidden is the opposite of what the open map needs, so both the change on opening
  // and the return on closing can be seen.
  platform::Cursor::SetLockState(platform::CursorLockMode::Locked);
  platform::Cursor::SetVisible(false);
  LindmoorNavigation* nav = Navigation();
  auto& keys = platform::InputSystem::Current().AddDevice<platform::Keyboard>();
  // The press gets a frame of its own to be noticed, and the release another, so that the next tap
  // of the same key counts as a new press. The frames still run while the map holds the time scale
  // at 0.
  auto tap = [&](platform::Key key) {
    platform::InputSystem::Current().Press(keys[key]);
    rt().Frame();
    platform::InputSystem::Current().Release(keys[key]);
    rt().Frame();
  };

  // Both rounds open with F6 and differ in the closing key. The second round also shows that the
  // first one restored enough state for the map to be opened, and everything taken again.
  for (platform::Key closer : {platform::Key::F6, platform::Key::Escape}) {
    SCOPED_TRACE(closer == platform::Key::F6 ? "F6" : "Escape");
    tap(platform::Key::F6);
    ASSERT_TRUE(nav->IsOpen());
    EXPECT_EQ(platform::Time::timeScale(), 0.0f);
    EXPECT_EQ(platform::Cursor::lockState(), platform::CursorLockMode::None);
    EXPECT_TRUE(platform::Cursor::visible());
    EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
    for (const char* map : {"Vehicle", "Camera", "Optional"})
      for (const auto& action : asset.FindActionMap(map)->actions()) EXPECT_FALSE(action->enabled()) << action->ToString();
    EXPECT_TRUE(other.enabled());
    // The map's own two actions have to survive the pause, otherwise no key could close the map
    // again.
    EXPECT_TRUE(nav->toggleAction()->enabled());
    EXPECT_TRUE(nav->closeAction()->enabled());
    // The paused list holds only actions that were enabled at the time of opening. Closing enables
    // what is on the list, so an entry for this action would wrongly switch it on.
    EXPECT_EQ(std::count(nav->pausedActions().begin(), nav->pausedActions().end(), alreadyOff), 0);

    tap(closer);
    ASSERT_FALSE(nav->IsOpen());
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
    EXPECT_TRUE(throttle->enabled());
    EXPECT_FALSE(alreadyOff->enabled());
    EXPECT_TRUE(other.enabled());
    EXPECT_EQ(platform::Cursor::lockState(), platform::CursorLockMode::Locked);
    EXPECT_FALSE(platform::Cursor::visible());
    EXPECT_EQ(events->currentSelectedGameObject(), button);
  }
  // The comparison is exact: two rounds of opening and closing must not move the car at all.
  EXPECT_EQ(car->transform().position(), Vector3(0.0f, 0.6f, 0.0f));
}

// Who else may hold the clock when the map closes, and what closes the map.
TEST_F(NavigationTest, ClosingLeavesAClockOthersTookAndEveryCloserCloses) {
  Player();
  LindmoorNavigation* nav = Navigation();
  // What happens while the map is open, and the time scale expected once it has closed.
  struct ClockRow {
    const char* name;
    std::function<void()> meanwhile;
    float scale;  // after closing
  };
  // Closing sets the scale back to 1 only if it is still the map's own 0 and nobody else needs the
  // clock stopped. A scale of 0.5 set meanwhile is kept, and with photo mode or a replay active
  // the 0 stays for them.
  const ClockRow clocks[] = {
      {"nobody", [] {}, 1.0f},
      {"another owner set 0.5", [] { platform::Time::SetTimeScale(0.5f); }, 0.5f},
      {"photo mode", [] { QuorvaneGames::VEXA_PhotoMode::IsActive = true; }, 0.0f},
      {"a replay", [] { QuorvaneGames::ReplayDirectorTestAccess::SetActive(true); }, 0.0f},
  };
  for (const ClockRow& row : clocks) {
    SCOPED_TRACE(row.name);
    nav->OpenMap();
    ASSERT_TRUE(nav->IsOpen());
    row.meanwhile();
    nav->CloseMap();
    EXPECT_EQ(platform::Time::timeScale(), row.scale);
    // Undone for every row, because an active photo mode or replay would refuse the next OpenMap,
    // and a scale left at 0 or 0.5 would carry over into the next row.
    QuorvaneGames::VEXA_PhotoMode::IsActive = false;
    QuorvaneGames::ReplayDirectorTestAccess::SetActive(false);
    platform::Time::SetTimeScale(1.0f);
  }

  // Ways the map closes without CloseMap being called. Each has to give the clock back as well, so
  // the loop checks the scale after every one.
  const std::pair<const char*, std::function<void()>> closers[] = {
      {"another clock owner", [] { QuorvaneGames::VEXA_Events::BeforeSceneTimeOverride.Invoke(); }},
      {"focus lost", [] { platform::Application::RaiseFocus(false); }},
      {"disabled", [nav] { nav->SetEnabled(false); }},
  };
  for (const auto& [name, close] : closers) {
    SCOPED_TRACE(name);
    nav->OpenMap();
    ASSERT_TRUE(nav->IsOpen());
    close();
    EXPECT_FALSE(nav->IsOpen());
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
    // Both resets run after every row; they change nothing for the rows that touched neither. A
    // component still disabled, or an application without focus, would spoil the next opening.
    nav->SetEnabled(true);
    platform::Application::RaiseFocus(true);
  }
  nav->OpenMap();
  ASSERT_TRUE(nav->IsOpen());
  platform::InputAction* toggle = nav->toggleAction();
  ASSERT_NE(toggle, nullptr);
  // Destroyed while the map is open: the clock must be released on destruction too, or the game
  // would stay frozen with nothing left to close.
  rt().DestroyImmediate(nav);
  EXPECT_EQ(platform::Time::timeScale(), 1.0f);
  QuorvaneGames::VEXA_Events::BeforeSceneTimeOverride.Invoke();  // nothing subscribed is left behind
}

TEST_F(NavigationTest, OpeningIsRefusedWhileAnythingElseOwnsTheScreenOrThePlayerCannotDrive) {
  auto* dashboard = GameObject::Create("Dashboard")->AddComponent<QuorvaneGames::VEXA_UIManager>();
  GameObject* settings = GameObject::Create("Settings");
  GameObject* customization = GameObject::Create("Customization");
  // Both pages start inactive, since an active one is itself a reason to refuse and would hide the
  // effect of the other rows.
  settings->SetActive(false);
  customization->SetActive(false);
  dashboard->settings = platform::Ref<GameObject>(settings);
  dashboard->customization = platform::Ref<GameObject>(customization);
  VEXA_CarController* car = Player();
  LindmoorNavigation* nav = Navigation();
  // A condition and its undoing. The map must be refused after set and open after reset, which
  // proves that this condition alone was the cause and that no earlier row left anything behind.
  struct Row {
    const char* name;
    std::function<void()> set, reset;
  };
  // A copy, because the first row clears the component's list and needs the full one to put back.
  std::vector<LindmoorNavigation::Destination> kept = nav->destinations;
  const Row rows[] = {
      {"no destinations", [&] { nav->destinations.clear(); }, [&] { nav->destinations = kept; }},
      {"no player", [] { QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle = {}; },
       [car] { QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle = platform::Ref<VEXA_CarController>(car); }},
      {"a disabled player", [car] { car->SetEnabled(false); }, [car] { car->SetEnabled(true); }},
      {"a kinematic player", [car] { car->Rigid()->SetIsKinematic(true); }, [car] { car->Rigid()->SetIsKinematic(false); }},
      {"a player not controllable", [car] { car->SetCanControl(false); }, [car] { car->SetCanControl(true); }},
      {"photo mode", [] { QuorvaneGames::VEXA_PhotoMode::IsActive = true; },
       [] { QuorvaneGames::VEXA_PhotoMode::IsActive = false; }},
      {"a replay", [] { QuorvaneGames::ReplayDirectorTestAccess::SetActive(true); },
       [] { QuorvaneGames::ReplayDirectorTestAccess::SetActive(false); }},
      {"the crash camera's clock", [] { QuorvaneGames::VEXA_CrashCamera::OwnsTimeNow = true; },
       [] { QuorvaneGames::VEXA_CrashCamera::OwnsTimeNow = false; }},
      {"the layout editor", [] { QuorvaneGames::VEXA_UI_MobileLayoutManager::IsAnyEditing = true; },
       [] { QuorvaneGames::VEXA_UI_MobileLayoutManager::IsAnyEditing = false; }},
      {"the settings page", [settings] { settings->SetActive(true); }, [settings] { settings->SetActive(false); }},
      {"the customization page", [customization] { customization->SetActive(true); },
       [customization] { customization->SetActive(false); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.set();
    nav->OpenMap();
    EXPECT_FALSE(nav->IsOpen());
    // A refused opening must have no side effects: the check for a reason has to come before the
    // clock is stopped.
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
    row.reset();
    nav->OpenMap();
    EXPECT_TRUE(nav->IsOpen());
    nav->CloseMap();
  }

  // Another player vehicle while the map is open closes it in the next frame.
  nav->OpenMap();
  ASSERT_TRUE(nav->IsOpen());
  // Creating this car also makes it the active player vehicle, as the last check of the test
  // confirms. The map was opened for the first car, so it must notice the change by itself;
  // nothing here calls CloseMap.
  VEXA_CarController* second = Player({30.0f, 0.6f, 0.0f}, {}, "NavigationSecondCar");
  rt().Frame();
  EXPECT_FALSE(nav->IsOpen());
  EXPECT_EQ(QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get(), second);
}

TEST_F(NavigationTest, TravelTakesTheFirstClearSlotOrGivesTheReason) {
  VEXA_CarController* car = Player();
  LindmoorNavigation* nav = Navigation();
  std::string reason;
  // Index 1 is the planned area, 2 the empty entry, and -1 and 3 lie on either side of the valid
  // range 0 to 2. All four give the same reason, so a caller needs no range check of its own.
  for (int index : {1, -1, 2, 3}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(nav->TryTravel(index, reason));
    EXPECT_EQ(reason, LindmoorNavigation::kNotAvailable);
  }
  // The destination is a good one this time, so the reason has to speak of the player's state
  // instead of the destination.
  QuorvaneGames::VEXA_PhotoMode::IsActive = true;
  EXPECT_FALSE(nav->TryTravel(0, reason));
  EXPECT_EQ(reason, LindmoorNavigation::kReturnToVehicle);
  QuorvaneGames::VEXA_PhotoMode::IsActive = false;

  // Every slot blocked: the last slot's reason, and nothing moves.
  GameObject* first = NavigationBox("Crate", {100.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f});
  GameObject* second = NavigationBox("Crate", {120.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f});
  EXPECT_FALSE(nav->TryTravel(0, reason));
  EXPECT_EQ(reason, LindmoorTravelSafety::kBlocked);
  EXPECT_EQ(car->transform().position(), Vector3(0.0f, 0.6f, 0.0f));
  // A refused travel neither counts nor shows a message; the caller learns of it through the
  // return value and the reason only.
  EXPECT_EQ(nav->TravelCount(), 0);
  EXPECT_TRUE(NavigationMessages().empty());

  // The second slot clear: the car lands there, turned to the heading, at rest.
  rt().DestroyImmediate(second);
  // Tracking, an open map and a speed of 5 m/s are set up first so that the checks below can see
  // the travel clear all three. The first crate still stands, so slot 0 has to be passed over.
  nav->SetDestination(0);
  ASSERT_EQ(nav->TrackedIndex(), 0);
  nav->OpenMap();
  car->Rigid()->SetVelocity({5.0f, 0.0f, 0.0f});
  ASSERT_TRUE(nav->TryTravel(0, reason)) << reason;
  // The string still held kBlocked from the failed attempt, so success has to clear it actively.
  EXPECT_TRUE(reason.empty());
  EXPECT_TRUE(Vector3::Distance(car->transform().position(), {120.0f, 0.6f, 0.0f}) < 1e-4f);
  EXPECT_TRUE(Quaternion::Angle(car->transform().rotation(), Quaternion::Euler(0.0f, 90.0f, 0.0f)) < 0.01f);
  EXPECT_EQ(car->Rigid()->velocity(), Vector3::zero());
  EXPECT_EQ(nav->TravelCount(), 1);
  EXPECT_EQ(nav->TrackedIndex(), -1);
  EXPECT_FALSE(nav->IsOpen());
  // Exactly one message, although the destination was also being tracked. The slot is about 22.4 m
  // from the entrance at (100, 0, -10), so the message comes from the travel and not from coming
  // close to the entrance.
  ASSERT_EQ(NavigationMessages().size(), 1u);
  EXPECT_EQ(NavigationMessages()[0], "Clearance test \u2014 Travel here with the map.");
  rt().DestroyImmediate(first);
}

TEST_F(NavigationTest, ATrackedDestinationGreetsOnArrivalOnlyAtItsLevel) {
  VEXA_CarController* car = Player();
  LindmoorNavigation* nav = Navigation();
  nav->SetDestination(1);  // planned: nothing changes
  EXPECT_EQ(nav->TrackedIndex(), -1);
  nav->SetDestination(0);
  ASSERT_EQ(nav->TrackedIndex(), 0);
  const Vector3 entrance = nav->destinations[0].entrance;
  struct Row {
    Vector3 offset;
    bool greeted;
  };
  // The offsets bracket the limits: 11 m across and 3 m up greets, the same 11 m across but 5 m up
  // does not, nor does 12.5 m across on the level. The greeted row must come last, because a
  // greeting ends the tracking the other rows need.
  const Row rows[] = {{{0.0f, 5.0f, 11.0f}, false}, {{12.5f, 0.0f, 0.0f}, false}, {{11.0f, 3.0f, 0.0f}, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.offset.x << ", " << row.offset.y << ", " << row.offset.z);
    // Emptied for every row, so the count below belongs to this position alone.
    NavigationMessages().clear();
    car->transform().SetPosition(entrance + row.offset);
    rt().Frame();
    rt().Frame();
    EXPECT_EQ(NavigationMessages().size(), row.greeted ? 1u : 0u);
    EXPECT_EQ(nav->TrackedIndex(), row.greeted ? -1 : 0);
  }

  struct MapRow {
    Vector3 world;
    platform::Vector2 map;
  };
  // The order is least x, least z, greatest x, greatest z. For (50, 100) this gives (50 + 700) /
  // 1500 = 0.5 and (100 + 450) / 1100 = 0.5.
  const platform::Vector4 bounds{-700.0f, -450.0f, 800.0f, 650.0f};
  // Points outside the bounds are clamped to the map's edge, so x = -900 gives 0 and z = 900 gives
  // 1. The height plays no part, as the 3 in the last row shows.
  const MapRow points[] = {{{50.0f, 0.0f, 100.0f}, {0.5f, 0.5f}},
                           {{-900.0f, 0.0f, 900.0f}, {0.0f, 1.0f}},
                           {{900.0f, 3.0f, -900.0f}, {1.0f, 0.0f}}};
  for (const MapRow& row : points) EXPECT_EQ(LindmoorNavigation::MapPoint(row.world, bounds), row.map);
  // Bounds without width: x runs from 1 to 1, and the answer is 0 instead of a division by zero.
  // The other axis is still worked out normally, 5 / 10 = 0.5.
  EXPECT_EQ(LindmoorNavigation::MapPoint({5.0f, 0.0f, 5.0f}, {1.0f, 0.0f, 1.0f, 10.0f}), platform::Vector2(0.0f, 0.5f));
}

// A car with its jointed hood towing a trailer with a jointed door: all of
// it arrives in the same relative poses, at rest, and each moved body's
// interpolation is back one physics step later.
TEST_F(NavigationTest, TheHitchedTrailerAndEveryJointedPartTravelAlong) {
  QuorvaneGames::VEXA_DemoCarOptions options;
  options.hood = true;
  VEXA_CarController* car = Player({0.0f, 0.6f, 0.0f}, options);
  QuorvaneGames::VEXA_TrailerController* trailer = LindmoorTestTrailer(*car, "NavigationTrailer", [](GameObject& root) {
    GameObject* door = GameObject::Create("Door", &root.transform());
    door->transform().SetLocalPosition({0.0f, 1.0f, -2.0f});
    door->AddComponent<platform::BoxCollider>()->SetSize({1.6f, 1.6f, 0.05f});
    auto* body = door->AddComponent<platform::Rigidbody>();
    // Without gravity the door does not sag on its joint, so its place relative to the car is the
    // same when it is measured and when the travel starts.
    body->SetUseGravity(false);
    // Differs on purpose from the Extrapolate given to the hood below, so restoring one fixed mode
    // to every body would fail for one of the two.
    body->SetInterpolation(platform::RigidbodyInterpolation::Interpolate);
    door->AddComponent<platform::ConfigurableJoint>()->SetConnectedBody(root.GetComponent<platform::Rigidbody>());
  });
  ASSERT_NE(trailer, nullptr);
  ASSERT_EQ(car->ConnectedTrailer(), trailer);
  platform::Rigidbody* hood = nullptr;
  // The hood is found as a body under the car that is not the car's own; were there several, the
  // last would be taken.
  for (platform::Rigidbody* body : car->gameObject().GetComponentsInChildren<platform::Rigidbody>())
    if (body != car->Rigid().get()) hood = body;
  ASSERT_NE(hood, nullptr);
  hood->SetInterpolation(platform::RigidbodyInterpolation::Extrapolate);
  platform::Rigidbody* door = trailer->transform().Find("Door")->gameObject().GetComponent<platform::Rigidbody>();
  ASSERT_NE(door, nullptr);

  // Gives a part's place in the car's own space. World positions change by 100 m and a quarter
  // turn, but these values must stay the same if everything moved as one rigid group.
  auto local = [car](const platform::Transform& part) { return car->transform().InverseTransformPoint(part.position()); };
  const Vector3 hoodBefore = local(hood->transform()), trailerBefore = local(trailer->transform()),
                doorBefore = local(door->transform());
  // A single slot, so the travel can only end there or fail with a reason.
  LindmoorNavigation* nav = Navigation({{100.0f, 0.6f, 0.0f}});
  std::string reason;
  ASSERT_TRUE(nav->TryTravel(0, reason)) << reason;
  for (auto [part, before] : {std::pair{&hood->transform(), hoodBefore}, std::pair{&trailer->transform(), trailerBefore},
                              std::pair{&door->transform(), doorBefore}}) {
    SCOPED_TRACE(part->gameObject().name());
    EXPECT_LT(Vector3::Distance(local(*part), before), 1e-3f);
  }
  for (platform::Rigidbody* body : {hood, trailer->Rigid(), door}) {
    EXPECT_EQ(body->velocity(), Vector3::zero());
    EXPECT_EQ(body->angularVelocity(), Vector3::zero());
  }
  // Interpolation is off directly after the travel, so that no moved body is shown sliding between
  // its old place and the new one. The setting it had must be remembered until it is put back.
  EXPECT_EQ(hood->interpolation(), platform::RigidbodyInterpolation::None);
  EXPECT_EQ(door->interpolation(), platform::RigidbodyInterpolation::None);
  // Enough frames for a physics step to pass, after which each body must have its own earlier mode
  // again.
  rt().RunFrames(3);
  EXPECT_EQ(hood->interpolation(), platform::RigidbodyInterpolation::Extrapolate);
  EXPECT_EQ(door->interpolation(), platform::RigidbodyInterpolation::Interpolate);
}

}  // namespace
}  // namespace demo_test
