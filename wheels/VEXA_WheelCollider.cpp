#include "wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

VEXA_WheelCollider::VEXA_WheelCollider() = default;

VEXA_WheelSettings VEXA_WheelCollider::WheelSettings() const { return wheelSettings; }
void VEXA_WheelCollider::SetWheelSettings(const VEXA_WheelSettings& settings) {
  wheelSettings = settings;
  wheelSettingsVersion = 1;
  ++settingsRevision;
}
void VEXA_WheelCollider::PrepareSettingsForWrite() {}
float VEXA_WheelCollider::Radius() const { return WheelSettings().radius; }
void VEXA_WheelCollider::SetRadius(float value) { WriteRadius(value); }
float VEXA_WheelCollider::WheelMass() const { return WheelSettings().mass; }
void VEXA_WheelCollider::SetWheelMass(float) {}
platform::Vector3 VEXA_WheelCollider::Center() const { return WheelSettings().center; }
void VEXA_WheelCollider::SetCenter(platform::Vector3) {}
float VEXA_WheelCollider::WheelDampingRate() const { return WheelSettings().wheelDampingRate; }
void VEXA_WheelCollider::SetWheelDampingRate(float) {}
float VEXA_WheelCollider::SuspensionSpring() const { return WheelSettings().spring; }
void VEXA_WheelCollider::SetSuspensionSpring(float) {}
float VEXA_WheelCollider::SuspensionDamper() const { return WheelSettings().damper; }
void VEXA_WheelCollider::SetSuspensionDamper(float) {}
float VEXA_WheelCollider::SuspensionTargetPosition() const { return WheelSettings().targetPosition; }
void VEXA_WheelCollider::SetSuspensionTargetPosition(float) {}
float VEXA_WheelCollider::SuspensionDistance() const { return WheelSettings().suspensionDistance; }
void VEXA_WheelCollider::SetSuspensionDistance(float) {}
float VEXA_WheelCollider::ForceAppPointDistance() const { return WheelSettings().forceAppPointDistance; }
void VEXA_WheelCollider::SetForceAppPointDistance(float) {}
VEXA_WheelFriction VEXA_WheelCollider::ForwardFriction() const { return WheelSettings().forwardFriction; }
void VEXA_WheelCollider::SetForwardFriction(const VEXA_WheelFriction&) {}
VEXA_WheelFriction VEXA_WheelCollider::SidewaysFriction() const { return WheelSettings().sidewaysFriction; }
void VEXA_WheelCollider::SetSidewaysFriction(const VEXA_WheelFriction&) {}
void VEXA_WheelCollider::SetFrictionCurvesForward(float, float, float, float) {}
void VEXA_WheelCollider::SetFrictionCurvesSideways(float, float, float, float) {}
void VEXA_WheelCollider::SetSuspension(float, float, float) {}
void VEXA_WheelCollider::SetSuspensionForces(float, float) {}
float VEXA_WheelCollider::FittedRadius() const { return Radius(); }
void VEXA_WheelCollider::SetFittedRadius(float) {}
bool VEXA_WheelCollider::IsLive() const { return solverLive; }
void VEXA_WheelCollider::SetIsLive(bool value) { solverLive = value; }
void VEXA_WheelCollider::ConfigureSubsteps(float, int, int) {}
VEXA_WheelData VEXA_WheelCollider::EffectiveWheelData() const { return wheelData; }
void VEXA_WheelCollider::SetWheelData(const VEXA_WheelData& data) {
  wheelData = data;
  wheelDataVersion = CurrentWheelDataVersion;
  ++settingsRevision;
}
VEXA_ConversionFlags VEXA_WheelCollider::MigrateWheelData(bool) { return VEXA_ConversionFlags::None; }
VEXA_LegacyWheelData VEXA_WheelCollider::ReadLegacyTireData() const {
  const VEXA_WheelSettings s = WheelSettings();
  VEXA_LegacyWheelData d;
  d.fwdExtremumSlip = s.forwardFriction.extremumSlip;
  d.fwdExtremumValue = s.forwardFriction.extremumValue;
  d.fwdAsymptoteSlip = s.forwardFriction.asymptoteSlip;
  d.fwdAsymptoteValue = s.forwardFriction.asymptoteValue;
  d.sideExtremumSlip = s.sidewaysFriction.extremumSlip;
  d.sideExtremumValue = s.sidewaysFriction.extremumValue;
  d.sideAsymptoteSlip = s.sidewaysFriction.asymptoteSlip;
  d.sideAsymptoteValue = s.sidewaysFriction.asymptoteValue;
  return d;
}
VEXA_LegacyWheelData VEXA_WheelCollider::ReadLegacyData() const {
  const VEXA_WheelSettings s = WheelSettings();
  VEXA_LegacyWheelData d = ReadLegacyTireData();
  d.radius = s.radius;
  d.suspensionDistance = s.suspensionDistance;
  d.targetPosition = s.targetPosition;
  d.spring = s.spring;
  d.damper = s.damper;
  d.forceAppPointDistance = s.forceAppPointDistance;
  d.lossyScaleY = transform().lossyScale().y;
  d.wheelMass = LegacyWheelMass();
  return d;
}
float VEXA_WheelCollider::LegacyWheelMass() const { return WheelMass(); }
platform::Vector3 VEXA_WheelCollider::HubPosition() const { return published.hub; }
platform::Vector3 VEXA_WheelCollider::ContactPoint() const { return published.contactPoint; }
platform::Collider* VEXA_WheelCollider::ContactCollider() const { return published.contactCollider.get(); }
float VEXA_WheelCollider::Rpm() const { return published.omega * 60.0f / (2.0f * 3.1415927f); }
void VEXA_WheelCollider::ResetWheelState() {
  solverResetRequested = true;
  absBrakeFraction = 1.0f;
  tcsDriveFraction = 1.0f;
}
void VEXA_WheelCollider::AddMotorTorque(float) {}
void VEXA_WheelCollider::AddBrakeTorque(float) {}
void VEXA_WheelCollider::AddHandbrakeTorque(float) {}
void VEXA_WheelCollider::AddEngineBrakeTorque(float) {}
void VEXA_WheelCollider::AddNegativeFeedback(float) {}
float VEXA_WheelCollider::negativeFeedbackIntensity() const { return 0.0f; }
void VEXA_WheelCollider::SetNegativeFeedbackIntensity(float) {}
void VEXA_WheelCollider::ApplySteering(float) {}
void VEXA_WheelCollider::ApplyFrictionToBackend(const VEXA_WheelFriction&, const VEXA_WheelFriction&) {}
bool VEXA_WheelCollider::GetGroundHit(platform::WheelHit&) const { return published.grounded; }
float VEXA_WheelCollider::WheelRPM() { return _filteredRpm; }
float VEXA_WheelCollider::ForwardSlip() const { return _filteredForwardSlip; }
float VEXA_WheelCollider::SidewaysSlip() const { return _filteredSidewaysSlip; }
float VEXA_WheelCollider::TotalSlip() const { return 0.0f; }
float VEXA_WheelCollider::LongitudinalPeakUnits() const { return 0.0f; }
float VEXA_WheelCollider::LateralPeakUnits() const { return 0.0f; }
float VEXA_WheelCollider::AbsSlipSignal(bool) const { return 0.0f; }
float VEXA_WheelCollider::TcsSlipSignal(bool) const { return 0.0f; }
VEXA_WheelFriction VEXA_WheelCollider::BaseForwardFriction() const { return ForwardFriction(); }
VEXA_WheelFriction VEXA_WheelCollider::BaseSidewaysFriction() const { return SidewaysFriction(); }
void VEXA_WheelCollider::SkidMarks() {}
void VEXA_WheelCollider::WheelTemp() {}
void VEXA_WheelCollider::Audio() {}
void VEXA_WheelCollider::CreateAudioSource() {}
void VEXA_WheelCollider::Deflate() {}
void VEXA_WheelCollider::Deflate(float) {}
void VEXA_WheelCollider::Inflate() {}
void VEXA_WheelCollider::DetachWheel() {}
void VEXA_WheelCollider::OnRepair() {}
int VEXA_WheelCollider::PruneDetachedDebris() { return static_cast<int>(detachedDebris.size()); }
void VEXA_WheelCollider::GetWheelPose(platform::Vector3& position, platform::Quaternion& rotation) const {
  position = published.hub;
  rotation = platform::Quaternion::identity();
}
platform::Quaternion VEXA_WheelCollider::GetAlignmentRotation() const { return platform::Quaternion::identity(); }
VEXA_WheelAlignmentInput VEXA_WheelCollider::GetAlignmentInput() const { return {}; }
platform::Quaternion VEXA_WheelCollider::ApplyDamageWobble(platform::Quaternion rotation) const { return rotation; }
platform::Vector3 VEXA_WheelCollider::ClosestPointOnWheelBounds(platform::Vector3 position) const { return position; }
void VEXA_WheelCollider::AlignWheel() {}
void VEXA_WheelCollider::Reload() {}
platform::WheelCollider* VEXA_WheelCollider::HostWheelCollider() const { return nullptr; }
void VEXA_WheelCollider::Awake() { VEXA_Component::Awake(); }
void VEXA_WheelCollider::Start() { VEXA_Component::Start(); }
void VEXA_WheelCollider::OnEnable() { VEXA_Component::OnEnable(); }
void VEXA_WheelCollider::FixedUpdate() {}
void VEXA_WheelCollider::Update() {}
void VEXA_WheelCollider::InitializeWheelSettings() {}
void VEXA_WheelCollider::MotorTorque() {}
bool VEXA_WheelCollider::CheckOvertorque() const { return true; }
void VEXA_WheelCollider::GroundMaterial() {}
void VEXA_WheelCollider::Frictions() {}
void VEXA_WheelCollider::WheelAlign() {}
platform::Coroutine VEXA_WheelCollider::DeflateRoutine(float) { co_return; }
void VEXA_WheelCollider::WriteRadius(float radius) {
  PrepareSettingsForWrite();
  wheelSettings.radius = radius;
  ++settingsRevision;
}
bool VEXA_WheelCollider::IsLeftSide() const { return false; }
const VEXA_GroundMaterials* VEXA_WheelCollider::Surfaces() const { return nullptr; }

}  // namespace QuorvaneGames
