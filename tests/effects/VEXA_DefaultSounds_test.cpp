// The generated default sounds, loaded by name as the project's settings
// name them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/effects/VEXA_DefaultSounds.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_mixer.h"
#include "vexa/platform/storage/resources.h"
#include "tests/support/runtime_fixture.h"

namespace {

using QuorvaneGames::VEXA_DefaultSounds;
using QuorvaneGames::VEXA_Settings;

// Adds nothing to the runtime fixture. It gives these tests a suite name of their own, and each
// test runs on a fresh fixture object.
class DefaultSoundsTest : public platform_test::RuntimeTest {};

// Mean step between neighbouring samples over the RMS level: higher for a
// sound with more energy in its upper partials.
float Brightness(const platform::AudioClip& clip) {
  // Dividing by the RMS cancels loudness, so clips of different levels can be compared. Samples 1,
  // -1, 1, -1 give steps of 6 / 4 = 1.5 over an RMS of 1, so 1.5; at half the level it is 0.75
  // over 0.5, again 1.5. The clip needs at least one non-zero sample, since an empty or silent one
  // gives 0 / 0, a NaN.
  double steps = 0.0;
  double energy = 0.0;
  for (std::size_t i = 0; i < clip.samples.size(); ++i) {
    energy += static_cast<double>(clip.samples[i]) * static_cast<double>(clip.samples[i]);
    // The first sample has no neighbour before it, and the unsigned index i - 1 would wrap round
    // at zero.
    if (i > 0) steps += std::fabs(static_cast<double>(clip.samples[i] - clip.samples[i - 1]));
  }
  const double n = static_cast<double>(clip.samples.size());
  return static_cast<float>((steps / n) / std::sqrt(energy / n));
}

// The step from the last sample back to the first is no larger than the
// steps inside the loop.
void ExpectSeamlessLoop(const platform::AudioClip& clip) {
  // The clip's own steps set the limit, so no fixed tolerance is needed. Samples 0, 0.3, 0.5, 0.2
  // have a largest step of 0.3, and the closing step from 0.2 back to 0 passes. The clip must not
  // be empty, because front() and back() are read below.
  float largest = 0.0f;
  for (std::size_t i = 1; i < clip.samples.size(); ++i)
    largest = std::max(largest, std::fabs(clip.samples[i] - clip.samples[i - 1]));
  EXPECT_LE(std::fabs(clip.samples.front() - clip.samples.back()), largest);
}

TEST_F(DefaultSoundsTest, TheSettingsNameTheMixerAndTheGeneratedClips) {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  ASSERT_NE(settings, nullptr);
  ASSERT_NE(settings->audioMixer, nullptr);
  platform::AudioMixer* mixer = settings->audioMixer->audioMixer();
  // The settings hold a mixer group, not the mixer itself, so the mixer is reached through the
  // group and must name that same group as its master.
  EXPECT_EQ(settings->audioMixer, mixer->masterGroup());
  for (platform::AudioMixerGroup* group : {settings->engineAudioGroup, settings->tiresAudioGroup,
                                           settings->impactsAudioGroup, settings->otherAudioGroup}) {
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->parent(), settings->audioMixer);
  }
  float value = 0.0f;
  for (const char* parameter : {"VEXA_EngineVolume", "VEXA_TiresVolume", "VEXA_ImpactsVolume", "VEXA_OtherVolume",
                                "volume"}) {
    // A failed read ends the test here, because value is shared by all the reads and could still
    // hold the previous parameter's number.
    ASSERT_TRUE(mixer->GetFloat(parameter, value)) << parameter;
    EXPECT_EQ(value, 0.0f) << parameter;
  }
  ASSERT_TRUE(mixer->GetFloat("VEXA_Pitch", value));
  EXPECT_EQ(value, 1.0f);

