// The damage probe's whole run on the ProbeTrack scene with the demo car,
// driven by the probe runner as `vexa-demo --probe VEXA_DamageProbe` drives
// it: the checks in their order, all passing, the DONE line naming the
// report, the wall and the switched-off station and teleporter only during
// the run, the control flags and the stored damage given back. The run's
// length in game time and in wall time is recorded with the result.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/probe_runner.h"
#include "apps/vexa-demo/probe_track_scene.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/audio/audio_engine.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/storage/files.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/probes/VEXA_DamageProbe.h"
#include "tests/apps/probe_track_world.h"
#include "tests/probes/damage_probe_test_support.h"
#include "tests/support/runtime_fixture.h"

namespace apps_test {
namespace {

using QuorvaneGames::VEXA_DamageProbe;

// Each case notes the state before the run, steps frames by hand while watching the scene, then
// compares the report and the restored state with what was noted. The whole sequence runs twice,
// with and without a stored value.
TEST(DamageProbeRun, TheDamageProbeRunsOnTheProbeTrackAndGivesEverythingBack) {
  struct Case {
    const char* what;
    bool stored;  // a value under the car's key before the run
  };
  const Case cases[] = {{"stored damage before the run", true}, {"no stored damage before the run", false}};
  for (const Case& c : cases) {
    // Built inside the loop, so the second case starts in a new world after the first one's has
    // been destroyed. The runtime reference is valid only as long as this object.
    ProbeTrackWorld world;
    platform::Runtime& runtime = world.runtime;
    auto* manager = QuorvaneGames::VEXA_SceneManager::Existing();
    ASSERT_NE(manager, nullptr);
    QuorvaneGames::VEXA_CarController* car = manager->activePlayerVehicle.get();
    ASSERT_NE(car, nullptr) << c.what;
    ASSERT_NE(car->Damage().get(), nullptr) << c.what;
    QuorvaneGames::VEXA_Input* input = car->Inputs().get();
    ASSERT_NE(input, nullptr);
    // Noted before the runner starts; the comparison at the end is with these values, whatever
    // they are, not with fixed defaults.
    const bool brakeBefore = input->applyBrakeOnDisable, handbrakeBefore = input->applyHandBrakeOnDisable;
    // Both objects are looked up before the run and the pointers kept, so their active state can
    // be read later without finding them by name while they are switched off.
    platform::GameObject* station = platform::GameObject::Find("VEXA_RepairStation");
    platform::GameObject* teleporter = platform::GameObject::Find("VEXA_Teleporter");
    ASSERT_NE(station, nullptr);
    ASSERT_NE(teleporter, nullptr);
    const std::string key = QuorvaneGames::VEXA_Damage::StoreKey(car->Damage()->saveName);
    ASSERT_FALSE(key.empty());
    // Without a stored value nothing is written here, and the key is expected to be absent at the
    // end as well.
    if (c.stored) {
      ASSERT_TRUE(platform::Prefs::SetString(key, "damage the user kept"));
    }

    demo_app::ProbeRequest request;
    std::string error;
    ASSERT_TRUE(demo_app::ParseProbeRequest("VEXA_DamageProbe", request, error)) << error;
    demo_app::ProbeRunner runner;
    ASSERT_TRUE(runner.Start(request, error)) << error;
    // The cast is unchecked and relies on the request above naming VEXA_DamageProbe. The pointer
    // is used only while the loop runs, before Finish.
    auto* probe = static_cast<VEXA_DamageProbe*>(runner.probe());
    bool wallSeen = false, stationsOnDuringRun = false;
    // Three clocks are read: the platform's real time bounds the loop, game time and the steady
    // clock only supply the recorded lengths.
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    const double gameStart = platform::Time::timeAsDouble();
    const auto wallStart = std::chrono::steady_clock::now();
    // The limit of 300 seconds keeps a probe that never ends from hanging the test.
    while (!runner.ended() && platform::Time::realtimeSinceStartupAsDouble() - start < 300.0) {
      runtime.Frame();
      // Frames in which the probe has not taken the car's control are not sampled, as the station
      // and teleporter may rightly be on then.
      if (!probe->canControlDisabled) continue;  // from the set-up on
      // Both flags latch: one frame with the wall is enough to set the first, and one frame with
      // either object active is enough to fail the check on the second.
      wallSeen = wallSeen || platform::GameObject::Find(VEXA_DamageProbe::WallName) != nullptr;
      stationsOnDuringRun = stationsOnDuringRun || station->activeSelf() || teleporter->activeSelf();
    }
    // The argument is true only when the loop stopped at its time limit with the probe still
    // running.
    const demo_app::ProbeRunResult result = runner.Finish(!runner.ended());
    RecordProperty(std::string(c.stored ? "stored" : "unstored") + "_game_seconds",
                   std::to_string(platform::Time::timeAsDouble() - gameStart));
    RecordProperty(std::string(c.stored ? "stored" : "unstored") + "_wall_seconds",
                   std::to_string(std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count()));
    ASSERT_FALSE(result.timedOut) << c.what;
    // Fatal, because the file at this path is read next; the end line is printed to show how the
    // run finished instead.
    ASSERT_FALSE(result.report.empty()) << c.what << ": " << result.endLine;
    runtime.Frame();  // the wall's deferred destruction

    const auto text = platform::Files::ReadAllText(result.report);
    ASSERT_TRUE(text.ok());
    // ordered_json keeps the members in file order. The default json type sorts its keys, so a
    // report with "checks" written before "allPass" would still pass the comparison below.
    const nlohmann::ordered_json report = nlohmann::ordered_json::parse(text.value);
    std::vector<std::string> members;
    for (const auto& [name, value] : report.items()) members.push_back(name);
    EXPECT_EQ(members, (std::vector<std::string>{"allPass", "checks"}));
    std::vector<std::string> names;
    // Names are collected in report order, and a failing check is reported with its detail without
    // stopping the loop, so one run shows all failures.
    for (const auto& check : report["checks"]) {
      names.push_back(check["name"].get<std::string>());
      EXPECT_TRUE(check["pass"].get<bool>()) << c.what << ": " << names.back() << " — " << check["detail"];
    }
    // The expected list is joined group by group in the order the probe reports them, so a check
    // added to the probe has to be added here at the same place.
    std::vector<std::string> expected = probes_test::kDamageProbeBudgetChecks;
    expected.insert(expected.end(), {"front-zone-drops", "rear-zone-intact", "deformed-latched", "zone-event-fired",
                                     "damaged-event-fired", "overall-ratio-positive", "part-strength-drops",
                                     "repair-restores", "repaired-event-fired", "load-restores-zones",
                                     "load-restores-deform", "deflation-persists"});
    expected.insert(expected.end(), probes_test::kDamageMechanicsChecks.begin(),
                    probes_test::kDamageMechanicsChecks.end());
    expected.insert(expected.end(), probes_test::kDamageProbeSolverChecks.begin(),
                    probes_test::kDamageProbeSolverChecks.end());
    expected.insert(expected.end(), probes_test::kDamageProbeIntegrationChecks.begin(),
                    probes_test::kDamageProbeIntegrationChecks.end());
    expected.insert(expected.end(), probes_test::kDamageProbeStandDownChecks.begin(),
                    probes_test::kDamageProbeStandDownChecks.end());
    // The budget-t3 checks come last, after the stand-down group, and not with the budget checks
    // that open the list.
    for (const char* name :
         {"budget-t3-reports-memory",
          "budget-t3-not-reached-by-cpu-pressure", "budget-t3-honours-master-switch", "budget-t3-releases-over-cap",
          "budget-t3-mesh-state-preserved", "budget-t3-bakes-before-dispose", "budget-t3-no-rebuild-while-dormant",
          "budget-t3-releases-back-under-cap", "budget-t3-rebuilds-after-release"})
      expected.push_back(name);
    // Comparing whole vectors catches a missing, extra, repeated or reordered check, which the
    // pass flags alone would not show.
    EXPECT_EQ(names, expected) << c.what;
    EXPECT_TRUE(report["allPass"].get<bool>()) << c.what;
    EXPECT_EQ(result.exit, demo_app::ProbeExit::Passed) << c.what;
    EXPECT_EQ(result.endLine, "VEXA_DamageProbe: DONE allPass=True -> " + result.report.string()) << c.what;

    // Needed beside the check that no wall is left: that one would also pass if the wall had never
    // been built.
    EXPECT_TRUE(wallSeen) << c.what;
    EXPECT_FALSE(stationsOnDuringRun) << c.what;
    EXPECT_EQ(platform::GameObject::Find(VEXA_DamageProbe::WallName), nullptr) << c.what;
    EXPECT_TRUE(station->activeSelf()) << c.what;
    EXPECT_TRUE(teleporter->activeSelf()) << c.what;
    EXPECT_TRUE(car->canControl) << c.what;
    EXPECT_EQ(input->applyBrakeOnDisable, brakeBefore) << c.what;
    EXPECT_EQ(input->applyHandBrakeOnDisable, handbrakeBefore) << c.what;
    EXPECT_TRUE(car->Damage()->repaired) << c.what;
    // Checks both cases at once: the key must still exist if it was stored before, and the run
    // must not leave one behind if it was not.
    EXPECT_EQ(platform::Prefs::HasKey(key), c.stored) << c.what;
    if (c.stored) {
      EXPECT_EQ(platform::Prefs::GetString(key), "damage the user kept") << c.what;
    }
    // The scene's crash camera films the wall crash in slow motion; once its
    // shot and the clock's recovery are over, the clock is as the probe found it.
    if (const auto* crashCamera = QuorvaneGames::VEXA_CrashCamera::Existing()) {
      // The wait has its own start, so its 10 seconds are not used up by the run before it. If
      // they pass, the loop simply ends and the time scale check below decides.
      const double shotStart = platform::Time::realtimeSinceStartupAsDouble();
      while ((crashCamera->InSequence() || crashCamera->IsRecoveringTime()) &&
             platform::Time::realtimeSinceStartupAsDouble() - shotStart < 10.0)
        runtime.Frame();
    }
    EXPECT_EQ(platform::Time::timeScale(), 1.0f) << c.what;
  }
}

}  // namespace
}  // namespace apps_test
