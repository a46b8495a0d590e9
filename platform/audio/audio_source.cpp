#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_clip.h"

namespace platform {

namespace {
bool g_listenerPaused = false;
float g_listenerVolume = 1.0f;
}  // namespace

// A copy carries the authored settings; the play state starts over.
AudioSource::AudioSource(const AudioSource& other)
    : Behaviour(other),
      clip(other.clip),
      outputAudioMixerGroup(other.outputAudioMixerGroup),
      volume(other.volume),
      pitch(other.pitch),
      loop(other.loop),
      mute(other.mute),
      playOnAwake(other.playOnAwake),
      ignoreListenerPause(other.ignoreListenerPause),
      bypassEffects(other.bypassEffects),
      priority(other.priority),
      spatialBlend(other.spatialBlend),
      panStereo(other.panStereo),
      dopplerLevel(other.dopplerLevel),
      spread(other.spread),
      minDistance(other.minDistance),
      maxDistance(other.maxDistance),
      rolloffMode(other.rolloffMode) {}

void AudioSource::Play() {
  playing_ = true;
  paused_ = false;
  time_ = 0.0f;
  delay_ = 0.0f;
}

void AudioSource::PlayDelayed(float delay) {
  Play();
  delay_ = std::max(0.0f, delay);
}

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) {
  if (oneShot == nullptr || volumeScale <= 0.0f) return;
  ++oneShots_;
  oneShotTime_ = std::max(oneShotTime_, oneShot->length());
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  time_ = 0.0f;
  delay_ = 0.0f;
  oneShots_ = 0;
  oneShotTime_ = 0.0f;
}

void AudioSource::Pause() {
  if (playing_) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::SetTime(float seconds) {
  const float length = clip != nullptr ? clip->length() : 0.0f;
  time_ = std::clamp(seconds, 0.0f, length > 0.0f ? length : seconds);
}

void AudioSource::Advance(float seconds) {
  if (seconds <= 0.0f || paused_ || (AudioListener::pause() && !ignoreListenerPause)) return;
  if (oneShots_ > 0) {
    oneShotTime_ -= seconds;
    if (oneShotTime_ <= 0.0f) {
      oneShots_ = 0;
      oneShotTime_ = 0.0f;
    }
  }
  if (!playing_) return;
  if (delay_ > 0.0f) {
    delay_ -= seconds;
    if (delay_ > 0.0f) return;
    seconds = -delay_;
    delay_ = 0.0f;
  }
  const float length = clip != nullptr ? clip->length() : 0.0f;
  time_ += seconds * std::abs(pitch);
  if (length <= 0.0f) return;  // no clip: plays silence until stopped
  if (time_ < length) return;
  if (loop)
    time_ = std::fmod(time_, length);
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
