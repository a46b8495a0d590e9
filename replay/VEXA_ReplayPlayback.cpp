/*
 * Drives live vehicles and props through a window of recorded frames, forwards or backwards.
 * PrepareWindow settles the window, caches the components of each slot and picks the damage
 * snapshots to start from; Begin restores that damage, lists the impacts and teleports to the
 * first frame. From then on EarlyStep advances, or HoldStep repeats, the current frame and writes
 * poses, inputs and drivetrain state, and LateStep adds turbo values, impacts and prop poses for
 * the frame they left. The steps share frame, framePos_ and holdFirst_ as the position in time,
 * and appliedThrough_ as the frame up to which a slot's damage is accounted for. SeekTo has to
 * bring the damage to the target before it teleports, and End releases the cached references.
 */
#include "vexa/replay/VEXA_ReplayPlayback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/platform/app/debug.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayWorldState.h"
#include "vexa/replay/VEXA_Replay_Internal.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using replay_detail::At;
using replay_detail::OneDecimal;

namespace {


constexpr const char* kNothingPlayable =
    "Nothing playable: the damage snapshot of the most recent impact was evicted, so the replay would have to start "
    "after the last recorded frame (raise Damage Snapshot Budget MB to keep more).";

}  // namespace

// The per-slot arrays get their size here from the buffer's vehicle limit, and the methods index
// them by slot without growing them. A null buffer gives zero slots, so the slot loops do nothing.
VEXA_ReplayPlayback::VEXA_ReplayPlayback(VEXA_ReplayDirector* director, VEXA_ReplayBuffer* buffer,
                                         VEXA_ReplayCapture* capture)
    : director_(director), buffer_(buffer), capture_(capture) {
  slotCount_ = buffer_ != nullptr ? buffer_->MaxVehicles() : 0;
  const std::size_t n = At(slotCount_);
  cars_.resize(n);
  rigids_.resize(n);
  inputs_.resize(n);
  gearboxes_.resize(n);
  engines_.resize(n);
  lights_.resize(n);
  slotInputs_.resize(n);
  // One input record per slot is made here and refilled on each applied frame, so stepping needs
  // no new one.
  for (auto& record : slotInputs_) record = std::make_shared<VEXA_Inputs>();
  wheels_.resize(n);
  slotStart_.assign(n, 0);
  slotFirst_.assign(n, -1);
  parked_.assign(n, 0);
  parkedWasKinematic_.assign(n, 0);
  lastPosition_.assign(n, platform::Vector3::zero());
  appliedThrough_.assign(n, -1);
  appliedImpacts_.assign(n, 0);
  baseSnapshotId_.assign(n, -1);
  baseSnapshotFrame_.assign(n, -1);
  clipBaseSnapshots_.resize(n);
  // Room for as many entries as the buffer can hold events; BuildTimeline stops at this size.
  impactIndex_.assign(At(buffer_ != nullptr ? buffer_->MaxEvents() : 0), -1);
}

VEXA_ReplayPlayback::~VEXA_ReplayPlayback() = default;

// ---- Read-outs ----

float VEXA_ReplayPlayback::WindowSeconds() const {
  // Measures the steps between the two ends: frames 100 to 150 at 0.02 s make 1.0 s, although the
  // window holds 51 frames.
  return buffer_ != nullptr ? buffer_->StepSeconds * static_cast<float>(windowEnd_ - windowStart_) : 0.0f;
}

VEXA_CarController* VEXA_ReplayPlayback::SlotVehicle(int slot) const {
  return slot >= 0 && slot < slotCount_ ? cars_[At(slot)].get() : nullptr;
}

// A slot is present when its car and body still exist and the frame is buffered, marked Present
// and not before slotStart_. That last test hides records from before the window or before the
// slot's vehicle joined, even when the buffer still holds them.
bool VEXA_ReplayPlayback::IsSlotPresent(int slot, std::int64_t f) const {
  if (slot < 0 || slot >= slotCount_ || buffer_ == nullptr) return false;
  if (cars_[At(slot)].get() == nullptr || rigids_[At(slot)].get() == nullptr) return false;
  return f >= slotStart_[At(slot)] && buffer_->Contains(f) && buffer_->Vehicle(f, slot).Present();
}

int VEXA_ReplayPlayback::AppliedImpacts(int slot) const {
  return slot >= 0 && slot < slotCount_ ? appliedImpacts_[At(slot)] : 0;
}

std::int64_t VEXA_ReplayPlayback::AppliedThrough(int slot) const {
  return slot >= 0 && slot < slotCount_ ? appliedThrough_[At(slot)] : -1;
}

bool VEXA_ReplayPlayback::IsParked(int slot) const {
  return slot >= 0 && slot < slotCount_ && parked_[At(slot)] != 0;
}

std::int32_t VEXA_ReplayPlayback::BaseSnapshotId(int slot) const {
  return slot >= 0 && slot < slotCount_ ? baseSnapshotId_[At(slot)] : -1;
}

// i counts timeline entries, not buffer events. An impact at frame 175 in a window that starts at
// 100, with 0.02 s steps, gives 1.5 s.
float VEXA_ReplayPlayback::ImpactTime(int i) const {
  if (i < 0 || i >= impactCount_ || buffer_ == nullptr) return 0.0f;
  return buffer_->StepSeconds * static_cast<float>(buffer_->EventAt(impactIndex_[At(i)]).frame - windowStart_);
}

int VEXA_ReplayPlayback::ImpactEventIndex(int i) const {
  return i >= 0 && i < impactCount_ ? impactIndex_[At(i)] : -1;
}

// The snapshot must exist and date from after the slot's vehicle joined and from within the
// buffered history. With a slot start of 50 and an oldest frame of 80, a snapshot from frame 60 is
// refused. It may be older than the window, since Begin re-applies the impacts between the two.
bool VEXA_ReplayPlayback::SnapshotUsableAsBase(bool exists, std::int64_t created, std::int64_t slotFirst,
                                               std::int64_t /*windowStart*/, std::int64_t oldestFrame) {
  return exists && created >= 0 && created >= slotFirst && created >= oldestFrame;
}

