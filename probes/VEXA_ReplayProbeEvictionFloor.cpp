// The replay probe's eviction floor experiment: the director's damage
// snapshot budget squeezed to 1 MB, which one car's own snapshot already
// exceeds, and the car driven into a wall twice. The capture must keep each
// car's own most recent snapshot however far over budget it is, set its
// one-shot latch that the kept snapshots alone exceed the budget, and a
// replay of the buffer must open on the damage from just before the second
// impact.
//
// The forced budget is kept in a marked field, so RestoreAll gives it back
// however the run ends; a run cut short by disabling the probe still writes
// its report with the checks recorded so far.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DamageData.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/reflection.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/rigidbody.h"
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

}  // namespace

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
