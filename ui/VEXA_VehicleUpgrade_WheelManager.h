#pragma once
// VEXA_VehicleUpgrade_WheelManager: fits a wheel set from the changeable-
// wheels registry. The stock wheel models' parts are hidden and a copy of the
// set's template goes under every wheel model (mirrored on the right-hand
// side); the physical wheels can take the new rims' radius. The hidden parts
// and the radii before the first change are remembered, so Restore always
// gives back the stock state. The loadout keeps the registry index as
// `wheel` (-1 the stock wheels).

#include <utility>
#include <vector>

#include "vexa/platform/scene/ref.h"
#include "vexa/ui/VEXA_UpgradeComponent.h"

namespace platform {
class GameObject;
}

namespace QuorvaneGames {

class VEXA_WheelCollider;

class VEXA_VehicleUpgrade_WheelManager final : public VEXA_UpgradeComponent {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_WheelManager, VEXA_UpgradeComponent,
                "QuorvaneGames.VEXA_VehicleUpgrade_WheelManager", 0)

 public:
  VEXA_VehicleUpgrade_WheelManager() = default;
  VEXA_VehicleUpgrade_WheelManager(const VEXA_VehicleUpgrade_WheelManager&) = default;

  using VEXA_UpgradeComponent::Initialize;

  int wheelIndex = -1;  // the fitted set in the registry; -1 the stock wheels
  std::vector<platform::Ref<platform::GameObject>> instantiatedWheels;  // the copies this manager made
  // m, each changed wheel's fitted radius before its first change
  std::vector<std::pair<platform::Ref<VEXA_WheelCollider>, float>> stockRadii;
  std::vector<platform::Ref<platform::GameObject>> hiddenWheelParts;  // the stock parts this manager hid

  // Fits the loadout's set; a saved index the registry no longer has: a
  // warning and the stock wheels.
  void Initialize();
  // Fits set `index` (-1 the stock wheels), then refreshes and saves; an
  // index the registry does not have: an error and nothing changes.
  void UpdateWheel(int index);
  void UpdateWheelWithoutSave(int index);
  // Fits `wheel` to every wheel; `applyRadius` also sizes the physical wheels
  // to it. Nothing for a missing or inactive template.
  void ChangeWheels(platform::GameObject* wheel, bool applyRadius);
  // Back to the stock wheels and radii.
  void Restore();
  bool IsValidWheelIndex(int index, bool logErrors);
  // Destroys the copies made so far.
  void CleanupInstantiatedWheels();

  void CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const override;

 protected:
  void OnDestroy() override;

 private:
  // The template of registry entry `index` (checked by IsValidWheelIndex).
  platform::GameObject* WheelTemplate(int index);
  void RefreshTireMeshes();
  // Whether `index` fitted (false: nothing changed, nothing to save).
  bool FitWheelSet(int index);
};

}  // namespace QuorvaneGames
