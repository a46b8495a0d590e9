#pragma once
// VEXA_CustomizationSetups: the templates of the customization managers authoring
// tools add under a vehicle; none is read at run time.

#include "vexa/platform/storage/asset.h"
#include "vexa/platform/storage/template_ref.h"

namespace QuorvaneGames {

class VEXA_CustomizationSetups : public platform::Asset {
  PLATFORM_TYPE(VEXA_CustomizationSetups, platform::Asset, "QuorvaneGames.VEXA_CustomizationSetups", 0)

 public:
  VEXA_CustomizationSetups() = default;
  VEXA_CustomizationSetups(const VEXA_CustomizationSetups&) = default;

  platform::TemplateRef customization;
  platform::TemplateRef decals;
  platform::TemplateRef neons;
  platform::TemplateRef paints;
  platform::TemplateRef sirens;
  platform::TemplateRef spoilers;
  platform::TemplateRef upgrades;
  platform::TemplateRef wheels;

  // The stored asset "VEXA_CustomizationSetups", loaded on first use and whenever the cache
  // reads absent; nullptr while missing.
  static VEXA_CustomizationSetups* Instance();
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS_DERIVED(QuorvaneGames::VEXA_CustomizationSetups, platform::Asset, customization, decals, neons, paints, sirens, spoilers, upgrades, wheels)
