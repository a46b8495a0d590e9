// The replay probe's restart-window gate: the player car jumps 400 m up, the
// capture restarts its recording slot, and a replay started 2 s later must
// open its window no earlier than that restart, so that the player car is
// present on the window's first frame instead of parked far below the world.
// While the car is away its home pose is kept in probe fields, so a run cut
// short in between still brings it back (RestoreAll).

#include <cstdint>
#include <string>

#include "vexa/core/VEXA.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"

namespace QuorvaneGames {

namespace {

// Drives one before-and-after comparison of the player's recording slot around a long jump, then
// tests a replay against it. The slot's first frame is read before the jump and again after the
// recording wait, and the later value becomes the lower bound for the window start. The saved pose
// and restartCarAway tie the gate to BringCarBackFromRestart: whichever of the two moves the car
// home also clears the flag.
constexpr const char* kRestartWindowGate = "replay-window-floors-on-player-restart";
constexpr float kRestartWindowLift = 400.0f;         // m
constexpr float kRestartWindowRecordSeconds = 2.0f;  // s of game time
// Separates two distant readings: a car shown near its jump height lies some 400 m above home, a
// parked one about 10000 m below, so -1000 leaves wide room on both sides.
constexpr float kRestartWindowParkedDepth = -1000.0f;

constexpr const char* kRestartWindowWhatFails =
    "VEXA_ReplayPlayback.PrepareWindow floors the window on buffer-wide cuts only. The player's slot then restarts "
    "inside the window after a demo respawn or a teleport, IsPresent is false at the window start, Teleport() parks "
    "the car 10 km below the world and the replay opens on an empty scene with the camera on a buried car. Also "
    "fails if the floor is applied to EVERY slot instead of the player's (an AI car that joined a second ago would "
    "then truncate the whole window), or if StartReplay stops refreshing participants before it computes the "
    "window, which leaves a just-spawned car slotless and the floor blind to it.";

}  // namespace

platform::Coroutine VEXA_ReplayProbe::RunPlayerRestartWindowGate() {
  VEXA_ReplayDirector* d = director.get();
  VEXA_CarController* vehicle = car.get();
  platform::Rigidbody* body = vehicle != nullptr ? vehicle->Rigid().get() : nullptr;
  if (d == nullptr || VEXA_ReplayDirector::IsActive() || body == nullptr) {
    Check(kRestartWindowGate, false, "no director / car, or a replay is still active", kRestartWindowWhatFails);
    co_return;
  }
  const platform::Vector3 home = body->position();
  const platform::Quaternion homeRotation = body->rotation();
  const VEXA_ReplayCapture* capture = d->Capture();
  const int slotBefore = capture != nullptr ? capture->SlotOf(vehicle) : -1;
  // Without a slot this is -1, which is below any real frame number, so a car first slotted after
  // the jump still counts as restarted.
  const std::int64_t firstBefore = slotBefore >= 0 ? capture->SlotFirstFrame(slotBefore) : -1;

  // Pose and flag are set before the car moves, so there is no moment when it is away and the
  // restore does not know it.
  restartHomePosition = home;
  restartHomeRotation = homeRotation;
  restartCarAway = true;
  VEXA::Transport(car, home + platform::Vector3::up() * kRestartWindowLift, homeRotation, true);
  co_await WaitGameSeconds(kRestartWindowRecordSeconds, false);

  d = director.get();
  vehicle = car.get();
  // Leaves without a result and with restartCarAway still set, which is what lets the restore act.
  if (d == nullptr || vehicle == nullptr) co_return;  // the final restore brings the car home
  capture = d->Capture();
  const VEXA_ReplayBuffer* buffer = d->Buffer();
  const int slot = capture != nullptr ? capture->SlotOf(vehicle) : -1;
  const std::int64_t restartFrame = slot >= 0 ? capture->SlotFirstFrame(slot) : -1;
  const std::int64_t oldest = buffer != nullptr ? buffer->OldestFrame() : -1;
  // Proves the test can fail. With first frame 10 before, 600 after and the oldest frame at 0, a
  // window could wrongly open before 600. If the oldest frame were 600 too, any window would meet
  // the bound.
  const bool armed = slot >= 0 && oldest < restartFrame && firstBefore < restartFrame;

  const VEXA_ReplayStartResult result = d->StartReplay();
  const bool started = result == VEXA_ReplayStartResult::Started;
  std::int64_t windowStart = -1;
  bool present = false;
  float depth = 0.0f;
  bool notParked = false;
  if (started) {
    const VEXA_ReplayPlayback* playback = d->Playback();
    windowStart = playback != nullptr ? playback->WindowStart() : -1;
    present = playback != nullptr && slot >= 0 && playback->IsSlotPresent(slot, windowStart);
    // Read while the replay still poses the car, and measured from home height so that the terrain
    // level does not matter.
    if (const platform::Rigidbody* shown = vehicle->Rigid().get()) depth = shown->position().y - home.y;
    notParked = depth > kRestartWindowParkedDepth;
    d->StopReplay();
  }

  // One frame passes between stopping the replay and moving the car, so the jump home does not
  // share a frame with the stop.
  co_await platform::NextFrame{};
  if (car) VEXA::Transport(car, home, homeRotation, true);
  restartCarAway = false;
  co_await platform::NextFrame{};

  // A replay that did not start keeps windowStart at -1. With no slot restartFrame is -1 as well
  // and the bound would hold, but armed is then false and fails the gate.
  Check(kRestartWindowGate, armed && started && windowStart >= restartFrame && present && notParked,
        "ARMING: playerSlot=" + std::to_string(slot) + " restarted at frame " + std::to_string(restartFrame) +
            " (was " + std::to_string(firstBefore) + ", buffer oldest " + std::to_string(oldest) +
            ") armed=" + platform::FormatBool(armed) + " | result=" + VEXA_ReplayStartResultName(result) +
            " WindowStart=" + std::to_string(windowStart) + " (must be >= " + std::to_string(restartFrame) +
            ") | player slot present on the window's first frame=" + platform::FormatBool(present) +
            " | player y minus its pre-replay y at the window start=" + platform::Format(depth, "F2") +
            " m (parked would read about -10000)",
        kRestartWindowWhatFails);
}

// Called on every restore, so the flag decides whether there is anything to do. It is cleared even
// if the car is gone, and a second call moves nothing.
void VEXA_ReplayProbe::BringCarBackFromRestart() {
  if (!restartCarAway) return;
  restartCarAway = false;
  if (car) VEXA::Transport(car, restartHomePosition, restartHomeRotation, true);
}

}  // namespace QuorvaneGames
