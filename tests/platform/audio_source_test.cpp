// Sources keep their settings and their play state; the mixer advances it.
#include <gtest/gtest.h>

#include <cmath>

#include "vexa/platform/audio/audio.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;
using AudioSourceTest = platform_test::RuntimeTest;

// One mono clip of 1000 samples at 1000 Hz, so one second long. It is static so that the pointer
// stays valid for sources that outlive the calling statement; calls share the clip and refill it
// with the same silence.
AudioClip* OneSecondClip() {
  static AudioClip clip;
  clip.frequency = 1000;
  clip.channels = 1;
  clip.samples.assign(1000, 0.0f);
  return &clip;
}

// Hands the scene over and mixes `seconds` of sound on the null output.
void MixSeconds(double seconds) {
  AudioEngine& engine = AudioEngine::Current();
  engine.SyncScene();
  // Rounding, not truncating, keeps a product that lands just under a whole frame count from
  // losing a frame.
  engine.Mix(static_cast<int>(std::lround(seconds * AudioEngine::kSampleRate)));
}

TEST_F(AudioSourceTest, PlayStateFollowsTheClip) {
  GameObject* g = GameObject::Create("Sound");
  // The object is inactive during setup, so the clip is already in place when activation triggers
  // play on awake.
  g->SetActive(false);
  auto* source = g->AddComponent<AudioSource>();
  source->clip = OneSecondClip();
  source->minDistance = 8.0f;
  source->maxDistance = 50.0f;
  g->SetActive(true);  // play on awake
  EXPECT_TRUE(source->isPlaying());
  MixSeconds(0.5);
  EXPECT_NEAR(source->time(), 0.5f, 1e-4f);
  source->Pause();
  MixSeconds(0.4);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.5f, 1e-4f);
  source->UnPause();
  // The source itself is no longer paused here; the listener's pause alone holds its time at 0.5.
  AudioListener::SetPause(true);
  MixSeconds(0.4);
  EXPECT_NEAR(source->time(), 0.5f, 1e-4f);
  AudioListener::SetPause(false);
  MixSeconds(0.6);  // past the end of a clip that does not loop
  EXPECT_FALSE(source->isPlaying());
  source->loop = true;
  source->Play();
  // 1.25 s of a looping one-second clip wraps once and leaves the time at 0.25.
  MixSeconds(1.25);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.25f, 1e-4f);
  source->SetEnabled(false);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->minDistance, 8.0f);
  EXPECT_FLOAT_EQ(source->maxDistance, 50.0f);
}

TEST_F(AudioSourceTest, DelayedPlayAndOneShots) {
  auto* source = GameObject::Create("Sound")->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->clip = OneSecondClip();
  // After 0.2 s the 0.3 s delay still runs and the time is 0. After 0.4 s the clip has played for
  // 0.1 s.
  source->PlayDelayed(0.3f);
  MixSeconds(0.2);
  EXPECT_FLOAT_EQ(source->time(), 0.0f);
  MixSeconds(0.2);
  EXPECT_NEAR(source->time(), 0.1f, 1e-4f);
  source->PlayOneShot(OneSecondClip());
  EXPECT_EQ(source->activeOneShots(), 1);
  // The one-shot lasts one second: it is still active after 0.5 s and gone after 1.1 s.
  MixSeconds(0.5);
  EXPECT_EQ(source->activeOneShots(), 1);
  MixSeconds(0.6);
  EXPECT_EQ(source->activeOneShots(), 0);
}

TEST_F(AudioSourceTest, ACopyKeepsSettingsNotPlayState) {
  GameObject* g = GameObject::Create("Sound");
  auto* source = g->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->volume = 0.25f;
  source->priority = 160;
  source->Play();
  // Play on awake was switched off before copying, so a playing copy could only come from copied
  // play state.
  GameObject* copy = Instantiate(*g);
  auto* copied = copy->GetComponent<AudioSource>();
  EXPECT_FLOAT_EQ(copied->volume, 0.25f);
  EXPECT_EQ(copied->priority, 160);
  EXPECT_FALSE(copied->isPlaying());
}

}  // namespace
