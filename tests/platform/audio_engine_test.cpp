// The software mixer through its null output: what a scene sounds like at the
// listener, sample by sample, as the mixer renders it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/audio/audio.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/storage/resources.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace platform;

constexpr int kFrameSamples = 960;  // 50 frames a second at 48 kHz

std::unique_ptr<AudioClip> Sine(float hertz, float amplitude, int rate = 48000, float seconds = 1.0f) {
  auto clip = std::make_unique<AudioClip>();
  clip->frequency = rate;
  const int frames = static_cast<int>(seconds * static_cast<float>(rate));
  clip->samples.resize(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i)
    clip->samples[static_cast<std::size_t>(i)] =
        amplitude * std::sin(2.0f * std::numbers::pi_v<float> * hertz * static_cast<float>(i) / static_cast<float>(rate));
  return clip;
}

std::unique_ptr<AudioClip> Constant(float value, int frames = 48000) {
  auto clip = std::make_unique<AudioClip>();
  clip->frequency = 48000;
  clip->samples.assign(static_cast<std::size_t>(frames), value);
  return clip;
}

// Records what a scene makes at 50 frames a second: every frame mixes 960 samples.
class AudioSceneTest : public platform_test::RuntimeTest {
 protected:
  AudioSceneTest() {
    FrameRate::SetTargetFrameRate(50);
    engine_ = &AudioEngine::Current();
    out_.reserve(48000 * 2 * 3);
    engine_->SetTap([this](const float* s, int frames) { out_.insert(out_.end(), s, s + frames * 2); });
    listener_ = GameObject::Create("Listener");
    listener_->AddComponent<AudioListener>();
  }

  AudioClip* Keep(std::unique_ptr<AudioClip> clip) { return clips_.emplace_back(std::move(clip)).get(); }

  AudioSource* Source(AudioClip* clip, Vector3 position = {}, float spatialBlend = 0.0f, bool loop = true) {
    GameObject* g = GameObject::Create("Sound");
    g->transform().SetPosition(position);
    g->SetActive(false);
    auto* s = g->AddComponent<AudioSource>();
    s->clip = clip;
    s->spatialBlend = spatialBlend;
    s->loop = loop;
    g->SetActive(true);
    return s;
  }

  float Left(std::size_t frame) const { return out_[frame * 2]; }
  float Right(std::size_t frame) const { return out_[frame * 2 + 1]; }
  std::size_t Frames() const { return out_.size() / 2; }
  // Root mean square of one channel over the last `frames` mixed.
  float Rms(int channel, std::size_t frames) const {
    double sum = 0.0;
    for (std::size_t f = Frames() - frames; f < Frames(); ++f) {
      const double v = out_[f * 2 + static_cast<std::size_t>(channel)];
      sum += v * v;
    }
    return static_cast<float>(std::sqrt(sum / static_cast<double>(frames)));
  }

  AudioEngine* engine_ = nullptr;
  GameObject* listener_ = nullptr;
  std::vector<float> out_;
  std::vector<std::unique_ptr<AudioClip>> clips_;
};

TEST_F(AudioSceneTest, AMonoSineAtHalfVolumeIn2DIsHalfTheClipInBothChannels) {
  AudioClip* clip = Keep(Sine(440.0f, 0.8f));
  AudioSource* s = Source(clip, {5.0f, 0.0f, 3.0f}, 0.0f, false);
  s->volume = 0.5f;
  rt().RunFrames(10);
  ASSERT_EQ(Frames(), 10u * kFrameSamples);
  for (std::size_t i = 0; i < Frames(); ++i) {
    ASSERT_NEAR(Left(i), 0.5f * clip->samples[i], 1e-5f) << i;
    ASSERT_NEAR(Right(i), 0.5f * clip->samples[i], 1e-5f) << i;
  }
  EXPECT_EQ(s->timeSamples(), 10 * kFrameSamples);
}

