// The replay probe's eviction floor experiment: the director's damage
// snapshot budget squeezed to 1 MB, which one car's own snapshot already
// exceeds, and the car driven into a wall twice. The capture must keep each
// car's own most recent snapshot however far over budget it is, set its
// one-shot latch that the kept snapshots alone exceed the budget, and a
// replay of the buffer must open on the damage from just before the second
// impact.
//
// A car whose own snapshot is smaller than the forced budget cannot push the
// floor over it alone: the experiment then parks as many copies of the car
// as it takes behind it, each dropped on its roof for one damaging impact of
// its own, so that the snapshots the floor keeps (each car's newest) exceed
// the budget together. A car whose snapshot already exceeds it gets none.
//
// The forced budget is kept in a marked field, so RestoreAll gives it back
// however the run ends; a run cut short by disabling the probe still writes
// its report with the checks recorded so far. The copies are destroyed by
// RestoreAll too.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/VEXA.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageData.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/reflection.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

namespace {

constexpr const char* kEvictionFloorCheck = "eviction-floor-holds";
constexpr const char* kEvictionFloorWhatFails =
    "The floor evicted a car's own most-recent snapshot despite it being the only one for that car, replay restore "
    "used the wrong (evicted/stale) snapshot, or WarnBudgetExceededByFloor's one-shot latch never engaged despite "
    "the retained floor snapshot alone exceeding the 1 MB budget.";
constexpr float kEvictionFloorBudgetMB = 1.0f;
constexpr float kEvictionFloorStepBack = 8.0f;  // m the car is moved back between the two impacts
constexpr double kEvictionFloorBytesPerMB = 1048576.0;
constexpr float kEvictionFloorCopiesBehind = 16.0f;   // m behind the car the row of copies stands
constexpr float kEvictionFloorCopySpacing = 6.0f;     // m between two copies, side by side
constexpr float kEvictionFloorCopyLift = 0.3f;        // m above the car's pose a copy is spawned
constexpr float kEvictionFloorDropHeight = 1.5f;      // m a copy is lifted before it is dropped on its roof
constexpr float kEvictionFloorDropSpeed = 7.0f;       // m/s downwards a copy is dropped at
constexpr double kEvictionFloorSettleMargin = 0.5;    // s of game time past a copy's spawn protection
constexpr double kEvictionFloorSlotRealSeconds = 8.0; // s of real time the copies may take to be recorded
constexpr int kEvictionFloorDropSteps = 25;           // physics steps a dropped copy is given to land

std::string EvictionFloorMB(double bytes) { return platform::Format(bytes / kEvictionFloorBytesPerMB, "F2"); }

// The capture's latch that the snapshots kept by the floor alone exceed the budget; false when not declared.
bool EvictionFloorLatch(const VEXA_ReplayDirector* d) {
  static const auto latch = platform::FindFieldHandle<bool, VEXA_ReplayCapture>("budgetExceededByFloorWarned");
  const VEXA_ReplayCapture* capture = d != nullptr ? d->Capture() : nullptr;
  return latch && capture != nullptr && latch->Get(*capture);
}

bool EvictionFloorAlive(const VEXA_ReplayDirector* d, std::int32_t id) {
  const VEXA_ReplayCapture* capture = d != nullptr ? d->Capture() : nullptr;
  return id >= 0 && capture != nullptr && capture->GetSnapshot(id) != nullptr;
}

// What the last wall drive found: an impact with a snapshot, its id, whether the capture still holds it, the latch.
void EvictionFloorNoteImpact(const VEXA_ReplayProbe& probe, bool& damaged, std::int32_t& id, bool& alive,
                             bool& warned) {
  const VEXA_ReplayDirector* d = probe.director.get();
  damaged = probe.wallEventFound;
  id = probe.wallEventSnapshotId;
  alive = EvictionFloorAlive(d, id);
  warned = EvictionFloorLatch(d);
}

std::int64_t EvictionFloorNextFrame(const VEXA_ReplayDirector* d) {
  const VEXA_ReplayBuffer* buffer = d != nullptr ? d->Buffer() : nullptr;
  return buffer != nullptr ? buffer->NextFrame() : 0;
}

bool EvictionFloorCopiesRecorded(const VEXA_ReplayProbe& probe) {
  const VEXA_ReplayDirector* d = probe.director.get();
  const VEXA_ReplayCapture* capture = d != nullptr ? d->Capture() : nullptr;
  if (capture == nullptr) return false;
  for (const platform::Ref<VEXA_CarController>& copy : probe.evictionFloorCopies)
    if (copy && capture->SlotOf(copy.get()) < 0) return false;
  return true;
}

// Parks `copies` copies of the car in a row behind it, waits until the
// capture records each and its spawn protection is over, then drops each on
// its roof so that the capture takes one impact snapshot of it.
platform::Coroutine EvictionFloorParkCopies(VEXA_ReplayProbe& probe, int copies) {
  VEXA_CarController* vehicle = probe.car.get();
  if (vehicle == nullptr || copies <= 0) co_return;
  const platform::Transform& t = vehicle->transform();
  platform::Vector3 ahead = t.forward();
  ahead.y = 0.0f;
  ahead = ahead.magnitude() >= 1e-5f ? ahead.normalized() : platform::Vector3{0.0f, 0.0f, 1.0f};
  const platform::Vector3 side = platform::Vector3::Cross(platform::Vector3::up(), ahead);
  const platform::Vector3 rowCentre = t.position() - ahead * kEvictionFloorCopiesBehind;
  double protection = 0.0;
  for (int k = 0; k < copies; ++k) {
    const float across = kEvictionFloorCopySpacing * (static_cast<float>(k) - 0.5f * static_cast<float>(copies - 1));
    VEXA_CarController* copy =
        VEXA::SpawnVEXO(vehicle, rowCentre + side * across + platform::Vector3::up() * kEvictionFloorCopyLift,
                        t.rotation(), false, false, false);
    if (copy == nullptr) continue;
    copy->gameObject().SetName(std::string(VEXA_ReplayProbe::EvictionFloorCopyName) + std::to_string(k + 1));
    if (const VEXA_Damage* damage = copy->Damage().get())
      protection = std::max(protection, static_cast<double>(damage->spawnProtectionDuration));
    probe.evictionFloorCopies.emplace_back(copy);
  }
  const double startGame = platform::Time::timeAsDouble();
  const double startReal = platform::Time::realtimeSinceStartupAsDouble();
  while (platform::Time::realtimeSinceStartupAsDouble() - startReal < kEvictionFloorSlotRealSeconds &&
         (!EvictionFloorCopiesRecorded(probe) ||
          platform::Time::timeAsDouble() - startGame < protection + kEvictionFloorSettleMargin))
    co_await probe.waitFixed;
  for (const platform::Ref<VEXA_CarController>& copy : probe.evictionFloorCopies) {
    platform::Rigidbody* body = copy ? copy->Rigid().get() : nullptr;
    if (body == nullptr) continue;
    const platform::Quaternion roofDown =
        body->rotation() * platform::Quaternion::AngleAxis(180.0f, platform::Vector3{0.0f, 0.0f, 1.0f});
    body->SetPosition(body->position() + platform::Vector3::up() * kEvictionFloorDropHeight);
    body->SetRotation(roofDown);
    body->SetAngularVelocity(platform::Vector3{});
    body->SetVelocity(platform::Vector3::up() * -kEvictionFloorDropSpeed);
  }
  for (int step = 0; step < kEvictionFloorDropSteps; ++step) co_await probe.waitFixed;
}

}  // namespace

