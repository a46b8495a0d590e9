/*
 * Runs a table of coroutine steps one after another, collects their check results, then undoes the
 * run's changes and writes the report. Steps share state through the probe's fields: set-up fills
 * car, and later steps and waits look the vehicle up again through it because it can vanish
 * between frames. Each change is paired with a saved value or a marker that RestoreAll reads, so a
 * run cut short at any step can still be undone. Bus handlers count events for the same car while
 * the steps wait.
 */
#include "vexa/probes/VEXA_DamageProbe.h"

#include <exception>
#include <utility>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/damage/VEXA_DeformationBudget.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/demo/VEXA_RepairStation.h"
#include "vexa/demo/VEXA_Teleporter.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/key_value_store.h"
#include "vexa/probes/VEXA_ProbeSupport.h"

namespace QuorvaneGames {

namespace {

// The run, in order. Each step is awaited to its end through the section
// rule; a refused set-up ends the table early.
struct DamageProbeRunStep {
  const char* name;
  platform::Coroutine (VEXA_DamageProbe::*run)();
};

// Order matters: steps after "set-up" depend on the vehicle it stores in car, and the bus is
// subscribed only after staging, so events raised while staging are not counted. The final repair
// is a step and not part of RestoreAll because it has to wait for frames, which a plain function
// cannot do.
constexpr DamageProbeRunStep kDamageProbeRunSteps[] = {
    {"budget-arithmetic", &VEXA_DamageProbe::RunBudgetArithmeticStep},
    {"budget-registry", &VEXA_DamageProbe::RunBudgetRegistry},
    {"budget-build-rate", &VEXA_DamageProbe::RunBudgetBuildRate},
    {"set-up", &VEXA_DamageProbe::SetUpRun},
    {"crash-staging", &VEXA_DamageProbe::StageCrash},
    {"bus-subscription", &VEXA_DamageProbe::SubscribeBus},
    {"crash-repair-section", &VEXA_DamageProbe::CrashRepairSection},
    {"mechanics-section", &VEXA_DamageProbe::MechanicsSection},
    {"xpbd-solver-section", &VEXA_DamageProbe::XpbdSolverSection},
    {"final-repair", &VEXA_DamageProbe::RepairAndForget},
};

// The scene's first component of type T, inactive objects included.
template <class T>
platform::GameObject* DamageProbeFindHolder() {
  const std::vector<T*> found = platform::FindObjectsOfType<T>(true);
  return found.empty() ? nullptr : &found.front()->gameObject();
}

}  // namespace

void VEXA_DamageProbe::RunAll() {
  if (budgetOverridesCaptured) return;
  StartCoroutine(RunAllRoutine());
}

void VEXA_DamageProbe::OnDisable() {
  // Stopped first, so that no step can resume after the restore and change the scene again.
  StopAllCoroutines();
  RestoreAll();
}

void VEXA_DamageProbe::Check(const std::string& name, bool pass, const std::string& detail) {
  results.push_back({name, pass, detail});
  LogProbeCheck(ClassName, pass, name, detail, this);
}

// Null both without a vehicle and for a vehicle without a damage module. Call it again after a
// co_await instead of keeping the old pointer.
VEXA_Damage* VEXA_DamageProbe::CarDamage() {
  VEXA_CarController* vehicle = car.get();
  return vehicle != nullptr ? vehicle->Damage().get() : nullptr;
}

platform::Coroutine VEXA_DamageProbe::RunAllRoutine() {
  savedBudgetEnabledOverride = VEXA_DeformationBudget::EnabledOverride();
  savedBudgetOverrideMs = VEXA_DeformationBudget::BudgetOverrideMs();
  savedMemoryCapOverrideMB = VEXA_DeformationBudget::MemoryCapOverrideMB();
  // Set only once the three overrides are copied, because RestoreAll writes those copies back
  // whenever this marker is set.
  budgetOverridesCaptured = true;
  results.clear();
  zoneEvents = 0;
  damagedEvents = 0;
  repairedEvents = 0;
  crashEnvironmentSupported = true;
  crashConnected = false;
  crashMaxScaledImpulse = 0.0f;
  // The loop tests this after every step, so a true left by an earlier refused run would end this
  // one right after "budget-arithmetic".
  setupRefused_.get() = false;

  const auto threw = [this](const std::string& detail) { Check("section-threw", false, detail); };
  for (const DamageProbeRunStep& step : kDamageProbeRunSteps) {
    co_await RunProbeSection((this->*step.run)(), step.name, this, threw);
    // Leaves only the loop: the restore and the report below still run, so the budget checks
    // already recorded are reported along with the failed "setup".
    if (setupRefused_.get()) break;
  }

  try {
    // Restoring comes before writing, so a report that fails to write cannot leave the scene
    // changed. An exception from either call is logged here.
    RestoreAll();
    WriteReport();
  } catch (const std::exception& error) {
    platform::Debug::LogException(error, this);
  }
}

platform::Coroutine VEXA_DamageProbe::SetUpRun() {
  const VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  car = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
  VEXA_CarController* vehicle = car.get();
  // Refuses before anything on the vehicle or in the scene is switched, so the markers stay false
  // and RestoreAll leaves the vehicle and stations alone.
  if (vehicle == nullptr || !vehicle->Damage()) {
    Check("setup", false, SetupFailDetail);
    setupRefused_.get() = true;
    co_return;
  }
  if (VEXA_Input* input = vehicle->Inputs().get()) {
    originalApplyBrakeOnDisable = input->applyBrakeOnDisable;
    originalApplyHandBrakeOnDisable = input->applyHandBrakeOnDisable;
    input->applyBrakeOnDisable = false;
    input->applyHandBrakeOnDisable = false;
    inputsFlagsCaptured = true;
  }
  vehicle->canControl = false;
  canControlDisabled = true;
  // An object already switched off stays off: only what the run switched
  // off is switched on again.
  if (platform::GameObject* station = DamageProbeFindHolder<VEXA_RepairStation>()) {
    repairStation = station;
    // Must be read before SetActive(false), otherwise it would be false every time and the station
    // would stay off after the run.
    repairStationDisabledByUs = station->activeSelf();
    station->SetActive(false);
  }
  if (platform::GameObject* gate = DamageProbeFindHolder<VEXA_Teleporter>()) {
    teleporter = gate;
    teleporterDisabledByUs = gate->activeSelf();
    gate->SetActive(false);
  }
}

platform::Coroutine VEXA_DamageProbe::SubscribeBus() {
  VEXA_Events::OnVEXAZoneDamaged.Subscribe(this, &VEXA_DamageProbe::OnZone);
  VEXA_Events::OnVEXADamaged.Subscribe(this, &VEXA_DamageProbe::OnDamaged);
  VEXA_Events::OnVEXARepaired.Subscribe(this, &VEXA_DamageProbe::OnRepaired);
  VEXA_Events::OnVEXACollision.Subscribe(this, &VEXA_DamageProbe::OnCarCollision);
  // Nothing is awaited here; co_return is what makes this function a coroutine, the form the step
  // table requires.
  co_return;
}

platform::Coroutine VEXA_DamageProbe::RepairAndForget() {
  VEXA_Damage* damage = CarDamage();
  if (damage == nullptr) co_return;
  damage->repairNow = true;
  co_await WaitForRepair(5);
  // Fetched again because the vehicle may have gone during the wait, which would leave the earlier
  // pointer dangling.
  if ((damage = CarDamage()) == nullptr) co_return;
  // Must precede Delete, which would otherwise remove the player's entry before it was copied. It
  // does nothing if SaveCarDamage has already kept the entry.
  KeepStoredDamage();
  damage->Delete();
}

// ---------------------------------------------------------------------------
// Stored damage

void VEXA_DamageProbe::KeepStoredDamage() {
  const VEXA_Damage* damage = CarDamage();
  // Only the first call copies. A later one would read what the run itself saved and take it for
  // the player's data.
  if (storedDamageSaved || damage == nullptr) return;
  storedDamageKey = VEXA_Damage::StoreKey(damage->saveName);
  storedDamageExisted = !storedDamageKey.empty() && platform::Prefs::HasKey(storedDamageKey);
  savedStoredDamage = storedDamageExisted ? platform::Prefs::GetString(storedDamageKey) : std::string();
  storedDamageSaved = true;
}

void VEXA_DamageProbe::SaveCarDamage() {
  VEXA_Damage* damage = CarDamage();
  if (damage == nullptr) return;
  KeepStoredDamage();
  damage->Save();
}

void VEXA_DamageProbe::GiveBackStoredDamage() {
  if (!GiveBackOnce(storedDamageSaved) || storedDamageKey.empty()) return;
  platform::StoreResult written;
  // An entry that existed gets its old text back, whatever the run saved over it. If there was
  // none, an entry the run created is deleted.
  if (storedDamageExisted)
    written = platform::Prefs::SetString(storedDamageKey, savedStoredDamage);
  else if (platform::Prefs::HasKey(storedDamageKey))
    written = platform::Prefs::DeleteKey(storedDamageKey);
  if (!written)
    platform::Debug::LogError(std::string(ClassName) + ": could not give back the stored damage under '" +
                                  storedDamageKey + "': " + written.message,
                              this);
  savedStoredDamage.clear();
}

// ---------------------------------------------------------------------------
// Giving back

void VEXA_DamageProbe::RestoreAll() {
  GiveBackStoredDamage();

  // Also reached when the run ended before SubscribeBus, so unsubscribing has to tolerate handlers
  // that were never added.
  VEXA_Events::OnVEXAZoneDamaged.Unsubscribe(this, &VEXA_DamageProbe::OnZone);
  VEXA_Events::OnVEXADamaged.Unsubscribe(this, &VEXA_DamageProbe::OnDamaged);
  VEXA_Events::OnVEXARepaired.Unsubscribe(this, &VEXA_DamageProbe::OnRepaired);
  VEXA_Events::OnVEXACollision.Unsubscribe(this, &VEXA_DamageProbe::OnCarCollision);

  if (VEXA_DamageMechanics* added = addedMechComponent.get()) platform::Destroy(added);
  addedMechComponent = nullptr;
  if (platform::GameObject* host = addedSolverObject.get()) platform::Destroy(host);
  addedSolverObject = nullptr;
  if (platform::GameObject* hidden = hiddenMeshObject.get()) hidden->SetActive(true);
  hiddenMeshObject = nullptr;

  if (VEXA_DeformationSolver* solver = solverUnderTest.get()) {
    // The setting goes back before the solver is enabled, so it resumes with its own repair mode.
    if (solverInstantRepairMutated) solver->instantRepair = savedInstantRepair;
    if (solverDisabledByUs) solver->SetEnabled(true);
  }
  // Cleared even when the solver is gone; a leftover marker would apply this run's saved value to
  // the next run's solver.
  solverInstantRepairMutated = false;
  solverDisabledByUs = false;
  solverUnderTest = nullptr;

  if (VEXA_Camera* camera = budgetCameraUnderTest.get(); camera != nullptr && budgetCameraDisabledByUs)
    camera->SetEnabled(true);
  budgetCameraDisabledByUs = false;
  budgetCameraUnderTest = nullptr;

  // Without the marker, disabling a probe that never ran would overwrite the current overrides
  // with this object's defaults.
  if (GiveBackOnce(budgetOverridesCaptured)) {
    VEXA_DeformationBudget::SetEnabledOverride(savedBudgetEnabledOverride);
    VEXA_DeformationBudget::SetBudgetOverride(savedBudgetOverrideMs);
    VEXA_DeformationBudget::SetMemoryCapOverride(savedMemoryCapOverrideMB);
  }

  if (VEXA_DamageMechanics* mech = mechUnderTest.get(); mech != nullptr && mechTimersMutated) {
    mech->fireIgnitionDelay = savedFireIgnitionDelay;
    mech->fireToEngineDeathTime = savedFireDeathTime;
  }
  mechTimersMutated = false;
  mechUnderTest = nullptr;

  if (platform::GameObject* made = wall.get()) platform::Destroy(made);
  wall = nullptr;

  if (platform::GameObject* station = repairStation.get(); station != nullptr && repairStationDisabledByUs)
    station->SetActive(true);
  if (platform::GameObject* gate = teleporter.get(); gate != nullptr && teleporterDisabledByUs) gate->SetActive(true);

  VEXA_CarController* vehicle = car.get();
  if (vehicle != nullptr && canControlDisabled) vehicle->canControl = true;
  if (VEXA_Input* input = vehicle != nullptr ? vehicle->Inputs().get() : nullptr; input != nullptr && inputsFlagsCaptured) {
    input->applyBrakeOnDisable = originalApplyBrakeOnDisable;
    input->applyHandBrakeOnDisable = originalApplyHandBrakeOnDisable;
  }

  // Cleared after their last use above, so a second call, such as disabling the probe after a
  // finished run, does not touch settings changed since.
  canControlDisabled = false;
  inputsFlagsCaptured = false;
  repairStationDisabledByUs = false;
  teleporterDisabledByUs = false;
}

void VEXA_DamageProbe::WriteReport() {
  ProbeReport report;
  report.checks = results;
  // One failure is final: pass, fail, pass gives true, false, false.
  for (const CheckResult& check : results) report.allPass = report.allPass && check.pass;
  if (const auto path = WriteProbeReport(ClassName, ProbeReportFileName(), report, this))
    LogProbeDone(ClassName, report.allPass, *path, this);
}

// ---------------------------------------------------------------------------
// Waits and bus handlers

platform::Coroutine VEXA_DamageProbe::WaitFrames(int frames) {
  for (int i = 0; i < frames; ++i) co_await platform::NextFrame{};
}

platform::Coroutine VEXA_DamageProbe::WaitForRepair(int minFrames) {
  // These frames give the damage module time to act on repairNow. Polled at once, a repairPending
  // that is still false would end the loop before the repair began.
  co_await WaitFrames(minFrames);
  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr || CarDamage() == nullptr) co_return;
  const VEXA_DeformationSolver* solver = vehicle->DeformationSolver().get();
  // A repairSettleTimeout of 3 gives a bound of 4 s, not counting the frames above. Reaching the
  // bound just returns, so callers must judge the state themselves.
  const float bound = solver != nullptr ? solver->repairSettleTimeout + 1.0f : 1.0f;
  float elapsed = 0.0f;
  while (elapsed < bound) {
    const VEXA_Damage* damage = CarDamage();
    if (damage == nullptr || !damage->repairPending) break;
    co_await platform::NextFrame{};
    // Unscaled time keeps advancing at a time scale of 0, so a paused game cannot hold the loop.
    elapsed += platform::Time::unscaledDeltaTime();
  }
}

void VEXA_DamageProbe::OnZone(VEXA_CarController* c, VEXA_DamageZone, float) {
  // The null test matters once the vehicle is gone: car.get() is then null, and an event carrying
  // a null vehicle would match it.
  if (c != nullptr && c == car.get()) ++zoneEvents;
}

void VEXA_DamageProbe::OnDamaged(VEXA_CarController* c) {
  if (c != nullptr && c == car.get()) ++damagedEvents;
}

void VEXA_DamageProbe::OnRepaired(VEXA_CarController* c) {
  if (c != nullptr && c == car.get()) ++repairedEvents;
}

}  // namespace QuorvaneGames
