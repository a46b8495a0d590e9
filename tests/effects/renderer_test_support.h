#pragma once
// Shared by the lamp and shadow suites: what the effects wrote into a renderer.

#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"

namespace effects_test {

// The "_Intensity" the renderer's property block holds.
inline float IntensityOf(const platform::Renderer& renderer) {
  return renderer.propertyBlock().GetFloat(platform::Shader::PropertyToID("_Intensity"));
}

}  // namespace effects_test