  // Each row pairs a settings slot with the name its clip must carry, so two clips swapped between
  // slots fail even though both are present.
  const struct {
    platform::AudioClip* clip;
    std::string_view name;
  } clips[] = {{settings->engineIdleClipOn, VEXA_DefaultSounds::EngineIdleOn},
               {settings->engineIdleClipOff, VEXA_DefaultSounds::EngineIdleOff},
               {settings->engineLowClipOn, VEXA_DefaultSounds::EngineLowOn},
               {settings->engineLowClipOff, VEXA_DefaultSounds::EngineLowOff},
               {settings->engineMedClipOn, VEXA_DefaultSounds::EngineMedOn},
               {settings->engineMedClipOff, VEXA_DefaultSounds::EngineMedOff},
               {settings->engineHighClipOn, VEXA_DefaultSounds::EngineHighOn},
               {settings->engineHighClipOff, VEXA_DefaultSounds::EngineHighOff},
               {settings->engineStartClip, VEXA_DefaultSounds::EngineStart},
               {settings->windClip, VEXA_DefaultSounds::Wind},
               {settings->brakeClip, VEXA_DefaultSounds::BrakeSqueal},
               {settings->reversingClip, VEXA_DefaultSounds::ReverseWhine},
               {settings->turboClip, VEXA_DefaultSounds::TurboWhine}};
  for (const auto& c : clips) {
    SCOPED_TRACE(std::string(c.name));
    ASSERT_NE(c.clip, nullptr);
    EXPECT_EQ(c.clip->name(), c.name);
    EXPECT_EQ(c.clip->frequency, VEXA_DefaultSounds::SampleRate);
    EXPECT_EQ(c.clip->channels, 1);
    EXPECT_GE(c.clip->length(), 0.5f);
    // The peak is taken over absolute values so that negative swings count. The lower bound rules
    // out a near-silent clip, the upper one samples beyond full scale.
    float peak = 0.0f;
    for (float s : c.clip->samples) peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.3f);
    EXPECT_LE(peak, 1.0f);
  }
}

TEST_F(DefaultSoundsTest, EngineLoopsRunOnWithoutASeamAndPullBrighterOnLoad) {
  const struct {
    std::string_view on, off;
  } pairs[] = {{VEXA_DefaultSounds::EngineIdleOn, VEXA_DefaultSounds::EngineIdleOff},
               {VEXA_DefaultSounds::EngineLowOn, VEXA_DefaultSounds::EngineLowOff},
               {VEXA_DefaultSounds::EngineMedOn, VEXA_DefaultSounds::EngineMedOff},
               {VEXA_DefaultSounds::EngineHighOn, VEXA_DefaultSounds::EngineHighOff}};
  // The clips are looked up by name below without going through the settings, so they are
  // registered first.
  VEXA_DefaultSounds::EnsureRegistered();
  for (const auto& p : pairs) {
    // The trace carries only the on-load name, so a seam in the off-load clip is reported under
    // its partner's name.
    SCOPED_TRACE(std::string(p.on));
    const auto* on = platform::Resources::Load<platform::AudioClip>(p.on);
    const auto* off = platform::Resources::Load<platform::AudioClip>(p.off);
    ASSERT_TRUE(on != nullptr && off != nullptr);
    // The margin is a ratio: an off-load loop at 0.10 needs an on-load loop above 0.12.
    EXPECT_GT(Brightness(*on), Brightness(*off) * 1.2f);
    for (const platform::AudioClip* clip : {on, off}) ExpectSeamlessLoop(*clip);
  }
}

// The road's tyre skid loops without a seam and is brighter than the
// engine's loudest loop, so a slide is heard over the engine.
TEST_F(DefaultSoundsTest, TheTyreSkidLoopsWithoutASeamAndSoundsAboveTheEngine) {
  VEXA_DefaultSounds::EnsureRegistered();
  const auto* skid = platform::Resources::Load<platform::AudioClip>(VEXA_DefaultSounds::TyreSkid);
  const auto* engine = platform::Resources::Load<platform::AudioClip>(VEXA_DefaultSounds::EngineHighOn);
  ASSERT_TRUE(skid != nullptr && engine != nullptr);
  EXPECT_EQ(skid->frequency, VEXA_DefaultSounds::SampleRate);
  EXPECT_GE(skid->length(), 0.5f);
  ExpectSeamlessLoop(*skid);
  EXPECT_GT(Brightness(*skid), Brightness(*engine));
}

}  // namespace
