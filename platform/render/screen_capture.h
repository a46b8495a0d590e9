#pragma once
// ScreenCapture: requests for a PNG screenshot of the next rendered frame.
// The renderer takes the requests when it draws that frame, renders it at
// superSize times the screen size and writes the files; without a renderer
// nothing is written and the requests are dropped when the runtime ends.

#include <filesystem>
#include <vector>

namespace platform {

struct ScreenshotRequest {
  std::filesystem::path path;  // absolute
  int superSize = 1;           // resolution multiplier, [1, ScreenCapture::kMaxSuperSize]
};

class ScreenCapture {
 public:
  static constexpr int kMaxSuperSize = 8;

  // A relative path lands in the persistent data folder; missing folders on
  // the way are created. superSize is clamped to [1, kMaxSuperSize].
  static void CaptureScreenshot(const std::filesystem::path& path, int superSize = 1);
  static bool hasPendingRequests();
  // Moves the pending requests into `out` (emptied first), oldest first.
  static void TakeRequests(std::vector<ScreenshotRequest>& out);
  static void Reset();
};

}  // namespace platform
