#pragma once
// VEXA_ReplayBuffer: the replay's ring buffer. Flat arrays of vehicle, wheel
// and prop frame records and one cut flag per row, sized once; frame numbers
// are consecutive 64-bit integers and frame f lives in row f mod capacity, so
// a full buffer reuses the oldest row. Impact events live in a ring of their
// own, oldest first. Nothing allocates after construction.
//
// Every array size and record index is computed in 64 bits: the largest
// settings ask for well over 2 GB.

#include <cstdint>
#include <vector>

#include "vexa/replay/VEXA_ReplayFrames.h"

namespace QuorvaneGames {

class VEXA_ReplayBuffer {
 public:
  // Counts below 1 (props below 0) are raised to it; a step that is not above
  // 0 (NaN too) becomes the engine's current physics step. Throws
  // std::bad_alloc when the arrays cannot be allocated.
  VEXA_ReplayBuffer(std::int32_t capacityFrames, std::int32_t maxVehicles, std::int32_t maxWheelsPerVehicle,
                    std::int32_t maxProps, std::int32_t maxEvents, float stepSeconds);
  VEXA_ReplayBuffer(const VEXA_ReplayBuffer&) = delete;
  VEXA_ReplayBuffer& operator=(const VEXA_ReplayBuffer&) = delete;

  // The memory estimate of a buffer of these (already clamped) counts.
  static std::int64_t EstimateBytes(std::int64_t capacity, std::int64_t vehicles, std::int64_t wheels,
                                    std::int64_t props, std::int64_t events);

  std::int32_t CapacityFrames() const { return capacity_; }
  std::int32_t MaxVehicles() const { return maxVehicles_; }
  std::int32_t MaxWheelsPerVehicle() const { return maxWheels_; }
  std::int32_t MaxProps() const { return maxProps_; }
  std::int32_t MaxEvents() const { return static_cast<std::int32_t>(events_.size()); }
  std::int32_t Count() const { return count_; }
  std::int64_t NextFrame() const { return nextFrame_; }
  std::int32_t EventCount() const { return eventCount_; }
  std::int64_t NewestFrame() const { return count_ == 0 ? -1 : newest_; }
  std::int64_t OldestFrame() const { return NewestFrame() - count_ + 1; }
  std::int64_t PendingCutFrame() const { return pendingCutFrame_; }

  float StepSeconds = 0.0f;           // seconds per frame
  std::int64_t ApproximateBytes = 0;  // memory estimate

  std::int32_t Row(std::int64_t frame) const;

  // Opens the next frame: clears its row's presence flags, sets or clears its
  // cut flag and drops events older than the oldest frame kept.
  std::int64_t BeginFrame();

  // Writable records. They do not check that the frame is stored (a frame
  // outside the range names another frame's row): callers test Contains first
  // or use the frame they just began. The indices are asserted in debug builds.
  VEXA_ReplayVehicleFrame& Vehicle(std::int64_t frame, std::int32_t slot);
  VEXA_ReplayWheelFrame& Wheel(std::int64_t frame, std::int32_t slot, std::int32_t wheel);
  VEXA_ReplayPropFrame& Prop(std::int64_t frame, std::int32_t prop);

  // Cuts a stored frame, or the earliest requested future frame.
  void MarkCut(std::int64_t frame);
  bool Contains(std::int64_t frame) const;
  bool IsCut(std::int64_t frame) const;

  // Appends an event; a full ring drops its oldest first.
  void AddEvent(const VEXA_ReplayEvent& event);
  // The i-th event from the oldest, 0 <= i < EventCount (asserted in debug builds).
  VEXA_ReplayEvent& EventAt(std::int32_t i);

  // Forgets every frame and event; numbering goes on and the next frame is a cut.
  void Clear();
  // Drops every frame after `frame` and the events after it; the next frame
  // begun is frame + 1.
  void TruncateAfter(std::int64_t frame);

 private:
  std::int32_t capacity_ = 1;
  std::int32_t maxVehicles_ = 1;
  std::int32_t maxWheels_ = 1;
  std::int32_t maxProps_ = 0;
  std::vector<VEXA_ReplayVehicleFrame> vehicleFrames_;
  std::vector<VEXA_ReplayWheelFrame> wheelFrames_;
  std::vector<VEXA_ReplayPropFrame> propFrames_;
  std::vector<std::uint8_t> cutFlags_;
  std::vector<VEXA_ReplayEvent> events_;
  std::int64_t newest_ = -1;
  std::int64_t nextFrame_ = 0;
  std::int32_t count_ = 0;
  std::int32_t eventHead_ = 0;
  std::int32_t eventCount_ = 0;
  std::int64_t pendingCutFrame_ = -1;
};

}  // namespace QuorvaneGames
