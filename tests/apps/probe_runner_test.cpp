// The probe runner on the ProbeTrack scene, in the test process: the
// time-scale probe's full run (its report under the data folder, named and
// laid out as the runner's driver reads it, within its span of virtual
// time), the crash-camera probe's full run and its run whose first section
// throws, the replay probe's run (a director provided and gone afterwards, its
// report's members in order), the audio probe's run on the demo car, the runs
// that end without a report (refused, a phase that throws), requests it cannot
// start, and the verdict it reads from a report.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/probe_runner.h"
#include "apps/vexa-demo/probe_track_scene.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_engine.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_AudioProbe.h"
#include "vexa/probes/VEXA_CameraModeProbe.h"
#include "vexa/probes/VEXA_CrashCamProbe.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/probes/VEXA_TimeScaleProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/probes/crash_cam_probe_test_support.h"
#include "tests/probes/replay_probe_report_checks.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace apps_test {
namespace {

using demo_app::ProbeExit;
using demo_app::ProbeRequest;
using QuorvaneGames::VEXA_TimeScaleProbe;

// Nothing is loaded by the fixture itself. Tests on the track call LoadProbeTrack first, others
// register a scene of their own or use only the data folder. Run needs a loaded scene to be there
// already, since it only parses the request and hands it to the runner with the fixture's runtime.
class ProbeRunnerTest : public platform_test::RuntimeTest {
 protected:
  void LoadProbeTrack() {
    // Set up before the scene loads, so the car's sounds find an output from their first frame.
    platform::AudioEngine::Current();  // the null output: sounds advance, played one-shots end
    // The scene is loaded by name, so its registration has to come before LoadScene. content_ is a
    // fixture member and so lives through the whole test.
    demo_app::RegisterProbeTrackScene(content_);
    platform::SceneManager::LoadScene(demo_app::kProbeTrackScene);
    // One frame passes before a test looks at the scene; Player() and the snapshots are read only
    // after it.
    rt().Frame();
  }
  // Gives null both without a scene manager and with a manager that has no active vehicle, so
  // tests assert the result before using it. It searches the scene that is loaded at the time of
  // the call, which also lets the test that builds its own runtimes use it.
  QuorvaneGames::VEXA_CarController* Player() {
    auto* manager = platform::FindObjectOfType<QuorvaneGames::VEXA_SceneManager>();
    return manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
  }
  // A spec that does not parse is recorded as a failure, but the run is still attempted. The error
  // text is the caller's and is not cleared here, so a test that makes several runs and reads the
  // message clears it between them.
  demo_app::ProbeRunResult Run(const char* spec, double limit, std::string& error) {
    ProbeRequest request;
    EXPECT_TRUE(demo_app::ParseProbeRequest(spec, request, error)) << error;
    return demo_app::RunProbe(rt(), request, limit, error);
  }
  // The folder carries the probe's class name. Tests use it both ways: a finished run's report
  // must lie directly in it, and a run without a report must not have created it.
  std::filesystem::path ReportFolder() {
    return platform::Application::persistentDataPath() / VEXA_TimeScaleProbe::ClassName;
  }
  demo_app::DemoContent content_;
};

// The report a run wrote, parsed in its members' order.
void ReadProbeReport(const std::filesystem::path& path, nlohmann::ordered_json& report) {
  const auto text = platform::Files::ReadAllText(path);
  // ASSERT returns from this function only, which is why the report comes back through a parameter
  // and callers wrap the call in ASSERT_NO_FATAL_FAILURE; without the wrapper they would go on
  // with an empty report.
  ASSERT_TRUE(text.ok());
  // Text that is not JSON makes this parse throw, which ends the calling test as failed.
  report = nlohmann::ordered_json::parse(text.value);
}

// Works on an ordered_json because that keeps the members in file order, while a plain
// nlohmann::json would sort them by key. Comparing the result with a list therefore checks the
// names, their order and that there is no extra member. It serves nested objects too, such as the
// camera report's pivot position.
std::vector<std::string> ReportMemberNames(const nlohmann::ordered_json& report) {
  std::vector<std::string> members;
  for (const auto& [key, value] : report.items()) members.push_back(key);
  return members;
}

// Parsing needs no runtime or scene, so this is a plain TEST without the fixture.
TEST(ProbeRequestParse, ReadsClassEntryPointAndArgument) {
  struct Case {
    const char* text;
    bool ok;
    const char* probeClass;
    const char* entryPoint;
    // Two kinds of nothing are kept apart: nullopt when the text has no parentheses, an empty
    // string when it has an empty pair, as in "RunAll()".
    std::optional<std::string> argument;
  };
  // A bare class name gets the entry point RunAll. What stands between the parentheses stays one
  // string, so "VEXA_DemoCar,Other" is not split at the comma. Refused are an empty text, a dot
  // with no name after it, an argument without an entry point, a missing closing parenthesis, and
  // a class name with path characters.
  const Case cases[] = {
      {"VEXA_TimeScaleProbe", true, "VEXA_TimeScaleProbe", "RunAll", std::nullopt},
      {"VEXA_ReplayProbe.RunFleet(VEXA_DemoCar,Other)", true, "VEXA_ReplayProbe", "RunFleet",
       std::string("VEXA_DemoCar,Other")},
      {"VEXA_ReplayProbe.RunSkidPacingExperiment(true)", true, "VEXA_ReplayProbe", "RunSkidPacingExperiment",
       std::string("true")},
      {"VEXA_ReplayProbe.RunAll()", true, "VEXA_ReplayProbe", "RunAll", std::string()},
      {"", false, "", "", std::nullopt},
      {"VEXA_ReplayProbe.", false, "", "", std::nullopt},
      {"VEXA_ReplayProbe(x)", false, "", "", std::nullopt},
      {"VEXA_ReplayProbe.RunFleet(x", false, "", "", std::nullopt},
      {"../VEXA_ReplayProbe", false, "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    ProbeRequest request;
    std::string error;
    ASSERT_EQ(demo_app::ParseProbeRequest(c.text, request, error), c.ok) << c.text << ": " << error;
    // For a refused text only the presence of a message counts; the fields of the request are not
    // looked at, so nothing is promised about them.
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(request.probeClass, c.probeClass) << c.text;
    EXPECT_EQ(request.entryPoint, c.entryPoint) << c.text;
    EXPECT_EQ(request.argument, c.argument) << c.text;
  }
}

TEST_F(ProbeRunnerTest, TheProbeTrackHoldsGroundASpawnPointAndThePlayerCarWithItsSound) {
  // Capturing starts before the load, because the scene's log line and possible errors are written
  // while it loads.
  platform_test::LogCapture log;
  LoadProbeTrack();
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, "Scene 'ProbeTrack': "));
  EXPECT_EQ(log.Count(platform::LogKind::Error), 0u);
  ASSERT_NE(platform::GameObject::Find("VEXA_SpawnPoint"), nullptr);
  QuorvaneGames::VEXA_CarController* car = Player();
  ASSERT_NE(car, nullptr);
  EXPECT_NE(car->Audio().get(), nullptr);
  auto* manager = platform::FindObjectOfType<QuorvaneGames::VEXA_SceneManager>();
  EXPECT_NE(manager->activePlayerCamera.get(), nullptr);
  // The ground may consist of several boxes, so the areas of all colliders with this name are
  // added up; the sum must reach 600 x 600 = 360000 square units.
  float area = 0.0f;
  for (auto* box : platform::FindObjectsOfType<platform::BoxCollider>())
    if (box->gameObject().name() == "Ground Collider") area += box->size().x * box->size().z;
  EXPECT_GE(area, 600.0f * 600.0f);
  // A second car parked far from the spawn point, never the player; and the crash camera.
  const auto cars = platform::FindObjectsOfType<QuorvaneGames::VEXA_CarController>();
  // Exactly two cars, so the loop below checks exactly one: the car that is not the player.
  ASSERT_EQ(cars.size(), 2u);
  for (const QuorvaneGames::VEXA_CarController* other : cars) {
    if (other == car) continue;
    // Together with the distance this keeps the parked car out of the way: it must not register
    // itself as the player's vehicle, and it must not stand where the probes drive.
    EXPECT_TRUE(other->neverAutoRegister);
    EXPECT_GT((other->transform().position() - car->transform().position()).magnitude(), 100.0f);
  }
  EXPECT_NE(platform::FindObjectOfType<QuorvaneGames::VEXA_CrashCamera>(), nullptr);
  EXPECT_EQ(platform::FindObjectOfType<VEXA_TimeScaleProbe>(), nullptr);  // the runner adds a probe, the scene none
}

