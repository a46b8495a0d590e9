/*
 * Stores a wheel's settings and tire data, answers readouts from the solver's last result, and
 * prepares the wheel when it wakes and starts. Settings come from the host wheel collider while
 * wheelSettingsVersion is 0; the first write, or waking in play, moves them into wheelSettings.
 * The setters of settings and data raise settingsRevision. Awake must take over the host's values
 * before it disables the host, and Start then puts a pivot above the wheel model. Reload clears
 * the per-step state but keeps a flat tire flat.
 */
#include "vexa/wheels/VEXA_WheelCollider.h"

#include <cmath>

#include "vexa/core/assets/VEXA_GroundMaterials.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_GetBounds.h"
#include "vexa/effects/VEXA_SkidmarksManager.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {

constexpr float kTwoPi = 6.2831853f;

// Filled by position, so the order here must match the field order of VEXA_WheelFriction.
VEXA_WheelFriction FromHost(const platform::WheelFrictionCurve& c) {
  return VEXA_WheelFriction{c.extremumSlip, c.extremumValue, c.asymptoteSlip, c.asymptoteValue, c.stiffness};
}

// The older settings as the host wheel collider holds them.
VEXA_WheelSettings ReadLegacySettings(const platform::WheelCollider& host) {
  VEXA_WheelSettings s;
  s.radius = host.radius();
  s.mass = host.mass();
  s.center = host.center();
  s.suspensionDistance = host.suspensionDistance();
  const platform::JointSpring spring = host.suspensionSpring();
  s.spring = spring.spring;
  s.damper = spring.damper;
  s.targetPosition = spring.targetPosition;
  s.forceAppPointDistance = host.forceAppPointDistance();
  s.wheelDampingRate = host.wheelDampingRate();
  s.steerAngle = host.steerAngle();
  s.forwardFriction = FromHost(host.forwardFriction());
  s.sidewaysFriction = FromHost(host.sidewaysFriction());
  return s;
}

}  // namespace

VEXA_WheelCollider::VEXA_WheelCollider() = default;

platform::WheelCollider* VEXA_WheelCollider::HostWheelCollider() const {
  return gameObject().GetComponent<platform::WheelCollider>();
}

// ---- Settings storage ----

VEXA_WheelSettings VEXA_WheelCollider::WheelSettings() const {
  // At version 0 the host is looked up and read in full on each call; without a host, the own copy
  // serves with whatever it holds.
  if (wheelSettingsVersion != 0) return wheelSettings;
  const platform::WheelCollider* host = HostWheelCollider();
  return host != nullptr ? ReadLegacySettings(*host) : wheelSettings;
}

void VEXA_WheelCollider::SetWheelSettings(const VEXA_WheelSettings& settings) {
  if (wheelSettingsVersion == 0) {
    // The live flag has to be captured while the version is still 0: once it is 1, IsLive no
    // longer asks the host and would return the stored flag instead.
    solverLive = IsLive();
    storageInitialized = true;
  }
  wheelSettings = settings;
  wheelSettingsVersion = 1;
  ++settingsRevision;
}

void VEXA_WheelCollider::PrepareSettingsForWrite() {
  // Copies the full effective settings first, so writing one field keeps the others: with a host
  // radius of 0.34 and mass 20, SetWheelMass(25) leaves the radius at 0.34. That first write
  // raises the revision twice, so compare revisions for change and do not count writes with them.
  if (wheelSettingsVersion == 0) SetWheelSettings(WheelSettings());
}

// Every setter moves older storage into the own copy, writes, and raises the revision.
#define VEXA_WHEEL_SETTING(Getter, Setter, Type, field)          \
  Type VEXA_WheelCollider::Getter() const { return WheelSettings().field; } \
  void VEXA_WheelCollider::Setter(Type value) {                    \
    PrepareSettingsForWrite();                                     \
    wheelSettings.field = value;                                   \
    ++settingsRevision;                                            \
  }

// A getter builds the whole settings struct to return one field; to read several, take
// WheelSettings() once, as Awake does.
VEXA_WHEEL_SETTING(WheelMass, SetWheelMass, float, mass)
VEXA_WHEEL_SETTING(Center, SetCenter, platform::Vector3, center)
VEXA_WHEEL_SETTING(WheelDampingRate, SetWheelDampingRate, float, wheelDampingRate)
VEXA_WHEEL_SETTING(SuspensionSpring, SetSuspensionSpring, float, spring)
VEXA_WHEEL_SETTING(SuspensionDamper, SetSuspensionDamper, float, damper)
VEXA_WHEEL_SETTING(SuspensionTargetPosition, SetSuspensionTargetPosition, float, targetPosition)
VEXA_WHEEL_SETTING(SuspensionDistance, SetSuspensionDistance, float, suspensionDistance)
VEXA_WHEEL_SETTING(ForceAppPointDistance, SetForceAppPointDistance, float, forceAppPointDistance)

