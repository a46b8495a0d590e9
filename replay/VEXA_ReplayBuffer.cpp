/*
 * Keeps the most recent frames of a replay in flat arrays, with their events in a second ring. A
 * writer calls BeginFrame, fills the records of the returned frame and adds events; once the
 * buffer is full, each new frame takes over the oldest row. Rows are found by remainder alone, so
 * readers must ask Contains first. Clear and TruncateAfter shorten the stored range by moving
 * counters and leave the frame records as they are.
 */
#include "vexa/replay/VEXA_ReplayBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/time.h"

namespace QuorvaneGames {

namespace {

// Index checks of the record accessors: an assertion in debug builds (the
// record of index 0 is handed out after it, so nothing reads out of range),
// nothing at all in release builds.
#ifndef NDEBUG
bool InRange(std::int64_t value, std::int64_t size, const char* what) {
  if (value >= 0 && value < size) return true;
  PLATFORM_ASSERT(value >= 0 && value < size, what);
  return false;
}
#define VEXA_REPLAY_INDEX(value, size, what) ((InRange((value), (size), (what))) ? (value) : 0)
#else
#define VEXA_REPLAY_INDEX(value, size, what) (value)
#endif

std::size_t Size(std::int64_t n) { return static_cast<std::size_t>(n); }

}  // namespace

std::int64_t VEXA_ReplayBuffer::EstimateBytes(std::int64_t capacity, std::int64_t vehicles, std::int64_t wheels,
                                              std::int64_t props, std::int64_t events) {
  const std::int64_t vehicleRecords = capacity * vehicles;
  // For 1000 frames, 2 vehicles, 4 wheels, 10 props and 64 events: 248000 + 160000 + 320000 + 1000
  // + 4096 = 733096 bytes.
  return 124 * vehicleRecords + 20 * vehicleRecords * wheels + 32 * capacity * props + capacity + 64 * events;
}

VEXA_ReplayBuffer::VEXA_ReplayBuffer(std::int32_t capacityFrames, std::int32_t maxVehicles,
                                     std::int32_t maxWheelsPerVehicle, std::int32_t maxProps,
                                     std::int32_t maxEvents, float stepSeconds)
    : capacity_(std::max(capacityFrames, 1)),
      maxVehicles_(std::max(maxVehicles, 1)),
      maxWheels_(std::max(maxWheelsPerVehicle, 1)),
      maxProps_(std::max(maxProps, 0)) {
  const std::int64_t capacity = capacity_;
  const std::int64_t events = std::max(maxEvents, 1);
  vehicleFrames_.resize(Size(capacity * maxVehicles_));
  wheelFrames_.resize(Size(capacity * maxVehicles_ * maxWheels_));
  propFrames_.resize(Size(capacity * maxProps_));
  cutFlags_.resize(Size(capacity));
  events_.resize(Size(events));
  // isgreater is false for NaN without raising a floating-point exception, so NaN takes the
  // fallback as well.
  StepSeconds = std::isgreater(stepSeconds, 0.0f) ? stepSeconds : platform::Time::fixedDeltaTime();
  ApproximateBytes = EstimateBytes(capacity, maxVehicles_, maxWheels_, maxProps_, events);
}

std::int32_t VEXA_ReplayBuffer::Row(std::int64_t frame) const {
  std::int64_t row = frame % capacity_;
  // The remainder keeps the sign of the frame: with a capacity of 100, frame -1 gives -1 and
  // becomes row 99.
  if (row < 0) row += capacity_;  // a negative frame still names a row
  return static_cast<std::int32_t>(row);
}

std::int64_t VEXA_ReplayBuffer::BeginFrame() {
  const std::int64_t f = nextFrame_;
  newest_ = f;
  nextFrame_ = f + 1;
  // Must be updated before OldestFrame is used below. With a capacity of 3, beginning frame 3
  // leaves count at 3 and makes frame 1 the oldest, while frame 3 reuses row 0.
  count_ = std::min(count_ + 1, capacity_);

  const std::int64_t row = Row(f);
  VEXA_ReplayVehicleFrame* vehicles = vehicleFrames_.data() + row * maxVehicles_;
  // Only the flags are cleared. The other fields still hold the row's former frame until the
  // writer fills them, so a reader has to check presence first.
  for (std::int32_t s = 0; s < maxVehicles_; ++s) vehicles[s].flags = 0;
  VEXA_ReplayPropFrame* props = propFrames_.data() + row * maxProps_;
  for (std::int32_t p = 0; p < maxProps_; ++p) props[p].present = 0;

  if (pendingCutFrame_ >= 0 && f >= pendingCutFrame_) {
    cutFlags_[Size(row)] = 1;
    pendingCutFrame_ = -1;
  } else {
    // A reused row may carry the cut flag of the frame it held before.
    cutFlags_[Size(row)] = 0;
  }

  const std::int64_t oldest = OldestFrame();
  const std::int32_t ring = MaxEvents();
  // Stops at the first event recent enough, which relies on events having been added in frame
  // order.
  while (eventCount_ > 0 && events_[Size(eventHead_)].frame < oldest) {
    events_[Size(eventHead_)] = VEXA_ReplayEvent{};
    eventHead_ = (eventHead_ + 1) % ring;
    --eventCount_;
  }
  return f;
}

VEXA_ReplayVehicleFrame& VEXA_ReplayBuffer::Vehicle(std::int64_t frame, std::int32_t slot) {
  const std::int64_t s = VEXA_REPLAY_INDEX(slot, maxVehicles_, "replay buffer: vehicle slot out of range");
  return vehicleFrames_[Size(std::int64_t{Row(frame)} * maxVehicles_ + s)];
}

VEXA_ReplayWheelFrame& VEXA_ReplayBuffer::Wheel(std::int64_t frame, std::int32_t slot, std::int32_t wheel) {
  const std::int64_t s = VEXA_REPLAY_INDEX(slot, maxVehicles_, "replay buffer: vehicle slot out of range");
  const std::int64_t w = VEXA_REPLAY_INDEX(wheel, maxWheels_, "replay buffer: wheel index out of range");
  // Nested layout: with 4 vehicles and 6 wheels, row 2, slot 1, wheel 3 is (2 * 4 + 1) * 6 + 3 =
  // 57.
  return wheelFrames_[Size((std::int64_t{Row(frame)} * maxVehicles_ + s) * maxWheels_ + w)];
}

VEXA_ReplayPropFrame& VEXA_ReplayBuffer::Prop(std::int64_t frame, std::int32_t prop) {
  // Without prop storage there is no record to hand out at all.
  if (maxProps_ == 0) {
#ifndef NDEBUG
    PLATFORM_ASSERT(maxProps_ > 0, "replay buffer: this buffer records no props");
#endif
    static VEXA_ReplayPropFrame none;
    // The dummy is shared by all buffers and blanked on each call, so what a caller writes into it
    // is lost.
    none = {};
    return none;
  }
  const std::int64_t p = VEXA_REPLAY_INDEX(prop, maxProps_, "replay buffer: prop index out of range");
  return propFrames_[Size(std::int64_t{Row(frame)} * maxProps_ + p)];
}

void VEXA_ReplayBuffer::MarkCut(std::int64_t frame) {
  if (Contains(frame)) {
    cutFlags_[Size(Row(frame))] = 1;
  } else if (frame >= nextFrame_) {
    // One future cut is remembered, the earliest: after a request for frame 100, one for 120 is
    // dropped. Frames older than the stored range are ignored.
    if (pendingCutFrame_ < 0 || frame < pendingCutFrame_) pendingCutFrame_ = frame;
  }
}

bool VEXA_ReplayBuffer::Contains(std::int64_t frame) const {
  return count_ > 0 && frame >= OldestFrame() && frame <= NewestFrame();
}

bool VEXA_ReplayBuffer::IsCut(std::int64_t frame) const { return Contains(frame) && cutFlags_[Size(Row(frame))] != 0; }

void VEXA_ReplayBuffer::AddEvent(const VEXA_ReplayEvent& event) {
  const std::int32_t ring = MaxEvents();
  if (eventCount_ == ring) {
    eventHead_ = (eventHead_ + 1) % ring;
    --eventCount_;
  }
  // In a full ring this is the slot just given up: with 4 slots and the head at 2, the head moves
  // to 3, the count to 3, and (3 + 3) % 4 = 2 is overwritten.
  events_[Size((eventHead_ + eventCount_) % ring)] = event;
  ++eventCount_;
}

VEXA_ReplayEvent& VEXA_ReplayBuffer::EventAt(std::int32_t i) {
  // With no event stored, the (zeroed) record at the head is handed out after the assertion.
  const std::int64_t index = VEXA_REPLAY_INDEX(i, eventCount_, "replay buffer: event index out of range");
  return events_[Size((eventHead_ + index) % MaxEvents())];
}

void VEXA_ReplayBuffer::Clear() {
  eventCount_ = 0;
  eventHead_ = 0;
  std::fill(events_.begin(), events_.end(), VEXA_ReplayEvent{});
  newest_ = -1;
  count_ = 0;
  // nextFrame_ is left alone, so numbers handed out before are not used again, and the jump in
  // time is marked as a cut.
  pendingCutFrame_ = nextFrame_;
}

void VEXA_ReplayBuffer::TruncateAfter(std::int64_t frame) {
  if (count_ == 0 || frame >= NewestFrame()) return;
  // Nothing would remain. Clear keeps the numbering, so in this case the next frame is not frame +
  // 1.
  if (frame < OldestFrame()) {
    Clear();
    return;
  }
  // With frames 10 to 19 stored and a cut after 14, the count falls from 10 to 5 and the next
  // frame is 15. newest_ must change after this line, which still reads the old value.
  count_ -= static_cast<std::int32_t>(NewestFrame() - frame);
  newest_ = frame;
  nextFrame_ = frame + 1;
  const std::int32_t ring = MaxEvents();
  while (eventCount_ > 0) {
    VEXA_ReplayEvent& last = events_[Size((eventHead_ + eventCount_ - 1) % ring)];
    if (last.frame <= frame) break;
    last = VEXA_ReplayEvent{};
    --eventCount_;
  }
  // A cut requested for the dropped future would otherwise strike an unrelated frame once the
  // numbers are used again.
  if (pendingCutFrame_ > frame) pendingCutFrame_ = -1;
}

}  // namespace QuorvaneGames
