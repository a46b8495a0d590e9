// The replay probe's damage-base gate: the car is driven into a wall so that
// it takes damage, then a replay opens on the window's start, which lies
// before the impact: the car must show its damage as it was before the
// impact there, and leaving the replay must bring back the damage it has now.
// The damage stays after the gate; later sections work with a damaged car.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_DamageData.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"

namespace QuorvaneGames {

namespace {

constexpr const char* kDamageBaseStartGate = "replay-damage-base-start";
constexpr const char* kDamageBaseGate = "replay-damage-base";
constexpr double kDamageBaseSettleRealSeconds = 8.0;
constexpr double kDamageBaseBytesPerMB = 1048576.0;

constexpr const char* kDamageBaseWhatFails =
    "Playback.Begin does not restore the earliest surviving pre-impact damage snapshot of the window (or restores it "
    "without the instant repair first), or the capture never took a snapshot for a damaging impact. Also fails (NOT "
    "PROVOKED) when the wall impact did no zone damage.";

// Health falls with damage, so one lower zone is enough: {1, 1} against {1, 0.8} is true, while a
// zone that rose doesn't count. Only zones present in both lists are compared, and two empty lists
// give false.
bool DamageBaseAnyLower(const std::vector<float>& before, const std::vector<float>& after) {
  const std::size_t n = std::min(before.size(), after.size());
  for (std::size_t i = 0; i < n; ++i)
    if (after[i] < before[i]) return true;
  return false;
}

}  // namespace

// Compares copies of the zone health taken at four moments: before the drive, after the impact, at
// the start of the replay and after leaving it. The gate passes when the copy from the replay's
// start equals the one from before the drive.
platform::Coroutine VEXA_ReplayProbe::RunDamageBaseGate() {
  VEXA_ReplayDirector* d = director.get();
  VEXA_CarController* vehicle = car.get();
  if (d == nullptr || vehicle == nullptr || !vehicle->Damage() || VEXA_ReplayDirector::IsActive()) {
    Check(kDamageBaseGate, false, "no director, no VEXA_Damage, or a replay is still active", kDamageBaseWhatFails);
    co_return;
  }
  co_await HoldUntilStill(kDamageBaseSettleRealSeconds);
  ReleaseControl();

  vehicle = car.get();
  d = director.get();
  if (vehicle == nullptr || d == nullptr || d->Buffer() == nullptr) co_return;
  // Taken only to report how large one snapshot of this car is next to the budget. The replay
  // works with the snapshots the capture stores itself.
  const std::unique_ptr<VEXA_DamageData::VEXA_DamageSnapshot> snapshot = VEXA_DamageData::CaptureSnapshot(vehicle);
  const std::int64_t snapshotBytes = snapshot != nullptr ? snapshot->ApproximateBytes() : -1;
  // Copied once the car is still and directly before the drive, so any drop found later comes from
  // this drive. The car may already be damaged at this point; the gate only needs a further loss.
  const std::vector<float> preZones = CopyZones(vehicle);
  const std::int64_t firstFrame = d->Buffer()->NextFrame();

  co_await WallImpactDrive(firstFrame, false);

  // Car and director are fetched again, since the drive spans many steps.
  vehicle = car.get();
  d = director.get();
  if (vehicle == nullptr || d == nullptr) co_return;
  const std::vector<float> liveZones = CopyZones(vehicle);
  const bool damaged = DamageBaseAnyLower(preZones, liveZones);

  const VEXA_ReplayStartResult result = d->StartReplay();
  const bool started = result == VEXA_ReplayStartResult::Started;
  std::vector<float> startZones, exitZones;
  int timelineImpacts = -1;
  bool baseHolds = false;
  if (started) {
    // The copy is taken straight after the seek, with no step in between, so the damage at the
    // window's start must already be in place when Seek returns. It also has to come before
    // StopReplay, which brings back the live state.
    d->Seek(0.0f);
    startZones = CopyZones(vehicle);
    const VEXA_ReplayPlayback* playback = d->Playback();
    timelineImpacts = playback != nullptr ? playback->ImpactCount() : -1;
    d->StopReplay();
    exitZones = CopyZones(vehicle);
    // The zones must match exactly, without a tolerance, because a restored snapshot should hold
    // the same floats that were captured.
    baseHolds = preZones.size() == startZones.size() && ZonesEqual(&startZones, &preZones);
  } else {
    exitZones = CopyZones(vehicle);
  }

  // Both parts are needed: a recorded event without lost health gives nothing to restore, and lost
  // health without an event gives the replay no impact to work from.
  const bool provoked = wallEventFound && damaged;
  const VEXA_ReplayCapture* capture = d->Capture();
  const std::string detail =
      std::string(provoked ? "provoked" : "NOT PROVOKED (no damaging impact recorded)") + " by a static wall at " +
      platform::Format(WALL_DISTANCE, "F0") + " m, hit at " + platform::Format(wallSpeedAtImpact, "F1") +
      " km/h (closed loop to " + platform::Format(WALL_TARGET_KMH, "F0") + ") | hPre=" + Zones(&preZones) +
      " live(after impact)=" + Zones(&liveZones) + " atReplayStart=" + (started ? Zones(&startZones) : "n/a") +
      " afterExit=" + Zones(&exitZones) + " damaged=" + platform::FormatBool(damaged) +
      " event=" + platform::FormatBool(wallEventFound) + "@" + std::to_string(wallEventFrame) +
      " (drive began at " + std::to_string(firstFrame) + ") snapshot=" + platform::FormatBool(wallSnapshotFound) +
      " result=" + VEXA_ReplayStartResultName(result) + " timelineImpacts=" + std::to_string(timelineImpacts) +
      " exitRestoresLive=" +
      platform::FormatBool(exitZones.size() == liveZones.size() && ZonesEqual(&exitZones, &liveZones)) +
      " | one snapshot of this car = " +
      platform::Format(static_cast<double>(snapshotBytes) / kDamageBaseBytesPerMB, "F2") +
      " MB against damageSnapshotBudgetMB=" + platform::FormatFloat(d->damageSnapshotBudgetMB) + " (stored now: " +
      std::to_string(capture != nullptr ? capture->SnapshotCount() : 0) + " snapshots, " +
      platform::Format(static_cast<double>(capture != nullptr ? capture->SnapshotBytes() : 0) / kDamageBaseBytesPerMB,
                       "F2") +
      " MB) message='" + d->LastStartMessage() + "'";
  // Recorded on its own, so a refused start shows up even when the impact did no damage.
  Check(kDamageBaseStartGate, started, detail, kDamageBaseWhatFails);
  if (provoked)
    Check(kDamageBaseGate, wallSnapshotFound && baseHolds, detail, kDamageBaseWhatFails);
  else
    CheckNotProvoked(kDamageBaseGate, detail, kDamageBaseWhatFails);
}

}  // namespace QuorvaneGames
