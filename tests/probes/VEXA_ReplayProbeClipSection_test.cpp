// The replay probe's clip playback gates on the shared test vehicle: the
// photo-mode hand-over leaving nothing behind, the play gate refusing to take
// a user's clip for its own when its save fails, the spawn-skip gate's
// template and its precondition, the frame-scale gate's seek
// near the clip start and the physics step it always gives back, the seek
// gate's missing provocation, and the timeline and validation gates against
// a correct replay system.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "vexa/core/assets/VEXA_PrototypeContent.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayClip.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayStartResult.h"
#include "tests/probes/replay_probe_clip_test_support.h"
#include "tests/probes/replay_probe_report_checks.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace {

namespace fs = std::filesystem;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_ReplayClip;
using QuorvaneGames::VEXA_ReplayClipIO;
using QuorvaneGames::VEXA_ReplayDirector;
using QuorvaneGames::VEXA_ReplayEvent;
using QuorvaneGames::VEXA_ReplayProbe;
using replay_probe_test::ReplayProbeClipTest;

class ReplayProbeClipSectionTest : public ReplayProbeClipTest {
 protected:
  static const VEXA_ReplayProbe::CheckResult* Find(const VEXA_ReplayProbe& probe, const std::string& name) {
    return replay_probe_test::FindCheck(probe, name);
  }
  // The director's present window as the clip under test.
  static void UseCapturedClip(VEXA_ReplayProbe& probe) {
    // The capture reads the director's recording, so the tests call this only after DrivenProbe
    // has filled it; the gates then work from clipUnderTest.
    std::string error;
    probe.clipUnderTest = probe.director->CaptureClip("probe section", error);
    ASSERT_NE(probe.clipUnderTest, nullptr) << error;
  }
};

TEST_F(ReplayProbeClipSectionTest, ThePhotoModeGatePassesAndLeavesNoHostPhotoModeOrClockChangeBehind) {
  platform::GameObject* view = platform::GameObject::Create("Main Camera");
  view->SetTag("MainCamera");
  view->AddComponent<platform::Camera>();  // photo mode takes over the main camera
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = DrivenProbe(car);
  const float timeScale = platform::Time::timeScale();
  // The frame count must be above 0 here because this gate has to run over frames. Tests whose
  // gate may end at once, without starting a replay, accept 0 instead. A negative result fails
  // either form.
  ASSERT_GT(FramesUntilDone(*probe, probe->RunPhotoModeInactiveHostGate()), 0);
  const auto* check = Find(*probe, "replay-photomode-inactive-host");
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->pass) << check->detail;
  EXPECT_NE(check->detail.find("hostStillInPhotoMode=False"), std::string::npos) << check->detail;
  // Finding no object by the host's name shows that it is gone. The next three checks cover state
  // that could outlive it: the photo-mode flag, the replay and the clock.
  EXPECT_EQ(platform::GameObject::Find("VEXA_ReplayProbe_PhotoModeInactive"), nullptr);
  EXPECT_FALSE(QuorvaneGames::VEXA_PhotoMode::IsActive);
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  EXPECT_EQ(platform::Time::timeScale(), timeScale);
}

TEST_F(ReplayProbeClipSectionTest, APlayGateWhoseSaveFailsNeverTakesOrDeletesAUsersClipOfItsName) {
  // The folder is emptied first, so the user's file is the only clip a search could turn up. Its
  // name starts like the gate's own clip, which makes a match by prefix take the wrong file.
  const fs::path folder = VEXA_ReplayClipIO::Folder();
  std::error_code ec;
  fs::remove_all(folder, ec);
  ASSERT_TRUE(platform::Files::CreateDirectory(folder).ok());
  const fs::path mine = folder / "VEXA_ReplayProbe play (mine).vexareplay";
  ASSERT_TRUE(platform::Files::WriteAllText(mine, "the user's clip").ok());
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = AddProbe();
  probe->car = car;
  probe->EnsureDirector();
  rt().RunFrames(5);  // far less than the second a clip needs
  ASSERT_GE(FramesUntilDone(*probe, probe->RunClipPlayGate()), 0);
  const auto* check = Find(*probe, "replay-clip-play");
  ASSERT_NE(check, nullptr);
  EXPECT_FALSE(check->pass);
  // rfind with position 0 tests for a prefix. The saved=False text, the empty path and the null
  // clip together show that the failed save was not made up for with a file already on disk.
  EXPECT_EQ(check->detail.rfind("saved=False", 0), 0u) << check->detail;
  EXPECT_NE(check->detail.find("path=''"), std::string::npos) << check->detail;
  EXPECT_EQ(probe->clipUnderTest, nullptr);
  // The final clean-up deals with the probe's clip files, so the user's file has to survive this
  // call as well as the gate.
  probe->RestoreAll();
  EXPECT_TRUE(platform::Files::FileExists(mine));
}

