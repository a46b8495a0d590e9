#pragma once
// The wheel substep profile older vehicle and preset data carry. Nothing reads
// it: the wheel solver chooses its substeps itself.

namespace QuorvaneGames {

enum class VEXA_WheelSubstepProfile { Realistic = 0, Arcade = 1, OffRoad = 2, HighSpeed = 3 };

}  // namespace QuorvaneGames
