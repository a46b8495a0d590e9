// The replay probe's restore gates: what the end of a replay gives back to
// the live world (lamps, fuel, nitrous and the repaired state; a wheel lost
// during live play; the tank-empty latches), the static test whether a damage
// snapshot can serve as a replay's base, and the drag surface's pinch slots.
// The gates that read fields by name are written in
// VEXA_ReplayProbeRestoreGates.h over the types they read; the probe runs
// them on the product's types here.

#include "vexa/probes/VEXA_ReplayProbeRestoreGates.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "vexa/core/VEXA.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_FuelTank.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "vexa/replay/panel/VEXA_UI_ReplayPointerInput.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

// The name goes with each verdict of its gate and also into the waits made while a replay is
// running. The waits in live play, before the start and after the exit, pass no name.
constexpr const char* kRestoreWorldGate = "replay-restore-world-state";
constexpr const char* kRestoreWorldWhatFails =
    "Watching a replay changes the live world. VEXA_ReplayWorldState captures only what it lists in VehicleRecord, "
    "so anything playback writes that is not in that record stays at the replayed value after the exit: headlights "
    "and indicators stuck at the replayed setting, fuel spent and NOS recharged by the watching, or "
    "VEXA.IsRepaired() flipped to false by the snapshot restore's unconditional MarkDamaged().";
constexpr const char* kRestoreWheelGate = "replay-restore-detached-wheel";
constexpr const char* kRestoreWheelWhatFails =
    "A wheel that came off during live play is back on the car after a replay: the exit calls InstantRepair "
    "(VEXA_WheelCollider.OnRepair re-enables the collider) and no snapshot field records that the wheel was "
    "detached, so nothing takes it off again.";
constexpr const char* kRestoreBaseGate = "replay-snapshot-base-no-cross-slot-trim";
constexpr const char* kRestoreBaseWhatFails =
    "SnapshotUsableAsBase rejects a reconstructible snapshot created before the (shared) window start \u2014 so one "
    "vehicle's evicted baseline trims another vehicle's good baseline away, cascading the window start forward and, "
    "in the worst case, refusing the replay. The bound must floor on the buffer's oldest surviving frame (the event "
    "ring trims with it), never on WindowStart.";
// One tolerance serves both questions, whether the replay moved a value (greater than) and whether
// the exit gave it back (at most). With a reserve of 0.5, a reading of 0.50005 counts as unchanged
// and 0.5002 as moved.
constexpr float kRestoreSame = 1e-4f;  // litres or reserve fraction read as unchanged

// The five lamp switches in the order low, high, left, right, all.
std::array<bool, 5> RestoreGatesLamps(const VEXA_Lights& lights) {
  // The order here must match the indexes in RestoreGatesSetLamps and the five-value patterns in
  // the fidelity gate, because the lamps are compared as a whole array and nothing names the
  // positions.
  return {lights.lowBeamHeadlights, lights.highBeamHeadlights, lights.indicatorsLeft, lights.indicatorsRight,
          lights.indicatorsAll};
}

// Inverse of RestoreGatesLamps. It serves both to set the gate's test pattern and to write the
// saved lamps back in GiveBackGateChanges.
void RestoreGatesSetLamps(VEXA_Lights& lights, const std::array<bool, 5>& lamps) {
  lights.lowBeamHeadlights = lamps[0];
  lights.highBeamHeadlights = lamps[1];
  lights.indicatorsLeft = lamps[2];
  lights.indicatorsRight = lamps[3];
  lights.indicatorsAll = lamps[4];
}

// "<after> (before <before>, settled <settled>)", four decimals each.
std::string RestoreGatesAmounts(float after, float before, float settled) {
  // Four decimals are just enough to show a difference the size of kRestoreSame, so a failed
  // comparison can be read from the detail text.
  return ProbeText(platform::Format(after, "F4"), " (before ", platform::Format(before, "F4"), ", settled ",
                   platform::Format(settled, "F4"), ")");
}

}  // namespace