#undef VEXA_WHEEL_SETTING

float VEXA_WheelCollider::Radius() const { return WheelSettings().radius; }

void VEXA_WheelCollider::SetRadius(float value) { WriteRadius(value); }

// Writes the current radius alone and leaves defRadius untouched; to change the size of a tire
// that may be flat, go through SetFittedRadius.
void VEXA_WheelCollider::WriteRadius(float radius) {
  PrepareSettingsForWrite();
  wheelSettings.radius = radius;
  ++settingsRevision;
}

VEXA_WheelFriction VEXA_WheelCollider::ForwardFriction() const { return WheelSettings().forwardFriction; }

void VEXA_WheelCollider::SetForwardFriction(const VEXA_WheelFriction& curve) {
  PrepareSettingsForWrite();
  wheelSettings.forwardFriction = curve;
  ++settingsRevision;
}

VEXA_WheelFriction VEXA_WheelCollider::SidewaysFriction() const { return WheelSettings().sidewaysFriction; }

void VEXA_WheelCollider::SetSidewaysFriction(const VEXA_WheelFriction& curve) {
  PrepareSettingsForWrite();
  wheelSettings.sidewaysFriction = curve;
  ++settingsRevision;
}

void VEXA_WheelCollider::SetFrictionCurvesForward(float extremumSlip, float extremumValue, float asymptoteSlip,
                                                  float asymptoteValue) {
  // The whole curve is replaced and its stiffness becomes 0. ReadLegacyTireData does not carry
  // stiffness, so the tire data derived from the curves does not depend on it.
  SetForwardFriction(VEXA_WheelFriction{extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, 0.0f});
}

void VEXA_WheelCollider::SetFrictionCurvesSideways(float extremumSlip, float extremumValue, float asymptoteSlip,
                                                   float asymptoteValue) {
  SetSidewaysFriction(VEXA_WheelFriction{extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, 0.0f});
}

void VEXA_WheelCollider::SetSuspension(float spring, float damper, float distance) {
  PrepareSettingsForWrite();
  wheelSettings.spring = spring;
  wheelSettings.damper = damper;
  wheelSettings.suspensionDistance = distance;
  ++settingsRevision;
}

void VEXA_WheelCollider::SetSuspensionForces(float spring, float damper) {
  PrepareSettingsForWrite();
  wheelSettings.spring = spring;
  wheelSettings.damper = damper;
  ++settingsRevision;
}

float VEXA_WheelCollider::FittedRadius() const {
  // While flat, Radius() is the shrunken value, so the remembered one is returned; -1 means none
  // was remembered.
  return deflated && defRadius != -1.0f ? defRadius : Radius();
}

void VEXA_WheelCollider::SetFittedRadius(float value) {
  if (!deflated) {
    WriteRadius(value);
    return;
  }
  // Remembers the full size and writes the size for the current deflation. With 0.4 m, a
  // multiplier of 0.8 and deflationT 0.5, the radius becomes 0.4 + (0.32 - 0.4) * 0.5 = 0.36 m; at
  // 1 it is 0.32 m.
  defRadius = value;
  WriteRadius(value + (value * deflatedRadiusMultiplier - value) * platform::Mathf::Clamp01(deflationT));
}

bool VEXA_WheelCollider::IsLive() const {
  if (storageInitialized || wheelSettingsVersion != 0) return solverLive;
  const platform::WheelCollider* host = HostWheelCollider();
  return host != nullptr ? host->enabled() : solverLive;
}

void VEXA_WheelCollider::SetIsLive(bool value) {
  // Must come before the assignment: at version 0 it captures the host's enabled state into
  // solverLive and would overwrite the new value.
  PrepareSettingsForWrite();
  solverLive = value;
  storageInitialized = true;
}

void VEXA_WheelCollider::ConfigureSubsteps(float /*speedThreshold*/, int /*stepsBelowThreshold*/,
                                           int /*stepsAboveThreshold*/) {}

// ---- Wheel data storage ----

VEXA_WheelData VEXA_WheelCollider::EffectiveWheelData() const {
  const VEXA_LegacyWheelData legacy = ReadLegacyTireData();
  // Unauthored data is derived from the curves anew on each call and is not stored, and the
  // conversion flags are discarded; MigrateWheelData is the call that stores the result and
  // returns them.
  if (wheelDataVersion <= 0) {
    VEXA_ConversionFlags dropped = VEXA_ConversionFlags::None;
    return VEXA_WheelConversion::FromLegacy(legacy, dropped);
  }
  // Works on a copy, so bringing the tire in line with the current curves leaves the authored
  // wheelData unchanged.
  VEXA_WheelData data = wheelData;
  VEXA_WheelConversion::SyncTire(data, legacy);
  return data;
}

