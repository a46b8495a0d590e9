/*
 * Records nearby vehicles, loose bodies and collisions into a frame buffer for replay.
 * RefreshParticipants and RefreshProps decide which car or body holds each fixed slot, and the
 * samplers then write one record per occupied slot. SampleEarly stores the physics state and marks
 * the record Present; SampleLate adds inputs, engine state and lights only to records so marked,
 * so it must follow SampleEarly for the same frame. Collisions arrive through a subscribed event
 * and are stored with the id of a damage snapshot, which this class owns and evicts by age and
 * memory budget. A first frame of -1 marks a slot as empty.
 */
#include "vexa/replay/VEXA_ReplayCapture.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <span>
#include <string>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DetachablePart.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_Replay_Internal.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

using replay_detail::At;
using replay_detail::OneDecimal;

namespace {

constexpr double kBytesPerMB = 1048576.0;

// The range check comes first because shifting a 32-bit value by 32 or more, or by a negative
// count, is undefined. The unsigned cast keeps layer 31 usable. A mask of 5 (binary 101) accepts
// layers 0 and 2 and rejects layer 1.
bool LayerIn(std::int32_t mask, int layer) {
  return layer >= 0 && layer < 32 && (static_cast<std::uint32_t>(mask) & (1u << static_cast<unsigned>(layer))) != 0;
}

// Squared, to spare the square root, so thresholds compared with it must be squared too: 5 units
// apart gives 25.
float DistanceSqr(const platform::Vector3& a, const platform::Vector3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}


}  // namespace

// With a null buffer all three counts become 0, so the slot loops have nothing to visit. The
// per-slot vectors are sized once here and share one index, so slot s means the same car in each
// of them.
VEXA_ReplayCapture::VEXA_ReplayCapture(VEXA_ReplayDirector* director, VEXA_ReplayBuffer* buffer)
    : director_(director), buffer_(buffer) {
  vehicleCount_ = buffer_ != nullptr ? buffer_->MaxVehicles() : 0;
  // Capped twice: by what the buffer stores per vehicle and by the fixed size of the per-slot
  // wheel array.
  wheelCount_ = buffer_ != nullptr ? std::min(buffer_->MaxWheelsPerVehicle(), MAX_WHEELS) : 0;
  propCount_ = buffer_ != nullptr ? buffer_->MaxProps() : 0;
  const std::size_t vehicles = At(vehicleCount_), props = At(propCount_);
  slots_.resize(vehicles);
  slotFirstFrame_.assign(vehicles, -1);
  slotRigid_.resize(vehicles);
  slotWheels_.resize(vehicles);
  slotWheelCount_.assign(vehicles, 0);
  slotEngine_.resize(vehicles);
  slotGearbox_.resize(vehicles);
  slotLastPosition_.resize(vehicles);
  slotHasLastPosition_.assign(vehicles, 0);
  props_.resize(props);
  propFirstFrame_.assign(props, -1);
  propOutOfRangeSince_.assign(props, -1);
  propPart_.resize(props);
  propHadPart_.assign(props, 0);
  snapshots_.reserve(16);
  // The event now refers to this object, so Dispose has to unsubscribe before the object goes
  // away.
  VEXA_Events::OnVEXACollisionEnter.Subscribe(this, &VEXA_ReplayCapture::OnCollisionEnter);
}

VEXA_ReplayCapture::~VEXA_ReplayCapture() { Dispose(); }

// The flag makes a second call harmless, which matters because the destructor calls this again
// after an explicit Dispose. Snapshot pointers handed out by GetSnapshot are dead afterwards.
void VEXA_ReplayCapture::Dispose() {
  if (disposed_) return;
  disposed_ = true;
  VEXA_Events::OnVEXACollisionEnter.Unsubscribe(this, &VEXA_ReplayCapture::OnCollisionEnter);
  snapshots_.clear();
  snapshotBytes_ = 0;
}

// ---- Read-outs ----

std::int64_t VEXA_ReplayCapture::SlotFirstFrame(int slot) const {
  return slot >= 0 && slot < vehicleCount_ ? slotFirstFrame_[At(slot)] : -1;
}

// The slot may know more wheels than the buffer stores, so the smaller count is reported: a car
// with 6 wheels and a buffer of 4 per vehicle gives 4.
int VEXA_ReplayCapture::SlotWheelCount(int slot) const {
  return slot >= 0 && slot < vehicleCount_ ? std::min(slotWheelCount_[At(slot)], wheelCount_) : 0;
}

