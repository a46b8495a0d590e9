#pragma once
// RenderSettings: the scene-wide look the renderer applies to every camera:
// the ambient light and distance fog. Back to the defaults when a runtime
// starts and ends.

#include "vexa/platform/math/color.h"

namespace platform {

enum class FogMode {
  Linear,              // 0 at the start distance to full at the end distance
  Exponential,         // 1 - exp(-density * distance)
  ExponentialSquared,  // 1 - exp(-(density * distance)^2)
};

struct RenderSettingsState {
  Color ambientLight{0.2f, 0.2f, 0.2f, 1.0f};  // linear 0..1, added to every lit surface
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};      // linear 0..1
  FogMode fogMode = FogMode::ExponentialSquared;
  float fogDensity = 0.01f;                    // 1/m, >= 0 (exponential modes)
  float fogStartDistance = 0.0f;               // m from the camera (linear)
  float fogEndDistance = 300.0f;               // m from the camera (linear), > start
};

class RenderSettings {
 public:
  static RenderSettingsState& current();
  static Color ambientLight() { return current().ambientLight; }
  static void SetAmbientLight(Color color) { current().ambientLight = color; }
  static bool fog() { return current().fog; }
  static void SetFog(bool on) { current().fog = on; }
  static Color fogColor() { return current().fogColor; }
  static void SetFogColor(Color color) { current().fogColor = color; }
  static FogMode fogMode() { return current().fogMode; }
  static void SetFogMode(FogMode mode) { current().fogMode = mode; }
  static float fogDensity() { return current().fogDensity; }
  static void SetFogDensity(float density) { current().fogDensity = density; }
  static float fogStartDistance() { return current().fogStartDistance; }
  static void SetFogStartDistance(float metres) { current().fogStartDistance = metres; }
  static float fogEndDistance() { return current().fogEndDistance; }
  static void SetFogEndDistance(float metres) { current().fogEndDistance = metres; }
  static void Reset();
};

}  // namespace platform
