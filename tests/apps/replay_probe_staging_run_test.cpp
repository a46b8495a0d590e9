// The replay probe's wall drive and drop box on the ProbeTrack scene with the
// demo car: the wall's name, size and pose while the car drives at it, the
// first snapshotted impact ending the drive, a drive whose impacts carry no
// snapshot running to its time limit, the wall kept or removed afterwards,
// and the heavy box above the roof.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/probe_track_scene.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/platform/audio/audio_engine.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace apps_test {
namespace {

using platform::Vector3;
using QuorvaneGames::VEXA_ReplayProbe;

platform::Coroutine ReplayStagingRunMarkDone(platform::Coroutine inner, bool* done) {
  co_await std::move(inner);
  *done = true;
}

struct ReplayStagingTrack {
  platform::Runtime runtime;
  demo_app::DemoContent content;
  QuorvaneGames::VEXA_CarController* car = nullptr;
  VEXA_ReplayProbe* probe = nullptr;

  ReplayStagingTrack() {
    platform::AudioEngine::Current();
    demo_app::RegisterProbeTrackScene(content);
    platform::SceneManager::LoadScene(demo_app::kProbeTrackScene);
    runtime.Frame();
    car = QuorvaneGames::VEXA_SceneManager::Existing()->activePlayerVehicle.get();
    probe = platform::GameObject::Create("Replay Probe Host")->AddComponent<VEXA_ReplayProbe>();
    probe->car = car;
    probe->EnsureDirector();
    runtime.RunFor(1.0);
  }
};

TEST(ReplayProbeStagingRun, TheWallDriveEndsAtTheFirstSnapshottedImpactInFrontOfTheCar) {
  struct Case {
    const char* what;
    bool keepWall;
    bool damage;  // impacts are snapshotted
  };
  const Case cases[] = {{"the wall removed afterwards", false, true},
                        {"the wall kept", true, true},
                        {"impacts without a snapshot", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplayStagingTrack track;
    ASSERT_NE(track.car, nullptr);
    if (!c.damage) track.car->Damage()->SetEnabled(false);
    const Vector3 start = track.car->transform().position();
    Vector3 ahead = track.car->transform().forward();
    ahead.y = 0.0f;
    ahead = ahead.normalized();
    track.probe->impactWall = platform::GameObject::Create("Earlier Wall");  // an earlier drive's wall
    const std::int64_t fromFrame = track.probe->director->CurrentFrame();
    bool done = false;
    track.probe->StartCoroutine(
        ReplayStagingRunMarkDone(track.probe->WallImpactDrive(fromFrame, c.keepWall), &done));
    const double startGame = platform::Time::timeAsDouble();
    bool wallChecked = false;
    while (!done && platform::Time::timeAsDouble() - startGame < 30.0) {
      track.runtime.Frame();
      platform::GameObject* wall = platform::GameObject::Find(VEXA_ReplayProbe::ImpactWallName);
      if (wall == nullptr || wallChecked) continue;
      wallChecked = true;
      EXPECT_LT(Vector3::Distance(wall->transform().localScale(), {14.0f, 4.0f, 1.0f}), 1e-4f);
      const Vector3 expected = start + ahead * 30.0f + Vector3::up() * 1.5f;
      EXPECT_LT(Vector3::Distance(wall->transform().position(), expected), 0.3f);  // the car settles while held
      EXPECT_GT(Vector3::Dot(wall->transform().forward(), ahead), 0.999f);
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(wallChecked);
    EXPECT_EQ(platform::GameObject::Find("Earlier Wall"), nullptr);
    const double gameSeconds = platform::Time::timeAsDouble() - startGame;
    EXPECT_EQ(track.probe->wallEventFound, c.damage);
    if (c.damage) {
      EXPECT_TRUE(track.probe->wallSnapshotFound);
      EXPECT_GE(track.probe->wallEventFrame, fromFrame);
      EXPECT_GE(track.probe->wallEventSnapshotId, 0);
      EXPECT_GT(track.probe->wallSpeedAtImpact, 20.0f);
      EXPECT_LT(track.probe->wallSpeedAtImpact, 50.0f);  // throttle off above 40 km/h
      EXPECT_LT(gameSeconds, 11.0);
    } else {
      EXPECT_EQ(track.probe->wallEventFrame, -1);
      EXPECT_GE(gameSeconds, 12.0);  // 1 s held, 10 s of driving, 1 s held
    }
    track.runtime.Frame();
    EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::ImpactWallName) != nullptr, c.keepWall);
    EXPECT_FALSE(track.probe->controlHandle.has_value());
    track.probe->RestoreAll();
    track.runtime.Frame();
    EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::ImpactWallName), nullptr);
  }
}

TEST(ReplayProbeStagingRun, TheDropBoxHangsFourMetresAboveTheRoofJustAheadOfTheCar) {
  ReplayStagingTrack track;
  ASSERT_NE(track.car, nullptr);
  platform::GameObject* box = track.probe->SpawnDropBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->name(), VEXA_ReplayProbe::DropBoxName);
  EXPECT_LT(Vector3::Distance(box->transform().localScale(), {0.8f, 0.5f, 0.8f}), 1e-4f);
  ASSERT_NE(box->GetComponent<platform::Rigidbody>(), nullptr);
  EXPECT_EQ(box->GetComponent<platform::Rigidbody>()->mass(), 3000.0f);
  const platform::Transform& frame = track.car->transform();
  Vector3 expected = frame.position() + frame.forward() * 1.2f;
  expected.y = VEXA_ReplayProbe::TopOf(track.car) + 4.0f;
  EXPECT_LT(Vector3::Distance(box->transform().position(), expected), 1e-3f);
  EXPECT_GE(expected.y, frame.position().y + 5.5f);
  track.probe->dropBox = box;
  track.probe->RestoreAll();
  track.runtime.Frame();
  EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::DropBoxName), nullptr);
}

}  // namespace
}  // namespace apps_test

namespace apps_test {
namespace {

// The ProbeTrack scene lists its own second car, a demo car with another body
// named "Sedan", in the loaded demo-vehicle registry; the shipped registry
// file does not name it, so no other scene's menu offers a probe car.
TEST(ReplayProbeStagingRun, TheSecondCarIsTheSceneSedanAndTheShippedRegistryLeavesItOut) {
  ReplayStagingTrack track;
  ASSERT_NE(track.car, nullptr);
  const QuorvaneGames::VEXA_CarController* second = track.probe->SecondCarTemplate();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->gameObject().name(), "Sedan");
  const auto shipped = platform::Files::ReadAllText(std::filesystem::path(VEXA_SOURCE_RESOURCES_DIR) /
                                                    "VEXA_DemoVehicles.json");
  ASSERT_TRUE(shipped.ok());
  EXPECT_EQ(shipped.value.find("\"Sedan\""), std::string::npos);
}

}  // namespace
}  // namespace apps_test