// Ignored for an empty slot: a first frame of 0 or more would make it look occupied to code that
// tests the frame rather than the reference.
void VEXA_ReplayCapture::SetSlotFirstFrame(int slot, std::int64_t frame) {
  if (slot >= 0 && slot < vehicleCount_ && slots_[At(slot)].get() != nullptr) slotFirstFrame_[At(slot)] = frame;
}

void VEXA_ReplayCapture::SetPropFirstFrame(int prop, std::int64_t frame) {
  if (prop >= 0 && prop < propCount_ && props_[At(prop)].get() != nullptr) propFirstFrame_[At(prop)] = frame;
}

std::int64_t VEXA_ReplayCapture::PropFirstFrame(int prop) const {
  return prop >= 0 && prop < propCount_ ? propFirstFrame_[At(prop)] : -1;
}

// Returns -1 for a null car, since otherwise null would match the first empty slot.
int VEXA_ReplayCapture::SlotOf(const VEXA_CarController* car) const {
  if (car == nullptr) return -1;
  for (int s = 0; s < vehicleCount_; ++s)
    if (slots_[At(s)].get() == car) return s;
  return -1;
}

// The snapshot stays owned by this class. The pointer is valid only until that entry is evicted,
// truncated away or disposed, so look it up again by id instead of keeping it. An unknown or
// negative id gives null.
const VEXA_DamageData::VEXA_DamageSnapshot* VEXA_ReplayCapture::GetSnapshot(std::int32_t id) const {
  if (id < 0) return nullptr;
  for (const SnapshotEntry& e : snapshots_)
    if (e.id == id) return e.snapshot.get();
  return nullptr;
}

std::int64_t VEXA_ReplayCapture::SnapshotFrame(std::int32_t id) const {
  if (id < 0) return -1;
  for (const SnapshotEntry& e : snapshots_)
    if (e.id == id) return e.frame;
  return -1;
}

bool VEXA_ReplayCapture::HasSnapshotFor(const VEXA_CarController* car) const {
  if (car == nullptr) return false;
  for (const SnapshotEntry& e : snapshots_)
    if (e.car.get() == car) return true;
  return false;
}

// ---- Participants ----

bool VEXA_ReplayCapture::Recordable(VEXA_CarController* car) {
  return car != nullptr && car->isActiveAndEnabled() && car->Rigid().get() != nullptr;
}

// Does not check the range; the caller must pass an index below vehicleCount_.
bool VEXA_ReplayCapture::SlotCarActive(int slot) const {
  const VEXA_CarController* car = slots_[At(slot)].get();
  return car != nullptr && car->isActiveAndEnabled();
}

// Insertion sort into a fixed array, nearest first. Farther entries shift one place up until the
// new one fits: adding 9 to 4, 16, 25 moves 25 and 16 and gives 4, 9, 16, 25. The comparison is
// strict, so a car at an equal distance goes behind those already there.
void VEXA_ReplayCapture::InsertCandidate(VEXA_CarController* car, float distanceSqr) {
  if (candidateCount_ == CANDIDATE_CAPACITY) {
    // When full, a car no nearer than the last entry is dropped. Otherwise the count shrinks by
    // one, which lets the shifting below overwrite that last entry.
    if (!(distanceSqr < candidateDistance_[CANDIDATE_CAPACITY - 1])) return;
    --candidateCount_;  // the farthest entry gives way
  }
  int at = candidateCount_;
  while (at > 0 && candidateDistance_[At(at - 1)] > distanceSqr) {
    candidateDistance_[At(at)] = candidateDistance_[At(at - 1)];
    candidateCar_[At(at)] = candidateCar_[At(at - 1)];
    --at;
  }
  candidateDistance_[At(at)] = distanceSqr;
  candidateCar_[At(at)] = car;
  ++candidateCount_;
}

// The rank is the position in the distance-sorted list, 0 being the nearest. It has meaning only
// while RefreshParticipants runs, as the list is emptied at its end.
int VEXA_ReplayCapture::RankOf(const VEXA_CarController* car) const {
  for (int i = 0; i < candidateCount_; ++i)
    if (candidateCar_[At(i)] == car) return i;
  return -1;
}