TEST_F(ProbeRunnerTest, TheTimeScaleProbeRunsToItsReportAndTheExitFollowsItsVerdict) {
  LoadProbeTrack();
  QuorvaneGames::VEXA_CarController* car = Player();
  ASSERT_NE(car, nullptr);
  platform_test::LogCapture log;
  std::string error;
  const demo_app::ProbeRunResult result = Run("VEXA_TimeScaleProbe", 120.0, error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_FALSE(result.timedOut);
  // The span is checked from both sides: a run that skipped a phase would end too early, and one
  // that waited too long would pass 60 although it is still well below the limit of 120 given to
  // Run.
  EXPECT_GE(result.realSeconds, 49.0);
  EXPECT_LE(result.realSeconds, 60.0);
  ASSERT_FALSE(result.report.empty()) << result.endLine;

  // "report_" + local time "yyyyMMdd_HHmmss" + ".json" under the class's folder.
  EXPECT_EQ(result.report.parent_path(), ReportFolder());
  const std::string name = result.report.filename().string();
  // 7 characters for "report_", 15 for the date, underscore and time, 5 for ".json": 27 in all.
  ASSERT_EQ(name.size(), 7u + 15u + 5u) << name;
  EXPECT_TRUE(name.starts_with("report_")) << name;
  EXPECT_TRUE(name.ends_with(".json")) << name;
  // Positions 7 to 14 are the eight date digits, 15 the underscore, 16 to 21 the six time digits;
  // position 22 is the dot of the extension, where the loop stops.
  for (std::size_t i = 7; i < 22; ++i)
    EXPECT_TRUE(i == 15 ? name[i] == '_' : (name[i] >= '0' && name[i] <= '9')) << name;

  nlohmann::ordered_json report;
  ASSERT_NO_FATAL_FAILURE(ReadProbeReport(result.report, report));
  EXPECT_EQ(ReportMemberNames(report), (std::vector<std::string>{"vehicleName", "phases", "allPass"}));
  EXPECT_EQ(report["vehicleName"], car->gameObject().name());
  ASSERT_EQ(report["phases"].size(), 5u);
  // The members of one phase in the order they are written. A member added to, renamed in or moved
  // within the probe's report has to be changed here too.
  const std::vector<std::string> fields = {"timescale",
                                           "ticks",
                                           "engineAudibleEligibleTicks",
                                           "engineSilentTicks",
                                           "silentRatio",
                                           "oneShotMax",
                                           "oneShotResidue",
                                           "lightSlipTicks",
                                           "skidMutedDuringLightSlipTicks",
                                           "maxSkidVolume",
                                           "recoverySeconds",
                                           "pass",
                                           "skidCheckSkipped",
                                           "note"};
  // The scales in the order of the report's phases, so index 3 further down is the phase at 0.02
  // and the last one is the fully stopped clock.
  const float scales[] = {1.0f, 2.0f, 0.2f, 0.02f, 0.0f};
  bool allPass = true;
  for (std::size_t i = 0; i < 5; ++i) {
    const auto& phase = report["phases"][i];
    std::vector<std::string> keys;
    for (const auto& [key, value] : phase.items()) keys.push_back(key);
    EXPECT_EQ(keys, fields) << i;
    EXPECT_FLOAT_EQ(phase["timescale"].get<float>(), scales[i]) << i;
    // The verdict is worked out again from the phases instead of being expected to be true. The
    // test thus holds for a passing and a failing car alike: what it demands is that the report's
    // allPass, the exit and the end line agree with the phases.
    allPass = allPass && phase["pass"].get<bool>();
  }
  EXPECT_TRUE(report["phases"][3]["skidCheckSkipped"].get<bool>());
  EXPECT_TRUE(report["phases"][3]["note"].get<std::string>().starts_with("skid check skipped (0.12 s"));
  EXPECT_EQ(report["allPass"].get<bool>(), allPass);
  EXPECT_EQ(result.exit, allPass ? ProbeExit::Passed : ProbeExit::Failed);

  // The capture began after the scene was loaded, so the count covers the run alone; a second line
  // would mean the probe had started twice.
  EXPECT_EQ(log.Count(platform::LogKind::Log, "VEXA_TimeScaleProbe: target vehicle '" + car->gameObject().name() +
                                                  "', input=ok, damage disabled="),
            1u);
  // The booleans in the end line are written "True" and "False" with a capital, unlike the JSON
  // values in the report.
  EXPECT_EQ(result.endLine, "VEXA_TimeScaleProbe: DONE allPass=" + std::string(allPass ? "True" : "False") + " -> " +
                                result.report.string());
  // The last phase has scale 0, so a probe that did not put the clock back would leave the game
  // standing still.
  EXPECT_EQ(platform::Time::timeScale(), 1.0f);
}

// What the crash-camera probe captures and must give back, on the loaded scene.
probes_test::CrashCamGlobals ProbeTrackCrashCamNow() {
  // Needs the probe track loaded: the manager and the crash camera are used without a null check.
  // The snapshot is a value, so one taken before a run can be compared with one taken after it.
  const auto* manager = platform::FindObjectOfType<QuorvaneGames::VEXA_SceneManager>();
  return probes_test::ReadCrashCamGlobals(*QuorvaneGames::VEXA_CrashCamera::Instance(),
                                          manager->activePlayerCamera.get());
}

TEST_F(ProbeRunnerTest, TheCrashCamProbeRunsItsChecksInSectionOrderAndGivesEverythingBack) {
  LoadProbeTrack();
  ASSERT_NE(Player(), nullptr);
  // With a second car present, a probe that picked any car instead of the player's could be
  // noticed.
  ASSERT_EQ(platform::FindObjectsOfType<QuorvaneGames::VEXA_CarController>().size(), 2u);  // the decoy
  const probes_test::CrashCamGlobals before = ProbeTrackCrashCamNow();
  std::string error;
  const demo_app::ProbeRunResult result = Run("VEXA_CrashCamProbe", 300.0, error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_FALSE(result.timedOut);
  ASSERT_FALSE(result.report.empty()) << result.endLine;
  EXPECT_EQ(result.report.parent_path(),
            platform::Application::persistentDataPath() / QuorvaneGames::VEXA_CrashCamProbe::ClassName);

  nlohmann::ordered_json report;
  ASSERT_NO_FATAL_FAILURE(ReadProbeReport(result.report, report));
  EXPECT_EQ(ReportMemberNames(report), (std::vector<std::string>{"allPass", "checks"}));
  std::vector<std::string> names;
  bool allPass = true;
  for (const auto& check : report["checks"]) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : check.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "pass", "detail"}));
    names.push_back(check["name"].get<std::string>());
    allPass = allPass && check["pass"].get<bool>();
    // Stricter than the time-scale test: here each check has to pass on the demo car, and a
    // failing one is reported by name with its detail. The comparison of allPass below then guards
    // the summary itself.
    EXPECT_TRUE(check["pass"].get<bool>()) << names.back() << ": " << check["detail"].get<std::string>();
  }
  // Comparing whole lists catches a section that was skipped, doubled or run out of order, which
  // the pass flags alone would not show.
  EXPECT_EQ(names, probes_test::kCrashCamProbeChecks);  // every check, in section order
  EXPECT_EQ(report["allPass"].get<bool>(), allPass);
  EXPECT_EQ(result.exit, allPass ? ProbeExit::Passed : ProbeExit::Failed);
  EXPECT_EQ(result.endLine, "VEXA_CrashCamProbe: DONE allPass=" + std::string(allPass ? "True" : "False") + " -> " +
                                result.report.string());
  EXPECT_EQ(ProbeTrackCrashCamNow(), before);
}

