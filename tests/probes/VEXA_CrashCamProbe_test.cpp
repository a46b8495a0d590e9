// The crash-camera probe on a floating test vehicle with the player camera
// and a second, plain vehicle as the decoy: the staged impact point, the
// refusals (one failed "setup" check, nothing captured), one run per
// RunAll in a frame, disabling mid-section, a section that throws (the
// snapshot given back, no report, no box and no override left), full runs
// of a sound and of an altered crash camera, and the skips without a mixer
// pitch or a second vehicle.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/audio/audio_mixer.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_CrashCamProbe.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "tests/drivers/camera_test_support.h"
#include "tests/probes/crash_cam_probe_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace {

using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_CrashCamera;
using QuorvaneGames::VEXA_CrashCamProbe;
using platform::Time;
using platform::Vector3;

using probes_test::CrashCamGlobals;
using probes_test::kCrashCamProbeChecks;

struct CrashCamExpect {
  const char* name;
  bool pass;
  const char* detail;
};

class CrashCamProbeTest : public drivers_test::CameraTest {
 protected:
  CrashCamProbeTest() {
    Time::SetFixedDeltaTime(0.02f);
    vehicle->transform().SetPosition({40.0f, 1.0f, 40.0f});  // the plain vehicle is the decoy, out of the way
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.audio = false;
    vehicle_test::RegisterTestVehicle("CrashCamProbeCar", options);
    player = vehicle_test::SpawnTestVehicle("CrashCamProbeCar", {0.0f, 5.0f, 0.0f});
    manager = QuorvaneGames::VEXA_SceneManager::Instance();
    manager->activePlayerVehicle = platform::Ref<VEXA_CarController>(player);
    manager->activePlayerCamera = platform::Ref<Camera>(camera);
    camera->TPSAutoFocus = false;
    camera->SetTarget(player);
    crash = VEXA_CrashCamera::Instance();
    rt().RunFrames(1);
  }
  ~CrashCamProbeTest() override { QuorvaneGames::VEXA_Settings::Instance()->audioMixer = savedMixer_; }

  VEXA_CrashCamProbe* AddProbe() {
    return platform::GameObject::Create("VEXA_CrashCamProbe")->AddComponent<VEXA_CrashCamProbe>();
  }
  CrashCamGlobals Globals() { return probes_test::ReadCrashCamGlobals(*crash, camera); }
  // A state unlike every default, so a give-back is seen.
  void Unusual() {
    Time::SetTimeScale(0.8f);
    Time::SetFixedDeltaTime(0.015f);
    crash->autoTrigger = true;
    crash->maximumDuration = 2.5f;
    crash->minimumDuration = 0.7f;
    crash->cancelOnInput = true;
    camera->ChangeCamera(Mode::TOP);
  }
  // Frames until the DONE line or a logged exception, at most `seconds` of real time.
  void RunToEnd(const platform_test::LogCapture& log, double seconds) {
    const double start = Time::realtimeSinceStartupAsDouble();
    while (!log.Contains(platform::LogKind::Log, "VEXA_CrashCamProbe: DONE") &&
           log.Count(platform::LogKind::Exception) == 0 && Time::realtimeSinceStartupAsDouble() - start < seconds)
      rt().Frame();
  }
  const VEXA_CrashCamProbe::CheckResult* Result(const VEXA_CrashCamProbe& probe, const std::string& name) {
    for (const auto& r : probe.results)
      if (r.name == name) return &r;
    return nullptr;
  }
  // The check `e.name` was recorded with that verdict and a detail that
  // begins with (or holds) `e.detail`.
  void ExpectCheck(const VEXA_CrashCamProbe& probe, const CrashCamExpect& e, bool atStart) {
    const VEXA_CrashCamProbe::CheckResult* r = Result(probe, e.name);
    ASSERT_NE(r, nullptr) << e.name;
    EXPECT_EQ(r->pass, e.pass) << e.name << ": " << r->detail;
    EXPECT_TRUE(atStart ? r->detail.starts_with(e.detail) : r->detail.find(e.detail) != std::string::npos)
        << e.name << ": " << r->detail;
  }
  std::vector<std::string> Names(const VEXA_CrashCamProbe& probe) {
    std::vector<std::string> names;
    for (const auto& r : probe.results) names.push_back(r.name);
    return names;
  }
  bool ReportFolderExists() {
    return platform::Files::DirectoryExists(QuorvaneGames::ProbeReportFolder(VEXA_CrashCamProbe::ClassName));
  }
  // Runs one section on a probe staged with the scene's actors.
  void RunSection(VEXA_CrashCamProbe& probe, platform::Coroutine (VEXA_CrashCamProbe::*section)()) {
    probe.car = platform::Ref<VEXA_CarController>(player);
    probe.cam = platform::Ref<Camera>(camera);
    probe.crashCam = platform::Ref<VEXA_CrashCamera>(crash);
    bool done = false;
    probe.StartCoroutine(MarkDone((probe.*section)(), done));
    const double start = Time::realtimeSinceStartupAsDouble();
    while (!done && Time::realtimeSinceStartupAsDouble() - start < 20.0) rt().Frame();
    EXPECT_TRUE(done);
  }
  static platform::Coroutine MarkDone(platform::Coroutine inner, bool& done) {
    co_await std::move(inner);
    done = true;
  }