int VEXA_ReplayProbe::EvictionFloorCopiesNeeded(std::int64_t ownSnapshotBytes, std::int64_t budgetBytes,
                                                int freeSlots) {
  if (ownSnapshotBytes <= 0 || ownSnapshotBytes > budgetBytes || freeSlots <= 0) return 0;
  // With the car's own snapshot, n snapshots exceed the budget once n x own > budget.
  const std::int64_t copies = budgetBytes / ownSnapshotBytes;
  return static_cast<int>(std::min<std::int64_t>(copies, freeSlots));
}

VEXA_ReplayProbe::EvictionFloorVerdict VEXA_ReplayProbe::JudgeEvictionFloor(const EvictionFloorRun& run) {
  EvictionFloorVerdict verdict;
  verdict.pass = run.firstDamaged && run.firstAlive && run.secondDamaged && run.secondAlive &&
                 run.restoredCorrectly && (run.firstWarned || run.secondWarned);
  verdict.detail =
      "car=" + run.carName + " ownSnapshotBytes=" + EvictionFloorMB(static_cast<double>(run.ownSnapshotBytes)) +
      " MB (budget forced to 1 MB, exceeds it) | impact 1: damaged=" + platform::FormatBool(run.firstDamaged) +
      " snapshotId=" + std::to_string(run.firstSnapshotId) + " aliveRightAfter=" + platform::FormatBool(run.firstAlive) +
      " floorWarned=" + platform::FormatBool(run.firstWarned) +
      " | impact 2: damaged=" + platform::FormatBool(run.secondDamaged) +
      " snapshotId=" + std::to_string(run.secondSnapshotId) + " aliveAfter=" + platform::FormatBool(run.secondAlive) +
      " floorWarned=" + platform::FormatBool(run.secondWarned) + " | replay result=" + run.replayResult +
      " restoredZonesAtStart=" + run.restoredZones + " vs pre-impact-2=" + run.preSecondZones +
      " restoredCorrectly=" + platform::FormatBool(run.restoredCorrectly) +
      " | snapshotCount=" + std::to_string(run.snapshotCount) +
      " snapshotBytesRetained=" + EvictionFloorMB(static_cast<double>(run.snapshotBytes)) + " MB";
  return verdict;
}

