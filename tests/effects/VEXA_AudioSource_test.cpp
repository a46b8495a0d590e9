// The sound-object factory and the self-removing one-shot, mixed by the null
// output in virtual time.

#include <gtest/gtest.h>

#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_AudioSource.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_filters.h"
#include "vexa/platform/audio/audio_mixer.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "tests/core/core_test_support.h"

namespace {

using QuorvaneGames::VEXA_AudioSource;
using QuorvaneGames::VEXA_AudioSourceAutoDestroy;
using platform::AudioSource;
using platform::GameObject;
using platform::Ref;

// Gives each test an owner object and a short clip, and runs frames of 0.02 s so that a clip's end
// can be counted in frames.
class AudioSourceFactoryTest : public core_test::CoreTest {
 protected:
  AudioSourceFactoryTest() {
    platform::Time::SetCaptureDeltaTime(0.02f);
    owner = GameObject::Create("Owner");
    // Away from the origin, so that a source placed at the world's zero point would not pass for
    // one placed at its parent.
    owner->transform().SetPosition({3.0f, 1.0f, -2.0f});
    // The clip is created through the resource store and held here by plain pointer; the fixture
    // does not free it.
    clip = platform::ResourceStore::Current()->Instantiate(platform::AudioClip());
    clip->samples.assign(4410, 0.25f);  // 0.1 s at 44.1 kHz
  }
  // A source on `parent` with the given distances and clip.
  Ref<AudioSource> Make(GameObject& parent, const char* name, float minDistance, float maxDistance,
                        platform::AudioClip* withClip, bool playNow, bool destroyAfterFinished) {
    // The fixed values are volume 0.5, no looping and priority 300, which is deliberately above
    // the highest priority a source takes.
    return VEXA_AudioSource::NewAudioSource(parent, name, minDistance, maxDistance, 0.5f, withClip, false, playNow,
                                            destroyAfterFinished, 300);
  }