TEST_F(ProbeRunnerTest, ACrashCamRunWhoseFirstSectionThrowsEndsWithoutAReportAndGivesEverythingBack) {
  LoadProbeTrack();
  const probes_test::CrashCamGlobals before = ProbeTrackCrashCamNow();
  // The probe is put into the scene before the run so that a hook can be attached; the runner then
  // uses this one instead of adding its own.
  auto* probe = platform::GameObject::Create("VEXA_CrashCamProbe")->AddComponent<QuorvaneGames::VEXA_CrashCamProbe>();
  // The hook is called with the section's name. Throwing at "CameraMode", the first section, ends
  // the run after the probe has taken its snapshot of the globals but before any report exists.
  probe->onSectionWait = [](const std::string& section) {
    if (section == "CameraMode") throw std::runtime_error("section hook failed");
  };
  std::string error;
  const demo_app::ProbeRunResult result = Run("VEXA_CrashCamProbe", 60.0, error);
  // The error text is for requests that cannot be started. This run did start, so its failure
  // shows in the exit and the end line, and the error stays empty.
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exit, ProbeExit::NoReport);
  EXPECT_NE(result.endLine.find("section hook failed"), std::string::npos) << result.endLine;
  EXPECT_EQ(ProbeTrackCrashCamNow(), before);
  // Not even the folder may be there. The check relies on no earlier run of this probe having
  // written to the same data folder.
  EXPECT_FALSE(platform::Files::DirectoryExists(platform::Application::persistentDataPath() /
                                                QuorvaneGames::VEXA_CrashCamProbe::ClassName));
}

