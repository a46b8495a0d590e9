// The replay probe's per-car snapshot and rollback gates: the probe car rams
// a parked second car, so both are damaged in one step; each must get its own
// damage snapshot, and seeking back must restore each car's own zones. Then a
// repaired-event listener that throws once makes a start fail part-way, and
// the start must roll back everything and leave the director able to start.

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/damage/VEXA_DamageData.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

namespace {

constexpr const char* kT12SnapshotGate = "replay-snapshot-per-car";
constexpr const char* kT12RollbackGate = "replay-start-rollback";
// The ram gives up at whichever limit comes first, game time or real time; the checks then see
// that the cars were not both hit.
constexpr double kT12RamSeconds = 10.0, kT12RamRealSeconds = 40.0;
constexpr float kT12RamKmh = 40.0f;
// Keeps a long failure message from flooding the detail text; a shorter message is printed whole.
constexpr std::size_t kT12RollbackMessageCut = 140;

constexpr const char* kT12SnapshotWhatFails =
    "Snapshot sharing keyed by slot or by frame instead of by car: two cars hit on the same step share one snapshot "
    "(the second car is restored from the first car's meshes), or a car's seek-back restores the wrong pre-impact "
    "zones. Also fails when the ram did not damage both cars (not provoked).";
constexpr const char* kT12RollbackWhatFails =
    "RollBackFailedStart does not undo everything StartReplay took over before the throw (input lock, kinematic "
    "freeze, collision isolation, contact gate, timeScale, the live damage), or leaves the director in Replaying / "
    "IsActive, or poisons the next start. Also fails when the injected failure never fired (not provoked).";

// The throwing listener's one flag: set once it has thrown.
bool t12DamageInjected = false;

// Throws on the first repaired event, whichever car it is for, and returns on later ones, so
// repairs made during the rollback are not disturbed again. The flag is set before the throw and
// is also what the start fault and the provoked check read.
void T12DamageThrowOnce(VEXA_CarController*) {
  if (t12DamageInjected) return;
  t12DamageInjected = true;
  throw std::logic_error(std::string(VEXA_ReplayProbe::T12_INJECTED_MARKER) + " (OnVEXARepaired listener)");
}

}  // namespace

// ---------------------------------------------------------------------------
// Judgements

VEXA_ReplayProbe::T12Verdict VEXA_ReplayProbe::JudgeSnapshotPerCar(const T12SnapshotRun& run) {
  // Two missing ids do not count as the same: 3 and 3 give true, -1 and -1 give false. Missing ids
  // fail the verdict through their own checks below.
  T12Verdict v;
  const bool sameId = run.idA >= 0 && run.idB == run.idA;
  // The pointers also differ when just one of them is null, so both objects have to exist before
  // the difference means anything.
  const bool distinct = run.objectA && run.objectB && run.objectsDiffer;
  // Each car is held against its own zones from before the ram. If both were restored from one
  // car's snapshot, the other would miss its own reference.
  const bool ownA = run.seeked && ZonesEqual(&run.seekA, &run.preA);
  const bool ownB = run.seeked && ZonesEqual(&run.seekB, &run.preB);
  // Neither provoked nor exitRestores takes part: the caller picks the kind of report by the
  // first, and the second is only printed.
  v.pass = run.idA >= 0 && run.objectA && run.idB >= 0 && !sameId && run.objectB && run.objectsDiffer &&
           run.next == VEXA_ReplayStartResult::Started && run.allShare && ownA && ownB;
  v.detail = std::string(run.provoked ? "provoked" : "NOT PROVOKED") + " (rammed a parked " + run.otherName +
             " at " + platform::Format(run.hitKmh, "F1") + " km/h) | probe car: " + std::to_string(run.eventsA) +
             " damaging event(s), snapshot id " + std::to_string(run.idA);
  // With one event there is nothing to share, and the text says so instead of claiming a result.
  // The 25 is written out here while the collecting loop uses SNAPSHOT_SHARE_FRAMES, so the two
  // have to be changed together.
  if (run.eventsA > 1)
    v.detail += ", within 25 frames all share it=" + platform::FormatBool(run.allShare);
  else
    v.detail += " (sharing not exercised: one event)";
  v.detail += " | rammed car: " + std::to_string(run.eventsB) + " damaging event(s), snapshot id " +
              std::to_string(run.idB) + " | same id across the two cars=" + platform::FormatBool(sameId) +
              " (must be false), distinct snapshot objects=" + platform::FormatBool(distinct) +
              " | seek to the window start: probe car zones " + (run.seeked ? Zones(&run.seekA) : "n/a") +
              " vs its pre-impact " + Zones(&run.preA) + " own=" + platform::FormatBool(ownA) + "; rammed car " +
              (run.seeked ? Zones(&run.seekB) : "n/a") + " vs its pre-impact " + Zones(&run.preB) +
              " own=" + platform::FormatBool(ownB) +
              " | exit restores the live dents=" + platform::FormatBool(run.exitRestores);
  return v;
}