std::int64_t VEXA_ReplayPlayback::SnapshotCreationFrame(std::int32_t id) const {
  return capture_ != nullptr ? capture_->SnapshotFrame(id) : -1;
}

// ---- Stepping ----

void VEXA_ReplayPlayback::ReachedEnd() {
  if (director_ != nullptr) director_->PlaybackReachedEnd(*this);
}

// The director turns the playback round and re-seeks its frame; the caller
// then holds that frame at rest for the rest of the step.
void VEXA_ReplayPlayback::ReachedStart() {
  // Cleared before the director is told, so that a teleport it triggers already gets forward
  // velocities.
  Rewinding = false;
  if (director_ != nullptr) director_->PlaybackReachedStart(*this);
}

// Moves one frame in the current direction and applies it. At either end the frame is clamped to
// the window and the director is told. The first step after a teleport does not move.
void VEXA_ReplayPlayback::EarlyStep() {
  if (!active_) return;
  if (ClipMode) EnsureClipBase();
  // An exact comparison is enough because ClipFrameScale returns 1.0f itself for nearly equal
  // steps.
  if (FrameScale != 1.0f) {
    FractionalStep();
    return;
  }
  // Teleport sets this flag so that its target is played and not jumped over: after a seek to 100
  // the first step applies 100 and the next one 101. Without it an impact on frame 100 would be
  // missed.
  if (holdFirst_) {
    holdFirst_ = false;
  } else {
    const std::int64_t next = Rewinding ? frame - 1 : frame + 1;
    if (next > windowEnd_) {
      frame = windowEnd_;
      // The last frame is applied again with its recorded velocities before the director hears of
      // the end, so the cars are at the final pose whatever it does next.
      ApplyFrame(windowEnd_, 1.0f, 0.0f);
      ReachedEnd();
      return;
    }
    if (next < windowStart_) {
      frame = windowStart_;
      // The director comes first here because it may seek; the zero sign afterwards stops the
      // bodies and cuts the pedals for the rest of this step.
      ReachedStart();
      ApplyFrame(windowStart_, 0.0f, 0.0f);
      return;
    }
    frame = next;
  }
  ApplyFrame(frame, VelocitySign(), 0.0f);
}

// Moves by FrameScale clip frames and blends between two of them. From frame 100 with a scale of
// 0.5 the positions are 100, 100.5 and 101, the middle one being half of each neighbour; with a
// scale of 2 they are 100, 102 and 104.
void VEXA_ReplayPlayback::FractionalStep() {
  if (holdFirst_) {
    holdFirst_ = false;
    framePos_ = static_cast<double>(frame);
  } else {
    framePos_ += Rewinding ? -static_cast<double>(FrameScale) : static_cast<double>(FrameScale);
    // A step that would jump past the end still lands on the last frame: with a scale of 2 and an
    // end of 151, position 150 leads to 152, which is clamped to 151.
    if (framePos_ > static_cast<double>(windowEnd_)) {
      frame = windowEnd_;
      framePos_ = static_cast<double>(windowEnd_);
      ApplyFrame(windowEnd_, 1.0f, 0.0f);
      ReachedEnd();
      return;
    }
    if (framePos_ < static_cast<double>(windowStart_)) {
      frame = windowStart_;
      framePos_ = static_cast<double>(windowStart_);
      ReachedStart();
      ApplyFrame(windowStart_, 0.0f, 0.0f);
      return;
    }
    // Rounding down makes frame the earlier of the two blended frames in both directions, so the
    // remainder stays between 0 and 1.
    frame = static_cast<std::int64_t>(std::floor(framePos_));
  }
  ApplyFrame(frame, VelocitySign(), static_cast<float>(framePos_ - static_cast<double>(frame)));
}

// Played backwards, a car moves against its recorded velocity, so the sign is turned to agree with
// the motion. The testFaults switch turns that off.
float VEXA_ReplayPlayback::VelocitySign() const {
  return Rewinding && !testFaults.rewindKeepsVelocities ? -1.0f : 1.0f;
}

// Applies the current frame again without advancing. The zero sign stops the bodies and releases
// throttle, brake, handbrake and nitrous. The fractional part is passed on, or a car paused at
// 100.5 would jump back to its pose at 100.
void VEXA_ReplayPlayback::HoldStep() {
  if (!active_) return;
  if (ClipMode) EnsureClipBase();
  ApplyFrame(frame, 0.0f, FrameScale != 1.0f ? static_cast<float>(framePos_ - static_cast<double>(frame)) : 0.0f);
}

// When either the car or its body is gone, both references are dropped, so later steps treat the
// slot as empty instead of driving half a vehicle.
bool VEXA_ReplayPlayback::SlotAlive(int slot) {
  const std::size_t s = At(slot);
  if (cars_[s].get() != nullptr && rigids_[s].get() != nullptr) return true;
  cars_[s].Reset();
  rigids_[s].Reset();
  return false;
}

void VEXA_ReplayPlayback::SlipOverrideOff(int slot) {
  for (const auto& ref : wheels_[At(slot)])
    if (VEXA_WheelCollider* w = ref.get()) w->replaySlipOverride = false;
}

// Takes a car that is absent from the current frame out of sight without destroying it: the body
// is made kinematic and set PARK_DEPTH below its last posed position.
void VEXA_ReplayPlayback::Park(int slot) {
  const std::size_t s = At(slot);
  platform::Rigidbody* body = rigids_[s].get();
  if (body == nullptr) return;
  SlipOverrideOff(slot);
  // The original kinematic state is read on the first call alone. Park runs again on each step the
  // car is absent, and by then the body is kinematic because of the line further down.
  if (parked_[s] == 0) {
    parked_[s] = 1;
    parkedWasKinematic_[s] = body->isKinematic() ? 1 : 0;
    if (director_ != nullptr) director_->ParkInterpolation(body, body->interpolation());
  }
  body->SetIsKinematic(true);
  // lastPosition_ is written while the car is present, not here, so repeated calls give the same
  // spot and the car does not sink further.
  body->SetPosition(lastPosition_[s] - platform::Vector3{0.0f, PARK_DEPTH, 0.0f});
}

