// The replay probe's clip section on the ProbeTrack scene with the demo car:
// the round trip and file gates after the clip drive, with the clean-up of
// the clip files and of a clip folder the probe created; and the whole clip
// run as `vexa-demo --probe VEXA_ReplayProbe.RunClips` drives it, its checks
// in their fixed order, its two metrics, the drop box only during the run,
// and the user's own clips of the probe's names left alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/probe_runner.h"
#include "apps/vexa-demo/probe_track_scene.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/audio/audio_engine.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"
#include "tests/apps/probe_track_world.h"
#include "tests/probes/replay_probe_report_checks.h"

namespace apps_test {
namespace {

namespace fs = std::filesystem;
using QuorvaneGames::VEXA_ReplayClipIO;
using QuorvaneGames::VEXA_ReplayProbe;

// Awaits the wrapped coroutine to its end and only then sets the flag, so a test that steps frames
// by hand can tell when it has finished. The flag is written through a pointer, so it must live as
// long as the coroutine can still run.
platform::Coroutine ReplayClipRunMarkDone(platform::Coroutine inner, bool* done) {
  co_await std::move(inner);
  *done = true;
}

using ReplayClipRunTrack = ProbeTrackWorld;

// A clean clip folder, or none at all.
void ReplayClipRunFreshFolder(bool exists) {
  // The overload that takes an error code reports a failure there instead of throwing; a folder
  // that is already missing counts as no error.
  std::error_code ec;
  fs::remove_all(VEXA_ReplayClipIO::Folder(), ec);
  if (exists) {
    ASSERT_TRUE(platform::Files::CreateDirectory(VEXA_ReplayClipIO::Folder()).ok());
  }
}

// The probe-named files in the clip folder, sorted because a directory is listed in no set order
// and callers compare the whole list. With the error code, a missing folder gives an empty list,
// the same as a folder without such files.
std::vector<std::string> ReplayClipRunProbeFiles() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(VEXA_ReplayClipIO::Folder(), ec))
    if (entry.path().filename().string().starts_with("VEXA_ReplayProbe")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplayProbeClipRun, BothFileGatesPassAfterTheClipDriveAndTheCleanUpLeavesNoProbeFile) {
  // Whether the folder was there beforehand decides two results below: the last word of the
  // clean-up metric, and whether the folder still exists at the end.
  const struct {
    const char* what;
    bool folderExisted;
  } cases[] = {{"a clip folder the probe creates", false}, {"a clip folder that existed before", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReplayClipRunTrack track;
    ReplayClipRunFreshFolder(c.folderExisted);
    auto* probe = platform::GameObject::Create("Replay Probe Host")->AddComponent<VEXA_ReplayProbe>();
    // The car comes from the loaded scene, whose first frame the world's constructor has already
    // run.
    probe->car = QuorvaneGames::VEXA_SceneManager::Existing()->activePlayerVehicle.get();
    ASSERT_TRUE(probe->car);
    probe->EnsureDirector();
    track.runtime.RunFor(1.0);
    // This test calls the probe's steps one by one, so it sets this flag itself, and does so
    // before the drive and the gates: once clips are written the folder exists in both cases.
    probe->clipFolderCreatedByProbe = !platform::Files::DirectoryExists(VEXA_ReplayClipIO::Folder());
    bool done = false;
    probe->StartCoroutine(ReplayClipRunMarkDone(probe->RecordClipDrive(), &done));
    // The frame limit turns a drive that never ends into a failure at the next assertion instead
    // of a hang.
    for (int frame = 0; !done && frame < 20000; ++frame) track.runtime.Frame();
    ASSERT_TRUE(done);
    // The whole value must match, with exactly one decimal: "impactsOnPlayerDuringDrive=2
    // recordedSeconds=14.5" passes, "recordedSeconds=14" does not.
    EXPECT_TRUE(std::regex_match(replay_probe_test::MetricValue(*probe, "clip.drive"),
                                 std::regex(R"(impactsOnPlayerDuringDrive=\d+ recordedSeconds=\d+\.\d)")));
    // The drop box outlasts the drive; it has to be gone only after RestoreAll.
    EXPECT_NE(platform::GameObject::Find(VEXA_ReplayProbe::DropBoxName), nullptr);

    probe->RunClipRoundTripGate();
    probe->RunClipIOGate();
    for (const char* gate : {"replay-clip-roundtrip", "replay-clip-io"}) {
      const auto* check = replay_probe_test::FindCheck(*probe, gate);
      ASSERT_NE(check, nullptr) << gate;
      EXPECT_TRUE(check->pass) << gate << ": " << check->detail;
    }
    probe->RestoreAll();
    track.runtime.Frame();
    EXPECT_TRUE(ReplayClipRunProbeFiles().empty());
    // The counts must add up: 6 deleted here and 2 already deleted by a gate make 8, with none
    // left behind. A change to how many clip files the drive or the gates write or delete changes
    // this text.
    EXPECT_EQ(replay_probe_test::MetricValue(*probe, "clip.cleanup"),
              std::string("8 probe clip files: deleted 6, already deleted by a gate 2, left behind 0; "
                          "emptyFolderRemoved=") +
                  (c.folderExisted ? "False" : "True"));
    EXPECT_EQ(platform::Files::DirectoryExists(VEXA_ReplayClipIO::Folder()), c.folderExisted);
    EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::DropBoxName), nullptr);
  }
}

