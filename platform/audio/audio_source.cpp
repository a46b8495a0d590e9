/*
 * Turns play, pause, seek and stop calls on a source into commands on its shared play state. The
 * methods that move the playhead write position and delay first and then call Command, which sets
 * the flags and advances the serial. One-shots bypass that state apart from their count and go
 * straight to the engine. Enabling registers the source with the engine, and disabling stops it
 * before removing it.
 */
#include "vexa/platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_engine.h"

namespace platform {

namespace {
// Shared by all listeners and kept until ResetStatics, whichever listener components come and go.
bool g_listenerPaused = false;
float g_listenerVolume = 1.0f;
}  // namespace

void AudioSource::Command(bool playing, bool paused, bool setsPosition) {
  PlayState& s = state_.get();
  s.playing = playing;
  s.paused = paused;
  // Stays set until the mixer has taken the command, so a later command in
  // the same frame (a pause after a play) keeps the position it set.
  if (setsPosition) s.setsPosition = true;
  // Advances even when the flags stay the same, so a second Play in a row still counts as a new
  // command.
  ++s.serial;
}

void AudioSource::Play() {
  state_->position = 0.0;
  state_->delayFrames = 0;
  Command(true, false, true);
}

void AudioSource::PlayDelayed(float delay) {
  state_->position = 0.0;
  // A negative, NaN or infinite delay becomes 0, and the cap of 1e15 keeps the cast to a 64-bit
  // integer in range.
  const double frames = std::isfinite(delay) ? std::max(0.0, static_cast<double>(delay)) * AudioEngine::kSampleRate : 0.0;
  state_->delayFrames = static_cast<std::int64_t>(std::min(frames, 1e15));
  Command(true, false, true);
}

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
  // Written as a negated comparison so that a NaN scale is rejected too.
  if (oneShot == nullptr || oneShot->sampleFrames() <= 0 || !(volumeScale > 0.0f)) return;
  if (state_->slot < 0) {
    Debug::LogWarning("AudioSource: a disabled source cannot play a one-shot.", this);
    return;
  }
  AudioEngine::Current().StartOneShot(*this, *oneShot, volumeScale);
  ++state_->oneShots;
}

void AudioSource::Stop() {
  state_->position = 0.0;
  state_->delayFrames = 0;
  Command(false, false, true);
  if (state_->oneShots > 0)
    if (AudioEngine* engine = AudioEngine::CurrentOrNull()) engine->StopOneShots(*this);
}

void AudioSource::Pause() {
  // Leaves position and delay alone, so the mixer holds its own, more recent values; pausing a
  // stopped source does nothing.
  if (state_->playing) Command(true, true, false);
}

void AudioSource::UnPause() {
  if (state_->paused) Command(state_->playing, false, false);
}

int AudioSource::timeSamples() const { return static_cast<int>(state_->position); }

// Passes the current flags through, so seeking neither starts nor stops the source, but it cancels
// a pending delay. With a 1000-frame clip, 5000 becomes 999; without a clip only the lower bound
// applies.
void AudioSource::SetTimeSamples(int samples) {
  const int frames = clip != nullptr ? clip->sampleFrames() : 0;
  int at = std::max(0, samples);
  if (frames > 0) at = std::min(at, frames - 1);
  state_->position = at;
  state_->delayFrames = 0;
  Command(state_->playing, state_->paused, true);
}

float AudioSource::time() const {
  const int rate = clip != nullptr ? clip->frequency : 0;
  return rate > 0 ? static_cast<float>(state_->position / rate) : 0.0f;
}

void AudioSource::SetTime(float seconds) {
  if (!std::isfinite(seconds)) return;
  const int rate = clip != nullptr ? clip->frequency : 0;
  if (rate <= 0) return;
  // Multiplied in double and capped at 2e9, below the int limit of 2147483647, before
  // SetTimeSamples clamps to the clip.
  SetTimeSamples(static_cast<int>(std::min(static_cast<double>(seconds) * rate, 2e9)));
}

void AudioSource::OnEnable() {
  AudioEngine::Current().AddSource(*this);
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  Stop();
  if (AudioEngine* engine = AudioEngine::CurrentOrNull()) engine->RemoveSource(*this);
}

void AudioSource::OnDestroy() {
  if (AudioEngine* engine = AudioEngine::CurrentOrNull()) engine->RemoveSource(*this);
}

void AudioListener::OnEnable() { AudioEngine::Current().AddListener(*this); }

void AudioListener::OnDisable() {
  if (AudioEngine* engine = AudioEngine::CurrentOrNull()) engine->RemoveListener(*this);
}

bool AudioListener::pause() { return g_listenerPaused; }
void AudioListener::SetPause(bool paused) { g_listenerPaused = paused; }
float AudioListener::volume() { return g_listenerVolume; }
void AudioListener::SetVolume(float v) { g_listenerVolume = std::clamp(v, 0.0f, 1.0f); }
void AudioListener::ResetStatics() {
  g_listenerPaused = false;
  g_listenerVolume = 1.0f;
}

}  // namespace platform
