/*
 * Times reflection captures by frame count alone: RenderProbe hands out an id and fixes the frame
 * at which that capture counts as done, and IsFinishedRendering compares the current frame with
 * it, tracking just the latest capture.
 */
#include "vexa/platform/render/reflection_probe.h"

#include <string>

#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"

namespace platform {

namespace {

// Frames a capture takes, counted from the frame that asked for it.
std::uint64_t FramesFor(ReflectionProbeTimeSlicingMode mode) {
  switch (mode) {
    case ReflectionProbeTimeSlicingMode::NoTimeSlicing:
      return 1;
    case ReflectionProbeTimeSlicingMode::AllFacesAtOnce:
      return 9;
    case ReflectionProbeTimeSlicingMode::IndividualFaces:
      return 14;
  }
  return 1;
}

}  // namespace

// A copy has no capture in progress.
ReflectionProbe::ReflectionProbe(const ReflectionProbe& other)
    : Behaviour(other),
      mode_(other.mode_),
      refreshMode_(other.refreshMode_),
      timeSlicingMode_(other.timeSlicingMode_),
      size_(other.size_),
      blendDistance_(other.blendDistance_),
      importance_(other.importance_),
      nearClipPlane_(other.nearClipPlane_),
      farClipPlane_(other.farClipPlane_),
      shadowDistance_(other.shadowDistance_),
      hdr_(other.hdr_),
      boxProjection_(other.boxProjection_),
      resolution_(other.resolution_),
      cullingMask_(other.cullingMask_) {}

int ReflectionProbe::RenderProbe() {
  currentRenderId_ = nextRenderId_++;
  // The time slicing mode counts at the moment of asking, so changing it later leaves this capture
  // alone: asked for in frame 100 with AllFacesAtOnce, it is done from frame 109.
  doneAtFrame_ = Time::frameCount() + FramesFor(timeSlicingMode_);
  return currentRenderId_;
}

bool ReflectionProbe::IsFinishedRendering(int renderId) const {
  // With ids 0 to 2 handed out, 0 and 1 read as done and 3 does not.
  if (renderId != currentRenderId_) return renderId >= 0 && renderId < nextRenderId_;
  return Time::frameCount() >= doneAtFrame_;
}

}  // namespace platform
