#include "vexa/platform/render/visibility.h"

#include <exception>
#include <vector>

#include "vexa/platform/math/plane.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/frustum.h"
#include "vexa/platform/render/screen_capture.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {

namespace {

// One camera's view as the questions read it.
struct VisibilityView {
  std::uint32_t mask = 0;  // the camera's culling mask
  Plane planes[kFrustumPlaneCount];
};

struct VisibilityCatchUpEntry {
  Ref<Component> owner;
  int part = 0;
  Bounds bounds;
  std::uint32_t mask = 0;
  Visibility::CatchUp catchUp = nullptr;
  bool anyView = false;  // runs in any drawn frame, whatever the cameras see
};

struct VisibilityState {
  FrameDrawing mode = FrameDrawing::EveryFrame;
  bool viewsCurrent = false;
  std::vector<VisibilityView> views;            // kept between frames: refilled, not reallocated
  std::vector<VisibilityCatchUpEntry> entries;  // likewise
  std::vector<VisibilityCatchUpEntry> running;  // the entries a catch-up pass walks
};

VisibilityState& VisibilityShared() {
  static VisibilityState state = [] {
    // Room for the usual scene's cameras and skipped parts from the start, so
    // a frame that skips more than the ones before it seldom allocates.
    VisibilityState s;
    s.views.reserve(16);
    s.entries.reserve(1024);
    s.running.reserve(1024);
    return s;
  }();
  static const bool registered = [] {
    StaticResets::Register([] {
      VisibilityState& s = VisibilityShared();
      s.mode = FrameDrawing::EveryFrame;
      s.viewsCurrent = false;
      s.views.clear();
      s.entries.clear();
      s.running.clear();
    });
    return true;
  }();
  (void)registered;
  return state;
}

const std::vector<VisibilityView>& VisibilityViews() {
  VisibilityState& s = VisibilityShared();
  if (!s.viewsCurrent) {
    s.views.clear();
    for (const Camera* camera : Camera::allCameras()) {
      VisibilityView& view = s.views.emplace_back();
      view.mask = static_cast<std::uint32_t>(camera->cullingMask());
      CalculateFrustumPlanes(*camera, view.planes);
    }
    s.viewsCurrent = true;
  }
  return s.views;
}

// A camera draws the box, whether or not the frame is drawn.
bool CameraSees(const Bounds& bounds, std::uint32_t mask) {
  for (const VisibilityView& view : VisibilityViews())
    if ((view.mask & mask) != 0 && TestPlanesAABB(view.planes, kFrustumPlaneCount, bounds)) return true;
  return false;
}

}  // namespace

FrameDrawing Visibility::frameDrawing() { return VisibilityShared().mode; }

void Visibility::SetFrameDrawing(FrameDrawing mode) { VisibilityShared().mode = mode; }

bool Visibility::FrameDrawn() {
  switch (VisibilityShared().mode) {
    case FrameDrawing::EveryFrame:
      return true;
    case FrameDrawing::OnRequest:
      return ScreenCapture::hasPendingRequests();
    case FrameDrawing::Never:
      return false;
  }
  return true;
}

bool Visibility::AnyCameraDraws(const Bounds& worldBounds, std::uint32_t layerMask) {
  return FrameDrawn() && CameraSees(worldBounds, layerMask);
}

void Visibility::CatchUpWhenDrawn(Component& owner, int part, const Bounds& worldBounds, std::uint32_t layerMask,
                                  CatchUp catchUp) {
  if (catchUp == nullptr) return;
  VisibilityShared().entries.push_back({Ref<Component>(&owner), part, worldBounds, layerMask, catchUp});
}

void Visibility::CatchUpWhenFrameDrawn(Component& owner, int part, CatchUp catchUp) {
  if (catchUp == nullptr) return;
  VisibilityShared().entries.push_back({Ref<Component>(&owner), part, Bounds(), 0, catchUp, true});
}

void Visibility::CatchUpBeforeDraw() {
  VisibilityState& s = VisibilityShared();
  if (s.entries.empty()) return;
  s.viewsCurrent = false;  // the cameras' poses as they are drawn
  // A catch-up that keeps another entry lands in `entries`, after the walk.
  s.running.swap(s.entries);
  for (VisibilityCatchUpEntry& entry : s.running) {
    Component* owner = entry.owner.get();
    if (owner == nullptr) continue;
    if (!entry.anyView && !CameraSees(entry.bounds, entry.mask)) {
      s.entries.push_back(entry);
      continue;
    }
    try {
      entry.catchUp(*owner, entry.part);
    } catch (const std::exception& e) {
      Runtime::ReportException(e, Ref<const Object>(owner));
    } catch (...) {
      Runtime::ReportUnknownException(Ref<const Object>(owner));
    }
  }
  s.running.clear();
}

int Visibility::pendingCatchUps() { return static_cast<int>(VisibilityShared().entries.size()); }

void Visibility::BeginFrame() {
  VisibilityState& s = VisibilityShared();
  s.entries.clear();
  s.viewsCurrent = false;
}

void Visibility::ViewsMoved() { VisibilityShared().viewsCurrent = false; }

}  // namespace platform