  VEXA_CarController* player = nullptr;
  QuorvaneGames::VEXA_SceneManager* manager = nullptr;
  VEXA_CrashCamera* crash = nullptr;
  platform::AudioMixerGroup* savedMixer_ = QuorvaneGames::VEXA_Settings::Instance()->audioMixer;
};

TEST_F(CrashCamProbeTest, TheImpactPointIsOneMetreBeyondTheFrontMostSolidColliderAndAtLeastThreeAhead) {
  struct Case {
    const char* what;
    float reach;         // m the solid box reaches ahead of the origin
    float triggerReach;  // m a trigger box reaches ahead; 0: none
    float yaw;           // degrees
    float expected;      // m ahead of the origin
  };
  const Case cases[] = {
      {"reaching 2.4 m", 2.4f, 0.0f, 0.0f, 3.4f},
      {"reaching 0.5 m", 0.5f, 0.0f, 0.0f, 3.0f},
      {"a trigger farther ahead counts for nothing", 0.5f, 6.0f, 0.0f, 3.0f},
      {"turned a quarter", 2.4f, 0.0f, 90.0f, 3.4f},
  };
  VEXA_CrashCamProbe* probe = AddProbe();
  float x = 100.0f;
  for (const Case& c : cases) {
    platform::GameObject* root = platform::GameObject::Create(c.what);
    root->transform().SetPosition({x, 2.0f, -50.0f});
    root->transform().SetRotation(platform::Quaternion::Euler(0.0f, c.yaw, 0.0f));
    x += 30.0f;
    root->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
    auto* solid = root->AddComponent<platform::BoxCollider>();
    solid->SetSize({2.0f, 1.0f, c.reach * 2.0f});
    if (c.triggerReach > 0.0f) {
      platform::GameObject* sensor = platform::GameObject::Create("Sensor", &root->transform());
      auto* box = sensor->AddComponent<platform::BoxCollider>();
      box->SetSize({1.0f, 1.0f, c.triggerReach * 2.0f});
      box->SetIsTrigger(true);
    }
    probe->car = platform::Ref<VEXA_CarController>(root->AddComponent<VEXA_CarController>());
    const Vector3 expected = root->transform().position() + root->transform().forward() * c.expected;
    const Vector3 anchor = probe->SyntheticAnchorAhead();
    EXPECT_NEAR(anchor.x, expected.x, 1e-4f) << c.what;
    EXPECT_NEAR(anchor.y, expected.y, 1e-4f) << c.what;
    EXPECT_NEAR(anchor.z, expected.z, 1e-4f) << c.what;
  }
}