// What the audio probe may change on the demo car, the clock and the frame
// rate, and must give back.
struct AudioProbeTouched {
  // The values are compared exactly, floats included, so the probe has to put back the saved
  // values themselves; undoing a change by arithmetic could miss by a rounding step.
  float timeScale, fixedDeltaTime;
  int targetFrameRate, vSyncCount;
  bool overridden, crashCameraEnabled, autoReverse, turboCharged;
  // Pointers, so the comparison asks for the same clip objects in the same order, not for clips
  // that sound alike.
  std::vector<platform::AudioClip*> limiterClips;
  QuorvaneGames::VEXA_Audio::EngineBlendMode mode;
  std::vector<float> refs;
  QuorvaneGames::VEXA_Audio::EngineLoadSource loadSource;
  float loadBlend;
  bool engineBraking, forceToNGear;
  // Compares member by member, so a field added to the struct is part of the check as soon as
  // AudioProbeTouchedNow fills it.
  friend bool operator==(const AudioProbeTouched&, const AudioProbeTouched&) = default;
};

AudioProbeTouched AudioProbeTouchedNow(QuorvaneGames::VEXA_CarController& car) {
  QuorvaneGames::VEXA_Audio& audio = *car.Audio();
  // The search includes inactive objects, so a crash camera the probe switched off and forgot is
  // still found and shows as a difference. A scene without one reads as not enabled.
  const auto* crash = platform::FindObjectOfType<QuorvaneGames::VEXA_CrashCamera>(true);
  // The values fill the struct by position and must follow the order of its members. The empty
  // braces hold the place of refs, which the loop below fills.
  AudioProbeTouched t{platform::Time::timeScale(), platform::Time::fixedDeltaTime(),
                      platform::FrameRate::targetFrameRate(), platform::FrameRate::vSyncCount(),
                      car.Inputs()->overridePlayerInputs, crash != nullptr && crash->enabled(),
                      car.Inputs()->autoReverse, car.Engine()->turboCharged,
                      audio.limiterSound.audioClips, audio.engineBlendMode,
                      {}, audio.engineLoadSource,
                      audio.engineLoadBlend, car.Engine()->engineBraking,
                      car.Gearbox()->forceToNGear};
  // An empty layer slot is noted as -1 rather than left out, so the remaining values keep their
  // positions and a slot that was filled or emptied shows up.
  for (const auto& layer : audio.engineSounds) t.refs.push_back(layer ? layer->referenceRPM : -1.0f);
  return t;
}

