#pragma once
// CameraPipelineData: the render pipeline's per-camera settings, a component
// next to a Camera. A camera without it draws with the pipeline's defaults.
// The renderer has no post-processing pass yet: the switch is data that the
// components deciding about post-processing read and write.

#include "vexa/platform/scene/component.h"

namespace platform {

class CameraPipelineData final : public Component {
  PLATFORM_TYPE(CameraPipelineData, Component, "platform.CameraPipelineData", 0)

 public:
  CameraPipelineData() = default;
  CameraPipelineData(const CameraPipelineData&) = default;

  bool renderPostProcessing() const { return renderPostProcessing_; }
  void SetRenderPostProcessing(bool on) { renderPostProcessing_ = on; }

 private:
  bool renderPostProcessing_ = false;  // post-processing effects applied to this camera's image
};

}  // namespace platform
