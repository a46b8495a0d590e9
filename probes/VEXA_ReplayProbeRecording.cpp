// The replay probe's recording section, run first in the full run while the
// director records live play: frames accumulate and the player has a slot;
// a scratch recorder's steps and refreshes allocate nothing on the main
// thread; a car registered as player under a one-slot director is recorded.
// Each gate undoes what it staged in a scope guard, so a gate that is
// disposed or thrown through leaves nothing behind.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "vexa/core/VEXA.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

namespace {

// Proves on a running scene that recording fills its buffer, costs no heap memory per step and
// keeps the player in a slot. RunRecordingGates is the entry: it lets frames gather, judges the
// live director, then awaits the allocation gate and the one-slot gate in turn, so their staged
// objects do not overlap. Both gates keep what they stage in probe members, which lets the undo
// methods find it from a guard, from a direct call or from the final restore. Pointers to cars and
// directors are fetched again after long waits, because the objects can be destroyed meanwhile.
constexpr const char* kRecordingAdvancesGate = "replay-recording-advances";
constexpr const char* kRecordAllocGate = "replay-record-alloc-free";
constexpr const char* kPlayerRecordedGate = "replay-player-always-recorded";
constexpr const char* kRecordingPropStepsPhrase = "the allocation prop physics steps";
// The warm-up ends at whichever limit comes first. At a time scale of 0.1, 2 game seconds would
// need 20 real ones, so the real limit stops it at 15 with about 1.5 game seconds recorded.
constexpr double kRecordingWarmupGameSeconds = 2.0;
constexpr double kRecordingWarmupRealSeconds = 15.0;
constexpr double kRecordingDriveSeconds = 1.0;
constexpr double kRecordingDriveRealSeconds = 10.0;
constexpr int kRecordingScratchFrames = 64;
constexpr int kRecordingScratchEvents = 64;
constexpr int kRecordingWarmupSteps = 8;
constexpr int kRecordingWarmupPasses = 2;
constexpr float kRecordingMinBytesPerObject = 8.0f;

constexpr const char* kRecordingAdvancesWhatFails =
    "The director did not create its buffer when it woke, its per-physics-step pass did not open and early-sample a "
    "frame while recording, or the participant refresh never slotted the player vehicle (wrong scene-manager list, "
    "reference point or recordability test).";
constexpr const char* kRecordAllocWhatFails =
    "The recording path allocates on the heap, even once per N steps or as a single list growth (an iteration that "
    "allocates, a component lookup per step, a closure or text concatenation in the frame opening or the early or "
    "late sampling, or a physics query or parent-component lookup that allocates in the participant or prop "
    "refresh); or the positive control was not detected (the counter is dead), or the prop cube was never listed or "
    "sampled (the prop branch was not exercised).";
constexpr const char* kPlayerRecordedWhatFails =
    "RefreshParticipants never evicts a slotted car for the active player vehicle: with every slot held by cars "
    "still inside the hysteresis rank (maxVehicles + 4), a newly registered player (car-selection switch, or a "
    "player spawned after the first refresh ranked by the camera) is never recorded. Also fails if VEXA.SpawnVEXO "
    "does not make the new car the player.";

// Runs the probe member it names when the routine that holds it ends,
// finished, disposed or thrown through.
struct RecordingScopeGuard {
  // Held as a raw pointer, so the probe must outlive the coroutine that holds the guard. The
  // member order matters too: the gates fill both fields by position.
  VEXA_ReplayProbe* probe;
  void (VEXA_ReplayProbe::*undo)();
  // The gates also call the same undo by hand before they report, so on a normal end it runs
  // twice. An undo used here must therefore do nothing on a second call, and must not throw out of
  // a destructor.
  ~RecordingScopeGuard() { (probe->*undo)(); }
};

double RecordingRealNow() { return platform::Time::realtimeSinceStartupAsDouble(); }

// The reading covers the frame before the current one, so callers do their work, wait one frame
// and then read. The signed type lets a reading below the floor give a negative difference instead
// of wrapping round.
std::int64_t RecordingLastFrameBytes() {
  return static_cast<std::int64_t>(platform::AllocationCounter::LastFrameBytes());
}

// "<over> B over floor min, <per> B/<unit>, zero=<bool>" for one amplified measurement.
std::string RecordingOverFloor(std::int64_t minimum, std::int64_t floor, int work, const char* unit, bool zero) {
  // With a minimum of 1840 B, a floor of 1200 B and 64 steps of work, this reports 640 B over the
  // floor and 10.000 B/step.
  const std::int64_t over = minimum - floor;
  return std::to_string(minimum) + " B (" + std::to_string(over) + " B over floor min, " +
         platform::Format(static_cast<double>(over) / static_cast<double>(work), "F3") + " B/" + unit +
         ", zero=" + platform::FormatBool(zero) + ")";
}

// The two physics steps that let the prop cube's body settle and be seen.
platform::Coroutine RecordingPropSteps(VEXA_ReplayProbe& probe) {
  // Both waits carry the allocation gate's name, which is the key that gate looks up in
  // waitTimeouts afterwards.
  for (int step = 0; step < 2; ++step)
    co_await probe.WaitForReplayStep(kRecordAllocGate, kRecordingPropStepsPhrase);
}

}  // namespace

