#include "damage/VEXA_Damage.h"

namespace QuorvaneGames {

void VEXA_Damage::OnCollision(const platform::Collision& /*collision*/) {}

void VEXA_Damage::ApplyImpact(platform::Vector3 /*worldPoint*/, platform::Vector3 /*worldNormal*/,
                              float /*rawImpulseMagnitude*/, bool /*bypassFilter*/, int /*otherLayer*/) {}

void VEXA_Damage::MarkDamaged() { repaired = false; }

void VEXA_Damage::Reload() {}

}  // namespace QuorvaneGames
