#pragma once
// Lens-flare data as assets: the flare description for the current render
// path and the older flare asset. Kept as named data; the renderer draws no
// flares yet.

#include "platform/storage/asset.h"

namespace platform {

class LensFlareData : public Asset {
  PLATFORM_TYPE(LensFlareData, Asset, "platform.LensFlareData", 0)

 public:
  LensFlareData() = default;
  LensFlareData(const LensFlareData&) = default;

  float intensity = 1.0f;  // overall brightness, >= 0
};

class Flare : public Asset {
  PLATFORM_TYPE(Flare, Asset, "platform.Flare", 0)

 public:
  Flare() = default;
  Flare(const Flare&) = default;

  float brightness = 1.0f;  // >= 0
};

}  // namespace platform

PLATFORM_FIELDS_DERIVED(platform::LensFlareData, platform::Asset, intensity)
PLATFORM_FIELDS_DERIVED(platform::Flare, platform::Asset, brightness)
