#pragma once
// Shared by the beam and pool halves of VEXA_LightCones (not a public header).

#include "vexa/platform/render/shader.h"

namespace QuorvaneGames::light_cones_detail {

inline int TintColorId() {
  static const int id = platform::Shader::PropertyToID("_TintColor");
  return id;
}
inline int IntensityId() {
  static const int id = platform::Shader::PropertyToID("_Intensity");
  return id;
}
inline int EdgeSoftnessId() {
  static const int id = platform::Shader::PropertyToID("_EdgeSoftness");
  return id;
}
inline int InvFadeId() {
  static const int id = platform::Shader::PropertyToID("_InvFade");
  return id;
}

// Forgets the render pipeline examined last (the pool's decal answer).
void ForgetPipelineCache();

}  // namespace QuorvaneGames::light_cones_detail
