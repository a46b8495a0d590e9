// Clips through the director: capture refusals, saving the recorded window,
// playing a clip back with vehicle matching, spawning from templates and the
// live parts put back when it ends; the clip frame scale.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "tests/replay/replay_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
using R = VEXA_ReplayStartResult;

class ClipPlayTest : public replay_test::ReplayTest {
 protected:
  // Registered in the constructor so that the template exists before a test body spawns from it.
  // With gravity off, a car placed at height 20 needs no ground and keeps drifting at the speed it
  // is given.
  ClipPlayTest() {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.particles = false;
    options.audio = false;
    options.lamps = false;
    vehicle_test::RegisterTestVehicle("ClipCar", options);
  }
  // The time scale is global, so it is put back to 1 for whichever test runs next.
  ~ClipPlayTest() override { platform::Time::SetTimeScale(1.0f); }

  // The name is set after spawning because clips store the object's name and PlayClip matches
  // vehicles by it.
  VEXA_CarController* Car(const std::string& name, platform::Vector3 at) {
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle("ClipCar", at);
    car->gameObject().SetName(name);
    return car;
  }

  // The player drifts forward for `frames` steps.
  void Record(int frames, std::function<void(VEXA_ReplayDirector&)> configure = {}) {
    // The player car is made and set active before the director, and the velocity is given before
    // the first step, so the whole recording shows this car in motion.
    a = Car("Car(Clone)", {0.0f, 20.0f, 0.0f});
    Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(a);
    d = Director(std::move(configure));
    a->Rigid()->SetVelocity({0.0f, 0.0f, 4.0f});
    Steps(frames);
  }

  // Uses an expectation because a function that returns a value cannot use ASSERT. Callers
  // therefore check for null themselves before using the clip.
  std::unique_ptr<VEXA_ReplayClip> Capture() {
    std::string error;
    std::unique_ptr<VEXA_ReplayClip> clip = d->CaptureClip("lap", error);
    EXPECT_NE(clip, nullptr) << error;
    return clip;
  }

  VEXA_CarController* a = nullptr;
  VEXA_ReplayDirector* d = nullptr;
};

TEST_F(ClipPlayTest, CaptureNeedsOneSecondSinceTheLastCut) {
  a = Car("Car", {0.0f, 20.0f, 0.0f});
  d = Director();
  std::string error;
  EXPECT_EQ(d->CaptureClip("x", error), nullptr);
  EXPECT_EQ(error, "Nothing has been recorded yet.");
  Steps(100);
  // The cut is placed on the frame about to be recorded, so the 100 frames before it no longer
  // count towards the second.
  d->Buffer()->MarkCut(d->Buffer()->NextFrame());
  // 26 frames span 25 intervals, and 25 * 0.02 s is the 0.50 s in the message.
  Steps(26);
  EXPECT_EQ(d->CaptureClip("x", error), nullptr);
  EXPECT_EQ(error, "Less than 1 second has been recorded since the last cut or player vehicle change (0.50 s).");
  std::string path;
  EXPECT_FALSE(d->SaveClip("x", path, error));
  EXPECT_EQ(path, "");
  // Now 56 frames lie after the cut, 55 intervals or 1.10 s, which passes the one-second minimum.
  Steps(30);
  EXPECT_NE(d->CaptureClip("x", error), nullptr) << error;
}

TEST_F(ClipPlayTest, ASavedClipLoadsAndPlaysOnTheSceneCarThenStopPutsTheLiveBufferBack) {
  Record(120);
  std::string path, error;
  ASSERT_TRUE(d->SaveClip("lap", path, error)) << error;
  std::unique_ptr<VEXA_ReplayClip> clip;
  ASSERT_TRUE(VEXA_ReplayClipIO::Load(path, clip, error)) << error;
  EXPECT_EQ(clip->vehicleNames[0], "Car(Clone)");
  // Kept to prove that the director swaps buffers during the clip and later returns to this same
  // object with its frames untouched.
  VEXA_ReplayBuffer* live = d->Buffer();
  const std::int32_t liveCount = live->Count();
  a->gameObject().SetName("Car");  // matched by base name

  ASSERT_EQ(d->PlayClip(*clip), R::Started) << d->LastStartMessage();
  EXPECT_TRUE(d->IsPlayingClip());
  EXPECT_NE(d->Buffer(), live);
  EXPECT_EQ(d->Buffer()->Count(), clip->frameCount);
  EXPECT_TRUE(d->Playback()->ClipMode);
  EXPECT_TRUE(d->SpawnedForClip().empty());
  EXPECT_EQ(d->Capture()->Slots()[0].get(), a);
  // Taking over the driving from the replay is refused while a clip plays, and a second PlayClip
  // is turned away without ending the first.
  EXPECT_FALSE(d->ResumeFromReplay());
  EXPECT_EQ(d->PlayClip(*clip), R::AlreadyActive);

  d->StopReplay();
  EXPECT_FALSE(d->IsPlayingClip());
  EXPECT_EQ(d->Buffer(), live);
  EXPECT_EQ(live->Count(), liveCount);
  // The first step after the stop adds one frame to the old recording and marks it as a cut,
  // because the frames on either side of the clip do not follow on from each other.
  Steps(1);
  EXPECT_EQ(live->Count(), liveCount + 1);
  EXPECT_TRUE(live->IsCut(live->NewestFrame())) << "recording goes on after a cut";
}