TEST_F(AudioSceneTest, PitchScalesThePositionAndTheEndStopsOrWraps) {
  AudioClip* clip = Keep(Sine(440.0f, 0.5f));
  AudioSource* once = Source(clip, {}, 0.0f, false);
  AudioSource* looping = Source(clip, {}, 0.0f, true);
  once->pitch = looping->pitch = 2.0f;
  rt().RunFrames(10);
  EXPECT_EQ(once->timeSamples(), 2 * 10 * kFrameSamples);
  EXPECT_TRUE(once->isPlaying());
  rt().RunFrames(14);  // 0.48 s of mixer time
  EXPECT_TRUE(once->isPlaying());
  rt().RunFrames(1);  // 0.5 s: the clip has played through
  EXPECT_FALSE(once->isPlaying());
  EXPECT_TRUE(looping->isPlaying());
  rt().RunFrames(5);  // 0.6 s at twice the rate: 0.2 s into the second pass
  EXPECT_EQ(looping->timeSamples(), 2 * 30 * kFrameSamples - 48000);

  looping->pitch = 1.0f;
  looping->SetTimeSamples(12000);
  EXPECT_EQ(looping->timeSamples(), 12000);
  rt().RunFrames(1);
  EXPECT_EQ(looping->timeSamples(), 12000 + kFrameSamples);
  // The samples mixed after the jump start exactly there.
  const std::size_t first = Frames() - kFrameSamples;
  for (int i = 0; i < 8; ++i)
    EXPECT_FLOAT_EQ(Left(first + static_cast<std::size_t>(i)), clip->samples[12000 + static_cast<std::size_t>(i)]);
}

TEST_F(AudioSceneTest, ListenerPauseVolumeAndTimeScale) {
  AudioClip* clip = Keep(Constant(0.5f));
  AudioSource* held = Source(clip);
  AudioSource* free = Source(clip);
  free->ignoreListenerPause = true;
  rt().RunFrames(2);
  AudioListener::SetPause(true);
  rt().RunFrames(3);
  EXPECT_EQ(held->timeSamples(), 2 * kFrameSamples);
  EXPECT_TRUE(held->isPlaying());
  EXPECT_EQ(free->timeSamples(), 5 * kFrameSamples);
  EXPECT_FLOAT_EQ(Left(Frames() - 1), 0.5f);  // only the one that ignores the pause
  AudioListener::SetPause(false);
  rt().RunFrames(1);
  EXPECT_EQ(held->timeSamples(), 3 * kFrameSamples);
  EXPECT_FLOAT_EQ(Left(Frames() - 1), 1.0f);

  AudioListener::SetVolume(0.5f);
  free->ignoreListenerVolume = true;
  rt().RunFrames(1);
  EXPECT_FLOAT_EQ(Left(Frames() - 1), 0.25f + 0.5f);
  EXPECT_FLOAT_EQ(Right(Frames() - 1), 0.25f + 0.5f);

  Time::SetTimeScale(0.0f);  // game time stops, sound does not
  rt().RunFrames(1);
  EXPECT_EQ(held->timeSamples(), 5 * kFrameSamples);
  EXPECT_FLOAT_EQ(Left(Frames() - 1), 0.75f);
}

TEST_F(AudioSceneTest, WithoutAListenerNothingIsHeardAndSourcesAdvance) {
  AudioSource* s = Source(Keep(Constant(0.5f)));
  listener_->GetComponent<AudioListener>()->SetEnabled(false);
  rt().RunFrames(2);
  EXPECT_EQ(s->timeSamples(), 2 * kFrameSamples);
  EXPECT_FLOAT_EQ(Rms(0, 2 * kFrameSamples), 0.0f);
  // A source that goes leaves the mix at once.
  listener_->GetComponent<AudioListener>()->SetEnabled(true);
  Destroy(&s->gameObject());
  rt().RunFrames(1);
  EXPECT_FLOAT_EQ(Rms(0, kFrameSamples), 0.0f);
}