// ---------------------------------------------------------------------------
// Lamps, fuel, nitrous and the repaired state

platform::Coroutine VEXA_ReplayProbe::RunRestoreFidelityGate() {
  if (!car || !director || VEXA_ReplayDirector::IsActive()) {
    Check(kRestoreWorldGate, false, "no director / car, or a replay is still active", kRestoreWorldWhatFails);
    co_return;
  }
  // Starts from a repaired car, since the repaired state is judged only when it was true before
  // the replay. If the repair has not finished in time, repairedBefore is false and that part of
  // the check cannot fail.
  VEXA::Repair(car);
  float repairWait = 0.0f;
  // Unscaled time keeps the 8 second limit running even when the time scale is zero. The car is
  // tested again on every turn because it can disappear while the coroutine is suspended.
  while (car && !VEXA::IsRepaired(car) && repairWait < 8.0f) {
    co_await platform::NextFrame{};
    repairWait += platform::Time::unscaledDeltaTime();
  }
  if (!car) co_return;
  // Held as Refs rather than raw pointers: the gate suspends several times, and each later use
  // tests again whether the component still exists.
  const platform::Ref<VEXA_Lights> lights = car->Lights();
  const platform::Ref<VEXA_FuelTank> tank = car->GetComponentInChildren<VEXA_FuelTank>(true);
  const platform::Ref<VEXA_Nos> nos = car->GetComponentInChildren<VEXA_Nos>(true);
  co_await WaitGameSeconds(1.5f, false);

  // What the replay must give back, kept so the gate puts it back afterwards.
  if (VEXA_Lights* l = lights.get()) {
    // Setting the reference is what arms the give-back: GiveBackGateChanges skips a component
    // whose reference is null. The old values are stored next to it before the test values go in,
    // so a gate cut short at a later wait can still be undone.
    fidelityLights = lights;
    fidelitySavedLights = RestoreGatesLamps(*l);
    // Low beam and left indicator on, the rest off. No frame passes between these writes and
    // StartReplay, so the recording behind the replay was made before them. Playback can then show
    // other values, which is what the perturbed test looks for.
    RestoreGatesSetLamps(*l, {true, false, true, false, false});
  }
  if (VEXA_FuelTank* t = tank.get()) {
    fidelityTank = tank;
    fidelitySavedFuel = t->fuelTankCapacity;
    t->fuelTankFillAmount = 0.5f;
  }
  if (VEXA_Nos* n = nos.get()) {
    fidelityNos = nos;
    fidelitySavedNosTimer = n->timer;
    n->amount = 0.5f;
  }
  // The baselines are read after the test values are written, so the exit is measured against the
  // half-filled state and not against the amounts saved for the give-back.
  const bool repairedBefore = car && VEXA::IsRepaired(car);
  const bool snapshotHeld = director && director->HasDamageSnapshotFor(car.get());
  const float fuelBefore = tank ? tank->fuelTankCapacity : 0.0f;
  const float nosBefore = nos ? nos->amount : 0.0f;

  VEXA_ReplayDirector* d = director.get();
  const VEXA_ReplayStartResult result = d != nullptr ? d->StartReplay() : VEXA_ReplayStartResult::NoDirector;
  const bool started = result == VEXA_ReplayStartResult::Started;
  // A car without lamps starts with lightsBack true, so the missing component does not fail the
  // gate. The other results start at their baselines for the same reason when no replay starts.
  bool perturbed = false, repairedAfter = repairedBefore, lightsBack = !lights;
  float fuelAfter = fuelBefore, nosAfter = nosBefore, fuelSettled = 0.0f, nosSettled = 0.0f;
  std::array<bool, 5> lampsAfter{};
  if (started) {
    co_await WaitGameSeconds(0.5f, false, kRestoreWorldGate);
    const VEXA_Lights* l = lights.get();
    // Evidence that playback wrote to the live car at all. Without it, matching values after the
    // exit would prove nothing, and the gate reports "not provoked" instead of a pass.
    perturbed = (l != nullptr && (!l->lowBeamHeadlights || !l->indicatorsLeft || l->indicatorsRight)) ||
                (nos && std::fabs(nos->amount - nosBefore) > kRestoreSame) ||
                (tank && std::fabs(tank->fuelTankCapacity - fuelBefore) > kRestoreSame);
    // Playback is moved once before the stop, so the exit is judged after a seek as well as after
    // plain running. The director is fetched anew because it may have gone during the wait.
    if (VEXA_ReplayDirector* now = director.get()) now->Seek(0.2f);
    co_await WaitGameSeconds(0.5f, false, kRestoreWorldGate);
    if (VEXA_ReplayDirector* now = director.get()) now->StopReplay();
    // Everything is read straight after StopReplay, with no suspension between, so live play has
    // had no frame in which to burn fuel or recharge nitrous and hide what the exit restored.
    fuelAfter = tank ? tank->fuelTankCapacity : 0.0f;
    nosAfter = nos ? nos->amount : 0.0f;
    repairedAfter = car && VEXA::IsRepaired(car);
    if (const VEXA_Lights* back = lights.get()) {
      lampsAfter = RestoreGatesLamps(*back);
      // The literal must stay equal to the pattern set before the replay. One differing switch is
      // enough to make lightsBack false.
      lightsBack = lampsAfter == std::array<bool, 5>{true, false, true, false, false};
    }
    co_await WaitGameSeconds(0.5f, false);
    fuelSettled = tank ? tank->fuelTankCapacity : 0.0f;
    nosSettled = nos ? nos->amount : 0.0f;
  }

  // Straight after the exit the fuel must equal the baseline. Half a second later it may have
  // dropped through normal burning by less than 0.05, but must not have risen. From 30.0, a
  // settled 29.97 passes, while 29.90 and 30.01 fail.
  const bool fuelOk = !tank || (std::fabs(fuelAfter - fuelBefore) <= kRestoreSame &&
                                fuelSettled <= fuelBefore + kRestoreSame && fuelSettled > fuelBefore - 0.05f);
  // Only the reading taken at the exit is judged; the settled one goes into the detail text, as
  // live play may change the reserve in that half second.
  const bool nosOk = !nos || std::fabs(nosAfter - nosBefore) <= kRestoreSame;
  const std::string detail = ProbeText(
      "result=", VEXA_ReplayStartResultName(result), " lights ",
      lights ? ProbeText("low=", lampsAfter[0], " high=", lampsAfter[1], " indL=", lampsAfter[2],
                         " indR=", lampsAfter[3], " indAll=", lampsAfter[4])
             : std::string("absent"),
      " | fuel ", tank ? RestoreGatesAmounts(fuelAfter, fuelBefore, fuelSettled) : std::string("absent"),
      " | nos ", nos ? RestoreGatesAmounts(nosAfter, nosBefore, nosSettled) : std::string("absent"),
      " | repaired before=", repairedBefore, " after=", repairedAfter,
      " repairWait=", platform::Format(repairWait, "F1"), "s | damageSnapshotInWindow=", snapshotHeld,
      " perturbedDuringReplay=", perturbed);
  // A replay that did not start falls through to the check and fails there, with the start result
  // in the detail. Only one that ran and changed nothing counts as not provoked.
  if (started && !perturbed)
    CheckNotProvoked(kRestoreWorldGate, "NOT PROVOKED (replay moved no lights/fuel/NOS in this window): " + detail,
                     kRestoreWorldWhatFails);
  else
    Check(kRestoreWorldGate, started && lightsBack && fuelOk && nosOk && !(repairedBefore && !repairedAfter),
          detail, kRestoreWorldWhatFails);
  GiveBackGateChanges();  // the lamps, fuel and nitrous from before the gate
}

