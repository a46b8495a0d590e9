// The first gate of the replay probe's Task-12 section: replaying a stretch
// in which the car laid skid marks adds no mark, both at full detail and
// when the car's level-of-detail component has it at a reduced level as the
// replay starts, and each exit gives the wheels their live skid-mark
// switches back. The level-of-detail component keeps the level it cached
// during the replay once the probe's force is cleared, so the gate writes
// the live switches back itself afterwards.

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_Lod.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

// Runs the same experiment twice: drive so that marks are laid, replay exactly that span of
// frames, and compare the mark count before and after as well as the wheels' switches. Run A
// starts at the level of detail the car happens to have, run B with the component forced to its
// latest level. SkidDrive leaves its results in probe members that the next drive overwrites, so
// the gate copies them into its run record at once. The switches saved before run A stay in
// members until GiveBackSkidSwitches writes them back, which has to come after the level force is
// cleared and has settled.
constexpr const char* kSkidGate = "replay-no-skidmarks-during-replay";
constexpr float kSkidSpanTimeout = 30.0f;  // s of real time a replayed span may take

constexpr const char* kSkidWhatFails =
    "Participants draw skid marks during a replay, doubling the live run's marks, because the freeze switches "
    "drawSkid off but then forces LOD level 0, and a car that was at level 1 or more changes level on the LOD "
    "component's next per-frame update, whose level-changed handling (level 0) switches drawSkid on again (the "
    "replay must switch it off again after the level has settled, or every step); or the restore does not give each "
    "wheel its live drawSkid back; it also fails when a drive left no skid mark (not provoked) or the reduced-detail "
    "case is not set up.";

// Waits one physics step at a time until the playhead reaches the end of the span. It also returns
// when the replay ends, is paused or exceeds the timeout, and it looks before it waits, so a span
// already passed takes no step.
platform::Coroutine SkidSampleSpan(VEXA_ReplayProbe& probe, std::int64_t to, double realStart) {
  for (;;) {
    const VEXA_ReplayDirector* d = probe.director.get();
    const VEXA_ReplayPlayback* playback = d != nullptr ? d->Playback() : nullptr;
    if (!VEXA_ReplayDirector::IsActive() || playback == nullptr || playback->Frame() >= to || d->IsPaused() ||
        platform::Time::realtimeSinceStartupAsDouble() - realStart >= static_cast<double>(kSkidSpanTimeout))
      co_return;
    co_await probe.waitFixed;
  }
}

}  // namespace

VEXA_ReplayProbe::T12Verdict VEXA_ReplayProbe::JudgeSkidmarks(const SkidmarkRun& run) {
  T12Verdict v;
  // A count of 0 during a replay means something only if the same span laid marks live, hence the
  // two live counts. Run B must also have started at a level above 0, or it would just repeat run
  // A.
  v.pass = run.liveMarksA > 0 && run.liveMarksB > 0 && run.resultA == VEXA_ReplayStartResult::Started &&
           run.marksA == 0 && run.restoredA && run.hasLod && run.lodLevelB > 0 &&
           run.resultB == VEXA_ReplayStartResult::Started && run.marksB == 0 && run.restoredB;
  v.detail = ProbeText(
      "replay A: live drive added ", run.liveMarksA, " skidmark sections (must be > 0), LOD level ", run.lodLevelA,
      " at start, result=", VEXA_ReplayStartResultName(run.resultA), ", marks added during the replay=", run.marksA,
      " (must be 0), drawSkid pre=", Flags(run.preA), " restored=", run.restoredA,
      " | replay B: live drive added ", run.liveMarksB, " (must be > 0), LOD level ", run.lodLevelB,
      " at start (must be >= 1), result=", VEXA_ReplayStartResultName(run.resultB),
      ", marks added during the replay=", run.marksB, " (must be 0), drawSkid pre=",
      run.preB ? Flags(*run.preB) : std::string("n/a"), " restored=", run.restoredB,
      " | diagnostic, not gated: drawSkid all on again once the probe's LOD force is cleared=", run.drawSkidBackOn,
      " (VEXA_Lod caches level 0 from the replay's forced level, so it sees no transition back to 0) | frames A ",
      run.startA, "..", run.endA, " B ", run.startB, "..", run.endB);
  return v;
}

// Writes the saved switches back to the wheels that still exist and then empties both lists, so a
// second call, or one made before anything was saved, does nothing.
void VEXA_ReplayProbe::GiveBackSkidSwitches() {
  // Pairs are matched by index, so the shorter list sets the limit.
  const std::size_t count = std::min(skidLiveWheels.size(), skidLiveDrawSkid.size());
  for (std::size_t i = 0; i < count; ++i)
    if (VEXA_WheelCollider* wheel = skidLiveWheels[i].get()) wheel->drawSkid = skidLiveDrawSkid[i];
  skidLiveWheels.clear();
  skidLiveDrawSkid.clear();
}

// Replays the frames from the first index to the second and passes the number of marks added to
// the callback, since the coroutine itself returns no value. The replay must already be running.
platform::Coroutine VEXA_ReplayProbe::ReplaySpanCountingMarks(std::int64_t from, std::int64_t to,
                                                              std::function<void(std::int64_t)> report) {
  VEXA_ReplayDirector* d = director.get();
  const VEXA_ReplayPlayback* playback = d != nullptr ? d->Playback() : nullptr;
  // With a step of 0.02 s and a window starting at frame 100, a span from frame 400 seeks to 6 s;
  // a span that begins before the window is clamped to its start.
  if (d != nullptr && playback != nullptr && d->Buffer() != nullptr)
    d->Seek(std::max(0.0f, d->Buffer()->StepSeconds * static_cast<float>(from - playback->WindowStart())));
  // Counted after the seek and before the first awaited step, so the difference covers the
  // replayed steps alone.
  const std::int64_t before = CountSkidmarks();
  co_await RunReplaySteps(SkidSampleSpan(*this, to, platform::Time::realtimeSinceStartupAsDouble()), kSkidGate,
                          "the skidmark replay physics step", kSkidSpanTimeout);
  // Two further steps let marks from the end of the span reach the count.
  for (int i = 0; i < 2; ++i) co_await WaitForReplayStep(kSkidGate, "the final skidmark physics steps");
  report(CountSkidmarks() - before);
}

