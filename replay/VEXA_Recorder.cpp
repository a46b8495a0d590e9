#include "replay/VEXA_Recorder.h"

#include "core/assets/VEXA_Settings.h"
#include "platform/app/debug.h"

namespace QuorvaneGames {

void VEXA_Recorder::Record() { mode = mode == RecorderMode::Record ? RecorderMode::Neutral : RecorderMode::Record; }

void VEXA_Recorder::Play() {
  if (!hasTake_) return;
  TogglePlaying();
}

void VEXA_Recorder::Play(const RecordedClip& recordedClip) {
  take_ = recordedClip;
  hasTake_ = true;
  if (const VEXA_Settings* settings = VEXA_Settings::Instance(); settings != nullptr && settings->verboseLog)
    platform::Debug::Log("Replaying record " + recordedClip.recordName, this);
  TogglePlaying();
}

void VEXA_Recorder::TogglePlaying() { mode = mode == RecorderMode::Play ? RecorderMode::Neutral : RecorderMode::Play; }

void VEXA_Recorder::Stop() { mode = RecorderMode::Neutral; }

void VEXA_Recorder::Reload() {}

}  // namespace QuorvaneGames