// ---------------------------------------------------------------------------
// A wheel lost during live play

platform::Coroutine VEXA_ReplayProbe::RunRestoreDetachedWheelGate() {
  // Detaches the first wheel in live play, runs a short replay and asks whether the wheel is still
  // off. The raw vehicle and damage pointers are used only before the first suspension; after it
  // the gate works through Refs.
  VEXA_CarController* vehicle = car.get();
  VEXA_Damage* damage = vehicle != nullptr ? vehicle->Damage().get() : nullptr;
  platform::Ref<VEXA_WheelCollider> wheel;
  if (vehicle != nullptr && !vehicle->AllWheelColliders().empty()) wheel = vehicle->AllWheelColliders().front();
  if (!director || damage == nullptr || !wheel || VEXA_ReplayDirector::IsActive()) {
    Check(kRestoreWheelGate, false, "no director / car / damage component / wheels, or a replay is still active",
          kRestoreWheelWhatFails);
    co_return;
  }
  // Debris the wheel already had must survive the clean-up, so its count is the mark down to which
  // the list is cut back. With 2 pieces before and 3 after, one clone is destroyed.
  const std::size_t debrisBefore = wheel->detachedDebris.size();
  // However the gate ends: the debris it made goes, the car and the wheel are whole.
  const ProbeScopeExit repair(this, [wheel, vehicleRef = car, debrisBefore] {
    if (VEXA_WheelCollider* w = wheel.get()) {
      while (w->detachedDebris.size() > debrisBefore) {
        if (platform::GameObject* clone = w->detachedDebris.back().get()) platform::Destroy(clone);
        w->detachedDebris.pop_back();
      }
    }
    // The scope exit captures Refs by value and tests each one, since it may run after the car or
    // the wheel is gone. The wheel's own OnRepair follows the car's repair, so the wheel the gate
    // took off is told directly as well.
    if (vehicleRef) VEXA::Repair(vehicleRef);
    if (VEXA_WheelCollider* w = wheel.get()) w->OnRepair();
  });
  damage->DetachWheel(wheel.get());
  co_await platform::NextFrame{};
  // Proof that the detachment took effect, read one frame after the call. If the wheel is still
  // live here the gate fails, because being off after the replay would then say nothing about the
  // exit.
  const bool offBefore = wheel && !wheel->IsLive();
  co_await WaitGameSeconds(1.5f, false);

  VEXA_ReplayDirector* d = director.get();
  const VEXA_ReplayStartResult result = d != nullptr ? d->StartReplay() : VEXA_ReplayStartResult::NoDirector;
  if (result == VEXA_ReplayStartResult::Started) {
    co_await WaitGameSeconds(0.6f, false, kRestoreWheelGate);
    if (VEXA_ReplayDirector* now = director.get()) now->StopReplay();
    // One frame passes after the stop before the wheel is read, so a repair that acts on the next
    // frame is seen too.
    co_await platform::NextFrame{};
  }
  const bool offAfter = wheel && !wheel->IsLive();
  Check(kRestoreWheelGate, offBefore && result == VEXA_ReplayStartResult::Started && offAfter,
        ProbeText("result=", VEXA_ReplayStartResultName(result), " wheel '",
                  wheel ? wheel->gameObject().name() : std::string(), "' detachedBeforeReplay=", offBefore,
                  " detachedAfterReplay=", offAfter),
        kRestoreWheelWhatFails);
  co_await platform::NextFrame{};  // the repair runs as the gate ends; one frame for it to settle
}