platform::Coroutine VEXA_ReplayProbe::RunSkidmarkGate() {
  VEXA_CarController* vehicle = car.get();
  const std::vector<platform::Ref<VEXA_WheelCollider>> wheels =
      vehicle != nullptr ? vehicle->AllWheelColliders() : std::vector<platform::Ref<VEXA_WheelCollider>>{};
  const platform::Ref<VEXA_Lod> lod = vehicle != nullptr ? vehicle->GetComponentInChildren<VEXA_Lod>(true) : nullptr;
  // A negative mark count means that the counter could not be read, and the differences below
  // would then be meaningless.
  if (!director || VEXA_ReplayDirector::IsActive() || wheels.empty() || CountSkidmarks() < 0) {
    Check(kSkidGate, false, "no director, a replay still active, no wheels, or VEXA_Skidmarks.numMarks not found",
          kSkidWhatFails);
    co_return;
  }
  // Both drives move the car, so its pose is kept to start run B from the same place and to put
  // the car back at the end.
  const platform::Vector3 homePosition = vehicle->Rigid()->position();
  const platform::Quaternion homeRotation = vehicle->Rigid()->rotation();
  SkidmarkRun run;
  run.hasLod = static_cast<bool>(lod);
  // Named callbacks over the gate's own record: the replays are awaited
  // nested in this routine, so they never report after it has ended.
  SkidmarkRun* record = &run;
  const std::function<void(std::int64_t)> reportA = [record](std::int64_t n) { record->marksA = n; };
  const std::function<void(std::int64_t)> reportB = [record](std::int64_t n) { record->marksB = n; };

  co_await SkidDrive();
  run.liveMarksA = skidDriveMarks;
  run.startA = skidDriveStart;
  run.endA = skidDriveEnd;
  run.lodLevelA = lod ? lod->currentLODLevel : -1;
  // The switches must be copied before StartReplay, because the replay turns them off. The copy
  // serves as run A's expected result and as the live state written back at the end.
  run.preA = CopyDrawSkid(wheels);
  skidLiveWheels = wheels;
  skidLiveDrawSkid = run.preA;
  VEXA_ReplayDirector* d = director.get();
  run.resultA = d != nullptr ? d->StartReplay() : VEXA_ReplayStartResult::NoDirector;
  if (run.resultA == VEXA_ReplayStartResult::Started) {
    co_await ReplaySpanCountingMarks(run.startA, run.endA, reportA);
    if (VEXA_ReplayDirector* now = director.get()) now->StopReplay();
    // Read straight after the exit with no frame in between, so the comparison shows what
    // StopReplay itself restored.
    const std::vector<bool> after = CopyDrawSkid(wheels);
    run.restoredA = SameFlags(&run.preA, &after);
  }

  PlaceBody(car.get(), homePosition, homeRotation);
  co_await SkidDrive();
  run.liveMarksB = skidDriveMarks;
  run.startB = skidDriveStart;
  run.endB = skidDriveEnd;
  if (VEXA_Lod* forced = lod.get()) {
    forced->forceToLatestLevel = true;
    // Remembers which component is being forced for as long as the flag is set; it is reset below
    // once the flag has been cleared.
    skidLodForced = lod;
    // The component changes level in its per-frame update, so two frames pass before the level and
    // the switches are read.
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};
    run.lodLevelB = lod ? lod->currentLODLevel : -1;
    // A reduced level may have changed the switches already, so run B is judged against this copy
    // and not against the one from run A.
    run.preB = CopyDrawSkid(wheels);
    d = director.get();
    run.resultB = d != nullptr ? d->StartReplay() : VEXA_ReplayStartResult::NoDirector;
    if (run.resultB == VEXA_ReplayStartResult::Started) {
      co_await ReplaySpanCountingMarks(run.startB, run.endB, reportB);
      if (VEXA_ReplayDirector* now = director.get()) now->StopReplay();
      const std::vector<bool> after = CopyDrawSkid(wheels);
      run.restoredB = SameFlags(&*run.preB, &after);
    }
    // Cleared whether or not the replay started, so the car does not stay at a forced level.
    if (VEXA_Lod* still = lod.get()) still->forceToLatestLevel = false;
    skidLodForced = nullptr;
    // Gives the component two frames to react to the cleared force before the switches are looked
    // at.
    co_await platform::NextFrame{};
    co_await platform::NextFrame{};
  }
  // The entry check has ruled out an empty wheel list, so this cannot be true by default; a wheel
  // that is gone counts as off.
  run.drawSkidBackOn = std::all_of(wheels.begin(), wheels.end(), [](const platform::Ref<VEXA_WheelCollider>& w) {
    return w && w->drawSkid;
  });
  // Has to follow the two frames above, since a level change in them could overwrite the switches
  // again.
  GiveBackSkidSwitches();
  // Returns the car to its starting pose and keeps it under the probe's control for a second
  // before control is released.
  PlaceBody(car.get(), homePosition, homeRotation);
  AcquireDriveControl();
  co_await WaitGameSeconds(1.0f, true);
  ReleaseControl();

  const T12Verdict verdict = JudgeSkidmarks(run);
  Check(kSkidGate, verdict.pass, verdict.detail, kSkidWhatFails);
}

}  // namespace QuorvaneGames
