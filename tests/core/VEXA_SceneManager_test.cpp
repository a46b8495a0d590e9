#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/modules/VEXA_TrailerAttacher.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_RealtimeReflections.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/VEXA_AI.h"
#include "vexa/effects/VEXA_AudioTimeScale.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/camera_pipeline_data.h"
#include "vexa/platform/render/reflection_probe.h"
#include "vexa/platform/terrain/terrain.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/core/vehicle_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/replay_director_access.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;
using vehicle_test::RegisterTestVehicle;
using vehicle_test::SpawnTestVehicle;

// The player-change events in the order raised: "changed" and the vehicle of
// "changedTo" (nullptr for none).
std::vector<std::string> g_changes;
std::vector<VEXA_CarController*> g_changedTo;

void OnChanged() { g_changes.emplace_back("changed"); }
void OnChangedTo(VEXA_CarController* vehicle) {
  g_changes.emplace_back("changedTo");
  g_changedTo.push_back(vehicle);
}

class SceneManagerTest : public core_test::VehicleTest {
 protected:
  SceneManagerTest() {
    g_changes.clear();
    g_changedTo.clear();
    VEXA_Events::OnVehicleChanged.Subscribe(&OnChanged);
    VEXA_Events::OnVehicleChangedToVehicle.Subscribe(&OnChangedTo);
    WriteSettings("");
    RegisterTestVehicle();
  }

  VEXA_SceneManager& Manager() { return *VEXA_SceneManager::Instance(); }

  // A test vehicle whose add-on container holds an enabled AI driver.
  VEXA_CarController* AIVehicle() {
    RegisterTestVehicle("AIVehicle", {}, [](GameObject& root) {
      GameObject::Create("AI", &root.transform().Find("OtherAddons")->gameObject().transform())
          ->AddComponent<VEXA_AI>();
    });
    return SpawnTestVehicle("AIVehicle");
  }
};

// Each AI-free vehicle enabled becomes the player; each change is announced
// once, in the next frame, first OnVehicleChanged then OnVehicleChangedToVehicle.
TEST_F(SceneManagerTest, TheLastVehicleEnabledBecomesThePlayer) {
  Manager();
  Steps(1);
  std::vector<VEXA_CarController*> cars;
  for (int i = 0; i < 3; ++i) {
    cars.push_back(SpawnTestVehicle());
    EXPECT_EQ(Manager().activePlayerVehicle.get(), cars.back());
    Steps(1);
    EXPECT_EQ(g_changes.size(), 2u * (i + 1));
  }
  EXPECT_EQ(g_changes, (std::vector<std::string>{"changed", "changedTo", "changed", "changedTo", "changed",
                                                 "changedTo"}));
  EXPECT_EQ(g_changedTo, cars);
  EXPECT_EQ(Manager().allVehicles.size(), 3u);

  // Two registrations within one frame: one change, for the last.
  VEXA_CarController* d = SpawnTestVehicle();
  VEXA_CarController* e = SpawnTestVehicle();
  Steps(1);
  ASSERT_EQ(g_changedTo.size(), 4u);
  EXPECT_EQ(g_changedTo.back(), e);
  // Registering the same vehicle again changes nothing.
  Manager().RegisterPlayer(e);
  Steps(1);
  EXPECT_EQ(g_changedTo.size(), 4u);
  Manager().RegisterPlayer(d, false, false);
  EXPECT_FALSE(d->canControl);
  Steps(1);
  EXPECT_EQ(g_changedTo.back(), d);
}

// A game script's handler that throws on a player change ends that raise; the
// manager logs it, still raises the second event and takes the change in, so
// nothing is raised again in the next frames.
TEST_F(SceneManagerTest, AThrowingChangeHandlerLeavesTheManagerWhole) {
  VEXA_Events::OnVehicleChanged.Subscribe(+[] { throw std::runtime_error("script failed"); });
  platform_test::LogCapture log;
  Manager();
  VEXA_CarController* car = SpawnTestVehicle();
  Steps(3);
  EXPECT_EQ(log.Count(platform::LogKind::Exception, "script failed"), 1u);
  EXPECT_EQ(g_changedTo, (std::vector<VEXA_CarController*>{car}));
  EXPECT_EQ(Manager().lastActivePlayerVehicle.get(), car);
}