// ---------------------------------------------------------------------------
// The base-snapshot bound

platform::Coroutine VEXA_ReplayProbe::RunSnapshotBaseBoundGate() {
  // The test is handed over as a function pointer, so JudgeSnapshotBase can judge any function of
  // that signature. This gate has nothing to wait for and never suspends.
  JudgeSnapshotBase(&VEXA_ReplayPlayback::SnapshotUsableAsBase);
  co_return;
}

// The first case tells the two bounds apart: created at 105, the snapshot lies before the window
// start 111 but after the oldest frame 1, so it must be usable. The second, 50 against an oldest
// frame of 90, is too old by either bound. The third, created at 120, is recent enough by both, so
// only its not existing can rule it out.
void VEXA_ReplayProbe::JudgeSnapshotBase(SnapshotBaseTest usable) {
  const bool preWindow = usable(true, 105, 0, 111, 1);
  const bool expired = usable(true, 50, 0, 100, 90);
  const bool evicted = usable(false, 120, 0, 100, 90);
  Check(kRestoreBaseGate, preWindow && !expired && !evicted,
        ProbeText("reconstructible-pre-window(created=105,window=111,oldest=1)=", preWindow,
                  " (want True) | expired-impact(created=50,oldest=90)=", expired,
                  " (want False) | evicted(exists=false)=", evicted, " (want False)"),
        kRestoreBaseWhatFails);
}