// Has to run before the frame is written, because velocities go only to a body that is not
// kinematic.
void VEXA_ReplayPlayback::Unpark(int slot) {
  const std::size_t s = At(slot);
  parked_[s] = 0;
  platform::Rigidbody* body = rigids_[s].get();
  if (body == nullptr) return;
  body->SetIsKinematic(parkedWasKinematic_[s] != 0);
  if (director_ != nullptr) director_->ParkInterpolation(body, body->interpolation());
}

// Decides whether the caller may pose this slot in frame f, parking or unparking the car on the
// way. False means skip it: the slot is empty, its car or body is gone, or the car is absent from
// that frame.
bool VEXA_ReplayPlayback::PlaceSlot(int slot, std::int64_t f) {
  const std::size_t s = At(slot);
  if (cars_[s].get() == nullptr && rigids_[s].get() == nullptr) return false;
  if (!SlotAlive(slot)) return false;
  if (!IsSlotPresent(slot, f)) {
    Park(slot);
    return false;
  }
  if (parked_[s] != 0) Unpark(slot);
  return true;
}

// velocitySign is 1 forwards, -1 when rewinding and 0 when held. blend mixes pose and velocity
// towards f + 1; inputs, gear, engine state, lights and wheel slip are taken from f unmixed.
void VEXA_ReplayPlayback::ApplyFrame(std::int64_t f, float velocitySign, float blend) {
  if (buffer_ == nullptr) return;
  // Throttle, brake, handbrake and nitrous are passed on in forward motion only and are zero when
  // rewinding or held. Steering and clutch keep their recorded values in each case.
  const bool inputsLive = !Rewinding && velocitySign != 0.0f;
  const float b = std::clamp(blend, 0.0f, 1.0f);
  const int wheelRecords = buffer_->MaxWheelsPerVehicle();
  for (int slot = 0; slot < slotCount_; ++slot) {
    if (!PlaceSlot(slot, f)) continue;
    const std::size_t s = At(slot);
    VEXA_CarController* car = cars_[s].get();
    platform::Rigidbody* body = rigids_[s].get();
    const VEXA_ReplayVehicleFrame& v = buffer_->Vehicle(f, slot);

    platform::Vector3 position = v.position, velocity = v.velocity, angular = v.angularVelocity;
    platform::Quaternion rotation = v.rotation;
    // The next frame takes part when it lies in the window and the car is present there; a record
    // without Present holds stale values. With x = 10 now, x = 14 next and b = 0.25, the car is
    // placed at 11. Otherwise the pose of f is used unmixed.
    if (b > 0.0f && f + 1 <= windowEnd_ && IsSlotPresent(slot, f + 1)) {
      const VEXA_ReplayVehicleFrame& n = buffer_->Vehicle(f + 1, slot);
      position = platform::Vector3::LerpUnclamped(position, n.position, b);
      velocity = platform::Vector3::LerpUnclamped(velocity, n.velocity, b);
      angular = platform::Vector3::LerpUnclamped(angular, n.angularVelocity, b);
      rotation = platform::Quaternion::Slerp(rotation, n.rotation, b);
    }
    body->SetPosition(position);
    body->SetRotation(rotation);
    if (!body->isKinematic()) {
      body->SetVelocity(velocity * velocitySign);
      body->SetAngularVelocity(angular * velocitySign);
    }
    lastPosition_[s] = position;

    if (VEXA_Input* input = inputs_[s].get()) {
      VEXA_Inputs& record = *slotInputs_[s];
      record.steerInput = v.steerP;
      record.clutchInput = v.clutchP;
      record.throttleInput = inputsLive ? v.throttleP : 0.0f;
      record.brakeInput = inputsLive ? v.brakeP : 0.0f;
      record.handbrakeInput = inputsLive ? v.handbrakeP : 0.0f;
      record.nosInput = inputsLive ? v.nosP : 0.0f;
      input->SetReplayInputs(slotInputs_[s]);
    }
    if (VEXA_Gearbox* g = gearboxes_[s].get()) {
      g->shiftingNow = HasFlag(v.flags, VEXA_ReplayVehicleFlags::Shifting);
      // 3 is the highest recorded gear state, so a larger byte is brought down to it before the
      // cast.
      const int state = std::min<int>(v.gearState, 3);
      g->OverrideGear(v.gear, v.gearInputV, static_cast<VEXA_Gearbox::GearState>(state));
    }
    if (VEXA_Engine* e = engines_[s].get()) {
      e->OverrideRPM(v.engineRPM);
      e->replayCutFuel = HasFlag(v.flags, VEXA_ReplayVehicleFlags::CutFuel);
      const bool running = HasFlag(v.flags, VEXA_ReplayVehicleFlags::EngineRunning);
      if (e->engineRunning != running) e->engineRunning = running;
    }
    car->canControl = HasFlag(v.flags, VEXA_ReplayVehicleFlags::CanControl);
    car->externalControl = HasFlag(v.flags, VEXA_ReplayVehicleFlags::ExternalControl);
    if (VEXA_Lights* l = lights_[s].get()) {
      l->lowBeamHeadlights = HasFlag(v.flags, VEXA_ReplayVehicleFlags::LowBeam);
      l->highBeamHeadlights = HasFlag(v.flags, VEXA_ReplayVehicleFlags::HighBeam);
      l->indicatorsLeft = HasFlag(v.flags, VEXA_ReplayVehicleFlags::IndicatorL);
      l->indicatorsRight = HasFlag(v.flags, VEXA_ReplayVehicleFlags::IndicatorR);
      l->indicatorsAll = HasFlag(v.flags, VEXA_ReplayVehicleFlags::IndicatorAll);
    }
    // Recorded slip is used in forward play. When rewinding, the override is switched off, so that
    // no wheel keeps the slip of the last forward frame.
    if (Rewinding) {
      SlipOverrideOff(slot);
    } else {
      const auto& wheels = wheels_[s];
      // A car may have more wheels than the buffer has records per vehicle; the limit keeps the
      // reads inside the records, and the further wheels get no override.
      const int count = std::min(static_cast<int>(wheels.size()), wheelRecords);
      for (int i = 0; i < count; ++i) {
        VEXA_WheelCollider* w = wheels[At(i)].get();
        if (w == nullptr) continue;
        const VEXA_ReplayWheelFrame& wf = buffer_->Wheel(f, slot, i);
        w->replayForwardSlip = wf.forwardSlip;
        w->replaySidewaysSlip = wf.sidewaysSlip;
        w->replaySlipOverride = true;
      }
    }
  }
}