// The car must be non-null and the buffer must exist. Rigidbody, wheels, engine and gearbox are
// cached here, so a part replaced on the car later is not seen until the slot is assigned again.
void VEXA_ReplayCapture::AssignSlot(int slot, VEXA_CarController* car) {
  const std::size_t s = At(slot);
  slots_[s] = platform::Ref<VEXA_CarController>(car);
  slotRigid_[s] = car->Rigid();
  const auto& wheels = car->AllWheelColliders();
  const int count = std::min(static_cast<int>(wheels.size()), MAX_WHEELS);
  // Runs over the whole array, not just the car's wheels, so that no wheel of the previous
  // occupant is left behind.
  for (int w = 0; w < MAX_WHEELS; ++w)
    slotWheels_[s][At(w)] = w < count ? wheels[At(w)] : platform::Ref<VEXA_WheelCollider>();
  slotWheelCount_[s] = count;
  slotEngine_[s] = car->Engine();
  slotGearbox_[s] = car->Gearbox();
  // Frames before the next one to be recorded belong to an earlier occupant or to nobody, so this
  // car's history starts there.
  slotFirstFrame_[s] = buffer_->NextFrame();
  // Without this, the first sample would be compared with the previous occupant's last position
  // and could count as a teleport.
  slotHasLastPosition_[s] = 0;
}

void VEXA_ReplayCapture::ClearSlot(int slot) {
  const std::size_t s = At(slot);
  slots_[s] = {};
  slotRigid_[s] = {};
  slotWheels_[s].fill({});
  slotWheelCount_[s] = 0;
  slotEngine_[s] = {};
  slotGearbox_[s] = {};
  slotFirstFrame_[s] = -1;
  slotHasLastPosition_[s] = 0;
}

// Works in four steps whose order matters: rank the cars by distance, clear slots that fell too
// far back, make room for the player, then fill free slots from the nearest down. With neither a
// player nor a camera to measure from, it returns early and leaves the slots as they are.
void VEXA_ReplayCapture::RefreshParticipants() {
  if (buffer_ == nullptr || director_ == nullptr) return;
  VEXA_SceneManager* manager = director_->CachedSceneManager();
  if (manager == nullptr) return;
  VEXA_CarController* player = manager->activePlayerVehicle.get();
  VEXA_Camera* camera = manager->activePlayerCamera.get();
  platform::Vector3 reference;
  if (player != nullptr)
    reference = player->transform().position();
  else if (camera != nullptr)
    reference = camera->transform().position();
  else
    return;

  candidateCount_ = 0;
  const bool playerRecordable = Recordable(player);
  // Inserted first with distance 0, the player takes rank 0 and keeps it, since ties go behind.
  if (playerRecordable) InsertCandidate(player, 0.0f);
  for (const auto& ref : manager->allVehicles) {
    VEXA_CarController* car = ref.get();
    // The rank test keeps the player, already inserted above, from being listed twice.
    if (!Recordable(car) || RankOf(car) >= 0) continue;
    InsertCandidate(car, DistanceSqr(car->transform().position(), reference));
  }

  // Hysteresis: a recorded car stays while among the nearest slots + margin.
  for (int s = 0; s < vehicleCount_; ++s) {
    const VEXA_CarController* car = slots_[At(s)].get();
    // Skips slots that are already empty. A slot with a first frame but no car any more goes on
    // and is cleared below.
    if (slotFirstFrame_[At(s)] < 0 && car == nullptr) continue;
    const int rank = RankOf(car);
    // With 4 slots and a margin of 2, a recorded car at rank 5 stays and one at rank 6 is cleared.
    // The margin stops two cars at similar distances from swapping a slot back and forth, which
    // would restart their history each time.
    if (car == nullptr || rank < 0 || rank >= vehicleCount_ + KEEP_RANK_MARGIN) ClearSlot(s);
  }

  // The player always gets a slot: the worst-ranked car gives way.
  if (playerRecordable && SlotOf(player) < 0 && !testFaults.playerNeverDisplaces) {
    int worst = -1, worstRank = -1;
    bool anyFree = false;
    for (int s = 0; s < vehicleCount_; ++s) {
      if (slots_[At(s)].get() == nullptr) {
        anyFree = true;
        break;
      }
      int rank = RankOf(slots_[At(s)].get());
      if (rank < 0) rank = std::numeric_limits<int>::max();
      if (rank > worstRank) {
        worstRank = rank;
        worst = s;
      }
    }
    // Only frees the slot; the player, at rank 0, is the first to be served by the loop below.
    // With 4 slots held by ranks 1 to 4, the car at rank 4 goes.
    if (!anyFree && worst >= 0) ClearSlot(worst);
  }

  // Only ranks below the slot count may enter, while the margin lets recorded cars stay beyond it.
  // The gap between the two limits is the hysteresis.
  const int entering = std::min(candidateCount_, vehicleCount_);
  for (int rank = 0; rank < entering; ++rank) {
    VEXA_CarController* car = candidateCar_[At(rank)];
    if (SlotOf(car) >= 0) continue;
    int free = -1;
    for (int s = 0; s < vehicleCount_ && free < 0; ++s)
      if (slots_[At(s)].get() == nullptr) free = s;
    // Cars kept by the margin can hold the remaining slots, so a near newcomer may have to wait
    // for a later refresh.
    if (free < 0) break;
    AssignSlot(free, car);
  }
  // These are raw pointers, good only for this call, so none are left for a later one to read.
  for (int i = 0; i < candidateCount_; ++i) candidateCar_[At(i)] = nullptr;
  candidateCount_ = 0;
}

