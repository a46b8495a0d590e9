#pragma once
// VEXA_DemoVehicles: the spawnable demo vehicle templates, in spawn-menu
// order, with their display names.

#include <string>
#include <vector>

#include "vexa/platform/storage/asset.h"
#include "vexa/platform/storage/template_ref.h"

namespace QuorvaneGames {

class VEXA_DemoVehicles : public platform::Asset {
  PLATFORM_TYPE(VEXA_DemoVehicles, platform::Asset, "QuorvaneGames.VEXA_DemoVehicles", 0)

 public:
  VEXA_DemoVehicles() = default;
  VEXA_DemoVehicles(const VEXA_DemoVehicles&) = default;

  int instanceId = 0;                        // read by nothing
  std::vector<platform::TemplateRef> vehicles;  // templates carrying a VEXA_CarController

  // The stored asset "VEXA_DemoVehicles", loaded on first use and whenever the cache
  // reads absent; nullptr while missing.
  static VEXA_DemoVehicles* Instance();

  // The name a menu shows for a vehicle template or clone: "(Clone)", a
  // leading "VEXA_", "_Opt_VEXA_Pilot" and a trailing "_Rig" dropped, then the
  // known template names mapped to their display names.
  static std::string GetDisplayName(const std::string& vehicleName);
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS_DERIVED(QuorvaneGames::VEXA_DemoVehicles, platform::Asset, instanceId, vehicles)