// ---- Late step ----

void VEXA_ReplayPlayback::LateStep() {
  // Works on the frame that EarlyStep or HoldStep left and does not advance it. Parked and absent
  // cars are passed over, because their records are stale.
  if (!active_ || buffer_ == nullptr) return;
  for (int slot = 0; slot < slotCount_; ++slot) {
    VEXA_Engine* e = engines_[At(slot)].get();
    if (e == nullptr || parked_[At(slot)] != 0 || !IsSlotPresent(slot, frame)) continue;
    const VEXA_ReplayVehicleFrame& v = buffer_->Vehicle(frame, slot);
    e->turboChargePsi = v.turboPsi;
    e->turboBlowOut = HasFlag(v.flags, VEXA_ReplayVehicleFlags::TurboBlowOut);
    e->cutFuel = HasFlag(v.flags, VEXA_ReplayVehicleFlags::CutFuel);
    e->launchControlActive = HasFlag(v.flags, VEXA_ReplayVehicleFlags::LaunchControl);
  }
  // Impacts are applied in forward motion only; a jump backwards is handled by SyncDamage when
  // seeking. With a frame scale other than 1 whole frames may be jumped, such as 101 between 100
  // and 102, so events are collected up to the frame and not just on it.
  if (!Rewinding) {
    if (FrameScale != 1.0f)
      ApplyImpactsUpTo(frame);
    else
      ApplyImpactsAt(frame);
  }
  PoseProps(frame);
}

// Contact point, normal and impulse are stored in vehicle space and turned to world space through
// the car's present pose, so the hit lands on the same spot of the body.
void VEXA_ReplayPlayback::ApplyEvent(const VEXA_ReplayEvent& e) {
  if (e.slot < 0 || e.slot >= slotCount_) return;
  const std::size_t s = At(e.slot);
  // appliedThrough_ keeps a held or repeated frame from hitting the car twice. It is not advanced
  // here, since one frame can hold several impacts on the same car; the callers advance it once
  // their loop is done.
  if (appliedThrough_[s] >= e.frame || parked_[s] != 0 || !IsSlotPresent(e.slot, e.frame)) return;
  VEXA_CarController* car = cars_[s].get();
  const platform::Transform& t = car->transform();
  car->ApplyRecordedImpact(t.TransformPoint(e.localPoint), t.TransformDirection(e.localNormal),
                           t.TransformDirection(e.localImpulse), e.relativeVelocity, e.filterFlags);
  ++appliedImpacts_[s];
}

void VEXA_ReplayPlayback::ApplyImpactsAt(std::int64_t f) {
  const std::int32_t count = buffer_->EventCount();
  // The cursor moves either way to the first event on or after f, which relies on the events being
  // in frame order. With events on frames 90, 120, 120 and 150 and f = 120 it stops at index 1;
  // indices 1 and 2 are applied and 150 ends the loop. The clamp covers an event count that has
  // shrunk.
  eventCursor_ = std::clamp(eventCursor_, 0, count);
  while (eventCursor_ > 0 && buffer_->EventAt(eventCursor_ - 1).frame >= f) --eventCursor_;
  while (eventCursor_ < count && buffer_->EventAt(eventCursor_).frame < f) ++eventCursor_;
  for (std::int32_t i = eventCursor_; i < count; ++i) {
    const VEXA_ReplayEvent& e = buffer_->EventAt(i);
    if (e.frame != f) break;
    ApplyEvent(e);
  }
  // Slots without an impact are advanced too, so a later seek knows what is already accounted for.
  // The maximum keeps the mark from moving back; that is left to SyncDamage.
  for (std::int64_t& through : appliedThrough_) through = std::max(through, f);
}

// Scans from the first event each time and leaves it to ApplyEvent to turn away what is already
// applied. After a move from 100 to 102 this picks up an impact on 101.
void VEXA_ReplayPlayback::ApplyImpactsUpTo(std::int64_t f) {
  const std::int32_t count = buffer_->EventCount();
  for (std::int32_t i = 0; i < count; ++i) {
    const VEXA_ReplayEvent& e = buffer_->EventAt(i);
    if (e.frame > f) break;
    ApplyEvent(e);
  }
  for (std::int64_t& through : appliedThrough_) through = std::max(through, f);
}

// ---- Props ----

