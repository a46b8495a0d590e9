// Sources keep their settings and play state until a mixer exists.
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;
using AudioSourceTest = platform_test::RuntimeTest;

AudioClip* OneSecondClip() {
  static AudioClip clip;
  clip.frequency = 1000;
  clip.channels = 1;
  clip.samples.assign(1000, 0.0f);
  return &clip;
}

TEST_F(AudioSourceTest, PlayStateFollowsTheClip) {
  GameObject* g = GameObject::Create("Sound");
  g->SetActive(false);
  auto* source = g->AddComponent<AudioSource>();
  source->clip = OneSecondClip();
  source->minDistance = 8.0f;
  source->maxDistance = 50.0f;
  g->SetActive(true);  // play on awake
  EXPECT_TRUE(source->isPlaying());
  source->Advance(0.5f);
  EXPECT_FLOAT_EQ(source->time(), 0.5f);
  source->Pause();
  source->Advance(0.4f);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->time(), 0.5f);
  source->UnPause();
  AudioListener::SetPause(true);
  source->Advance(0.4f);
  EXPECT_FLOAT_EQ(source->time(), 0.5f);
  AudioListener::SetPause(false);
  source->Advance(0.6f);  // past the end of a clip that does not loop
  EXPECT_FALSE(source->isPlaying());
  source->loop = true;
  source->Play();
  source->Advance(1.25f);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 0.25f, 1e-6f);
  source->SetEnabled(false);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->minDistance, 8.0f);
  EXPECT_FLOAT_EQ(source->maxDistance, 50.0f);
}

TEST_F(AudioSourceTest, DelayedPlayAndOneShots) {
  auto* source = GameObject::Create("Sound")->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->clip = OneSecondClip();
  source->PlayDelayed(0.3f);
  source->Advance(0.2f);
  EXPECT_FLOAT_EQ(source->time(), 0.0f);
  source->Advance(0.2f);
  EXPECT_NEAR(source->time(), 0.1f, 1e-6f);
  source->PlayOneShot(OneSecondClip());
  EXPECT_EQ(source->activeOneShots(), 1);
  source->Advance(1.0f);
  EXPECT_EQ(source->activeOneShots(), 0);
}

TEST_F(AudioSourceTest, ACopyKeepsSettingsNotPlayState) {
  GameObject* g = GameObject::Create("Sound");
  auto* source = g->AddComponent<AudioSource>();
  source->playOnAwake = false;
  source->volume = 0.25f;
  source->priority = 160;
  source->Play();
  GameObject* copy = Instantiate(*g);
  auto* copied = copy->GetComponent<AudioSource>();
  EXPECT_FLOAT_EQ(copied->volume, 0.25f);
  EXPECT_EQ(copied->priority, 160);
  EXPECT_FALSE(copied->isPlaying());
}

}  // namespace
