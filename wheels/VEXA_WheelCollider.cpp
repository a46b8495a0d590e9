#include "wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

void VEXA_WheelCollider::Deflate(float /*duration*/) {}

void VEXA_WheelCollider::AddBrakeTorque(float /*torque*/) {}

// Until the wheel takes part in a solver it is not live and reads at rest.
bool VEXA_WheelCollider::IsLive() const { return false; }

float VEXA_WheelCollider::Rpm() const { return 0.0f; }

float VEXA_WheelCollider::Radius() const { return 0.0f; }

float VEXA_WheelCollider::ForwardSlip() const { return 0.0f; }

void VEXA_WheelCollider::SetFrictionCurvesForward(float /*extremumSlip*/, float /*extremumValue*/,
                                                  float /*asymptoteSlip*/, float /*asymptoteValue*/) {}

void VEXA_WheelCollider::SetFrictionCurvesSideways(float /*extremumSlip*/, float /*extremumValue*/,
                                                   float /*asymptoteSlip*/, float /*asymptoteValue*/) {}

void VEXA_WheelCollider::SetSuspensionForces(float /*spring*/, float /*damper*/) {}

void VEXA_WheelCollider::Reload() {}

}  // namespace QuorvaneGames