void VEXA_ReplayPlayback::PoseProps(std::int64_t f) {
  // Props are matched to records by index, so the capture's list must keep its order during a
  // replay. A prop that has no usable record for the frame is left where it is.
  if (buffer_ == nullptr || capture_ == nullptr || buffer_->MaxProps() == 0 || f < 0) return;
  const auto& props = capture_->Props();
  const int count = std::min(static_cast<int>(props.size()), buffer_->MaxProps());
  const float blend = std::clamp(static_cast<float>(framePos_ - static_cast<double>(frame)), 0.0f, 1.0f);
  for (int i = 0; i < count; ++i) {
    platform::Rigidbody* body = props[At(i)].get();
    if (body == nullptr || (director_ != nullptr && director_->IsParticipantPart(body))) continue;
    const std::int64_t first = capture_->PropFirstFrame(i);
    if (first < 0) continue;
    // A clip is read as having a prop record on each frame; the live recording below has them on
    // even frames only.
    if (ClipMode) {
      if (f < first || f < windowStart_ || !buffer_->Contains(f) || buffer_->Prop(f, i).present == 0) continue;
      const VEXA_ReplayPropFrame& p = buffer_->Prop(f, i);
      platform::Vector3 position = p.position;
      platform::Quaternion rotation = p.rotation;
      if (blend > 0.0f && f + 1 <= windowEnd_ && buffer_->Contains(f + 1) && buffer_->Prop(f + 1, i).present != 0) {
        const VEXA_ReplayPropFrame& n = buffer_->Prop(f + 1, i);
        position = platform::Vector3::LerpUnclamped(position, n.position, blend);
        rotation = platform::Quaternion::Slerp(rotation, n.rotation, blend);
      }
      body->SetPosition(position);
      body->SetRotation(rotation);
      continue;
    }
    // An odd frame is posed halfway between its even neighbours: 101 uses 100 and 102 at one half
    // each. When 102 is outside the window or the prop is absent there, the pose of 100 is held.
    // Even frames use their own record.
    const std::int64_t even = f - (f % 2);
    if (even < first || even < windowStart_ || !buffer_->Contains(even) || buffer_->Prop(even, i).present == 0)
      continue;
    const VEXA_ReplayPropFrame& p = buffer_->Prop(even, i);
    platform::Vector3 position = p.position;
    platform::Quaternion rotation = p.rotation;
    if (f % 2 != 0 && even + 2 <= windowEnd_ && buffer_->Contains(even + 2) &&
        buffer_->Prop(even + 2, i).present != 0) {
      const VEXA_ReplayPropFrame& n = buffer_->Prop(even + 2, i);
      position = platform::Vector3::LerpUnclamped(position, n.position, 0.5f);
      rotation = platform::Quaternion::Slerp(rotation, n.rotation, 0.5f);
    }
    body->SetPosition(position);
    body->SetRotation(rotation);
  }
}

// ---- Teleport ----

void VEXA_ReplayPlayback::Teleport(std::int64_t t) {
  // Jumps without touching damage, so Begin and SeekTo set the damage first. Setting framePos_ to
  // the whole frame drops a fraction left by earlier steps.
  frame = t;
  framePos_ = static_cast<double>(t);
  holdFirst_ = true;
  eventCursor_ = 0;
  const float sign = VelocitySign();
  for (int slot = 0; slot < slotCount_; ++slot) {
    if (!PlaceSlot(slot, t)) continue;
    const std::size_t s = At(slot);
    VEXA_CarController* car = cars_[s].get();
    platform::Rigidbody* body = rigids_[s].get();
    const VEXA_ReplayVehicleFrame& v = buffer_->Vehicle(t, slot);
    if (director_ != nullptr) director_->ParkInterpolation(body, body->interpolation());
    body->SetPosition(v.position);
    body->SetRotation(v.rotation);
    // The transform is moved along with the body, because the impact code converts recorded points
    // through the transform.
    car->transform().SetPositionAndRotation(v.position, v.rotation);
    if (!body->isKinematic()) {
      body->SetVelocity(v.velocity * sign);
      body->SetAngularVelocity(v.angularVelocity * sign);
    }
    lastPosition_[s] = v.position;
  }
  PoseProps(t);
}

// ---- Window ----

int VEXA_ReplayPlayback::PlayerSlot() const {
  // Gives the slot of the active player vehicle, or -1 without a capture or scene manager. The
  // director's cached manager is preferred to the global one.
  if (capture_ == nullptr) return -1;
  const VEXA_SceneManager* manager = director_ != nullptr ? director_->CachedSceneManager() : nullptr;
  if (manager == nullptr) manager = VEXA_SceneManager::Instance();
  if (manager == nullptr) return -1;
  return capture_->SlotOf(manager->activePlayerVehicle.get());
}

// With onlyWhenEmpty set, an earlier message stays. PrepareWindow uses this so that its note does
// not replace the more serious one from ResolveBaseSnapshots.
void VEXA_ReplayPlayback::SetStartMessage(const std::string& message, bool onlyWhenEmpty) {
  if (director_ == nullptr) return;
  if (onlyWhenEmpty && !director_->LastStartMessage().empty()) return;
  director_->SetLastStartMessage(message);
}

// The references are cleared before they are filled, so a slot without a vehicle keeps nothing
// from an earlier replay. The base snapshot is reset as well; ResolveBaseSnapshots has to run
// afterwards to choose a new one.
void VEXA_ReplayPlayback::CacheSlot(int slot) {
  const std::size_t s = At(slot);
  VEXA_CarController* car = nullptr;
  if (capture_ != nullptr && s < capture_->Slots().size()) car = capture_->Slots()[s].get();
  cars_[s] = platform::Ref<VEXA_CarController>(car);
  rigids_[s].Reset();
  inputs_[s].Reset();
  gearboxes_[s].Reset();
  engines_[s].Reset();
  lights_[s].Reset();
  wheels_[s].clear();
  if (car != nullptr) {
    rigids_[s] = car->Rigid();
    inputs_[s] = car->Inputs();
    gearboxes_[s] = car->Gearbox();
    engines_[s] = car->Engine();
    lights_[s] = car->Lights();
    wheels_[s] = car->AllWheelColliders();
  }
  slotFirst_[s] = capture_ != nullptr ? capture_->SlotFirstFrame(slot) : -1;
  baseSnapshotId_[s] = -1;
  baseSnapshotFrame_[s] = -1;
}

