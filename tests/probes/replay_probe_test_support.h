#pragma once
// The replay probe suites' fixture: a runtime with flat ground, the shared
// test vehicle as the scene's player, a probe on its own object, and helpers
// to run a probe routine to its end and read the reports it wrote.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace replay_probe_test {

using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_ReplayProbe;

// Awaits `inner`, then sets `done`.
inline platform::Coroutine ReplayProbeTestAwait(platform::Coroutine inner, bool* done) {
  co_await std::move(inner);
  *done = true;
}

class ReplayProbeTest : public platform_test::RuntimeTest {
 protected:
  ReplayProbeTest() {
    platform::GameObject* ground = platform::GameObject::Create("Ground");
    ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<platform::BoxCollider>()->SetSize({200.0f, 1.0f, 200.0f});
  }
  // The test vehicle as the scene's player; `extra` runs on the template.
  VEXA_CarController* Player(std::function<void(platform::GameObject&)> extra = {}) {
    vehicle_test::RegisterTestVehicle("ReplayProbeCar", {}, std::move(extra));
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle("ReplayProbeCar", {0.0f, 0.6f, 0.0f});
    QuorvaneGames::VEXA_SceneManager::Instance()->RegisterPlayer(car);
    rt().Frame();
    return car;
  }
  // The scene's player camera, with its render camera, following `car`;
  // the change-camera cycle has the top view besides the chase view.
  QuorvaneGames::VEXA_Camera* PlayerCamera(VEXA_CarController* car) {
    platform::GameObject* rig = platform::GameObject::Create("Player Camera");
    platform::GameObject::Create("Render Camera", &rig->transform())->AddComponent<platform::Camera>();
    auto* cam = rig->AddComponent<QuorvaneGames::VEXA_Camera>();
    cam->useTopCameraMode = true;
    QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerCamera = platform::Ref<QuorvaneGames::VEXA_Camera>(cam);
    cam->SetTarget(car);
    rt().Frame();
    return cam;
  }
  // A render camera tagged as the main one (photo mode opens only with a camera to copy).
  static void MainCamera() {
    platform::GameObject* go = platform::GameObject::Create("Main Camera");
    go->SetTag("MainCamera");
    go->AddComponent<platform::Camera>();
  }
  VEXA_ReplayProbe* AddProbe() {
    return platform::GameObject::Create("Replay Probe Host")->AddComponent<VEXA_ReplayProbe>();
  }
  // A probe on `vehicle` and a new scene director, which then records 2 s
  // (more than the shortest replay), for a gate run outside a full run.
  VEXA_ReplayProbe* ProbeOnRecordingDirector(VEXA_CarController* vehicle) {
    auto* d = platform::GameObject::Create("Scene Director")->AddComponent<QuorvaneGames::VEXA_ReplayDirector>();
    VEXA_ReplayProbe* probe = AddProbe();
    probe->car = vehicle;
    probe->director = d;
    probe->PlayFromTheStart();
    rt().RunFor(2.0);
    return probe;
  }
  // A probe with `vehicle` and a provided director after one camera drive;
  // null (with a failure) when the drive did not end.
  VEXA_ReplayProbe* DrivenProbe(VEXA_CarController* vehicle) {
    VEXA_ReplayProbe* probe = AddProbe();
    probe->car = vehicle;
    probe->EnsureDirector();
    rt().RunFrames(10);
    const bool ended = FramesUntilDone(*probe, probe->RecordCameraDrive()) >= 0;
    EXPECT_TRUE(ended);
    return ended ? probe : nullptr;
  }
  // The first check of that name, or null.
  static const VEXA_ReplayProbe::CheckResult* Find(const VEXA_ReplayProbe& probe, const std::string& name) {
    for (const auto& r : probe.results)
      if (r.name == name) return &r;
    return nullptr;
  }
  // Starts `routine` on the probe and counts the frames until it ends (at most `limit`).
  int FramesUntilDone(VEXA_ReplayProbe& probe, platform::Coroutine routine, int limit = 100000) {
    bool done = false;
    probe.StartCoroutine(ReplayProbeTestAwait(std::move(routine), &done));
    int frames = 0;
    while (!done && frames < limit) {
      rt().Frame();
      ++frames;
    }
    return done ? frames : -1;
  }
  // Frames until the probe has written its report (at most `limit`); -1 when it has not.
  int FramesUntilFinished(const VEXA_ReplayProbe& probe, int limit = 20000) {
    int frames = 0;
    while (!probe.Finished() && frames < limit) {
      rt().Frame();
      ++frames;
    }
    return probe.Finished() ? frames : -1;
  }
  static nlohmann::ordered_json ReadJson(const std::filesystem::path& path) {
    const auto text = platform::Files::ReadAllText(path);
    EXPECT_TRUE(text.ok()) << path;
    return nlohmann::ordered_json::parse(text.ok() ? text.value : std::string("{}"));
  }
  static std::filesystem::path Folder() {
    return platform::Application::persistentDataPath() / VEXA_ReplayProbe::ClassName;
  }
  static std::vector<std::filesystem::path> Reports() {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec)) out.push_back(entry.path());
    return out;
  }
};

// The captured log lines that begin with `lead`, in order.
inline std::vector<std::string> LogLinesStartingWith(const platform_test::LogCapture& log, std::string_view lead) {
  std::vector<std::string> out;
  for (const platform::LogLine& line : log.lines())
    if (line.text.starts_with(lead)) out.push_back(line.text);
  return out;
}

// The names of every scene object not being destroyed, active or not, sorted:
// what a run must leave as it found it.
inline std::vector<std::string> LiveSceneObjectNames() {
  std::vector<std::string> names;
  platform::Runtime::Current().ForEachSceneObject([&](platform::GameObject& go) {
    if (!go.IsDestroyRequested()) names.push_back(go.name());
  });
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace replay_probe_test
