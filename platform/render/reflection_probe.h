#pragma once
// ReflectionProbe: a realtime reflection probe as data. A capture is asked for
// with RenderProbe, which returns its id; IsFinishedRendering tells when that
// capture is done, which depends on how it is spread over frames (the time
// slicing): the whole capture is done at the end of the frame that asked for
// it, all faces at once after 9 frames, each face in its own frame after 14.

#include <cstdint>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/render/quality_settings.h"
#include "vexa/platform/scene/component.h"

namespace platform {

// How one capture is spread over frames.
enum class ReflectionProbeTimeSlicingMode {
  AllFacesAtOnce = 0,   // the six faces over several frames, shown when all are done
  IndividualFaces = 1,  // each face in its own frame
  NoTimeSlicing = 2,    // the whole capture in one frame
};

enum class ReflectionProbeMode { Baked = 0, Realtime = 1, Custom = 2 };
enum class ReflectionProbeRefreshMode { OnAwake = 0, EveryFrame = 1, ViaScripting = 2 };

class ReflectionProbe final : public Behaviour {
  PLATFORM_TYPE(ReflectionProbe, Behaviour, "platform.ReflectionProbe", 0)

 public:
  ReflectionProbe() = default;
  ReflectionProbe(const ReflectionProbe& other);

  ReflectionProbeMode mode() const { return mode_; }
  void SetMode(ReflectionProbeMode mode) { mode_ = mode; }
  ReflectionProbeRefreshMode refreshMode() const { return refreshMode_; }
  void SetRefreshMode(ReflectionProbeRefreshMode mode) { refreshMode_ = mode; }
  ReflectionProbeTimeSlicingMode timeSlicingMode() const { return timeSlicingMode_; }
  void SetTimeSlicingMode(ReflectionProbeTimeSlicingMode mode) { timeSlicingMode_ = mode; }
  Vector3 size() const { return size_; }  // m, the box the probe affects
  void SetSize(const Vector3& size) { size_ = size; }
  float blendDistance() const { return blendDistance_; }  // m, >= 0
  void SetBlendDistance(float metres) { blendDistance_ = metres < 0.0f ? 0.0f : metres; }
  int importance() const { return importance_; }
  void SetImportance(int importance) { importance_ = importance; }
  float nearClipPlane() const { return nearClipPlane_; }  // m
  void SetNearClipPlane(float metres) { nearClipPlane_ = metres; }
  float farClipPlane() const { return farClipPlane_; }  // m
  void SetFarClipPlane(float metres) { farClipPlane_ = metres; }
  float shadowDistance() const { return shadowDistance_; }  // m, 0 draws no shadows
  void SetShadowDistance(float metres) { shadowDistance_ = metres < 0.0f ? 0.0f : metres; }
  bool hdr() const { return hdr_; }
  void SetHdr(bool on) { hdr_ = on; }
  bool boxProjection() const { return boxProjection_; }
  void SetBoxProjection(bool on) { boxProjection_ = on; }
  int resolution() const { return resolution_; }  // px per cube face
  void SetResolution(int px) { resolution_ = px; }
  int cullingMask() const { return cullingMask_; }  // layers drawn into the capture
  void SetCullingMask(int mask) { cullingMask_ = mask; }

  // Starts a capture; returns its id (>= 0). A new capture replaces one in progress.
  int RenderProbe();
  // The capture with this id is done (also true for a replaced capture).
  bool IsFinishedRendering(int renderId) const;
  // Captures started so far.
  int renderCount() const { return nextRenderId_; }

 private:
  ReflectionProbeMode mode_ = ReflectionProbeMode::Baked;
  ReflectionProbeRefreshMode refreshMode_ = ReflectionProbeRefreshMode::OnAwake;
  ReflectionProbeTimeSlicingMode timeSlicingMode_ = ReflectionProbeTimeSlicingMode::AllFacesAtOnce;
  Vector3 size_{10.0f, 10.0f, 10.0f};
  float blendDistance_ = 1.0f;
  int importance_ = 1;
  float nearClipPlane_ = 0.3f;
  float farClipPlane_ = 1000.0f;
  float shadowDistance_ = 100.0f;
  bool hdr_ = true;
  bool boxProjection_ = false;
  int resolution_ = 128;
  int cullingMask_ = -1;
  // The capture in progress: its id and the frame count at which it is done.
  int nextRenderId_ = 0;
  int currentRenderId_ = -1;
  std::uint64_t doneAtFrame_ = 0;
};

}  // namespace platform
