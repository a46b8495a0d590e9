/*
 * Mixes all voices into blocks of interleaved stereo on the mixing thread. Render cuts a request
 * into blocks, and for each one RenderBlock takes the newest scene, applies new play commands to
 * the persistent voice states, adds each audible voice through MixVoice, publishes a report and
 * filters the sum. Scene slot i and state i belong together, with the id telling whether the owner
 * changed. The render mutex keeps resizing, clip removal and tap changes out of a running Render.
 */
#include "vexa/platform/audio/detail/mixer_core.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::detail {

void Biquad::Configure(Kind kind, float hertz, float resonance) {
  // The kind is not part of this test, so one Biquad has to stay with one kind; switching kind at
  // the same cutoff and resonance would keep the old coefficients.
  if (hertz == cutoff && resonance == q) return;
  cutoff = hertz;
  q = resonance;
  // Two-pole low- and high-pass (the usual bilinear-transform design); the
  // cutoff stays below the Nyquist frequency.
  const double f = std::clamp(static_cast<double>(hertz), 10.0, 0.49 * kMixRate);
  const double w0 = 2.0 * std::numbers::pi * f / kMixRate;
  const double cosW = std::cos(w0);
  const double alpha = std::sin(w0) / (2.0 * std::max(0.1, static_cast<double>(resonance)));
  // All coefficients are divided by a0 so that Process needs no division. A low-pass at 12000 Hz
  // with resonance 1 has w0 = pi/2 and alpha = 0.5, so a0 = 1.5, b0 = b2 = 0.333, b1 = 0.667, a1 =
  // 0 and a2 = 0.333, which passes a constant signal at gain 1.
  const double a0 = 1.0 + alpha;
  const double side = kind == Kind::LowPass ? (1.0 - cosW) / 2.0 : (1.0 + cosW) / 2.0;
  b0 = static_cast<float>(side / a0);
  b1 = static_cast<float>((kind == Kind::LowPass ? 2.0 : -2.0) * side / a0);
  b2 = b0;
  a1 = static_cast<float>(-2.0 * cosW / a0);
  a2 = static_cast<float>((1.0 - alpha) / a0);
}

void Biquad::Reset() {
  for (int c = 0; c < kMixChannels; ++c) z1[c] = z2[c] = 0.0f;
}

void Biquad::Process(float* interleaved, int frames) {
  // Transposed direct form II, one state pair per channel.
  for (int c = 0; c < kMixChannels; ++c) {
    // The state is carried from call to call, so a signal filtered block by block comes out
    // without seams.
    float s1 = z1[c], s2 = z2[c];
    for (int i = 0; i < frames; ++i) {
      float& x = interleaved[i * kMixChannels + c];
      const float y = b0 * x + s1;
      s1 = b1 * x - a1 * y + s2;
      s2 = b2 * x - a2 * y;
      x = y;
    }
    // Denormals would slow the mixing thread down once a voice goes quiet.
    z1[c] = std::abs(s1) < 1e-25f ? 0.0f : s1;
    z2[c] = std::abs(s2) < 1e-25f ? 0.0f : s2;
  }
}

MixerCore::MixerCore(int maxVoices) : maxVoices_(maxVoices) {
  for (MixScene& s : scenes_.slots()) s.voices.resize(static_cast<std::size_t>(maxVoices));
  for (MixReport& r : reports_.slots()) r.voices.resize(static_cast<std::size_t>(maxVoices));
  states_.resize(static_cast<std::size_t>(maxVoices));
  voiceBuffer_.resize(static_cast<std::size_t>(kMixBlockFrames * kMixChannels));
}

void MixerCore::Grow(int voices) {
  if (voices <= maxVoices_) return;
  const auto size = static_cast<std::size_t>(voices);
  // Resizing may move the arrays that Render reads, so it waits for the lock. All three copies of
  // scene and report grow, since any of them can be the next one used.
  std::lock_guard lock(renderMutex_);
  for (MixScene& s : scenes_.slots()) s.voices.resize(size);
  for (MixReport& r : reports_.slots()) r.voices.resize(size);
  states_.resize(size);
  maxVoices_ = voices;
}

void MixerCore::SetTap(std::function<void(const float*, int)> tap) {
  std::lock_guard lock(renderMutex_);
  tap_ = std::move(tap);
}