platform::Coroutine VEXA_ReplayProbe::RunRecordingGates() {
  const double startGame = platform::Time::timeAsDouble();
  const double startReal = RecordingRealNow();
  while (platform::Time::timeAsDouble() - startGame < kRecordingWarmupGameSeconds &&
         RecordingRealNow() - startReal < kRecordingWarmupRealSeconds)
    co_await platform::NextFrame{};

  // Each link may be missing, and the reported number then becomes -1. That fails the check and
  // still tells a missing buffer apart from an empty one, which reads 0.
  const VEXA_ReplayDirector* d = director.get();
  const VEXA_ReplayBuffer* buffer = d != nullptr ? d->Buffer() : nullptr;
  const VEXA_ReplayCapture* capture = d != nullptr ? d->Capture() : nullptr;
  const int count = buffer != nullptr ? buffer->Count() : -1;
  const int slot = capture != nullptr ? capture->SlotOf(car.get()) : -1;
  // A value below 2.00 in the report means the real-time limit ended the warm-up, so a low frame
  // count may come from a slow or stopped game clock.
  const double waited = platform::Time::timeAsDouble() - startGame;
  Check(kRecordingAdvancesGate, count >= RECORDING_MIN_FRAMES && slot >= 0,
        "buffer.Count=" + std::to_string(count) + " (need >= " + std::to_string(RECORDING_MIN_FRAMES) +
            ") playerSlot=" + std::to_string(slot) + " gameSeconds=" + platform::Format(waited, "F2") +
            " provisioned=" + platform::FormatBool(directorProvisionedByUs),
        kRecordingAdvancesWhatFails);

  // Both gates run even when the check above failed, since each does its own null tests. The
  // memory metrics come last, after the gates have undone their staging.
  co_await RunAllocGate();
  co_await RunPlayerAlwaysRecorded();
  RecordMemoryMetrics();
}

// Runs after early exits as well as complete runs, so each item may be absent: the handles are
// tested or simply reset, and the cube is destroyed only if it still exists.
void VEXA_ReplayProbe::EndAllocScenario() {
  // The per-frame counter is read only while the gate runs: nothing of it to end.
  if (scratchCapture != nullptr) scratchCapture->Dispose();
  // The capture goes before the buffer because it was built on a raw pointer to it; the other
  // order would leave it pointing at freed memory.
  scratchCapture.reset();
  scratchBuffer.reset();
  for (std::unique_ptr<ControlSinkObject>& slot : controlSink) slot.reset();
  if (platform::GameObject* cube = propCube.get()) platform::Destroy(cube);
  propCube = nullptr;
}

