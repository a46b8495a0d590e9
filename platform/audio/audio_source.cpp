#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_clip.h"

namespace platform {

namespace {
bool g_listenerPaused = false;
float g_listenerVolume = 1.0f;
}  // namespace

void AudioSource::Play() {
  state_->playing = true;
  state_->paused = false;
  state_->time = 0.0f;
  state_->delay = 0.0f;
}

void AudioSource::PlayDelayed(float delay) {
  Play();
  state_->delay = std::max(0.0f, delay);
}

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
  if (oneShot == nullptr || volumeScale <= 0.0f) return;
  ++state_->oneShots;
  state_->oneShotTime = std::max(state_->oneShotTime, oneShot->length());
}

void AudioSource::Stop() {
  state_->playing = false;
  state_->paused = false;
  state_->time = 0.0f;
  state_->delay = 0.0f;
  state_->oneShots = 0;
  state_->oneShotTime = 0.0f;
}

void AudioSource::Pause() {
  if (state_->playing) state_->paused = true;
}

void AudioSource::UnPause() { state_->paused = false; }

void AudioSource::SetTime(float seconds) {
  if (!std::isfinite(seconds)) return;
  const float length = clip != nullptr ? clip->length() : 0.0f;
  state_->time = std::max(0.0f, seconds);
  if (length > 0.0f) state_->time = std::min(state_->time, length);
}

void AudioSource::Advance(float seconds) {
  if (seconds <= 0.0f || state_->paused || (AudioListener::pause() && !ignoreListenerPause)) return;
  if (state_->oneShots > 0) {
    state_->oneShotTime -= seconds;
    if (state_->oneShotTime <= 0.0f) {
      state_->oneShots = 0;
      state_->oneShotTime = 0.0f;
    }
  }
  if (!state_->playing) return;
  if (state_->delay > 0.0f) {
    state_->delay -= seconds;
    if (state_->delay > 0.0f) return;
    seconds = -state_->delay;
    state_->delay = 0.0f;
  }
  const float length = clip != nullptr ? clip->length() : 0.0f;
  state_->time += seconds * std::abs(pitch);
  if (length <= 0.0f) return;  // no clip: plays silence until stopped
  if (state_->time < length) return;
  if (loop)
    state_->time = std::fmod(state_->time, length);
  else
    Stop();
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

bool AudioListener::pause() { return g_listenerPaused; }
void AudioListener::SetPause(bool paused) { g_listenerPaused = paused; }
float AudioListener::volume() { return g_listenerVolume; }
void AudioListener::SetVolume(float v) { g_listenerVolume = std::clamp(v, 0.0f, 1.0f); }
void AudioListener::ResetStatics() {
  g_listenerPaused = false;
  g_listenerVolume = 1.0f;
}

}  // namespace platform
