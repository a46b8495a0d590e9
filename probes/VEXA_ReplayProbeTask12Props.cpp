// Three gates of the replay probe's Task-12 section: a second car recorded
// for only part of the window is parked out of the way before its first
// frame and pinned to its recording after it, and its 40 m teleport restarts
// only its own slot; a free pillar is recorded at half rate, frozen and posed
// from the buffer during a replay and given back live; and a panel broken
// off a recorded car is listed as a prop while loose and dropped once a
// repair has put it back on its joint.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "vexa/core/VEXA.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/raycast_hit.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"

namespace QuorvaneGames {

namespace {

using platform::Vector3;

// Each gate coroutine sets up a live scene, reads the live state into a run record, and hands that
// record to a Judge function that computes the verdict and the report text without touching the
// scene. The small helpers turn a missing director, capture, body or playhead into -1, false or 0,
// so a gate can carry on to a failed check instead of dereferencing null. Frame numbers are
// absolute recording indices, and they become seek seconds by subtracting the window start and
// multiplying by the step length. Values that a replay changes are read before StartReplay, and
// the director is fetched again after waits because it may have gone by then. Parking and posing
// run a real replay; the purge gate watches the live prop list and starts none.
constexpr const char* kPropsParkingGate = "replay-parking-and-teleport";
constexpr const char* kPropsPosingGate = "replay-prop-posing";
constexpr const char* kPropsPurgeGate = "replay-prop-purge-after-repair";
constexpr float kPropsParkedHalfDepth = 5000.0f;  // m: half the depth playback parks absent cars at
constexpr float kPropsTeleport = 40.0f;           // m, beyond the capture's teleport distance
// Real-time limits, so a gate still ends when the awaited change never comes. The first bounds the
// wait for the pillar to be listed; the second applies separately to each of the purge gate's
// three waits, which can therefore take up to about 9 s together.
constexpr double kPropsListRealSeconds = 6.0, kPropsPurgeRealSeconds = 3.0;
constexpr float kPropsPartImpulse = 100000.0f;

constexpr const char* kPropsParkingWhatFails =
    "A slot absent for part of the window is not parked (it simulates freely, or hangs where it was), is not "
    "unparked at its first present frame (or comes back kinematic), or a teleported car cuts the WHOLE buffer (the "
    "player's window is truncated) instead of restarting only its own slot; or the parked car is not restored to "
    "its live state on exit.";
constexpr const char* kPropsPosingWhatFails =
    "Recorded props are not posed from the buffer each step (PoseProps skipped, wrong frame / slot, the "
    "interpolation between the half-rate samples reads the wrong neighbour), a prop is not frozen kinematic for the "
    "replay, or the exit does not put it back live.";
constexpr const char* kPropsPurgeWhatFails =
    "RefreshProps keeps a detachable part listed after VEXA.Repair() reattached it (the part is no longer Broken), "
    "so a replay would pose it kinematically as a loose prop while it hangs on its joint. Also fails when no demo "
    "car with detachable parts is available.";

// Gives -1 for a missing director, capture or car, so callers need one test, slot < 0, for all
// these cases.
int PropsSlotOf(const VEXA_ReplayDirector* d, const VEXA_CarController* vehicle) {
  return d != nullptr && vehicle != nullptr && d->Capture() != nullptr ? d->Capture()->SlotOf(vehicle) : -1;
}

std::int64_t PropsSlotFirst(const VEXA_ReplayDirector* d, int slot) {
  return d != nullptr && d->Capture() != nullptr && slot >= 0 ? d->Capture()->SlotFirstFrame(slot) : -1;
}

// Frame under the playhead, or -1 without a playback; callers test for a negative value before
// using it as a buffer index.
std::int64_t PropsPlayhead(const VEXA_ReplayDirector* d) {
  return d != nullptr && d->Playback() != nullptr ? d->Playback()->Frame() : -1;
}

// Kinematic and more than half the parking depth below `reference`.
bool PropsParked(VEXA_CarController* vehicle, float reference) {
  // With a reference height of 2 m the body must be kinematic and below -4998 m. Asking for both
  // keeps a car that merely fell, or one frozen in place, from counting as parked.
  const platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
  return body != nullptr && body->isKinematic() && body->position().y < reference - kPropsParkedHalfDepth;
}

// A missing car or body reads as not kinematic, so a false result alone does not show that the car
// is there.
bool PropsKinematic(VEXA_CarController* vehicle) {
  const platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
  return body != nullptr && body->isKinematic();
}

// Finds the body by identity in the capture's current prop list. A null body gives -1, the same
// answer as an unlisted one, which is why the purge verdict also asks for the part to be still
// active.
int PropsIndexOf(const VEXA_ReplayDirector* d, const platform::Rigidbody* body) {
  if (d == nullptr || d->Capture() == nullptr || body == nullptr) return -1;
  const auto& props = d->Capture()->Props();
  for (std::size_t i = 0; i < props.size(); ++i)
    if (props[i].get() == body) return static_cast<int>(i);
  return -1;
}

// Seconds into the running replay for `frame` (0 when before the window).
float PropsSeekSeconds(const VEXA_ReplayDirector* d, std::int64_t frame) {
  const VEXA_ReplayPlayback* playback = d != nullptr ? d->Playback() : nullptr;
  const VEXA_ReplayBuffer* buffer = d != nullptr ? d->Buffer() : nullptr;
  if (playback == nullptr || buffer == nullptr) return 0.0f;
  // With a step of 0.02 s and a window starting at frame 100, frame 150 gives 1.0 s; frame 90
  // would give -0.2 s and is clamped to 0.
  return std::max(0.0f, buffer->StepSeconds * static_cast<float>(frame - playback->WindowStart()));
}

// Angle in degrees between the body's own up axis and world up: 0 when standing, about 90 when
// lying on its side, -1 when there is no body.
float PropsTilt(const platform::Rigidbody* body) {
  return body != nullptr ? Vector3::Angle(body->rotation() * Vector3::up(), Vector3::up()) : -1.0f;
}

// Lets the rewind run until the playhead is at least five frames before the slot's restart. With a
// restart at frame 200 it ends at 195 or lower. It also ends when the replay or the rewinding
// stops, or after 5 s of real time, so the caller has to check where the playhead ended up.
platform::Coroutine PropsSampleRewind(VEXA_ReplayProbe& probe, std::int64_t otherFirstAfter, double realStart) {
  for (;;) {
    const VEXA_ReplayDirector* d = probe.director.get();
    if (!VEXA_ReplayDirector::IsActive() || d == nullptr || !d->IsRewinding() ||
        PropsPlayhead(d) <= otherFirstAfter - 5 || platform::Time::realtimeSinceStartupAsDouble() - realStart >= 5.0)
      co_return;
    co_await probe.waitFixed;
  }
}

// The prop replay's counters, shared by the gate and its sampler.
struct PropsPoseSampler {
  VEXA_ReplayProbe::PropPosingRun run;
  // Held as a Ref and fetched again on each step, since the body may be destroyed while the
  // sampler waits.
  platform::Ref<platform::Rigidbody> pillarBody;
  // Last frame recorded before the replay started; sampling ends two frames short of it.
  std::int64_t endFrame = 0;
  double realStart = 0.0;
};

// Compares the pillar with its recording after each physics step. The shared pointer is taken by
// value, so the counters live as long as either this coroutine or the gate still holds them.
platform::Coroutine PropsSamplePose(VEXA_ReplayProbe& probe, std::shared_ptr<PropsPoseSampler> s) {
  for (;;) {
    const VEXA_ReplayDirector* d = probe.director.get();
    if (!VEXA_ReplayDirector::IsActive() || d == nullptr || d->IsPaused() || PropsPlayhead(d) >= s->endFrame - 2 ||
        platform::Time::realtimeSinceStartupAsDouble() - s->realStart >= 20.0)
      co_return;
    co_await probe.waitFixed;
    // Counted before any of the skips below, so a step on which the body is missing or not
    // kinematic leaves kinematicSteps behind steps and fails the verdict.
    ++s->run.steps;
    const platform::Rigidbody* body = s->pillarBody.get();
    if (body != nullptr && body->isKinematic()) ++s->run.kinematicSteps;
    // The wait may have outlived the director read at the top of the loop, so it is read again
    // before its buffer is used.
    d = probe.director.get();
    VEXA_ReplayBuffer* buffer = d != nullptr ? d->Buffer() : nullptr;
    const std::int64_t frame = PropsPlayhead(d);
    // Props are sampled on even frames, so only those have a stored pose to compare with: frame
    // 120 is compared, while 121 would be an interpolation between 120 and 122. The Contains test
    // must come before the lookup below.
    if (body == nullptr || buffer == nullptr || frame < 0 || frame % 2 != 0 || !buffer->Contains(frame)) continue;
    const VEXA_ReplayPropFrame& recorded = buffer->Prop(frame, s->run.propIndex);
    if (recorded.present == 0) continue;
    // Counts the comparisons that were really made. Without it, a run in which each step was
    // skipped would keep a maximum error of 0 and look perfect.
    ++s->run.compared;
    // Worst error over the run in centimetres: 0.004 m off gives 0.4, within the verdict's limit
    // of 1.
    s->run.maxError = std::max(s->run.maxError, Vector3::Distance(body->position(), recorded.position) * 100.0f);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Parking and teleport

VEXA_ReplayProbe::T12Verdict VEXA_ReplayProbe::JudgeParking(const ParkingRun& run) {
  // The slot may restart on the teleport frame or up to three frames later. A teleport at 500
  // accepts a first frame of 500 to 503; an older value means that the slot was not restarted.
  const bool restart = run.teleportFrame <= run.otherFirstAfter && run.otherFirstAfter <= run.teleportFrame + 3;
  // Both conditions guard the rest of the buffer: the player's first frame must not have moved,
  // and the window must still reach back to the frame noted before the second car was spawned.
  const bool windowHeld = run.playerFirstAfter == run.playerFirstBefore && run.windowStart <= run.windowFloor;
  // Compared with the state read before the replay rather than with a fixed value, because the
  // exit has to return whatever the car had live.
  const bool exitHeld = run.kinematicAfter == run.liveKinematic;
  T12Verdict v;
  v.pass = restart && windowHeld && run.result == VEXA_ReplayStartResult::Started && run.presentAfter &&
           run.parkedAtStart && run.parkedBeforeTeleport && run.parkedByStepping && exitHeld;
  v.detail = ProbeText(
      "window starts at ", run.windowStart, " (player recording from ", run.playerFirstBefore, "->",
      run.playerFirstAfter, ", must not move; window must start <= ", run.windowFloor, ") | second car slot ",
      run.slot, ": first frame at spawn ", run.spawnFirst, ", teleported 40 m at ", run.teleportFrame,
      " -> slot first frame ", run.otherFirstAfter, " (per-slot restart=", restart, ") | at window start parked=",
      run.parkedAtStart, " (", platform::Format(run.parkedDepth, "F0"),
      " m under) | between spawn and teleport parked=", run.parkedBeforeTeleport,
      " | after the teleport present & pinned=", run.presentAfter, " (error ", platform::Format(run.pinError, "F3"),
      " cm, limit < 2) | rewound by stepping to frame ", run.rewoundFrame, " (before the restart) parked=",
      run.parkedByStepping, " | isKinematic live ", run.liveKinematic, " -> after exit ", run.kinematicAfter,
      " result=", VEXA_ReplayStartResultName(run.result));
  return v;
}

platform::Coroutine VEXA_ReplayProbe::RunParkingTeleportGate() {
  co_await WaitGameSeconds(1.5f, false);
  ParkingRun run;
  const VEXA_ReplayDirector* d = director.get();
  // Index of the next frame to be recorded, taken before the spawn, so the second car cannot have
  // any frame earlier than this one.
  run.windowFloor = d != nullptr && d->Buffer() != nullptr ? d->Buffer()->NextFrame() : -1;
  const platform::Ref<VEXA_CarController> other = SpawnT12Car(SecondCarTemplate(), {9.0f, 0.0f, 6.0f});
  co_await WaitSlotted(other, 1.5f, 8.0f);

  d = director.get();
  run.slot = PropsSlotOf(d, other.get());
  const int playerSlot = PropsSlotOf(d, car.get());
  if (!other || run.slot < 0 || playerSlot < 0) {
    Check(kPropsParkingGate, false,
          ProbeText("second car not slotted (spawned=", static_cast<bool>(other), " slot=", run.slot, ")"),
          kPropsParkingWhatFails);
    co_return;
  }
  // These first frames have to be read before the teleport, since the teleport is expected to
  // replace the second car's value and leave the player's alone.
  run.spawnFirst = PropsSlotFirst(d, run.slot);
  run.playerFirstBefore = PropsSlotFirst(d, playerSlot);
  // Read before the body is moved, so this is the earliest frame that can hold the new position.
  run.teleportFrame = d->Buffer() != nullptr ? d->Buffer()->NextFrame() : -1;
  VEXA_CarController* second = other.get();
  // The offset is along the player's right but starts from the second car's own position, so the
  // jump is 40 m whatever the distance between the cars. The height of this point later serves as
  // the reference for the parking depth.
  const Vector3 target = second->Rigid()->position() + car->transform().right() * kPropsTeleport;
  PlaceBody(second, target, second->Rigid()->rotation());
  AcquireDriveControl();
  // Records a stretch after the jump, so the later seek to ten frames past the restart has frames
  // to land on.
  co_await WaitGameSeconds(1.5f, true);
  ReleaseControl();

  VEXA_ReplayDirector* live = director.get();
  run.otherFirstAfter = PropsSlotFirst(live, run.slot);
  run.playerFirstAfter = PropsSlotFirst(live, playerSlot);
  // Must precede StartReplay, as playback itself changes the kinematic state of cars.
  run.liveKinematic = PropsKinematic(other.get());
  run.result = live != nullptr ? live->StartReplay() : VEXA_ReplayStartResult::NoDirector;
  const VEXA_ReplayPlayback* playback = live != nullptr ? live->Playback() : nullptr;
  run.windowStart = playback != nullptr ? playback->WindowStart() : -1;
  // When the replay did not start there is nothing to seek in; one physics step passes and the run
  // goes on to cleanup and a failed verdict.
  if (run.result != VEXA_ReplayStartResult::Started) {
    co_await waitFixed;
  } else {
    const float dt = live->Buffer()->StepSeconds;
    // The replay has to be running for the awaited steps to play it; the seek to 0 then puts the
    // playhead at the window start, before the second car existed.
    live->SetPaused(false);
    live->Seek(0.0f);
    co_await WaitForReplayStep(kPropsParkingGate, "the parking window-start physics step");
    run.parkedAtStart = PropsParked(other.get(), target.y);
    if (VEXA_CarController* parked = other.get(); parked != nullptr && parked->Rigid() != nullptr)
      run.parkedDepth = target.y - parked->Rigid()->position().y;

    // Aims midway between the spawn and the teleport. With the spawn at 300, the teleport at 400
    // and the window starting at 100, it seeks to frame 350, or 250 steps in. The car was really
    // driving around then, but the restart dropped that part of its recording, so it must be
    // parked here too.
    if (VEXA_ReplayDirector* now = director.get())
      now->Seek(std::max(0.0f, dt * static_cast<float>((run.teleportFrame + run.spawnFirst) / 2 - run.windowStart)));
    co_await WaitForReplayStep(kPropsParkingGate, "the pre-teleport parking physics step");
    run.parkedBeforeTeleport = PropsParked(other.get(), target.y);

    // Ten frames past the restart, where the slot has recorded frames again and the car must have
    // been brought back from its parking place.
    if (VEXA_ReplayDirector* now = director.get())
      now->Seek(std::max(0.0f, dt * static_cast<float>(run.otherFirstAfter - run.windowStart + 10)));
    for (int i = 0; i < 2; ++i) co_await WaitForReplayStep(kPropsParkingGate, "the post-teleport physics steps");

    VEXA_ReplayDirector* now = director.get();
    VEXA_ReplayBuffer* buffer = now != nullptr ? now->Buffer() : nullptr;
    const std::int64_t frame = PropsPlayhead(now);
    VEXA_CarController* pinned = other.get();
    // The car is compared with the frame after the playhead, whereas the pillar gate compares with
    // the playhead's own frame. Testing for frame + 1 keeps the lookup inside the buffer when the
    // playhead is on the last frame.
    if (buffer != nullptr && pinned != nullptr && pinned->Rigid() != nullptr && frame >= 0 &&
        buffer->Contains(frame + 1)) {
      const VEXA_ReplayVehicleFrame& recorded = buffer->Vehicle(frame + 1, run.slot);
      // The error is measured only if bit 0 of the recorded flags is set; otherwise pinError stays
      // as it was.
      if ((recorded.flags & 1u) != 0)
        run.pinError = Vector3::Distance(pinned->Rigid()->position(), recorded.position) * 100.0f;
    }
    // PropsKinematic is also false for a missing car, so the test for a non-negative error is
    // needed beside it to show that a comparison took place.
    run.presentAfter = !PropsKinematic(pinned) && run.pinError >= 0.0f && run.pinError < 2.0f;

    // The earlier parking checks arrived by seeking. This one crosses the slot's restart backwards
    // step by step, so parking has to happen during stepping as well.
    if (now != nullptr) now->SetRewinding(true);
    const double rewindStart = platform::Time::realtimeSinceStartupAsDouble();
    co_await RunReplaySteps(PropsSampleRewind(*this, run.otherFirstAfter, rewindStart), kPropsParkingGate,
                            "the parking rewind physics step", 5.0f);
    // One more step after the sampler has ended, so the car's pose is read after the playhead has
    // crossed the restart and been stepped again.
    co_await WaitForReplayStep(kPropsParkingGate, "the final parking rewind physics step");
    now = director.get();
    run.rewoundFrame = PropsPlayhead(now);
    run.parkedByStepping = PropsParked(other.get(), target.y);
    if (now != nullptr) {
      now->SetRewinding(false);
      now->StopReplay();
    }
    // Leaves a physics step between the exit and the reading of the restored state.
    co_await waitFixed;
  }

  // Has to be read before the car is destroyed on the next line.
  run.kinematicAfter = PropsKinematic(other.get());
  if (VEXA_CarController* spawned = other.get()) DestroyTracked(t12Spawned, &spawned->gameObject());
  const T12Verdict verdict = JudgeParking(run);
  Check(kPropsParkingGate, verdict.pass, verdict.detail, kPropsParkingWhatFails);
}

// ---------------------------------------------------------------------------
// Prop posing

VEXA_ReplayProbe::T12Verdict VEXA_ReplayProbe::JudgePropPosing(const PropPosingRun& run) {
  T12Verdict v;
  // The pillar must have fallen live, stand again just before the push in the replay, and lie
  // again at its end; a pillar left frozen in either pose fails one of the tilt limits. More than
  // ten comparisons are required so that the error limit rests on real samples.
  v.pass = run.result == VEXA_ReplayStartResult::Started && run.propIndex >= 0 && run.tiltLive > 60.0f &&
           run.tiltAtPush < 10.0f && run.tiltAtEnd > 60.0f && run.compared > 10 && run.maxError < 1.0f &&
           run.kinematicSteps == run.steps && run.dynamic && run.back < 0.05f;
  v.detail = ProbeText(
      "listed as prop ", run.propIndex, " | live: tilt ", platform::Format(run.tiltBefore, "F1"), "deg -> ",
      platform::Format(run.tiltLive, "F1"), "deg after the push (must fall, > 60) | replay: tilt before the push ",
      platform::Format(run.tiltAtPush, "F1"), "deg (must stand, < 10), at the end ",
      platform::Format(run.tiltAtEnd, "F1"), "deg (must lie, > 60); sampled-frame position error max ",
      platform::Format(run.maxError, "F3"), " cm over ", run.compared, " even frames (limit < 1 cm); kinematic on ",
      run.kinematicSteps, "/", run.steps, " steps (must be all) | after exit dynamic=", run.dynamic,
      " back where it lay within ", platform::Format(run.back, "F4"), " m (limit 0.05) result=",
      VEXA_ReplayStartResultName(run.result));
  return v;
}

platform::Coroutine VEXA_ReplayProbe::RunPropPosingGate() {
  co_await WaitGameSeconds(1.2f, false);
  VEXA_CarController* vehicle = car.get();
  if (vehicle == nullptr) co_return;
  const Vector3 ground =
      vehicle->transform().position() + vehicle->transform().forward() * 6.0f - vehicle->transform().right() * 4.0f;
  platform::RaycastHit hit;
  // The ray starts 20 m above the chosen point and is 60 m long, so it finds ground down to 40 m
  // below it. Triggers are ignored because the pillar cannot rest on them.
  const bool found = platform::Physics::Raycast(ground + Vector3::up() * 20.0f, Vector3::down(), hit, 60.0f,
                                                platform::Physics::kAllLayers,
                                                platform::QueryTriggerInteraction::Ignore);
  platform::GameObject* pillar = platform::GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
  pillar->SetName(T12PillarName);
  pillar->transform().SetLocalScale({0.4f, 2.0f, 0.4f});
  // The scaled cube is 2 m tall, so its centre belongs 1 m above the ground; the extra centimetre
  // keeps it from starting in contact. Ground at height 0 puts the centre at 1.01 and the
  // underside at 0.01. Without a hit, the ground is taken to be 0.5 m below the car's origin
  // height.
  pillar->transform().SetPosition(found ? hit.point + Vector3::up() * 1.01f
                                        : Vector3(ground.x, ground.y - 0.5f + 1.01f, ground.z));
  auto* pillarBody = pillar->AddComponent<platform::Rigidbody>();
  pillarBody->SetMass(40.0f);
  t12Spawned.emplace_back(pillar);
  // The pose was set through the transform, so it is pushed to the physics engine now instead of
  // waiting for a later sync.
  platform::Physics::SyncTransforms();

  auto s = std::make_shared<PropsPoseSampler>();
  // An alias into the shared sampler, so the gate and the sampling coroutine fill in the same
  // record.
  PropPosingRun& run = s->run;
  s->pillarBody = pillarBody;
  const double listStart = platform::Time::realtimeSinceStartupAsDouble();
  // Looks for the pillar before checking the clock and before waiting, so a prop that is already
  // listed costs no step. On a timeout the index stays -1, which skips the sampling and fails the
  // verdict.
  for (;;) {
    run.propIndex = PropsIndexOf(director.get(), s->pillarBody.get());
    if (run.propIndex >= 0 || platform::Time::realtimeSinceStartupAsDouble() - listStart >= kPropsListRealSeconds)
      break;
    co_await waitFixed;
  }
  co_await WaitGameSeconds(0.5f, false);

  VEXA_ReplayDirector* d = director.get();
  // The next frame to be recorded, hence the first that can show any effect of the push.
  const std::int64_t pushFrame = d != nullptr && d->Buffer() != nullptr ? d->Buffer()->NextFrame() : -1;
  run.tiltBefore = PropsTilt(s->pillarBody.get());
  // Pushes 0.9 m above the centre, close to the top at 1 m, so the pillar topples instead of just
  // sliding. An impulse of 250 on 40 kg amounts to a speed change of 6.25 m/s.
  if (platform::Rigidbody* body = s->pillarBody.get(); body != nullptr && car)
    body->AddForceAtPosition(car->transform().right() * 250.0f, body->position() + Vector3::up() * 0.9f,
                             platform::ForceMode::Impulse);
  co_await WaitGameSeconds(3.0f, false);

  d = director.get();
  s->endFrame = d != nullptr && d->Buffer() != nullptr ? d->Buffer()->NextFrame() - 1 : -1;
  run.tiltLive = PropsTilt(s->pillarBody.get());
  // Resting place after the fall, read before the replay moves the body; the exit must bring the
  // pillar back to within 5 cm of it.
  const Vector3 livePosition = s->pillarBody ? s->pillarBody->position() : Vector3::zero();
  run.result = d != nullptr ? d->StartReplay() : VEXA_ReplayStartResult::NoDirector;
  if (run.result == VEXA_ReplayStartResult::Started && run.propIndex >= 0) {
    // Four frames before the push, so the pillar should still be upright after the two steps
    // awaited next if each one advances the playhead by a frame.
    d->Seek(PropsSeekSeconds(d, pushFrame - 4));
    for (int i = 0; i < 2; ++i) co_await WaitForReplayStep(kPropsPosingGate, "the prop seek physics steps");
    run.tiltAtPush = PropsTilt(s->pillarBody.get());
    run.maxError = 0.0f;
    // The clock starts after the seek, so the sampler's 20 s cover the sampling alone.
    s->realStart = platform::Time::realtimeSinceStartupAsDouble();
    co_await RunReplaySteps(PropsSamplePose(*this, s), kPropsPosingGate, "the prop replay physics step", 20.0f);
    // Read while the replay still holds the pillar, because StopReplay gives it back its live
    // pose.
    run.tiltAtEnd = PropsTilt(s->pillarBody.get());
    if (VEXA_ReplayDirector* now = director.get()) now->StopReplay();
  }
  co_await WaitForReplayStep(kPropsPosingGate, "the prop restore physics step");

  const platform::Rigidbody* body = s->pillarBody.get();
  run.dynamic = body != nullptr && !body->isKinematic();
  run.back = body != nullptr ? Vector3::Distance(body->position(), livePosition) : -1.0f;
  // A missing body would leave -1, which passes a test for less than 0.05, so it is turned into a
  // distance that must fail.
  if (run.back < 0.0f) run.back = 1e9f;
  DestroyTracked(t12Spawned, pillar);
  const T12Verdict verdict = JudgePropPosing(run);
  Check(kPropsPosingGate, verdict.pass, verdict.detail, kPropsPosingWhatFails);
}

// ---------------------------------------------------------------------------
// Prop purge after a repair

VEXA_ReplayProbe::T12Verdict VEXA_ReplayProbe::JudgePropPurge(const PropPurgeRun& run) {
  T12Verdict v;
  // Being dropped proves something only if the part was broken and listed before, is back on its
  // joint, and is still active. A part that had disabled itself could have left the list for that
  // reason instead.
  v.pass = run.dropped && run.reattached && run.activeAtRepair && run.stillActive && run.listed && run.broken;
  v.detail = ProbeText("part ", run.part, " broken=", run.broken, " -> listed as a prop=", run.listed, " (",
                       platform::Format(run.brokenFor, "F2"), " s after breaking; it disables itself after ",
                       run.deactiveAfter, " s) | active at repair=", run.activeAtRepair,
                       " | VEXA.Repair -> reattached=", run.reattached, " -> dropped from the props=", run.dropped,
                       " after ", platform::Format(run.after, "F2"), " s (refresh every 1 s), still active then=",
                       run.stillActive, " (so it was dropped for being repaired, not for being disabled)");
  return v;
}

platform::Coroutine VEXA_ReplayProbe::RunPropPurgeGate() {
  const VEXA_CarController* partTemplate = FindDemoVehicle(PartCarTemplateName);
  if (partTemplate == nullptr) {
    Check(kPropsPurgeGate, false,
          "demo M3_E46 (a vehicle with detachable parts) is not available — Demo Content not installed",
          kPropsPurgeWhatFails);
    co_return;
  }
  const std::string templateName = partTemplate->gameObject().name();
  const platform::Ref<VEXA_CarController> spawned = SpawnT12Car(partTemplate, {9.0f, 0.0f, 0.0f});
  co_await WaitSlotted(spawned, 1.5f, 8.0f);
  // Held as a Ref because the part may vanish during the waits below; later uses test it again.
  const platform::Ref<VEXA_DetachablePart> part = FirstLoosePart(spawned.get());
  if (!part) {
    if (VEXA_CarController* other = spawned.get()) DestroyTracked(t12Spawned, &other->gameObject());
    Check(kPropsPurgeGate, false,
          "no enabled VEXA_DetachablePart with isDetachable and a Rigidbody on the template " + templateName,
          kPropsPurgeWhatFails);
    co_return;
  }

  PropPurgeRun run;
  run.part = part->gameObject().name();
  run.deactiveAfter = part->deactiveAfterSeconds;
  // The prop list is searched by body, so the body is kept from before the break and the same one
  // is looked up after the repair.
  const platform::Ref<platform::Rigidbody> partBody = part->Rigid();
  // Breaks the part through its own collision handler, without needing a real crash; the outcome
  // is read from the broken flag rather than assumed.
  part->OnCollision(kPropsPartImpulse);
  run.broken = part->broken;
  // The part was broken by a direct call, so the car's damage component is marked separately.
  if (VEXA_CarController* other = spawned.get())
    if (VEXA_Damage* damage = other->Damage().get()) damage->MarkDamaged();
  const double brokenAt = platform::Time::realtimeSinceStartupAsDouble();
  // The assignment inside the condition refreshes run.listed on each pass before the clock is
  // checked, so after a timeout it holds the last answer, false.
  while (!(run.listed = PropsIndexOf(director.get(), partBody.get()) >= 0) &&
         platform::Time::realtimeSinceStartupAsDouble() - brokenAt < kPropsPurgeRealSeconds)
    co_await platform::NextFrame{};

  run.brokenFor = static_cast<float>(platform::Time::realtimeSinceStartupAsDouble() - brokenAt);
  run.activeAtRepair = part && part->gameObject().activeInHierarchy();
  VEXA::Repair(spawned);
  const double repairedAt = platform::Time::realtimeSinceStartupAsDouble();
  // Waits for the broken flag to clear, in case the repair takes effect over later frames.
  while (part && part->broken && platform::Time::realtimeSinceStartupAsDouble() - repairedAt < kPropsPurgeRealSeconds)
    co_await platform::NextFrame{};
  run.reattached = part && !part->broken;
  // Timed from the reattachment and not from the repair call, so the reported delay covers just
  // the list's own refresh.
  const double dropStart = platform::Time::realtimeSinceStartupAsDouble();
  while (!(run.dropped = PropsIndexOf(director.get(), partBody.get()) < 0) &&
         platform::Time::realtimeSinceStartupAsDouble() - dropStart < kPropsPurgeRealSeconds)
    co_await platform::NextFrame{};
  run.after = static_cast<float>(platform::Time::realtimeSinceStartupAsDouble() - dropStart);
  run.stillActive = part && part->gameObject().activeInHierarchy();

  platform::GameObject* partObject = part ? &part->gameObject() : nullptr;
  VEXA_CarController* other = spawned.get();
  // Decided before anything is destroyed, while both transforms can still be read. A part under
  // the car goes with it; one that hangs elsewhere in the scene would stay behind, so it is
  // destroyed on its own.
  const bool outside =
      partObject != nullptr && (other == nullptr || !partObject->transform().IsChildOf(other->transform()));
  if (other != nullptr) DestroyTracked(t12Spawned, &other->gameObject());
  if (outside) platform::Destroy(partObject);
  const T12Verdict verdict = JudgePropPurge(run);
  Check(kPropsPurgeGate, verdict.pass, verdict.detail, kPropsPurgeWhatFails);
}

}  // namespace QuorvaneGames
