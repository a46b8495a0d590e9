// The vehicle selection scene's three parts over a registry of three test
// cars on a display spot: the stored choice and stepping through the cars,
// the locked menu during the warm-up and its progress panel, selecting and
// giving back a car, and the orbiting camera on game time.
#include <gtest/gtest.h>

#include <string>

#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_CameraCarSelection.h"
#include "vexa/demo/VEXA_CarSelectionExample.h"
#include "vexa/demo/VEXA_UI_VehicleSelectionLoading.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/graphics.h"
#include "tests/core/vehicle_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Vector3;
using Selection = VEXA_CarSelectionExample;

// Builds a small selection scene around three copies of one test car and drives it step by step,
// reading the result from the selection, the player vehicle, the stored preference and the camera.
// The constructor registers the car and writes the vehicle list, which has to exist before Open()
// loads it; Open() then wires the camera rig and the selection while they are inactive and wakes
// them. A stored choice must be written before Open(), because the selection picks it up as it
// starts. Completions are counted in a static member, reset for each test.
class CarSelectionTest : public core_test::VehicleTest {
 protected:
  CarSelectionTest() {
    vehicle_test::TestVehicleOptions options;
    options.audio = false;
    options.particles = false;
    vehicle_test::RegisterTestVehicle("SelectionCar", options);
    // The same name three times gives three separate instances, so the tests tell the cars apart
    // by index only.
    WriteAsset("VEXA_DemoVehicles", R"({"type": "QuorvaneGames.VEXA_DemoVehicles", "fields": {"vehicles": )"
                                    R"(["SelectionCar", "SelectionCar", "SelectionCar"]}})");
    completed = 0;
  }

  // Ground, the scene manager, the player camera with the orbit, the display
  // spot and the selection (configured by `setUp` before it starts).
  Selection* Open(void (*setUp)(Selection&) = nullptr) {
    EXPECT_NE(VEXA_DemoVehicles::Instance(), nullptr);
    GameObject* ground = GameObject::Create("Ground");
    // The box is 1 m thick and centred at -0.5, which puts its top face at y = 0, 0.6 m below the
    // display spot.
    ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<platform::BoxCollider>()->SetSize({200.0f, 1.0f, 200.0f});
    GameObject::Create("VEXA_SceneManager")->AddComponent<VEXA_SceneManager>();
    spot_ = GameObject::Create("Spot");
    spot_->transform().SetPositionAndRotation({10.0f, 0.6f, 5.0f}, platform::Quaternion::Euler(0.0f, 40.0f, 0.0f));
    GameObject* rig = GameObject::Create("Player Camera");
    GameObject::Create("Render Camera", &rig->transform())->AddComponent<platform::Camera>();
    // The rig stays inactive while its components are added, so the orbit has its target and its
    // disabled state before anything on it runs.
    rig->SetActive(false);
    camera_ = rig->AddComponent<VEXA_Camera>();
    orbit_ = rig->AddComponent<VEXA_CameraCarSelection>();
    orbit_->target = platform::Ref<platform::Transform>(&spot_->transform());
    // Starting disabled makes the selection responsible for turning the orbit on, which the later
    // checks on the orbit rely on.
    orbit_->SetEnabled(false);
    rig->SetActive(true);
    GameObject* holder = GameObject::Create("Selection");
    // Held inactive so that the references, the completion handler and the changes from setUp are
    // all in place before the selection starts; a handler added later could miss the event.
    holder->SetActive(false);
    auto* selection = holder->AddComponent<Selection>();
    selection->spawnPosition = platform::Ref<platform::Transform>(&spot_->transform());
    selection->VEXOCamera = platform::Ref<VEXA_Camera>(camera_);
    selection->onWarmUpCompleted.Subscribe(&CountCompleted);
    if (setUp != nullptr) setUp(*selection);
    holder->SetActive(true);
    Steps(1);
    return selection;
  }
  // Steps until the warm-up has ended (bounded).
  void FinishWarmUp(const Selection& selection) {
    // The bound turns a warm-up that never ends into a failure instead of a hang. At 50 steps per
    // second it allows 40 s of game time.
    for (int i = 0; i < 2000 && selection.IsWarmingUp(); ++i) Steps(1);
    ASSERT_FALSE(selection.IsWarmingUp());
  }
  // The index of the one active car, -1 when none or several are.
  static int Shown(const Selection& selection) {
    int shown = -1;
    for (std::size_t i = 0; i < selection.spawnedVehicles.size(); ++i)
      if (selection.spawnedVehicles[i]->gameObject().activeSelf()) {
        // Giving up at the second active car makes two cars shown at once fail a comparison with
        // any valid index.
        if (shown >= 0) return -1;
        shown = static_cast<int>(i);
      }
    return shown;
  }
  static VEXA_CarController* Player() { return VEXA_SceneManager::Instance()->activePlayerVehicle.get(); }
  static void CountCompleted() { ++completed; }
  static void NoWarmUp(Selection& s) { s.warmUpAllVehicles = false; }
  void CheckLockedDuringWarmUp(bool withGroup);