TEST_F(ProbeRunnerTest, TheAudioProbeRunsOnTheDemoCarAndGivesEverythingBack) {
  LoadProbeTrack();
  QuorvaneGames::VEXA_CarController* car = Player();
  ASSERT_NE(car, nullptr);
  QuorvaneGames::VEXA_Audio* audio = car->Audio().get();
  ASSERT_NE(audio, nullptr);
  // With no limiter clips on the car, the clip list in the snapshot would be empty from the start
  // and prove little about giving it back.
  ASSERT_FALSE(audio->limiterSound.audioClips.empty());
  const AudioProbeTouched before = AudioProbeTouchedNow(*car);
  // Counts the filled slots only; the number goes into the sample count expected in the first
  // check's detail.
  int layers = 0;
  for (const auto& layer : audio->engineSounds) layers += layer ? 1 : 0;
  platform_test::LogCapture log;
  std::string error;
  const demo_app::ProbeRunResult result = Run("VEXA_AudioProbe", 600.0, error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_FALSE(result.timedOut);
  ASSERT_FALSE(result.report.empty()) << result.endLine;
  EXPECT_EQ(result.report.parent_path(),
            platform::Application::persistentDataPath() / QuorvaneGames::VEXA_AudioProbe::ClassName);
  EXPECT_TRUE(result.report.filename().string().starts_with("report_"));

  nlohmann::ordered_json report;
  ASSERT_NO_FATAL_FAILURE(ReadProbeReport(result.report, report));
  EXPECT_EQ(ReportMemberNames(report), (std::vector<std::string>{"allPass", "checks"}));
  ASSERT_FALSE(report["checks"].empty());
  bool allPass = true;
  for (const auto& check : report["checks"]) {
    allPass = allPass && check["pass"].get<bool>();
    EXPECT_TRUE(check["pass"].get<bool>()) << check["name"] << ": " << check["detail"];
  }
  EXPECT_EQ(report["allPass"].get<bool>(), allPass);
  EXPECT_EQ(result.exit, allPass ? ProbeExit::Passed : ProbeExit::Failed);
  std::vector<std::string> names;
  for (const auto& check : report["checks"]) names.push_back(check["name"].get<std::string>());
  // The full list in order: a check that is dropped, added or renamed fails here even when all the
  // others pass.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "audio-legacy-bitwise", "audio-default-ladder", "audio-slowmo-no-silence",
                       "audio-blend-power-flat", "audio-load-crossfade-no-dip", "audio-blend-no-gap",
                       "audio-blend-gate-rejects-invalid-refs", "audio-blend-gate-accepts-valid-refs",
                       "audio-pitch-tracks-rpm", "audio-layer-unison", "audio-voice-count",
                       "audio-load-torque-limiter-idle", "audio-load-torque-limiter",
                       "audio-load-torque-limiter-overrun", "audio-load-torque-coast-drive-zero",
                       "audio-load-torque-axis-not-squared", "audio-blowoff-not-dropped",
                       "audio-shift-reverse-audible", "audio-limiter-rate-capped"}));
  // The sample count is 361 for each layer of the three sets: 4 in the synthetic set, 2 in the
  // sparse one and the car's own filled layers. A car with 4 layers gives 361 * (4 + 2 + 4) =
  // 3610.
  EXPECT_TRUE(report["checks"][0]["detail"].get<std::string>().starts_with(
      "3 layer sets (synthetic-4layer-tie, sparse-with-nulls, vehicle-serialized), " +
      std::to_string(361 * (4 + 2 + layers)) + " rpm samples"))
      << report["checks"][0]["detail"];
  EXPECT_EQ(result.endLine, "VEXA_AudioProbe: DONE allPass=" + std::string(allPass ? "True" : "False") + " -> " +
                                result.report.string());

  // The clock, the frame rate and everything the sections changed on the car are as before.
  EXPECT_EQ(AudioProbeTouchedNow(*car), before);
  // Equality with the snapshot would also hold if the override had been on before the run, so its
  // being off is checked by itself.
  EXPECT_FALSE(car->Inputs()->overridePlayerInputs);
}