void VEXA_WheelCollider::SetWheelData(const VEXA_WheelData& data) {
  wheelData = data;
  wheelDataVersion = CurrentWheelDataVersion;
  ++settingsRevision;
}

VEXA_ConversionFlags VEXA_WheelCollider::MigrateWheelData(bool force) {
  // Authored data is kept unless forced; with force it is overwritten by data derived from the
  // curves. A result of None can therefore also mean that nothing was done.
  if (wheelDataVersion > 0 && !force) return VEXA_ConversionFlags::None;
  VEXA_ConversionFlags flags = VEXA_ConversionFlags::None;
  wheelData = VEXA_WheelConversion::FromLegacy(ReadLegacyTireData(), flags);
  wheelDataVersion = CurrentWheelDataVersion;
  ++settingsRevision;
  return flags;
}

VEXA_LegacyWheelData VEXA_WheelCollider::ReadLegacyTireData() const {
  const VEXA_WheelSettings s = WheelSettings();
  VEXA_LegacyWheelData w;
  w.fwdExtremumSlip = s.forwardFriction.extremumSlip;
  w.fwdExtremumValue = s.forwardFriction.extremumValue;
  w.fwdAsymptoteSlip = s.forwardFriction.asymptoteSlip;
  w.fwdAsymptoteValue = s.forwardFriction.asymptoteValue;
  w.sideExtremumSlip = s.sidewaysFriction.extremumSlip;
  w.sideExtremumValue = s.sidewaysFriction.extremumValue;
  w.sideAsymptoteSlip = s.sidewaysFriction.asymptoteSlip;
  w.sideAsymptoteValue = s.sidewaysFriction.asymptoteValue;
  return w;
}

VEXA_LegacyWheelData VEXA_WheelCollider::ReadLegacyData() const {
  const VEXA_WheelSettings s = WheelSettings();
  VEXA_LegacyWheelData w = ReadLegacyTireData();
  w.radius = s.radius;
  w.suspensionDistance = s.suspensionDistance;
  w.targetPosition = s.targetPosition;
  w.spring = s.spring;
  w.damper = s.damper;
  w.forceAppPointDistance = s.forceAppPointDistance;
  w.lossyScaleY = transform().lossyScale().y;
  w.wheelMass = LegacyWheelMass();
  return w;
}

float VEXA_WheelCollider::LegacyWheelMass() const {
  auto* self = const_cast<VEXA_WheelCollider*>(this);
  // With fixed wheel masses configured, the mass follows the body: 1500 kg / 25 = 60 kg. Without a
  // vehicle, body or settings, the wheel's own mass is used.
  if (VEXA_CarController* vehicle = self->CarController()) {
    const VEXA_Settings* settings = self->VEXASettings();
    if (platform::Rigidbody* body = vehicle->Rigid().get(); body != nullptr && settings != nullptr &&
                                                           settings->useFixedWheelColliders)
      return body->mass() / WHEEL_MASS_DIVIDER;
  }
  return WheelMass();
}

// ---- Readouts ----

platform::Vector3 VEXA_WheelCollider::HubPosition() const {
  return IsLive() ? published.hub : transform().position();
}

platform::Vector3 VEXA_WheelCollider::ContactPoint() const {
  // Zero stands for no contact and is also a valid world position, so check IsGrounded() before
  // using the point.
  return published.grounded ? published.contactPoint : platform::Vector3::zero();
}

platform::Collider* VEXA_WheelCollider::ContactCollider() const {
  return published.grounded ? published.contactCollider.get() : nullptr;
}

// Turns radians per second into revolutions per minute: an omega of 10 gives about 95.5.
float VEXA_WheelCollider::Rpm() const { return published.omega * 60.0f / kTwoPi; }

void VEXA_WheelCollider::ResetWheelState() {
  // Raises a request that the solver carries out in its next step; the two assist fractions return
  // to 1 at once.
  solverResetRequested = true;
  absBrakeFraction = 1.0f;
  tcsDriveFraction = 1.0f;
}

// ---- Lifecycle ----

void VEXA_WheelCollider::InitializeWheelSettings() {
  if (platform::WheelCollider* host = HostWheelCollider()) {
    if (wheelSettingsVersion == 0) SetWheelSettings(ReadLegacySettings(*host));
    // Reached with the flag unset when the settings were already the wheel's own; otherwise
    // SetWheelSettings has just captured it. It has to be read before the host is disabled below,
    // or the wheel would count as not live.
    if (!storageInitialized) solverLive = host->enabled();
    host->SetEnabled(false);
  }
  storageInitialized = true;
  solverSteerDeg = wheelSettings.steerAngle;
  wheelSettingsVersion = 1;
}