  static inline int completed = 0;
  GameObject* spot_ = nullptr;
  VEXA_Camera* camera_ = nullptr;
  VEXA_CameraCarSelection* orbit_ = nullptr;
};

TEST_F(CarSelectionTest, TheStoredChoiceIsClampedIntoTheListAndSteppingWraps) {
  struct Stored {
    int value, shown;
  };
  // With three cars the valid range is 0 to 2, so 9 becomes 2, -4 becomes 0 and 1 stays as it is.
  const Stored table[] = {{9, 2}, {-4, 0}, {1, 1}};
  for (const Stored& stored : table) {
    platform::Prefs::SetInt(Selection::kSelectedVehicleKey, stored.value);
    EXPECT_EQ(Selection::StoredVehicleIndex(3), stored.shown) << stored.value;
  }
  // Text under the key cannot be read as an index and falls back to 0. An empty list also gives 0,
  // not -1.
  platform::Prefs::SetString(Selection::kSelectedVehicleKey, "two");
  EXPECT_EQ(Selection::StoredVehicleIndex(3), 0);
  EXPECT_EQ(Selection::StoredVehicleIndex(0), 0);

  // Written again because the text above replaced the number. The scene opens on car 2, the next
  // step wraps to 0 and the one back wraps to 2.
  platform::Prefs::SetInt(Selection::kSelectedVehicleKey, 9);
  Selection* selection = Open(&NoWarmUp);
  ASSERT_EQ(selection->spawnedVehicles.size(), 3u);
  EXPECT_EQ(selection->selectedIndex, 2);
  EXPECT_EQ(Shown(*selection), 2);
  selection->NextVehicle();
  EXPECT_EQ(Shown(*selection), 0);
  selection->PreviousVehicle();
  EXPECT_EQ(Shown(*selection), 2);
}

// Opens the scene with the warm-up on (and a menu group when asked) and
// checks the menu stays locked and the choices do nothing until it ends.
void CarSelectionTest::CheckLockedDuringWarmUp(bool withGroup) {
  // Open() takes a plain function pointer, so the lambda cannot capture; a static variable is how
  // the group reaches it. It is assigned on every call because it outlives the test that set it.
  static platform::CanvasGroup* group = nullptr;
  group = withGroup ? GameObject::Create("Menu")->AddComponent<platform::CanvasGroup>() : nullptr;
  Selection* selection = Open([](Selection& s) {
    s.menuCanvasGroup = platform::Ref<platform::CanvasGroup>(group);
    s.warmUpTimeoutPerVehicle = 1.0f;  // a solver that cannot finish holds the pass 1 s at most
  });
  ASSERT_TRUE(selection->IsWarmingUp());
  if (group != nullptr) {
    EXPECT_FALSE(group->interactable);
    EXPECT_FALSE(group->blocksRaycasts);
  }
  const int before = selection->selectedIndex;
  selection->NextVehicle();
  selection->PreviousVehicle();
  selection->SelectVehicle();
  EXPECT_EQ(selection->selectedIndex, before);
  // SelectVehicle() would have made a car the player vehicle if the lock had let it through.
  EXPECT_EQ(Player(), nullptr);
  FinishWarmUp(*selection);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Shown(*selection), before);
  if (group != nullptr) {
    EXPECT_TRUE(group->interactable);
    EXPECT_TRUE(group->blocksRaycasts);
  }
}