TEST_F(CrashCamProbeTest, ARefusedRunReportsOneFailedSetupCheckAndCapturesNothing) {
  struct Case {
    const char* what;
    std::function<void()> arrange, undo;
    const char* detail;
  };
  const Case cases[] = {
      {"photo mode open", [] { QuorvaneGames::VEXA::EnterPhotoMode(); },
       [] { QuorvaneGames::VEXA::ExitPhotoMode(); }, VEXA_CrashCamProbe::RefusedBusyDetail},
      {"a shot running", [this] { ASSERT_TRUE(crash->BeginSequence(player, {0.0f, 5.0f, 3.2f}, {0.0f, 0.0f, -1.0f})); },
       [this] { crash->EndSequenceImmediate(); }, VEXA_CrashCamProbe::RefusedBusyDetail},
      {"the clock still recovering",
       [this] {
         ASSERT_TRUE(crash->BeginSequence(player, {0.0f, 5.0f, 3.2f}, {0.0f, 0.0f, -1.0f}));
         crash->EndSequence();
         ASSERT_TRUE(crash->IsRecoveringTime());
       },
       [this] { crash->EndSequenceImmediate(); }, VEXA_CrashCamProbe::RefusedBusyDetail},
      {"no player camera", [this] { manager->activePlayerCamera = {}; },
       [this] { manager->activePlayerCamera = platform::Ref<Camera>(camera); },
       VEXA_CrashCamProbe::RefusedNoPlayerDetail},
  };
  for (const Case& c : cases) {
    c.arrange();
    rt().Frame();
    const CrashCamGlobals before = Globals();
    platform_test::LogCapture log;
    VEXA_CrashCamProbe* probe = AddProbe();
    probe->RunAll();  // the refusal is the run's first step
    EXPECT_FALSE(probe->hasSnapshot) << c.what;
    ASSERT_EQ(probe->results.size(), 1u) << c.what;
    EXPECT_EQ(probe->results[0].name, "setup") << c.what;
    EXPECT_FALSE(probe->results[0].pass) << c.what;
    EXPECT_EQ(probe->results[0].detail, c.detail) << c.what;
    EXPECT_EQ(Globals(), before) << c.what;
    std::string done;
    for (const platform::LogLine& line : log.lines())
      if (line.text.starts_with("VEXA_CrashCamProbe: DONE allPass=False -> ")) done = line.text;
    ASSERT_FALSE(done.empty()) << c.what;
    const auto text = platform::Files::ReadAllText(done.substr(done.find(" -> ") + 4));
    ASSERT_TRUE(text.ok()) << c.what;
    const nlohmann::json report = nlohmann::json::parse(text.value);
    EXPECT_FALSE(report["allPass"].get<bool>()) << c.what;
    EXPECT_EQ(report["checks"].size(), 1u) << c.what;
    platform::DestroyImmediate(&probe->gameObject());
    c.undo();
    rt().Frame();
  }
}

TEST_F(CrashCamProbeTest, RunAllTwiceInAFrameStartsOneRunAndDisablingMidSectionGivesEverythingBack) {
  Unusual();
  rt().Frame();
  const CrashCamGlobals before = Globals();
  VEXA_CrashCamProbe* probe = AddProbe();
  std::string section;
  probe->onSectionWait = [&section](const std::string& name) { section = name; };
  platform_test::LogCapture log;
  const std::size_t routines = rt().runningCoroutines();
  probe->RunAll();
  EXPECT_TRUE(probe->hasSnapshot);  // captured within the call
  EXPECT_FALSE(crash->autoTrigger);
  probe->RunAll();
  EXPECT_EQ(rt().runningCoroutines(), routines + 1);

  const double start = Time::realtimeSinceStartupAsDouble();
  while (!(section == "TimeRestore" && crash->InSequence()) && Time::realtimeSinceStartupAsDouble() - start < 30.0)
    rt().Frame();
  ASSERT_EQ(section, "TimeRestore");
  ASSERT_TRUE(crash->InSequence());
  probe->SetEnabled(false);
  EXPECT_FALSE(probe->hasSnapshot);
  EXPECT_FALSE(crash->InSequence());
  EXPECT_FALSE(crash->IsRecoveringTime());
  EXPECT_EQ(Globals(), before);
  rt().RunFor(1.0);
  EXPECT_EQ(Globals(), before);
  EXPECT_FALSE(log.Contains("VEXA_CrashCamProbe: DONE"));
  EXPECT_FALSE(ReportFolderExists());
}

