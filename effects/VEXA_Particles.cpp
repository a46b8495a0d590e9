#include "effects/VEXA_Particles.h"

namespace QuorvaneGames {

void VEXA_Particles::OnCollision(const platform::Collision& /*collision*/) {}

void VEXA_Particles::OnCollisionRaw(platform::Vector3 /*worldPoint*/, float /*impulseMagnitude*/,
                                    float /*relativeVelocity*/, bool /*passedFilter*/) {}

void VEXA_Particles::OnCollisionStay(const platform::Collision& /*collision*/) {}

void VEXA_Particles::OnCollisionExit(const platform::Collision& /*collision*/) {}

}  // namespace QuorvaneGames
