#pragma once
// QualitySettings: the quality level in force and what it allows, as the
// renderer and the toolkit read them: realtime reflection probes, shadows and
// their distance, pixel lights per object, the level-of-detail bias; and the
// render pipeline asset in use (empty: the built-in renderer). Back to the
// defaults when a runtime starts and ends.

#include <span>
#include <string_view>

namespace platform {

enum class ShadowQuality {
  Disable,   // no shadows at all
  HardOnly,  // one sample per pixel
  All,       // filtered (PCF) shadows
};

class QualitySettings {
 public:
  // The level names, lowest first; the default level is "High".
  static std::span<const std::string_view> names();
  static int GetQualityLevel();
  // Clamped to the levels there are; each level sets its shadow distance,
  // shadow quality and pixel light count.
  static void SetQualityLevel(int level);

  static bool realtimeReflectionProbes();
  static void SetRealtimeReflectionProbes(bool on);
  static const char* renderPipelineName();  // "" for the built-in renderer
  static void SetRenderPipelineName(const char* name);

  static float shadowDistance();  // m from the camera that shadows reach, >= 0
  static void SetShadowDistance(float metres);
  static ShadowQuality shadows();
  static void SetShadows(ShadowQuality quality);
  // Point and spot lights lighting one object, [0, 8] (directional lights come on top within 8).
  static int pixelLightCount();
  static void SetPixelLightCount(int count);
  static float lodBias();  // > 0
  static void SetLodBias(float bias);
  static int maximumLODLevel();  // >= 0
  static void SetMaximumLODLevel(int level);

  static void Reset();
};

}  // namespace platform
