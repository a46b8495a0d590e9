#include "vexa/platform/render/light.h"

#include <algorithm>

#include "vexa/platform/math/mathf.h"

namespace platform {

void Light::SetIntensity(float value) { intensity_ = std::max(value, 0.0f); }
void Light::SetRange(float metres) { range_ = std::max(metres, 0.0f); }
void Light::SetShadowStrength(float value) { shadowStrength_ = Mathf::Clamp01(value); }
void Light::SetShadowBias(float metres) { shadowBias_ = std::max(metres, 0.0f); }
void Light::SetSpotAngle(float degrees) { spotAngle_ = Mathf::Clamp(degrees, 1.0f, 179.0f); }

}  // namespace platform
