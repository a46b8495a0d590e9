/*
 * Copies the player vehicle's state into text labels, doing string work only where something
 * changed. Update fetches the active vehicle, drops the cached names when it is a different one,
 * fills the wheel rows and then the vehicle-wide labels. Fixed phrases go through TelemetryWrite,
 * which compares text, and numbers through SetNumber, which remembers the last value, prefix and
 * format for each label.
 */
#include "vexa/ui/VEXA_Telemetry.h"

#include <algorithm>
#include <cmath>

#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

// Writes the text unless the label shows it already, so a steady label
// neither copies nor changes.
void TelemetryWrite(platform::Text* label, std::string_view text) {
  if (label != nullptr && label->text != text) label->text.assign(text);
}

// NaN compares unequal to itself, so without the second test a label showing it would be rebuilt
// every frame.
bool TelemetrySameValue(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

void VEXA_Telemetry::SetNumber(platform::Text* target, std::string_view prefix, float value, std::string_view format) {
  if (target == nullptr) return;
  // The first call for a label creates an empty entry, and its empty text forces the first write.
  // The record belongs to the label and not to the vehicle, so it stays valid when the player
  // changes vehicle.
  DisplayedNumber& shown = (*displayedNumbers)[target];
  // The raw value is compared, so 87.6 to 87.7 rebuilds the text although both read "Speed: 88".
  // The check against the label's own text catches other writers: after "Gear: N", returning to
  // the same gear number must write again although the stored value is equal.
  if (!shown.text.empty() && TelemetrySameValue(shown.value, value) && shown.prefix == prefix &&
      shown.format == format && target->text == shown.text)
    return;
  shown.value = value;
  shown.prefix.assign(prefix);
  shown.format.assign(format);
  // Built in the kept string, so a label whose value changes reuses its room.
  shown.text.assign(prefix);
  shown.text += platform::Format(value, format);
  target->text = shown.text;
}

void VEXA_Telemetry::UpdateWheelRows(VEXA_CarController& vehicle) {
  const std::vector<platform::Ref<VEXA_WheelCollider>>& wheels = vehicle.AllWheelColliders();
  // The per-wheel caches hold kWheelRows entries, so this limit also keeps their indexing in
  // range: with six wheels and five rows, four are filled.
  const std::size_t rows = std::min({wheelInfos.size(), wheels.size(), static_cast<std::size_t>(kWheelRows)});
  for (std::size_t i = 0; i < rows; ++i) {
    const VEXA_WheelCollider* wheel = wheels[i].get();
    // A missing wheel leaves its row's labels as they were and does not stop the rows after it.
    if (wheel == nullptr) continue;
    const WheelInfo& row = wheelInfos[i];
    std::string& name = (*cachedWheelNameText)[i];
    // Empty means not built yet. The prefix keeps a built text from being empty, so the string is
    // joined once until Update clears it.
    if (name.empty()) name = "Name: " + wheel->gameObject().name();
    TelemetryWrite(row.wheelName.get(), name);
    SetNumber(row.RPM_Wheel.get(), "RPM: ", wheel->Rpm(), "F0");
    SetNumber(row.Torque_Wheel.get(), "Torque: ", wheel->AppliedMotorTorque(), "F0");
    SetNumber(row.Brake_Wheel.get(), "Brake: ", wheel->AppliedBrakeTorque(), "F0");
    SetNumber(row.Force_Wheel.get(), "Force: ", wheel->bumpForce, "F0");
    SetNumber(row.Angle_Wheel.get(), "Angle: ", wheel->solverSteerDeg, "F0");
    SetNumber(row.Sideways_Wheel.get(), "Slip_Sd: ", wheel->SidewaysSlip(), "F");
    SetNumber(row.Forward_Wheel.get(), "Slip_Fwd: ", wheel->ForwardSlip(), "F");
    // Without a collider in the contact record the ground label keeps its text.
    const platform::Collider* ground = wheel->wheelHit.collider();
    if (ground == nullptr) continue;
    platform::Ref<platform::Collider>& seen = (*cachedHitColliders)[i];
    // The text is rebuilt only when the wheel touches another collider or the cache was cleared,
    // not on every frame of contact.
    if (seen.get() != ground || (*cachedHitText)[i].empty()) {
      seen = wheel->wheelHit.collider_;
      (*cachedHitText)[i] = "Hit: " + ground->gameObject().name();
    }
    // Off the ground the label shows the bare prefix, while the cached name stays ready for
    // landing on the same collider.
    TelemetryWrite(row.GroundHit_Wheel.get(), wheel->isGrounded ? std::string_view((*cachedHitText)[i]) : "Hit: ");
  }
}

void VEXA_Telemetry::Update() {
  VEXA_SceneManager* manager = VEXASceneManager();
  carController = manager != nullptr ? manager->activePlayerVehicle : platform::Ref<VEXA_CarController>();
  VEXA_CarController* vehicle = carController.get();
  // Without a player vehicle the labels keep their last text.
  if (vehicle == nullptr) return;
  // The caches are indexed by wheel position, so without this reset the new vehicle's rows would
  // show the previous vehicle's wheel names.
  if (carController != *cachedTelemetryController) {
    *cachedTelemetryController = carController;
    for (std::string& s : *cachedWheelNameText) s.clear();
    for (platform::Ref<platform::Collider>& c : *cachedHitColliders) c = {};
    for (std::string& s : *cachedHitText) s.clear();
  }

  if (!vehicle->AllWheelColliders().empty()) UpdateWheelRows(*vehicle);

  if (const VEXA_Stability* stability = vehicle->Stability().get()) {
    TelemetryWrite(ABS.get(), stability->ABSEngaged ? "ABS: Engaged" : "ABS: Not Engaged");
    TelemetryWrite(ESP.get(), stability->ESPEngaged ? "ESP: Engaged" : "ESP: Not Engaged");
    TelemetryWrite(TCS.get(), stability->TCSEngaged ? "TCS: Engaged" : "TCS: Not Engaged");
  } else {
    TelemetryWrite(ABS.get(), "ABS: Not Equipped");
    TelemetryWrite(ESP.get(), "ESP: Not Equipped");
    TelemetryWrite(TCS.get(), "TCS: Not Equipped");
  }

  SetNumber(wheelSpeed.get(), "Wheel Speed Average: ", vehicle->wheelRPM2Speed, "F0");
  SetNumber(physicalSpeed.get(), "Speed: ", vehicle->speed, "F0");
  SetNumber(engineRPM.get(), "Engine RPM: ", vehicle->engineRPM, "F0");
  SetNumber(finalTorque.get(), "Final Torque: ", vehicle->producedDifferentialTorque, "F0");

  // Any direction other than 1 is shown as reverse, and neutral is looked at only when direction
  // is 1. currentGear counts from zero, so 0 reads "Gear: 1".
  if (vehicle->direction == 1) {
    if (vehicle->NGearNow)
      TelemetryWrite(gear.get(), "Gear: N");
    else
      SetNumber(gear.get(), "Gear: ", static_cast<float>(vehicle->currentGear + 1), "F0");
  } else {
    TelemetryWrite(gear.get(), "Gear: R");
  }
  TelemetryWrite(controllable.get(), vehicle->IsControllableByPlayer() ? "Controllable: True" : "Controllable: False");

  // Inputs use two decimals because whole numbers would hide partial pedal and steering travel:
  // 0.456 reads 0.46.
  SetNumber(throttle_P.get(), "Player Throttle: ", vehicle->throttleInput_P, "F2");
  SetNumber(steer_P.get(), "Player Steer: ", vehicle->steerInput_P, "F2");
  SetNumber(brake_P.get(), "Player Brake: ", vehicle->brakeInput_P, "F2");
  SetNumber(handbrake_P.get(), "Player Handbrake: ", vehicle->handbrakeInput_P, "F2");
  SetNumber(clutch_P.get(), "Player Clutch: ", vehicle->clutchInput_P, "F2");
  SetNumber(throttle_V.get(), "Vehicle Throttle: ", vehicle->throttleInput_V, "F2");
  SetNumber(steer_V.get(), "Vehicle Steer: ", vehicle->steerInput_V, "F2");
  SetNumber(brake_V.get(), "Vehicle Brake: ", vehicle->brakeInput_V, "F2");
  SetNumber(handbrake_V.get(), "Vehicle Handbrake: ", vehicle->handbrakeInput_V, "F2");
  SetNumber(clutch_V.get(), "Vehicle Clutch: ", vehicle->clutchInput_V, "F2");
}

}  // namespace QuorvaneGames
