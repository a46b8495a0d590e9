/*
 * Supplies the demo vehicle asset and turns template or clone names into menu labels.
 * GetDisplayName strips the decorations in a fixed order, then looks the remainder up in
 * kDisplayNames.
 */
#include "vexa/core/assets/VEXA_DemoVehicles.h"

#include <array>
#include <string_view>
#include <utility>

#include "vexa/core/detail/asset_cache.h"

namespace QuorvaneGames {

VEXA_DemoVehicles* VEXA_DemoVehicles::Instance() {
  static platform::Ref<VEXA_DemoVehicles> instance;
  return detail::LoadCachedAsset(instance, "VEXA_DemoVehicles");
}

namespace {

void RemoveAll(std::string& text, std::string_view part) {
  // The search resumes at the erase position, so adjacent repeats are caught too. The part must
  // not be empty, or find would match forever.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

std::string Trimmed(const std::string& text) {
  const char* space = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  // For "  ab " first is 2 and the last non-space is 3, giving length 2.
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kDisplayNames = {{
    {"Sedan01", "Sedan"},
    {"CityBus01", "City Bus"},
    {"CompactSUV01", "Compact SUV"},
    {"SemiTractor01", "Truck"},
    {"PoliceSedan01", "Police Car"},
    {"SportPickup01", "Pickup Truck"},
    {"DeliveryTruck01", "Delivery Truck"},
    {"ClassicMinibus01", "Minibus"},
    {"MidEngineCoupe01", "Sports Coupe"},
    {"RallyHatchback01", "Rally Car"},
    {"ClassicHatchback01", "Classic Hatchback"},
    {"Formula_SingleSeater", "Formula Car"},
}};

}  // namespace

// Trimming follows the clone removal because the prefix and suffix tests need clean ends:
// "VEXA_Sedan01_Rig (Clone)" becomes "VEXA_Sedan01_Rig", then "Sedan01", then "Sedan".
std::string VEXA_DemoVehicles::GetDisplayName(const std::string& vehicleName) {
  if (vehicleName.empty()) return vehicleName;
  std::string name = vehicleName;
  RemoveAll(name, "(Clone)");
  name = Trimmed(name);
  if (name.starts_with("VEXA_")) name.erase(0, 5);
  RemoveAll(name, "_Opt_VEXA_Pilot");
  if (name.ends_with("_Rig")) name.erase(name.size() - 4);
  // Only a whole-name match is mapped; other names are returned in stripped form.
  for (const auto& [from, to] : kDisplayNames)
    if (name == from) return std::string(to);
  return name;
}

}  // namespace QuorvaneGames
