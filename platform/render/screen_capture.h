#pragma once
// ScreenCapture: requests for a PNG screenshot of the next rendered frame.
// The renderer takes the requests when it draws that frame, renders it at
// superSize times the screen size and writes the files; without a renderer
// nothing is written and the requests are dropped when the runtime ends.

#include <filesystem>
#include <functional>
#include <vector>

#include "vexa/platform/storage/files.h"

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

  // Draws the current view now at superSize times the screen size and writes
  // it as a PNG to the path (missing folders are created; a relative path is
  // taken from the working folder, as file operations take it); the outcome
  // says whether the file was written and, if not, why. Without a running
  // renderer nothing is drawn and the outcome says so.
  static FileStatus CaptureNow(const std::filesystem::path& path, int superSize = 1);

  // The running renderer installs what CaptureNow calls (and removes it).
  using ImmediateCapture = std::function<FileStatus(const std::filesystem::path& path, int superSize)>;
  static void SetImmediateCapture(ImmediateCapture capture);
};

}  // namespace platform