TEST_F(ClipPlayTest, VehicleMatchingTakesDistinctCarsAndRefusesWhenNoneIsThere) {
  Record(80);
  std::unique_ptr<VEXA_ReplayClip> clip = Capture();
  ASSERT_NE(clip, nullptr);
  d->StopReplay();
  // Two entries of one name take two different vehicles.
  VEXA_ReplayClip two = *clip;
  // Spelled with a space, yet its base name is "Car" just like the first entry, so both entries
  // compete for cars of one name.
  two.vehicleNames.push_back("Car (Clone)");
  // The vehicle tables run in parallel, and Validate refuses a clip whose tables differ in length.
  two.vehicleWheelCounts.push_back(two.vehicleWheelCounts[0]);
  two.vehicleFirstFrame.push_back(two.vehicleFirstFrame[0]);
  two.vehicleLastFrame.push_back(two.vehicleLastFrame[0]);
  std::vector<VEXA_ReplayVehicleFrame> frames;
  std::vector<VEXA_ReplayWheelFrame> wheels;
  // Rebuilds the arrays for two vehicles per frame. The source has one vehicle, so its frame f is
  // entry f; k % 8 writes the same eight wheels twice, for example f = 1 and k = 9 read source
  // wheel 9.
  for (std::int32_t f = 0; f < two.frameCount; ++f) {
    for (int k = 0; k < 2; ++k) frames.push_back(clip->vehicleFrames[static_cast<std::size_t>(f)]);
    for (int k = 0; k < 16; ++k) wheels.push_back(clip->wheelFrames[static_cast<std::size_t>(f * 8 + k % 8)]);
  }
  two.vehicleFrames = frames;
  two.wheelFrames = wheels;
  VEXA_CarController* other = Car("Car", {10.0f, 20.0f, 0.0f});
  Steps(1);
  ASSERT_EQ(d->PlayClip(two), R::Started) << d->LastStartMessage();
  EXPECT_EQ(d->Capture()->Slots()[0].get(), a);
  EXPECT_EQ(d->Capture()->Slots()[1].get(), other);
  d->StopReplay();

  VEXA_ReplayClip stranger = *clip;
  stranger.vehicleNames[0] = "Truck";
  EXPECT_EQ(d->PlayClip(stranger), R::Failed);
  EXPECT_EQ(d->LastStartMessage(),
            "None of the clip's vehicles (Truck) is in the scene or among the director's clip vehicle templates "
            "(clipVehiclePrefabs).");
  // A refused start leaves nothing behind: no clip mode, no spawned vehicle and no object under
  // the unknown name.
  EXPECT_FALSE(d->IsPlayingClip());
  EXPECT_TRUE(d->SpawnedForClip().empty());
  EXPECT_EQ(platform::GameObject::Find("Truck"), nullptr);
}

TEST_F(ClipPlayTest, AClipVehicleMissingFromTheSceneIsSpawnedFromItsTemplateAndDestroyedAtTheEnd) {
  VEXA_CarController* runner = nullptr;
  // The callback configures the director while Record sets it up, after the player car exists. The
  // reference capture hands the template back to the test.
  Record(80, [&](VEXA_ReplayDirector& director) {
    runner = Car("Runner", {0.0f, 50.0f, 50.0f});
    runner->gameObject().SetActive(false);  // a template, not a scene car
    director.clipVehiclePrefabs.push_back(platform::Ref<VEXA_CarController>(runner));
  });
  std::unique_ptr<VEXA_ReplayClip> clip = Capture();
  ASSERT_NE(clip, nullptr);
  // The suffix is ignored in matching, so this entry finds the template called "Runner". The
  // active scene car "Car(Clone)" does not match.
  clip->vehicleNames[0] = "Runner(Clone)";
  clip->sceneName = "Another scene";
  ASSERT_EQ(d->PlayClip(*clip), R::Started) << d->LastStartMessage();
  ASSERT_EQ(d->SpawnedForClip().size(), 1u);
  VEXA_CarController* spawned = d->SpawnedForClip()[0];
  EXPECT_NE(spawned, runner);
  EXPECT_NE(Manager()->activePlayerVehicle.get(), spawned);
  EXPECT_FALSE(spawned->canControl);
  EXPECT_EQ(d->Capture()->Slots()[0].get(), spawned);
  d->StopReplay();
  EXPECT_TRUE(d->SpawnedForClip().empty());
  // A step passes before the lookup, so the test does not require the object to vanish at once.
  Steps(1);
  EXPECT_EQ(platform::GameObject::Find("Runner(Clone)"), nullptr);
}