// Events alone are not enough; the zones of both cars must really have changed. Otherwise the
// zones before and after the ram would be equal and a seek that restores nothing would look right.
bool VEXA_ReplayProbe::RamProvoked(bool bothHit, const std::vector<float>& preA, const std::vector<float>& liveA,
                                   const std::vector<float>& preB, const std::vector<float>& liveB) {
  return bothHit && !ZonesEqual(&liveA, &preA) && !ZonesEqual(&liveB, &preB);
}

// Passes only for the full sequence: the first start fails, world and dents are as before, the
// director is idle, and the next start works. Whether the fault fired is left to the caller.
VEXA_ReplayProbe::T12Verdict VEXA_ReplayProbe::JudgeRollback(const T12RollbackRun& run) {
  T12Verdict v;
  v.pass = run.failed == VEXA_ReplayStartResult::Failed && run.next == VEXA_ReplayStartResult::Started &&
           run.worldBack && run.dentsBack && run.recordingIdle;
  v.detail = std::string(run.injected ? "provoked" : "NOT PROVOKED") +
             " (a throwing OnVEXARepaired listener during the base-damage restore) | StartReplay=" +
             VEXA_ReplayStartResultName(run.failed) + " message='" + run.message.substr(0, kT12RollbackMessageCut) +
             "' | world back exactly=" + platform::FormatBool(run.worldBack);
  if (!run.diff.empty()) v.detail += " [" + run.diff + "]";
  v.detail += " | live dents back=" + platform::FormatBool(run.dentsBack) +
              " | director Recording and not active=" + platform::FormatBool(run.recordingIdle) +
              " | the next StartReplay=" + VEXA_ReplayStartResultName(run.next);
  return v;
}

// ---------------------------------------------------------------------------
// The gate routine

