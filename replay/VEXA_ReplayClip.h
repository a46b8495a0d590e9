#pragma once
// VEXA_ReplayClip: a self-contained replay clip in memory, as read from or
// written to a clip file.

namespace QuorvaneGames {

class VEXA_ReplayClip {
 public:
  VEXA_ReplayClip() = default;
};

}  // namespace QuorvaneGames