// ---- Props ----

bool VEXA_ReplayCapture::PropListed(const platform::Rigidbody* body) const {
  for (const auto& p : props_)
    if (p.get() == body) return true;
  return false;
}

// propHadPart_ remembers that the body was taken as a detached part. Once the part reference reads
// null, this is the only way to tell it from a plain body, which never had one.
void VEXA_ReplayCapture::AssignProp(int prop, platform::Rigidbody* body, VEXA_DetachablePart* part) {
  const std::size_t p = At(prop);
  props_[p] = platform::Ref<platform::Rigidbody>(body);
  propPart_[p] = platform::Ref<VEXA_DetachablePart>(part);
  propHadPart_[p] = part != nullptr ? 1 : 0;
  propFirstFrame_[p] = buffer_->NextFrame();
  propOutOfRangeSince_[p] = -1;
}

void VEXA_ReplayCapture::ClearProp(int prop) {
  const std::size_t p = At(prop);
  props_[p] = {};
  propPart_[p] = {};
  propHadPart_[p] = 0;
  propFirstFrame_[p] = -1;
  propOutOfRangeSince_[p] = -1;
}

// First drops props that are gone or no longer needed, then fills the free entries with bodies
// found around the recorded cars. Entries freed by the first pass can be reused in the same call.
void VEXA_ReplayCapture::RefreshProps() {
  if (buffer_ == nullptr || director_ == nullptr || propCount_ == 0) return;
  const float radius = director_->propRadius;
  // Props are found within one radius but count as in range up to two, compared squared. With a
  // radius of 10, a body enters at 10 units and is out of range beyond 20, where the limit is 400.
  const float keepRangeSqr = (2.0f * radius) * (2.0f * radius);

  for (int p = 0; p < propCount_; ++p) {
    if (propFirstFrame_[At(p)] < 0) continue;
    platform::Rigidbody* body = props_[At(p)].get();
    const VEXA_DetachablePart* part = propPart_[At(p)].get();
    // A prop taken as a detached part is also dropped once the part is no longer broken, as its
    // body is then not a loose piece any more.
    if (body == nullptr || !body->gameObject().activeInHierarchy() ||
        (propHadPart_[At(p)] != 0 && (part == nullptr || !part->broken))) {
      ClearProp(p);
      continue;
    }
    bool inRange = false;
    const platform::Vector3 at = body->position();
    for (int s = 0; s < vehicleCount_ && !inRange; ++s)
      if (SlotCarActive(s) && DistanceSqr(slots_[At(s)]->transform().position(), at) <= keepRangeSqr) inRange = true;
    if (inRange)
      propOutOfRangeSince_[At(p)] = -1;
    else if (propOutOfRangeSince_[At(p)] < 0)
      propOutOfRangeSince_[At(p)] = buffer_->NextFrame();
    // Being out of range does not free the entry at once, because buffered frames still show the
    // prop near a car. If it left at frame 500, it is kept until the oldest buffered frame is 501;
    // coming back in range before that resets the mark.
    if (propOutOfRangeSince_[At(p)] >= 0 && propOutOfRangeSince_[At(p)] < buffer_->OldestFrame()) ClearProp(p);
  }

  // Always the lowest empty entry. The search only moves forward, which is enough because nothing
  // is cleared during the scan below.
  int free = 0;
  while (free < propCount_ && propFirstFrame_[At(free)] >= 0) ++free;
  if (free >= propCount_) return;
  const std::span<platform::Collider*> results(overlapBuffer_.data(), overlapBuffer_.size());
  for (int s = 0; s < vehicleCount_; ++s) {
    if (!SlotCarActive(s)) continue;
    const int hits = platform::Physics::OverlapSphereNonAlloc(slots_[At(s)]->transform().position(), radius, results,
                                                              platform::Physics::kAllLayers,
                                                              platform::QueryTriggerInteraction::Ignore);
    for (int i = 0; i < hits; ++i) {
      platform::Collider* collider = overlapBuffer_[At(i)];
      // Each result is nulled as it is read, and the loop goes on even when the entries are full,
      // so no collider pointer stays in the buffer after the call.
      overlapBuffer_[At(i)] = nullptr;
      if (collider == nullptr || free >= propCount_) continue;
      platform::Rigidbody* body = collider->attachedRigidbody();
      // A body with several colliders turns up once for each, and cars close together find the
      // same bodies; PropListed keeps such a body from taking two entries.
      if (body == nullptr || body->isKinematic() || !body->gameObject().activeInHierarchy() || PropListed(body))
        continue;
      VEXA_DetachablePart* part = body->GetComponent<VEXA_DetachablePart>();
      // A broken part is accepted even if it still sits under a car in the hierarchy. Other bodies
      // are accepted only when they have no car above them, which keeps a car's own bodies out of
      // the props.
      if (part != nullptr && part->broken) {
        AssignProp(free, body, part);
      } else if (body->GetComponentInParent<VEXA_CarController>(true) == nullptr) {
        AssignProp(free, body, nullptr);
      } else {
        continue;
      }
      while (free < propCount_ && propFirstFrame_[At(free)] >= 0) ++free;
    }
    if (free >= propCount_) return;
  }
}