// Makes small allocations visible by repeating the work many times inside one frame and comparing
// that frame's bytes with quiet frames. Unrelated activity can only add bytes, so the minimum over
// several repeats is the fairest reading, while an allocation in every step still shows up in
// every repeat.
platform::Coroutine VEXA_ReplayProbe::RunAllocGate() {
  VEXA_ReplayDirector* d = director.get();
  if (d == nullptr || d->Buffer() == nullptr) {
    Check(kRecordAllocGate, false, "no director / buffer", kRecordAllocWhatFails);
    co_return;
  }

  // Must come before driveInputs is dereferenced. The guard below does not give the control back,
  // so each later return calls ReleaseControl itself, and RestoreAll does so for a gate that is
  // cut short.
  AcquireDriveControl();
  VEXA_Inputs& drive = *driveInputs;
  drive.throttleInput = 0.35f;
  drive.steerInput = 0.15f;
  drive.brakeInput = 0.0f;
  drive.handbrakeInput = 0.0f;
  const double driveGame = platform::Time::timeAsDouble();
  const double driveReal = RecordingRealNow();
  for (;;) {
    if (controlHandle) controlHandle->Set(driveInputs);
    // The car drives for one game second so that the recorder samples a moving vehicle; ten real
    // seconds bound the loop if game time lags.
    if (platform::Time::timeAsDouble() - driveGame >= kRecordingDriveSeconds ||
        RecordingRealNow() - driveReal >= kRecordingDriveRealSeconds)
      break;
    co_await platform::NextFrame{};
  }

  // From here on the clean-up runs however the gate ends.
  const RecordingScopeGuard cleanUp{this, &VEXA_ReplayProbe::EndAllocScenario};
  const VEXA_CarController* vehicle = car.get();
  platform::GameObject* cube = platform::GameObject::CreatePrimitive(platform::PrimitiveType::Cube);
  cube->SetName(PropCubeName);
  // The negative factor on the right vector puts the cube 8 units to the car's left, raised by
  // 0.6, away from the driving car's body.
  if (vehicle != nullptr)
    cube->transform().SetPosition(vehicle->transform().position() + vehicle->transform().right() * -8.0f +
                                  platform::Vector3::up() * 0.6f);
  // The capture lists props by their rigidbody, and the search further down compares against this
  // one, so a bare cube could not be found.
  cube->AddComponent<platform::Rigidbody>();
  // Stored before the first wait, because the clean-up finds the cube only through this member if
  // the coroutine is dropped there.
  propCube = cube;

  // Under the watchdog: a clock that stops after a plain physics-step wait
  // was chosen still ends the gate through its time-out.
  co_await RunReplaySteps(RecordingPropSteps(*this), kRecordAllocGate, kRecordingPropStepsPhrase,
                          2.0f * REPLAY_STEP_TIMEOUT);
  if (waitTimeouts.contains(kRecordAllocGate)) {
    StopLeftoverReplay();
    ReleaseControl();
    co_return;  // the time-out is the gate's failed result; the guard destroys the cube
  }

  d = director.get();
  const VEXA_ReplayBuffer* live = d != nullptr ? d->Buffer() : nullptr;
  if (live == nullptr) {
    ReleaseControl();
    Check(kRecordAllocGate, false, "no director / buffer", kRecordAllocWhatFails);
    co_return;
  }
  // Vehicle, wheel and prop limits are copied from the live buffer, so a scratch step handles the
  // same layout as a live one. Only the frame and event capacities are fixed, at 64 each.
  scratchBuffer = std::make_unique<VEXA_ReplayBuffer>(kRecordingScratchFrames, live->MaxVehicles(),
                                                      live->MaxWheelsPerVehicle(), live->MaxProps(),
                                                      kRecordingScratchEvents, platform::Time::fixedDeltaTime());
  scratchCapture = std::make_unique<VEXA_ReplayCapture>(d, scratchBuffer.get());
  // Participants and props are listed before any sampling, otherwise the warm-up steps would have
  // nothing to record.
  scratchCapture->RefreshParticipants();
  scratchCapture->RefreshProps();
  // First-use growth of lists happens in these passes, before the baseline, and so is not charged
  // to the measured frames. They also write the frames that the prop check reads.
  RunSampleSteps(kRecordingWarmupSteps);
  RunRefreshPasses(kRecordingWarmupPasses);

  const int scratchSlot = scratchCapture->SlotOf(car.get());
  const platform::Rigidbody* cubeBody = cube->GetComponent<platform::Rigidbody>();
  int propIndex = -1;
  const auto& props = scratchCapture->Props();
  for (std::size_t i = 0; i < props.size(); ++i)
    if (cubeBody != nullptr && props[i].get() == cubeBody) propIndex = static_cast<int>(i);
  bool propSampled = false;
  if (propIndex >= 0) {
    std::int64_t frame = scratchBuffer->NewestFrame();
    // If the newest frame is 7 the check looks at 6, and if it is 6 it stays there. Contains is
    // asked first because the step back may land on a frame the buffer does not hold.
    if (frame % 2 != 0) frame -= 1;  // props are sampled on even frames
    propSampled = scratchBuffer->Contains(frame) && scratchBuffer->Prop(frame, propIndex).present != 0;
  }

  // Without the counter, zero bytes would mean nothing, so the gate fails with its own message
  // instead of passing unmeasured.
  if (!platform::AllocationCounter::FrameCounterAvailable()) {
    ReleaseControl();
    EndAllocScenario();
    Check(kRecordAllocGate, false,
          "the per-frame allocation counter is not available in this runtime; the recording path was not measured",
          kRecordAllocWhatFails);
    co_return;
  }

  // Three idle frames push the allocations of the set-up above out of the last-frame reading
  // before the baseline starts.
  for (int i = 0; i < 3; ++i) co_await platform::NextFrame{};
  // Starting at the largest value lets the first reading replace it. The floor is the reference
  // for every verdict; baselineMax only shows in the report how noisy the quiet frames were.
  std::int64_t floor = std::numeric_limits<std::int64_t>::max(), baselineMax = 0;
  for (int i = 0; i < ALLOC_BASELINE_FRAMES; ++i) {
    co_await platform::NextFrame{};
    const std::int64_t bytes = RecordingLastFrameBytes();
    baselineFrames[static_cast<std::size_t>(i)] = bytes;
    floor = std::min(floor, bytes);
    baselineMax = std::max(baselineMax, bytes);
  }

  // Each amplified measurement: the work in one frame, read in the next; the minimum counts.
  std::int64_t controlMin = std::numeric_limits<std::int64_t>::max();
  std::int64_t recordingMin = controlMin, refreshMin = controlMin;
  // The control allocates on purpose, to show that the counter reacts. It runs under the same
  // one-frame rhythm as the real measurements, so its result vouches for theirs.
  for (int r = 0; r < ALLOC_REPEATS; ++r) {
    RunPositiveControl();
    co_await platform::NextFrame{};
    controlMin = std::min(controlMin, RecordingLastFrameBytes());
  }
  // Exactly one wait separates work and reading; a second one would read a quiet frame and hide
  // any allocation.
  for (int r = 0; r < ALLOC_REPEATS; ++r) {
    RunSampleSteps(ALLOC_SAMPLE_STEPS);
    co_await platform::NextFrame{};
    recordingMin = std::min(recordingMin, RecordingLastFrameBytes());
  }
  for (int r = 0; r < ALLOC_REPEATS; ++r) {
    RunRefreshPasses(ALLOC_REFRESH_PASSES);
    co_await platform::NextFrame{};
    refreshMin = std::min(refreshMin, RecordingLastFrameBytes());
  }

  // Speed is taken before the control is released. The factor turns m/s into km/h: 5 m/s reads
  // 18.0.
  VEXA_CarController* measured = car.get();
  const platform::Rigidbody* body = measured != nullptr ? measured->Rigid().get() : nullptr;
  const float speedKmh = body != nullptr ? body->velocity().magnitude() * 3.6f : 0.0f;
  ReleaseControl();
  EndAllocScenario();

  // The tolerance applies to the whole batch, not to one step, so a small allocation in each step
  // is multiplied by ALLOC_SAMPLE_STEPS before it is compared.
  const bool recordingZero = recordingMin <= floor + ALLOC_TOLERANCE_BYTES;
  const bool refreshZero = refreshMin <= floor + ALLOC_TOLERANCE_BYTES;
  // If the control frame lies 24 B per object above the floor, this is 24.0 and passes the limit
  // of 8. A counter that does not react gives about 0 and fails the gate.
  const double perObject =
      static_cast<double>(controlMin - floor) / static_cast<double>(ALLOC_CONTROL_OBJECTS);
  const bool instrumentAlive = perObject >= static_cast<double>(kRecordingMinBytesPerObject);
  // Zero bytes alone are not enough: a recorder without the player or the prop would also allocate
  // nothing, so both must have been listed and the prop sampled.
  const bool pass = recordingZero && refreshZero && instrumentAlive && scratchSlot >= 0 && propIndex >= 0 &&
                    propSampled;
  const std::string detail =
      "baselineFrame=" + std::to_string(floor) + ".." + std::to_string(baselineMax) + " B; control(" +
      std::to_string(ALLOC_CONTROL_OBJECTS) + " objects)=" + std::to_string(controlMin) + " B -> " +
      platform::Format(perObject, "F1") + " B/object (instrumentAlive=" + platform::FormatBool(instrumentAlive) +
      "); recording(" + std::to_string(ALLOC_SAMPLE_STEPS) +
      " BeginFrame+SampleEarly+SampleLate)=" + RecordingOverFloor(recordingMin, floor, ALLOC_SAMPLE_STEPS, "step",
                                                                  recordingZero) +
      "; refresh(" + std::to_string(ALLOC_REFRESH_PASSES) + " RefreshParticipants+RefreshProps)=" +
      RecordingOverFloor(refreshMin, floor, ALLOC_REFRESH_PASSES, "pass", refreshZero) +
      "; rule: min(amplified) <= min(quiet) + " + std::to_string(ALLOC_TOLERANCE_BYTES) +
      " B; playerScratchSlot=" + std::to_string(scratchSlot) + " propIndex=" + std::to_string(propIndex) +
      " propSampled=" + platform::FormatBool(propSampled) + " speed=" + platform::Format(speedKmh, "F1") + "km/h";
  Check(kRecordAllocGate, pass, detail, kRecordAllocWhatFails);
}

