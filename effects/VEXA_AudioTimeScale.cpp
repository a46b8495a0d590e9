/*
 * Each frame reads the time scale and applies it to two separate targets, the listener's pause and
 * the mixer's parameters. A flag for each records whether this component made the change, and only
 * a change it made is undone. Release undoes both, when the component is disabled or the setting
 * is switched off.
 */
#include "vexa/effects/VEXA_AudioTimeScale.h"

#include <cmath>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/platform/audio/audio_mixer.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

namespace {

// Equal within a relative tolerance of 1e-6; NaN equals nothing.
bool Approximately(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return false;
  return std::fabs(a - b) <= 1e-6f * std::fmax(std::fabs(a), std::fabs(b));
}

}  // namespace

platform::AudioMixer* VEXA_AudioTimeScale::Mixer() {
  const VEXA_Settings* settings = VEXASettings();
  if (settings == nullptr || settings->audioMixer == nullptr) return nullptr;
  return settings->audioMixer->audioMixer();
}

void VEXA_AudioTimeScale::Update() {
  const VEXA_Settings* settings = VEXASettings();
  if (settings == nullptr || !settings->audioFollowsTimeScale) {
    Release();
    return;
  }
  const float scale = platform::Time::timeScale();
  UpdatePause(scale);
  UpdateMixer(*settings, scale);
}

void VEXA_AudioTimeScale::OnDisable() { Release(); }

void VEXA_AudioTimeScale::UpdatePause(float timeScale) {
  if (timeScale <= 0.0f) {
    // A pause that is already there belongs to someone else, so it is not claimed and will not be
    // lifted here.
    if (!pausedAudio && !platform::AudioListener::pause()) {
      platform::AudioListener::SetPause(true);
      pausedAudio = true;
    }
    return;
  }
  if (pausedAudio) {
    if (platform::AudioListener::pause()) platform::AudioListener::SetPause(false);
    pausedAudio = false;
  }
}

void VEXA_AudioTimeScale::UpdateMixer(const VEXA_Settings& settings, float timeScale) {
  platform::AudioMixer* mixer = Mixer();
  if (mixer == nullptr) return;
  if (VEXA_CrashCamera::OwnsTimeNow) {
    lastPitch = kNaN;  // rewritten as soon as the crash camera lets go
    return;
  }
  if (timeScale <= 0.0f) return;
  const VEXA_ReplayDirector* director = VEXA_ReplayDirector::Current();
  const bool rewinding = settings.muteWhileRewinding && director != nullptr && director->IsRewinding();
  // A rewind at normal speed must still mute, so it does not take this shortcut.
  if (!rewinding && Approximately(timeScale, 1.0f)) {
    ClearMixer(mixer);
    return;
  }
  // The authored values are read once, before the first write. Reading them later would return
  // this component's own output and compound it.
  if (!mixerApplied) {
    if (!mixer->GetFloat(PITCH_PARAM, authoredPitch)) authoredPitch = 1.0f;
    if (!mixer->GetFloat(VOLUME_PARAM, authoredVolumeDb)) authoredVolumeDb = 0.0f;
    mixerApplied = true;
    lastPitch = lastVolumeDb = kNaN;
  }
  // A scale of 0.25 gives a factor of 0.5, before the configured limits.
  float factor = std::sqrt(timeScale);
  if (factor < settings.timeScalePitchMin)
    factor = settings.timeScalePitchMin;
  else if (factor > settings.timeScalePitchMax)
    factor = settings.timeScalePitchMax;
  float volume = MUTE_DB;
  if (!rewinding) {
    volume = authoredVolumeDb;
    const float slow = settings.slowMotionVolumeDb;
    // With slowMotionVolumeDb at -12, a scale of 0.25 adds -12 + 12 * 0.25 = -9 dB. Faster than
    // normal leaves the volume alone.
    if (timeScale < 1.0f) volume += slow + (0.0f - slow) * platform::Mathf::Clamp01(timeScale);
  }
  const float pitch = authoredPitch * factor;
  if (!Approximately(pitch, lastPitch)) {
    mixer->SetFloat(PITCH_PARAM, pitch);
    lastPitch = pitch;
  }
  if (!Approximately(volume, lastVolumeDb)) {
    mixer->SetFloat(VOLUME_PARAM, volume);
    lastVolumeDb = volume;
  }
}

void VEXA_AudioTimeScale::ClearMixer(platform::AudioMixer* mixer) {
  // Without a mixer the flag stays set, so a later call that has one still clears the parameters.
  if (!mixerApplied || mixer == nullptr) return;
  mixer->ClearFloat(PITCH_PARAM);
  mixer->ClearFloat(VOLUME_PARAM);
  mixerApplied = false;
  lastPitch = lastVolumeDb = kNaN;
}

void VEXA_AudioTimeScale::Release() {
  if (pausedAudio) {
    if (platform::AudioListener::pause()) platform::AudioListener::SetPause(false);
    pausedAudio = false;
  }
  ClearMixer(Mixer());
}

}  // namespace QuorvaneGames