// A voice mixed at zero gain skips its samples but keeps the very time (and
// the end or the wrap) of an audible twin, and is heard again once unmuted.
TEST_F(AudioSceneTest, AMutedVoiceKeepsTimeWithItsAudibleTwin) {
  AudioClip* clip = Keep(Sine(440.0f, 0.5f));
  for (const bool loop : {true, false}) {
    AudioSource* heard = Source(clip, {}, 0.0f, loop);
    AudioSource* muted = Source(clip, {}, 0.0f, loop);
    heard->pitch = muted->pitch = 1.37f;
    muted->mute = true;
    for (int f = 0; f < 40; ++f) {  // 40 frames at 1.37 pass the 1 s clip's end
      rt().RunFrames(1);
      ASSERT_EQ(muted->timeSamples(), heard->timeSamples()) << loop << " frame " << f;
      ASSERT_EQ(muted->isPlaying(), heard->isPlaying()) << loop << " frame " << f;
    }
    EXPECT_EQ(heard->isPlaying(), loop);
    if (loop) {
      heard->mute = true;
      muted->mute = false;
      rt().RunFrames(2);  // the first frame fades in from silence; the second is at full gain
      EXPECT_NEAR(Rms(0, kFrameSamples), 0.5f / std::sqrt(2.0f), 0.01f);
    }
    Destroy(&heard->gameObject());
    Destroy(&muted->gameObject());
    rt().RunFrames(1);
  }
}

TEST_F(AudioSceneTest, RolloffAndPanningAtTheListener) {
  struct Case {
    AudioRolloffMode mode;
    float spatialBlend;
    float distance;
    float gain;  // of each channel, straight ahead
  };
  const float centre = std::sqrt(0.5f);  // equal power in the middle
  const Case cases[] = {
      {AudioRolloffMode::Logarithmic, 1.0f, 2.0f, centre},         // at minDistance
      {AudioRolloffMode::Logarithmic, 1.0f, 4.0f, 0.5f * centre},  // twice minDistance
      {AudioRolloffMode::Logarithmic, 1.0f, 80.0f, 0.1f * centre}, // held at maxDistance's gain
      {AudioRolloffMode::Linear, 1.0f, 2.0f, centre},
      {AudioRolloffMode::Linear, 1.0f, 11.0f, 0.5f * centre},
      {AudioRolloffMode::Linear, 1.0f, 20.0f, 0.0f},
      {AudioRolloffMode::Custom, 1.0f, 10.0f, 0.6f * centre},      // the curve at 0.5
      {AudioRolloffMode::Logarithmic, 0.0f, 80.0f, 1.0f},          // 2D ignores distance
  };
  AudioClip* clip = Keep(Constant(1.0f));
  for (const Case& c : cases) {
    AudioSource* s = Source(clip, {0.0f, 0.0f, c.distance}, c.spatialBlend);
    s->rolloffMode = c.mode;
    s->minDistance = 2.0f;
    s->maxDistance = 20.0f;
    s->dopplerLevel = 0.0f;
    s->customRolloffCurve = AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.2f);
    rt().RunFrames(1);
    EXPECT_NEAR(Left(Frames() - 1), c.gain, 1e-5f) << static_cast<int>(c.mode) << " at " << c.distance;
    EXPECT_NEAR(Right(Frames() - 1), c.gain, 1e-5f) << static_cast<int>(c.mode) << " at " << c.distance;
    DestroyImmediate(&s->gameObject());
  }

  // Around the listener (turned, to show its own frame counts): louder on the
  // side the source is on, the same power from every direction.
  listener_->transform().SetRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));  // facing +x: +z is on its left
  AudioSource* s = Source(clip, {}, 1.0f);
  s->dopplerLevel = 0.0f;
  for (float degrees : {0.0f, 30.0f, 90.0f, 135.0f, 180.0f, 250.0f}) {
    const float a = degrees * std::numbers::pi_v<float> / 180.0f;
    s->transform().SetPosition({4.0f * std::sin(a), 0.0f, 4.0f * std::cos(a)});
    rt().RunFrames(2);  // the second frame has no ramp from the last position
    const float l = Left(Frames() - 1), r = Right(Frames() - 1);
    EXPECT_NEAR(l * l + r * r, 0.25f * 0.25f, 1e-5f) << degrees;
    if (degrees == 0.0f) {
      EXPECT_GT(l, 2.0f * r);  // +z: the listener's left
    }
    if (degrees == 180.0f) {
      EXPECT_GT(r, 2.0f * l);
    }
  }
}

