#pragma once
// VEXA_AudioCategory: the mixer category a vehicle sound plays through.

namespace QuorvaneGames {

enum class VEXA_AudioCategory { Engine = 0, Tires = 1, Impacts = 2, Other = 3 };

}  // namespace QuorvaneGames