void VEXA_WheelCollider::Awake() {
  VEXA_Component::Awake();
  if (platform::Application::isPlaying()) InitializeWheelSettings();
  if (!wheelModel) {
    platform::Debug::LogError("Wheel model is not selected for " + gameObject().name() +
                              ". Disabling this wheelcollider.");
    // Returning here also skips the layer, the base suspension rates and the cached managers.
    SetEnabled(false);
    return;
  }
  if (const VEXA_Settings* stored = VEXA_Settings::Instance()) {
    const int layer = platform::LayerMask::NameToLayer(stored->VEXAWheelColliderLayer);
    if (layer >= 0) gameObject().SetLayer(layer);
  }
  const VEXA_WheelSettings s = WheelSettings();
  // A zero or negative rate falls back to the constant, so the captured base rates are positive.
  BaseSuspensionSpring = s.spring > 0.0f ? s.spring : WHEEL_SPRING_VALUE;
  BaseSuspensionDamper = s.damper > 0.0f ? s.damper : WHEEL_DAMPER_VALUE;
  cachedGroundMaterials = platform::Ref<VEXA_GroundMaterials>(VEXA_GroundMaterials::Instance());
  cachedSkidmarksManager = platform::Ref<VEXA_SkidmarksManager>(VEXA_SkidmarksManager::Instance());
}

void VEXA_WheelCollider::Start() {
  VEXA_Component::Start();
  platform::Transform* model = wheelModel.get();
  if (model == nullptr) return;
  platform::GameObject* pivot = platform::GameObject::Create("Pivot_" + model->gameObject().name());
  if (const VEXA_Settings* stored = VEXA_Settings::Instance();
      stored != nullptr && stored->setLayers && !stored->VEXALayer.empty()) {
    const int layer = platform::LayerMask::NameToLayer(stored->VEXALayer);
    if (layer >= 0) pivot->SetLayer(layer);
  }
  // The pivot sits at the centre of the model's bounds, so the wheel turns about its visible
  // middle even when the model's own origin lies elsewhere.
  pivot->transform().SetPositionAndRotation(VEXA_GetBounds::GetBoundsCenter(*model), transform().rotation());
  // The model's parent has to be read before the model moves under the pivot. Both moves keep the
  // world pose, so nothing shifts on screen.
  pivot->transform().SetParent(model->parent(), true);
  model->SetParent(&pivot->transform(), true);
  // From here on wheelModel is the pivot and the original model is its child, so the wheel manager
  // counts that model among the parts it hides.
  wheelModel = platform::Ref<platform::Transform>(&pivot->transform());
  Invoke(&VEXA_WheelCollider::CreateAudioSource, AUDIO_SOURCE_CREATION_DELAY);
}

void VEXA_WheelCollider::OnEnable() { VEXA_Component::OnEnable(); }

void VEXA_WheelCollider::Reset() {
  if (HostWheelCollider() != nullptr) return;
  // The defaults go in first, since they would overwrite the mass set below; the forced migration
  // comes last because it reads the curves stored here.
  SetWheelSettings(VEXA_WheelSettings::Default());
  const VEXA_Settings* stored = VEXA_Settings::Instance();
  if (stored != nullptr && stored->useFixedWheelColliders) {
    if (const auto* vehicle = GetComponentInParent<VEXA_CarController>(true)) {
      if (const auto* body = vehicle->gameObject().GetComponent<platform::Rigidbody>())
        SetWheelMass(body->mass() / WHEEL_MASS_DIVIDER);
    }
  }
  MigrateWheelData(true);
}

void VEXA_WheelCollider::Reload() {
  wheelRotation = 0.0f;
  cutTractionESP = 0.0f;
  cutTractionTCS = 0.0f;
  cutBrakeABS = 0.0f;
  engineBrakeTorqueNm = 0.0f;
  bumpForce = 0.0f;
  oldForce = 0.0f;
  skidVolume = 0.0f;
  motorTorque = 0.0f;
  brakeTorque = 0.0f;
  steerInput = 0.0f;
  handbrakeInput = 0.0f;
  damageSteerBias = 0.0f;
  lastSkidmark = -1;
  lastSkidmarkGroundIndex = -1;
  skidPitchSurfaceIndex = -1;
  if (deflated) {
    deflationT = 1.0f;
    // Computed from the remembered full radius and not from the current one, so repeated reloads
    // do not shrink the tire further: 0.4 m gives 0.32 m each time. Without the -1 test the radius
    // would turn negative.
    if (defRadius != -1.0f) WriteRadius(defRadius * deflatedRadiusMultiplier);
  } else {
    deflationT = 0.0f;
    defRadius = -1.0f;
  }
  if (platform::AudioSource* sound = skidAudioSource.get()) {
    sound->volume = 0.0f;
    sound->pitch = 1.0f;
  }
}

}  // namespace QuorvaneGames