TEST_F(SceneManagerTest, AVehicleWithAnEnabledAIDriverIsNeverMadeThePlayer) {
  VEXA_CarController* early = AIVehicle();  // already there when the manager starts
  Manager();
  Steps(1);
  VEXA_CarController* late = AIVehicle();
  Steps(2);
  EXPECT_FALSE(Manager().activePlayerVehicle);
  EXPECT_TRUE(g_changes.empty());
  ASSERT_EQ(Manager().allVehicles.size(), 2u);
  EXPECT_EQ(Manager().allVehicles[0].get(), early);
  EXPECT_EQ(Manager().allVehicles[1].get(), late);
  late->SetEnabled(false);
  EXPECT_EQ(Manager().allVehicles.size(), 1u);
}

// At its start the manager takes the last eligible vehicle already enabled;
// a vehicle spawned with the request not to register it is never taken.
TEST_F(SceneManagerTest, AtStartTheLastEligibleVehicleIsRegistered) {
  VEXA_CarController* first = SpawnTestVehicle();
  VEXA_CarController::SetPendingNeverAutoRegister(true);
  VEXA_CarController* latched = SpawnTestVehicle();
  EXPECT_TRUE(latched->neverAutoRegister);
  EXPECT_FALSE(VEXA_CarController::pendingNeverAutoRegister);
  Manager();
  Steps(1);
  EXPECT_EQ(Manager().activePlayerVehicle.get(), first);
  EXPECT_EQ(Manager().allVehicles.size(), 2u);
}

TEST_F(SceneManagerTest, LosingThePlayerVehicleRaisesNothingUntilAnotherIsRegistered) {
  Manager();
  VEXA_CarController* a = SpawnTestVehicle();
  Steps(1);
  ASSERT_EQ(g_changedTo.size(), 1u);
  platform::Destroy(&a->gameObject());
  Steps(2);
  EXPECT_EQ(g_changedTo.size(), 1u);
  EXPECT_TRUE(Manager().allVehicles.empty());
  VEXA_CarController* b = SpawnTestVehicle();
  Steps(1);
  ASSERT_EQ(g_changedTo.size(), 2u);
  EXPECT_EQ(g_changedTo.back(), b);
}

TEST_F(SceneManagerTest, DeRegisteringThePlayerTakesTheCameraTargetAway) {
  auto* camera = GameObject::Create("PlayerCamera")->AddComponent<core_test::RecordingCamera>();
  // Without a previous player: no event, the target still goes.
  VEXA_CarController* car = SpawnTestVehicle();
  camera->SetTarget(car);
  Manager().activePlayerCamera = camera;
  Manager().DeRegisterPlayer();
  EXPECT_TRUE(g_changes.empty());
  EXPECT_EQ(camera->TargetVehicle(), nullptr);

  Manager().RegisterPlayer(car);
  EXPECT_EQ(camera->TargetVehicle(), car);
  Steps(1);
  Manager().DeRegisterPlayer();
  EXPECT_FALSE(car->canControl);
  EXPECT_EQ(g_changedTo, (std::vector<VEXA_CarController*>{car, nullptr}));
  EXPECT_EQ(camera->TargetVehicle(), nullptr);
}

// The camera adopted on the bus follows the player vehicle, except while a
// replay plays: then registering changes the player vehicle only.
TEST_F(SceneManagerTest, ThePlayerCameraFollowsThePlayerUnlessAReplayPlays) {
  Manager();
  VEXA_CarController* a = SpawnTestVehicle();
  auto* camera = GameObject::Create("PlayerCamera")->AddComponent<core_test::RecordingCamera>();
  VEXA_Events::Event_OnVEXACameraSpawned(camera);
  EXPECT_EQ(Manager().activePlayerCamera.get(), camera);
  EXPECT_EQ(camera->TargetVehicle(), a);

  ReplayDirectorTestAccess::SetActive(true);
  VEXA_CarController* b = SpawnTestVehicle();
  Steps(1);
  EXPECT_EQ(Manager().activePlayerVehicle.get(), b);
  EXPECT_EQ(camera->TargetVehicle(), a);
  ReplayDirectorTestAccess::SetActive(false);

  Manager().RegisterPlayer(a);
  EXPECT_EQ(camera->TargetVehicle(), a);
  Steps(1);
  Manager().activePlayerVehicle = b;  // written directly, as the harnesses do
  Steps(1);
  EXPECT_EQ(camera->TargetVehicle(), b);
  EXPECT_EQ(g_changedTo.back(), b);
}

