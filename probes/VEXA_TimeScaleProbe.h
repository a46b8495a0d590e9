#pragma once
// VEXA_TimeScaleProbe: checks that a vehicle's sound keeps working when the
// global time scale changes. RunAll() drives the scene's first vehicle at
// full throttle with a constant steer at the time scales 1, 2, 0.2 and 0.02
// (8 unscaled seconds each, the first 2 not sampled, then a 3 s settle at
// scale 1), then freezes time for 5 unscaled seconds and lets it go again.
// Each of the five phases is judged by what it hears:
//
// - no engine silence: while the engine turns at 1200 RPM or more, some
//   playing sound of the vehicle is at volume 0.01 or more;
// - no piling up of self-destroying one-shot sound objects: none left once a
//   drive phase has settled, none added during the freeze;
// - during light tire slip (an excess of 0.02 to 0.35 over the surface's
//   skid threshold) the skid sound is audible (checked where a phase had at
//   least 1 s of scaled driving);
// - after the freeze the vehicle is heard again within 2 unscaled seconds.
//
// The result is one PhaseResult per phase in a JSON report under
// "VEXA_TimeScaleProbe" in the persistent data folder, then the DONE line.
// Everything the run changes (time scale, the input stage's overrides and
// record, the damage switch, the engine's running state, the gearbox's gear)
// is captured once before the first change and given back when the run ends,
// throws, or the probe is disabled. With no vehicle, an input stage held by
// a control handle or a gear change under way the run is refused with one
// error line and no report. Main thread only; every wait counts unscaled
// frame time, so the probe keeps going at a time scale of 0.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vexa/platform/app/reflection.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/storage/json_record.h"

namespace platform {
class AudioSource;
}

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_Damage;
class VEXA_Engine;
class VEXA_Gearbox;
class VEXA_Input;
class VEXA_Inputs;
class VEXA_WheelCollider;