void MixerCore::ScrubClip(const float* samples) {
  if (samples == nullptr) return;
  std::lock_guard lock(renderMutex_);
  // The samples may be referenced by the copy being filled, the one published or the one being
  // read, so all three are cleared. Afterwards such a voice only advances in time.
  for (MixScene& scene : scenes_.slots())
    for (VoiceParams& v : scene.voices)
      if (v.samples == samples) {
        v.samples = nullptr;
        v.frames = 0;
      }
}

void MixerCore::Render(float* out, int frames) {
  std::lock_guard lock(renderMutex_);
  while (frames > 0) {
    // voiceBuffer_ holds a single block, so longer requests are split: 1200 frames become 512, 512
    // and 176. Each block picks up the newest scene again.
    const int n = std::min(frames, kMixBlockFrames);
    RenderBlock(out, n);
    // Runs with the render lock held, so a tap must not call SetTap, ScrubClip, Grow or
    // WhileStopped, which would lock the same mutex again.
    if (tap_) tap_(out, n);
    out += n * kMixChannels;
    frames -= n;
  }
}

void MixerCore::RenderBlock(float* out, int frames) {
  // The reference stays valid for the whole block, because the writer cannot get this copy back
  // before the next Acquire.
  const MixScene& scene = scenes_.Acquire();
  std::fill(out, out + frames * kMixChannels, 0.0f);
  MixReport& report = reports_.back();
  for (int i = 0; i < scene.count; ++i) {
    const VoiceParams& p = scene.voices[static_cast<std::size_t>(i)];
    VoiceState& s = states_[static_cast<std::size_t>(i)];
    if (p.id != s.id) {  // a new owner of the slot: nothing of the old one carries over
      s = VoiceState{};
      s.id = p.id;
      // Made different from the incoming serial on purpose, so the command below is applied for a
      // new owner: an incoming 7 gives 6 here. Unsigned wrap-around keeps this true for 0.
      s.serial = p.serial - 1;
    }
    if (p.id != 0 && p.serial != s.serial) {  // a play command from the main thread
      s.serial = p.serial;
      s.playing = p.playing;
      s.paused = p.paused;
      // Without this flag, as for a pause, the mixer's own position, delay and filter state go on
      // untouched.
      if (p.setsPosition) {
        s.position = p.position;
        s.delayFrames = p.delayFrames;
        s.fresh = true;
        s.lowPass.Reset();
        s.highPass.Reset();
      }
    }
    if (p.id != 0 && s.playing && !s.paused && !(scene.paused && p.heldByPause)) {
      // Silence before a delayed start counts against the block first.
      int left = frames;
      int offset = 0;
      if (s.delayFrames > 0) {
        // A delay of 700 frames uses up a whole 512-frame block and leaves 188; the next block
        // then waits 188 frames and mixes the remaining 324 at offset 188.
        const int wait = static_cast<int>(std::min<std::int64_t>(s.delayFrames, left));
        s.delayFrames -= wait;
        left -= wait;
        offset = wait;
      }
      if (left > 0) {
        if (p.real && p.samples != nullptr && p.frames > 0) {
          MixVoice(p, s, left);
          const float* v = voiceBuffer_.data();
          float* o = out + offset * kMixChannels;
          for (int k = 0; k < left * kMixChannels; ++k) o[k] += v[k];
        } else {
          // A virtual voice, or one without samples: only time goes on.
          s.position += static_cast<double>(p.step) * left;
          // The check for frames also keeps a voice whose clip was scrubbed from ending at once or
          // dividing by zero in fmod. At step 1, a looping 1000-frame clip at 900 reaches 1412
          // after 512 frames and wraps to 412.
          if (p.frames > 0 && s.position >= static_cast<double>(p.frames)) {
            if (p.loop)
              s.position = std::fmod(s.position, static_cast<double>(p.frames));
            else {
              s.playing = false;
              s.position = 0.0;
            }
          }
          // When the voice is mixed again, its gains start at their targets instead of ramping
          // from values that are long out of date.
          s.fresh = true;
        }
      }
    }
    // Filled for every slot below count, free ones included; id and serial say which owner and
    // which command the state belongs to.
    VoiceReport& r = report.voices[static_cast<std::size_t>(i)];
    r.id = s.id;
    r.serial = s.serial;
    r.playing = s.playing;
    r.position = s.position;
    r.delayFrames = s.delayFrames;
  }
  report.count = scene.count;
  reports_.Publish();

  // Applied once to the sum, with filter state of their own that no voice command resets.
  if (scene.lowPass.enabled) {
    mixLowPass_.Configure(Biquad::Kind::LowPass, scene.lowPass.cutoff, scene.lowPass.q);
    mixLowPass_.Process(out, frames);
  }
  if (scene.highPass.enabled) {
    mixHighPass_.Configure(Biquad::Kind::HighPass, scene.highPass.cutoff, scene.highPass.q);
    mixHighPass_.Process(out, frames);
  }
}