TEST_F(CrashCamProbeTest, ASectionThatThrowsEndsTheRunGivesEverythingBackAndLeavesNoBoxOrOverride) {
  struct Case {
    const char* section;
    std::function<bool()> when;  // the hook throws at the section's first wait where this holds
  };
  const Case cases[] = {
      {"CameraMode", [] { return true; }},
      {"ShotSelection", [] { return platform::GameObject::Find(VEXA_CrashCamProbe::BoxName) != nullptr; }},
      {"Exit", [this] { return player->Inputs()->overridePlayerInputs; }},
  };
  for (const Case& c : cases) {
    Unusual();
    rt().Frame();
    const CrashCamGlobals before = Globals();
    VEXA_CrashCamProbe* probe = AddProbe();
    const std::string message = std::string("hook failed in ") + c.section;
    probe->onSectionWait = [&c, &message](const std::string& name) {
      if (name == c.section && c.when()) throw std::runtime_error(message);
    };
    platform_test::LogCapture log;
    probe->RunAll();
    RunToEnd(log, 60.0);
    ASSERT_EQ(log.Count(platform::LogKind::Exception), 1u) << c.section;
    for (const platform::LogLine& line : log.lines())
      if (line.kind == platform::LogKind::Exception) {
        EXPECT_NE(line.text.find(message), std::string::npos) << line.text;
        EXPECT_EQ(line.context.get(), probe) << c.section;
      }
    EXPECT_FALSE(probe->hasSnapshot) << c.section;
    EXPECT_EQ(Globals(), before) << c.section;
    EXPECT_FALSE(crash->InSequence()) << c.section;
    EXPECT_EQ(platform::GameObject::Find(VEXA_CrashCamProbe::BoxName), nullptr) << c.section;
    EXPECT_FALSE(player->Inputs()->overridePlayerInputs) << c.section;
    rt().RunFor(0.5);
    EXPECT_FALSE(log.Contains("VEXA_CrashCamProbe: DONE")) << c.section;
    EXPECT_FALSE(ReportFolderExists()) << c.section;
    platform::DestroyImmediate(&probe->gameObject());
  }
}

TEST_F(CrashCamProbeTest, AFullRunRecordsEveryCheckInSectionOrderAndGivesTheClockBackAtASlowTimeScale) {
  Unusual();
  Time::SetTimeScale(0.5f);  // the shot slows this further; its exits still count real time
  rt().Frame();
  const CrashCamGlobals before = Globals();
  VEXA_CrashCamProbe* probe = AddProbe();
  platform_test::LogCapture log;
  probe->RunAll();
  RunToEnd(log, 120.0);
  ASSERT_EQ(log.Count(platform::LogKind::Exception), 0u);
  EXPECT_EQ(Names(*probe), kCrashCamProbeChecks);
  bool allPass = true;
  for (const auto& r : probe->results) allPass = allPass && r.pass;
  EXPECT_TRUE(log.Contains(platform::LogKind::Log,
                           std::string("VEXA_CrashCamProbe: DONE allPass=") + (allPass ? "True" : "False")));
  EXPECT_FALSE(probe->hasSnapshot);
  EXPECT_EQ(Globals(), before);

  const CrashCamExpect expected[] = {  // details by their beginning
      {"crashcam-enters-crash-mode", true, "began=True mode=CRASH"},
      {"crashcam-restores-camera-mode", true, "before=TPS after=TPS"},
      {"crashcam-restores-timescale", true, "after = 0.5 before = 0.5"},
      {"crashcam-restores-fixeddeltatime", true, "after = 0.0125 before = 0.0125"},
      {"crashcam-retrigger-during-recovery-keeps-baseline", true, "after re-entry during recovery, timeScale = 0.5"},
      {"crashcam-ignores-scrape", true, "weak impulse 7200 (deltaV 6.00) started=False"},
      {"crashcam-triggers-above-threshold", true, "strong impulse 28800 (deltaV 24.00) started=True"},
      {"crashcam-cooldown-blocks-retrigger", true, "retrigger inside cooldown started=False"},
      {"crashcam-ignores-non-player-vehicle", true, "non-player impact (Car) started=False"},
      {"crashcam-photomode-wins", true, "impact during photo mode started=False"},
      {"crashcam-rejects-occluded-shots", true, "fully-boxed shot found=False"},
      {"crashcam-aborts-when-fully-occluded", true, "started=False timeScale=0.5 mode=TPS"},
      {"crashcam-exits-on-duration", true, "auto-exited after 1.2"},
      {"crashcam-held-input-does-not-cancel", true, "still running with throttle held for 1.5 s real"},
      {"crashcam-cancel-on-input", true, "cancelled after "},
      {"crashcam-clears-mixer-pitch", true, "authored="},  // the pitch the slow clock gives the mixer
      {"crashcam-photomode-during-sequence-restores-timescale", true, "began=True baseline=0.5 duringSequence=0.125"},
      {"crashcam-photomode-during-recovery-restores-timescale", true, "began=True caughtMidRamp=True baseline=0.5"},
  };
  for (const CrashCamExpect& e : expected) ExpectCheck(*probe, e, true);
  EXPECT_NE(Result(*probe, "crashcam-exits-on-duration")->detail.find("reason=duration"), std::string::npos);
}

