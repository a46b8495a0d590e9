#pragma once
// Lens flares: the flare description as assets (the current render path's
// flare data and the older flare asset) and the components that show one on
// a light's object. The renderer draws every enabled flare component of an
// active object for each camera that sees the object in front of it: its
// elements as additive soft discs on the line from the object's point on
// the screen through the screen's centre, over the 3D view and under the
// screen draw list. Flares are not hidden by what stands in front of them.

#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/storage/asset.h"

namespace platform {

// One disc of a flare.
struct LensFlareElement {
  float position = 0.0f;        // along the line: 0 at the source, 1 at the screen centre, 2 mirrored
  float size = 0.1f;            // diameter, a fraction of the view's height
  Color color = Color::white();  // added light at full intensity
};

class LensFlareData : public Asset {
  PLATFORM_TYPE(LensFlareData, Asset, "platform.LensFlareData", 0)

 public:
  LensFlareData() = default;
  LensFlareData(const LensFlareData&) = default;

  float intensity = 1.0f;  // overall brightness, >= 0
  std::vector<LensFlareElement> elements{
      {0.0f, 0.12f, Color(1.0f, 0.95f, 0.85f, 1.0f)},
      {0.6f, 0.04f, Color(0.3f, 0.4f, 0.6f, 1.0f)},
      {1.4f, 0.07f, Color(0.4f, 0.3f, 0.2f, 1.0f)},
  };
};

class Flare : public Asset {
  PLATFORM_TYPE(Flare, Asset, "platform.Flare", 0)

 public:
  Flare() = default;
  Flare(const Flare&) = default;

  float brightness = 1.0f;  // >= 0
};

// The flare of the current render path on a light's object. With
// attenuationByLightShape, a spot light's flare fades out as the camera
// leaves its cone and a directional light's as it turns away.
class LensFlareComponent final : public Behaviour {
  PLATFORM_TYPE(LensFlareComponent, Behaviour, "platform.LensFlareComponent", 0)

 public:
  LensFlareComponent() = default;
  LensFlareComponent(const LensFlareComponent&) = default;

  LensFlareData* lensFlareData = nullptr;  // borrowed; none draws nothing
  float intensity = 1.0f;                  // >= 0, times the data's intensity
  float scale = 1.0f;                      // times every element's size
  bool attenuationByLightShape = true;
};

// The older flare component: one disc of its colour, sized by its brightness.
class LensFlare final : public Behaviour {
  PLATFORM_TYPE(LensFlare, Behaviour, "platform.LensFlare", 0)

 public:
  LensFlare() = default;
  LensFlare(const LensFlare&) = default;

  Flare* flare = nullptr;        // borrowed; none draws nothing
  float brightness = 1.0f;       // >= 0
  Color color = Color::white();
  float fadeSpeed = 3.0f;        // 1/s, how fast it fades in and out (data)
};

}  // namespace platform

PLATFORM_FIELDS(platform::LensFlareElement, position, size, color)
PLATFORM_FIELDS_DERIVED(platform::LensFlareData, platform::Asset, intensity, elements)
PLATFORM_FIELDS_DERIVED(platform::Flare, platform::Asset, brightness)