TEST_F(ClipPlayTest, SceneMismatchUnresolvedPropsAndSkippedVehiclesAreWarnedAbout) {
  Record(80);
  // Created after the recording, so the clip holds no motion for it and it must stay where it
  // stands.
  platform::Rigidbody* crate = Box({3.0f, 0.5f, 3.0f});
  crate->gameObject().SetName("Crate");
  const platform::Vector3 crateAt = crate->transform().position();
  std::unique_ptr<VEXA_ReplayClip> clip = Capture();
  ASSERT_NE(clip, nullptr);
  // One more vehicle that is nowhere, and props that are not loose bodies here.
  clip->vehicleNames.push_back("Ghost");
  clip->vehicleWheelCounts.push_back(0);
  clip->vehicleFirstFrame.push_back(clip->vehicleFirstFrame[0]);
  clip->vehicleLastFrame.push_back(clip->vehicleLastFrame[0]);
  std::vector<VEXA_ReplayVehicleFrame> frames;
  for (std::int32_t f = 0; f < clip->frameCount; ++f)
    for (int k = 0; k < 2; ++k) frames.push_back(clip->vehicleFrames[static_cast<std::size_t>(f)]);
  clip->vehicleFrames = frames;
  // Only the array length has to match the two vehicles. The added records go at the end and the
  // old ones are not regrouped by frame, which is enough as wheel values are not checked here.
  clip->wheelFrames.resize(clip->wheelFrames.size() * 2);
  clip->propPaths = {"Nowhere/Box"};
  clip->propFrames.assign(static_cast<std::size_t>(clip->frameCount), VEXA_ReplayPropFrame{});
  // A present pose far away: if it were wrongly applied to the crate, the crate would end up about
  // 97 m from its place.
  clip->propFrames[0] = {{100.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, 1};
  clip->sceneName = "Elsewhere";
  // Has to exist before PlayClip, which issues the warnings while it starts.
  platform_test::LogCapture log;
  ASSERT_EQ(d->PlayClip(*clip), R::Started) << d->LastStartMessage();
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, "was recorded in scene 'Elsewhere' and is playing in"));
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                           "VEXA_ReplayDirector: 1 of the clip's 1 props are not in the scene as loose Rigidbodies "
                           "and stay where they are: Nowhere/Box."));
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, "the clip's vehicle 'Ghost' is skipped"));
  EXPECT_TRUE(d->LastStartMessage().ends_with("template: Ghost.")) << d->LastStartMessage();
  Steps(5);
  EXPECT_NEAR((crate->transform().position() - crateAt).magnitude(), 0.0f, 0.05f);
  d->StopReplay();
}

TEST_F(ClipPlayTest, TheClipFrameScaleIgnoresTinyStepDifferences) {
  struct Case {
    float engineStep, scale;
  } cases[] = {{0.02f, 1.0f}, {0.020001f, 1.0f}, {0.02001f, 1.0005f}, {0.01f, 0.5f}};
  // The scale is the engine step over the clip step, so 0.01 / 0.02 gives 0.5. A step of 0.020001
  // would give 1.00005, outside the 1e-5 tolerance, so it passes only because tiny differences
  // snap to 1; 0.02001 gives 1.0005 and is kept.
  for (const Case& c : cases) {
    platform::Time::SetFixedDeltaTime(c.engineStep);
    EXPECT_NEAR(VEXA_ReplayDirector::ClipFrameScale(0.02f), c.scale, 1e-5f) << c.engineStep;
  }
  // A clip step of zero yields exactly 1, with no division by it.
  EXPECT_EQ(VEXA_ReplayDirector::ClipFrameScale(0.0f), 1.0f);
  // The step is global state and is put back for later tests.
  platform::Time::SetFixedDeltaTime(0.02f);
}

}  // namespace
