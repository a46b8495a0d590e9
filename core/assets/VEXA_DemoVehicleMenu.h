#pragma once
// VEXA_DemoVehicleMenu: the spawn-menu labels of the demo vehicles; the heads-up
// display loads it by ResourceName when it wakes. It has no cached Instance.

#include <string>
#include <vector>

#include "vexa/platform/storage/asset.h"

namespace QuorvaneGames {

class VEXA_DemoVehicleMenu : public platform::Asset {
  PLATFORM_TYPE(VEXA_DemoVehicleMenu, platform::Asset, "QuorvaneGames.VEXA_DemoVehicleMenu", 0)

 public:
  VEXA_DemoVehicleMenu() = default;
  VEXA_DemoVehicleMenu(const VEXA_DemoVehicleMenu&) = default;

  static constexpr const char* ResourceName = "VEXA_DemoVehicleMenu";

  std::vector<std::string> vehicleNames;  // labels in menu order
  std::string sourceDependencyHash;       // written by an authoring generator
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS_DERIVED(QuorvaneGames::VEXA_DemoVehicleMenu, platform::Asset, vehicleNames, sourceDependencyHash)