class VEXA_TimeScaleProbe : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_TimeScaleProbe, platform::Behaviour, "QuorvaneGames.VEXA_TimeScaleProbe", 0)

 public:
  static constexpr const char* ClassName = "VEXA_TimeScaleProbe";
  static constexpr float EngineAudibleRpm = 1200.0f;   // RPM from which the engine must be heard
  static constexpr float AudibleVolume = 0.01f;        // a vehicle is heard from this volume
  static constexpr float UnsampledSeconds = 2.0f;      // s at the start of a drive phase left unsampled
  static constexpr float SettleSeconds = 3.0f;         // s of unscaled time at scale 1 after a drive phase
  static constexpr float MinSkidCheckSeconds = 1.0f;   // s of scaled driving a skid check needs
  static constexpr int MinLightSlipTicks = 50;         // light-slip frames a skid check needs
  static constexpr float MinSkidVolume = 0.005f;       // loudest skid volume a checked phase must exceed
  static constexpr float LightSlipMin = 0.02f;         // excess slip above which slip is light (exclusive)
  static constexpr float LightSlipMax = 0.35f;         // excess slip below which slip is light (exclusive)
  static constexpr float MaxRecoverySeconds = 2.0f;    // s the vehicle may stay silent after the freeze
  static constexpr float RecoveryGiveUpSeconds = 5.0f; // s after which the recovery wait gives up

  // One phase's result, written to the report field by field in this order.
  struct PhaseResult {
    float timescale = 0.0f;                // 1, 2, 0.2, 0.02, or 0 for the freeze
    int ticks = 0;                         // frames sampled
    int engineAudibleEligibleTicks = 0;    // sampled frames with the engine at 1200 RPM or more
    int engineSilentTicks = 0;             // of those, frames with the loudest vehicle sound below 0.01
    float silentRatio = 0.0f;              // engineSilentTicks / engineAudibleEligibleTicks, 0 when none
    int oneShotMax = 0;                    // most live one-shot sound objects in one sampled frame
    int oneShotResidue = 0;                // drive: live after the settle; freeze: added while frozen (>= 0)
    int lightSlipTicks = 0;                // sampled frames with light tire slip
    int skidMutedDuringLightSlipTicks = 0; // of those, frames with every skid source at volume 0 or less
    float maxSkidVolume = 0.0f;            // loudest skid source volume seen, 0..1
    float recoverySeconds = -1.0f;         // drive: 0; freeze: unscaled s until the vehicle was heard
    bool pass = false;                     // the phase's verdict
    bool skidCheckSkipped = false;         // drive: too little scaled driving for the skid check
    std::string note;                      // failure reasons and remarks
  };

  struct ProbeReport {
    std::string vehicleName;          // the target's object name
    std::vector<PhaseResult> phases;  // the five phases in run order
    bool allPass = true;
  };

  using SkidSourceHandle = platform::FieldHandle<VEXA_WheelCollider, platform::Ref<platform::AudioSource>>;
  // The wheel's skid sound source, looked up by name when the class is first
  // used; none when the wheel declares no such field.
  static std::optional<SkidSourceHandle> skidSourceField;

  VEXA_TimeScaleProbe() = default;
  VEXA_TimeScaleProbe(const VEXA_TimeScaleProbe&) = default;

  float driveSeconds = 8.0f;   // s of unscaled time per drive phase; the first 2 are not sampled
  float freezeSeconds = 5.0f;  // s of unscaled time at time scale 0
  float probeSteer = 0.5f;     // -1..1, held in every drive phase (light sustained slip)

  platform::Ref<VEXA_CarController> car;  // the target vehicle
  platform::Ref<VEXA_Input> carInput;     // its input stage, none when it has none

  // The snapshot given back by RestoreAll (one capture, one give-back).
  bool hasSnapshot = false;
  float savedTimeScale = 1.0f;
  bool savedOverride = false;          // overridePlayerInputs
  bool savedExternalOverride = false;  // overrideExternalInputs
  std::shared_ptr<VEXA_Inputs> savedInputs;  // the stage's record, kept by reference
  platform::Ref<VEXA_Damage> disabledDamage;
  bool savedDamageEnabled = false;
  platform::Ref<VEXA_Engine> savedEngine;
  bool savedEngineRunning = false;
  platform::Ref<VEXA_Gearbox> savedGearbox;
  int savedGear = 0;
  float savedGearInput = 0.0f;
  bool savedGearOverride = false;
  int savedGearState = 0;  // Park 0, InReverseGear 1, Neutral 2, InForwardGear 3

  // Called at the start of every frame of every phase with the phase's time
  // scale (tests make a phase throw or disable the probe through it).
  std::function<void(float timescale)> onPhaseFrame;

  // Starts a run unless one holds its snapshot.
  void RunAll();
  // Gives the snapshot back; does nothing without one.
  void RestoreAll();

  // The run's own steps.
  void CaptureState();
  platform::Coroutine DrivePhase(float scale, std::function<void(const PhaseResult&)> done);
  platform::Coroutine FreezePhase(std::function<void(const PhaseResult&)> done);
  void SampleEngineAudio(PhaseResult& r);
  float MaxVehicleVolume();
  int CountOneShots();
  void SampleOneShots(PhaseResult& r);
  void SampleSkid(PhaseResult& r);
  // A drive phase's ratio, skid verdict, pass and notes from its counters,
  // after the settle (oneShotResidue already counted).
  static void JudgeDrivePhase(PhaseResult& r, float driveSeconds);

 protected:
  void OnDisable() override;

 private:
  platform::Coroutine RunAllRoutine();

  platform::Transient<std::vector<platform::AudioSource*>> sourceScratch_;
  platform::Transient<std::vector<VEXA_WheelCollider*>> wheelScratch_;
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_TimeScaleProbe::PhaseResult, timescale, ticks, engineAudibleEligibleTicks,
                engineSilentTicks, silentRatio, oneShotMax, oneShotResidue, lightSlipTicks,
                skidMutedDuringLightSlipTicks, maxSkidVolume, recoverySeconds, pass, skidCheckSkipped, note)
PLATFORM_FIELDS(QuorvaneGames::VEXA_TimeScaleProbe::ProbeReport, vehicleName, phases, allPass)