TEST_F(ProbeRunnerTest, TheCameraModeProbeRunsEightCasesOnTheDemoCarAndGivesTheCameraBack) {
  LoadProbeTrack();
  QuorvaneGames::VEXA_CarController* car = Player();
  ASSERT_NE(car, nullptr);
  auto* camera = platform::FindObjectOfType<QuorvaneGames::VEXA_Camera>();
  ASSERT_NE(camera, nullptr);
  // Both settings are changed by the cases, so they are noted before the run and compared at the
  // end.
  const auto startMode = camera->cameraMode;
  const bool startEffects = camera->enableCollisionEffects;
  std::string error;
  const demo_app::ProbeRunResult result = Run("VEXA_CameraModeProbe", 120.0, error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_FALSE(result.timedOut);
  ASSERT_FALSE(result.report.empty()) << result.endLine;
  EXPECT_EQ(result.report.parent_path(),
            platform::Application::persistentDataPath() / QuorvaneGames::VEXA_CameraModeProbe::ClassName);
  EXPECT_TRUE(result.report.filename().string().starts_with("CameraModeProbe_"));
  // This probe words its end line differently from the others: the verdict with the number of
  // cases, then the report's path.
  EXPECT_EQ(result.endLine, "VEXA_CameraModeProbe: ALL PASS (8 cases). Report: " + result.report.string());
  EXPECT_EQ(result.exit, ProbeExit::Passed);

  nlohmann::ordered_json report;
  ASSERT_NO_FATAL_FAILURE(ReadProbeReport(result.report, report));
  EXPECT_EQ(ReportMemberNames(report), (std::vector<std::string>{"vehicleName", "cases", "allPass"}));
  EXPECT_EQ(report["vehicleName"], car->gameObject().name());
  std::vector<std::string> order;
  for (const auto& c : report["cases"]) {
    // One short label per case, such as "TPS on" or "TOP off", lets a single list comparison cover
    // the mode, the collision effects and the order. Each mode runs with the effects on first,
    // then off.
    order.push_back(c["cameraMode"].get<std::string>() + (c["collisionEffects"].get<bool>() ? " on" : " off"));
    EXPECT_TRUE(c["pass"].get<bool>()) << c["note"];
    EXPECT_EQ(ReportMemberNames(c["settledPivotLocalPos"]), (std::vector<std::string>{"x", "y", "z"}));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"TPS on", "TPS off", "TOP on", "TOP off", "FPS on", "FPS off",
                                             "WHEEL on", "WHEEL off"}));
  EXPECT_EQ(camera->cameraMode, startMode);
  EXPECT_EQ(camera->enableCollisionEffects, startEffects);
}