// Narrows the requested window and returns its length in seconds. The start moves to the latest
// cut, then to the player vehicle's first frame if that is later, and ResolveBaseSnapshots may
// move it again. For 0 to 500 with a cut at 200 and a player who joined at 260, the start is 260.
float VEXA_ReplayPlayback::PrepareWindow(std::int64_t windowStart, std::int64_t windowEnd) {
  prepared_ = true;
  Rewinding = false;
  windowEnd_ = windowEnd;
  std::int64_t candidate = windowStart;
  if (buffer_ != nullptr)
    for (std::int64_t f = windowEnd; f > windowStart; --f)
      if (buffer_->Contains(f) && buffer_->IsCut(f)) {
        candidate = f;
        break;
      }
  // The slots are cached before the start is chosen, because slotFirst_ is filled there and the
  // player's entry is needed next.
  for (int slot = 0; slot < slotCount_; ++slot) CacheSlot(slot);
  const int playerSlot = PlayerSlot();
  const std::int64_t p =
      playerSlot >= 0 && !testFaults.windowFloorsOnCutsOnly ? slotFirst_[At(playerSlot)] : -1;
  if (candidate >= p)
    windowStart_ = candidate;
  else
    windowStart_ = p < windowEnd ? p : windowEnd;
  ResolveBaseSnapshots();
  const float step = buffer_ != nullptr ? buffer_->StepSeconds : 0.0f;
  // Runs after the snapshots are settled, so the time given is for the final start: 260 frames at
  // 0.02 s read as 5.2 s.
  if (p > candidate)
    SetStartMessage("Replay starts " + OneDecimal(static_cast<double>(step) * static_cast<double>(windowStart_ - windowStart)) +
                        " s later than the oldest recording: the player vehicle joined the recording there (it was "
                        "spawned, respawned or teleported).",
                    true);
  return step * static_cast<float>(windowEnd_ - windowStart_);
}

// Finds for each slot the snapshot of its first impact in the window that has one. If that
// snapshot can't serve, the window is moved to start after the impact and the slots are searched
// again. With a window of 100 to 500 and a lost snapshot for an impact on 180, the start becomes
// 181. MAX_TRIM_PASSES bounds the repeats.
void VEXA_ReplayPlayback::ResolveBaseSnapshots() {
  bool moved = false, nothing = false;
  auto setStarts = [&] {
    for (int slot = 0; slot < slotCount_; ++slot)
      slotStart_[At(slot)] = std::max(windowStart_, slotFirst_[At(slot)]);
  };
  const std::int32_t events = buffer_ != nullptr ? buffer_->EventCount() : 0;
  for (int pass = 0; pass < MAX_TRIM_PASSES && buffer_ != nullptr && capture_ != nullptr; ++pass) {
    setStarts();
    bool restart = false;
    for (int slot = 0; slot < slotCount_ && !restart && !nothing; ++slot) {
      const std::size_t s = At(slot);
      baseSnapshotId_[s] = -1;
      baseSnapshotFrame_[s] = -1;
      if (cars_[s].get() == nullptr) continue;
      const VEXA_ReplayEvent* found = nullptr;
      for (std::int32_t i = 0; i < events && found == nullptr; ++i) {
        const VEXA_ReplayEvent& e = buffer_->EventAt(i);
        if (e.slot == slot && e.snapshotId >= 0 && e.frame >= slotStart_[s] && e.frame <= windowEnd_) found = &e;
      }
      // A car with no such impact in the window needs no base; its id stays -1 and Begin leaves
      // its damage alone.
      if (found == nullptr) continue;
      const std::int64_t created = capture_->SnapshotFrame(found->snapshotId);
      if (SnapshotUsableAsBase(capture_->GetSnapshot(found->snapshotId) != nullptr, created, slotFirst_[s], windowStart_,
                               buffer_->OldestFrame())) {
        baseSnapshotId_[s] = found->snapshotId;
        baseSnapshotFrame_[s] = created;
        continue;
      }
      moved = true;
      if (found->frame < windowEnd_) {
        windowStart_ = found->frame + 1;
        // The new start applies to the whole window, so bases already chosen for earlier slots may
        // no longer be the first ones and are looked up again.
        restart = true;
      } else {
        // The impact sits on the very last frame, so there is nothing after it to start from. The
        // window shrinks to that one frame and the bases chosen so far are dropped.
        windowStart_ = windowEnd_;
        nothing = true;
      }
    }
    if (nothing) {
      std::fill(baseSnapshotId_.begin(), baseSnapshotId_.end(), -1);
      std::fill(baseSnapshotFrame_.begin(), baseSnapshotFrame_.end(), -1);
      break;
    }
    if (!restart) break;
  }
  // Repeated because the last pass may have moved windowStart_ after the slot starts were set.
  setStarts();
  if (!moved || buffer_ == nullptr) return;
  if (nothing) {
    SetStartMessage(kNothingPlayable, false);
    return;
  }
  // When the window ends on the newest frame this is the distance from the oldest one. With an end
  // of 500, 400 frames held and a start of 181 it gives 181 - 500 - 1 + 400 = 80, and the oldest
  // frame is 101.
  const double seconds = static_cast<double>(buffer_->StepSeconds) *
                         static_cast<double>(windowStart_ - windowEnd_ - 1 + buffer_->Count());
  SetStartMessage("Replay starts " + OneDecimal(seconds) +
                      " s later than the oldest recording: the damage snapshot of an earlier impact was evicted "
                      "(raise Damage Snapshot Budget MB to keep more).",
                  false);
}

// Depends on windowStart_ and slotStart_ being final. Keeps the indices of impacts on a car that
// still exists, within its own part of the window.
void VEXA_ReplayPlayback::BuildTimeline() {
  impactCount_ = 0;
  if (buffer_ == nullptr) return;
  const std::int32_t events = buffer_->EventCount();
  for (std::int32_t i = 0; i < events && impactCount_ < static_cast<int>(impactIndex_.size()); ++i) {
    const VEXA_ReplayEvent& e = buffer_->EventAt(i);
    if (e.frame < windowStart_ || e.frame > windowEnd_ || e.slot < 0 || e.slot >= slotCount_) continue;
    if (cars_[At(e.slot)].get() == nullptr || e.frame < slotStart_[At(e.slot)]) continue;
    // An impact is listed when it has a snapshot, when a clip marks it with CLIP_DAMAGE_FLAG, or
    // when its impulse reaches TIMELINE_IMPULSE. Comparing squares gives the same answer without a
    // root.
    const bool listed = e.snapshotId >= 0 || (ClipMode && (e.filterFlags & CLIP_DAMAGE_FLAG) != 0) ||
                        e.localImpulse.sqrMagnitude() >= TIMELINE_IMPULSE * TIMELINE_IMPULSE;
    if (listed) impactIndex_[At(impactCount_++)] = i;
  }
}

// ---- Begin, seek, end ----