// ---- Samples ----

void VEXA_ReplayCapture::SampleEarly(std::int64_t frame) {
  if (buffer_ == nullptr) return;
  for (int s = 0; s < vehicleCount_; ++s) {
    const std::size_t si = At(s);
    const platform::Rigidbody* body = slotRigid_[si].get();
    if (!SlotCarActive(s) || body == nullptr) continue;
    VEXA_ReplayVehicleFrame& record = buffer_->Vehicle(frame, s);
    record.position = body->position();
    record.rotation = body->rotation();
    record.velocity = body->velocity();
    record.angularVelocity = body->angularVelocity();
    record.flags = static_cast<std::uint16_t>(VEXA_ReplayVehicleFlags::Present);

    // A jump beyond the threshold between two samples restarts the car's history at this frame, so
    // the frames before the jump no longer count as part of it.
    if (slotHasLastPosition_[si] != 0 && DistanceSqr(record.position, slotLastPosition_[si]) > TELEPORT_DISTANCE_SQR)
      slotFirstFrame_[si] = frame;
    slotLastPosition_[si] = record.position;
    slotHasLastPosition_[si] = 1;

    const int wheels = std::min(slotWheelCount_[si], wheelCount_);
    platform::WheelHit hit;
    for (int w = 0; w < wheels; ++w) {
      VEXA_ReplayWheelFrame& wheelRecord = buffer_->Wheel(frame, s, w);
      const VEXA_WheelCollider* wheel = slotWheels_[si][At(w)].get();
      if (wheel == nullptr) {
        wheelRecord = VEXA_ReplayWheelFrame{};
        continue;
      }
      const bool grounded = wheel->GetGroundHit(hit);
      wheelRecord.rpm = wheel->Rpm();
      // The hit structure is shared by all wheels, so an airborne wheel must not read it: it could
      // still hold the slip of the wheel before.
      wheelRecord.forwardSlip = grounded ? hit.forwardSlip : 0.0f;
      wheelRecord.sidewaysSlip = grounded ? hit.sidewaysSlip : 0.0f;
      wheelRecord.temperature = wheel->totalWheelTemp;
      std::uint8_t flags = 0;
      if (grounded) flags |= VEXA_ReplayWheelFrame::FlagGrounded;
      if (wheel->isSkidding) flags |= VEXA_ReplayWheelFrame::FlagSkidding;
      wheelRecord.flags = flags;
    }
  }

  // Props are stored on even frames only, at half the rate of vehicles and wheels, so a reader
  // must not expect a prop sample at an odd frame.
  if (frame % 2 != 0) return;
  for (int p = 0; p < propCount_; ++p) {
    if (propFirstFrame_[At(p)] < 0) continue;
    VEXA_ReplayPropFrame& record = buffer_->Prop(frame, p);
    const platform::Rigidbody* body = props_[At(p)].get();
    // The entry keeps its place until RefreshProps clears it; until then its records say absent.
    if (body == nullptr) {
      record.present = 0;
      continue;
    }
    record.position = body->position();
    record.rotation = body->rotation();
    record.present = body->gameObject().activeInHierarchy() ? 1 : 0;
  }
}