// A source below a moving parent is heard where the parent put it in the
// very next frame: its own world pose is worked out from the parent's.
TEST_F(AudioSceneTest, ASourceFollowsItsParentsMoveTheNextFrame) {
  AudioClip* clip = Keep(Constant(1.0f));
  GameObject* car = GameObject::Create("Car");
  car->transform().SetPosition({-4.0f, 0.0f, 0.0f});
  AudioSource* s = Source(clip, {}, 1.0f);
  s->dopplerLevel = 0.0f;
  s->transform().SetParent(&car->transform(), false);
  s->transform().SetLocalPosition({0.0f, 0.0f, 1.0f});
  rt().RunFrames(2);
  EXPECT_GT(Left(Frames() - 1), 2.0f * Right(Frames() - 1));  // -x: the listener's left
  car->transform().SetPosition({4.0f, 0.0f, 0.0f});
  rt().RunFrames(1);
  EXPECT_GT(Right(Frames() - 1), 2.0f * Left(Frames() - 1));
  car->transform().SetLocalRotation(Quaternion::Euler(0.0f, 180.0f, 0.0f));  // the child swings to z = -1
  car->transform().SetPosition({0.0f, 0.0f, 0.0f});
  rt().RunFrames(1);
  EXPECT_NEAR(s->transform().position().z, -1.0f, 1e-6f);
  EXPECT_NEAR(Left(Frames() - 1), Right(Frames() - 1), 1e-5f);  // straight behind
}

TEST_F(AudioSceneTest, TheVoiceLimitMixesTheMostImportantAndAdvancesTheRest) {
  // The eight least important pan hard left, the rest hard right: the left
  // channel shows whether any of the eight is mixed.
  AudioClip* clip = Keep(Constant(1.0f));
  std::vector<AudioSource*> sources;
  for (int i = 0; i < 40; ++i) {
    AudioSource* s = Source(clip);
    s->volume = 0.01f;
    s->priority = 100 + i;
    s->panStereo = i >= 32 ? -1.0f : 1.0f;
    sources.push_back(s);
  }
  EXPECT_EQ(engine_->maxRealVoices(), 32);
  rt().RunFrames(2);
  EXPECT_FLOAT_EQ(Left(Frames() - 1), 0.0f);
  EXPECT_NEAR(Right(Frames() - 1), 0.32f, 1e-5f);
  for (AudioSource* s : sources) EXPECT_EQ(s->timeSamples(), 2 * kFrameSamples);
  sources[39]->priority = 0;
  rt().RunFrames(2);
  EXPECT_NEAR(Left(Frames() - 1), 0.01f, 1e-6f);
  EXPECT_NEAR(Right(Frames() - 1), 0.31f, 1e-5f);
  engine_->SetMaxRealVoices(40);
  rt().RunFrames(2);
  EXPECT_NEAR(Left(Frames() - 1), 0.08f, 1e-5f);
}

// The gain each source's voice got in the mix: its volume, rolled off for
// its spatial part; 0 once stopped or while virtual.
TEST_F(AudioSceneTest, EachSourcesMixGainIsItsVolumeThroughTheRollOff) {
  AudioClip* clip = Keep(Constant(1.0f));
  AudioSource* flat = Source(clip);
  flat->volume = 0.4f;
  AudioSource* far = Source(clip, {0.0f, 0.0f, 600.0f}, 1.0f);
  far->rolloffMode = platform::AudioRolloffMode::Linear;
  AudioSource* stopped = Source(clip);
  stopped->Stop();
  rt().RunFrames(2);
  EXPECT_FLOAT_EQ(engine_->MixGain(*flat), 0.4f);
  EXPECT_EQ(engine_->MixGain(*far), 0.0f);  // beyond its maximum distance
  EXPECT_EQ(engine_->MixGain(*stopped), 0.0f);
  engine_->SetMaxRealVoices(1);
  flat->priority = 200;
  rt().RunFrames(2);
  EXPECT_EQ(engine_->MixGain(*flat), 0.0f);  // virtual
}

