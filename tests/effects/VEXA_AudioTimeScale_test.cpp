// The time-scale follower against a system mixer whose authored pitch and
// volume are not 1 and 0, so that every written value shows it was read.

#include <gtest/gtest.h>

#include <cmath>

#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/effects/VEXA_AudioTimeScale.h"
#include "vexa/platform/audio/audio_mixer.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "tests/core/core_test_support.h"
#include "tests/support/replay_director_access.h"

namespace {

using QuorvaneGames::VEXA_AudioTimeScale;
using QuorvaneGames::VEXA_CrashCamera;

// These two must match the values written into the mixer asset in the fixture below, since the
// expected results are built from them.
constexpr float kAuthoredPitch = 0.9f;
constexpr float kAuthoredDb = -2.0f;

// Drives a follower through single frames at chosen time scales and reads the result back from the
// mixer's exposed parameters.
class AudioTimeScaleTest : public core_test::CoreTest {
 protected:
  AudioTimeScaleTest() {
    WriteAsset("Mix", R"({"type": "platform.AudioMixer", "fields": {
        "groups": [{"name": "VEXA"}, {"name": "Engine", "parent": "VEXA"}],
        "exposedParameters": [{"name": "VEXA_Pitch", "value": 0.9, "attribute": "pitch"},
                              {"name": "volume", "value": -2}]}})");
    // The settings name the mixer and are written before the follower is created.
    WriteSettings(R"("audioMixer": {"mixer": "Mix", "group": "VEXA"})");
    follower = platform::GameObject::Create("Scene Manager")->AddComponent<VEXA_AudioTimeScale>();
  }
  // The flag is static, so it would carry over into the next test if a test ended while it was
  // set.
  ~AudioTimeScaleTest() override { VEXA_CrashCamera::OwnsTimeNow = false; }

  platform::AudioMixer& Mixer() { return *platform::Resources::Load<platform::AudioMixer>("Mix"); }
  float Pitch() {
    // A parameter that is not found leaves the 0 here, which differs from both authored values and
    // so fails the comparison.
    float value = 0.0f;
    Mixer().GetFloat("VEXA_Pitch", value);
    return value;
  }
  float Volume() {
    float value = 0.0f;
    Mixer().GetFloat("volume", value);
    return value;
  }
  void FrameAt(float scale) {
    platform::Time::SetTimeScale(scale);
    rt().Frame();
  }

  VEXA_AudioTimeScale* follower = nullptr;
};

TEST_F(AudioTimeScaleTest, PitchAndVolumeFollowTheTimeScale) {
  struct Case {
    float scale;
    float pitch;  // times the authored pitch
    float db;     // added to the authored volume
  };
  // The pitch factor is the square root of the scale, held between 0.5 and 1.5: 4 would give 2 and
  // becomes 1.5, 0.02 would give 0.14 and becomes 0.5. Below normal speed the volume drops by 6 dB
  // times the missing part of the scale, so 0.25 gives -6 * 0.75 = -4.5.
  const Case cases[] = {
      {2.0f, std::sqrt(2.0f), 0.0f},  // inside the 1.5 limit; no change in volume above 1
      {0.5f, std::sqrt(0.5f), -3.0f},
      {0.25f, 0.5f, -4.5f},
      {0.02f, 0.5f, -5.88f},  // held at the lowest pitch
      {4.0f, 1.5f, 0.0f},     // held at the highest pitch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    FrameAt(c.scale);
    EXPECT_NEAR(Pitch(), kAuthoredPitch * c.pitch, 1e-5f);
    EXPECT_NEAR(Volume(), kAuthoredDb + c.db, 1e-4f);
    EXPECT_TRUE(follower->MixerApplied());
  }
  FrameAt(1.0f);  // normal speed: back to the authored values
  EXPECT_FALSE(follower->MixerApplied());
  // Compared exactly: the authored value is put back as it was read, not calculated back from the
  // scaled one.
  EXPECT_EQ(Pitch(), kAuthoredPitch);
  EXPECT_EQ(Volume(), kAuthoredDb);
}