void VEXA_ReplayPlayback::Begin(std::int64_t windowStart, std::int64_t windowEnd) {
  PrepareWindow(windowStart, windowEnd);
  Begin();
}

// Uses the window from PrepareWindow if one is waiting and otherwise prepares the whole buffer.
// Clearing prepared_ makes the next Begin choose its window afresh.
void VEXA_ReplayPlayback::Begin() {
  if (buffer_ == nullptr) return;
  if (!prepared_) PrepareWindow(buffer_->OldestFrame(), buffer_->NewestFrame());
  Rewinding = false;
  active_ = true;
  prepared_ = false;
  clipBaseCaptured_ = false;
  const int playerSlot = PlayerSlot();
  FocusSlot = -1;
  // Focus goes to the player's slot when its car exists, otherwise to the first slot with a car,
  // and stays -1 when there is none.
  if (SlotVehicle(playerSlot) != nullptr) {
    FocusSlot = playerSlot;
  } else {
    for (int slot = 0; slot < slotCount_ && FocusSlot < 0; ++slot)
      if (SlotVehicle(slot) != nullptr) FocusSlot = slot;
  }
  for (int slot = 0; slot < slotCount_; ++slot) {
    const std::size_t s = At(slot);
    parked_[s] = 0;
    const platform::Rigidbody* body = rigids_[s].get();
    // Seeds the parking position with the car's present place, for a car that is absent from the
    // first frame and so has not been posed yet.
    lastPosition_[s] = cars_[s].get() != nullptr && body != nullptr ? body->position() : platform::Vector3::zero();
    appliedImpacts_[s] = 0;
    if (VEXA_Engine* e = engines_[s].get()) e->replayOverrideKeepsInputs = true;
  }
  bool rebuilt = false;
  for (int slot = 0; slot < slotCount_; ++slot) {
    const std::size_t s = At(slot);
    if (cars_[s].get() == nullptr || baseSnapshotId_[s] < 0 || capture_ == nullptr) continue;
    const VEXA_DamageData::VEXA_DamageSnapshot* base = capture_->GetSnapshot(baseSnapshotId_[s]);
    if (base == nullptr) continue;
    // Brings the damage from the snapshot up to the frame before the window; impacts on the first
    // frame itself are left for the playback to apply. The call stands before the || so that it
    // runs for each slot even when rebuilt is already true.
    rebuilt = RebuildFrom(slot, base, baseSnapshotFrame_[s], windowStart_ - 1) || rebuilt;
  }
  for (std::int64_t& through : appliedThrough_) through = windowStart_ - 1;
  if (rebuilt && director_ != nullptr) director_->AfterReplayDamageRestore();
  BuildTimeline();
  eventCursor_ = 0;
  Teleport(windowStart_);
}

// A target outside the window is clamped to its nearer end. The clip base is taken before
// SyncDamage changes anything, or it would hold damage from the clip itself.
void VEXA_ReplayPlayback::SeekTo(std::int64_t target) {
  if (!active_) return;
  if (ClipMode) EnsureClipBase();
  target = std::clamp(target, windowStart_, windowEnd_);
  bool rebuilt = false;
  for (int slot = 0; slot < slotCount_; ++slot) rebuilt = SyncDamage(slot, target) || rebuilt;
  if (rebuilt && director_ != nullptr) director_->AfterReplayDamageRestore();
  Teleport(target);
}

void VEXA_ReplayPlayback::End() {
  active_ = false;
  prepared_ = false;
  Rewinding = false;
  holdFirst_ = false;
  for (int slot = 0; slot < slotCount_; ++slot) {
    const std::size_t s = At(slot);
    // The override has to go off while wheels_ still holds the wheels; once the list is cleared
    // there is no way to reach them from here.
    SlipOverrideOff(slot);
    cars_[s].Reset();
    rigids_[s].Reset();
    inputs_[s].Reset();
    gearboxes_[s].Reset();
    engines_[s].Reset();
    lights_[s].Reset();
    wheels_[s].clear();
    parked_[s] = 0;
  }
  for (auto& snapshot : clipBaseSnapshots_) snapshot.reset();
  impactCount_ = 0;
  clipBaseCaptured_ = false;
}

// ---- Damage rebuild ----

bool VEXA_ReplayPlayback::ReapplyDamage(int slot, std::int64_t from, std::int64_t to) {
  // Applies the slot's recorded damage from one frame to another, both ends included, and returns
  // whether there was any. An empty range is normal: a snapshot taken on the window's first frame
  // leaves nothing to add before it.
  if (to < from || buffer_ == nullptr) return false;
  VEXA_CarController* car = cars_[At(slot)].get();
  VEXA_Damage* damage = car != nullptr ? car->Damage().get() : nullptr;
  if (damage == nullptr) return false;
  // Lasts until the function returns, so that catching up on many impacts at once does not burst
  // out in collision particles.
  VEXA_Particles::SuppressionScope quiet;
  bool applied = false;
  const std::int32_t events = buffer_->EventCount();
  const platform::Transform& t = car->transform();
  for (std::int32_t i = 0; i < events; ++i) {
    const VEXA_ReplayEvent& e = buffer_->EventAt(i);
    if (e.frame > to) break;
    // Impacts from before the slot's vehicle joined are left out, even when the range reaches back
    // that far.
    if (e.slot != slot || e.frame < from || e.frame < slotFirst_[At(slot)]) continue;
    if ((e.filterFlags & VEXA_ReplayEvent::FilterDamage) == 0) continue;
    damage->ApplyImpact(t.TransformPoint(e.localPoint), t.TransformDirection(e.localNormal), e.localImpulse.magnitude(),
                        true, 0);
    applied = true;
  }
  return applied;
}

// The order matters: repair removes the present damage, the snapshot puts the earlier state on the
// repaired car, and the impacts up to the target go on top. Returns true even when no impact
// followed, since the restore alone has changed the car.
bool VEXA_ReplayPlayback::RebuildFrom(int slot, const VEXA_DamageData::VEXA_DamageSnapshot* snapshot, std::int64_t from,
                                      std::int64_t to) {
  VEXA_CarController* car = cars_[At(slot)].get();
  if (car == nullptr || snapshot == nullptr) return false;
  VEXA_ReplayWorldState::InstantRepair(car);
  VEXA_DamageData::RestoreSnapshot(car, snapshot, true);
  ReapplyDamage(slot, from, to);
  return true;
}