TEST_F(AudioSceneTest, PastTheFirstThousandVoicesEverySourceStillTakesPartInTheVoiceLimit) {
  // 1,100 quiet sources panned right, then one panned left that outranks
  // them all: it gets a voice of its own and is mixed.
  AudioClip* clip = Keep(Constant(1.0f));
  std::vector<AudioSource*> sources;
  for (int i = 0; i < 1100; ++i) {
    AudioSource* s = Source(clip);
    s->volume = 0.001f;
    s->priority = 200;
    s->panStereo = 1.0f;
    sources.push_back(s);
  }
  AudioSource* important = Source(clip);
  important->volume = 0.5f;
  important->priority = 0;
  important->panStereo = -1.0f;
  EXPECT_EQ(engine_->voiceCapacity(), 2 * AudioEngine::kInitialSources);
  rt().RunFrames(2);
  EXPECT_NEAR(Left(Frames() - 1), 0.5f, 1e-6f);
  EXPECT_NEAR(Right(Frames() - 1), 0.031f, 1e-5f) << "31 of the rest";
  EXPECT_FALSE(important->isVirtual());
  int mixed = 0;
  for (AudioSource* s : sources) {
    EXPECT_EQ(s->timeSamples(), 2 * kFrameSamples) << "each one advances";
    if (!s->isVirtual()) ++mixed;
  }
  EXPECT_EQ(mixed, 31);
  // Once the voices are made, the hand-over and the mixing allocate nothing.
  for (int frame = 0; frame < 3; ++frame) {
    rt().RunFrames(1);
    EXPECT_EQ(AllocationCounter::LastFrameBytes(), 0u);
  }
}

TEST_F(AudioSceneTest, FiltersOnTheListenerAndOnASource) {
  struct Case {
    bool lowPass;
    float hertz;
    float minDb, maxDb;  // gain allowed
  };
  const Case cases[] = {
      {true, 100.0f, -0.5f, 0.5f},
      {true, 8000.0f, -200.0f, -30.0f},
      {false, 8000.0f, -0.5f, 0.5f},
      {false, 100.0f, -200.0f, -30.0f},
  };
  const float amplitude = 0.5f;
  for (const Case& c : cases) {
    AudioClip* clip = Keep(Sine(c.hertz, amplitude));
    AudioPassFilter* filter = nullptr;
    if (c.lowPass)
      filter = listener_->AddComponent<AudioLowPassFilter>();
    else
      filter = listener_->AddComponent<AudioHighPassFilter>();
    filter->SetCutoffFrequency(1000.0f);
    AudioSource* s = Source(clip);
    rt().RunFrames(25);  // 0.5 s; the last 0.25 s are measured, past the filter's start
    const float db = 20.0f * std::log10(Rms(0, 12000) / (amplitude / std::sqrt(2.0f)));
    EXPECT_GE(db, c.minDb) << (c.lowPass ? "low" : "high") << "-pass at " << c.hertz << " Hz";
    EXPECT_LE(db, c.maxDb) << (c.lowPass ? "low" : "high") << "-pass at " << c.hertz << " Hz";
    DestroyImmediate(filter);
    DestroyImmediate(&s->gameObject());
  }

  // On a source's object: only that source (left) is filtered, not the other (right).
  AudioClip* high = Keep(Sine(8000.0f, amplitude));
  AudioSource* filtered = Source(high);
  filtered->panStereo = -1.0f;
  AudioSource* plain = Source(high);
  plain->panStereo = 1.0f;
  auto* lowPass = filtered->gameObject().AddComponent<AudioLowPassFilter>();
  lowPass->SetCutoffFrequency(1000.0f);
  rt().RunFrames(25);
  EXPECT_LT(Rms(0, 12000), 0.03f * Rms(1, 12000));
  EXPECT_NEAR(Rms(1, 12000), amplitude / std::sqrt(2.0f), 1e-3f);
  // Disabled, it changes nothing: sample for sample the clip again.
  lowPass->SetEnabled(false);
  filtered->SetTimeSamples(0);
  rt().RunFrames(1);
  for (std::size_t i = 0; i < 64; ++i) EXPECT_FLOAT_EQ(Left(Frames() - kFrameSamples + i), high->samples[i]);
}