// Two teleports within one physics step: interpolation stays off until one
// step after the first and then returns to the mode it had before it.
TEST_F(SceneManagerTest, TwoTeleportsInOneStepRestoreInterpolationOnce) {
  VEXA_CarController* car = SpawnTestVehicle();
  platform::Rigidbody* body = car->Rigid().get();
  body->SetInterpolation(platform::RigidbodyInterpolation::Interpolate);
  body->SetVelocity({3, 0, 0});
  Manager().Transport(car, {10, 0, 0}, Quaternion::identity());
  Manager().Transport(car, {20, 0, 0}, Quaternion::identity(), false);
  EXPECT_EQ(body->interpolation(), platform::RigidbodyInterpolation::None);
  EXPECT_EQ(car->transform().position(), (Vector3{20, 0, 0}));  // published at once
  EXPECT_EQ(body->velocity(), Vector3::zero());
  EXPECT_EQ(Manager().pendingInterpolation->size(), 1u);
  Steps(1);
  EXPECT_EQ(body->interpolation(), platform::RigidbodyInterpolation::Interpolate);
  EXPECT_TRUE(Manager().pendingInterpolation->empty());
}

// A hitched trailer keeps its offset and relative rotation in the vehicle's frame.
TEST_F(SceneManagerTest, TransportCarriesAHitchedTrailer) {
  vehicle_test::TestVehicleOptions floating;
  floating.useGravity = false;
  RegisterTestVehicle("Truck", floating);
  VEXA_CarController* car = SpawnTestVehicle("Truck", {1, 0, 2}, Quaternion::Euler(0, 30, 0));
  GameObject* trailerObject = GameObject::Create("Trailer");
  trailerObject->transform().SetPositionAndRotation({1, 0, -6}, Quaternion::Euler(0, 40, 0));
  trailerObject->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
  auto* trailer = trailerObject->AddComponent<VEXA_TrailerController>();
  trailer->attached = true;
  VEXA_TrailerAttacher* attacher = car->OtherAddonsManager()->TrailAttacher().get();
  ASSERT_NE(attacher, nullptr);
  attacher->attachedTrailer = trailer;
  ASSERT_EQ(car->ConnectedTrailer(), trailer);

  const Quaternion inverse = Quaternion::Inverse(car->transform().rotation());
  const Vector3 offset = inverse * (trailerObject->transform().position() - car->transform().position());
  const Quaternion relative = inverse * trailerObject->transform().rotation();
  const Quaternion to = Quaternion::Euler(0, -90, 0);
  Manager().Transport(car, {50, 0, 20}, to);
  const Vector3 expected = Vector3{50, 0, 20} + to * offset;
  EXPECT_NEAR(Vector3::Distance(trailerObject->transform().position(), expected), 0.0f, 1e-4f);
  EXPECT_NEAR(Quaternion::Angle(trailerObject->transform().rotation(), to * relative), 0.0f, 0.05f);

  trailer->attached = false;  // a free trailer stays where it is
  Manager().Transport(car, {0, 0, 0}, to);
  EXPECT_NEAR(Vector3::Distance(trailerObject->transform().position(), expected), 0.0f, 1e-4f);
}

