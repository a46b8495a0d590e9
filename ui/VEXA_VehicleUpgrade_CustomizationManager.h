#pragma once
// VEXA_VehicleUpgrade_CustomizationManager: the vehicle's handling set-up and
// light colours (ride height, suspension travel, spring and damper rates and
// camber per axle, headlight and tire-smoke colour). Its record is the
// loadout's own `customizationData` (one record, two holders). At the end of
// its first initialization frame it captures the stock values once, fills an
// unset loadout record from the vehicle and applies the record without
// saving. The record's transmission thresholds and assist switches are only
// stored; this manager never writes them to the vehicle.

#include <memory>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/runtime/coroutine.h"
#include "vexa/ui/VEXA_CustomizationData.h"
#include "vexa/ui/VEXA_UpgradeComponent.h"

namespace QuorvaneGames {

class VEXA_Axle;

class VEXA_VehicleUpgrade_CustomizationManager final : public VEXA_UpgradeComponent {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_CustomizationManager, VEXA_UpgradeComponent,
                "QuorvaneGames.VEXA_VehicleUpgrade_CustomizationManager", 0)

 public:
  VEXA_VehicleUpgrade_CustomizationManager() = default;
  VEXA_VehicleUpgrade_CustomizationManager(const VEXA_VehicleUpgrade_CustomizationManager& other);

  using VEXA_UpgradeComponent::Initialize;

  // The values in force; after initialization the loadout's own record.
  std::shared_ptr<VEXA_CustomizationData> customizationData = std::make_shared<VEXA_CustomizationData>();
  // The stock values, captured once; never stored and never shared.
  std::shared_ptr<VEXA_CustomizationData> customizationDataDefault = std::make_shared<VEXA_CustomizationData>();

  // Each setter writes its value to the vehicle, stores it in the record,
  // refreshes the loadout and saves when the customizer saves automatically.
  // Without what it needs (the axle; for springs and dampers both wheels of
  // the axle; the lamp set; the particles module) it changes nothing at all.
  void SetHeadlightsColor(const platform::Color& color);
  void SetSmokeColor(const platform::Color& color);
  void SetFrontCambers(float camberAngle);
  void SetRearCambers(float camberAngle);
  // Ride height, clamped to [0 lowest, 1 highest].
  void SetFrontSuspensionsTargetPos(float targetPosition);
  void SetRearSuspensionsTargetPos(float targetPosition);
  void SetAllSuspensionsTargetPos(float targetPosition);
  // A travel of at most 0.01 m becomes 0.05 m.
  void SetFrontSuspensionsDistances(float distance);
  void SetRearSuspensionsDistances(float distance);
  // Rates as the user sees them: the base rate takes value ÷ the behaviour
  // preset's multiplier; the right wheel copies the left's rates and target.
  void SetFrontSuspensionsSpringForce(float targetValue);
  void SetRearSuspensionsSpringForce(float targetValue);
  void SetFrontSuspensionsSpringDamper(float targetValue);
  void SetRearSuspensionsSpringDamper(float targetValue);

  // Starts the initialization, which finishes at the end of this frame.
  void Initialize();
  // The stock set-up back on the vehicle; the record in force takes the
  // stock values of the applied fields.
  void Restore();
  // Asks the damage module to repair the vehicle.
  void Repair();

  void CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const override;

 private:
  enum class CaptureMoment { Initialization, Restore };
  platform::Coroutine InitializeAtEndOfFrame();
  // Fills the applied fields of `record` from the vehicle; sets `initialized`.
  void CaptureFrom(VEXA_CustomizationData& record, CaptureMoment moment);
  // Calls every setter with `record`'s values with saving switched off.
  void ApplyWithoutSave(const VEXA_CustomizationData& record);
  // The loadout's record, made when the loadout has none.
  std::shared_ptr<VEXA_CustomizationData> LoadoutRecord();
  void StoreAndSave();
  void SetCambers(VEXA_Axle* axle, float camberAngle, float& stored);
  void SetTargetPos(VEXA_Axle* axle, float targetPosition, float& stored);
  void SetDistances(VEXA_Axle* axle, float distance, float& stored);
  void SetRate(VEXA_Axle* axle, float targetValue, bool spring, float& stored);
  // The behaviour preset's spring or damper multiplier; 1 without a preset
  // and for a value that is not a finite number above 0.
  float RateMultiplier(bool spring);
  // The behaviour preset whose multipliers the rates are under, or none.
  const VEXA_Settings::BehaviorType* PresetInForce();
  VEXA_Axle* CustomizedAxle(bool front);
};

}  // namespace QuorvaneGames
