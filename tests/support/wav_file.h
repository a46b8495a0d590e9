#pragma once
// A recording the demo wrote, read back for checks: the float WAV file's
// samples (interleaved channels), and its loudness as the ear weighs it.

#include <cstddef>
#include <filesystem>
#include <vector>

namespace platform_test {

struct WavSamples {
  int sampleRate = 0;          // frames per second
  int channels = 0;            // interleaved in samples
  std::vector<float> samples;  // frames * channels values
  std::size_t Frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

// Reads a WAV file through the host's own sound decoder; a test failure
// (naming the file and why) and no samples when it cannot be read.
WavSamples LoadWav(const std::filesystem::path& wav);

// The A-weighted RMS level in dB (0 dB = a full-scale RMS of 1) of frames
// [first, last) of the recording, all channels together: each channel goes
// through the standard A-weighting filter (0 dB at 1 kHz) run from the start
// of the recording, so the filter has settled by `first`.
double AWeightedLevelDb(const WavSamples& wav, std::size_t first, std::size_t last);

}  // namespace platform_test