// A body jointed below the car's root (an attached part such as a hood)
// moves with the car, at rest, so its joint does not drag the car back.
TEST_F(SceneManagerTest, TransportCarriesTheBodiesJointedBelowTheRootAtRest) {
  vehicle_test::TestVehicleOptions floating;
  floating.useGravity = false;
  RegisterTestVehicle("Hatch", floating);
  VEXA_CarController* car = SpawnTestVehicle("Hatch", {0, 0, 0}, Quaternion::identity());
  GameObject* hood = GameObject::Create("Hood", &car->transform());
  hood->transform().SetLocalPosition({0.0f, 0.6f, 1.5f});
  auto* part = hood->AddComponent<platform::Rigidbody>();
  part->SetUseGravity(false);
  rt().RunFrames(1);
  part->SetVelocity({0.0f, -30.0f, 0.0f});
  const Quaternion to = Quaternion::Euler(0, 90, 0);
  Manager().Transport(car, {40, 2, 0}, to);
  EXPECT_NEAR(Vector3::Distance(part->position(), Vector3{40, 2, 0} + to * Vector3{0.0f, 0.6f, 1.5f}), 0.0f, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(part->rotation(), to), 0.0f, 0.05f);
  EXPECT_EQ(part->velocity(), Vector3::zero());
}

// The cache is ready two physics steps after the manager starts; a terrain
// without data gets an error and no entry.
TEST_F(SceneManagerTest, TheTerrainCacheIsReadyAfterTwoPhysicsSteps) {
  platform::TerrainData data;
  data.SetAlphamapResolution(32);
  GameObject* ground = GameObject::Create("Ground");
  ground->AddComponent<platform::Terrain>()->terrainData = &data;
  auto* collider = ground->AddComponent<platform::BoxCollider>();
  GameObject::Create("Empty")->AddComponent<platform::Terrain>();
  platform_test::LogCapture log;

  Manager();
  EXPECT_EQ(Manager().GetTerrain(collider), nullptr);
  Steps(1);
  EXPECT_FALSE(Manager().terrainsInitialized);
  Steps(1);
  EXPECT_TRUE(log.Contains(platform::LogKind::Error,
                           "Terrain data of the Empty is missing! Check the terrain data..."));
  EXPECT_FALSE(Manager().terrainsInitialized);  // one frame for the terrain without data
  Steps(1);
  ASSERT_TRUE(Manager().terrainsInitialized);
  ASSERT_EQ(Manager().terrains->size(), 2u);
  EXPECT_EQ((*Manager().terrains)[1], nullptr);
  const VEXA_SceneManager::Terrains* entry = Manager().GetTerrain(collider);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->alphamapWidth, 32);
  EXPECT_EQ(entry->mNumTextures, static_cast<float>(data.alphamapLayers()));
  EXPECT_EQ(Manager().GetTerrain(nullptr), nullptr);
}

TEST_F(SceneManagerTest, TheTerrainCacheOfASceneWithoutTerrainsIsReadyAfterTwoSteps) {
  Manager();
  Steps(2);
  EXPECT_TRUE(Manager().terrainsInitialized);
  EXPECT_TRUE(Manager().terrains->empty());
}

// Worker threads: only with more than one processor, off a web player, and
// when the settings allow them.
TEST_F(SceneManagerTest, WorkerThreadsNeedMoreThanOneProcessor) {
  struct Case {
    int processors;
    platform::RuntimePlatform kind;
    bool allowed;
  };
  const Case cases[] = {{1, platform::RuntimePlatform::LinuxPlayer, false},
                        {4, platform::RuntimePlatform::LinuxPlayer, true},
                        {4, platform::RuntimePlatform::WebGLPlayer, false}};
  for (const Case& c : cases) {
    platform::Application::SetProcessorCountOverride(c.processors);
    platform::Application::SetPlatformOverride(c.kind);
    if (VEXA_SceneManager* old = VEXA_SceneManager::Instance()) platform::DestroyImmediate(&old->gameObject());
    Manager();
    Steps(1);
    EXPECT_EQ(VEXA_SceneManager::CanUseMultithreading(), c.allowed) << c.processors;
  }
  VEXA_RuntimeSettings::VEXASettingsInstance()->multithreading = false;
  EXPECT_FALSE(VEXA_SceneManager::CanUseMultithreading());
}

TEST_F(SceneManagerTest, SceneSettingsAreAppliedWhenTheManagerWakes) {
  WriteSettings(R"("overrideFixedTimeStep": true, "fixedTimeStep": 0.01, "overrideFPS": true, "maxFPS": 30)");
  Manager();
  EXPECT_FLOAT_EQ(platform::Time::fixedDeltaTime(), 0.01f);
  EXPECT_EQ(platform::FrameRate::targetFrameRate(), 30);
  EXPECT_NE(Manager().GetComponent<VEXA_RealtimeReflections>(), nullptr);
  EXPECT_NE(Manager().GetComponent<VEXA_AudioTimeScale>(), nullptr);
  EXPECT_EQ(Manager().gameObject().name(), "QuorvaneGames.VEXA_SceneManager");
}