TEST_F(ProbeRunnerTest, ARunThatEndsWithoutAReportExitsTwo) {
  struct Case {
    const char* what;
    const char* endLine;  // fragment
  };
  const Case cases[] = {
      {"a control handle holds the stage", "release the existing input control owner before running the probe."},
      {"a shift is under way", "wait for the current gear change before running the probe."},
      {"a phase throws", "phase hook failed"},
  };
  for (const Case& c : cases) {
    // Each case gets a runtime of its own, so a held control, a gear change or a hook cannot reach
    // the next case. The helpers LoadProbeTrack and Run work on the fixture's runtime, which is
    // why their steps are written out here.
    platform::Runtime caseRuntime;
    demo_app::DemoContent content;
    platform::AudioEngine::Current();
    demo_app::RegisterProbeTrackScene(content);
    platform::SceneManager::LoadScene(demo_app::kProbeTrackScene);
    caseRuntime.Frame();
    QuorvaneGames::VEXA_CarController* car = Player();
    ASSERT_NE(car, nullptr) << c.what;
    // Kept outside the if so that the control stays held during the run. Being declared after the
    // runtime, the handle is also destroyed before it.
    std::optional<QuorvaneGames::VEXA_Input::ControlHandle> handle;
    // The string_view makes this a comparison of the text; two plain char pointers would be
    // compared by address.
    if (std::string_view(c.what) == "a control handle holds the stage")
      handle = car->Inputs()->AcquireControl(platform::GameObject::Create("Owner"));
    if (std::string_view(c.what) == "a shift is under way") car->Gearbox()->shiftingNow = true;
    if (std::string_view(c.what) == "a phase throws") {
      // The runner takes the scene's own probe.
      auto* probe = platform::GameObject::Create("VEXA_TimeScaleProbe")->AddComponent<VEXA_TimeScaleProbe>();
      // The hook receives the time scale of the phase. The throw comes at 0.2, the third phase, so
      // the run ends without a report although the phases at 1 and 2 are already done.
      probe->onPhaseFrame = [](float scale) {
        if (scale == 0.2f) throw std::runtime_error("phase hook failed");
      };
    }
    ProbeRequest request;
    request.probeClass = "VEXA_TimeScaleProbe";
    std::string error;
    const demo_app::ProbeRunResult result = demo_app::RunProbe(caseRuntime, request, 120.0, error);
    EXPECT_TRUE(error.empty()) << c.what << ": " << error;
    EXPECT_FALSE(result.timedOut) << c.what;
    EXPECT_EQ(result.exit, ProbeExit::NoReport) << c.what;
    EXPECT_TRUE(result.report.empty()) << c.what;
    // Only a fragment is looked for, since the end line may carry more text around it.
    EXPECT_NE(result.endLine.find(c.endLine), std::string::npos) << c.what << ": " << result.endLine;
    EXPECT_FALSE(platform::Files::DirectoryExists(ReportFolder())) << c.what;
  }
}

TEST_F(ProbeRunnerTest, AVehicleLessSceneIsRefusedAndAnUnknownProbeListsTheTable) {
  // A scene with ground but neither a car nor a manager: the probe can be created, yet has no
  // vehicle to work on.
  platform::SceneManager::RegisterScene("Bare", "Scenes/Bare", [](platform::Scene&) {
    platform::GameObject::Create("Ground")->AddComponent<platform::BoxCollider>();
  });
  platform::SceneManager::LoadScene("Bare");
  rt().Frame();
  std::string error;
  const demo_app::ProbeRunResult refused = Run("VEXA_TimeScaleProbe", 10.0, error);
  EXPECT_EQ(refused.exit, ProbeExit::NoReport);
  EXPECT_EQ(refused.endLine, "VEXA_TimeScaleProbe: no VEXA_CarController in the scene.");
  // The refusal comes at once, without using up any of the 10 allowed.
  EXPECT_LT(refused.realSeconds, 0.1);

  // The two kinds of refusal are told apart: the probe's own, as above, appears in the end line,
  // while a request the runner cannot match to a probe or an entry point is explained in the error
  // text, here with the known probes listed.
  const demo_app::ProbeRunResult unknown = Run("VEXA_NoSuchProbe", 10.0, error);
  EXPECT_EQ(unknown.exit, ProbeExit::NoReport);
  EXPECT_NE(error.find("no probe named 'VEXA_NoSuchProbe'"), std::string::npos) << error;
  EXPECT_NE(error.find("VEXA_TimeScaleProbe (RunAll)"), std::string::npos) << error;
  // Emptied so that the next check reads only the message of its own run.
  error.clear();
  Run("VEXA_TimeScaleProbe.RunFleet(x)", 10.0, error);
  EXPECT_NE(error.find("has no entry point 'RunFleet'"), std::string::npos) << error;
}