TEST_F(CrashCamProbeTest, AnAlteredCrashCameraFailsOnlyTheChecksOfItsRule) {
  crash->recoverDuration = 0.0f;    // the clock jumps back at the shot's end
  crash->retriggerCooldown = 0.0f;  // a crash camera that ignores its cooldown
  QuorvaneGames::VEXA_Settings::Instance()->audioMixer = nullptr;
  rt().Frame();
  VEXA_CrashCamProbe* probe = AddProbe();
  platform_test::LogCapture log;
  probe->RunAll();
  RunToEnd(log, 120.0);
  ASSERT_EQ(log.Count(platform::LogKind::Exception), 0u);
  ASSERT_EQ(Names(*probe), kCrashCamProbeChecks);

  const CrashCamExpect expected[] = {  // details by a part
      {"crashcam-retrigger-during-recovery-keeps-baseline", true, "timeScale = 1 expected 1"},
      {"crashcam-cooldown-blocks-retrigger", false, "retrigger inside cooldown started=True"},
      // The wrongly started shot was ended: the next checks judge their own impact.
      {"crashcam-null-vehicle-rejected", true, "null vehicle impact rejected"},
      {"crashcam-ignores-non-player-vehicle", true, "non-player impact (Car) started=False"},
      {"crashcam-photomode-wins", true, "impact during photo mode started=False"},
      {"crashcam-clears-mixer-pitch", true, "SKIPPED - no mixer assigned on VEXA_Settings."},
      {"crashcam-photomode-during-recovery-restores-timescale", false, "caughtMidRamp=False"},
      {"crashcam-photomode-during-sequence-restores-timescale", true, "began=True"},
  };
  for (const CrashCamExpect& e : expected) ExpectCheck(*probe, e, false);
  EXPECT_TRUE(log.Contains(platform::LogKind::Log, "VEXA_CrashCamProbe: DONE allPass=False -> "));
}

TEST_F(CrashCamProbeTest, TheMixerPitchCheckNeedsAMixerThatExposesThePitch) {
  platform::AudioMixer bare;
  bare.groups = {{"Master", "", 0.0f, 1.0f}};
  platform::AudioMixer pitched;
  pitched.groups = {{"Master", "", 0.0f, 1.0f}};
  pitched.exposedParameters = {{"VEXA_Pitch", 1.0f, "", "pitch"}};
  struct Case {
    platform::AudioMixer* mixer;
    const char* detail;
  };
  const Case cases[] = {
      {nullptr, "SKIPPED - no mixer assigned on VEXA_Settings."},
      {&bare, "SKIPPED - VEXA_Pitch not exposed on this mixer (fail-soft path)."},
      {&pitched, "authored=1 during=0.65 after=1"},
  };
  for (const Case& c : cases) {
    QuorvaneGames::VEXA_Settings::Instance()->audioMixer = c.mixer != nullptr ? c.mixer->masterGroup() : nullptr;
    VEXA_CrashCamProbe* probe = AddProbe();
    RunSection(*probe, &VEXA_CrashCamProbe::SectionAudio);
    ASSERT_EQ(probe->results.size(), 1u) << c.detail;
    EXPECT_EQ(probe->results[0].name, "crashcam-clears-mixer-pitch");
    EXPECT_TRUE(probe->results[0].pass) << probe->results[0].detail;
    EXPECT_EQ(probe->results[0].detail, c.detail);
    crash->EndSequenceImmediate();
    platform::DestroyImmediate(&probe->gameObject());
  }
}

TEST_F(CrashCamProbeTest, WithoutASecondVehicleTheDecoyCheckPassesAsSkipped) {
  platform::DestroyImmediate(&vehicle->gameObject());
  VEXA_CrashCamProbe* probe = AddProbe();
  RunSection(*probe, &VEXA_CrashCamProbe::SectionTrigger);
  ExpectCheck(*probe,
              {"crashcam-ignores-non-player-vehicle", true,
               "SKIPPED - no second VEXA_CarController in this scene to act as the non-player decoy."},
              true);
  EXPECT_EQ(probe->results.size(), 6u);
}

}  // namespace