void VEXA_ReplayCapture::SampleLate(std::int64_t frame) {
  if (buffer_ == nullptr) return;
  // Test hook that allocates on every n-th call. The lower bound of 1 avoids a remainder by zero
  // when the interval is 0.
  if (testFaults.sampleAllocationBytes > 0 &&
      ++testSampleCalls_ % std::max(testFaults.sampleAllocationEvery, 1) == 0)
    testAllocation_ = std::make_unique<std::byte[]>(testFaults.sampleAllocationBytes);
  using F = VEXA_ReplayVehicleFlags;
  for (int s = 0; s < vehicleCount_; ++s) {
    const std::size_t si = At(s);
    const VEXA_CarController* car = slots_[si].get();
    if (car == nullptr) continue;
    VEXA_ReplayVehicleFrame& r = buffer_->Vehicle(frame, s);
    // A record SampleEarly skipped, say for an inactive car or a missing rigidbody, is left alone
    // here too.
    if (!r.Present()) continue;
    // The asked inputs as the car can act on them: a binding that scales
    // past full travel or a script writing 1.2 is recorded at full travel,
    // so every recorded clip passes the clip reader's bounds.
    constexpr float kTravel = VEXA_ReplayClipIO::MaxInput;
    r.throttleP = std::clamp(car->throttleInput_P, -kTravel, kTravel);
    r.brakeP = std::clamp(car->brakeInput_P, -kTravel, kTravel);
    r.steerP = std::clamp(car->steerInput_P, -kTravel, kTravel);
    r.handbrakeP = std::clamp(car->handbrakeInput_P, -kTravel, kTravel);
    r.clutchP = std::clamp(car->clutchInput_P, -kTravel, kTravel);
    r.nosP = std::clamp(car->nosInput_P, -kTravel, kTravel);
    r.throttleV = car->throttleInput_V;
    r.brakeV = car->brakeInput_V;
    r.steerV = car->steerInput_V;
    r.handbrakeV = car->handbrakeInput_V;
    r.clutchV = car->clutchInput_V;
    r.gearInputV = car->gearInput_V;
    r.fuelV = car->fuelInput_V;
    r.nosV = car->nosInput_V;
    // The record stores the gear in 8 signed bits; clamping keeps an outlying value such as 300 at
    // 127 instead of letting it wrap to 44.
    r.gear = static_cast<std::int8_t>(std::clamp(car->currentGear, -128, 127));
    const VEXA_Gearbox* gearbox = slotGearbox_[si].get();
    r.gearState = gearbox != nullptr ? static_cast<std::uint8_t>(gearbox->currentGearState.gearState) : 0;

    // Built up locally and stored once at the end. It starts from Present because the final
    // assignment replaces the flags SampleEarly wrote.
    std::uint16_t flags = static_cast<std::uint16_t>(F::Present);
    if (const VEXA_Engine* engine = slotEngine_[si].get()) {
      r.engineRPM = engine->engineRPM;
      r.turboPsi = engine->turboChargePsi;
      if (engine->engineRunning) flags = flags | F::EngineRunning;
      if (engine->engineStarting) flags = flags | F::EngineStarting;
      if (engine->turboBlowOut) flags = flags | F::TurboBlowOut;
      if (engine->cutFuel) flags = flags | F::CutFuel;
      if (engine->launchControlActive) flags = flags | F::LaunchControl;
    } else {
      // Zeroed so that a car without an engine does not show values left in the record.
      r.engineRPM = 0.0f;
      r.turboPsi = 0.0f;
    }
    if (car->lowBeamLights) flags = flags | F::LowBeam;
    if (car->highBeamLights) flags = flags | F::HighBeam;
    if (car->indicatorsLeftLights) flags = flags | F::IndicatorL;
    if (car->indicatorsRightLights) flags = flags | F::IndicatorR;
    if (car->indicatorsAllLights) flags = flags | F::IndicatorAll;
    if (car->canControl) flags = flags | F::CanControl;
    if (car->externalControl) flags = flags | F::ExternalControl;
    if (car->shiftingNow) flags = flags | F::Shifting;
    r.flags = flags;
  }
}

// ---- Clip playback ----

