#pragma once
// Shared by the capture and playback halves of the replay (not a public header).

#include <cstddef>
#include <cstdio>
#include <string>

namespace QuorvaneGames::replay_detail {

// A frame, slot or body index as a container position.
inline std::size_t At(int i) { return static_cast<std::size_t>(i); }

// The value with one decimal, for the log.
inline std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace QuorvaneGames::replay_detail
