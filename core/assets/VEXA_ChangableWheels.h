#pragma once
// VEXA_ChangableWheels: the interchangeable wheel sets the wheel upgrade
// offers. A registry asset loaded by its type name and cached; run-time
// readers go through the runtime copy (VEXA_RuntimeSettings). A stored
// loadout keeps an index into wheels, -1 meaning the stock wheels.

#include <vector>

#include "vexa/platform/storage/asset.h"
#include "vexa/platform/storage/template_ref.h"

namespace QuorvaneGames {

class VEXA_ChangableWheels : public platform::Asset {
  PLATFORM_TYPE(VEXA_ChangableWheels, platform::Asset, "QuorvaneGames.VEXA_ChangableWheels", 0)

 public:
  struct ChangableWheels {
    platform::TemplateRef wheel;  // one wheel set; an inactive template leaves the wheels as they are
  };

  VEXA_ChangableWheels() = default;
  VEXA_ChangableWheels(const VEXA_ChangableWheels&) = default;

  std::vector<ChangableWheels> wheels;

  // The stored asset "VEXA_ChangableWheels", loaded on first use and
  // whenever the cache reads absent; nullptr while missing.
  static VEXA_ChangableWheels* Instance();
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_ChangableWheels::ChangableWheels, wheel)
PLATFORM_FIELDS_DERIVED(QuorvaneGames::VEXA_ChangableWheels, platform::Asset, wheels)
