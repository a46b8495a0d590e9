#pragma once
// VEXA_DamageZone: the body zones whose health collisions lower.

namespace QuorvaneGames {

enum class VEXA_DamageZone { Front = 0, Rear = 1, Left = 2, Right = 3 };

}  // namespace QuorvaneGames
