#pragma once
// VEXA_ReplayCapture: the replay director's recorder of body poses, inputs
// and impacts; it listens to the vehicles' collision entries from its
// creation until it is disposed.

namespace QuorvaneGames {

class VEXA_ReplayCapture {
 public:
  VEXA_ReplayCapture() = default;
  VEXA_ReplayCapture(const VEXA_ReplayCapture&) = delete;
  VEXA_ReplayCapture& operator=(const VEXA_ReplayCapture&) = delete;
};

}  // namespace QuorvaneGames