// With no group to block the input, the refusal has to come from the selection's own methods.
TEST_F(CarSelectionTest, DuringTheWarmUpTheChoicesDoNothingWithoutAMenuGroup) { CheckLockedDuringWarmUp(false); }

TEST_F(CarSelectionTest, DuringTheWarmUpTheMenuGroupIsLockedAndTheChoicesDoNothing) { CheckLockedDuringWarmUp(true); }

TEST_F(CarSelectionTest, TheProgressPanelShowsTheRoundedPercentageWhileWarmingUp) {
  // No real warm-up runs here; the test sets the flag and the counters by hand to get exact
  // fractions.
  Selection* selection = Open(&NoWarmUp);
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->SetActive(false);
  auto* loading = canvas->AddComponent<VEXA_UI_VehicleSelectionLoading>();
  GameObject* panel = GameObject::Create("Panel", &canvas->transform());
  loading->loadingPanel = platform::Ref<GameObject>(panel);
  auto* fill = GameObject::Create("Fill", &panel->transform())->AddComponent<platform::Image>();
  auto* label = GameObject::Create("Label", &panel->transform())->AddComponent<platform::Text>();
  loading->progressFill = platform::Ref<platform::Image>(fill);
  loading->progressLabel = platform::Ref<platform::Text>(label);
  canvas->SetActive(true);
  Steps(1);
  EXPECT_TRUE(loading->subscribed);
  EXPECT_EQ(loading->carSelection.get(), selection);  // found in the scene
  EXPECT_FALSE(panel->activeSelf());                   // no warm-up ran: the panel stays hidden
  EXPECT_EQ(completed, 0);
  struct Progress {
    int done, total;
    const char* label;
  };
  // Halves round to the even number: 5 / 8 is 62.5 and shows 62, while 7 / 8 is 87.5 and shows 88.
  // A total of 0 counts as finished and shows 100, with no division by zero.
  const Progress table[] = {{5, 8, "Preparing vehicles...  62%"}, {7, 8, "Preparing vehicles...  88%"},
                            {1, 3, "Preparing vehicles...  33%"}, {0, 0, "Preparing vehicles...  100%"}};
  selection->warmingUp = true;
  for (const Progress& p : table) {
    selection->warmUpDone = p.done;
    selection->warmUpTotal = p.total;
    Steps(1);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(label->text, p.label);
    // The bar is held to the progress value itself, not to the rounded percentage in the label.
    EXPECT_FLOAT_EQ(fill->fillAmount, selection->WarmUpProgress());
  }
  selection->warmingUp = false;
  Steps(1);
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(CarSelectionTest, WithoutTheWarmUpTheFirstCarShowsAtOnceAndNoCompletionIsRaised) {
  Selection* selection = Open(&NoWarmUp);
  EXPECT_FALSE(selection->IsWarmingUp());
  EXPECT_EQ(Shown(*selection), 0);
  // The extra steps give a late completion event time to show up before the count is read.
  Steps(20);
  EXPECT_EQ(completed, 0);
}

TEST_F(CarSelectionTest, APanelWithoutASelectionWarnsAndStaysHidden) {
  // Capturing starts before the canvas wakes, or the warning could be missed. Two steps and a
  // count of one show that it is not repeated on each step.
  platform_test::LogCapture log;
  GameObject* canvas = GameObject::Create("Loading Canvas");
  canvas->SetActive(false);
  auto* loading = canvas->AddComponent<VEXA_UI_VehicleSelectionLoading>();
  GameObject* panel = GameObject::Create("Panel", &canvas->transform());
  loading->loadingPanel = platform::Ref<GameObject>(panel);
  canvas->SetActive(true);
  Steps(2);
  EXPECT_EQ(log.Count(platform::LogKind::Warning,
                      "VEXA_UI_VehicleSelectionLoading on 'Loading Canvas' found no VEXA_CarSelectionExample in the "
                      "scene. The loading panel will stay hidden."),
            1u);
  EXPECT_FALSE(loading->subscribed);
  EXPECT_TRUE(panel->activeSelf());  // left as authored: nothing drives it
}

TEST_F(CarSelectionTest, SelectingHandsTheCarOverAndGivingItBackPutsItOnTheSpotAtRest) {
  platform::SceneManager::RegisterScene("SelectionNext", "Scenes/SelectionNext",
                                        [](platform::Scene&) { GameObject::Create("Next"); });
  platform::Prefs::SetInt(Selection::kSelectedVehicleKey, 0);
  Selection* selection = Open(&NoWarmUp);
  EXPECT_TRUE(orbit_->isActiveAndEnabled());
  selection->NextVehicle();
  // The next scene is not set until the end of the test, so the handover can be inspected with
  // this scene still open.
  selection->SelectVehicle();
  VEXA_CarController* car = selection->spawnedVehicles[1].get();
  EXPECT_EQ(Player(), car);
  EXPECT_TRUE(car->canControl);
  EXPECT_EQ(platform::Prefs::GetInt(Selection::kSelectedVehicleKey, -1), 1);
  EXPECT_FALSE(orbit_->enabled());
  EXPECT_EQ(camera_->cameraMode, VEXA_Camera::CameraMode::TPS);

  // Gives the car speed to carry it off the spot, so that the return below has both a position and
  // a velocity to reset.
  car->Rigid()->SetVelocity({6.0f, 0.0f, 3.0f});
  Steps(30);
  EXPECT_TRUE(car->engineRunning);  // the engine takes its steps to start
  selection->DeSelectVehicle();
  EXPECT_EQ(Player(), nullptr);
  // Read with no step in between: the car has to be back on the spot and at rest as soon as
  // DeSelectVehicle() returns. The engine is checked two steps later.
  EXPECT_LT((car->Rigid()->position() - spot_->transform().position()).magnitude(), 1e-3f);
  EXPECT_LT(car->Rigid()->velocity().magnitude(), 1e-3f);
  EXPECT_FALSE(car->canControl);
  Steps(2);
  EXPECT_FALSE(car->engineRunning);
  EXPECT_TRUE(orbit_->enabled());

  selection->nextScene = "SelectionNext";
  selection->SelectVehicle();
  Steps(2);
  EXPECT_EQ(platform::SceneManager::GetActiveScene()->name(), "SelectionNext");
}

TEST_F(CarSelectionTest, TheOrbitCirclesOnGameTimeAndStandsStillWhilePaused) {
  Open(&NoWarmUp);
  ASSERT_TRUE(orbit_->enabled());
  const float start = orbit_->x;
  Steps(50);  // 1 s of game time
  // 50 steps turn the orbit by 12.5 degrees, or 0.25 a step, so the tolerance of 0.5 allows for
  // two steps more or less.
  EXPECT_NEAR(orbit_->x - start, 12.5f, 0.5f);
  EXPECT_FLOAT_EQ(orbit_->y, orbit_->angle);
  const Vector3 offset = orbit_->transform().position() - spot_->transform().position();
  EXPECT_NEAR(offset.magnitude(), orbit_->distance, 1e-3f);
  // Steps still run at a time scale of 0 but no game time passes, so an orbit driven by real time
  // or by step count would keep turning. The scale is global and is put back at the end.
  platform::Time::SetTimeScale(0.0f);
  const float paused = orbit_->x;
  const Vector3 at = orbit_->transform().position();
  Steps(20);
  EXPECT_EQ(orbit_->x, paused);
  EXPECT_LT((orbit_->transform().position() - at).magnitude(), 1e-4f);
  platform::Time::SetTimeScale(1.0f);
}

}  // namespace
