// The traffic demo panel's handlers and counter, and the chase camera's
// sizes and pose.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vexa/demo/traffic/MVT_CarController.h"
#include "vexa/demo/traffic/MVT_Demo.h"
#include "vexa/demo/traffic/MVT_SceneManager.h"
#include "vexa/demo/traffic/MVT_TrafficSpawner.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/slider.h"
#include "vexa/platform/ui/widgets.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Ref;
using platform::Vector3;

// Each test gets its own registry, panel with counter and three pedal sliders, stress button
// object and chase camera, with no car or spawner listed yet. Tests add these through ListedCar
// and RegisteredSpawner, then call the panel's handlers directly and read the results from the
// fields.
class MvtDemoTest : public platform_test::RuntimeTest {
 protected:
  MvtDemoTest() {
    registry_ = MVT_SceneManager::Instance();
    GameObject* panel = GameObject::Create("Panel");
    // The panel stays inactive until its references are set and the camera exists, so the
    // component first wakes with everything in place.
    panel->SetActive(false);
    demo_ = panel->AddComponent<MVT_Demo>();
    demo_->trafficCounter = Ref<platform::Text>(GameObject::Create("Counter")->AddComponent<platform::Text>());
    for (Ref<platform::Slider>* pedal : {&demo_->throttle, &demo_->brake, &demo_->clutch}) *pedal = Ref(NewSlider(0, 1));
    stress_ = GameObject::Create("Stress");
    demo_->stressButton = Ref<GameObject>(stress_);
    camera_ = GameObject::Create("DemoCamera")->AddComponent<MVT_DemoCamera>();
    panel->SetActive(true);
  }
  static platform::Slider* NewSlider(float min, float max) {
    GameObject* g = GameObject::Create("Slider");
    g->AddComponent<platform::RectTransform>();
    auto* slider = g->AddComponent<platform::Slider>();
    slider->SetRange(min, max);
    return slider;
  }
  // The state is set without notifying listeners, as tests pass the widget to a handler
  // themselves.
  static platform::Toggle* NewToggle(bool on) {
    GameObject* g = GameObject::Create("Toggle");
    g->AddComponent<platform::RectTransform>();
    auto* toggle = g->AddComponent<platform::Toggle>();
    toggle->SetIsOnWithoutNotify(on);
    return toggle;
  }
  // A listed car: a controller on an inactive object (never woken), pedals set.
  MVT_CarController* ListedCar(float pedals) {
    GameObject* g = GameObject::Create("Car");
    g->SetActive(false);
    auto* car = g->AddComponent<MVT_CarController>();
    // The three pedals get different values, so a mix-up between sliders would show: 0.8 gives
    // throttle 0.8, brake 0.4 and clutch 0.2.
    car->throttleInput = pedals;
    car->brakeInput = pedals * 0.5f;
    car->clutchInput = pedals * 0.25f;
    // The list is copied, extended and assigned back whole, so cars listed earlier keep their
    // places.
    auto listed = registry_->allVehicles;
    listed.emplace_back(car);
    registry_->allVehicles = listed;
    return car;
  }
  // Kept on an inactive object, the spawner only holds the settings that the handlers write and
  // does not spawn during a test.
  MVT_TrafficSpawner* RegisteredSpawner() {
    GameObject* g = GameObject::Create("Spawner");
    g->SetActive(false);
    auto* spawner = g->AddComponent<MVT_TrafficSpawner>();
    registry_->spawner = Ref<MVT_TrafficSpawner>(spawner);
    return spawner;
  }
  MVT_SceneManager* registry_ = nullptr;
  MVT_Demo* demo_ = nullptr;
  MVT_DemoCamera* camera_ = nullptr;
  GameObject* stress_ = nullptr;
};

TEST_F(MvtDemoTest, TheCounterCountsTheListedCarsAndThePedalsFollowTheFollowedCar) {
  for (int i = 0; i < 3; ++i) ListedCar(0.8f);
  // With no car followed, refreshing the display must still update the counter and leave the
  // pedals at zero.
  demo_->DisplayUI();
  EXPECT_EQ(demo_->trafficCounter->text, "Vehicles: 3");
  for (const auto* pedal : {demo_->throttle.get(), demo_->brake.get(), demo_->clutch.get()})
    EXPECT_EQ(pedal->value(), 0.0f) << "nothing followed yet";
  rt().RunFrames(2);  // the panel's start follows a car once one is listed
  ASSERT_NE(demo_->followed(), nullptr);
  // The fixture never hands the camera to the panel, so this also shows that the panel reaches it
  // by itself when it starts to follow a car.
  EXPECT_EQ(camera_->targetVehicle.get(), &demo_->followed()->transform());
  EXPECT_FLOAT_EQ(demo_->throttle->value(), 0.8f);
  EXPECT_FLOAT_EQ(demo_->brake->value(), 0.4f);
  EXPECT_FLOAT_EQ(demo_->clutch->value(), 0.2f);
}

TEST_F(MvtDemoTest, ChangeWithTheOnlyCarAlreadyFollowedChangesNothing) {
  MVT_CarController* only = ListedCar(0.0f);
  demo_->Change();
  ASSERT_EQ(demo_->followed(), only);
  // Setting a target resizes the camera, so 9 is a marker: it survives only if the second call
  // does not set the same car as target again.
  camera_->distance = 9.0f;
  demo_->Change();
  EXPECT_EQ(demo_->followed(), only);
  EXPECT_EQ(camera_->distance, 9.0f);
  // With two cars listed the choice is certain, because the car already followed is not picked
  // again.
  MVT_CarController* second = ListedCar(0.0f);
  demo_->Change();
  EXPECT_EQ(demo_->followed(), second);
}