// Authored frame rates and steps that once hung the loop or ran steps of no
// or negative length: each is held to a usable value with a warning, and a
// second of the loop ends.
struct AuthoredClockCase {
  const char* name;
  const char* fields;
  float step;           // s, the physics step in force afterwards
  int frameRate;        // the target frame rate afterwards
  const char* warning;  // a fragment of the warning
  int steps;            // fixed steps in the second (a frame is capped at 1/3 s)
};

class AuthoredClock : public SceneManagerTest, public ::testing::WithParamInterface<AuthoredClockCase> {};

TEST_P(AuthoredClock, IsBoundedWithAWarningAndASecondEnds) {
  const AuthoredClockCase& c = GetParam();
  platform::Time::SetCaptureDeltaTime(0.0f);  // headless frames last 1 / the target frame rate
  WriteSettings(std::string(R"("overrideFixedTimeStep": true, "overrideFPS": true, )") + c.fields);
  platform_test::LogCapture log;
  Manager();
  EXPECT_FLOAT_EQ(platform::Time::fixedDeltaTime(), c.step);
  EXPECT_EQ(platform::FrameRate::targetFrameRate(), c.frameRate);
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, c.warning));
  const auto& t = rt().time();
  const std::uint64_t frames = t.frameCount;
  const std::uint64_t steps = t.fixedStepCount;
  rt().RunFor(1.0);
  EXPECT_EQ(t.frameCount - frames, static_cast<std::uint64_t>(c.frameRate));
  EXPECT_EQ(t.fixedStepCount - steps, static_cast<std::uint64_t>(c.steps));
  EXPECT_GT(t.fixedStepTicks, 0);
}

const AuthoredClockCase kAuthoredClockCases[] = {
    {"FrameRateAboveTheLimit", R"("fixedTimeStep": 0.02, "maxFPS": 3000000)", 0.02f, 1000, "above 1000", 50},
    {"LargestIntegerFrameRate", R"("fixedTimeStep": 0.02, "maxFPS": 2147483647)", 0.02f, 1000, "above 1000", 50},
    {"FrameRateZero", R"("fixedTimeStep": 0.02, "maxFPS": 0)", 0.02f, 1, "below 1", 16},
    {"InfiniteStep", R"("fixedTimeStep": "Infinity", "maxFPS": 50)", 0.02f, 50, "refused", 50},
    {"NaNStep", R"("fixedTimeStep": "NaN", "maxFPS": 50)", 0.02f, 50, "refused", 50},
    {"HugeStep", R"("fixedTimeStep": 1e30, "maxFPS": 50)", 0.06f, 50, "outside 0.005..0.06", 16},
    {"StepOfTenBillionSeconds", R"("fixedTimeStep": 1e10, "maxFPS": 50)", 0.06f, 50, "outside 0.005..0.06", 16},
    {"ZeroStep", R"("fixedTimeStep": 0, "maxFPS": 50)", 0.005f, 50, "outside 0.005..0.06", 200},
    {"NegativeStep", R"("fixedTimeStep": -1, "maxFPS": 50)", 0.005f, 50, "outside 0.005..0.06", 200},
};

INSTANTIATE_TEST_SUITE_P(Rows, AuthoredClock, ::testing::ValuesIn(kAuthoredClockCases),
                         [](const ::testing::TestParamInfo<AuthoredClockCase>& row) { return row.param.name; });

// Half a second after the start the main camera gets post-processing; a main
// camera without the pipeline's camera data gets an error instead.
TEST_F(SceneManagerTest, ThePostProcessingCheck) {
  GameObject* view = GameObject::Create("Main Camera");
  view->SetTag("MainCamera");
  view->AddComponent<platform::Camera>();
  auto* data = view->AddComponent<platform::CameraPipelineData>();
  Manager();
  Steps(20);
  EXPECT_FALSE(data->renderPostProcessing());
  Steps(10);
  EXPECT_TRUE(data->renderPostProcessing());

  platform_test::LogCapture log;
  platform::DestroyImmediate(data);
  platform::DestroyImmediate(&Manager().gameObject());
  Manager();
  Steps(30);
  EXPECT_EQ(log.Count(platform::LogKind::Error, "post-processing"), 1u);
}

