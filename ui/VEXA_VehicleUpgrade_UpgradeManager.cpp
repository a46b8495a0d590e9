/*
 * Carries upgrade levels between the loadout and the four performance items. Each accessor goes
 * through ItemOf, which finds or creates the item and caches it. Level changes then follow one
 * path: SetLevel stores the level, and Initialize or UpdateStats applies it to the car. The
 * one-level upgrades also refresh and save; the WithoutSave methods and Restore leave that to the
 * caller.
 */
#include "vexa/ui/VEXA_VehicleUpgrade_UpgradeManager.h"

#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/ui/VEXA_CustomizationLoadout.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Internal.h"

namespace QuorvaneGames {

// Tries the cache, then the children, and only then adds a new child, so an existing item is
// reused.
template <class Item>
Item* VEXA_VehicleUpgrade_UpgradeManager::ItemOf(platform::Ref<Item>& cache, const char* childName) {
  if (Item* item = cache.get()) return item;
  // Inactive children count as well; otherwise a switched-off item would get a duplicate.
  Item* item = GetComponentInChildren<Item>(true);
  if (item == nullptr) item = upgrade_detail::AddPartChild<Item>(transform(), childName);
  cache = item;
  return item;
}

VEXA_VehicleUpgrade_Engine* VEXA_VehicleUpgrade_UpgradeManager::Engine() { return ItemOf(*engine_, "Engine"); }
VEXA_VehicleUpgrade_Handling* VEXA_VehicleUpgrade_UpgradeManager::Handling() {
  return ItemOf(*handling_, "Handling");
}
VEXA_VehicleUpgrade_Brake* VEXA_VehicleUpgrade_UpgradeManager::Brake() { return ItemOf(*brake_, "Brake"); }
VEXA_VehicleUpgrade_Speed* VEXA_VehicleUpgrade_UpgradeManager::Speed() { return ItemOf(*speed_, "Speed"); }

// Even reading a level can add the item's child object, which is why these getters are not const.
int VEXA_VehicleUpgrade_UpgradeManager::EngineLevel() { return Engine()->EngineLevel(); }
int VEXA_VehicleUpgrade_UpgradeManager::HandlingLevel() { return Handling()->HandlingLevel(); }
int VEXA_VehicleUpgrade_UpgradeManager::BrakeLevel() { return Brake()->BrakeLevel(); }
int VEXA_VehicleUpgrade_UpgradeManager::SpeedLevel() { return Speed()->SpeedLevel(); }

void VEXA_VehicleUpgrade_UpgradeManager::Initialize() {
  VEXA_CustomizationLoadout* loadout = Loadout();
  if (loadout == nullptr) return;
  // Both arrays must keep the same order, as they are paired by position: engine, brake, handling,
  // speed.
  const int levels[] = {loadout->engineLevel, loadout->brakeLevel, loadout->handlingLevel, loadout->speedLevel};
  VEXA_VehicleUpgrade_LevelItem* items[] = {Engine(), Brake(), Handling(), Speed()};
  for (int i = 0; i < 4; ++i) {
    // The level goes first because Initialize writes the value of the level now held. A saved 7 is
    // ignored by SetLevel, so the item applies the level it already had.
    items[i]->SetLevel(levels[i]);
    items[i]->Initialize();
  }
}

void VEXA_VehicleUpgrade_UpgradeManager::UpgradeOneLevel(VEXA_VehicleUpgrade_LevelItem* item) {
  // At level 5 this returns before the save; from level 4 the item goes to 5, is applied and then
  // saved.
  if (item == nullptr || item->Level() >= VEXA_VehicleUpgrade_LevelItem::kMaxLevel) return;
  item->SetLevel(item->Level() + 1);
  item->UpdateStats();
  RefreshAndSave();
}

void VEXA_VehicleUpgrade_UpgradeManager::UpgradeEngine() { UpgradeOneLevel(Engine()); }
void VEXA_VehicleUpgrade_UpgradeManager::UpgradeHandling() { UpgradeOneLevel(Handling()); }
void VEXA_VehicleUpgrade_UpgradeManager::UpgradeBrake() { UpgradeOneLevel(Brake()); }
void VEXA_VehicleUpgrade_UpgradeManager::UpgradeSpeed() { UpgradeOneLevel(Speed()); }

void VEXA_VehicleUpgrade_UpgradeManager::SetLevelAndApply(VEXA_VehicleUpgrade_LevelItem* item, int level) {
  // A level above 5 stops here, so the item is not applied again. A negative level passes and
  // works as stock.
  if (item == nullptr || level > VEXA_VehicleUpgrade_LevelItem::kMaxLevel) return;
  item->SetLevel(level);
  item->UpdateStats();
}

void VEXA_VehicleUpgrade_UpgradeManager::UpgradeEngineWithoutSave(int level) { SetLevelAndApply(Engine(), level); }
void VEXA_VehicleUpgrade_UpgradeManager::UpgradeHandlingWithoutSave(int level) {
  SetLevelAndApply(Handling(), level);
}
void VEXA_VehicleUpgrade_UpgradeManager::UpgradeBrakeWithoutSave(int level) { SetLevelAndApply(Brake(), level); }
void VEXA_VehicleUpgrade_UpgradeManager::UpgradeSpeedWithoutSave(int level) { SetLevelAndApply(Speed(), level); }

void VEXA_VehicleUpgrade_UpgradeManager::Restore() {
  Engine()->Restore();
  Brake()->Restore();
  Handling()->Restore();
  Speed()->Restore();
}

void VEXA_VehicleUpgrade_UpgradeManager::CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const {
  // Reads the caches directly, since this method is const and ItemOf may add children. An empty
  // cache is written to the loadout as level 0.
  const VEXA_VehicleUpgrade_Engine* engine = engine_->get();
  const VEXA_VehicleUpgrade_Handling* handling = handling_->get();
  const VEXA_VehicleUpgrade_Brake* brake = brake_->get();
  const VEXA_VehicleUpgrade_Speed* speed = speed_->get();
  loadout.engineLevel = engine != nullptr ? engine->EngineLevel() : 0;
  loadout.handlingLevel = handling != nullptr ? handling->HandlingLevel() : 0;
  loadout.brakeLevel = brake != nullptr ? brake->BrakeLevel() : 0;
  loadout.speedLevel = speed != nullptr ? speed->SpeedLevel() : 0;
}

}  // namespace QuorvaneGames
