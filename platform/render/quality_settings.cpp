/*
 * Keeps one process-wide set of render quality values that the static getters and setters share.
 * Choosing a level copies its row of the level table over the shadow and pixel light values; the
 * separate setters then change those values without moving the level. The first access also
 * registers the reset that puts the defaults back.
 */
#include "vexa/platform/render/quality_settings.h"

#include <algorithm>
#include <string>

#include "vexa/platform/runtime/runtime.h"

namespace platform {

namespace {

constexpr std::string_view kNames[] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
constexpr int kDefaultLevel = 3;

struct Level {
  float shadowDistance;
  ShadowQuality shadows;
  int pixelLights;
};
constexpr Level kLevels[] = {
    {15.0f, ShadowQuality::Disable, 0}, {20.0f, ShadowQuality::HardOnly, 2}, {40.0f, ShadowQuality::HardOnly, 4},
    {80.0f, ShadowQuality::All, 8},     {120.0f, ShadowQuality::All, 8},     {150.0f, ShadowQuality::All, 8},
};
// A level is an index into both tables, so a name added without its row stops the build.
static_assert(std::size(kNames) == std::size(kLevels));

struct QualityState {
  int level = kDefaultLevel;
  bool realtimeReflectionProbes = true;
  std::string renderPipelineName;
  float shadowDistance = kLevels[kDefaultLevel].shadowDistance;
  ShadowQuality shadows = kLevels[kDefaultLevel].shadows;
  int pixelLightCount = kLevels[kDefaultLevel].pixelLights;
  float lodBias = 1.0f;
  int maximumLODLevel = 0;
};

// The state is built on first use, and the registration runs once because it initialises a
// function-local static.
QualityState& Quality() {
  static QualityState state;
  static const bool registered = [] {
    StaticResets::Register(&QualitySettings::Reset);
    return true;
  }();
  (void)registered;
  return state;
}

}  // namespace

std::span<const std::string_view> QualitySettings::names() { return kNames; }
int QualitySettings::GetQualityLevel() { return Quality().level; }
void QualitySettings::SetQualityLevel(int level) {
  QualityState& q = Quality();
  // Out-of-range levels go to the nearest end: 9 becomes 5, giving 150 m, all shadows and 8
  // lights. Earlier separate settings of those three are overwritten; the LOD bias, probe switch
  // and pipeline name stay.
  q.level = std::clamp(level, 0, static_cast<int>(std::size(kLevels)) - 1);
  const Level& l = kLevels[q.level];
  q.shadowDistance = l.shadowDistance;
  q.shadows = l.shadows;
  q.pixelLightCount = l.pixelLights;
}

bool QualitySettings::realtimeReflectionProbes() { return Quality().realtimeReflectionProbes; }
void QualitySettings::SetRealtimeReflectionProbes(bool on) { Quality().realtimeReflectionProbes = on; }
// The pointer can go stale once the name is set again or reset.
const char* QualitySettings::renderPipelineName() { return Quality().renderPipelineName.c_str(); }
void QualitySettings::SetRenderPipelineName(const char* name) { Quality().renderPipelineName = name != nullptr ? name : ""; }
float QualitySettings::shadowDistance() { return Quality().shadowDistance; }
void QualitySettings::SetShadowDistance(float metres) { Quality().shadowDistance = std::max(metres, 0.0f); }
ShadowQuality QualitySettings::shadows() { return Quality().shadows; }
void QualitySettings::SetShadows(ShadowQuality quality) { Quality().shadows = quality; }
int QualitySettings::pixelLightCount() { return Quality().pixelLightCount; }
void QualitySettings::SetPixelLightCount(int count) { Quality().pixelLightCount = std::clamp(count, 0, 8); }
float QualitySettings::lodBias() { return Quality().lodBias; }
// Zero, a negative number or NaN leaves the earlier bias in place.
void QualitySettings::SetLodBias(float bias) { Quality().lodBias = bias > 0.0f ? bias : Quality().lodBias; }
int QualitySettings::maximumLODLevel() { return Quality().maximumLODLevel; }
void QualitySettings::SetMaximumLODLevel(int level) { Quality().maximumLODLevel = std::max(level, 0); }
void QualitySettings::Reset() { Quality() = QualityState{}; }

}  // namespace platform
