// The demo's vehicle spawner (VEXA_Demo) on flat ground with the demo car
// registered: the pose and speed a switch carries over, where it spawns
// without a player vehicle, the registry's limits, the pool, the pre-warm's
// progress and the loading overlay with its spinner texture.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/drive_scene.h"
#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/demo/VEXA_Demo.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/ui/VEXA_Customizer.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace apps_test {
namespace {

using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_Demo;
using platform::Quaternion;
using platform::Vector3;

// The alpha follows the angle around the ring as a fraction of a full turn, times 255 and cut to a
// whole number. Row 120 in the middle column lies three quarters round, 0.75 * 255 = 191.25, so
// 191; row 7 lies a quarter round and gives 63; the diagonal texel (100, 100) is at 225 of 360
// degrees, 159.375, so 159. Rows 64 and 63 at column 7 sit on the two sides of the seam, where the
// sweep drops from 254 to 0. The texel at (63, 63) is in the hole and stays clear.
TEST(DemoSpawnerSpinner, TexelsSweepTheRingFromClearToOpaque) {
  struct Texel {
    int row, column, alpha;
  };
  const Texel table[] = {{63, 63, 0}, {120, 63, 191}, {7, 63, 63}, {100, 100, 159}, {64, 7, 254}, {63, 7, 0}};
  for (const Texel& t : table) EXPECT_EQ(VEXA_Demo::SpinnerAlpha(t.row, t.column), t.alpha) << t.row << ", " << t.column;
}

class DemoSpawnerTest : public platform_test::RuntimeTest {
 protected:
  // Flat ground, the scene manager, and with `withCar` the demo car as the
  // player vehicle and with `withCamera` the player camera.
  void Load(bool withCar, bool withCamera, int registryCars = 1,
            const std::string& registryTemplate = QuorvaneGames::VEXA_DemoCar::TemplateName) {
    // The lambda copies the parameters, so it does not depend on this call's frame when the scene
    // is built. Through `this` it reads the fixture's fields at that moment, so a test sets
    // prewarm_, pool_ and warmUpTimeout_ before it calls Load.
    platform::SceneManager::RegisterScene("Spawner", "Scenes/Spawner", [=, this](platform::Scene&) {
      auto* ground = platform::GameObject::Create("Ground");
      auto* collider = ground->AddComponent<platform::BoxCollider>();
      collider->SetSize({2000.0f, 1.0f, 2000.0f});
      // The box is 1 m high, so a centre at -0.5 puts its top face at y = 0, the height the
      // expected spawn positions count from.
      collider->SetCenter({0.0f, -0.5f, 0.0f});
      demo_app::RegisterDriveCar(content_);
      platform::GameObject::Create("VEXA_SceneManager")->AddComponent<QuorvaneGames::VEXA_SceneManager>();
      if (withCamera) demo_app::AddPlayerCamera();
      if (withCar) QuorvaneGames::VEXA_DemoCar::Spawn(QuorvaneGames::VEXA_DemoCar::TemplateName, {0.0f, 0.5f, 0.0f});
      demo_ = platform::GameObject::Create("VEXA_Demo")->AddComponent<VEXA_Demo>();
      demo_->preWarmVehiclesOnStart = prewarm_;
      demo_->useVehiclePool = pool_;
      demo_->warmUpTimeoutPerVehicle = warmUpTimeout_;
    });
    auto* registry = QuorvaneGames::VEXA_DemoVehicles::Instance();
    // The list is replaced as a whole and before the scene loads, so a pre-warm finds exactly this
    // many entries, whatever the registry held until then. All entries name the same template; the
    // tests tell them apart by index.
    registry->vehicles.assign(static_cast<std::size_t>(registryCars),
                              platform::TemplateRef(registryTemplate));
    platform::SceneManager::LoadScene("Spawner");
    rt().RunFrames(2);
  }
  // Looks the player's car up anew on each call, so a test that needs the car from before a switch
  // has to keep the pointer itself.
  VEXA_CarController* Player() {
    return QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get();
  }
  demo_app::DemoContent content_;
  VEXA_Demo* demo_ = nullptr;
  // These three are copied to the spawner while the scene is built; a change after Load has no
  // effect on it.
  bool prewarm_ = false;
  bool pool_ = false;
  float warmUpTimeout_ = 10.0f;
};

// The demo car with a deformation solver that never builds: the car has no
// damage module for it to build islands from.
constexpr const char* kSpawnerStuckCar = "SpawnerStuckCar";
// Not 0, so that the pre-warm test can tell the lifted cap (0) from the one put back (5).
constexpr std::int32_t kSpawnerStuckCap = 5;

// Registers the template only; its name goes to Load as the registry's entry. The solver is made
// as a child of the car's root, which is why the test looks for it with GetComponentInChildren.
void RegisterStuckCar() {
  QuorvaneGames::VEXA_DemoCarOptions options;
  options.audio = false;
  QuorvaneGames::VEXA_DemoCar::Register(kSpawnerStuckCar, options, [](platform::GameObject& root) {
    auto* solver = platform::GameObject::Create("VEXA_DeformationSolver", &root.transform())
                       ->AddComponent<QuorvaneGames::VEXA_DeformationSolver>();
    solver->islandsPerBuildStep = kSpawnerStuckCap;
  });
}

TEST_F(DemoSpawnerTest, ASwitchAtSpeedOnARampKeepsTheHeadingOnlyAndTheVelocity) {
  Load(true, true);
  VEXA_CarController* old = Player();
  ASSERT_NE(old, nullptr);
  const Vector3 at(40.0f, 2.0f, -15.0f);
  const Quaternion pose = Quaternion::Euler(-12.0f, 30.0f, 8.0f);  // pitched and rolled on a ramp
  // 100 km/h along the yaw of 30 degrees, about 27.8 m/s. It is level while the car is pitched and
  // rolled, so a velocity rebuilt from the car's full rotation would not match it.
  const Vector3 velocity = Quaternion::Euler(0.0f, 30.0f, 0.0f) * Vector3(0.0f, 0.0f, 100.0f / 3.6f);
  const Vector3 spin(0.2f, 0.5f, -0.1f);
  // The pose goes to both the body and the transform, and no frame runs before SpawnNow, so the
  // spawner reads these values whichever of the two it asks, with no physics step in between to
  // change them.
  old->Rigid()->SetPosition(at);
  old->Rigid()->SetRotation(pose);
  old->transform().SetPositionAndRotation(at, pose);
  old->Rigid()->SetVelocity(velocity);
  old->Rigid()->SetAngularVelocity(spin);
  ASSERT_NE(old->Customizer().get(), nullptr);
  // Taken before the switch, while the old car still exists. The new car has to carry the same key
  // and also be its registered owner, which is checked apart because two customizers could name
  // one key.
  const std::string saveKey = old->Customizer()->saveFileName;
  VEXA_CarController* spawned = demo_->SpawnNow();
  ASSERT_NE(spawned, nullptr);
  EXPECT_NE(spawned, old);
  ASSERT_NE(spawned->Customizer().get(), nullptr);
  EXPECT_EQ(spawned->Customizer()->saveFileName, saveKey);
  EXPECT_EQ(QuorvaneGames::VEXA_Customizer::ActiveSaveKeyOwner(saveKey), spawned->Customizer().get())
      << "the replaced car gave its save key up for the next one";
  EXPECT_EQ(Player(), spawned);
  const Vector3 p = spawned->transform().position();
  // The spawn point is the old position lifted by half a metre: (40, 2, -15) becomes (40, 2.5,
  // -15).
  EXPECT_NEAR((p - (at + Vector3(0.0f, 0.5f, 0.0f))).magnitude(), 0.0f, 1e-3f);
  const Vector3 euler = spawned->transform().rotation().eulerAngles();
  // Of the old rotation (-12, 30, 8) only the yaw of 30 survives; pitch and roll have to be 0, so
  // the new car starts level.
  EXPECT_NEAR(euler.y, 30.0f, 0.01f);
  EXPECT_NEAR(std::fmod(euler.x + 360.0f, 360.0f), 0.0f, 0.01f);
  EXPECT_NEAR(std::fmod(euler.z + 360.0f, 360.0f), 0.0f, 0.01f);
  EXPECT_NEAR((spawned->Rigid()->velocity() - velocity).magnitude(), 0.0f, 1e-3f);
  EXPECT_NEAR((spawned->Rigid()->angularVelocity() - spin).magnitude(), 0.0f, 1e-3f);
  // The old car is counted out only after another frame has run, not straight after SpawnNow.
  rt().Frame();
  EXPECT_EQ(platform::FindObjectsOfType<VEXA_CarController>().size(), 1u) << "the replaced car outside the pool is gone";
}

TEST_F(DemoSpawnerTest, WithoutAPlayerVehicleItSpawnsAtTheCameraOrElseAtTheOrigin) {
  // With neither car nor camera there is no pose to take over: the spawn falls back to the origin,
  // with the same half metre of lift and no rotation.
  Load(false, false);
  VEXA_CarController* alone = demo_->SpawnNow();
  ASSERT_NE(alone, nullptr);
  EXPECT_NEAR((alone->transform().position() - Vector3(0.0f, 0.5f, 0.0f)).magnitude(), 0.0f, 1e-4f);
  EXPECT_NEAR(Quaternion::Angle(alone->transform().rotation(), Quaternion::identity()), 0.0f, 0.01f);
}

TEST_F(DemoSpawnerTest, WithOnlyACameraItSpawnsHalfAMetreAboveItWithItsYaw) {
  Load(false, true);
  auto* rig = QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerCamera.get();
  ASSERT_NE(rig, nullptr);
  const Vector3 at(5.0f, 3.0f, -8.0f);
  // The pitch of 20 degrees is there to be dropped: the car should take the yaw of -70 alone.
  // SpawnNow follows without a frame, so the camera's own update cannot move the rig away first.
  rig->transform().SetPositionAndRotation(at, Quaternion::Euler(20.0f, -70.0f, 0.0f));
  VEXA_CarController* spawned = demo_->SpawnNow();
  ASSERT_NE(spawned, nullptr);
  EXPECT_NEAR((spawned->transform().position() - (at + Vector3(0.0f, 0.5f, 0.0f))).magnitude(), 0.0f, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(spawned->transform().rotation(), Quaternion::Euler(0.0f, -70.0f, 0.0f)), 0.0f, 0.01f);
}

TEST_F(DemoSpawnerTest, AnIndexBeyondTheRegistrySelectsTheLastAndIsStoredClamped) {
  Load(true, true, 3);
  // Three entries have the indices 0 to 2, so 7 becomes 2. The field is read after the spawn,
  // since the clamped value has to be stored and not just used for the lookup.
  demo_->SelectVehicle(7);
  ASSERT_NE(demo_->SpawnNow(), nullptr);
  EXPECT_EQ(demo_->selectedVehicleIndex, 2);
}

TEST_F(DemoSpawnerTest, AnEmptyRegistryLogsTheErrorAndTheOldCarStays) {
  Load(true, true);
  VEXA_CarController* old = Player();
  // Emptied only after Load, so the scene has its player car and the failure comes from the spawn
  // itself. The null result and the unchanged player together show that the old car is not given
  // up before a replacement is certain.
  QuorvaneGames::VEXA_DemoVehicles::Instance()->vehicles.clear();
  platform_test::LogCapture log;
  EXPECT_EQ(demo_->SpawnNow(), nullptr);
  EXPECT_TRUE(log.Contains("VEXA_DemoVehicles registry not found or empty."));
  EXPECT_EQ(Player(), old);
}

TEST_F(DemoSpawnerTest, ReselectingThePooledCurrentCarPutsItBackAboveItselfWithItsVelocityAndARepair) {
  pool_ = true;
  Load(false, true);
  // No car was loaded, so this first spawn takes its place from the camera and makes the pool's
  // car the player's. The second one below then selects the car that is already current.
  VEXA_CarController* first = demo_->SpawnNow();
  ASSERT_NE(first, nullptr);
  rt().RunFrames(2);
  // Read after the two frames, as the car may have moved since it spawned. The second spawn has to
  // lift it by half a metre from here, not from the first spawn point.
  const Vector3 at = first->transform().position();
  const Vector3 velocity(3.0f, 0.0f, 12.0f);
  first->Rigid()->SetVelocity(velocity);
  VEXA_CarController* again = demo_->SpawnNow();
  EXPECT_EQ(again, first);
  EXPECT_TRUE(first->gameObject().activeSelf());
  EXPECT_NEAR((first->transform().position() - (at + Vector3(0.0f, 0.5f, 0.0f))).magnitude(), 0.0f, 1e-3f);
  EXPECT_NEAR((first->Rigid()->velocity() - velocity).magnitude(), 0.0f, 1e-3f);
  ASSERT_NE(first->Damage().get(), nullptr);
  // No frame runs between the spawn and this check, so the repair is seen as a request still
  // waiting to be carried out.
  EXPECT_TRUE(first->Damage()->repairNow);
  EXPECT_TRUE(demo_->IsPooledVehicle(first));
}

TEST_F(DemoSpawnerTest, ThePreWarmCountsThroughTheRegistryAndBlocksSpawning) {
  pool_ = true;
  prewarm_ = true;
  Load(true, true, 3);
  ASSERT_TRUE(demo_->IsWarmingUp());
  VEXA_CarController* player = Player();
  // The request is not kept for later either: the frame after it leaves the player as it was.
  demo_->Spawn();
  rt().Frame();
  EXPECT_EQ(Player(), player) << "Spawn() during the pre-warm does nothing";
  ASSERT_NE(demo_->LoadingSubLabel(), nullptr);
  // Starts with the text already shown, because Load and the frame above have run part of the
  // pre-warm and a later change would not reveal it.
  std::vector<std::string> seen{demo_->LoadingSubLabel()->text};
  // The frame limit turns a pre-warm that never ends into a failed check instead of a hang.
  for (int frame = 0; frame < 2000 && demo_->IsWarmingUp(); ++frame) {
    rt().Frame();
    platform::Text* sub = demo_->LoadingSubLabel();
    // A text is stored only when it differs from the last one, so the list holds the order of the
    // labels, however many frames each stays up.
    if (sub != nullptr && (seen.empty() || seen.back() != sub->text)) seen.push_back(sub->text);
  }
  EXPECT_FALSE(demo_->IsWarmingUp());
  if (seen.front() == "This may take a moment") seen.erase(seen.begin());  // before the first car is done
  // After the last count the label goes back to its opening sentence, ready for the next time the
  // overlay shows.
  const std::vector<std::string> expected = {"1 / 3", "2 / 3", "3 / 3", "This may take a moment"};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(demo_->LoadingOverlay()->activeSelf());
  EXPECT_FLOAT_EQ(demo_->WarmUpProgress(), 1.0f);
  // The entries share one template, yet each index has to have a ready car of its own.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(demo_->PooledVehicleReady(i)) << i;
}

TEST_F(DemoSpawnerTest, APoolReadyCarWithoutASolverSpawnsAtOnceWithoutTheOverlay) {
  pool_ = true;
  prewarm_ = true;
  Load(true, true, 2);
  for (int frame = 0; frame < 100 && demo_->IsWarmingUp(); ++frame) rt().Frame();
  ASSERT_FALSE(demo_->IsWarmingUp());
  ASSERT_TRUE(demo_->PooledVehicleReady(1)) << "no deformation solver: ready";
  demo_->SelectVehicle(1);
  demo_->Spawn();
  // Checked with no frame after Spawn(): a ready car is handed over inside the call, with no wait
  // begun.
  EXPECT_EQ(Player(), demo_->PooledVehicles()[1].get()) << "spawned in the same call";
  EXPECT_FALSE(demo_->SpawnInProgress());
  // The pre-warm has already built the overlay, so it exists here and only its being inactive
  // shows that this spawn did not use it.
  ASSERT_NE(demo_->LoadingOverlay(), nullptr);
  EXPECT_FALSE(demo_->LoadingOverlay()->activeSelf());
}

TEST_F(DemoSpawnerTest, TheOverlayIsBuiltOnceInactiveAndHiddenWhenTheComponentIsDisabled) {
  Load(true, true);
  demo_->ShowLoadingIndicator();
  platform::GameObject* overlay = demo_->LoadingOverlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->name(), "VEXA_SpawnLoadingOverlay");
  EXPECT_TRUE(overlay->activeSelf());
  auto* canvas = overlay->GetComponent<platform::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->sortingOrder, 500);
  auto* scaler = overlay->GetComponent<platform::CanvasScaler>();
  ASSERT_NE(scaler, nullptr);
  EXPECT_EQ(scaler->referenceResolution, platform::Vector2(1920.0f, 1080.0f));
  EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, 0.5f);
  platform::GameObject* dim = platform::GameObject::Find("Dim");
  ASSERT_NE(dim, nullptr);
  EXPECT_EQ(dim->GetComponent<platform::Image>()->color, platform::Color(0.1f, 0.1f, 0.1f, 0.8f));
  EXPECT_TRUE(dim->GetComponent<platform::Image>()->raycastTarget);
  platform::GameObject* label = platform::GameObject::Find("Label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetComponent<platform::Text>()->text, "Loading vehicles...");
  EXPECT_FLOAT_EQ(label->GetComponent<platform::Text>()->fontSize, 34.0f);
  EXPECT_TRUE(label->GetComponent<platform::Text>()->bold);
  ASSERT_NE(demo_->LoadingSubLabel(), nullptr);
  EXPECT_EQ(demo_->LoadingSubLabel()->text, "This may take a moment");
  EXPECT_FLOAT_EQ(demo_->LoadingSubLabel()->fontSize, 17.0f);
  // The spinner turns -270 degrees per second of unscaled time, also with the clock stopped.
  platform::Time::SetTimeScale(0.0f);
  ASSERT_NE(demo_->LoadingSpinner(), nullptr);
  const Quaternion before = demo_->LoadingSpinner()->transform().localRotation();
  rt().Frame();
  // Read after the frame, so it is the length of the very frame that turned the spinner.
  const float step = platform::Time::unscaledDeltaTime();
  const Quaternion after = demo_->LoadingSpinner()->transform().localRotation();
  // Angle has no sign and would pass for either direction; the check below settles it. With a
  // frame of 1/60 s the turn is 4.5 degrees, and turning by -4.5 reads as a z angle of 355.5.
  EXPECT_NEAR(Quaternion::Angle(before, after), 270.0f * step, 0.05f);
  EXPECT_NEAR((after * Quaternion::Inverse(before)).eulerAngles().z, 360.0f - 270.0f * step, 0.05f) << "clockwise";
  demo_->HideLoadingIndicator();
  demo_->ShowLoadingIndicator();
  EXPECT_EQ(demo_->LoadingOverlay(), overlay) << "built once";
  // The overlay is showing at this point, so disabling the component has to hide it as well as
  // leave no spawn or warm-up running.
  demo_->SetEnabled(false);
  EXPECT_FALSE(overlay->activeSelf());
  EXPECT_FALSE(demo_->SpawnInProgress());
  EXPECT_FALSE(demo_->IsWarmingUp());
}