TEST(RealtimeReflections, ProbeResolutionIsTheClosestPowerOfTwoInRange) {
  const std::pair<int, int> cases[] = {{0, 64}, {10, 64}, {96, 128}, {100, 128}, {180, 128},
                                       {192, 256}, {300, 256}, {1000, 512}};
  for (const auto& [requested, expected] : cases)
    EXPECT_EQ(VEXA_RealtimeReflections::ProbeResolution(requested), expected) << requested;
}

class RealtimeReflectionsTest : public SceneManagerTest {
 protected:
  // Frames (counted from 1) in which a capture started, over `frames` frames.
  std::vector<int> CaptureFrames(int frames) {
    std::vector<int> out;
    int seen = 0;
    for (int f = 1; f <= frames; ++f) {
      Steps(1);
      platform::ReflectionProbe* probe = Manager().GetComponent<VEXA_RealtimeReflections>()->probe.get();
      const int count = probe != nullptr ? probe->renderCount() : 0;
      if (count > seen) out.push_back(f);
      seen = count;
    }
    return out;
  }
};

// With no interval, captures are 0.05 s of unscaled time apart at least, and
// never start before the previous one finished.
TEST_F(RealtimeReflectionsTest, CapturesWaitForTheIntervalAndThePreviousCapture) {
  struct Case {
    platform::ReflectionProbeTimeSlicingMode slicing;
    std::vector<int> frames;
  };
  const Case cases[] = {{platform::ReflectionProbeTimeSlicingMode::NoTimeSlicing, {1, 4, 7, 10}},
                        {platform::ReflectionProbeTimeSlicingMode::AllFacesAtOnce, {1, 10}}};
  WriteSettings(R"("realtimeReflections": true, "reflectionUpdateInterval": 0, "reflectionResolution": 100)");
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.slicing));
    VEXA_RuntimeSettings::VEXASettingsInstance()->reflectionTimeSlicing = c.slicing;
    if (VEXA_SceneManager* old = VEXA_SceneManager::Instance()) platform::DestroyImmediate(&old->gameObject());
    VEXA_CarController* car = SpawnTestVehicle("TestVehicle", {3, 0, 4});
    Manager().RegisterPlayer(car);
    EXPECT_EQ(CaptureFrames(11), c.frames);
    platform::ReflectionProbe* probe = Manager().GetComponent<VEXA_RealtimeReflections>()->probe.get();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->gameObject().name(), VEXA_RealtimeReflections::ProbeName);
    EXPECT_EQ(probe->transform().parent(), &Manager().transform());
    EXPECT_EQ(probe->resolution(), 128);
    EXPECT_EQ(probe->mode(), platform::ReflectionProbeMode::Realtime);
    platform::DestroyImmediate(&car->gameObject());
  }
}

TEST_F(RealtimeReflectionsTest, AQualityLevelWithoutRealtimeProbesWarnsOnce) {
  WriteSettings(R"("realtimeReflections": true)");
  VEXA_CarController* car = SpawnTestVehicle();
  Manager().RegisterPlayer(car);
  Steps(1);
  ASSERT_TRUE(Manager().GetComponent<VEXA_RealtimeReflections>()->probe);
  platform_test::LogCapture log;
  platform::QualitySettings::SetRealtimeReflectionProbes(false);
  Steps(5);
  EXPECT_EQ(log.Count(platform::LogKind::Warning, "realtime reflection probes are disabled"), 1u);
  EXPECT_FALSE(Manager().GetComponent<VEXA_RealtimeReflections>()->probe);
  platform::QualitySettings::SetRealtimeReflectionProbes(true);
  Steps(1);
  EXPECT_TRUE(Manager().GetComponent<VEXA_RealtimeReflections>()->probe);
  Manager().DeRegisterPlayer();
  Steps(1);
  EXPECT_FALSE(Manager().GetComponent<VEXA_RealtimeReflections>()->probe);
}

}  // namespace
