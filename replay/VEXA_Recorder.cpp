/*
 * Samples a car once per physics step into three parallel lists, and plays a take by feeding its
 * samples back into the car. FixedUpdate drives both: playback first, then sampling or renewing
 * the override, according to mode. Playback has two cursors, one over the inputs and one over the
 * velocities. A finished recording becomes the current take, so Play can follow directly.
 */
#include "vexa/replay/VEXA_Recorder.h"

#include <memory>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/replay/VEXA_RecordIO.h"
#include "vexa/replay/VEXA_Records.h"
#include "vexa/wheels/VEXA_WheelSolver.h"

namespace QuorvaneGames {

void VEXA_Recorder::FixedUpdate() {
  // The playback routines run once after each physics step.
  if (inputRoutine_) InputRoutineStep();
  // When the input step has just ended the playback it has cleared this flag as well, so no
  // velocity is written into a car that was already released.
  if (velocityRoutine_) VelocityRoutineStep();
  VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  if (mode == RecorderMode::Record) {
    VehicleInput input;
    input.throttleInput = car->throttleInput_P;
    input.brakeInput = car->brakeInput_P;
    input.steerInput = car->steerInput_P;
    input.handbrakeInput = car->handbrakeInput_P;
    input.clutchInput = car->clutchInput_P;
    input.nosInput = car->nosInput_P;
    input.direction = car->direction;
    input.currentGear = car->currentGear;
    // Without a gearbox the sample keeps the default state, Park.
    if (const VEXA_Gearbox* gearbox = car->Gearbox().get()) input.gearState = gearbox->currentGearState.gearState;
    input.NGear = car->NGearNow;
    input.lowBeamHeadLightsOn = car->lowBeamLights;
    input.highBeamHeadLightsOn = car->highBeamLights;
    input.indicatorsLeft = car->indicatorsLeftLights;
    input.indicatorsRight = car->indicatorsRightLights;
    input.indicatorsAll = car->indicatorsAllLights;
    Inputs.push_back(input);
    Transforms.push_back({car->transform().position(), car->transform().rotation()});
    // A car without a body still gets an entry, with default velocities. Skipping it would shift
    // the list against Inputs and Transforms, where an equal index means the same physics step.
    VehicleVelocity velocity;
    if (const platform::Rigidbody* body = car->Rigid().get()) velocity = {body->velocity(), body->angularVelocity()};
    Rigidbodies.push_back(velocity);
  } else if (mode == RecorderMode::Play) {
    // Renewed on each step, so an override flag cleared elsewhere during playback is set again.
    OverrideVehicle(true);
  }
}

void VEXA_Recorder::OverrideVehicle(bool state) {
  VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  if (VEXA_Input* input = car->Inputs().get()) {
    input->overridePlayerInputs = state;
    input->overrideExternalInputs = state;
  }
  if (VEXA_Gearbox* gearbox = car->Gearbox().get()) gearbox->overrideGear = state;
}

void VEXA_Recorder::StopRoutines() { inputRoutine_ = velocityRoutine_ = false; }

// Whichever routine runs out first ends the playback for both.
void VEXA_Recorder::EndPlayback() {
  StopRoutines();
  mode = RecorderMode::Neutral;
  OverrideVehicle(false);
}

void VEXA_Recorder::InputRoutineStep() {
  // The end is noticed one step after the last sample. With 3 samples, Play applies sample 0 at
  // once, the next two physics steps apply 1 and 2, and the third ends the playback. The test must
  // come before the read, since the index may already equal the size.
  if (inputIndex_ >= recorded.inputs.size() || mode != RecorderMode::Play) {
    EndPlayback();
    return;
  }
  OverrideVehicle(true);
  // The index advances before the car is looked up, so a take whose car has gone still runs to its
  // end.
  const VehicleInput& sample = recorded.inputs[inputIndex_++];
  VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  if (VEXA_Input* input = car->Inputs().get())
    input->OverrideInputs(std::make_shared<VEXA_Inputs>(sample.throttleInput, sample.brakeInput, sample.steerInput,
                                                        sample.handbrakeInput, sample.clutchInput, sample.nosInput,
                                                        platform::Vector2{}));
  if (VEXA_Gearbox* gearbox = car->Gearbox().get())
    gearbox->OverrideGear(sample.currentGear, sample.gearInput, sample.gearState);
  if (VEXA_Lights* lights = car->Lights().get()) {
    lights->lowBeamHeadlights = sample.lowBeamHeadLightsOn;
    lights->highBeamHeadlights = sample.highBeamHeadLightsOn;
    lights->indicatorsLeft = sample.indicatorsLeft;
    lights->indicatorsRight = sample.indicatorsRight;
    lights->indicatorsAll = sample.indicatorsAll;
  }
}

void VEXA_Recorder::VelocityRoutineStep() {
  if (velocityIndex_ >= recorded.rigids.size() || mode != RecorderMode::Play) {
    EndPlayback();
    return;
  }
  const VehicleVelocity& sample = recorded.rigids[velocityIndex_++];
  VEXA_CarController* car = CarController();
  if (platform::Rigidbody* body = car != nullptr ? car->Rigid().get() : nullptr) {
    body->SetVelocity(sample.velocity);
    body->SetAngularVelocity(sample.angularVelocity);
  }
}

void VEXA_Recorder::Record() {
  if (mode == RecorderMode::Record) {
    mode = RecorderMode::Neutral;
    SaveRecord();
    return;
  }
  // From playing too: the routines would otherwise end the new recording at
  // their next step, and the car is released before it is recorded.
  if (mode == RecorderMode::Play) EndPlayback();
  mode = RecorderMode::Record;
  // Cleared at the start of a recording, not at its end: the samples of the last one stay in the
  // lists until then.
  Inputs.clear();
  Transforms.clear();
  Rigidbodies.clear();
}

void VEXA_Recorder::SaveRecord() {
  if (VEXA_RuntimeSettings::VerboseLog()) platform::Debug::Log("Record saved!", this);
  VEXA_Records* registry = VEXA_Records::Instance();
  const VEXA_CarController* car = CarController();
  const std::string vehicleName = car != nullptr ? car->gameObject().name() : gameObject().name();
  RecordedClip take;
  // The number is the registry's size before this take is added: with 4 takes listed, a car named
  // "Coupe" gives "4_Coupe", and without a registry "0_Coupe". Instance may merge the disk takes
  // first, so they count too.
  take.recordName = std::to_string(registry != nullptr ? registry->records.size() : 0) + "_" + vehicleName;
  take.inputs = Inputs;
  take.transforms = Transforms;
  take.rigids = Rigidbodies;
  recorded = take;
  hasRecorded = true;
  if (registry != nullptr) registry->records.push_back(take);
  VEXA_RecordIO::Save(&take);
}

void VEXA_Recorder::Play() {
  // Without this test a default, empty take would be started.
  if (!hasRecorded) return;
  if (mode == RecorderMode::Play) {
    mode = RecorderMode::Neutral;
    OverrideVehicle(false);
    return;
  }
  mode = RecorderMode::Play;
  OverrideVehicle(true);
  inputRoutine_ = true;
  inputIndex_ = 0;
  // The first sample is applied now rather than at the next physics step. If the take has no
  // inputs, this call ends the playback and sets mode back to Neutral, which the test further down
  // relies on.
  InputRoutineStep();
  VEXA_CarController* car = CarController();
  if (!recorded.transforms.empty() && car != nullptr) {
    // Only the first pose is written. From there the car moves by its overridden inputs and the
    // recorded velocities; the later poses are not used here.
    car->transform().SetPositionAndRotation(recorded.transforms.front().position, recorded.transforms.front().rotation);
    VEXA_WheelSolver::ResetWheels(car);
  }
  if (mode != RecorderMode::Play) return;  // an empty take ended at once
  velocityRoutine_ = true;
  velocityIndex_ = 0;
  VelocityRoutineStep();
}

void VEXA_Recorder::Play(const RecordedClip& recordedClip) {
  recorded = recordedClip;
  hasRecorded = true;
  if (VEXA_RuntimeSettings::VerboseLog()) platform::Debug::Log("Replaying record " + recordedClip.recordName, this);
  // Play toggles, so if a take is already playing this call stops it, and the new take waits in
  // recorded for the next Play.
  Play();
}

void VEXA_Recorder::Stop() {
  mode = RecorderMode::Neutral;
  OverrideVehicle(false);
}

void VEXA_Recorder::Reload() {
  // The overrides are released only if this recorder was playing, so enabling an idle recorder
  // does not clear flags that something else set on the car.
  if (mode == RecorderMode::Play) {
    StopRoutines();
    OverrideVehicle(false);
  }
  mode = RecorderMode::Neutral;
}

}  // namespace QuorvaneGames