TEST(ReplayProbeClipRun, TheClipSectionRunsInItsOrderAndLeavesTheUsersClipsAlone) {
  const struct {
    const char* what;
    bool userClips;  // the folder holds clips named like the probe's before the run
  } cases[] = {{"no clip folder before the run", false}, {"the user's clips of the probe's names", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReplayClipRunTrack track;
    ReplayClipRunFreshFolder(c.userClips);
    // Both names carry the prefix that ReplayClipRunProbeFiles looks for, and they stand in sorted
    // order because the final check compares this list with its result.
    const std::vector<std::string> userFiles = {"VEXA_ReplayProbe play (mine).vexareplay",
                                                "VEXA_ReplayProbe short test.vexareplay"};
    if (c.userClips) {
      for (const std::string& file : userFiles) {
        ASSERT_TRUE(platform::Files::WriteAllText(VEXA_ReplayClipIO::Folder() / file, "the user's clip").ok());
      }
    }

    demo_app::ProbeRequest request;
    std::string error;
    ASSERT_TRUE(demo_app::ParseProbeRequest("VEXA_ReplayProbe.RunClips", request, error)) << error;
    demo_app::ProbeRunner runner;
    ASSERT_TRUE(runner.Start(request, error)) << error;
    bool boxSeen = false;
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    // The limit is 600 seconds of real time, not of scene time. The box is looked for after every
    // frame and the answer is kept, since it is gone again by the end.
    while (!runner.ended() && platform::Time::realtimeSinceStartupAsDouble() - start < 600.0) {
      track.runtime.Frame();
      boxSeen = boxSeen || platform::GameObject::Find(VEXA_ReplayProbe::DropBoxName) != nullptr;
    }
    // The argument is true only when the loop stopped at the time limit with the run still going.
    const demo_app::ProbeRunResult result = runner.Finish(!runner.ended());
    ASSERT_FALSE(result.timedOut);
    ASSERT_FALSE(result.report.empty()) << result.endLine;
    track.runtime.Frame();

    const auto text = platform::Files::ReadAllText(result.report);
    ASSERT_TRUE(text.ok());
    const nlohmann::ordered_json report = nlohmann::ordered_json::parse(text.value);
    std::vector<std::string> names;
    for (const auto& check : report["checks"]) {
      names.push_back(check["name"].get<std::string>());
      EXPECT_TRUE(check["pass"].get<bool>()) << names.back() << " — " << check["detail"];
    }
    // Comparing whole lists fixes the order as well as the names: a check that is added, dropped
    // or moved fails here until this list follows.
    EXPECT_EQ(names, (std::vector<std::string>{"replay-photomode-inactive-host", "replay-clip-roundtrip",
                                               "replay-clip-io", "replay-clip-play", "replay-clip-spawn-skip",
                                               "replay-clip-frame-scale", "replay-clip-seek-damage",
                                               "replay-clip-timeline-damaging", "replay-clip-validate"}));
    EXPECT_TRUE(report["allPass"].get<bool>());
    std::vector<std::string> metricNames;
    for (const auto& m : report["metrics"]) metricNames.push_back(m["name"].get<std::string>());
    // This one is an assertion because the lines below index the first two metrics.
    ASSERT_EQ(metricNames, (std::vector<std::string>{"clip.drive", "clip.cleanup"}));
    EXPECT_TRUE(std::regex_match(report["metrics"][0]["value"].get<std::string>(),
                                 std::regex(R"(impactsOnPlayerDuringDrive=\d+ recordedSeconds=\d+\.\d)")));
    // The counts are left open here, except that nothing may be left behind; the checks at the end
    // settle what became of the folder.
    EXPECT_TRUE(std::regex_match(report["metrics"][1]["value"].get<std::string>(),
                                 std::regex(R"(\d+ probe clip files: deleted \d+, already deleted by a gate \d+, )"
                                            R"(left behind 0; emptyFolderRemoved=(True|False))")));
    EXPECT_EQ(result.exit, demo_app::ProbeExit::Passed);

    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(platform::GameObject::Find(VEXA_ReplayProbe::DropBoxName), nullptr);
    EXPECT_EQ(platform::Files::DirectoryExists(VEXA_ReplayClipIO::Folder()), c.userClips);
    // The folder must list the same probe-named files as before the run: the user's two, or none.
    // Only names are compared, not contents.
    EXPECT_EQ(ReplayClipRunProbeFiles(), c.userClips ? userFiles : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace apps_test