// Fills the start of voiceBuffer_ with `frames` frames of one voice; the caller adds them at the
// right offset. Needs samples, at least one clip frame and at least one output frame.
void MixerCore::MixVoice(const VoiceParams& p, VoiceState& s, int frames) {
  float* v = voiceBuffer_.data();
  const double length = static_cast<double>(p.frames);
  const double step = p.step;
  const int ch = p.channels >= 2 ? 2 : 1;
  // Steps over every channel of the clip, although only the first two are heard. A mono clip feeds
  // its one sample to both matrix inputs.
  const int stride = p.channels;
  // The gains move from the last block's to this block's over the block.
  if (s.fresh) std::copy(p.matrix, p.matrix + 4, s.matrix);
  float m[4], dm[4];
  for (int k = 0; k < 4; ++k) {
    m[k] = s.matrix[k];
    // A gain going from 0 to 1 over 512 frames rises by 1/512 per frame, which avoids a click.
    dm[k] = (p.matrix[k] - s.matrix[k]) / static_cast<float>(frames);
  }
  // One frame of the voice's time.
  const auto advance = [&s, &p, step, length] {
    s.position += step;
    // In a looping 1000-frame clip, 998.5 plus a step of 2 gives 1000.5 and wraps to 0.5, so the
    // fraction survives the loop point.
    if (s.position >= length) {
      if (p.loop)
        s.position = std::fmod(s.position, length);
      else {
        s.playing = false;
        s.position = 0.0;
      }
    }
  };
  int i = 0;
  // A voice held at zero gain all through the block (no listener, muted, faded
  // out) adds only zeros: its samples are not read, only its time goes on,
  // frame by frame as below so that the position comes out the same.
  bool silent = true;
  // Both have to be zero: a fade-in starts at gain 0 but has a non-zero slope and must be mixed.
  for (int k = 0; k < 4; ++k) silent = silent && m[k] == 0.0f && dm[k] == 0.0f;
  if (silent) {
    for (; i < frames && s.playing; ++i) {
      v[i * 2] = 0.0f;
      v[i * 2 + 1] = 0.0f;
      advance();
    }
  }
  for (; i < frames && s.playing; ++i) {
    const std::int64_t at = static_cast<std::int64_t>(s.position);
    const float frac = static_cast<float>(s.position - static_cast<double>(at));
    std::int64_t next = at + 1;
    // After the last frame a loop blends into frame 0, while a clip played once blends into
    // silence. At position 999.25 of 1000 frames, a last sample of 0.8 then gives 0.6.
    if (next >= p.frames) next = p.loop ? 0 : -1;
    const float* a = p.samples + at * stride;
    float x0 = a[0];
    float x1 = ch == 2 ? a[1] : x0;
    if (frac != 0.0f) {
      const float* b = next >= 0 ? p.samples + next * stride : nullptr;
      const float y0 = b != nullptr ? b[0] : 0.0f;
      const float y1 = b != nullptr ? (ch == 2 ? b[1] : y0) : 0.0f;
      x0 += (y0 - x0) * frac;
      x1 += (y1 - x1) * frac;
    }
    v[i * 2] = m[0] * x0 + m[1] * x1;
    v[i * 2 + 1] = m[2] * x0 + m[3] * x1;
    for (int k = 0; k < 4; ++k) m[k] += dm[k];
    advance();
  }
  // A voice that ended inside the block leaves old data behind its last frame, and the filters and
  // the caller read the whole length.
  std::fill(v + i * 2, v + frames * 2, 0.0f);
  // Stores the exact targets rather than the summed steps, so rounding does not build up from
  // block to block.
  std::copy(p.matrix, p.matrix + 4, s.matrix);
  s.fresh = false;
  if (p.lowPass.enabled) {
    s.lowPass.Configure(Biquad::Kind::LowPass, p.lowPass.cutoff, p.lowPass.q);
    s.lowPass.Process(v, frames);
  }
  if (p.highPass.enabled) {
    s.highPass.Configure(Biquad::Kind::HighPass, p.highPass.cutoff, p.highPass.q);
    s.highPass.Process(v, frames);
  }
}

}  // namespace platform::detail