// The first car has to fill the only slot before a second car becomes the player, so the newcomer
// can be recorded only by displacing it.
platform::Coroutine VEXA_ReplayProbe::RunPlayerAlwaysRecorded() {
  const RecordingScopeGuard undo{this, &VEXA_ReplayProbe::UndoPlayerSection};
  const VEXA_CarController* vehicleTemplate = PrototypeTemplate();
  const std::string templateName = vehicleTemplate != nullptr ? vehicleTemplate->gameObject().name() : "none";

  platform::GameObject* holder = platform::GameObject::Create(SingleSlotDirectorName);
  // The holder is inactive while the component is added and configured, so the director wakes with
  // one slot already set rather than with its default size.
  holder->SetActive(false);
  VEXA_ReplayDirector* single = holder->AddComponent<VEXA_ReplayDirector>();
  single->maxVehicles = 1;
  single->recordProps = false;
  singleSlotDirector = single;
  holder->SetActive(true);

  // Looks the director up through the member on each call, since it may vanish between frames. A
  // missing director, capture or car counts as having no slot.
  const auto slotIn = [this](const VEXA_CarController* vehicle) {
    const VEXA_ReplayDirector* second = singleSlotDirector.get();
    const VEXA_ReplayCapture* capture = second != nullptr ? second->Capture() : nullptr;
    return capture != nullptr && vehicle != nullptr ? capture->SlotOf(vehicle) : -1;
  };

  double start = RecordingRealNow();
  while (slotIn(car.get()) < 0 && RecordingRealNow() - start < static_cast<double>(PLAYER_SLOT_TIMEOUT))
    co_await platform::NextFrame{};
  // Part of the verdict, because with the slot still empty the new car would just fill it and
  // nothing would be learnt about eviction.
  const bool originalSlotted = slotIn(car.get()) >= 0;

  VEXA_CarController* vehicle = car.get();
  if (vehicleTemplate != nullptr && vehicle != nullptr) {
    const platform::Vector3 at = vehicle->transform().position() + vehicle->transform().right() * 6.0f +
                                 platform::Vector3::up() * 0.5f;
    // Kept in a member at once, so that the undo can make the original car the player again and
    // destroy this one.
    spawnedPlayer = VEXA::SpawnVEXO(vehicleTemplate, at, vehicle->transform().rotation(), true, true, true);
  }
  const VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  const bool newIsPlayer = spawnedPlayer && manager != nullptr && manager->activePlayerVehicle == spawnedPlayer;

  // The clock restarts, so the new car gets the full limit however long the first wait took. If
  // nothing was spawned the loop is skipped and the slot reads -1.
  start = RecordingRealNow();
  while (spawnedPlayer && slotIn(spawnedPlayer.get()) < 0 &&
         RecordingRealNow() - start < static_cast<double>(PLAYER_SLOT_TIMEOUT))
    co_await platform::NextFrame{};
  const double waited = RecordingRealNow() - start;
  const int newSlot = slotIn(spawnedPlayer.get());

  // The name is copied as text now, because the undo below destroys the spawned car and the
  // director.
  std::string slot0 = "none";
  if (const VEXA_ReplayDirector* second = singleSlotDirector.get())
    if (const VEXA_ReplayCapture* capture = second->Capture(); capture != nullptr && !capture->Slots().empty())
      if (const VEXA_CarController* first = capture->Slots().front().get()) slot0 = first->gameObject().name();

  // Undone before reporting, so the scene is already restored when Check runs; the guard's later
  // call finds the members cleared.
  UndoPlayerSection();
  Check(kPlayerRecordedGate, originalSlotted && newIsPlayer && newSlot >= 0,
        "maxVehicles=1 template=" + templateName + " originalSlotted=" + platform::FormatBool(originalSlotted) +
            " newIsPlayer=" + platform::FormatBool(newIsPlayer) + " newPlayerSlot=" + std::to_string(newSlot) +
            " waited=" + platform::Format(waited, "F2") + "s (limit " + platform::FormatFloat(PLAYER_SLOT_TIMEOUT) +
            "s) slot0=" + slot0,
        kPlayerRecordedWhatFails);
}

}  // namespace QuorvaneGames
