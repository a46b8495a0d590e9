#pragma once
// VEXA_Recorder: the per-car input recorder add-on: records the driver's
// inputs as a take and plays a take back.

#include <string>

#include "core/vehicle/VEXA_Component.h"
#include "platform/storage/json_record.h"

namespace QuorvaneGames {

class VEXA_Recorder : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Recorder, VEXA_Component, "QuorvaneGames.VEXA_Recorder", -11)

 public:
  enum class RecorderMode { Neutral = 0, Play = 1, Record = 2 };

  // One recorded take.
  struct RecordedClip {
    std::string recordName;  // may be empty
  };

  VEXA_Recorder() = default;
  VEXA_Recorder(const VEXA_Recorder&) = default;

  RecorderMode mode = RecorderMode::Neutral;

  // Recording: back to Neutral. Otherwise: starts recording.
  void Record();
  // Toggles playing of the recorded take; nothing without one.
  void Play();
  // Takes the given take, then toggles playing as above.
  void Play(const RecordedClip& recordedClip);
  // Neutral; inputs handed back.
  void Stop();
  // Reloads the runtime state (on enable and disable).
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  void TogglePlaying();

  RecordedClip take_;
  bool hasTake_ = false;
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_Recorder::RecordedClip, recordName)