  GameObject* owner = nullptr;
  platform::AudioClip* clip = nullptr;
};

TEST_F(AudioSourceFactoryTest, SourcesLiveBelowOneHolderAtTheParentsPose) {
  Ref<AudioSource> a = Make(*owner, "A", 5.0f, 50.0f, clip, true, false);
  Ref<AudioSource> b = Make(*owner, "B", 0.0f, 0.0f, nullptr, false, false);
  // Both references must be present before the checks below read through them.
  ASSERT_TRUE(a && b);
  platform::Transform* holder = owner->transform().Find(VEXA_AudioSource::HolderName);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(owner->transform().childCount(), 1);  // the second reuses the holder
  EXPECT_EQ(a->transform().parent(), holder);
  EXPECT_EQ(b->transform().parent(), holder);
  EXPECT_EQ(a->gameObject().name(), "A");
  EXPECT_EQ(a->transform().position(), owner->transform().position());

  EXPECT_EQ(a->spatialBlend, 1.0f);
  // With both distances at 0 there is no range to fade over, so the source is not placed in space;
  // any real distance, as for the first source, gives a blend of 1.
  EXPECT_EQ(b->spatialBlend, 0.0f);  // both distances 0: plain stereo
  EXPECT_EQ(a->dopplerLevel, 0.5f);
  // The requested 300 is held at the upper limit of 256.
  EXPECT_EQ(a->priority, 256);
  EXPECT_EQ(a->rolloffMode, platform::AudioRolloffMode::Logarithmic);
  EXPECT_EQ(a->volume, 0.5f);
  EXPECT_EQ(a->minDistance, 5.0f);
  EXPECT_EQ(a->maxDistance, 50.0f);
  EXPECT_FALSE(a->ignoreListenerPause);
  // The play-now argument sets playOnAwake as well as starting the source, and leaves both off for
  // the second one.
  EXPECT_TRUE(a->playOnAwake);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_FALSE(b->playOnAwake);
  EXPECT_FALSE(b->isPlaying());
  // This form of the factory takes no mixer group, so the output stays null.
  EXPECT_EQ(a->outputAudioMixerGroup, nullptr);
}

TEST_F(AudioSourceFactoryTest, TheMixerGroupBecomesTheOutput) {
  WriteAsset("Mix", R"({"type": "platform.AudioMixer", "fields": {"groups": [{"name": "VEXA"}, {"name": "Tires"}]}})");
  platform::AudioMixerGroup* tires = platform::Resources::Load<platform::AudioMixer>("Mix")->FindGroup("Tires");
  // The form with a leading mixer group also passes looping as true, which the helper above never
  // does.
  Ref<AudioSource> s =
      VEXA_AudioSource::NewAudioSource(tires, *owner, "S", 1.0f, 10.0f, 1.0f, clip, true, false, false, 128);
  EXPECT_EQ(s->outputAudioMixerGroup, tires);
  EXPECT_TRUE(s->loop);
}

TEST_F(AudioSourceFactoryTest, SoundsOfAVehicleGoOnTheVehicleLayer) {
  // Layer names are shared by the whole process, so the test resets them at its end.
  platform::LayerMask::SetLayerName(8, "VEXA_Vehicle");
  WriteSettings(R"("VEXALayer": "VEXA_Vehicle")");
  GameObject* vehicle = GameObject::Create("Vehicle");
  vehicle->AddComponent<QuorvaneGames::VEXA_CarController>();
  // The controller sits on the parent, not on the part itself, so the vehicle has to be looked for
  // up the hierarchy.
  GameObject* part = GameObject::Create("Part", &vehicle->transform());
  EXPECT_EQ(Make(*part, "On", 1.0f, 10.0f, clip, false, false)->gameObject().layer(), 8);
  // The holder gets the layer too, not only the source below it.
  EXPECT_EQ(part->transform().Find(VEXA_AudioSource::HolderName)->gameObject().layer(), 8);
  EXPECT_EQ(Make(*owner, "Off", 1.0f, 10.0f, clip, false, false)->gameObject().layer(), 0);  // no vehicle
  platform::LayerMask::ResetLayerNames();
}

TEST_F(AudioSourceFactoryTest, ASelfRemovingSourceWithoutAClipReadsAbsentOnceDestroyed) {
  // With no clip there is no end of playback to wait for, so one frame is enough for the removal.
  Ref<AudioSource> s = Make(*owner, "Empty", 1.0f, 10.0f, nullptr, true, true);
  rt().Frame();
  EXPECT_FALSE(s.IsPresent());
}

TEST_F(AudioSourceFactoryTest, AOneShotPlaysToItsEndAndRemovesItself) {
  Ref<AudioSource> s = Make(*owner, "Shot", 1.0f, 10.0f, clip, true, true);
  ASSERT_NE(s->GetComponent<VEXA_AudioSourceAutoDestroy>(), nullptr);
  // Three frames are 0.06 s, still inside the 0.1 s clip.
  rt().RunFrames(3);
  EXPECT_TRUE(s.IsPresent());
  rt().RunFrames(6);  // 0.18 s: the 0.1 s clip is done
  EXPECT_FALSE(s.IsPresent());
}

TEST_F(AudioSourceFactoryTest, AOneShotSurvivesAPausedListener) {
  Ref<AudioSource> s = Make(*owner, "Shot", 1.0f, 10.0f, clip, true, true);
  rt().Frame();
  // A paused listener stops playback before the clip is through. The remover must not take that
  // silence for the end, or the sound would be lost during a pause.
  platform::AudioListener::SetPause(true);
  rt().RunFrames(30);  // far beyond the clip's length
  ASSERT_TRUE(s.IsPresent());
  platform::AudioListener::SetPause(false);
  // Ten frames are 0.2 s, enough for the rest of the clip to play and the source to go.
  rt().RunFrames(10);
  EXPECT_FALSE(s.IsPresent());
}

TEST_F(AudioSourceFactoryTest, FadeOutAndDestroy) {
  // One second of sound, so that the source disappears because of the fade and not because its
  // clip ran out.
  clip->samples.assign(44100, 0.25f);
  Ref<AudioSource> s = Make(*owner, "Crash", 1.0f, 10.0f, clip, true, true);
  auto* remover = s->GetComponent<VEXA_AudioSourceAutoDestroy>();
  rt().Frame();
  const float start = platform::Time::realtimeSinceStartup();
  remover->FadeOutAndDestroy(0.1f);
  // If this call replaced the first, the source would fade over 5 s and still be present at the
  // end of the test.
  remover->FadeOutAndDestroy(5.0f);  // ignored while the first fade runs
  rt().RunFrames(2);
  ASSERT_TRUE(s.IsPresent());
  const float elapsed = platform::Time::realtimeSinceStartup() - start;  // real time, not frame time
  // The volume formula below holds only while the fade runs, so a machine too slow for that stops
  // the test here.
  ASSERT_LT(elapsed, 0.1f);
  // The volume falls linearly from 0.5. With 0.04 s gone, for example, it is 0.5 * 0.06 / 0.1 =
  // 0.3.
  EXPECT_NEAR(s->volume, 0.5f * (0.1f - elapsed) / 0.1f, 1e-4f);
  while (platform::Time::realtimeSinceStartup() - start < 0.1f) rt().Frame();
  // The loop may leave just as the time is reached, so one more frame lets the remover see that
  // the fade is over.
  rt().Frame();
  EXPECT_FALSE(s.IsPresent());
}

TEST_F(AudioSourceFactoryTest, ADeactivatedOneShotRemovesItself) {
  // After one frame the 1 s clip is far from its end, so only the deactivation can explain the
  // removal.
  clip->samples.assign(44100, 0.25f);
  Ref<AudioSource> s = Make(*owner, "Tyre", 1.0f, 10.0f, clip, true, true);
  rt().Frame();
  s->gameObject().SetActive(false);
  rt().Frame();
  EXPECT_FALSE(s.IsPresent());
}

TEST_F(AudioSourceFactoryTest, FiltersOnTheSourcesObject) {
  // A null source is accepted and ignored, so a caller need not check the factory's result first.
  VEXA_AudioSource::NewHighPassFilter(nullptr, 300.0f, 2);  // nothing for no source
  VEXA_AudioSource::NewLowPassFilter(nullptr, 300.0f);
  Ref<AudioSource> s = Make(*owner, "Filtered", 1.0f, 10.0f, clip, false, false);
  VEXA_AudioSource::NewHighPassFilter(s.get(), 300.0f, 2);
  VEXA_AudioSource::NewLowPassFilter(s.get(), 4000.0f);
  auto* high = s->GetComponent<platform::AudioHighPassFilter>();
  auto* low = s->GetComponent<platform::AudioLowPassFilter>();
  ASSERT_NE(high, nullptr);
  ASSERT_NE(low, nullptr);
  EXPECT_EQ(high->cutoffFrequency(), 300.0f);
  // The resonance is passed as a whole number and read back as a float.
  EXPECT_EQ(high->highpassResonanceQ(), 2.0f);
  EXPECT_EQ(low->cutoffFrequency(), 4000.0f);
}

}  // namespace
