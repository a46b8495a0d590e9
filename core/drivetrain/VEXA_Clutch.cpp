/*
 * Scales engine torque by how far the clutch is released and passes it on through outputEvent.
 * Each physics step runs Input, which works out clutchInput, and then Output, which applies it; an
 * override skips only Input, so torque keeps flowing. ReceiveOutput has to run earlier in the
 * step, because Output uses whatever torque was stored last.
 */
#include "vexa/core/drivetrain/VEXA_Clutch.h"

#include <algorithm>
#include <cmath>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"

namespace QuorvaneGames {

// Sets the raw value too, so the automatic clutch slews on from the pinned position once the
// override ends. While it lasts, forceToPressClutch has no effect either, as Input is skipped.
void VEXA_Clutch::OverrideInput(float targetInput) {
  clutchInput = targetInput;
  clutchInputRaw = targetInput;
  overrideClutch = true;
}

void VEXA_Clutch::Reload() {
  clutchInput = 1.0f;
  clutchInputRaw = 1.0f;
  receivedTorqueAsNM = 0.0f;
  producedTorqueAsNM = 0.0f;
}

void VEXA_Clutch::FixedUpdate() {
  if (!overrideClutch) Input();
  Output();
}

void VEXA_Clutch::Input() {
  VEXA_CarController* car = CarController();
  const float throttle = car != nullptr ? car->throttleInput_P : 0.0f;
  const bool shifting = pressClutchWhileShiftingGears && car != nullptr && car->shiftingNow;
  const bool handbraking = pressClutchWhileHandbraking && car != nullptr &&
                           (car->handbrakeInput_P >= 0.75f || car->handbrakeInput_V >= 0.75f);
  float value = 0.0f;

  if (!automaticClutch) {
    value = platform::Mathf::Clamp01(car != nullptr ? car->clutchInput_P : 0.0f);
    if (shifting || handbraking) value = 1.0f;
    clutchInputRaw = value;
  } else {
    const float throttleFactor = platform::Mathf::Clamp01(10.0f * throttle);
    const float speed = car != nullptr ? std::fabs(car->speed) : 0.0f;
    // Zero up to a speed of 5 and 1 from 15 on; a speed of 10 gives 0.5.
    float speedFactor = platform::Mathf::Clamp01((speed - 5.0f) / 10.0f);
    if (car != nullptr) {
      platform::Ref<VEXA_Gearbox> gearbox = car->Gearbox();
      const float ratio = gearbox ? gearbox->CurrentGearRatio() : 0.0f;
      if (gearbox && gearbox->gearInput > 0.0f && ratio != 0.0f && !std::isnan(ratio)) {
        // Road speed only releases the clutch while the wheels keep the engine above half idle.
        const float imposed = car->GetAverageDrivenWheelEngineRPM(std::fabs(ratio));
        platform::Ref<VEXA_Engine> engine = car->Engine();
        const float lo = engine ? 0.5f * engine->minEngineRPM : 0.5f * engageRPM;
        const float hi = std::max(engageRPM, lo + 1.0f);
        // With minEngineRPM 800 and engageRPM 1200, lo is 400 and hi 1200, so an imposed 800 RPM
        // gives 0.5.
        const float rpmFactor = hi == lo ? 0.0f : platform::Mathf::Clamp01((imposed - lo) / (hi - lo));
        speedFactor = std::min(speedFactor, rpmFactor);
      }
    }
    // Throttle or road speed alone can release the clutch. Throttle 0.05 gives throttleFactor 0.5;
    // with speedFactor 0.5 the target is 0.25.
    float target = platform::Mathf::Clamp01((1.0f - throttleFactor) * (1.0f - platform::Mathf::Clamp01(speedFactor)));
    const float engineRPM = car != nullptr ? car->engineRPM : 0.0f;
    // Presses the clutch a little again while the engine is below engageRPM: at 1150 of 1200 RPM
    // this adds 0.125.
    if (throttle > 0.1f && engineRPM < engageRPM) target += 0.25f * platform::Mathf::Clamp01((engageRPM - engineRPM) / 100.0f);
    target = platform::Mathf::Clamp01(target);

    if (shifting || handbraking) {
      // Jumps without slewing; the later release then starts from fully pressed.
      clutchInputRaw = 1.0f;
      value = 1.0f;
    } else {
      // With inertia 0.35 and a 0.02 s step the rate is 0.026, about 39 steps for full travel. The
      // floor of 0.1 keeps the clutch moving even at inertia 1.
      const float rate = 2.0f * platform::Time::fixedDeltaTime() * std::max(1.0f - clutchInertia, 0.1f);
      clutchInputRaw = platform::Mathf::MoveTowards(clutchInputRaw, target, rate);
      // Only the result snaps. Snapping clutchInputRaw itself would hold a slow clutch at the end,
      // since a step from 1 to 0.996 would return to 1.
      value = clutchInputRaw > 0.98f ? 1.0f : clutchInputRaw < 0.02f ? 0.0f : clutchInputRaw;
    }
  }
  clutchInput = forceToPressClutch ? 1.0f : platform::Mathf::Clamp01(value);
}

void VEXA_Clutch::Output() {
  // 300 N·m at clutchInput 0.25 passes on 225.
  producedTorqueAsNM = receivedTorqueAsNM * (1.0f - clutchInput);
  output.NM = producedTorqueAsNM;
  outputEvent.Invoke(output);
}

}  // namespace QuorvaneGames
