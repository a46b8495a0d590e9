// Clips from sound files: the fixtures are the clip fuzz target's seed corpus.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio.h"
#include "vexa/platform/storage/resources.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;

const std::filesystem::path kFixtures = VEXA_FUZZ_CORPUS_DIR "/audio_clip";

std::vector<std::uint8_t> Bytes(const std::string& file) {
  std::ifstream in(kFixtures / file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AudioClipFileTest : public platform_test::RuntimeTest {
 protected:
  AudioClipFileTest() { ResourceStore::Current()->SetRoot(kFixtures); }
};

TEST_F(AudioClipFileTest, SoundFilesLoadByNameWithTheirShape) {
  struct Case {
    const char* name;
    int frequency, channels, frames;
  };
  const Case cases[] = {
      {"mono16", 8000, 1, 400},
      {"mono8", 8000, 1, 400},
      {"sine_stereo", 44100, 2, 4410},  // the WAV comes before the OGG of the same name
  };
  for (const Case& c : cases) {
    auto* clip = Resources::Load<AudioClip>(c.name);
    ASSERT_NE(clip, nullptr) << c.name;
    EXPECT_EQ(clip->frequency, c.frequency) << c.name;
    EXPECT_EQ(clip->channels, c.channels) << c.name;
    EXPECT_EQ(clip->sampleFrames(), c.frames) << c.name;
    EXPECT_EQ(clip, Resources::Load<AudioClip>(c.name));
  }
  // 16-bit samples are the PCM values / 32768.
  const std::vector<std::uint8_t> raw = Bytes("mono16.wav");
  const AudioClip* clip = Resources::Load<AudioClip>("mono16");
  for (int i = 0; i < 400; ++i) {
    const auto pcm = static_cast<std::int16_t>(raw[44 + 2 * i] | (raw[45 + 2 * i] << 8));
    ASSERT_EQ(clip->samples[static_cast<std::size_t>(i)], static_cast<float>(pcm) / 32768.0f) << i;
  }
  // 8-bit: unsigned around 128, the same sound within its coarser steps.
  const AudioClip* coarse = Resources::Load<AudioClip>("mono8");
  for (int i = 0; i < 400; ++i)
    ASSERT_NEAR(coarse->samples[static_cast<std::size_t>(i)], clip->samples[static_cast<std::size_t>(i)], 1.0f / 64.0f);
}

TEST_F(AudioClipFileTest, AnOggVorbisClipMatchesTheSameSoundsWav) {
  AudioClip wav, ogg;
  std::string reason;
  ASSERT_TRUE(wav.Decode(Bytes("sine_stereo.wav"), AudioFileKind::Wav, reason)) << reason;
  ASSERT_TRUE(ogg.Decode(Bytes("sine_stereo.ogg"), AudioFileKind::OggVorbis, reason)) << reason;
  EXPECT_EQ(ogg.frequency, 44100);
  EXPECT_EQ(ogg.channels, 2);
  ASSERT_EQ(ogg.sampleFrames(), wav.sampleFrames());
  double error = 0.0, signal = 0.0;
  for (std::size_t i = 0; i < wav.samples.size(); ++i) {
    const double d = static_cast<double>(ogg.samples[i]) - static_cast<double>(wav.samples[i]);
    error += d * d;
    signal += static_cast<double>(wav.samples[i]) * static_cast<double>(wav.samples[i]);
  }
  EXPECT_LT(10.0 * std::log10(error / signal), -30.0);  // the codec's error, 30 dB below the sound

  // Two streams chained one after the other play as one clip (read straight
  // through, the second stream's edges are trimmed to within one block).
  std::vector<std::uint8_t> chained = Bytes("sine_stereo.ogg");
  const std::vector<std::uint8_t> once = chained;
  chained.insert(chained.end(), once.begin(), once.end());
  AudioClip twice;
  ASSERT_TRUE(twice.Decode(chained, AudioFileKind::OggVorbis, reason)) << reason;
  EXPECT_GE(twice.sampleFrames(), 2 * ogg.sampleFrames());
  EXPECT_LE(twice.sampleFrames(), 2 * ogg.sampleFrames() + 2048);
}

TEST_F(AudioClipFileTest, DamagedFilesAreRefusedWithAReason) {
  struct Case {
    const char* file;
    AudioFileKind kind;
    const char* reason;  // a part of it
  };
  const Case cases[] = {
      {"truncated.wav", AudioFileKind::Wav, "truncated"},
      {"oversize.wav", AudioFileKind::Wav, "announces"},
      {"random.ogg", AudioFileKind::OggVorbis, "not an Ogg"},
      {"mono16.wav", AudioFileKind::OggVorbis, "not an Ogg"},  // not what its extension says
      {"sine_stereo.ogg", AudioFileKind::Wav, "not a RIFF"},
      // An identification page, then a page of 0xff lacing values with the
      // comment header cut short: it once crashed the decoder.
      {"cut_comment_header.ogg", AudioFileKind::OggVorbis, "not a readable Ogg Vorbis stream"},
  };
  for (const Case& c : cases) {
    AudioClip clip;
    clip.samples = {0.5f};
    std::string reason;
    EXPECT_FALSE(clip.Decode(Bytes(c.file), c.kind, reason)) << c.file;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.file << ": " << reason;
    EXPECT_EQ(clip.samples, std::vector<float>{0.5f}) << c.file;
  }
  // By name: no clip, and the reason in the log.
  std::vector<std::string> lines;
  Debug::Subscribe(this, [&](const LogLine& line) { lines.push_back(line.text); });
  EXPECT_EQ(Resources::Load<AudioClip>("truncated"), nullptr);
  EXPECT_EQ(Resources::Load<AudioClip>("random"), nullptr);
  Debug::Unsubscribe(this);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("truncated"), std::string::npos) << lines[0];
}

TEST_F(AudioClipFileTest, BuildersMakeNamedClipsAndDataMovesInAndOut) {
  ResourceStore::Current()->RegisterBuilder<AudioClip>("Beep", [](AudioClip& clip) {
    clip.frequency = 48000;
    clip.channels = 2;
    clip.samples.assign(200, 0.0f);
  });
  AudioClip* beep = Resources::Load<AudioClip>("Beep");
  ASSERT_NE(beep, nullptr);
  EXPECT_EQ(beep->name(), "Beep");
  EXPECT_EQ(beep->sampleFrames(), 100);
  const float in[4] = {0.1f, -0.2f, 0.3f, -0.4f};
  EXPECT_TRUE(beep->SetData(in, 98));
  float back[4] = {};
  EXPECT_TRUE(beep->GetData(back, 98));
  EXPECT_EQ(std::vector<float>(back, back + 4), std::vector<float>(in, in + 4));
  EXPECT_FALSE(beep->SetData(in, 99));  // one frame too far: nothing written
  EXPECT_FALSE(beep->GetData(back, -1));
  EXPECT_EQ(beep->samples[198], 0.3f);
}

}  // namespace