// Brings a slot's damage from appliedThrough_ to the target. Forwards the missing impacts are
// added; backwards the car is rebuilt from a snapshot, as an impact cannot be taken off; on an
// equal frame nothing happens.
bool VEXA_ReplayPlayback::SyncDamage(int slot, std::int64_t target) {
  const std::size_t s = At(slot);
  const std::int64_t a = appliedThrough_[s];
  bool rebuilt = false;
  if (cars_[s].get() == nullptr) {
    // nothing to rebuild
  } else if (target < a) {
    if (ClipMode) {
      rebuilt = RewindClipDamage(slot, a, target);
    } else if (capture_ != nullptr && buffer_ != nullptr) {
      // Looks for the first impact after the target that has a snapshot, as that one was taken
      // before the hit. Going from 300 back to 200 with such impacts on 150, 240 and 280, low is
      // 201 and the one on 240 is chosen. If its snapshot is gone, the slot's base is tried
      // instead.
      const std::int64_t low = std::max(slotStart_[s], target + 1);
      const VEXA_ReplayEvent* found = nullptr;
      for (std::int32_t i = 0; i < buffer_->EventCount() && found == nullptr; ++i) {
        const VEXA_ReplayEvent& e = buffer_->EventAt(i);
        if (e.slot == slot && e.snapshotId >= 0 && e.frame >= low && e.frame <= a) found = &e;
      }
      if (found != nullptr) {
        const VEXA_DamageData::VEXA_DamageSnapshot* snapshot = capture_->GetSnapshot(found->snapshotId);
        const std::int64_t created = capture_->SnapshotFrame(found->snapshotId);
        if (snapshot != nullptr && created >= 0) {
          rebuilt = RebuildFrom(slot, snapshot, created, target);
        } else if (const VEXA_DamageData::VEXA_DamageSnapshot* base = capture_->GetSnapshot(baseSnapshotId_[s])) {
          rebuilt = RebuildFrom(slot, base, baseSnapshotFrame_[s], target);
        }
      }
    }
  } else if (target > a) {
    rebuilt = ReapplyDamage(slot, a + 1, target);
  }
  // Set directly and not by maximum, so the mark can move back and impacts after the target are
  // applied again in forward play.
  appliedThrough_[s] = target;
  return rebuilt;
}

// Runs once per Begin, ahead of the first step or seek, while the car still has the damage it
// brought into the clip. A slot without a car or damage component gets null.
void VEXA_ReplayPlayback::EnsureClipBase() {
  if (clipBaseCaptured_) return;
  clipBaseCaptured_ = true;
  for (int slot = 0; slot < slotCount_; ++slot) {
    VEXA_CarController* car = cars_[At(slot)].get();
    clipBaseSnapshots_[At(slot)] =
        car != nullptr && car->Damage().get() != nullptr ? VEXA_DamageData::CaptureSnapshot(car) : nullptr;
  }
}

// The rig may have changed since the snapshot was taken, for example in its number of wheels, so
// the layout is compared before the car is repaired.
bool VEXA_ReplayPlayback::SnapshotFits(int slot, const VEXA_DamageData::VEXA_DamageSnapshot& snapshot) const {
  VEXA_CarController* car = cars_[At(slot)].get();
  VEXA_Damage* damage = car != nullptr ? car->Damage().get() : nullptr;
  if (damage == nullptr) return false;
  return VEXA_DamageData::MatchesLayout(*damage, snapshot.data, car->AllWheelColliders().size());
}

// Dropping the snapshot makes later calls of RewindClipDamage return at their null check, so this
// is logged once per slot and replay.
void VEXA_ReplayPlayback::AbandonClipBase(int slot) {
  clipBaseSnapshots_[At(slot)].reset();
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  if (settings == nullptr || !settings->verboseLog) return;
  const VEXA_CarController* car = cars_[At(slot)].get();
  platform::Debug::Log("VEXA_ReplayPlayback: the clip-start damage of '" +
                       (car != nullptr ? car->gameObject().name() : std::string("?")) +
                       "' no longer fits its rig, so seeking back in this clip leaves that car's damage as it is.");
}

// A clip rewinds from the state captured at its start instead of from recorded snapshots. Returns
// whether the car was changed.
bool VEXA_ReplayPlayback::RewindClipDamage(int slot, std::int64_t from, std::int64_t target) {
  if (buffer_ == nullptr) return false;
  bool damaged = false;
  for (std::int32_t i = 0; i < buffer_->EventCount() && !damaged; ++i) {
    const VEXA_ReplayEvent& e = buffer_->EventAt(i);
    // Without a damaging impact after the target and up to the present mark, the car already looks
    // right and the rebuild is spared. Going from 300 to 200, frames 201 to 300 count.
    damaged = e.slot == slot && e.frame >= target + 1 && e.frame <= from &&
              (e.filterFlags & (VEXA_ReplayEvent::FilterDamage | CLIP_DAMAGE_FLAG)) != 0;
  }
  if (!damaged) return false;
  const VEXA_DamageData::VEXA_DamageSnapshot* base = clipBaseSnapshots_[At(slot)].get();
  if (base == nullptr) return false;
  if (!SnapshotFits(slot, *base)) {
    AbandonClipBase(slot);
    return false;
  }
  VEXA_CarController* car = cars_[At(slot)].get();
  VEXA_ReplayWorldState::InstantRepair(car);
  if (!VEXA_DamageData::RestoreSnapshot(car, base, true)) {
    AbandonClipBase(slot);
    // Reports a change although the restore failed, because the repair before it has already
    // altered the car and the director's follow-up is still needed.
    return true;
  }
  // The base is the state before the first frame, so the impacts from the window's start to the
  // target are added again.
  ReapplyDamage(slot, windowStart_, target);
  return true;
}

}  // namespace QuorvaneGames
