/*
 * Loads a WAV file into interleaved float samples and measures its A-weighted level. The weighting
 * is a chain of six first-order filter sections, scaled to unit gain at 1 kHz, and the squared
 * output of the wanted frames is averaged and turned into dB.
 */
#include "tests/support/wav_file.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/storage/files.h"

namespace platform_test {

namespace {

// One first-order section from the bilinear transform (pole frequency
// pre-warped) of s/(s+w) (high pass) or w/(s+w) (low pass).
struct Section {
  double b0 = 1.0, b1 = 0.0, a1 = 0.0;
  double x1 = 0.0, y1 = 0.0;
  Section(double poleHz, bool highPass, double rate) {
    const double k = 2.0 * rate;
    // Pre-warping makes the digital pole fall at poleHz in spite of the transform's frequency
    // compression. At 48 kHz the 12194 Hz pole gets w of about 98,500 instead of 76,600. The pole
    // must lie below rate / 2, where tan has its singularity.
    const double w = k * std::tan(M_PI * poleHz / rate);
    b0 = highPass ? k / (k + w) : w / (k + w);
    // The opposite sign puts the high pass's zero at 0 Hz, and the equal sign puts the low pass's
    // zero at half the sample rate.
    b1 = highPass ? -b0 : b0;
    a1 = (w - k) / (k + w);
  }
  double Step(double x) {
    const double y = b0 * x + b1 * x1 - a1 * y1;
    x1 = x;
    y1 = y;
    return y;
  }
  // Evaluates the response on the unit circle without touching x1 and y1, so measuring a section
  // leaves its history at zero.
  double Gain(double hertz, double rate) const {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hertz / rate);
    return std::abs((b0 + b1 * z1) / (1.0 + a1 * z1));
  }
};

}  // namespace

WavSamples LoadWav(const std::filesystem::path& wav) {
  const platform::FileResult<std::vector<std::uint8_t>> bytes = platform::Files::ReadAllBytes(wav);
  if (!bytes) {
    ADD_FAILURE() << "cannot read " << wav << ": " << bytes.message();
    return {};
  }
  platform::AudioClip clip;
  std::string reason;
  if (!clip.Decode(bytes.value, platform::AudioFileKind::Wav, reason)) {
    ADD_FAILURE() << "not a WAV file: " << wav << " (" << reason << ")";
    return {};
  }
  WavSamples out;
  out.sampleRate = clip.frequency;
  out.channels = clip.channels;
  out.samples = std::move(clip.samples);
  return out;
}

double AWeightedLevelDb(const WavSamples& wav, std::size_t first, std::size_t last) {
  last = std::min(last, wav.Frames());
  // An empty range has no mean, so it reports minus infinity rather than dividing by zero.
  if (first >= last || wav.sampleRate <= 0) return -INFINITY;
  const double rate = wav.sampleRate;
  // The A-weighting's poles: two at 20.6 Hz and two at 12.2 kHz, one each at
  // 107.7 Hz and 737.9 Hz, over four zeros at 0 Hz.
  const Section prototype[] = {{20.598997, true, rate},  {20.598997, true, rate},  {107.65265, true, rate},
                               {737.86223, true, rate},  {12194.217, false, rate}, {12194.217, false, rate}};
  double gainAt1k = 1.0;
  // The sections run in series, so their gains multiply.
  for (const Section& s : prototype) gainAt1k *= s.Gain(1000.0, rate);
  double energy = 0.0;
  const auto channels = static_cast<std::size_t>(wav.channels);
  for (std::size_t c = 0; c < channels; ++c) {
    // Fresh copies for each channel start with zero history, so one channel's tail does not leak
    // into the next.
    Section filter[] = {prototype[0], prototype[1], prototype[2], prototype[3], prototype[4], prototype[5]};
    // Starts at frame 0 rather than `first` so the start-up transient passes before energy is
    // counted.
    for (std::size_t f = 0; f < last; ++f) {
      double y = wav.samples[f * channels + c];
      for (Section& s : filter) y = s.Step(y);
      y /= gainAt1k;
      if (f >= first) energy += y * y;
    }
  }
  // Averages over frames and channels: a full-scale 1 kHz sine in one channel has a mean square of
  // 0.5, about -3 dB, and a silent second channel lowers it to 0.25, about -6 dB.
  const double meanSquare = energy / static_cast<double>((last - first) * channels);
  // The floor keeps digital silence finite, at -200 dB.
  return 10.0 * std::log10(std::max(meanSquare, 1e-20));
}

}  // namespace platform_test
