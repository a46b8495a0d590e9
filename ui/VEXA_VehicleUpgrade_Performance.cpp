/*
 * Scales four car values by upgrade level: engine torque, traction helper strength, axle brake
 * torque and top speed. Apply looks up the target module through the car controller, captures the
 * stock value if that has not happened yet, and writes a value computed from that stock. Since the
 * stock and not the current value is the base, applying twice gives the same result. Restore sets
 * level 0 and writes the stock back.
 */
#include "vexa/ui/VEXA_VehicleUpgrade_Performance.h"

#include <algorithm>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

namespace {

constexpr const char* kEngineItemMissing =
    "Engine couldn't found in the vehicle. VEXA_VehicleUpgrade_Engine needs it to upgrade the engine level";
constexpr const char* kHandlingItemMissing =
    "Stability component couldn't found in the vehicle. VEXA_VehicleUpgrade_Handling needs it to upgrade handling.";
constexpr const char* kBrakeItemMissing =
    "Axles couldn't found in your vehicle. VEXA_VehicleUpgrade_Brake needs it to upgrade the brake level.";
constexpr const char* kSpeedItemMissing =
    "Engine couldn't found in the vehicle. VEXA_VehicleUpgrade_Speed needs it to upgrade the speed level";

// Null both without a car controller and without an engine, so callers need a single check.
VEXA_Engine* UpgradeEngineOf(VEXA_Component& item) {
  VEXA_CarController* car = item.CarController();
  return car != nullptr ? car->Engine().get() : nullptr;
}

VEXA_Stability* UpgradeStabilityOf(VEXA_Component& item) {
  VEXA_CarController* car = item.CarController();
  return car != nullptr ? car->Stability().get() : nullptr;
}

// Logs the item's missing-module error and disables it.
void DisableUpgradeItem(VEXA_Component& item, const char* message) {
  platform::Debug::LogError(message, &item);
  item.SetEnabled(false);
}

}  // namespace

float VEXA_VehicleUpgrade_LevelItem::LevelShare() const {
  // The casts keep the division in floats; in integers, levels 1 to 4 would give 0. Level 3 gives
  // 0.6, and a stored level of -2 gives -0.4, clamped to 0.
  return platform::Mathf::Clamp(static_cast<float>(level_) / static_cast<float>(kMaxLevel), 0.0f, 1.0f);
}

float VEXA_VehicleUpgrade_LevelItem::Upgraded(float stock) const {
  // With stock 400, efficiency 1.15 and level 2: 400 + (460 - 400) × 0.4 = 424.
  return stock + (stock * efficiency - stock) * LevelShare();
}

// ---- engine

void VEXA_VehicleUpgrade_Engine::Apply() {
  VEXA_Engine* engine = UpgradeEngineOf(*this);
  if (engine == nullptr) return DisableUpgradeItem(*this, kEngineItemMissing);
  // Captured only while no positive stock is held. Reading the torque on each apply would take an
  // upgraded value as stock and compound the upgrade.
  if (defEngine <= 0.0f) defEngine = engine->maximumTorqueAsNM;
  engine->maximumTorqueAsNM = Upgraded(defEngine);
}

void VEXA_VehicleUpgrade_Engine::Restore() {
  SetLevel(0);
  VEXA_Engine* engine = UpgradeEngineOf(*this);
  // Unlike Apply, a missing engine ends this quietly: the level is already 0 and the item stays
  // enabled.
  if (engine == nullptr) return;
  // Restore may come before the first Apply; without this capture it would write the -1
  // placeholder into the engine.
  if (defEngine <= 0.0f) defEngine = engine->maximumTorqueAsNM;
  engine->maximumTorqueAsNM = defEngine;
}

void VEXA_VehicleUpgrade_Engine::Update() {
  // Repeats the check between applies, so an item whose engine goes away is disabled without
  // waiting for the next level change.
  if (UpgradeEngineOf(*this) == nullptr) DisableUpgradeItem(*this, kEngineItemMissing);
}

// ---- handling

void VEXA_VehicleUpgrade_Handling::Apply() {
  VEXA_Stability* stability = UpgradeStabilityOf(*this);
  if (stability == nullptr) return DisableUpgradeItem(*this, kHandlingItemMissing);
  // Same capture rule as the engine item: a positive stock is never read again from the upgraded
  // module.
  if (defHandling <= 0.0f) defHandling = stability->tractionHelperStrength;
  stability->tractionHelperStrength = Upgraded(defHandling);
}

void VEXA_VehicleUpgrade_Handling::Restore() {
  SetLevel(0);
  VEXA_Stability* stability = UpgradeStabilityOf(*this);
  if (stability == nullptr) return;
  if (defHandling <= 0.0f) defHandling = stability->tractionHelperStrength;
  stability->tractionHelperStrength = defHandling;
}