TEST_F(AudioTimeScaleTest, TimeScaleZeroPausesTheListenerAndWritesNothing) {
  FrameAt(0.5f);
  // The mixer keeps the values of scale 0.5, because the pause of the listener already silences
  // the sound.
  FrameAt(0.0f);
  EXPECT_TRUE(platform::AudioListener::pause());
  EXPECT_TRUE(follower->PausedAudio());
  EXPECT_NEAR(Pitch(), kAuthoredPitch * std::sqrt(0.5f), 1e-5f);  // untouched while paused
  EXPECT_NEAR(Volume(), kAuthoredDb - 3.0f, 1e-4f);
  FrameAt(1.0f);
  EXPECT_FALSE(platform::AudioListener::pause());
  EXPECT_FALSE(follower->PausedAudio());
  EXPECT_EQ(Pitch(), kAuthoredPitch);
  EXPECT_EQ(Volume(), kAuthoredDb);
}

TEST_F(AudioTimeScaleTest, APauseSetBySomeoneElseIsLeftAlone) {
  platform::AudioListener::SetPause(true);
  FrameAt(0.0f);
  // The follower records whether the pause is its own and lifts only that one, so returning to
  // normal speed leaves this pause in force.
  EXPECT_FALSE(follower->PausedAudio());
  FrameAt(1.0f);
  EXPECT_TRUE(platform::AudioListener::pause());
}

TEST_F(AudioTimeScaleTest, RewindingMutesAtNormalSpeed) {
  auto* director = platform::GameObject::Create("Replay")->AddComponent<QuorvaneGames::VEXA_ReplayDirector>();
  ASSERT_EQ(QuorvaneGames::VEXA_ReplayDirector::Current(), director);
  QuorvaneGames::ReplayDirectorTestAccess::SetRewinding(*director, true);
  // At normal speed the follower would otherwise hand the mixer back, so rewinding has to be
  // checked before that.
  FrameAt(1.0f);
  EXPECT_EQ(Volume(), -80.0f);
  EXPECT_NEAR(Pitch(), kAuthoredPitch, 1e-6f);  // pitch factor 1
  QuorvaneGames::ReplayDirectorTestAccess::SetRewinding(*director, false);
  FrameAt(1.0f);
  EXPECT_EQ(Volume(), kAuthoredDb);
}

TEST_F(AudioTimeScaleTest, TheCrashCameraOwnsThePitchWhileItOwnsTheClock) {
  FrameAt(0.5f);
  VEXA_CrashCamera::OwnsTimeNow = true;
  Mixer().SetFloat("VEXA_Pitch", 0.3f);  // the crash camera's own pitch
  Mixer().SetFloat("volume", -7.0f);
  // Without the camera's claim this frame would write a pitch of 0.9 * 0.5 = 0.45 and a volume of
  // -2 - 4.5 = -6.5.
  FrameAt(0.25f);
  EXPECT_EQ(Pitch(), 0.3f);
  EXPECT_EQ(Volume(), -7.0f);
  VEXA_CrashCamera::OwnsTimeNow = false;
  Mixer().SetFloat("volume", kAuthoredDb - 3.0f);
  // The target equals the last pitch the follower wrote, but the mixer now holds 0.3. Skipping the
  // write because the target is unchanged would leave the camera's pitch in place.
  FrameAt(0.5f);  // the same pitch as before the shot, written again
  EXPECT_NEAR(Pitch(), kAuthoredPitch * std::sqrt(0.5f), 1e-5f);
}

TEST_F(AudioTimeScaleTest, FollowingOffOrDisabledReleasesEverything) {
  FrameAt(0.0f);
  ASSERT_TRUE(platform::AudioListener::pause());
  // The time scale is still 0 here, so the pause ends because the follower is disabled and not
  // because time runs again.
  follower->SetEnabled(false);
  rt().Frame();
  EXPECT_FALSE(platform::AudioListener::pause());
  follower->SetEnabled(true);
  FrameAt(0.5f);
  ASSERT_TRUE(follower->MixerApplied());
  // Releasing restores the authored pitch at once, with no further frame and with the scale still
  // at 0.5.
  follower->Release();
  EXPECT_EQ(Pitch(), kAuthoredPitch);
  EXPECT_FALSE(follower->MixerApplied());
}

}  // namespace