void VEXA_ReplayCapture::OverrideSlots(const std::vector<VEXA_CarController*>& cars) {
  for (int s = 0; s < vehicleCount_; ++s) {
    VEXA_CarController* car = At(s) < cars.size() ? cars[At(s)] : nullptr;
    if (car == nullptr || car->Rigid().get() == nullptr)
      ClearSlot(s);
    else
      AssignSlot(s, car);
  }
}

void VEXA_ReplayCapture::OverrideProps(const std::vector<platform::Rigidbody*>& bodies) {
  for (int p = 0; p < propCount_; ++p) {
    platform::Rigidbody* body = At(p) < bodies.size() ? bodies[At(p)] : nullptr;
    if (body == nullptr) {
      ClearProp(p);
    } else {
      VEXA_DetachablePart* part = body->GetComponent<VEXA_DetachablePart>();
      // Only a broken part is passed on. Given an unbroken one, the entry would be dropped at the
      // next RefreshProps; as a plain body it stays.
      AssignProp(p, body, part != nullptr && part->broken ? part : nullptr);
    }
  }
}

// ---- Truncation ----

void VEXA_ReplayCapture::TruncateAfter(std::int64_t frame) {
  for (std::size_t i = snapshots_.size(); i-- > 0;)
    if (snapshots_[i].frame > frame) RemoveSnapshotAt(i);
  for (int s = 0; s < vehicleCount_; ++s) {
    const std::size_t si = At(s);
    if (slotFirstFrame_[si] > frame) slotFirstFrame_[si] = frame + 1;
    // The teleport test must compare with the position at the cut, not with one from the discarded
    // frames. If that frame has no record for the car, the test is skipped for the next sample.
    slotHasLastPosition_[si] = 0;
    if (slots_[si].get() != nullptr && buffer_ != nullptr && buffer_->Contains(frame)) {
      const VEXA_ReplayVehicleFrame& r = buffer_->Vehicle(frame, s);
      if (r.Present()) {
        slotLastPosition_[si] = r.position;
        slotHasLastPosition_[si] = 1;
      }
    }
  }
  for (int p = 0; p < propCount_; ++p) {
    if (propFirstFrame_[At(p)] > frame) propFirstFrame_[At(p)] = frame + 1;
    if (propOutOfRangeSince_[At(p)] > frame) propOutOfRangeSince_[At(p)] = frame + 1;
  }
}

// ---- Impacts and damage snapshots ----

void VEXA_ReplayCapture::OnCollisionEnter(VEXA_CarController* car, const platform::Collision& collision) {
  if (disposed_ || car == nullptr || director_ == nullptr || buffer_ == nullptr) return;
  if (director_->State() != VEXA_ReplayDirector::ReplayState::Recording || !director_->isActiveAndEnabled()) return;
  const std::int64_t frame = director_->ImpactFrame();
  if (frame < 0) return;
  const int slot = SlotOf(car);
  if (slot < 0 || collision.contactCount() <= 0) return;

  // Only the first contact is stored, however many there are; the check above makes sure it
  // exists.
  const platform::ContactPoint contact = collision.GetContact(0);
  const platform::GameObject* other = collision.gameObject();
  const int layer = other != nullptr ? other->layer() : 0;
  std::int32_t filter = 0;
  VEXA_Damage* damage = car->Damage().get();
  if (damage != nullptr && !damage->IsSpawnProtected() && LayerIn(damage->damageFilter, layer))
    filter |= VEXA_ReplayEvent::FilterDamage;
  const VEXA_Particles* particles = car->Particles().get();
  if (particles != nullptr && LayerIn(particles->collisionFilter, layer)) filter |= VEXA_ReplayEvent::FilterParticles;

  const platform::Vector3 impulse = collision.impulse();
  std::int32_t snapshotId = -1;
  if ((filter & VEXA_ReplayEvent::FilterDamage) != 0 && damage->enabled() &&
      std::min(impulse.magnitude() / DAMAGE_IMPULSE_SCALE, 10.0f) >= damage->minimumCollisionImpulse)
    snapshotId = SnapshotForImpact(car, slot, frame);

  const platform::Transform& t = car->transform();
  VEXA_ReplayEvent event;
  event.frame = frame;
  event.slot = slot;
  // Stored relative to the car, so the impact can be placed on it again wherever the replay puts
  // it.
  event.localPoint = t.InverseTransformPoint(contact.point);
  event.localNormal = t.InverseTransformDirection(contact.normal);
  event.localImpulse = t.InverseTransformDirection(impulse);
  event.relativeVelocity = collision.relativeVelocity().magnitude();
  event.filterFlags = filter;
  event.snapshotId = snapshotId;
  buffer_->AddEvent(event);
}