// Mixer assets in a resources folder of the test's own.
class AudioMixerSceneTest : public AudioSceneTest {
 protected:
  AudioMixerSceneTest() { ResourceStore::Current()->SetRoot(folder_.path()); }
  AudioMixer* Mixer(const std::string& name, const std::string& fields) {
    std::ofstream(folder_ / (name + ".json"), std::ios::binary)
        << R"({"type": "platform.AudioMixer", "fields": )" << fields << "}";
    return Resources::Load<AudioMixer>(name);
  }
  platform_test::TempFolder folder_;
};

TEST_F(AudioMixerSceneTest, GroupsAndExposedParametersChangeWhatIsHeard) {
  AudioMixer* mixer = Mixer("Mix", R"({
    "groups": [{"name": "Master"}, {"name": "Half", "volume": -6.0206}, {"name": "Sfx"},
               {"name": "Under", "parent": "Half"}],
    "exposedParameters": [{"name": "VEXA_SfxVolume", "value": -6.0206, "group": "Sfx"},
                          {"name": "VEXA_Pitch", "value": 1, "attribute": "pitch"}]})");
  ASSERT_NE(mixer, nullptr);
  AudioClip* clip = Keep(Constant(0.8f));
  AudioSource* s = Source(clip);
  auto heard = [&] {
    rt().RunFrames(1);
    return Left(Frames() - 1);
  };
  EXPECT_FLOAT_EQ(heard(), 0.8f);
  s->outputAudioMixerGroup = mixer->FindGroup("Half");
  EXPECT_NEAR(heard(), 0.4f, 1e-5f);
  s->outputAudioMixerGroup = mixer->FindGroup("Under");  // below the group: halved too
  EXPECT_NEAR(heard(), 0.4f, 1e-5f);

  s->outputAudioMixerGroup = mixer->FindGroup("Sfx");
  EXPECT_NEAR(heard(), 0.4f, 1e-5f);  // the parameter's authored value
  EXPECT_TRUE(mixer->SetFloat("VEXA_SfxVolume", 0.0f));
  EXPECT_NEAR(heard(), 0.8f, 1e-5f);
  EXPECT_TRUE(mixer->SetFloat("VEXA_SfxVolume", -80.0f));
  EXPECT_EQ(heard(), 0.0f);
  EXPECT_TRUE(mixer->ClearFloat("VEXA_SfxVolume"));
  EXPECT_NEAR(heard(), 0.4f, 1e-5f);
  EXPECT_FALSE(mixer->SetFloat("VEXA_Nothing", 0.0f));
  EXPECT_NEAR(heard(), 0.4f, 1e-5f);

  // The pitch on the master slows everything routed below it.
  const int before = s->timeSamples();
  EXPECT_TRUE(mixer->SetFloat("VEXA_Pitch", 0.5f));
  rt().RunFrames(2);
  EXPECT_EQ(s->timeSamples(), before + kFrameSamples);
  EXPECT_TRUE(mixer->ClearFloat("VEXA_Pitch"));

  // A mixer routed into another mixer's group takes that group's volume.
  AudioMixer* host = Mixer("Host", R"({"groups": [{"name": "Master"}, {"name": "Quiet", "volume": -6.0206}]})");
  AudioMixer* guest = Mixer("Guest", R"({"groups": [{"name": "Master"}, {"name": "Cars"}]})");
  s->outputAudioMixerGroup = guest->FindGroup("Cars");
  EXPECT_NEAR(heard(), 0.8f, 1e-5f);
  ASSERT_TRUE(guest->SetOutputAudioMixerGroup(host->FindGroup("Quiet")));
  EXPECT_NEAR(heard(), 0.4f, 1e-5f);
  s->outputAudioMixerGroup = guest->masterGroup();
  EXPECT_NEAR(heard(), 0.4f, 1e-5f);
}

// The same scene on each output: a looping 2D chord and a 3D source.
void BuildScene(std::vector<std::unique_ptr<AudioClip>>& clips) {
  GameObject::Create("Listener")->AddComponent<AudioListener>();
  clips.push_back(Sine(440.0f, 0.3f));
  clips.push_back(Sine(660.0f, 0.2f, 44100));
  for (int i = 0; i < 2; ++i) {
    GameObject* g = GameObject::Create("Sound");
    g->transform().SetPosition({3.0f * static_cast<float>(i), 0.0f, 2.0f});
    auto* s = g->AddComponent<AudioSource>();
    s->clip = clips[static_cast<std::size_t>(i)].get();
    s->loop = true;
    s->spatialBlend = static_cast<float>(i);
  }
}

