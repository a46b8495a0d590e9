#pragma once
// VEXA_AudioCategory: the mixer category a vehicle sound plays through, and
// VEXA_AudioCategories: how many there are and the exposed mixer parameter
// that sets each one's volume.

#include <array>
#include <cstdint>
#include <string_view>

namespace QuorvaneGames {

enum class VEXA_AudioCategory : std::int32_t { Engine = 0, Tires = 1, Impacts = 2, Other = 3 };

class VEXA_AudioCategories {
 public:
  static constexpr int Count = 4;
  // The volume parameter (dB) of each category, by category value.
  static constexpr std::array<std::string_view, Count> volumeParameters = {"VEXA_EngineVolume", "VEXA_TiresVolume",
                                                                          "VEXA_ImpactsVolume", "VEXA_OtherVolume"};
  // The category's parameter name; empty for a category outside 0..3.
  static constexpr std::string_view VolumeParameter(VEXA_AudioCategory category) {
    const int i = static_cast<int>(category);
    return i >= 0 && i < Count ? volumeParameters[static_cast<std::size_t>(i)] : std::string_view{};
  }
};

}  // namespace QuorvaneGames