void VEXA_VehicleUpgrade_Handling::Update() {
  if (UpgradeStabilityOf(*this) == nullptr) DisableUpgradeItem(*this, kHandlingItemMissing);
}

// ---- brake

void VEXA_VehicleUpgrade_Brake::Apply() {
  VEXA_CarController* car = CarController();
  VEXA_Axles* axleManager = car != nullptr ? car->AxleManager().get() : nullptr;
  // The empty check also protects front() below.
  if (axleManager == nullptr || axleManager->Axles.empty()) return DisableUpgradeItem(*this, kBrakeItemMissing);
  const std::vector<platform::Ref<VEXA_Axle>>& axles = axleManager->Axles;
  // Taken once from the first axle. The torques written below come from defAxleBrakes, not from
  // this value.
  if (defBrake <= 0.0f && axles.front()) defBrake = axles.front()->maxBrakeTorque;
  // Capture again when the axles changed: an axle seen before keeps its
  // stock, so upgraded torques never become the new stock.
  if (stockAxles != axles || defAxleBrakes.size() != axles.size()) {
    // A null axle seen for the first time keeps the 0 and is skipped when the torques are written.
    std::vector<float> stock(axles.size(), 0.0f);
    for (std::size_t i = 0; i < axles.size(); ++i) {
      // Stocks are matched by axle, not by position. With A and B stored as 3000 and 2000, a new
      // list B, C, A where C brakes at 1500 becomes 2000, 1500, 3000.
      const auto seen = std::find(stockAxles.begin(), stockAxles.end(), axles[i]);
      const std::size_t at = static_cast<std::size_t>(seen - stockAxles.begin());
      if (seen != stockAxles.end() && at < defAxleBrakes.size())
        stock[i] = defAxleBrakes[at];
      else if (axles[i])
        stock[i] = axles[i]->maxBrakeTorque;
    }
    // Both lists are replaced only after the loop, which still reads the old pair, and together,
    // so equal positions keep meaning the same axle.
    defAxleBrakes = std::move(stock);
    stockAxles = axles;
  }
  for (std::size_t i = 0; i < axles.size(); ++i)
    if (VEXA_Axle* axle = axles[i].get()) axle->maxBrakeTorque = Upgraded(defAxleBrakes[i]);
}

void VEXA_VehicleUpgrade_Brake::Restore() {
  SetLevel(0);
  // At level 0 the share is 0, so Apply writes each stock back. It also brings Apply's error and
  // disabling when there are no axles.
  Apply();
}

// ---- speed

void VEXA_VehicleUpgrade_Speed::Apply() {
  VEXA_CarController* car = CarController();
  VEXA_Engine* engine = car != nullptr ? car->Engine().get() : nullptr;
  if (engine == nullptr) return DisableUpgradeItem(*this, kSpeedItemMissing);
  // A flag marks the capture because the top speed and the final drives must come from the same
  // moment, before the first write below.
  if (!*baseCaptured_) {
    defMaxSpeed = engine->maximumSpeed;
    std::vector<VEXA_Differential*> differentials;
    // Inactive differentials are captured too, so one switched on later already has its stock
    // ratio.
    car->gameObject().GetComponentsInChildren(differentials, true);
    stockDifferentials_->assign(differentials.begin(), differentials.end());
    stockFinalDriveRatios_->clear();
    for (VEXA_Differential* differential : differentials)
      stockFinalDriveRatios_->push_back(differential->finalDriveRatio);
    *baseCaptured_ = true;
  }
  // Efficiency 1.1 at level 5 gives 1.1: a stock 240 km/h becomes 264, and a final drive of 3.3
  // becomes 3.0. At level 0 the factor is exactly 1.
  const float factor = 1.0f + (efficiency - 1.0f) * LevelShare();
  const float before = engine->maximumSpeed;
  engine->maximumSpeed = factor * defMaxSpeed;
  if (engine->autoCalculateDifferentialRatio) {
    // The final drives follow the top speed. An apply that leaves the top
    // speed as it was (level 0 on a stock car) leaves them too, so the stock
    // state is written back bit for bit even where the final drive was set
    // by hand after the engine derived it.
    if (engine->maximumSpeed != before) engine->UpdateMaximumSpeed();
    return;
  }
  // An efficiency of 0 at level 5 makes the factor 0, which must not reach the division below.
  if (factor <= 0.0f) return;
  for (std::size_t i = 0; i < stockDifferentials_->size(); ++i) {
    VEXA_Differential* differential = (*stockDifferentials_)[i].get();
    // The state is checked at each apply, so a differential skipped now is written by a later
    // apply once it is active and connected.
    if (differential == nullptr || !differential->gameObject().activeSelf() || !differential->connectedAxle)
      continue;
    differential->finalDriveRatio = (*stockFinalDriveRatios_)[i] / factor;
  }
}

void VEXA_VehicleUpgrade_Speed::Restore() {
  SetLevel(0);
  Apply();
}

}  // namespace QuorvaneGames