std::vector<float> NullRun(int frames) {
  std::vector<float> out;
  out.reserve(static_cast<std::size_t>(frames) * 2 * 2);
  std::vector<std::unique_ptr<AudioClip>> clips;
  Runtime runtime;
  FrameRate::SetTargetFrameRate(50);
  AudioEngine::Current().SetTap([&](const float* s, int n) { out.insert(out.end(), s, s + n * 2); });
  BuildScene(clips);
  runtime.RunFrames(frames);
  return out;
}

// The voices' records are worked out side by side on the workers: a scene of
// 240 moving positional sources below 24 moving parents (more voices than one
// batch) mixes to the same samples, and leaves the same voices virtual, on 1,
// 2 and 7 workers.
std::vector<float> MovingFleetMix(int workers, std::vector<char>& virtualAtEnd) {
  std::vector<float> out;
  Runtime runtime;
  Jobs::SetWorkerCount(workers);
  FrameRate::SetTargetFrameRate(50);
  AudioEngine& engine = AudioEngine::Current();
  out.reserve(48000 * 2);
  engine.SetTap([&out](const float* s, int frames) { out.insert(out.end(), s, s + frames * 2); });
  GameObject::Create("Listener")->AddComponent<AudioListener>();
  auto clip = Sine(220.0f, 0.05f);
  std::vector<GameObject*> cars;
  std::vector<AudioSource*> sources;
  for (int c = 0; c < 24; ++c) {
    GameObject* car = GameObject::Create("Car");
    car->transform().SetPosition({static_cast<float>(c % 6) * 7.0f - 17.0f, 0.0f, static_cast<float>(c / 6) * 9.0f - 12.0f});
    cars.push_back(car);
    for (int k = 0; k < 10; ++k) {
      GameObject* g = GameObject::Create("Sound");
      g->transform().SetParent(&car->transform(), false);
      g->transform().SetLocalPosition({0.3f * static_cast<float>(k) - 1.5f, 0.2f, 1.1f * static_cast<float>(k % 3) - 1.0f});
      g->SetActive(false);
      auto* s = g->AddComponent<AudioSource>();
      s->clip = clip.get();
      s->loop = true;
      s->spatialBlend = k == 9 ? 0.5f : 1.0f;
      s->pitch = 0.8f + 0.05f * static_cast<float>(k);
      s->priority = 128 + (c + k) % 5;
      g->SetActive(true);
      sources.push_back(s);
    }
  }
  engine.SetMaxRealVoices(48);
  for (int frame = 0; frame < 12; ++frame) {
    for (std::size_t c = 0; c < cars.size(); ++c) {
      const float t = static_cast<float>(frame) * 0.02f + static_cast<float>(c);
      Transform& car = cars[c]->transform();
      car.SetPosition(car.position() + Vector3(std::sin(t), 0.0f, 0.4f + std::cos(t)) * 0.3f);
      car.SetRotation(Quaternion::Euler(0.0f, 40.0f * t, 0.0f));
    }
    runtime.RunFrames(1);
  }
  virtualAtEnd.clear();
  for (const AudioSource* s : sources) virtualAtEnd.push_back(s->isVirtual() ? 1 : 0);
  engine.SetTap({});
  return out;
}

TEST(AudioWorkersTest, AMovingFleetMixesTheSameOnAnyWorkerCount) {
  std::vector<char> oneVirtual;
  const std::vector<float> one = MovingFleetMix(1, oneVirtual);
  ASSERT_EQ(one.size(), 12u * kFrameSamples * 2);
  int mixed = 0;
  for (const char v : oneVirtual) mixed += v == 0 ? 1 : 0;
  EXPECT_EQ(mixed, 48);
  for (const int workers : {2, 7}) {
    std::vector<char> virtualAtEnd;
    const std::vector<float> many = MovingFleetMix(workers, virtualAtEnd);
    ASSERT_EQ(many.size(), one.size()) << workers;
    EXPECT_EQ(std::memcmp(many.data(), one.data(), one.size() * sizeof(float)), 0) << workers << " workers";
    EXPECT_EQ(virtualAtEnd, oneVirtual) << workers << " workers";
  }
}

