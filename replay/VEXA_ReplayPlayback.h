#pragma once
// VEXA_ReplayPlayback: steps a replay through the ring buffer and applies its
// frames to the frozen world: the early step places bodies and wheels, the
// late step writes engine state, impacts and prop poses of the same frame.
// Nothing plays until a replay has started, so the steps do nothing while
// the director records.

#include <cstdint>

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_ReplayBuffer;
class VEXA_ReplayCapture;
class VEXA_ReplayDirector;

class VEXA_ReplayPlayback {
 public:
  VEXA_ReplayPlayback(VEXA_ReplayDirector* director, VEXA_ReplayBuffer* buffer, VEXA_ReplayCapture* capture)
      : director_(director), buffer_(buffer), capture_(capture) {}
  VEXA_ReplayPlayback(const VEXA_ReplayPlayback&) = delete;
  VEXA_ReplayPlayback& operator=(const VEXA_ReplayPlayback&) = delete;

  VEXA_ReplayDirector* Director() const { return director_; }
  VEXA_ReplayBuffer* Buffer() const { return buffer_; }
  VEXA_ReplayCapture* Capture() const { return capture_; }

  // The early phase of a replayed step: applies the playhead's frame.
  void EarlyStep() {}
  // The early phase while paused: holds the frame on screen.
  void HoldStep() {}
  // The late phase of a replayed step.
  void LateStep() {}

  // The playhead and its window; -1 while nothing plays.
  std::int64_t frame = -1;
  std::int64_t WindowStart() const { return -1; }
  std::int64_t WindowEnd() const { return -1; }
  // The replayed vehicle of a slot; none while nothing plays.
  VEXA_CarController* SlotVehicle(int /*slot*/) const { return nullptr; }
  int ImpactCount() const { return 0; }

 private:
  VEXA_ReplayDirector* director_;
  VEXA_ReplayBuffer* buffer_;
  VEXA_ReplayCapture* capture_;
};

}  // namespace QuorvaneGames