TEST_F(DemoSpawnerTest, APreWarmWaitingOnASolverThatNeverBuildsWarnsOncePerCarOnRealTimeAndGoesOn) {
  RegisterStuckCar();
  pool_ = true;
  prewarm_ = true;
  warmUpTimeout_ = 2.0f;
  // Made before Load, because the pre-warm starts in there and its warnings must not be missed.
  platform_test::LogCapture log;
  Load(false, true, 2, kSpawnerStuckCar);
  platform::Time::SetTimeScale(0.0f);  // the waits run on real time
  const float started = platform::Time::realtimeSinceStartup();
  bool sawCapLifted = false;
  for (int frame = 0; frame < 100000 && demo_->IsWarmingUp(); ++frame) {
    rt().Frame();
    // A pooled car is active only while it is being warmed, so this looks at the car in its wait.
    for (const auto& pooled : demo_->PooledVehicles())
      if (pooled.get() != nullptr && pooled->gameObject().activeSelf()) {
        auto* solver = pooled->gameObject().GetComponentInChildren<QuorvaneGames::VEXA_DeformationSolver>(true);
        ASSERT_NE(solver, nullptr);
        EXPECT_EQ(solver->islandsPerBuildStep, 0) << "no cap while the car waits";
        // Without this flag the check above could pass by never having run.
        sawCapLifted = true;
      }
  }
  const float took = platform::Time::realtimeSinceStartup() - started;
  EXPECT_FALSE(demo_->IsWarmingUp());
  EXPECT_TRUE(sawCapLifted);
  // A car that timed out counts as done too, so both entries are counted though neither solver
  // finished.
  EXPECT_EQ(demo_->WarmUpDone(), 2) << "the pass went on past the first timeout";
  EXPECT_GE(took, 4.0f) << "two waits of 2 s of real time";
  EXPECT_EQ(log.Count(platform::LogKind::Warning,
                      "VEXA_Demo: warm-up of 'SpawnerStuckCar(Clone)' timed out after 2.0s. Its deformation solver had "
                      "not finished building; its first selection may still wait on the overlay."),
            2u);
  for (const auto& pooled : demo_->PooledVehicles()) {
    ASSERT_NE(pooled.get(), nullptr);
    EXPECT_FALSE(pooled->gameObject().activeSelf());
    // The lifted cap must be undone on the timeout path as well, or the car would later build
    // without its limit.
    EXPECT_EQ(pooled->gameObject().GetComponentInChildren<QuorvaneGames::VEXA_DeformationSolver>(true)->islandsPerBuildStep,
              kSpawnerStuckCap)
        << "the cap back";
  }
  // The time scale is set through a static call, so the stopped clock is undone here before
  // anything else runs.
  platform::Time::SetTimeScale(1.0f);
}