TEST(AudioOutputTest, AWavRunWritesTheNullOutputsSamples) {
  const std::vector<float> expected = NullRun(25);
  ASSERT_EQ(expected.size(), 24000u * 2);
  platform_test::TempFolder folder;
  const auto path = folder / "run.wav";
  {
    std::vector<std::unique_ptr<AudioClip>> clips;
    Runtime runtime;
    FrameRate::SetTargetFrameRate(50);
    AudioOutputOptions options;
    options.kind = AudioOutputKind::Wav;
    options.wavPath = path;
    AudioEngine& engine = runtime.AddService<AudioEngine>(options);
    EXPECT_TRUE(engine.Open());
    EXPECT_EQ(engine.outputKind(), AudioOutputKind::Wav);
    BuildScene(clips);
    runtime.RunFrames(25);
  }
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(bytes.size(), 58u);
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
                                      (static_cast<std::uint32_t>(bytes[at + 3]) << 24));
  };
  EXPECT_EQ(u32(4), bytes.size() - 8);
  EXPECT_EQ(u32(54), 24000u * 2 * 4);  // the data chunk: every sample written
  EXPECT_EQ(bytes.size(), 58u + 24000u * 2 * 4);
  AudioClip read;
  std::string reason;
  ASSERT_TRUE(read.Decode(bytes, AudioFileKind::Wav, reason)) << reason;
  EXPECT_EQ(read.frequency, 48000);
  EXPECT_EQ(read.channels, 2);
  EXPECT_EQ(read.samples, expected);
}

TEST(AudioOutputTest, TheDeviceOpensOnTheDummyDriverAndMixesLikeTheNullOutput) {
  constexpr int kFrames = 9600;
  const std::vector<float> expected = NullRun(10);
  std::vector<std::unique_ptr<AudioClip>> clips;
  Runtime runtime;
  FrameRate::SetTargetFrameRate(50);
  AudioOutputOptions options;
  options.kind = AudioOutputKind::Device;
  options.deviceDriver = "dummy";
  AudioEngine& engine = runtime.AddService<AudioEngine>(options);
  std::vector<float> seen(kFrames * 2);
  std::atomic<int> got{0};
  engine.SetTap([&](const float* s, int n) {
    const int at = got.load();
    const int take = std::min(n, kFrames - at);
    if (take > 0) std::copy(s, s + take * 2, seen.begin() + at * 2);
    got.store(at + std::max(take, 0));
  });
  BuildScene(clips);
  engine.SyncScene();  // the device starts with the scene in place
  ASSERT_TRUE(engine.Open()) << engine.outputDescription();
  EXPECT_EQ(engine.outputKind(), AudioOutputKind::Device);
  EXPECT_NE(engine.outputDescription().find("dummy"), std::string::npos) << engine.outputDescription();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.load() < kFrames && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(got.load(), kFrames);
  engine.SetTap({});
  for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_FLOAT_EQ(seen[i], expected[i]) << i;

  // 32 playing 3D sources: neither the callback nor the main thread's frames allocate.
  for (int i = 0; i < 32; ++i) {
    GameObject* g = GameObject::Create("Voice");
    g->transform().SetPosition({static_cast<float>(i % 8) - 4.0f, 0.0f, static_cast<float>(i / 8) + 1.0f});
    auto* s = g->AddComponent<AudioSource>();
    s->clip = clips[static_cast<std::size_t>(i % 2)].get();
    s->loop = true;
    s->spatialBlend = 1.0f;
    s->pitch = 0.8f + 0.01f * static_cast<float>(i);
  }
  runtime.RunFrames(3);
  const std::uint64_t callbacks = engine.deviceCallbacks();
  for (int frame = 0; frame < 10; ++frame) {
    runtime.RunFrames(1);
    EXPECT_EQ(AllocationCounter::LastFrameBytes(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  EXPECT_GT(engine.deviceCallbacks(), callbacks);
  EXPECT_EQ(engine.deviceCallbackAllocatedBytes(), 0u);
}

}  // namespace