TEST_F(ReplayProbeClipSectionTest, TheSpawnSkipGateSpawnsTheTemplateAndGivesTheDirectorItsTemplatesBack) {
  struct Case {
    const char* what;
    bool otherLiveCar;  // a live car already carries the template's name
  };
  const Case cases[] = {{"the template spawned for its clip vehicle", false},
                        {"another live car named like the template", true}};
  vehicle_test::RegisterTestVehicle("ClipProto", {});
  auto* prototypes = QuorvaneGames::VEXA_PrototypeContent::Instance();
  prototypes->vehicles.clear();
  prototypes->vehicles.emplace_back("ClipProto");
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = DrivenProbe(car);
  UseCapturedClip(*probe);
  VEXA_CarController* own = car;  // the director's own clip template list holds the car
  // The list holds a known entry before the gate puts its own in, so the checks after each case
  // can tell a restored list from one left overridden or emptied. Both the passing and the failing
  // case must give it back.
  probe->director->clipVehiclePrefabs = {platform::Ref<VEXA_CarController>(own)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The gate's precondition is that no other live car bears the template's name. With one
    // present the count reads 1 and the check must fail, even though the template is there to
    // spawn.
    VEXA_CarController* other =
        c.otherLiveCar ? vehicle_test::SpawnTestVehicle("ClipProto", {40.0f, 0.6f, 40.0f}) : nullptr;
    rt().Frame();
    // The check is looked up by name, so the previous case's result must be gone first.
    probe->results.clear();
    ASSERT_GT(FramesUntilDone(*probe, probe->RunClipSpawnSkipGate()), 0);
    const auto* check = Find(*probe, "replay-clip-spawn-skip");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->pass, !c.otherLiveCar) << check->detail;
    const std::string count = std::string("otherLiveCarsNamed'ClipProto'=") + (c.otherLiveCar ? "1" : "0");
    EXPECT_NE(check->detail.find(count), std::string::npos) << check->detail;
    ASSERT_EQ(probe->director->clipVehiclePrefabs.size(), 1u);
    EXPECT_EQ(probe->director->clipVehiclePrefabs[0].get(), own);
    EXPECT_FALSE(probe->clipPrefabsOverridden);
    EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
    if (other != nullptr) platform::Destroy(&other->gameObject());
    rt().Frame();
  }
}

TEST_F(ReplayProbeClipSectionTest, TheFrameScaleGateSeeksToTheClipStartForAnEarlyPeakAndGivesTheStepBack) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = DrivenProbe(car, 3.0);
  UseCapturedClip(*probe);
  VEXA_ReplayClip& clip = *probe->clipUnderTest;
  int v = -1;
  // The clip's slot order need not follow the scene, so the car is found by name; -1 survives the
  // loop if the capture missed it.
  for (std::size_t i = 0; i < clip.vehicleNames.size(); ++i)
    if (clip.vehicleNames[i] == car->gameObject().name()) v = static_cast<int>(i);
  ASSERT_GE(v, 0);
  // The car's top speed at frame 10, within the first 30 frames.
  auto& peak = clip.vehicleFrames[static_cast<std::size_t>(10 * clip.VehicleCount() + v)];
  ASSERT_TRUE(peak.Present());
  // 80 m/s times 3.6 is the 288.0 km/h in the report. With the peak at frame 10 a lead of 30
  // frames would begin at -20, so the seek has to stop at frame 0.
  peak.velocity = {80.0f, 0.0f, 0.0f};
  const float step = platform::Time::fixedDeltaTime();

  ASSERT_GT(FramesUntilDone(*probe, probe->RunClipFrameScaleGate()), 0);
  const auto* check = Find(*probe, "replay-clip-frame-scale");
  ASSERT_NE(check, nullptr);
  EXPECT_NE(check->detail.find("seek to frame 0 (peak 288.0 km/h at frame 10)"), std::string::npos) << check->detail;
  EXPECT_EQ(platform::Time::fixedDeltaTime(), step);
  // -1 means that no step is held for restoring, so a later clean-up has nothing to write back.
  EXPECT_EQ(probe->savedFixedDeltaTime, -1.0f);
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());

  // Disabled in the middle of run A: the step before the gate comes back all the same.
  probe->results.clear();
  bool done = false;
  // The gate runs as a coroutine on the probe itself, so disabling the probe interrupts it. The
  // two checks before that matter: a finished gate, or a step not yet changed, would make the
  // restored step prove nothing. No frame runs after SetEnabled, so the restore must happen within
  // the call.
  probe->StartCoroutine(replay_probe_test::ReplayProbeTestAwait(probe->RunClipFrameScaleGate(), &done));
  for (int frame = 0; frame < 5; ++frame) rt().Frame();
  ASSERT_FALSE(done);
  ASSERT_NE(platform::Time::fixedDeltaTime(), step);
  probe->SetEnabled(false);
  EXPECT_EQ(platform::Time::fixedDeltaTime(), step);
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
}

