/*
 * Offers two ways to a screenshot: a queue that the renderer empties when it draws, and an
 * installed function that CaptureNow calls at once and whose outcome it returns. The two share no
 * state.
 */
#include "vexa/platform/render/screen_capture.h"

#include <algorithm>

#include "vexa/platform/app/application.h"
#include "vexa/platform/runtime/runtime.h"

namespace platform {

namespace {
std::vector<ScreenshotRequest>& Pending() {
  static std::vector<ScreenshotRequest> pending;
  static const bool registered = [] {
    StaticResets::Register(&ScreenCapture::Reset);
    return true;
  }();
  (void)registered;
  return pending;
}

// Unlike the queue, the installed function is not cleared by Reset; it changes through
// SetImmediateCapture.
ScreenCapture::ImmediateCapture& Immediate() {
  static ScreenCapture::ImmediateCapture capture;
  return capture;
}
}  // namespace

void ScreenCapture::CaptureScreenshot(const std::filesystem::path& path, int superSize) {
  std::filesystem::path full = path.is_absolute() ? path : Application::persistentDataPath() / path;
  Pending().push_back({std::move(full), std::clamp(superSize, 1, kMaxSuperSize)});
}

bool ScreenCapture::hasPendingRequests() { return !Pending().empty(); }

void ScreenCapture::TakeRequests(std::vector<ScreenshotRequest>& out) {
  out.clear();
  // Swapping hands the caller's emptied buffer to the queue, so its capacity is used again.
  std::swap(out, Pending());
}

void ScreenCapture::Reset() { Pending().clear(); }

FileStatus ScreenCapture::CaptureNow(const std::filesystem::path& given, int superSize) {
  if (given.empty() || !given.has_filename())
    return FileStatus::Failure(FileError::Io, "the screenshot path '" + given.string() + "' names no file");
  // Checked before any folder is made, so a run without a renderer leaves nothing on disk.
  if (!Immediate()) return FileStatus::Failure(FileError::Io, "no renderer is running, so nothing can be drawn");
  std::error_code ec;
  // A bare file name has no parent folder; the absolute path gives create_directories one to work
  // on.
  const std::filesystem::path path = std::filesystem::absolute(given, ec);
  if (ec) return FileStatus::Failure(FileError::Io, "the screenshot path " + given.string() + ": " + ec.message());
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec)
    return FileStatus::Failure(FileError::Io,
                               "the folder " + path.parent_path().string() + " cannot be made: " + ec.message());
  return Immediate()(path, std::clamp(superSize, 1, kMaxSuperSize));
}

void ScreenCapture::SetImmediateCapture(ImmediateCapture capture) { Immediate() = std::move(capture); }

}  // namespace platform