platform::Coroutine VEXA_ReplayProbe::RunSnapshotPerCarAndRollbackGates() {
  // One crash serves both gates: it supplies the two snapshots for the first and the live dents
  // that the failed start has to give back for the second. The verdicts are therefore formed
  // together at the end.
  VEXA_CarController* spawned = SpawnT12Car(SecondCarTemplate(), {0.0f, 0.0f, 18.0f});
  const platform::Ref<VEXA_CarController> other = spawned;
  co_await WaitSlotted(other, 2.0f, 8.0f);
  VEXA_ReplayDirector* d = director.get();
  VEXA_ReplayCapture* capture = d != nullptr ? d->Capture() : nullptr;
  // Events are told apart by slot, so an unslotted second car would make the crash impossible to
  // attribute, and both gates fail here. A null director also leaves capture null, so d is not
  // dereferenced in that case.
  if (!other || capture == nullptr || capture->SlotOf(other.get()) < 0 || d->Buffer() == nullptr) {
    Check(kT12SnapshotGate, false, "second car not slotted", kT12SnapshotWhatFails);
    Check(kT12RollbackGate, false, "second car not slotted", kT12RollbackWhatFails);
    if (VEXA_CarController* o = other.get()) DestroyTracked(t12Spawned, &o->gameObject());
    co_return;
  }

  // Only a solver that was on is switched off and remembered, so the end of the gate does not turn
  // on one that was off before.
  if (VEXA_DeformationSolver* solver = other->DeformationSolver().get(); solver != nullptr && solver->enabled()) {
    solver->SetEnabled(false);
    t12DisabledSolver = solver;
  }
  // Both slots are kept for the whole gate, as the recorded events name a slot and not a car.
  const int slotA = capture->SlotOf(car.get());
  const int slotB = capture->SlotOf(other.get());
  T12SnapshotRun snap;
  // Has to be taken before the ram; these copies are what the seek back to the window start is
  // compared with.
  snap.preA = CopyZones(car.get());
  snap.preB = CopyZones(other.get());
  snap.otherName = other->gameObject().name();
  // Seven is the length of "(Clone)": "Sedan(Clone)" becomes "Sedan".
  if (const std::size_t clone = snap.otherName.find("(Clone)"); clone != std::string::npos)
    snap.otherName.erase(clone, 7);
  // Marks the start of this gate in the recording, so damage events left from earlier driving are
  // not taken for the ram.
  const std::int64_t from = d->Buffer()->NextFrame();
  AcquireDriveControl();
  co_await WaitGameSeconds(0.5f, true);

  // The ram: full throttle up to 40 km/h until events of both slots carry a snapshot.
  bool bothHit = false;
  const double t0 = platform::Time::timeAsDouble();
  const double realStart = platform::Time::realtimeSinceStartupAsDouble();
  // True once the slot has an event since the ram began that carries a snapshot. The director is
  // looked up on each call because the loop suspends between calls.
  const auto hitsOf = [&](int slot) {
    const VEXA_ReplayDirector* now = director.get();
    VEXA_ReplayBuffer* buffer = now != nullptr ? now->Buffer() : nullptr;
    if (buffer == nullptr) return false;
    for (std::int32_t e = 0; e < buffer->EventCount(); ++e) {
      const VEXA_ReplayEvent& event = buffer->EventAt(e);
      if (event.frame >= from && event.snapshotId >= 0 && event.slot == slot) return true;
    }
    return false;
  };
  while (platform::Time::timeAsDouble() - t0 < kT12RamSeconds &&
         platform::Time::realtimeSinceStartupAsDouble() - realStart < kT12RamRealSeconds) {
    const VEXA_CarController* vehicle = car.get();
    const float kmh = vehicle != nullptr ? std::fabs(vehicle->speed) : 0.0f;
    HandOverInputs(kmh < kT12RamKmh ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
    // The speed noted is the one at the step where both hits are first seen, so it may lie below
    // the approach speed.
    if (hitsOf(slotA) && hitsOf(slotB)) {
      bothHit = true;
      snap.hitKmh = kmh;
      break;
    }
    co_await waitFixed;
  }
  // Leaves time for follow-up events of the same crash to be recorded before they are counted.
  co_await WaitGameSeconds(1.5f, true);
  ReleaseControl();

  // The damaging events since the ram began.
  d = director.get();
  // Fetched anew, since the pointers from before the waits may no longer hold.
  capture = d != nullptr ? d->Capture() : nullptr;
  if (VEXA_ReplayBuffer* buffer = d != nullptr ? d->Buffer() : nullptr) {
    std::int64_t firstFrameA = -1;
    for (std::int32_t e = 0; e < buffer->EventCount(); ++e) {
      const VEXA_ReplayEvent& event = buffer->EventAt(e);
      if (event.frame < from || event.snapshotId < 0) continue;
      if (event.slot == slotA) {
        // The first event fixes the id that others within the share window have to carry. With a
        // window of 25 and a first event at frame 100, an event at 125 is checked and one at 126
        // may have a snapshot of its own.
        if (snap.eventsA++ == 0) {
          snap.idA = event.snapshotId;
          firstFrameA = event.frame;
        } else if (event.frame - firstFrameA <= VEXA_ReplayCapture::SNAPSHOT_SHARE_FRAMES &&
                   event.snapshotId != snap.idA) {
          snap.allShare = false;
        }
      } else if (event.slot == slotB) {
        // For the rammed car only the count and the first id matter; sharing is checked on the
        // probe car alone.
        if (snap.eventsB++ == 0) snap.idB = event.snapshotId;
      }
    }
  }
  // An id below zero means that no event was found, and it is not looked up.
  const VEXA_DamageData::VEXA_DamageSnapshot* objectA =
      capture != nullptr && snap.idA >= 0 ? capture->GetSnapshot(snap.idA) : nullptr;
  const VEXA_DamageData::VEXA_DamageSnapshot* objectB =
      capture != nullptr && snap.idB >= 0 ? capture->GetSnapshot(snap.idB) : nullptr;
  snap.objectA = objectA != nullptr;
  snap.objectB = objectB != nullptr;
  snap.objectsDiffer = objectA != objectB;
  // The dents as they are after the crash. Both the failed start and the later exit from the
  // replay must bring back exactly these, not the zones from before the ram.
  const std::vector<float> liveA = CopyZones(car.get());
  const std::vector<float> liveB = CopyZones(other.get());
  snap.provoked = RamProvoked(bothHit, snap.preA, liveA, snap.preB, liveB);

  // The failed start.
  T12RollbackRun roll;
  const platform::Ref<platform::Collider> colA = car ? FirstBodyCollider(&car->gameObject()) : nullptr;
  const platform::Ref<platform::Collider> colB = other ? FirstBodyCollider(&other->gameObject()) : nullptr;
  // Read right before the failed start and again with the same arguments after it, with no wait in
  // between, so a difference comes from the start and not from driving on.
  const T12WorldState before = ReadWorld(other.get(), nullptr, colA.get(), colB.get());
  // The flag outlives a run of the gate; left set, it would keep the listener from throwing and
  // the failure would not be provoked.
  t12DamageInjected = false;
  // Kept in a member so that the very same handler can be unsubscribed.
  t12ThrowingHandler = &T12DamageThrowOnce;
  VEXA_Events::OnVEXARepaired.Subscribe(t12ThrowingHandler);
  if (VEXA_ReplayDirector* start = director.get()) {
    // The repair event guards its listeners (the throw is logged and the
    // restore goes on), so the listener's failure is carried into the
    // guarded part of the start, where it must roll the start back.
    start->SetStartFaultForTesting([] {
      // Stays quiet if the listener never fired. The start may then succeed, and the gate reports
      // it as not provoked.
      if (t12DamageInjected)
        throw std::logic_error(std::string(VEXA_ReplayProbe::T12_INJECTED_MARKER) + " (carried into the start)");
    });
    roll.failed = start->StartReplay();
    // Cleared at once, because the next start has to run without the fault.
    start->SetStartFaultForTesting({});
  }
  VEXA_Events::OnVEXARepaired.Unsubscribe(t12ThrowingHandler);
  t12ThrowingHandler = nullptr;
  roll.injected = t12DamageInjected;
  const T12WorldState after = ReadWorld(other.get(), nullptr, colA.get(), colB.get());
  roll.worldBack = SameWorld(before, after, roll.diff);
  {
    const std::vector<float> nowA = CopyZones(car.get()), nowB = CopyZones(other.get());
    roll.dentsBack = ZonesEqual(&nowA, &liveA) && ZonesEqual(&nowB, &liveB);
  }
  d = director.get();
  // A rolled-back director must be recording again and must not count as active; a missing one
  // fails this as well.
  roll.recordingIdle = d != nullptr && d->State() == VEXA_ReplayDirector::ReplayState::Recording &&
                       !VEXA_ReplayDirector::IsActive();
  roll.message = d != nullptr ? d->LastStartMessage() : std::string();
  // A start that should have failed but plays is ended, so the next start and
  // the seek measure the snapshots on their own.
  if (roll.failed == VEXA_ReplayStartResult::Started && d != nullptr) d->StopReplay();

  // The next start, and the seek back before the ram.
  if (d != nullptr) roll.next = d->StartReplay();
  // Both verdicts need this start: one as proof that the rollback left the director usable, the
  // other because its seek happens inside it.
  snap.next = roll.next;
  if (roll.next == VEXA_ReplayStartResult::Started && d != nullptr) {
    d->Seek(0.0f);
    // Copied while the replay still runs, since the exit puts the live dents back and would hide
    // what the seek restored.
    snap.seekA = CopyZones(car.get());
    snap.seekB = CopyZones(other.get());
    snap.seeked = true;
    d->StopReplay();
  }
  {
    const std::vector<float> nowA = CopyZones(car.get()), nowB = CopyZones(other.get());
    snap.exitRestores = ZonesEqual(&nowA, &liveA) && ZonesEqual(&nowB, &liveB);
  }
  if (VEXA_DeformationSolver* solver = t12DisabledSolver.get()) solver->SetEnabled(true);
  t12DisabledSolver = nullptr;
  // The second car goes last, after its zones have been copied for the exit check.
  if (VEXA_CarController* o = other.get()) DestroyTracked(t12Spawned, &o->gameObject());

  const T12Verdict snapshotVerdict = JudgeSnapshotPerCar(snap);
  // A ram that did not damage both cars says nothing about the snapshots, so it is reported as not
  // provoked instead of as a verdict.
  if (snap.provoked)
    Check(kT12SnapshotGate, snapshotVerdict.pass, snapshotVerdict.detail, kT12SnapshotWhatFails);
  else
    CheckNotProvoked(kT12SnapshotGate, snapshotVerdict.detail, kT12SnapshotWhatFails);
  const T12Verdict rollbackVerdict = JudgeRollback(roll);
  if (roll.injected)
    Check(kT12RollbackGate, rollbackVerdict.pass, rollbackVerdict.detail, kT12RollbackWhatFails);
  else
    CheckNotProvoked(kT12RollbackGate, rollbackVerdict.detail, kT12RollbackWhatFails);
}

}  // namespace QuorvaneGames
