#pragma once
// RenderPipelineSettings: the active render pipeline described as data. There
// is none by default (the GL renderer's own fixed pipeline, whose flags
// RenderPipeline in decal_projector.h reports). A settings object tells its
// kind, the renderer it draws with (whether that renderer has an active decal
// feature and the name of its rendering mode) and whether it asks cameras for
// a depth texture. Its answers are virtual so a stand-in can describe another
// pipeline, or fail while it is examined; the current one is borrowed and
// goes back to none when a runtime starts and ends.

#include <string>

namespace platform {

enum class RenderPipelineKind {
  Fixed,         // draws what the GL renderer draws: no decal projectors
  DecalCapable,  // a pipeline that can project decals when its renderer has the feature
};

class RenderPipelineRendererData {
 public:
  virtual ~RenderPipelineRendererData() = default;
  virtual bool hasActiveDecalFeature() const { return hasDecalFeature; }
  // For example "Forward", "Forward+" or "Deferred".
  virtual std::string renderingModeName() const { return renderingMode; }

  bool hasDecalFeature = false;
  std::string renderingMode = "Forward";
};

class RenderPipelineSettings {
 public:
  virtual ~RenderPipelineSettings() = default;
  virtual RenderPipelineKind kind() const { return pipelineKind; }
  // The renderer it draws with, or nullptr.
  virtual const RenderPipelineRendererData* renderer() const { return rendererData; }
  virtual bool requiresCameraDepthTexture() const { return cameraDepthTexture; }

  RenderPipelineKind pipelineKind = RenderPipelineKind::Fixed;
  const RenderPipelineRendererData* rendererData = nullptr;  // borrowed
  bool cameraDepthTexture = false;

  // The active pipeline's settings, or nullptr.
  static RenderPipelineSettings* current();
  static void SetCurrent(RenderPipelineSettings* settings);
};

}  // namespace platform