TEST_F(ReplayProbeClipSectionTest, TheSeekGateWithoutRoomAroundTheDamagingImpactsReportsTheMissingProvocation) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = DrivenProbe(car);
  UseCapturedClip(*probe);
  const std::shared_ptr<VEXA_ReplayClip> captured = probe->clipUnderTest;
  const std::int32_t frames = captured->frameCount;
  int v = -1;
  for (std::size_t i = 0; i < captured->vehicleNames.size(); ++i)
    if (captured->vehicleNames[i] == car->gameObject().name()) v = static_cast<int>(i);
  ASSERT_GE(v, 0);
  struct Case {
    const char* what;
    // The report's first and last follow from this list: {5, 20} gives first=5 last=20, and an
    // empty list gives -1 for both.
    std::vector<std::int64_t> damagingFrames;
    std::string expected;
  };
  const Case cases[] = {
      {"no damaging impact", {}, "(first=-1 last=-1 frames=" + std::to_string(frames) + ")"},
      {"one 5 frames from the start", {5, 20}, "(first=5 last=20 frames=" + std::to_string(frames) + ")"},
      {"one 5 frames from the end",
       {20, frames - 5},
       "(first=20 last=" + std::to_string(frames - 5) + " frames=" + std::to_string(frames) + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case edits its own copy, so the captured clip keeps its events for the next one.
    auto clip = std::make_shared<VEXA_ReplayClip>(*captured);
    clip->events.clear();
    for (std::int64_t frame : c.damagingFrames) {
      VEXA_ReplayEvent e;
      e.frame = frame;
      e.slot = v;
      e.filterFlags = VEXA_ReplayClip::ImpactFlagDamaging;
      clip->events.push_back(e);
    }
    // A weak impact of the car that is not damaging and one of another vehicle never count.
    VEXA_ReplayEvent plain;
    // Both decoys sit in the middle of the clip, away from its ends. In a clip of 100 frames, a
    // gate that counted one of them in the first case would report frame 50 instead of -1. One
    // decoy lacks only the flag and the other only the right slot, so each filter is tested by
    // itself.
    plain.frame = frames / 2;
    plain.slot = v;
    clip->events.push_back(plain);
    plain.slot = v + 1;
    plain.filterFlags = VEXA_ReplayClip::ImpactFlagDamaging;
    clip->events.push_back(plain);
    probe->clipUnderTest = clip;
    probe->results.clear();
    ASSERT_GE(FramesUntilDone(*probe, probe->RunClipSeekDamageGate()), 0);
    const auto* check = Find(*probe, "replay-clip-seek-damage");
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->pass);
    // The whole text is compared, not a part of it, so the report must also give the two frames
    // and the clip length that explain the refusal.
    EXPECT_EQ(check->detail,
              "provocation missing: no damaging impact with room around it in the clip " + c.expected);
    EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  }
}

TEST_F(ReplayProbeClipSectionTest, TheTimelineAndValidationGatesPassAgainstTheReplaySystem) {
  VEXA_CarController* car = Player();
  VEXA_ReplayProbe* probe = DrivenProbe(car);
  UseCapturedClip(*probe);
  ASSERT_GT(FramesUntilDone(*probe, probe->RunClipTimelineDamagingGate()), 0);
  ASSERT_GT(FramesUntilDone(*probe, probe->RunClipValidateGate()), 0);
  const auto* timeline = Find(*probe, "replay-clip-timeline-damaging");
  const auto* validate = Find(*probe, "replay-clip-validate");
  ASSERT_NE(timeline, nullptr);
  ASSERT_NE(validate, nullptr);
  EXPECT_TRUE(timeline->pass) << timeline->detail;
  EXPECT_NE(timeline->detail.find("flagged damaging -> result=Started timelineImpacts=1"), std::string::npos)
      << timeline->detail;
  EXPECT_TRUE(validate->pass) << validate->detail;
  // These two texts cover both directions: an oversized name must be refused, while a NaN in a
  // frame where the vehicle is absent must not cost the clip its validity. The gate's pass alone
  // wouldn't show which variants it tried.
  EXPECT_NE(validate->detail.find("name over 4096 bytes: refused=True"), std::string::npos) << validate->detail;
  EXPECT_NE(validate->detail.find("NaN in an absent frame accepted=True"), std::string::npos) << validate->detail;
  // Nothing was written, so nothing is left for the clean-up.
  EXPECT_TRUE(probe->probeClipFiles.empty());
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
}

}  // namespace
