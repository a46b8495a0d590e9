#include "wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

void VEXA_WheelCollider::Deflate(float /*duration*/) {}

void VEXA_WheelCollider::AddBrakeTorque(float /*torque*/) {}

void VEXA_WheelCollider::Reload() {}

}  // namespace QuorvaneGames
