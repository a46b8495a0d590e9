#include "platform/render/screen_capture.h"

#include <algorithm>

#include "platform/app/application.h"
#include "platform/runtime/runtime.h"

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
}  // namespace

void ScreenCapture::CaptureScreenshot(const std::filesystem::path& path, int superSize) {
  std::filesystem::path full = path.is_absolute() ? path : Application::persistentDataPath() / path;
  Pending().push_back({std::move(full), std::clamp(superSize, 1, kMaxSuperSize)});
}

bool ScreenCapture::hasPendingRequests() { return !Pending().empty(); }

void ScreenCapture::TakeRequests(std::vector<ScreenshotRequest>& out) {
  out.clear();
  std::swap(out, Pending());
}

void ScreenCapture::Reset() { Pending().clear(); }

}  // namespace platform