TEST_F(ProbeRunnerTest, TheReplayProbeProvidesADirectorReportsAndLeavesNoneBehind) {
  LoadProbeTrack();
  QuorvaneGames::VEXA_CarController* car = Player();
  ASSERT_NE(car, nullptr);
  // A director already in place would leave the probe no reason to provide one, and the checks on
  // providing and removing it would mean nothing.
  ASSERT_EQ(QuorvaneGames::VEXA_ReplayDirector::Current(), nullptr);
  platform_test::LogCapture log;
  std::string error;
  // The full run includes the Task-12 section, about 80 s of game time on its own.
  const demo_app::ProbeRunResult result = Run("VEXA_ReplayProbe.RunAll", 300.0, error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_FALSE(result.timedOut);
  ASSERT_FALSE(result.report.empty()) << result.endLine;
  EXPECT_TRUE(log.Contains(platform::LogKind::Log,
                           "VEXA_ReplayProbe: no VEXA_ReplayDirector in the scene \u2014 provisioned one for this run."));
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, "VEXA_ReplayProbe: vehicle '" + car->gameObject().name() +
                                                       "' drivetrain="));
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, " fixedDeltaTime=0.02"));
  EXPECT_EQ(result.report.parent_path(),
            platform::Application::persistentDataPath() / QuorvaneGames::VEXA_ReplayProbe::ClassName);

  nlohmann::ordered_json report;
  ASSERT_NO_FATAL_FAILURE(ReadProbeReport(result.report, report));
  EXPECT_EQ(ReportMemberNames(report), (std::vector<std::string>{"allPass", "directorProvisionedByProbe", "vehicle",
                                                                  "fixedDeltaTime", "checks", "metrics"}));
  EXPECT_EQ(report["directorProvisionedByProbe"], true);
  EXPECT_EQ(report["vehicle"], car->gameObject().name());
  // The verdict is not required to be a pass, only to match the exit; the checks that must pass
  // are those of the recording section below.
  EXPECT_EQ(result.exit, report["allPass"].get<bool>() ? ProbeExit::Passed : ProbeExit::Failed);
  // The recording section comes first, passes against the replay system and ends on the memory metrics.
  replay_probe_test::ExpectRecordingSectionFirst(report);
  // One more frame runs before the lookups, so that objects whose removal waits for the end of a
  // frame are gone.
  rt().Frame();
  EXPECT_EQ(platform::GameObject::Find(QuorvaneGames::VEXA_ReplayProbe::ProvisionedDirectorName), nullptr);
  EXPECT_EQ(platform::GameObject::Find(QuorvaneGames::VEXA_ReplayProbe::PropCubeName), nullptr);
  EXPECT_EQ(platform::GameObject::Find(QuorvaneGames::VEXA_ReplayProbe::SingleSlotDirectorName), nullptr);
  // Searches by type and among inactive objects as well, so a director left behind under another
  // name or switched off is still found.
  EXPECT_EQ(platform::FindObjectOfType<QuorvaneGames::VEXA_ReplayDirector>(true), nullptr);
  EXPECT_EQ(Player(), car);
}

TEST_F(ProbeRunnerTest, TheVerdictIsTheReportsAllPass) {
  const std::filesystem::path folder = platform::Application::persistentDataPath();
  struct Case {
    const char* text;  // nullptr: no file
    ProbeExit exit;
  };
  // Only a boolean allPass is a verdict: true passes, false fails. A missing member, the string
  // "true", text that is not JSON and a missing file all count as no report, and none of them may
  // throw out of ReportVerdict.
  const Case cases[] = {
      {R"({"vehicleName": "car", "phases": [], "allPass": true})", ProbeExit::Passed},
      {R"({"allPass": false, "checks": []})", ProbeExit::Failed},
      {R"({"cases": []})", ProbeExit::NoReport},
      {R"({"allPass": "true"})", ProbeExit::NoReport},
      {"{not json", ProbeExit::NoReport},
      {nullptr, ProbeExit::NoReport},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The running number gives each case its own path, so the last case asks for verdict_5.json,
    // which nobody wrote, and cannot pick up the file of an earlier case.
    const std::filesystem::path path = folder / ("verdict_" + std::to_string(n++) + ".json");
    if (c.text != nullptr) {
      ASSERT_TRUE(platform::Files::WriteAllText(path, c.text));
    }
    EXPECT_EQ(demo_app::ReportVerdict(path), c.exit) << (c.text != nullptr ? c.text : "no file");
  }
}

}  // namespace
}  // namespace apps_test
