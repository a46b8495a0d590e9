#pragma once
// The values authoring tools give a light they create. Existing lights never
// change and no run-time code reads these.

#include "vexa/platform/math/color.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/storage/json_record.h"

namespace QuorvaneGames {

struct VEXA_LightSetupData {
  float defaultIntensityForHeadlights = 2.5f;      // low and high beams, >= 0
  float defaultIntensityForBrakeLights = 1.0f;     // >= 0
  float defaultIntensityForReverseLights = 1.0f;   // >= 0
  float defaultIntensityForIndicatorLights = 1.0f; // >= 0
  platform::Color headlightColor{1.0f, 1.0f, 0.9f, 1.0f};
  platform::Color brakelightColor{1.0f, 0.1f, 0.05f, 1.0f};
  platform::Color taillightColor{1.0f, 0.05f, 0.05f, 1.0f};  // the light-creation tool does not apply it
  platform::Color reverselightColor{0.9f, 1.0f, 1.0f, 1.0f};
  platform::Color indicatorColor{1.0f, 0.5f, 0.0f, 1.0f};
  bool useLensFlares = true;                        // a new light gets a lens-flare component
  platform::LensFlareData* lensFlareSRP = nullptr;  // flare data for the current render path
  platform::Flare* flare = nullptr;                 // flare asset for the older render path
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_LightSetupData, defaultIntensityForHeadlights, defaultIntensityForBrakeLights,
                defaultIntensityForReverseLights, defaultIntensityForIndicatorLights, headlightColor, brakelightColor,
                taillightColor, reverselightColor, indicatorColor, useLensFlares, lensFlareSRP, flare)
