#pragma once
// VEXA_Modules: marks a direct child of the vehicle root as a second place to
// look for modules (up to two levels below it). No state of its own.

#include <string_view>

#include "vexa/core/vehicle/VEXA_Component.h"

namespace QuorvaneGames {

class VEXA_Modules : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Modules, VEXA_Component, "QuorvaneGames.VEXA_Modules", 0)

 public:
  static constexpr std::string_view DefaultName = "VEXA_Modules";

  VEXA_Modules() = default;
  VEXA_Modules(const VEXA_Modules&) = default;
};

}  // namespace QuorvaneGames