// Destroying the spawner frees its overlay and the spinner texture; the
// frames after it touch neither (the dev build's address sanitizer checks).
TEST_F(DemoSpawnerTest, DestroyingTheSpawnerFreesItsOverlayAndSpinnerTexture) {
  Load(true, true);
  demo_->ShowLoadingIndicator();
  platform::GameObject* overlay = demo_->LoadingOverlay();
  ASSERT_NE(overlay, nullptr);
  // These references read as null once their object is gone, which makes them fit to compare after
  // the destruction; the plain pointer would dangle.
  const platform::Ref<platform::GameObject> overlayRef(overlay);
  const platform::Ref<platform::RectTransform> spinner(demo_->LoadingSpinner());
  rt().Frame();
  platform::Destroy(&demo_->gameObject());
  // The pointer belongs to the destroyed object, so it is cleared before the frames that carry the
  // destruction out.
  demo_ = nullptr;
  rt().RunFrames(3);
  EXPECT_EQ(overlayRef.get(), nullptr) << "the overlay is gone";
  EXPECT_EQ(spinner.get(), nullptr);
  EXPECT_EQ(platform::GameObject::Find("VEXA_SpawnLoadingOverlay"), nullptr);
  EXPECT_EQ(platform::GameObject::Find("Dim"), nullptr);
  EXPECT_NE(Player(), nullptr) << "the player's car stays";
}

}  // namespace
}  // namespace apps_test
