#pragma once
// VEXA_Gearbox: the third stage of the torque chain. Once per physics step it
// runs the automatic shift logic when the transmission is automatic, sets its
// gear state and gear input, multiplies the clutch torque by the current gear
// ratio and hands an equal share to every active differential. Shifts are
// timed: during a shift the gearbox is in neutral and passes no torque. It
// also gives each gear's top speed and, for the input stage, a throttle to
// apply while a shift runs (rev matching on downshifts, a held throttle on
// upshifts).

#include <cstdint>
#include <vector>

#include "vexa/core/drivetrain/VEXA_Event_Output.h"
#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/platform/scene/transient.h"

namespace QuorvaneGames {

class VEXA_Gearbox : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Gearbox, VEXA_Component, "QuorvaneGames.VEXA_Gearbox", -5)

 public:
  // Its physics step reads and writes only its own vehicle: it runs in the
  // vehicle's unit.
  static constexpr platform::UnitHooks<VEXA_Gearbox> kUnitHooks{platform::TypeInfo::kFixedUpdateHook};
  VEXA_Gearbox() = default;
  VEXA_Gearbox(const VEXA_Gearbox&) = default;

  // How gears change.
  enum class TransmissionType { Manual = 0, Automatic = 1, Automatic_DNRP = 2 };
  // The selector of Automatic_DNRP: drive, neutral, reverse, park.
  enum class SemiAutomaticDNRPGear { D = 0, N = 1, R = 2, P = 3 };

  struct CurrentGearState {
    enum class GearState { Park = 0, InReverseGear = 1, Neutral = 2, InForwardGear = 3 };
    GearState gearState = GearState::InForwardGear;
  };
  using GearState = CurrentGearState::GearState;

  bool overrideGear = false;  // another part sets gear, gear input and state; the shift logic is skipped
  std::vector<float> gearRatios{4.35f, 2.5f, 1.66f, 1.23f, 1.0f, 0.85f};  // ratio of each forward gear, >= 0.1
  bool useDedicatedReverseRatio = false;  // reverse uses reverseGearRatio
  float reverseGearRatio = 0.0f;          // >= 0, used only when the flag is on and the value > 0
  std::vector<float> gearRPMs;            // RPM, maxEngineRPM / ratio per gear (filled by GearRPMs)
  int currentGear = 0;                    // >= 0, engaged forward gear index (0 = first); 0 in reverse
  float gearInput = 0.0f;                 // 1 while the gearbox drives, 0 in neutral or park and while shifting
  bool forceToNGear = false;              // hold neutral
  bool forceToRGear = false;              // hold reverse
  CurrentGearState currentGearState;
  GearState defaultGearState = GearState::InForwardGear;  // state after a reload
  std::vector<float> targetSpeeds;        // km/h, road speed of each gear at the redline
  float shiftingTime = 0.2f;              // s >= 0, duration of a shift
  float maxSpeedToShiftReverse = 20.0f;   // km/h >= 0, forward speed above which reverse cannot be selected
  bool shiftingNow = false;               // a shift is in progress
  bool dontShiftTimer = true;             // the automatic logic waits after each shift
  float lastTimeShifted = 0.0f;           // s 0..10, time left before the automatic logic may shift again

  // Shift throttle for the input stage.
  bool revMatchOnShift = false;            // compute a shift throttle
  float revMatchStrength = 1.0f;           // 0..1, share of the throttle the shift logic controls
  float revMatchGain = 0.001f;             // >= 0, throttle per RPM below the downshift target
  float shiftThrottleHold = 0.5f;          // 0..1, throttle held early in an upshift, times the entry throttle
  float shiftThrottleHoldFraction = 0.45f; // 0..1, share of shiftingTime the hold lasts
  float revMatchFlareRise = 400.0f;        // RPM >= 0, how far the RPM may rise above its value at shift start
  float revMatchLimiterHeadroom = 250.0f;  // RPM >= 0, how far below maxEngineRPM the flare must stop
  float maxShiftThrottle = 1.0f;           // 0..1, cap of the shift throttle
  float shiftEntryThrottle = 0.0f;         // 0..1, driver throttle at shift start
  float shiftStartTime = 0.0f;             // s of game time at shift start
  float shiftEntryRPM = 0.0f;              // RPM of the vehicle's engine at shift start

  bool automaticTransmission = true;  // kept so older data loads; not read
  TransmissionType transmissionType = TransmissionType::Automatic;
  SemiAutomaticDNRPGear automaticGearSelector = SemiAutomaticDNRPGear::D;
  float shiftThreshold = 0.8f;   // 0.1..0.9, upshift point as a share of the gear's target speed
  float shiftUpRPM = 5500.0f;    // RPM >= 0, engine speed needed for an automatic upshift
  float shiftDownRPM = 2750.0f;  // RPM >= 0, engine speed at or below which it shifts down

  float receivedTorqueAsNM = 0.0f;  // N·m received from the clutch this step
  float producedTorqueAsNM = 0.0f;  // N·m after the ratio, before division among differentials

  VEXA_Event_Output outputEvent;  // authored listeners: each differential's ReceiveOutput
  VEXA_Output output;             // the record handed on (a share per differential), reused

  // Gear the running shift goes to (-1 reverse).
  int TargetGear() const { return targetGear_; }

  // 0 without ratios; minus ReverseGearRatio in reverse; else the ratio at
  // currentGear clamped to the table.
  float CurrentGearRatio() const;
  // reverseGearRatio when dedicated and > 0, else the first ratio (0 without ratios).
  float ReverseGearRatio() const;
  // The last ratio of the table, 0 when empty.
  float LastForwardGearRatio() const;
  bool IsInReverseGear() const { return currentGearState.gearState == GearState::InReverseGear; }
  // Recomputes and returns targetSpeeds.
  const std::vector<float>& TargetSpeeds();
  // A new array: maxEngineRPM of the vehicle's engine / ratio per gear; zeros
  // without vehicle or engine.
  std::vector<float> GearRPMs();

  // Shift requests; each is ignored while a shift runs.
  void ShiftUp();
  void ShiftDown();
  void ShiftReverse();
  // gear: forward index, or -1 for reverse.
  void ShiftToGear(int gear);
  // Toggles between neutral and a forward gear (not while shifting).
  void ShiftToN();

  // Pins gear, gear input and state; the shift logic pauses.
  void OverrideGear(int targetGear, float targetGearInput, GearState gearState);
  void DisableOverride() { overrideGear = false; }

  // The throttle to use while a shift runs; false (throttle 0) when rev
  // matching does not apply.
  bool TryGetShiftThrottle(float currentEngineRPM, float rawPedal, float& throttle);

  // Sets the ratio table to the preset for that many gears.
  void InitGears(int totalGears);

  // Listener of the clutch's output event: stores the torque received.
  void ReceiveOutput(const VEXA_Output& received) { receivedTorqueAsNM = received.NM; }
  // Reloads the runtime state (on enable and disable); a running shift is abandoned.
  void Reload();

 protected:
  void OnEnable() override;
  void Update() override;
  void FixedUpdate() override;
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  // A shift's timing, read by the shift routine's wait.
  struct PendingShift {
    bool running = false;       // a shift waits for its time to pass
    int gear = 0;               // where it goes (-1 reverse)
    std::int64_t startTicks = 0;  // game clock when it began
    std::int64_t waitTicks = 0;   // shiftingTime at its start, in clock ticks
    std::uint64_t startFrame = 0; // frame it began in
  };
  // What the shift routine awaits: the running shift's time has passed, asked
  // in the frames after it began, where a timed wait would resume.
  struct ShiftElapsed {
    const VEXA_Gearbox* gearbox;
    bool ready() const;
  };
  // Starts a shift: neutral at once, the gear once shiftingTime has passed.
  void ShiftTo(int gear);
  // One routine per enabled gearbox ends every shift, so a shift allocates
  // nothing; it lives until the gearbox is disabled or its object goes away.
  platform::Coroutine ShiftRoutine();
  // Starts the routine when none runs; false when it cannot (inactive object).
  bool EnsureShiftRoutine();
  void SelectorStep();
  void AutomaticTransmission();
  // The gear an automatic downshift goes to; currentGear when none applies.
  int AutomaticDownshiftGear();
  float SignedSpeed();
  // The ratio at the index clamped to the table (0 without ratios).
  float RatioAt(int gear) const;

  int targetGear_ = 0;
  platform::Transient<PendingShift> pending_;
  platform::Transient<bool> shiftRoutineLive_;  // the shift routine runs
};

}  // namespace QuorvaneGames