TEST_F(MvtDemoTest, TheSpawnerHandlersTuneTheRegisteredSpawnerAndNothingWithoutOne) {
  platform::Slider* intensity = NewSlider(0, 40);
  platform::Slider* radius = NewSlider(50, 500);
  // Without a spawner only the stress button's visibility follows the slider.
  intensity->SetValueWithoutNotify(40.0f);
  demo_->SetIntensity(*intensity);
  EXPECT_TRUE(stress_->activeSelf());
  demo_->SetRadius(*radius);
  demo_->SetStressTest();
  demo_->SetSpawnBehindCamera(*NewToggle(true));

  MVT_TrafficSpawner* spawner = RegisteredSpawner();
  // A default spawner serves as the reference: what the handlers were given before registration
  // must not be stored and applied to a spawner registered later.
  const MVT_TrafficSpawner defaults;
  EXPECT_EQ(spawner->maximumActiveVehicles, defaults.maximumActiveVehicles);
  struct Row {
    float value;
    int allowed;
    bool stress;
  };
  // The slider value is cut to a whole number, not rounded: 12.9 allows 12 cars and 0.5 allows
  // none. The last row also checks that the stress button hides again after the row at 40 showed
  // it.
  for (const Row& row : {Row{12.9f, 12, false}, Row{40.0f, 40, true}, Row{0.5f, 0, false}}) {
    intensity->SetValueWithoutNotify(row.value);
    demo_->SetIntensity(*intensity);
    EXPECT_EQ(spawner->maximumActiveVehicles, row.allowed) << row.value;
    EXPECT_EQ(stress_->activeSelf(), row.stress) << row.value;
  }
  // The radius loses its fraction too, so 212.7 becomes 212.
  radius->SetValueWithoutNotify(212.7f);
  demo_->SetRadius(*radius);
  EXPECT_EQ(spawner->radius, 212.0f);
  demo_->SetSpawnBehindCamera(*NewToggle(true));
  demo_->SetDisableBehindCamera(*NewToggle(true));
  EXPECT_TRUE(spawner->dontSpawnBehindCamera && spawner->disableVehiclesBehindCamera);
  // Starting from 150, the first press raises the limit to 200 and the next drops it to 20, so the
  // button works as a switch between the two.
  spawner->maximumActiveVehicles = 150;
  demo_->SetStressTest();
  EXPECT_EQ(spawner->maximumActiveVehicles, 200);
  demo_->SetStressTest();
  EXPECT_EQ(spawner->maximumActiveVehicles, 20);
}

TEST_F(MvtDemoTest, OptimisationReachesTheCarsListedNowTimeScaleIsGlobalAndResetReloadsByIndex) {
  MVT_CarController* now = ListedCar(0.0f);
  demo_->SetOptimization(*NewToggle(false));
  // Listed after the handler ran, this car keeps its default of true; the setting goes to the cars
  // in the list at that moment and is not remembered for newcomers.
  MVT_CarController* later = ListedCar(0.0f);
  EXPECT_FALSE(now->optimization);
  EXPECT_TRUE(later->optimization);

  platform::Slider* scale = NewSlider(0, 2);
  scale->SetValueWithoutNotify(0.25f);
  demo_->SetTimescale(*scale);
  EXPECT_EQ(platform::Time::timeScale(), 0.25f);
  // The time scale is shared by the whole runtime, so it goes back to 1 before the frames below
  // run.
  platform::Time::SetTimeScale(1.0f);

  int loads = 0;
  // The callback counts loads, and the index 7 lets the test confirm that the active scene is the
  // registered one before the reset.
  platform::SceneManager::RegisterScene("TrafficDemo", "Scenes/TrafficDemo", [&loads](platform::Scene&) { ++loads; }, 7);
  platform::SceneManager::LoadScene("TrafficDemo");
  rt().Frame();
  ASSERT_EQ(loads, 1);
  ASSERT_EQ(platform::SceneManager::GetActiveScene()->buildIndex(), 7);
  // A new panel is made in the scene now active, rather than using the one from before the load.
  // The reload shows in the count only after a further frame.
  GameObject* panel = GameObject::Create("Panel");
  panel->AddComponent<MVT_Demo>()->ResetScene();
  rt().Frame();
  EXPECT_EQ(loads, 2);
}

TEST_F(MvtDemoTest, TheCameraIsSizedByTheCarAndStandsBehindAndAboveLookingAtIt) {
  GameObject* car = GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
  // The expected distance matches the diagonal of this box: the square root of 4 + 2.56 + 16 is
  // about 4.75.
  car->transform().SetLocalScale({2.0f, 1.6f, 4.0f});
  // A yaw of 90 degrees points the car along +X, so an offset taken along world Z would fail. The
  // camera should stand near x = 10 - 4.75 = 5.25, y = 0.8 + 1.66 = 2.46 and z = 5.
  car->transform().SetPositionAndRotation({10, 0.8f, 5}, platform::Quaternion::Euler(0, 90, 0));
  camera_->SetTarget(&car->transform());
  EXPECT_NEAR(camera_->distance, 4.75f, 0.01f);
  EXPECT_NEAR(camera_->height, 1.66f, 0.01f);
  // One direct call must reach the full pose, with no easing over several frames.
  camera_->LateUpdate();
  const platform::Transform& eye = camera_->transform();
  const Vector3 expected = car->transform().position() - car->transform().forward() * camera_->distance +
                           Vector3(0, camera_->height, 0);
  EXPECT_LT(Vector3::Distance(eye.position(), expected), 1e-3f);
  const Vector3 toCar = (car->transform().position() - eye.position()).normalized();
  // Both vectors have unit length, so this allows less than one degree between the view direction
  // and the car.
  EXPECT_GT(Vector3::Dot(eye.forward(), toCar), 0.9999f);
}

}  // namespace