platform::Coroutine VEXA_ReplayProbe::RunEvictionFloorExperimentRoutine() {
  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr) co_return;
  platform::Debug::Log(ProbeLine(ClassName, "eviction-floor experiment on '" + vehicle->gameObject().name() + "'"),
                       this);
  VEXA_ReplayDirector* d = director.get();
  if (d == nullptr || d->Capture() == nullptr || d->Buffer() == nullptr) {
    Check(kEvictionFloorCheck, false, "no director / capture", kEvictionFloorWhatFails);
    co_return;
  }
  EvictionFloorRun run;
  run.carName = vehicle->gameObject().name();
  {
    const std::unique_ptr<VEXA_DamageData::VEXA_DamageSnapshot> own = VEXA_DamageData::CaptureSnapshot(vehicle);
    run.ownSnapshotBytes = own != nullptr ? own->ApproximateBytes() : -1;
  }
  if (evictionBudgetDirector.get() == nullptr) {
    evictionSavedBudget = d->damageSnapshotBudgetMB;
    evictionBudgetDirector = d;
  }
  d->damageSnapshotBudgetMB = kEvictionFloorBudgetMB;

  // A run cut short by disabling the probe is reported as far as it got,
  // after the budget is back and the rest is restored.
  struct EvictionFloorCutShort {
    VEXA_ReplayProbe* probe;
    bool armed = true;
    ~EvictionFloorCutShort() {
      if (!armed || probe->isActiveAndEnabled()) return;
      try {
        probe->RestoreAll();
        probe->WriteReport();
      } catch (const std::exception& error) {
        platform::Debug::LogException(error, probe);
      } catch (...) {
        platform::Debug::LogUnknownException(probe);
      }
    }
  } cutShort{this};

  const int copies = EvictionFloorCopiesNeeded(
      run.ownSnapshotBytes, static_cast<std::int64_t>(static_cast<double>(kEvictionFloorBudgetMB) * kEvictionFloorBytesPerMB),
      d->maxVehicles - 1);
  if (copies > 0) {
    co_await EvictionFloorParkCopies(*this, copies);
    const VEXA_ReplayDirector* parked = director.get();
    const VEXA_ReplayCapture* capture = parked != nullptr ? parked->Capture() : nullptr;
    platform::Debug::Log(
        ProbeLine(ClassName, "eviction-floor experiment: one snapshot of the car is below the forced budget; " +
                                 std::to_string(copies) + " parked copies of it hold " +
                                 std::to_string(capture != nullptr ? capture->SnapshotCount() : 0) +
                                 " impact snapshots of their own"),
        this);
  }

  co_await WallImpactDrive(EvictionFloorNextFrame(director.get()), true);
  EvictionFloorNoteImpact(*this, run.firstDamaged, run.firstSnapshotId, run.firstAlive, run.firstWarned);

  vehicle = car.get();
  std::vector<float> preSecond = CopyZones(vehicle);
  if (platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr) {
    platform::Vector3 back = vehicle->transform().forward();
    back.y = 0.0f;
    if (back.magnitude() >= 1e-5f) body->SetPosition(body->position() - back.normalized() * kEvictionFloorStepBack);
    body->SetVelocity(platform::Vector3{});
    body->SetAngularVelocity(platform::Vector3{});
  }
  co_await waitFixed;
  co_await waitFixed;

  // The second drive replaces the first wall with its own and removes it at its end.
  co_await WallImpactDrive(EvictionFloorNextFrame(director.get()), false);
  EvictionFloorNoteImpact(*this, run.secondDamaged, run.secondSnapshotId, run.secondAlive, run.secondWarned);

  d = director.get();
  vehicle = car.get();
  run.preSecondZones = Zones(&preSecond);
  if (d != nullptr) {
    const VEXA_ReplayStartResult result = d->StartReplay();
    run.replayResult = VEXA_ReplayStartResultName(result);
    if (result == VEXA_ReplayStartResult::Started) {
      d->Seek(0.0f);
      const std::vector<float> restored = CopyZones(vehicle);
      d->StopReplay();
      run.restoredZones = Zones(&restored);
      run.restoredCorrectly = restored.size() == preSecond.size() && ZonesEqual(&restored, &preSecond);
    } else {
      StopLeftoverReplay();
    }
    if (const VEXA_ReplayCapture* capture = d->Capture()) {
      run.snapshotCount = capture->SnapshotCount();
      run.snapshotBytes = capture->SnapshotBytes();
    }
  }
  const EvictionFloorVerdict verdict = JudgeEvictionFloor(run);
  Check(kEvictionFloorCheck, verdict.pass, verdict.detail, kEvictionFloorWhatFails);
  cutShort.armed = false;
}

}  // namespace QuorvaneGames
