// The replay probe's full run on the ProbeTrack scene with the demo car, its
// scene director in place: every section runs, every check but the refusal
// check (which needs a multiplayer layer this build has not) passes, the
// sections' checks come in their order, and afterwards nothing of the probe
// is left: no object named like it, no handler of it subscribed, the car
// the player, and the physics step, the time scale and the director's
// settings what they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/probe_track_scene.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/platform/audio/audio_engine.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace apps_test {
namespace {

using QuorvaneGames::VEXA_ReplayDirector;
using QuorvaneGames::VEXA_ReplayProbe;

// The settings of a director a run may touch, in one comparable record.
struct FullRunDirectorSettings {
  float bufferSeconds, propRadius, budget, crashSlowMo, rewindSpeed, cutMin, cutMax, autoHide;
  bool slowMo, openAtCurrent, enabled;
  bool operator==(const FullRunDirectorSettings&) const = default;
};

FullRunDirectorSettings FullRunSettingsOf(const VEXA_ReplayDirector& d) {
  return {d.bufferSeconds,   d.propRadius,        d.damageSnapshotBudgetMB, d.crashSlowMoScale,
          d.rewindSpeed,     d.autoCutMinSeconds, d.autoCutMaxSeconds,      d.autoHideSeconds,
          d.slowMoOnCrashes, d.openAtCurrentMoment, d.enabled()};
}

// The names of the scene objects not being destroyed.
std::vector<std::string> FullRunLiveObjectNames() {
  std::vector<std::string> names;
  platform::Runtime::Current().ForEachSceneObject([&](platform::GameObject& go) {
    if (!go.IsDestroyRequested()) names.push_back(go.name());
  });
  return names;
}

// The last gate's drive can end in a live crash whose crash-camera shot is
// still slowing time when the run ends; the shot gives the time scale and the
// physics step back itself, the scale over a ramp of real time after the shot
// has ended. Runs frames until the camera holds the clock no more.
void FullRunWaitForTheCrashShot(platform::Runtime& runtime) {
  for (int frame = 0; frame < 3000 && (QuorvaneGames::VEXA_CrashCamera::IsActive ||
                                       QuorvaneGames::VEXA_CrashCamera::OwnsTimeNow);
       ++frame)
    runtime.Frame();
}

// Checks of the full run this build has, in the order its sections record them.
const std::vector<std::string>& FullRunSectionOrder() {
  static const std::vector<std::string> order = {
      "replay-recording-advances", "replay-record-alloc-free", "replay-player-always-recorded",
      "replay-rewind-spin", "replay-restore-exact", "replay-damage-base-start", "replay-damage-base",
      "replay-photomode-timescale", "replay-restore-mid-shift-replay-run", "replay-restore-mid-shift",
      "replay-broken-part-not-frozen", "replay-no-live-contact-effects-start", "replay-no-live-contact-effects",
      "replay-trim-terminates", "replay-photomode-inactive-host", "replay-clip-validate",
      "replay-camera-restored", "replay-no-skidmarks-during-replay", "replay-refusals",
      "replay-lifecycle-restores", "replay-parking-and-teleport", "replay-prop-posing",
      "replay-playing-alloc-free", "replay-mid-replay-join", "replay-snapshot-per-car", "replay-start-rollback",
      "replay-prop-purge-after-repair", "replay-no-director", "replay-t12-no-console-errors",
      "replay-restore-world-state", "replay-restore-detached-wheel", "replay-drag-pinch-mouse-ignored",
      "replay-snapshot-base-no-cross-slot-trim", "replay-drag-pinch-recovers-lost-release",
      "replay-wheel-debris-pruned", "replay-restore-empty-latches", "replay-window-floors-on-player-restart"};
  return order;
}

TEST(ReplayProbeFullRun, EverySectionRunsEachCheckButTheRefusalsPassesAndNothingOfTheProbeIsLeft) {
  platform::Runtime runtime;
  demo_app::DemoContent content;
  platform::AudioEngine::Current();
  demo_app::RegisterProbeTrackScene(content);
  platform::SceneManager::LoadScene(demo_app::kProbeTrackScene);
  runtime.Frame();
  QuorvaneGames::VEXA_CarController* car = QuorvaneGames::VEXA_SceneManager::Existing()->activePlayerVehicle.get();
  ASSERT_NE(car, nullptr);
  auto* sceneDirector =
      platform::GameObject::Create("Scene Replay Director")->AddComponent<VEXA_ReplayDirector>();
  runtime.Frame();
  const FullRunDirectorSettings settings = FullRunSettingsOf(*sceneDirector);
  const float fixedDeltaTime = platform::Time::fixedDeltaTime();
  const float timeScale = platform::Time::timeScale();
  const int collisionHandlers = QuorvaneGames::VEXA_Events::OnVEXACollisionEnter.Count();
  const int repairedHandlers = QuorvaneGames::VEXA_Events::OnVEXARepaired.Count();

  auto* probe = platform::GameObject::Create("Replay Probe Host")->AddComponent<VEXA_ReplayProbe>();
  probe->RunAll();
  for (int frame = 0; frame < 400000 && !probe->Finished(); ++frame) runtime.Frame();
  ASSERT_TRUE(probe->Finished());
  runtime.Frame();  // destroyed objects are gone at the end of a frame
  FullRunWaitForTheCrashShot(runtime);
  EXPECT_FALSE(QuorvaneGames::VEXA_CrashCamera::IsActive);
  EXPECT_FALSE(QuorvaneGames::VEXA_CrashCamera::OwnsTimeNow);

  std::vector<std::string> seen;
  for (const VEXA_ReplayProbe::CheckResult& check : probe->results) {
    if (check.name == "replay-refusals")
      EXPECT_FALSE(check.pass) << "a build without a multiplayer layer cannot verify that refusal";
    else
      EXPECT_TRUE(check.pass) << check.name << ": " << check.detail;
    const auto& order = FullRunSectionOrder();
    if (std::find(order.begin(), order.end(), check.name) != order.end()) seen.push_back(check.name);
  }
  EXPECT_EQ(seen, FullRunSectionOrder());
  EXPECT_EQ(probe->results.back().name, "replay-window-floors-on-player-restart");

  for (const std::string& name : FullRunLiveObjectNames())
    EXPECT_FALSE(name.starts_with("VEXA_ReplayProbe")) << name;
  EXPECT_EQ(QuorvaneGames::VEXA_Events::OnVEXACollisionEnter.Count(), collisionHandlers);
  EXPECT_EQ(QuorvaneGames::VEXA_Events::OnVEXARepaired.Count(), repairedHandlers);
  EXPECT_EQ(QuorvaneGames::VEXA_SceneManager::Existing()->activePlayerVehicle.get(), car);
  EXPECT_FALSE(car->Inputs()->IsControlled());
  EXPECT_EQ(platform::Time::fixedDeltaTime(), fixedDeltaTime);
  EXPECT_EQ(platform::Time::timeScale(), timeScale);
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  EXPECT_EQ(VEXA_ReplayDirector::Current(), sceneDirector);
  EXPECT_TRUE(FullRunSettingsOf(*sceneDirector) == settings);
}

// Without a scene director of its own: the run leaves the time scale as it
// found it, with no replay and no crash-camera shot running.
TEST(ReplayProbeFullRun, TheWholeRunGivesTheTimeScaleBack) {
  platform::Runtime runtime;
  demo_app::DemoContent content;
  platform::AudioEngine::Current();
  demo_app::RegisterProbeTrackScene(content);
  platform::SceneManager::LoadScene(demo_app::kProbeTrackScene);
  runtime.Frame();
  const float timeScale = platform::Time::timeScale();
  auto* probe = platform::GameObject::Create("Replay Probe Host")->AddComponent<VEXA_ReplayProbe>();
  probe->RunAll();
  for (int frame = 0; frame < 400000 && !probe->Finished(); ++frame) runtime.Frame();
  ASSERT_TRUE(probe->Finished());
  FullRunWaitForTheCrashShot(runtime);
  EXPECT_EQ(platform::Time::timeScale(), timeScale);
}

}  // namespace
}  // namespace apps_test
