// The wheel's per-step requests and its pass that turns them, the surface
// under it and its own state into the inputs of the next solver step.

#include <algorithm>
#include <cmath>

#include "vexa/core/assets/VEXA_GroundMaterials.h"
#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/physic_material.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/terrain/terrain.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "vexa/wheels/models/VEXA_WheelSolverMath.h"

namespace QuorvaneGames {

namespace {

// Share of the distance a filtered readout moves in a time step dt (s).
float FilterShare(float dt) { return platform::Mathf::Clamp01(1.0f - std::pow(0.85f, dt / 0.02f)); }

}  // namespace

// ---- Requests ----

void VEXA_WheelCollider::AddMotorTorque(float torque) {
  // Requests add up, so several callers can each contribute to one step. MotorTorque consumes the
  // sum and sets it back to zero, so a lasting torque has to be requested again for every step.
  if (IsLive()) motorTorque += torque;
}

void VEXA_WheelCollider::AddBrakeTorque(float torque) {
  if (IsLive()) brakeTorque += torque;
}

void VEXA_WheelCollider::AddHandbrakeTorque(float torque) {
  if (!IsLive()) return;
  brakeTorque += torque;
  // Keeps the handbrake as a share beside the torque: 400 adds 0.4 and 2500 adds 1. The clamp acts
  // on each call, not on the sum.
  handbrakeInput += platform::Mathf::Clamp01(torque / 1000.0f);
}

void VEXA_WheelCollider::AddEngineBrakeTorque(float nmAtWheel) {
  // Takes only positive amounts because the value is a size without a direction. MotorTorque later
  // picks the sign that opposes the wheel's roll.
  if (IsLive() && nmAtWheel > 0.0f) engineBrakeTorqueNm += nmAtWheel;
}

void VEXA_WheelCollider::AddNegativeFeedback(float intensity) {
  // Turns the 0 to 1 intensity into a torque and adds it to the sum that AddEngineBrakeTorque
  // uses, so both kinds of request share one total.
  const float torque = platform::Mathf::Clamp01(intensity) * LegacyFeedbackTorqueNm;
  if (IsLive() && torque > 0.0f) engineBrakeTorqueNm += torque;
}

float VEXA_WheelCollider::negativeFeedbackIntensity() const {
  // The clamp is needed because several requests together can exceed the torque that stands for an
  // intensity of 1.
  return platform::Mathf::Clamp01(engineBrakeTorqueNm / LegacyFeedbackTorqueNm);
}

void VEXA_WheelCollider::SetNegativeFeedbackIntensity(float value) {
  // Replaces the sum instead of adding to it. Only the lower end is limited: 1.5 stores one and a
  // half times the legacy torque, while the getter still reads 1.
  engineBrakeTorqueNm = std::fmax(0.0f, value * LegacyFeedbackTorqueNm);
}

bool VEXA_WheelCollider::IsLeftSide() const { return transform().localPosition().x < 0.0f; }

void VEXA_WheelCollider::ApplySteering(float steeringAngle) {
  if (!IsLive()) return;
  float angle = 0.0f;
  // Straight ahead is kept out of the formula because the tangent of 0 would make R a division by
  // zero. The damage bias below still applies.
  if (steeringAngle != 0.0f) {
    const float L = std::fmax(wheelbase, 0.01f);
    const float W = std::fmax(trackWidth, 0.01f);
    // R runs from the turning centre to the middle of the axle. With a wheelbase of 2.5, a track
    // of 1.5 and 30 degrees, R is about 4.33, which gives about 34.9 degrees for the inner wheel
    // and 26.2 for the outer.
    const float R = L / std::tan(std::fabs(steeringAngle) * platform::Mathf::Deg2Rad);
    const bool left = IsLeftSide();
    // Each wheel points square to the line from it to the turning centre; the
    // inner wheel turns on the tighter circle. atan2 keeps a centre that lies
    // at or inside the inner wheel's track (very large angles on a short,
    // wide axle) finite.
    const float inner = std::atan2(L, R - W * 0.5f) * platform::Mathf::Rad2Deg;
    const float outer = std::atan2(L, R + W * 0.5f) * platform::Mathf::Rad2Deg;
    if (steeringAngle > 0.0f)
      angle = left ? outer : inner;
    else
      angle = left ? -inner : -outer;
  }
  // The bias is added after the left and right split, so it shifts the wheel by the same signed
  // amount in either steering direction.
  solverSteerDeg = angle + damageSteerBias;
}

void VEXA_WheelCollider::ApplyFrictionToBackend(const VEXA_WheelFriction& forward,
                                                const VEXA_WheelFriction& sideways) {
  const VEXA_WheelSettings s = WheelSettings();
  // Grip is handed over relative to the wheel's own settings. With an unchanged extremum the
  // result is just the stiffness; a stiffness of 0.8 with the extremum raised from 1 to 1.2 gives
  // 0.96. The epsilon guards against a zero extremum.
  solverMuLongitudinal = forward.stiffness * forward.extremumValue /
                         std::fmax(s.forwardFriction.extremumValue, FRICTION_COMPARISON_EPSILON);
  solverMuLateral = sideways.stiffness * sideways.extremumValue /
                    std::fmax(s.sidewaysFriction.extremumValue, FRICTION_COMPARISON_EPSILON);
}

// ---- Readouts ----

bool VEXA_WheelCollider::GetGroundHit(platform::WheelHit& hit) const {
  // The fields are filled from the last published step even when the wheel is airborne, so callers
  // have to check the returned flag before using the contact.
  hit.point = published.contactPoint;
  hit.normal = published.contactNormal;
  hit.forwardDir = published.forwardDir;
  hit.sidewaysDir = published.sidewaysDir;
  hit.force = published.suspensionForce;
  hit.forwardSlip = published.forwardSlipLegacy;
  hit.sidewaysSlip = published.sidewaysSlipLegacy;
  hit.collider_ = published.contactCollider;
  return published.grounded;
}

float VEXA_WheelCollider::WheelRPM() {
  float target = published.omega * 60.0f / (2.0f * platform::Mathf::PI);
  // A non-finite speed must not enter the filter, since the stored value could never recover from
  // NaN.
  if (!std::isfinite(target)) target = _filteredRpm;
  if (!published.grounded) return _filteredRpm;
  // At a time step of 0.02 s the share is 0.15, so a stored 100 with a target of 200 becomes 115.
  // Every grounded call moves the filter, so two reads in one step move it twice.
  _filteredRpm += (target - _filteredRpm) * FilterShare(platform::Time::deltaTime());
  return _filteredRpm;
}

float VEXA_WheelCollider::ForwardSlip() const {
  return AdvanceSlip(_filteredForwardSlip, _forwardSlipLastFrame, replayForwardSlip, wheelHit.forwardSlip);
}

float VEXA_WheelCollider::SidewaysSlip() const {
  return AdvanceSlip(_filteredSidewaysSlip, _sidewaysSlipLastFrame, replaySidewaysSlip, wheelHit.sidewaysSlip);
}

// Moves a filtered slip toward the replayed, touching or zero slip, at most once per frame.
float VEXA_WheelCollider::AdvanceSlip(float& stored, int& lastFrame, float replay, float hit) const {
  const int frame = static_cast<int>(platform::Time::frameCount());
  // The frame latch gives all readers in a frame the same value and keeps the filter's pace
  // independent of how often it is read. Physics steps within one rendered frame also share that
  // value.
  if (frame == lastFrame) return stored;
  lastFrame = frame;
  // A replayed slip wins even in the air. Otherwise an airborne wheel fades toward zero instead of
  // dropping to it at once.
  const float target = replaySlipOverride ? replay : (isGrounded ? hit : 0.0f);
  stored += (target - stored) * FilterShare(platform::Time::deltaTime());
  return stored;
}

float VEXA_WheelCollider::TotalSlip() const { return std::fabs(ForwardSlip()) + std::fabs(SidewaysSlip()); }

// The sign is dropped, so driving and braking slip of equal size read alike: 0.2 and -0.2 both
// give 0.5.
float VEXA_WheelCollider::LongitudinalPeakUnits() const { return std::fabs(published.forwardSlipLegacy) / 0.4f; }

float VEXA_WheelCollider::LateralPeakUnits() const {
  // With physical alignment on, the angle that includes camber is measured against the peak,
  // because that is the angle the tire works at.
  const float angle = physicalAlignment ? published.effectiveSlipAngleDeg : published.slipAngleDeg;
  return VEXA_WheelSolverMath::LateralPeakUnits(angle, publishedPeakSlipLateral);
}

float VEXA_WheelCollider::AbsSlipSignal(bool yawControlBrake) const {
  return yawControlBrake ? LongitudinalPeakUnits()
                         : VEXA_WheelSolverMath::AbsCombinedSlip(LongitudinalPeakUnits(), LateralPeakUnits());
}

float VEXA_WheelCollider::TcsSlipSignal(bool drivingSlip) const {
  return drivingSlip ? published.normalizedSlip : LateralPeakUnits();
}

VEXA_WheelFriction VEXA_WheelCollider::BaseForwardFriction() const {
  // Returns the friction saved before any modifier ran, or the configured curve while Frictions
  // has not saved one yet.
  return baseFrictionCaptured ? baseForwardFriction : ForwardFriction();
}

VEXA_WheelFriction VEXA_WheelCollider::BaseSidewaysFriction() const {
  return baseFrictionCaptured ? baseSidewaysFriction : SidewaysFriction();
}

const VEXA_GroundMaterials* VEXA_WheelCollider::Surfaces() const { return cachedGroundMaterials.get(); }

// ---- Per-step pass ----

void VEXA_WheelCollider::FixedUpdate() {
  // A wheel that is not live drops its contact and skid state and goes silent, so no effect
  // lingers from its last live step.
  if (!IsLive()) {
    isGrounded = false;
    isSkidding = false;
    wheelHit = platform::WheelHit{};
    skidPitchSurfaceIndex = -1;
    if (platform::AudioSource* sound = skidAudioSource.get()) sound->volume = 0.0f;
    return;
  }
  const float r = WheelSettings().radius;
  // The filtered rpm is read once for the test and once for the value.
  if (std::fabs(WheelRPM()) > SPEED_THRESHOLD_CHECK)
    wheelRPM2Speed = r * (2.0f * platform::Mathf::PI) * WheelRPM() * CIRCUMFERENCE_MULTIPLIER;
  else
    wheelRPM2Speed = 0.0f;

  MotorTorque();

  float brake = brakeTorque;
  // The cut is a share of the requested brake: 1000 with a cut of 0.3 leaves 700. A cut above 1
  // ends at zero and a negative one changes nothing.
  if (cutBrakeABS != 0.0f) brake -= std::fmax(0.0f, brake * cutBrakeABS);
  brake = std::fmax(0.0f, brake);
  cutBrakeABS = 0.0f;
  // Both the cut and the request last for one step and must be made again for the next.
  brakeTorque = 0.0f;
  solverBrake = brake < MIN_TORQUE_THRESHOLD ? 0.0f : brake;

  // The order matters: GroundMaterial refreshes the contact and picks the surface index that
  // Frictions then uses for grip and skidding.
  GroundMaterial();
  Frictions();
  SkidMarks();
  WheelTemp();
  Audio();

  const VEXA_Axle* axle = connectedAxle.get();
  if (axle == nullptr || !axle->isSteer) {
    // Without a steering axle the damage bias is the whole angle. The flag records that this pass
    // wrote it, so the angle is zeroed once when the bias ends and is otherwise left alone.
    if (damageSteerBias != 0.0f) {
      solverSteerDeg = damageSteerBias;
      toeErrorApplied = true;
    } else if (toeErrorApplied) {
      solverSteerDeg = 0.0f;
      toeErrorApplied = false;
    }
  }
  // Cleared at the end and not in MotorTorque, so the feedback readout stays valid for the rest of
  // the pass.
  engineBrakeTorqueNm = 0.0f;
}

void VEXA_WheelCollider::MotorTorque() {
  float torque = motorTorque;
  const VEXA_CarController* vehicle = const_cast<VEXA_WheelCollider*>(this)->CarController();
  float v = wheelRPM2Speed;
  // Near standstill the wheel's own speed gives no clear direction, so the vehicle's speed is
  // tried next and finally its direction value.
  if (std::fabs(v) <= 0.5f && vehicle != nullptr) v = vehicle->speed;
  float d = 1.0f;
  if (std::fabs(v) > 0.5f)
    d = v < 0.0f ? -1.0f : 1.0f;
  else if (vehicle != nullptr)
    d = vehicle->direction < 0 ? -1.0f : 1.0f;

  // Only torque that pushes along the travel is reduced by the traction cuts and the overspeed
  // check. Torque against the travel passes both.
  const bool withTravel = torque * d > 0.0f;
  if (withTravel) {
    float m = std::fabs(torque);
    // This cut grows with sideways slip: a torque of 500, a slip of 0.4 and a cut of 0.5 leave
    // 400. With no sideways slip nothing is removed.
    if (cutTractionESP != 0.0f) m = std::fmax(0.0f, m - std::fmax(0.0f, m * std::fabs(SidewaysSlip()) * cutTractionESP));
    if (cutTractionTCS != 0.0f) m = std::fmax(0.0f, m * (1.0f - cutTractionTCS));
    torque = torque < 0.0f ? -m : m;
  }
  if (std::fabs(torque) < 1.0f) torque = 0.0f;
  if (vehicle == nullptr || (withTravel && CheckOvertorque())) torque = 0.0f;

  // Added after the cuts so they cannot weaken it. It needs a rolling wheel, since at standstill
  // there is no motion to oppose and the torque would itself push the car.
  if (engineBrakeTorqueNm > 0.0f && std::fabs(wheelRPM2Speed) > 0.5f)
    torque += wheelRPM2Speed >= 0.0f ? -engineBrakeTorqueNm : engineBrakeTorqueNm;

  solverDrive = torque;
  motorTorque = 0.0f;
  cutTractionESP = 0.0f;
  cutTractionTCS = 0.0f;
}

// True means that drive must be cut: the engine is off, the vehicle is over its maximum speed, or
// the wheel turns too fast for the current gear.
bool VEXA_WheelCollider::CheckOvertorque() const {
  auto* self = const_cast<VEXA_WheelCollider*>(this);
  VEXA_CarController* vehicle = self->CarController();
  if (vehicle == nullptr || !vehicle->engineRunning) return true;
  if (vehicle->absoluteSpeed() > vehicle->maximumSpeed) return true;
  const VEXA_Gearbox* gearbox = vehicle->Gearbox().get();
  if (gearbox == nullptr || gearbox->gearInput <= 0.0f) return false;
  const float current = gearbox->CurrentGearRatio();
  const float last = gearbox->LastForwardGearRatio();
  if (current == 0.0f || std::isnan(current) || !(last > 0.0f)) return false;
  // Each gear gets a share of the maximum speed by its ratio. With a maximum of 240, a last ratio
  // of 1 and a current ratio of 3, the limit is 80 before the tolerance.
  return std::fabs(wheelRPM2Speed) > last * (vehicle->maximumSpeed / std::fabs(current)) * GEAR_SPEED_TOLERANCE;
}

void VEXA_WheelCollider::GroundMaterial() {
  isGrounded = GetGroundHit(wheelHit);
  const VEXA_GroundMaterials* table = Surfaces();
  const int count = table != nullptr ? static_cast<int>(table->frictions.size()) : 0;
  // A forced index skips detection but is held inside the table: 9 with four surfaces becomes 3.
  if (groundIndexOverride >= 0) {
    groundIndex = count > 0 ? std::min(groundIndexOverride, count - 1) : 0;
    return;
  }
  const platform::Collider* collider = wheelHit.collider();
  if (!isGrounded || wheelHit.point.sqrMagnitude() < 1e-10f || collider == nullptr || count == 0) {
    groundIndex = 0;
    return;
  }
  const platform::PhysicMaterial* material = collider->sharedMaterial();
  for (int i = 0; i < count; ++i) {
    if (table->frictions[static_cast<std::size_t>(i)].groundMaterial == material) {
      groundIndex = i;
      return;
    }
  }

  // No surface names the material: a terrain's paint layers may.
  VEXA_SceneManager* scene = const_cast<VEXA_WheelCollider*>(this)->VEXASceneManager();
  if (scene == nullptr || !scene->terrainsInitialized || table->terrainFrictions.empty()) {
    groundIndex = 0;
    return;
  }
  const VEXA_GroundMaterials::TerrainFrictions* terrainEntry = nullptr;
  for (const auto& entry : table->terrainFrictions) {
    if (entry.groundMaterial == material) {
      terrainEntry = &entry;
      break;
    }
  }
  // From here on a failed lookup returns without writing, so the index of the previous step stays
  // in force.
  if (terrainEntry == nullptr) return;
  const VEXA_SceneManager::Terrains* record = scene->GetTerrain(collider);
  if (record == nullptr) return;
  const platform::Terrain* terrain = record->terrain.get();
  if (terrain == nullptr) return;

  const platform::Vector3 p = transform().position();
  float x = 0.0f;
  float z = 0.0f;
  if (const platform::TerrainData* data = terrain->terrainData) {
    const platform::Vector3 origin = terrain->transform().position();
    const platform::Vector3 size = data->size();
    if (size.x != 0.0f && size.z != 0.0f) {
      // Maps the world position to a cell of the paint map: 250 m into a 1000 m terrain with 512
      // cells gives 128.
      x = (p.x - origin.x) / size.x * static_cast<float>(data->alphamapWidth());
      z = (p.z - origin.z) / size.z * static_cast<float>(data->alphamapHeight());
    }
  }
  // The bounds come from the record because its stored map is the one read below. Rejecting
  // negatives first also makes the integer cast round down.
  if (record->mSplatmapData.empty() || x < 0.0f || z < 0.0f || x >= static_cast<float>(record->alphamapWidth) ||
      z >= static_cast<float>(record->alphamapHeight))
    return;

  const int cx = static_cast<int>(x);
  const int cz = static_cast<int>(z);
  int layer = 0;
  float best = 0.0f;
  for (int k = 0; static_cast<float>(k) < record->mNumTextures; ++k) {
    const float weight = record->Splat(cz, cx, k);
    // The strongest layer wins. On a tie the lower one stays, and layer 0 is used if no weight is
    // above zero.
    if (weight > best) {
      best = weight;
      layer = k;
    }
  }
  if (layer < static_cast<int>(terrainEntry->splatmapIndexes.size()))
    groundIndex = terrainEntry->splatmapIndexes[static_cast<std::size_t>(layer)].index;
  else if (layer < count)
    groundIndex = layer;
  else
    groundIndex = 0;
}

void VEXA_WheelCollider::Frictions() {
  const VEXA_GroundMaterials* table = Surfaces();
  if (table != nullptr && !table->frictions.empty()) {
    // The index may come from a terrain mapping that was not checked against this table. Out of
    // range, the earlier grip is kept.
    if (groundIndex >= 0 && groundIndex < static_cast<int>(table->frictions.size())) {
      const auto& s = table->frictions[static_cast<std::size_t>(groundIndex)];
      isSkidding = s.slip <= std::fabs(ForwardSlip()) + std::fabs(SidewaysSlip());
      const VEXA_WheelSettings settings = WheelSettings();
      VEXA_WheelFriction forward = settings.forwardFriction;
      VEXA_WheelFriction sideways = settings.sidewaysFriction;
      const VEXA_Axle* axle = connectedAxle.get();
      float kf = s.forwardStiffness * grip;
      float ks = grip * s.sidewaysStiffness * (axle != nullptr ? axle->tractionHelpedSidewaysStiffness : 1.0f);
      if (deflated) {
        // Blends from full grip to the flat value: a multiplier of 0.5 at a deflation of 0.4 gives
        // 0.8.
        const float flat = 1.0f + (deflatedStiffnessMultiplier - 1.0f) * platform::Mathf::Clamp01(deflationT);
        kf *= flat;
        ks *= flat;
      }
      if (driftMode) {
        kf *= driftForwardStiffnessMultiplier;
        ks *= driftSidewaysStiffnessMultiplier;
      }
      forward.stiffness = kf;
      sideways.stiffness = ks;
      // Saved before the modifier runs, so the modifier starts from the surface's own values and
      // its changes do not pile up from step to step.
      baseForwardFriction = forward;
      baseSidewaysFriction = sideways;
      baseFrictionCaptured = true;
      ApplyFrictionToBackend(forward, sideways);
    }
    handbrakeInput = 0.0f;
  }
  if (const FrictionModifier& modifier = frictionModifier.get()) {
    VEXA_WheelFriction forward = BaseForwardFriction();
    VEXA_WheelFriction sideways = BaseSidewaysFriction();
    modifier(*this, forward, sideways);
    ApplyFrictionToBackend(forward, sideways);
  }
}

}  // namespace QuorvaneGames
