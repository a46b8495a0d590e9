#pragma once
// VEXA_ChangableWheels: the interchangeable wheel sets the wheel upgrade
// offers. A registry asset loaded by its type name and cached; run-time
// readers go through the runtime copy (VEXA_RuntimeSettings).

#include "platform/storage/asset.h"

namespace QuorvaneGames {

class VEXA_ChangableWheels : public platform::Asset {
  PLATFORM_TYPE(VEXA_ChangableWheels, platform::Asset, "QuorvaneGames.VEXA_ChangableWheels", 0)

 public:
  VEXA_ChangableWheels() = default;
  VEXA_ChangableWheels(const VEXA_ChangableWheels&) = default;

  // The stored asset "VEXA_ChangableWheels", loaded on first use and whenever the cache
  // reads absent; nullptr while missing.
  static VEXA_ChangableWheels* Instance();
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS_DERIVED(QuorvaneGames::VEXA_ChangableWheels, platform::Asset)
