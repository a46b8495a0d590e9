#pragma once
// VEXA_Recorder: the per-car input recorder add-on. Recording keeps one
// sample of the driver's inputs, the pose and the body velocities per physics
// step; a finished take goes to the registry (VEXA_Records) and to a JSON file
// (VEXA_RecordIO). Playing a take overrides the car's inputs, gear and lamps
// and writes the recorded velocities into its body, one sample per step.

#include <cstddef>
#include <string>
#include <vector>

#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/storage/json_record.h"

namespace QuorvaneGames {

class VEXA_Recorder : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Recorder, VEXA_Component, "QuorvaneGames.VEXA_Recorder", -11)

 public:
  enum class RecorderMode { Neutral = 0, Play = 1, Record = 2 };

  struct VehicleInput {
    float throttleInput = 0.0f;
    float brakeInput = 0.0f;
    float steerInput = 0.0f;  // -1..1
    float handbrakeInput = 0.0f;
    float clutchInput = 0.0f;
    float nosInput = 0.0f;
    int direction = 1;  // 1 forward, -1 reverse; not applied on playback
    int currentGear = 0;
    float gearInput = 1.0f;  // always 1
    VEXA_Gearbox::GearState gearState = VEXA_Gearbox::GearState::Park;
    bool NGear = false;  // not applied on playback
    bool lowBeamHeadLightsOn = false;
    bool highBeamHeadLightsOn = false;
    bool indicatorsLeft = false;
    bool indicatorsRight = false;
    bool indicatorsAll = false;
  };
  struct VehicleTransform {
    platform::Vector3 position;
    platform::Quaternion rotation;
  };
  struct VehicleVelocity {
    platform::Vector3 velocity;
    platform::Vector3 angularVelocity;
  };

  // One recorded take: one entry per recorded physics step in each array.
  struct RecordedClip {
    std::string recordName;  // may be empty
    std::vector<VehicleInput> inputs;
    std::vector<VehicleTransform> transforms;
    std::vector<VehicleVelocity> rigids;
  };

  VEXA_Recorder() = default;
  VEXA_Recorder(const VEXA_Recorder&) = default;

  RecordedClip recorded;  // the take Play() plays
  bool hasRecorded = false;
  // Samples of the recording in progress.
  std::vector<VehicleInput> Inputs;
  std::vector<VehicleTransform> Transforms;
  std::vector<VehicleVelocity> Rigidbodies;
  RecorderMode mode = RecorderMode::Neutral;

  // Recording: back to Neutral and the take saved. Otherwise: starts recording.
  void Record();
  // Toggles playing of the recorded take; nothing without one.
  void Play();
  // Takes the given take, then toggles playing as above.
  void Play(const RecordedClip& recordedClip);
  // Neutral; the car is released at once.
  void Stop();
  // Names the take from the recorded lists, stores it in the registry and on disk.
  void SaveRecord();
  // Back to Neutral (on enable and disable); a recording in progress is dropped.
  void Reload();

 protected:
  void ReloadOnEnableDisable() override { Reload(); }
  void FixedUpdate() override;

 private:
  void OverrideVehicle(bool state);
  void StopRoutines();
  void EndPlayback();
  void InputRoutineStep();
  void VelocityRoutineStep();

  bool inputRoutine_ = false, velocityRoutine_ = false;
  std::size_t inputIndex_ = 0, velocityIndex_ = 0;
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_Recorder::VehicleInput, throttleInput, brakeInput, steerInput, handbrakeInput,
                clutchInput, nosInput, direction, currentGear, gearInput, gearState, NGear, lowBeamHeadLightsOn,
                highBeamHeadLightsOn, indicatorsLeft, indicatorsRight, indicatorsAll)
PLATFORM_FIELDS(QuorvaneGames::VEXA_Recorder::VehicleTransform, position, rotation)
PLATFORM_FIELDS(QuorvaneGames::VEXA_Recorder::VehicleVelocity, velocity, angularVelocity)
PLATFORM_FIELDS(QuorvaneGames::VEXA_Recorder::RecordedClip, recordName, inputs, transforms, rigids)
