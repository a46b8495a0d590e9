#pragma once
// VEXA_VehicleUpgrade_UpgradeManager: the performance upgrades of a vehicle,
// four tracks (engine, handling, brake, speed) of levels 0 to 5, one item
// each on its own object below the manager. Reading a track creates its item
// when it is missing. The loadout keeps the four levels.

#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/ui/VEXA_UpgradeComponent.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Performance.h"

namespace QuorvaneGames {

class VEXA_VehicleUpgrade_UpgradeManager final : public VEXA_UpgradeComponent {
  PLATFORM_TYPE(VEXA_VehicleUpgrade_UpgradeManager, VEXA_UpgradeComponent,
                "QuorvaneGames.VEXA_VehicleUpgrade_UpgradeManager", 0)

 public:
  VEXA_VehicleUpgrade_UpgradeManager() = default;
  VEXA_VehicleUpgrade_UpgradeManager(const VEXA_VehicleUpgrade_UpgradeManager&) = default;

  using VEXA_UpgradeComponent::Initialize;

  // The item of each track: the cached one, else the first below the manager
  // (inactive included), else a new child "Engine", "Handling", "Brake" or
  // "Speed" carrying a new item.
  VEXA_VehicleUpgrade_Engine* Engine();
  VEXA_VehicleUpgrade_Handling* Handling();
  VEXA_VehicleUpgrade_Brake* Brake();
  VEXA_VehicleUpgrade_Speed* Speed();

  int EngineLevel();
  int HandlingLevel();
  int BrakeLevel();
  int SpeedLevel();

  // Copies the loadout's four levels into the items (a level above 5 is
  // ignored) and applies them: engine, brake, handling, speed.
  void Initialize();
  // One level up and stored; nothing at level 5.
  void UpgradeEngine();
  void UpgradeHandling();
  void UpgradeBrake();
  void UpgradeSpeed();
  // Sets the level (ignored above 5) and applies it; no refresh, no save.
  void UpgradeEngineWithoutSave(int level);
  void UpgradeHandlingWithoutSave(int level);
  void UpgradeBrakeWithoutSave(int level);
  void UpgradeSpeedWithoutSave(int level);
  // Every item at level 0 with its stock value; the loadout keeps its levels.
  void Restore();

  void CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const override;

 private:
  template <class Item>
  Item* ItemOf(platform::Ref<Item>& cache, const char* childName);
  void UpgradeOneLevel(VEXA_VehicleUpgrade_LevelItem* item);
  static void SetLevelAndApply(VEXA_VehicleUpgrade_LevelItem* item, int level);

  platform::Transient<platform::Ref<VEXA_VehicleUpgrade_Engine>> engine_;
  platform::Transient<platform::Ref<VEXA_VehicleUpgrade_Handling>> handling_;
  platform::Transient<platform::Ref<VEXA_VehicleUpgrade_Brake>> brake_;
  platform::Transient<platform::Ref<VEXA_VehicleUpgrade_Speed>> speed_;
};

}  // namespace QuorvaneGames
