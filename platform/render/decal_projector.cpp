/*
 * Keeps the pipeline's flags in one process-wide struct, built on first use, that the static
 * accessors read and write through Flags() without locking.
 */
#include "vexa/platform/render/decal_projector.h"

#include "vexa/platform/runtime/runtime.h"

namespace platform {

namespace {
struct PipelineFlags {
  bool decals = false;
  bool deferred = false;
  bool depthTexture = true;
};

PipelineFlags& Flags() {
  static PipelineFlags flags;
  // Registers Reset once, at the first access of any flag; no flag can have changed before that,
  // so no earlier reset is missed.
  static const bool registered = [] {
    StaticResets::Register(&RenderPipeline::Reset);
    return true;
  }();
  (void)registered;
  return flags;
}
}  // namespace

bool RenderPipeline::supportsDecals() { return Flags().decals; }
void RenderPipeline::SetSupportsDecals(bool on) { Flags().decals = on; }
bool RenderPipeline::isDeferred() { return Flags().deferred; }
void RenderPipeline::SetDeferred(bool on) { Flags().deferred = on; }
bool RenderPipeline::depthTextureAvailable() { return Flags().depthTexture; }
void RenderPipeline::SetDepthTextureAvailable(bool on) { Flags().depthTexture = on; }
void RenderPipeline::Reset() { Flags() = PipelineFlags{}; }

}  // namespace platform