// Impacts of one car close together share a snapshot, so a scrape with many contacts does not
// capture one each. If the share window were 10 frames, a snapshot from frame 100 would serve
// impacts up to frame 110. The result is -1 when the capture gives nothing.
std::int32_t VEXA_ReplayCapture::SnapshotForImpact(VEXA_CarController* car, int slot, std::int64_t frame) {
  for (std::size_t i = snapshots_.size(); i-- > 0;) {
    const SnapshotEntry& e = snapshots_[i];
    if (e.car.get() == car && frame - e.frame <= SNAPSHOT_SHARE_FRAMES) return e.id;
  }
  std::unique_ptr<VEXA_DamageData::VEXA_DamageSnapshot> snapshot = VEXA_DamageData::CaptureSnapshot(car);
  if (!snapshot) return -1;
  SnapshotEntry entry;
  entry.id = nextSnapshotId_++;
  entry.slot = slot;
  entry.car = platform::Ref<VEXA_CarController>(car);
  entry.frame = frame;
  entry.snapshot = std::move(snapshot);
  snapshotBytes_ += entry.snapshot->bytes;
  // Copied before the entry is moved away and before eviction can shift the list.
  const std::int32_t id = entry.id;
  snapshots_.push_back(std::move(entry));
  EvictSnapshots();
  return id;
}

// Snapshots should be removed through here, so that snapshotBytes_ stays the sum of the entries;
// the size has to be read before the erase.
void VEXA_ReplayCapture::RemoveSnapshotAt(std::size_t index) {
  snapshotBytes_ -= snapshots_[index].snapshot ? snapshots_[index].snapshot->bytes : 0;
  snapshots_.erase(snapshots_.begin() + static_cast<std::ptrdiff_t>(index));
}

void VEXA_ReplayCapture::EvictSnapshots() {
  // A snapshot outlives its own frame by the share window, since a later impact may refer to it.
  // With a window of 10 and an oldest frame of 200, one from 190 stays for an impact at 200 and
  // one from 189 goes. Entries are appended as impacts arrive, so the front is tested first.
  const std::int64_t oldest = buffer_->OldestFrame();
  while (!snapshots_.empty() && snapshots_.front().frame < oldest - SNAPSHOT_SHARE_FRAMES) RemoveSnapshotAt(0);

  const auto budget = static_cast<std::int64_t>(static_cast<double>(director_->damageSnapshotBudgetMB) * kBytesPerMB);
  if (snapshotBytes_ > budget) {
    std::size_t i = 0;
    // Removes from the oldest end but passes over each car's latest snapshot, so the total may
    // stay above the budget. The index does not advance after a removal, because the next entry
    // has moved into that place.
    while (snapshotBytes_ > budget && i < snapshots_.size()) {
      bool newestOfCar = true;
      for (const SnapshotEntry& other : snapshots_)
        if (other.car == snapshots_[i].car && other.frame > snapshots_[i].frame) newestOfCar = false;
      if (newestOfCar)
        ++i;
      else
        RemoveSnapshotAt(i);
    }
    // Warns once per spell over budget; the flag is cleared at the end when the total fits again.
    if (snapshotBytes_ > budget && !budgetExceededByFloorWarned_) {
      budgetExceededByFloorWarned_ = true;
      const VEXA_Settings* settings = VEXA_Settings::Instance();
      if (settings != nullptr && settings->verboseLog) {
        std::string cars;
        for (const SnapshotEntry& e : snapshots_) {
          if (!cars.empty()) cars += ", ";
          const VEXA_CarController* c = e.car.get();
          cars += c != nullptr ? c->gameObject().name() : std::string("<null>");
        }
        platform::Debug::LogWarning(
            "VEXA_ReplayDirector: the damage-snapshot budget (" + OneDecimal(budget / kBytesPerMB) +
                " MB) is exceeded by the retained per-car minimum alone (" +
                OneDecimal(static_cast<double>(snapshotBytes_) / kBytesPerMB) +
                " MB) — every remaining snapshot is some car's only one and cannot be evicted further without "
                "breaking damage replay for that car. Raise Damage Snapshot Budget MB, or accept the higher memory "
                "floor. Cars: " + cars,
            director_);
      }
    }
  }
  if (snapshotBytes_ <= budget) budgetExceededByFloorWarned_ = false;
}

}  // namespace QuorvaneGames