// ---------------------------------------------------------------------------
// The product's types

platform::Coroutine VEXA_ReplayProbe::RunRestoreEmptyLatchesGate() {
  // Returns the template's coroutine directly instead of awaiting it. The template is instantiated
  // here, where the includes make both module types complete.
  return RunRestoreEmptyLatchesGateOf<VEXA_FuelTank, VEXA_Nos>();
}

platform::Coroutine VEXA_ReplayProbe::RunDragSurfacePinchGate() {
  return RunDragSurfacePinchGateOf<VEXA_UI_ReplayDragSurface>();
}

platform::Coroutine VEXA_ReplayProbe::RunDragSurfacePinchRecoveryGate() {
  return RunDragSurfacePinchRecoveryGateOf<VEXA_UI_ReplayDragSurface>();
}

// Events of other vehicles are not counted. The null test matters once the car is gone: car.get()
// is then null too, and a null vehicle would otherwise match it.
void VEXA_ReplayProbe::OnLatchFuelEmpty(VEXA_CarController* vehicle) {
  if (vehicle != nullptr && vehicle == car.get()) ++latchFuelEmptyEvents;
}

// ---------------------------------------------------------------------------
// Given back when a gate is cut short

void VEXA_ReplayProbe::GiveBackGateChanges() {
  // Each part is guarded by its own reference or flag and clears it afterwards, so the call is
  // harmless when a gate changed nothing and a second call does nothing. The gearbox is shifted
  // only if its gear differs from the saved one.
  if (VEXA_Gearbox* gearbox = midShiftGearbox.get())
    if (MidShiftGearOf(*gearbox) != midShiftSavedGear)
      gearbox->ShiftToGear(midShiftSavedGear);
  midShiftGearbox = nullptr;
  if (VEXA_Lights* lights = fidelityLights.get()) RestoreGatesSetLamps(*lights, fidelitySavedLights);
  fidelityLights = nullptr;
  if (VEXA_FuelTank* tank = fidelityTank.get()) tank->fuelTankCapacity = fidelitySavedFuel;
  fidelityTank = nullptr;
  if (VEXA_Nos* nos = fidelityNos.get()) nos->timer = fidelitySavedNosTimer;
  fidelityNos = nullptr;
  // The latch gate unsubscribes by itself when it gets that far and clears the flag, so this runs
  // only when it was cut short during the drain.
  if (latchHandlerSubscribed) VEXA_Events::OnVEXAFuelEmpty.Unsubscribe(this, &VEXA_ReplayProbe::OnLatchFuelEmpty);
  latchHandlerSubscribed = false;
  // Set only for an engine whose running flag the latch gate forced; an engine that came up
  // through StartEngine is not recorded here.
  if (VEXA_Engine* engine = latchForcedEngine.get()) engine->engineRunning = false;
  latchForcedEngine = nullptr;
  if (VEXA_FuelTank* tank = latchDrainedTank.get()) tank->Refill();
  latchDrainedTank = nullptr;
}

}  // namespace QuorvaneGames
