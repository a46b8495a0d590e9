// The replay probe's photo-mode time-scale and mid-shift gates on the shared
// test vehicle, against the replay system as it is and against exits made
// wrong by a handler of the replay-ended event (photo mode still on, a shift
// flag written back), a car that cannot accelerate, and the gear and wait
// choices; and the full run's order of the fix-round and restore gates.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/probes/replay_probe_test_support.h"

namespace {

using platform::GameObject;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_Events;
using QuorvaneGames::VEXA_Gearbox;
using QuorvaneGames::VEXA_PhotoMode;
using QuorvaneGames::VEXA_ReplayDirector;
using QuorvaneGames::VEXA_ReplayProbe;

// Wrong exits: each runs after StopReplay has given the world back.
void FixRoundTestPhotoStaysOn() {
  if (VEXA_PhotoMode* photo = platform::FindObjectOfType<VEXA_PhotoMode>(true)) photo->EnterPhotoMode();
}
void FixRoundTestShiftFlagWrittenBack() {
  for (VEXA_Gearbox* gearbox : platform::FindObjectsOfType<VEXA_Gearbox>(true)) gearbox->shiftingNow = true;
}

class ReplayProbeFixRoundTest : public replay_probe_test::ReplayProbeTest {
 protected:
  ~ReplayProbeFixRoundTest() override {
    VEXA_Events::OnVEXAReplayEnded.Clear();
    platform::Time::SetTimeScale(1.0f);
    platform::AudioListener::SetPause(false);
  }
  // The player with a manual gearbox, a main camera, a director that has
  // recorded 2 s, and a probe staged on them.
  VEXA_ReplayProbe* Staged(VEXA_CarController*& vehicle) {
    vehicle = Player([](GameObject& root) {
      if (auto* gearbox = root.GetComponentInChildren<VEXA_Gearbox>(true))
        gearbox->transmissionType = VEXA_Gearbox::TransmissionType::Manual;
    });
    MainCamera();
    return ProbeOnRecordingDirector(vehicle);
  }
  static const VEXA_ReplayProbe::CheckResult* Find(const VEXA_ReplayProbe& probe, const std::string& name) {
    for (const auto& r : probe.results)
      if (r.name == name) return &r;
    return nullptr;
  }
};

TEST_F(ReplayProbeFixRoundTest, PhotoModeOverAPausedReplayFailsWhenTheExitLeavesItOnAndTheSceneComesBackEitherWay) {
  struct Case {
    const char* what;
    void (*wrongExit)();
    bool pass;
    const char* detailHas;
  };
  const Case cases[] = {
      {"the replay system as it is", nullptr, true, " photoActiveAfterStop=False"},
      {"photo mode still on after StopReplay", &FixRoundTestPhotoStaysOn, false, " photoActiveAfterStop=True"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VEXA_CarController* vehicle = nullptr;
    VEXA_ReplayProbe* probe = Staged(vehicle);
    ASSERT_EQ(platform::FindObjectOfType<VEXA_PhotoMode>(true), nullptr);
    if (c.wrongExit != nullptr) VEXA_Events::OnVEXAReplayEnded.Subscribe(c.wrongExit);
    ASSERT_NE(FramesUntilDone(*probe, probe->RunPhotoModeTimeScaleGate()), -1);
    VEXA_Events::OnVEXAReplayEnded.Clear();
    rt().Frame();

    ASSERT_EQ(probe->results.size(), 1u);
    const auto& r = probe->results[0];
    EXPECT_EQ(r.name, "replay-photomode-timescale");
    EXPECT_EQ(r.pass, c.pass) << r.detail;
    EXPECT_NE(r.detail.find(c.detailHas), std::string::npos) << r.detail;
    EXPECT_NE(r.detail.find("result=Started photoEntered=True timeScale pre=1 inPhotoWhilePaused=0"),
              std::string::npos)
        << r.detail;
    EXPECT_NE(r.detail.find(" AudioListener.pause pre=False afterStop="), std::string::npos) << r.detail;
    EXPECT_NE(r.detail.find(" photoHostCreatedByProbe=True"), std::string::npos) << r.detail;
    // The probe's host is gone, photo mode is off, the clock and the audio run as before.
    EXPECT_EQ(GameObject::Find(VEXA_ReplayProbe::FixRoundPhotoModeHostName), nullptr);
    EXPECT_EQ(probe->probePhotoModeHost.get(), nullptr);
    EXPECT_FALSE(VEXA_PhotoMode::IsActive);
    EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
    EXPECT_FALSE(platform::AudioListener::pause());
    platform::DestroyImmediate(&probe->gameObject());
    platform::DestroyImmediate(&vehicle->gameObject());
  }
}

TEST_F(ReplayProbeFixRoundTest, MidShiftGateJudgesTheExitsShiftFlagAgainstAControlRunAndPutsTheGearBack) {
  struct Case {
    const char* what;
    void (*wrongExit)();
    bool canAccelerate;
    bool runPass;
    bool gainPass, gainProvoked;
    std::vector<std::string> detailHas;
  };
  const Case cases[] = {
      {"the replay system as it is", nullptr, true, true, true, true,
       {"result=Started shift 1->0 | replay run: shiftingAtStart=True last replayed frame recorded Shifting=True",
        " shiftingAfterExit=False", " (limit <= ", " = max(1, 25% of control))"}},
      {"an exit that writes back shiftingNow=true", &FixRoundTestShiftFlagWrittenBack, true, false, false, true,
       {" shiftingAfterExit=True"}},
      {"a car that cannot accelerate", nullptr, false, true, true, false,
       {"NOT PROVOKED (the no-replay control itself never gained 1 km/h): result=Started"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VEXA_CarController* vehicle = nullptr;
    VEXA_ReplayProbe* probe = Staged(vehicle);
    VEXA_Gearbox* gearbox = vehicle->Gearbox().get();
    gearbox->ShiftToGear(2);
    rt().RunFor(1.0);
    ASSERT_EQ(gearbox->currentGear, 2);
    ASSERT_FALSE(gearbox->shiftingNow);
    vehicle->canControl = c.canAccelerate;
    if (c.wrongExit != nullptr) VEXA_Events::OnVEXAReplayEnded.Subscribe(c.wrongExit);
    ASSERT_NE(FramesUntilDone(*probe, probe->RunMidShiftGate()), -1);
    VEXA_Events::OnVEXAReplayEnded.Clear();

    ASSERT_EQ(probe->results.size(), 2u);
    const auto& run = probe->results[0];
    const auto& gain = probe->results[1];
    EXPECT_EQ(run.name, "replay-restore-mid-shift-replay-run");
    EXPECT_EQ(run.pass, c.runPass) << run.detail;
    EXPECT_EQ(gain.name, "replay-restore-mid-shift");
    EXPECT_EQ(gain.pass, c.gainPass) << gain.detail;
    EXPECT_EQ(gain.provoked, c.gainProvoked) << gain.detail;
    for (const std::string& part : c.detailHas) EXPECT_NE(gain.detail.find(part), std::string::npos) << gain.detail;
    // Put back: the gear from before the gate, no claim, no replay.
    // (A gearbox left stuck in a shift by the wrong exit takes no shift back.)
    if (c.wrongExit == nullptr) {
      EXPECT_EQ(gearbox->currentGear, 2);
    }
    EXPECT_FALSE(probe->midShiftGearbox);
    EXPECT_FALSE(vehicle->Inputs()->IsControlled());
    EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
    platform::DestroyImmediate(&probe->gameObject());
    platform::DestroyImmediate(&vehicle->gameObject());
  }
}

TEST_F(ReplayProbeFixRoundTest, MidShiftGearsAndWaitFollowTheGearboxTable) {
  EXPECT_EQ(VEXA_ReplayProbe::MidShiftGears(6), (std::pair{1, 0}));
  EXPECT_EQ(VEXA_ReplayProbe::MidShiftGears(2), (std::pair{1, 0}));
  EXPECT_EQ(VEXA_ReplayProbe::MidShiftGears(1), (std::pair{0, 1}));
  EXPECT_EQ(VEXA_ReplayProbe::MidShiftGears(0), (std::pair{0, 1}));
  const struct {
    float shiftingTime, wait;
  } waits[] = {{0.0f, 0.5f}, {0.1f, 0.5f}, {1.0f / 6.0f, 0.5f}, {0.2f, 0.6f}, {1.0f, 3.0f}};
  for (const auto& w : waits) EXPECT_FLOAT_EQ(VEXA_ReplayProbe::MidShiftWait(w.shiftingTime), w.wait) << w.shiftingTime;
}

TEST_F(ReplayProbeFixRoundTest, CuttingTheMidShiftGateShortShiftsBackToTheGearFromBefore) {
  VEXA_CarController* vehicle = nullptr;
  VEXA_ReplayProbe* probe = Staged(vehicle);
  VEXA_Gearbox* gearbox = vehicle->Gearbox().get();
  gearbox->ShiftToGear(2);
  rt().RunFor(1.0);
  probe->StartCoroutine(probe->RunMidShiftGate());
  rt().RunFor(3.0);  // inside the control run, in gear 0
  ASSERT_NE(gearbox->currentGear, 2);
  probe->SetEnabled(false);  // stops the gate and gives back
  rt().RunFor(1.0);
  EXPECT_EQ(gearbox->currentGear, 2);
  EXPECT_FALSE(probe->midShiftGearbox);
  EXPECT_FALSE(vehicle->Inputs()->IsControlled());
}

TEST_F(ReplayProbeFixRoundTest, TheFullRunRecordsTheFixRoundAndRestoreGatesInTheirOrderEachPassing) {
  VEXA_CarController* vehicle = Player([](GameObject& root) {
    if (auto* damage = root.GetComponentInChildren<QuorvaneGames::VEXA_Damage>(true))
      damage->wheelDamageMode = QuorvaneGames::VEXA_Damage::WheelDamageMode::Mechanical;
  });
  MainCamera();
  // The sections before the fix round drive the car far from its start; it
  // stays on flat ground wherever they leave it.
  platform::GameObject* wide = platform::GameObject::Create("Wide Ground");
  wide->transform().SetPosition({0.0f, -0.5f, 0.0f});
  wide->AddComponent<platform::BoxCollider>()->SetSize({2000.0f, 1.0f, 2000.0f});
  VEXA_ReplayProbe* probe = AddProbe();
  probe->RunAll();
  for (int frame = 0; frame < 40000 && !probe->Finished(); ++frame) rt().Frame();
  ASSERT_TRUE(probe->Finished());
  rt().Frame();

  const std::vector<std::string> expected = {
      "replay-photomode-timescale", "replay-restore-mid-shift-replay-run", "replay-restore-mid-shift",
      "replay-restore-world-state", "replay-restore-detached-wheel", "replay-drag-pinch-mouse-ignored",
      "replay-drag-pinch-touch-tracked", "replay-snapshot-base-no-cross-slot-trim",
      "replay-drag-pinch-recovers-lost-release", "replay-wheel-debris-pruned", "replay-restore-empty-latches"};
  // The run's other sections judge what this test vehicle lacks (a player
  // camera, prototype templates, a multiplayer layer); these gates pass.
  std::vector<std::string> seen;
  for (const auto& r : probe->results)
    if (std::find(expected.begin(), expected.end(), r.name) != expected.end()) {
      EXPECT_TRUE(r.pass) << r.name << ": " << r.detail;
      seen.push_back(r.name);
    }
  EXPECT_EQ(seen, expected);
  const auto damageBase = std::find_if(probe->results.begin(), probe->results.end(),
                                       [](const auto& r) { return r.name == "replay-damage-base"; });
  ASSERT_NE(damageBase, probe->results.end());
  ASSERT_NE(damageBase + 1, probe->results.end());
  EXPECT_EQ((damageBase + 1)->name, expected[0]) << "after the damage-base section";
  // Nothing the probe made is left (the car's own sound objects come and go as they play).
  for (const std::string& name : replay_probe_test::LiveSceneObjectNames())
    EXPECT_FALSE(name.starts_with("VEXA_ReplayProbe") || name.starts_with("VEXA_ReplayDirector") ||
                 name == "VEXA_PhotoCamera")
        << name;
  EXPECT_EQ(QuorvaneGames::VEXA_SceneManager::Instance()->activePlayerVehicle.get(), vehicle);
}

}  // namespace
