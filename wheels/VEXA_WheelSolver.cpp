/*
 * Connects the wheels of one vehicle to a shared solver world, which works on per-wheel buffers.
 * CollectAndRegister lists the wheels axle by axle and sizes the arrays; Bind then takes a block
 * of buffer entries starting at firstWheel_ and converts the wheel settings into it. For a step,
 * Gather refreshes what has changed and fills the inputs, ApplyImpulses passes the resulting
 * impulses to the rigidbody, and Publish copies the results to the wheel components. Cached mass,
 * geometry and settings revisions decide how much has to be converted again.
 */
#include "vexa/wheels/VEXA_WheelSolver.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "vexa/wheels/models/VEXA_WheelConversion.h"
#include "vexa/wheels/models/VEXA_WheelSolverMath.h"

namespace QuorvaneGames {

using platform::Quaternion;
using platform::Vector3;

namespace {

constexpr float kDeg2Rad = platform::Mathf::Deg2Rad;
constexpr float kRad2Deg = 57.29578f;

// Exact comparisons: the host's own == on vectors and rotations is approximate.
bool Same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Same(const Quaternion& a, const Quaternion& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Replaces NaN and infinity with 0. This has to happen before a clamp, because std::clamp passes
// NaN through.
float FiniteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

platform::Rigidbody* VEXA_WheelSolver::Body() const { return body.get(); }

bool VEXA_WheelSolver::HasDestroyedWheel() const {
  // A destroyed wheel leaves an empty reference in the list instead of shortening it, so indices
  // stay stable and the loops here test each entry.
  return std::any_of(wheels.begin(), wheels.end(), [](const auto& w) { return w.get() == nullptr; });
}

void VEXA_WheelSolver::ResetWheels(VEXA_CarController* vehicle) {
  if (vehicle == nullptr) return;
  if (VEXA_WheelSolver* solver = vehicle->WheelSolver().get()) solver->ResetAllWheels();
}

void VEXA_WheelSolver::ResetAllWheels() {
  for (const auto& w : wheels)
    if (VEXA_WheelCollider* wheel = w.get()) wheel->ResetWheelState();
}

// ---------------------------------------------------------------- lifecycle

void VEXA_WheelSolver::OnEnable() {
  VEXA_Component::OnEnable();
  // The base call may leave the component disabled, in which case it must not register.
  if (!enabled()) return;
  CollectAndRegister();
}

void VEXA_WheelSolver::OnDisable() {
  VEXA_WheelSolverWorld::Unregister(this);
  VEXA_Component::OnDisable();
}

// Passes the tick to the shared world without naming itself, so the order of work within a step is
// decided there and not here.
void VEXA_WheelSolver::FixedUpdate() { VEXA_WheelSolverWorld::StepFixed(); }

void VEXA_WheelSolver::CollectAndRegister() {
  VEXA_CarController* vehicle = CarController();
  if (vehicle == nullptr) return;
  body = vehicle->Rigid();
  if (body.get() == nullptr) return;

  std::vector<VEXA_Axle*> axles;
  vehicle->gameObject().GetComponentsInChildren(axles);
  int count = 0;
  for (const VEXA_Axle* axle : axles)
    count += (axle->leftWheelCollider.get() != nullptr ? 1 : 0) + (axle->rightWheelCollider.get() != nullptr ? 1 : 0);
  // Checked before the lists are touched. On failure the component turns itself off and never
  // reaches Register.
  if (count == 0 || count > MaxWheels) {
    platform::Debug::LogError("[VEXA_WheelSolver] " + vehicle->gameObject().name() + ": requires 1 to " +
                                  std::to_string(MaxWheels) + " wheels.",
                              this);
    SetEnabled(false);
    return;
  }

  const std::size_t n = static_cast<std::size_t>(count);
  wheels.clear();
  wheelAxles.clear();
  wheels.reserve(n);
  wheelAxles.reserve(n);
  for (VEXA_Axle* axle : axles) {
    // Left goes before right, and wheelAxles gets one entry per wheel, so both lists share the
    // index w.
    for (VEXA_WheelCollider* wheel : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()}) {
      if (wheel == nullptr) continue;
      wheels.emplace_back(wheel);
      wheelAxles.emplace_back(axle);
    }
  }
  revisions.assign(n, 0);
  relativePositions.assign(n, Vector3{});
  relativeRotations.assign(n, Quaternion::identity());
  // The zero scale makes the first geometry check report a change for a wheel of normal scale,
  // even one that sits at zero offset with no rotation.
  wheelScales.assign(n, Vector3{});
  geometryChanged.assign(n, false);
  sprungMass.assign(n, 0.0f);
  stationsX.assign(n, 0.0f);
  stationsZ.assign(n, 0.0f);

  // The probes hit every layer the first wheel's layer collides with, and
  // pass through colliders that exclude that layer.
  const int wheelLayer = wheels[0]->gameObject().layer();
  probeLayer = wheelLayer;
  layerMask = 0;
  // Builds one bit per layer. The shift is done on an unsigned value because layer 31 uses the
  // sign bit of an int.
  for (int layer = 0; layer < 32; ++layer)
    if (!platform::Physics::GetIgnoreLayerCollision(wheelLayer, layer))
      layerMask = static_cast<int>(static_cast<unsigned>(layerMask) | (1u << layer));

  // Registering comes last, so the lists and arrays are complete before the world can work with
  // this solver.
  VEXA_WheelSolverWorld::Register(this);
}

// ---------------------------------------------------------------- binding

void VEXA_WheelSolver::Bind(int firstWheel, std::span<VEXA_WheelSolverConstants> constants,
                            std::span<VEXA_ContactSettings> contactSettings,
                            std::span<VEXA_SuspensionSettings> suspension, std::span<VEXA_TireParams> tires) {
  // Must be set before SolveSprungMass and ConvertWheel, since both use it to find the wheel's
  // place in the shared buffers.
  firstWheel_ = firstWheel;
  SolveSprungMass();
  // No real time step is negative, so this value forces Gather to derive the suspension values
  // again.
  derivedForStep = -1.0f;
  bool versionZero = false;
  for (int w = 0; w < WheelCount(); ++w) {
    VEXA_WheelCollider* wheel = wheels[static_cast<std::size_t>(w)].get();
    if (wheel == nullptr) continue;
    // A wheel newly taken over starts with full brake and drive fractions. A wheel that is already
    // driven keeps its fractions when the vehicle binds again.
    if (!wheel->solverDriven) {
      wheel->absBrakeFraction = 1.0f;
      wheel->tcsDriveFraction = 1.0f;
    }
    wheel->solverDriven = true;
    ReadGeometry(w);
    ConvertWheel(w, constants, contactSettings, suspension, tires);
    if (wheel->wheelDataVersion == 0) versionZero = true;
  }
  // Collected over all wheels and reported once per solver, so later binds do not repeat the
  // message.
  if (!warnedFallback && versionZero) {
    const VEXA_CarController* vehicle = CarController();
    const std::string name = vehicle != nullptr ? vehicle->gameObject().name() : gameObject().name();
    platform::Debug::LogWarning("[VEXA_WheelSolver] " + name +
                                    ": wheel data version 0, converted in memory (runtime fallback). Run Tools > "
                                    "Quorvane Games > Vexadrive 2 > Vehicle Setup > Upgrade Wheel Data to save the data.",
                                this);
    warnedFallback = true;
  }
}

void VEXA_WheelSolver::Unbind() {
  // Without a previous sample the first step after the next bind skips the teleport test, which
  // would otherwise compare against an outdated position.
  hasPreviousSample = false;
  firstWheel_ = -1;
  lastPosition = Vector3{};
  lastVelocity = Vector3{};
  TeleportDetectedLastStep = false;
  for (const auto& w : wheels)
    if (VEXA_WheelCollider* wheel = w.get()) wheel->solverDriven = false;
}

void VEXA_WheelSolver::SolveSprungMass() {
  const platform::Rigidbody* rb = Body();
  if (rb == nullptr) return;
  // Gather compares the body with these copies to notice a change in mass, centre or inertia, so
  // they have to be stored together with each new solution.
  massForSprings = rb->mass();
  centerForSprings = rb->centerOfMass();
  inertiaForSprings = rb->inertiaTensor();
  inertiaRotationForSprings = rb->inertiaTensorRotation();
  const Vector3 bodyPosition = rb->position();
  const Quaternion bodyRotation = rb->rotation();
  const int n = WheelCount();
  for (int w = 0; w < n; ++w) {
    const std::size_t i = static_cast<std::size_t>(w);
    const VEXA_WheelCollider* wheel = wheels[i].get();
    if (wheel == nullptr) continue;
    const platform::Transform& t = wheel->transform();
    // Only the local anchor of the result is used, so a default converted wheel and zero masses
    // are enough here.
    const VEXA_WheelSolverConstants c =
        VEXA_WheelSolverMath::ComputeConstants(VEXA_ConvertedWheel{}, bodyPosition, bodyRotation, t.position(),
                                               t.rotation(), wheel->EngineCenter(), t.lossyScale().y, 0.0f, 0.0f);
    // The load split needs lever arms, so the anchors are measured from the centre of mass in the
    // body's own space.
    stationsX[i] = c.localAnchor.x - centerForSprings.x;
    stationsZ[i] = c.localAnchor.z - centerForSprings.z;
  }
  VEXA_SprungMass::Solve(stationsX.data(), stationsZ.data(), n, massForSprings, sprungMass.data());
  for (int w = 0; w < n; ++w) {
    const std::size_t i = static_cast<std::size_t>(w);
    const VEXA_WheelCollider* wheel = wheels[i].get();
    if (wheel == nullptr) continue;
    const float value = wheel->EffectiveWheelData().sprungMassOverride;
    VEXA_WheelSolverWorld::RefreshSprungMassOverride(firstWheel_ + w, value);
    // Overrides are put in after the solve, so a wheel with a fixed mass does not change the
    // shares worked out for the others.
    sprungMass[i] = VEXA_WheelSolverMath::SprungMassOrOverride(sprungMass[i], value);
  }
  // One value for the whole vehicle, taken from the stations filled above. ConvertWheel and Gather
  // copy it to the wheels.
  angularMass = VEXA_Suspension::AngularEffectiveMass(inertiaForSprings, inertiaRotationForSprings, stationsX,
                                                      stationsZ);
}

bool VEXA_WheelSolver::GeometryDiffers(int w) const {
  const std::size_t i = static_cast<std::size_t>(w);
  const VEXA_WheelCollider* wheel = wheels[i].get();
  if (wheel == nullptr) return false;
  const platform::Transform& t = wheel->transform();
  // Local position and rotation are stored values and can be compared exactly. The world scale is
  // computed through the parents, so differences up to about one millionth are ignored as
  // rounding.
  return !Same(t.localPosition(), relativePositions[i]) || !Same(t.localRotation(), relativeRotations[i]) ||
         (t.lossyScale() - wheelScales[i]).sqrMagnitude() > 1e-12f;
}

bool VEXA_WheelSolver::ReadGeometry(int w) {
  // Stores the new geometry when it differs, so the same change is reported only once. Code that
  // must leave the state alone calls GeometryDiffers instead.
  if (!GeometryDiffers(w)) return false;
  const std::size_t i = static_cast<std::size_t>(w);
  const platform::Transform& t = wheels[i]->transform();
  relativePositions[i] = t.localPosition();
  relativeRotations[i] = t.localRotation();
  wheelScales[i] = t.lossyScale();
  return true;
}

void VEXA_WheelSolver::ConvertWheel(int w, std::span<VEXA_WheelSolverConstants> constants,
                                    std::span<VEXA_ContactSettings> contactSettings,
                                    std::span<VEXA_SuspensionSettings> suspension, std::span<VEXA_TireParams> tires) {
  const std::size_t i = static_cast<std::size_t>(w);
  const VEXA_WheelCollider* wheel = wheels[i].get();
  const platform::Rigidbody* rb = Body();
  if (wheel == nullptr || rb == nullptr) return;
  // w counts within this vehicle and b within the shared buffers: with firstWheel_ at 8, wheel 2
  // uses entry 10.
  const std::size_t b = static_cast<std::size_t>(firstWheel_ + w);
  VEXA_ConvertedWheel converted =
      VEXA_WheelConversion::Convert(wheel->ReadLegacyData(), wheel->EffectiveWheelData(), sprungMass[i]);
  const float antiRoll = AntiRoll(w, converted.contact.travel);
  converted.suspension.angularMass = angularMass;
  // In pure roll the two wheels of an axle move by equal and opposite amounts, so their difference
  // is twice the movement of one. That doubles the stiffness a single wheel feels.
  converted.suspension.rollStiffnessExtra = 2.0f * antiRoll;
  converted.contact.samples = VEXA_WheelSolverWorld::SamplesPerWheel;
  const platform::Transform& t = wheel->transform();
  constants[b] = VEXA_WheelSolverMath::ComputeConstants(converted, rb->position(), rb->rotation(), t.position(),
                                                        t.rotation(), wheel->EngineCenter(), t.lossyScale().y,
                                                        sprungMass[i], antiRoll);
  contactSettings[b] = converted.contact;
  suspension[b] = converted.suspension;
  tires[b] = VEXA_Tire::Bake(converted.tire);
  // Marks these settings as converted, so Gather leaves the wheel alone until its revision changes
  // again. The reset below makes the derived suspension values follow.
  revisions[i] = wheel->settingsRevision;
  derivedForStep = -1.0f;
}

float VEXA_WheelSolver::AntiRoll(int w, float travel) const {
  const std::size_t i = static_cast<std::size_t>(w);
  if (w % 2 == 0 && (w + 1 >= WheelCount() || wheelAxles[i] != wheelAxles[i + 1])) return 0.0f;
  const VEXA_Axle* axle = wheelAxles[i].get();
  if (axle == nullptr || !(travel > 0.0f)) return 0.0f;
  // Turns a force at full travel into a stiffness: 5000 over a travel of 0.2 gives 25000. The test
  // above keeps a zero or NaN travel out of the division.
  return axle->antirollForce / travel;
}

// ---------------------------------------------------------------- step

VEXA_WheelSolver::MainThreadRead VEXA_WheelSolver::ReadOnMainThread() {
  // Collects the controller and the mass properties up front, so that Gather can run on another
  // thread without reading them itself.
  MainThreadRead read;
  read.vehicle = CarController();
  if (const platform::Rigidbody* rb = Body()) {
    read.centerOfMass = rb->centerOfMass();
    read.inertia = rb->inertiaTensor();
    read.inertiaRotation = rb->inertiaTensorRotation();
  }
  return read;
}

// Fills the slot and this vehicle's buffer entries for one step. False means nothing was written
// and the call must be repeated on the main thread; true means the entries are ready.
bool VEXA_WheelSolver::Gather(VEXA_WheelSolverSlot& slot, VEXA_WheelSolverWorld::Buffers& buffers, float deltaTime,
                              float gravity, const MainThreadRead& read, bool mainThread) {
  const int n = WheelCount();
  const std::size_t first = static_cast<std::size_t>(firstWheel_);
  platform::Rigidbody* rb = Body();
  if (rb == nullptr) {
    // Without a body nothing is simulated until the vehicle binds again.
    for (int w = 0; w < n; ++w) buffers.live[first + static_cast<std::size_t>(w)] = 0;
    return true;
  }

  const Vector3 position = rb->position();
  const Vector3 velocity = rb->velocity();
  const float mass = rb->mass();
  const Vector3 center = read.centerOfMass;
  const Vector3 inertia = read.inertia;
  const Quaternion inertiaRotation = read.inertiaRotation;
  // Kept apart from the other changes because a new mass has every wheel converted again, while a
  // moved centre or changed inertia only needs new sprung masses.
  const bool massDiffered = mass != massForSprings;
  bool changed = massDiffered || !Same(center, centerForSprings) || !Same(inertia, inertiaForSprings) ||
                 !Same(inertiaRotation, inertiaRotationForSprings);
  if (!mainThread) {
    // The rare steps go to the main thread, before anything here is written.
    if (changed ||
        (hasPreviousSample && VEXA_WheelSolverMath::IsTeleport(lastPosition, lastVelocity, position, velocity, deltaTime)))
      return false;
    for (int w = 0; w < n; ++w) {
      // Only compares and stores nothing, so the repeated call on the main thread still finds the
      // same difference and handles it.
      const VEXA_WheelCollider* wheel = wheels[static_cast<std::size_t>(w)].get();
      if (wheel != nullptr && (wheel->settingsRevision != revisions[static_cast<std::size_t>(w)] || GeometryDiffers(w)))
        return false;
    }
  }
  if (hasPreviousSample) {
    // Has to run before the last position and velocity are overwritten below, since it judges the
    // jump between the two samples.
    TeleportDetectedLastStep =
        VEXA_WheelSolverMath::IsTeleport(lastPosition, lastVelocity, position, velocity, deltaTime);
    if (TeleportDetectedLastStep) {
      ResetAllWheels();
      ++TeleportResets;
    }
  } else {
    TeleportDetectedLastStep = false;
  }
  lastPosition = position;
  lastVelocity = velocity;
  hasPreviousSample = true;

  VEXA_CarController* vehicle = read.vehicle;
  const VEXA_Input* input = vehicle != nullptr ? vehicle->Inputs().get() : nullptr;
  const bool limiter = input != nullptr && input->steeringLimiter;

  const Quaternion rotation = rb->rotation();
  slot.position = position;
  slot.rotation = rotation;
  slot.deltaTime = deltaTime;
  slot.layerMask = layerMask;
  slot.probeLayer = probeLayer;
  VEXA_BodyState& state = slot.body;
  state.velocity = velocity;
  state.angularVelocity = rb->angularVelocity();
  state.centerOfMass = position + rotation * center;  // the body's worldCenterOfMass
  state.gravity = platform::Physics::gravity();
  state.mass = mass;
  state.inertiaTensor = inertia;
  // The inertia axes are given relative to the body, so the body's rotation is applied on top to
  // bring them into world space.
  state.inertiaRotation = rotation * inertiaRotation;
  state.maxLinearVelocity = rb->maxLinearVelocity();
  state.maxAngularVelocity = rb->maxAngularVelocity();

  for (int w = 0; w < n; ++w) {
    const std::size_t i = static_cast<std::size_t>(w);
    const VEXA_WheelCollider* wheel = wheels[i].get();
    geometryChanged[i] = false;
    if (wheel == nullptr) continue;
    if (wheel->settingsRevision != revisions[i]) {
      // A new revision alone does not require a new load split. The result of this call decides
      // whether the sprung masses are solved again.
      changed |= VEXA_WheelSolverWorld::RefreshSprungMassOverride(firstWheel_ + w,
                                                                  wheel->EffectiveWheelData().sprungMassOverride);
    }
    geometryChanged[i] = ReadGeometry(w);
    changed |= geometryChanged[i];
  }
  // Must come before the wheel loop, because ConvertWheel and the shorter update both read the
  // fresh sprung masses.
  if (changed) {
    SolveSprungMass();
    derivedForStep = -1.0f;
  }

  const std::span<VEXA_WheelSolverConstants> constants(buffers.constants.data(), buffers.constants.Length());
  const std::span<VEXA_ContactSettings> contactSettings(buffers.contactSettings.data(),
                                                        buffers.contactSettings.Length());
  const std::span<VEXA_SuspensionSettings> suspension(buffers.suspension.data(), buffers.suspension.Length());
  const std::span<VEXA_TireParams> tires(buffers.tires.data(), buffers.tires.Length());
  for (int w = 0; w < n; ++w) {
    const std::size_t i = static_cast<std::size_t>(w);
    const std::size_t b = first + i;
    VEXA_WheelCollider* wheel = wheels[i].get();
    if (wheel == nullptr) {
      buffers.live[b] = 0;
      continue;
    }
    if (massDiffered || geometryChanged[i] || wheel->settingsRevision != revisions[i]) {
      ConvertWheel(w, constants, contactSettings, suspension, tires);
      VEXA_WheelSolverWorld::RefreshContactSettings(firstWheel_ + w);
    } else if (changed) {
      // When this wheel itself is unchanged, only the values that depend on the whole vehicle are
      // replaced, which avoids a full conversion.
      constants[b].sprungMass = sprungMass[i];
      suspension[b].sprungMass = sprungMass[i];
      suspension[b].angularMass = angularMass;
    }
    if (geometryChanged[i]) {
      // The remembered suspension and contact belong to the old geometry and would show up as a
      // sudden jump. The rest of the wheel's state, such as its spin, is kept.
      buffers.states[b].suspension = VEXA_SuspensionMemory{};
      buffers.states[b].contact = VEXA_ContactMemory{};
    }
    // Compared on each step because the force is read from the axle, whose changes do not raise
    // the wheel's settings revision.
    const float antiRoll = AntiRoll(w, constants[b].travel);
    if (antiRoll != constants[b].antiRoll) {
      constants[b].antiRoll = antiRoll;
      suspension[b].rollStiffnessExtra = 2.0f * antiRoll;
      derivedForStep = -1.0f;
    }

    buffers.drive[b] = wheel->solverDrive;
    buffers.brake[b] = wheel->solverBrake;
    float steer = wheel->solverSteerDeg * kDeg2Rad;
    const VEXA_Axle* axle = wheelAxles[i].get();
    // Limiting needs the direction in which the tire moves over the ground, so it is left out
    // while the last published step had the wheel in the air.
    if (limiter && axle != nullptr && axle->isSteer && wheel->published.grounded) {
      const VEXA_WheelSolverConstants& c = constants[b];
      const Vector3 p = position + rotation * c.localWheelPosition;
      // The velocity at the wheel is that of the body plus the part from its rotation, with the
      // arm measured from the centre of mass.
      const Vector3 v = velocity + Vector3::Cross(state.angularVelocity, p - state.centerOfMass);
      const Vector3 forward = rotation * c.localForward;
      const Vector3 right = rotation * Vector3::Cross(c.localAxis, c.localForward);
      steer = VEXA_WheelSolverMath::LimitSteerToPeakSlip(steer, Vector3::Dot(v, forward), Vector3::Dot(v, right),
                                                         tires[b].lateral.peakSlip, 1.0f,
                                                         input->steeringLimiterMultiplier);
      // Written back so the component holds the limited angle. Toe is added afterwards and only
      // reaches the buffer.
      wheel->solverSteerDeg = steer * kRad2Deg;
    }
    const VEXA_WheelAlignmentInput align = wheel->GetAlignmentInput();
    buffers.alignment[b] = align;
    if (align.enabled) {
      // Limits toe to 10 degrees either way. A toe of 1 with a side of 1 changes the steer by
      // about -0.0175 rad.
      const float toe = std::clamp(FiniteOrZero(align.toeDeg), -10.0f, 10.0f);
      steer = FiniteOrZero(steer) + align.side * (toe * -kDeg2Rad);
    }
    buffers.steer[b] = steer;
    buffers.muLongitudinal[b] = wheel->solverMuLongitudinal;
    buffers.muLateral[b] = wheel->solverMuLateral;
    buffers.live[b] = (wheel->solverLive && wheel->isActiveAndEnabled()) ? 1 : 0;
    // The request works once: it clears the whole wheel state, spin included, and is then taken
    // back so the next step carries on normally.
    if (wheel->solverResetRequested) {
      buffers.states[b] = VEXA_WheelState{};
      wheel->solverResetRequested = false;
    }
  }

  // The derived values depend on the time step, gravity and suspension settings. They are reused
  // until one of these changes or derivedForStep has been set to -1.
  if (deltaTime != derivedForStep || gravity != derivedForGravity) {
    for (int w = 0; w < n; ++w) {
      const std::size_t b = first + static_cast<std::size_t>(w);
      buffers.derived[b] = VEXA_Suspension::Derive(suspension[b], deltaTime, gravity);
    }
  }

  int substeps = VEXA_WheelIntegrator::MinSubsteps;
  for (int w = 0; w < n; ++w) {
    const std::size_t b = first + static_cast<std::size_t>(w);
    const VEXA_TireParams& tire = tires[b];
    const float slipStiffness = tire.longitudinal.peakGrip * tire.longitudinal.B * tire.longitudinal.C;
    // The slot has a single substep count, so the most demanding wheel sets it for the whole
    // vehicle. The higher of the two grip factors is used for each wheel.
    substeps = std::max(substeps, VEXA_WheelIntegrator::ResolveSubsteps(
                                      deltaTime, std::max(buffers.muLongitudinal[b], buffers.muLateral[b]),
                                      sprungMass[static_cast<std::size_t>(w)] * gravity, slipStiffness,
                                      constants[b].radius, constants[b].inertia, tire.sigmaLongitudinal));
  }
  slot.substeps = substeps;
  derivedForStep = deltaTime;
  derivedForGravity = gravity;
  return true;
}

void VEXA_WheelSolver::ApplyImpulses(const VEXA_WheelSolverSlot& slot) {
  platform::Rigidbody* rb = Body();
  if (rb == nullptr) return;
  // The impulses already cover the whole step, so Impulse mode applies them without scaling by
  // time. AddForce acts through the centre of mass, so the turning effect has to come separately
  // as a torque.
  rb->AddForce(slot.linearImpulse, platform::ForceMode::Impulse);
  rb->AddTorque(slot.angularImpulse, platform::ForceMode::Impulse);
}

void VEXA_WheelSolver::Publish(const VEXA_WheelSolverSlot& slot, const VEXA_WheelSolverWorld::Buffers& buffers) {
  // Without a body no results are taken over, and the wheels keep what was published before.
  if (Body() == nullptr) return;
  for (int w = 0; w < slot.wheelCount; ++w) {
    VEXA_WheelCollider* wheel = wheels[static_cast<std::size_t>(w)].get();
    if (wheel == nullptr) continue;
    const std::size_t b = static_cast<std::size_t>(slot.firstWheel + w);
    const VEXA_ContactResult& contact = buffers.contacts[b];
    const VEXA_WheelState& st = buffers.states[b];
    const VEXA_WheelStepOutput& out = buffers.outputs[b];
    const VEXA_TireParams& tire = buffers.tires[b];
    const VEXA_WheelSolverConstants& c = buffers.constants[b];
    const platform::Transform& t = wheel->transform();
    // The suspension can only push the wheel away from the body, so a negative axial force is
    // published as zero.
    const float axial = std::max(0.0f, buffers.axial[b]);

    VEXA_WheelPublished p;
    p.grounded = contact.grounded;
    p.wallContact = contact.wallContact;
    p.bottomed = contact.bottomed;
    p.hub = contact.hub;
    p.hubLocal = t.InverseTransformPoint(contact.hub);
    p.contactPoint = contact.grounded ? contact.point : Vector3{};
    p.contactNormal = contact.normal;
    p.forwardDir = contact.longitudinal;
    p.sidewaysDir = contact.lateral;
    if (contact.grounded) {
      // A sample index of zero or more picks one ray from this wheel's block of results. A
      // negative one means that the contact came from the fallback query.
      const platform::RaycastHit& hit =
          contact.winningSample >= 0
              ? buffers.results[static_cast<std::size_t>(slot.firstSample + VEXA_WheelSolverWorld::SamplesPerWheel * w + contact.winningSample)]
              : buffers.fallbackResults[b];
      p.contactCollider = hit.collider();
    }
    // A wheel without travel reports 0 instead of dividing by zero.
    p.compression01 = c.travel > 0.0f ? contact.compression / c.travel : 0.0f;
    p.suspensionForce = axial;
    // Only the part of the axial force along the contact normal counts: 4000 N with a cosine of
    // 0.5 gives 2000 N.
    p.normalLoad = std::max(0.0f, contact.cosTheta) * axial;
    p.omega = st.omega;
    p.spinAngleDeg = st.spinAngle * kRad2Deg;
    p.slipRatio = st.slipRatio;
    // The lateral slip is stored as the tangent of the angle, so 0.1 becomes about 5.7 degrees.
    p.slipAngleDeg = std::atan(st.slipLateral) * kRad2Deg;
    p.normalizedSlip = out.normalizedSlip;
    p.forwardSlipLegacy = VEXA_WheelSolverMath::LegacyForwardSlip(st.slipRatio, tire.longitudinal.peakSlip);
    p.sidewaysSlipLegacy = VEXA_WheelSolverMath::LegacySidewaysSlip(st.slipLateral, tire.lateral.peakSlip);
    p.longitudinalForce = out.longitudinalForce;
    p.lateralForce = out.lateralForce;
    p.appliedDrive = buffers.drive[b];
    p.appliedBrake = buffers.brake[b];
    p.hasAlignment = wheel->physicalAlignment;
    const VEXA_WheelStepInput& in = buffers.inputs[b];
    // A zero forward vector gives no direction to look along, so the identity rotation stays in
    // place. Multiplying by the inverse of the wheel's rotation makes the result relative to the
    // component.
    if (p.hasAlignment && in.wheelForward.sqrMagnitude() > 0.0f) {
      p.alignmentRotationLocal =
          Quaternion::Inverse(t.rotation()) *
          Quaternion::LookRotation(in.wheelForward, Vector3::Cross(in.wheelForward, in.wheelRight));
    }
    p.effectiveSlipAngleDeg = std::atan(out.effectiveSlipLateral) * kRad2Deg;
    // The result is built in a local value and assigned as a whole, so no field survives from the
    // step before.
    wheel->published = p;
    // Peak grip combines the tire's own peak with the surface factor set by
    // ApplyFrictionToBackend. The peak slip stored below is what LateralPeakUnits measures
    // against.
    wheel->publishedPeakGripLongitudinal = tire.longitudinal.peakGrip * wheel->solverMuLongitudinal;
    wheel->publishedPeakGripLateral = tire.lateral.peakGrip * wheel->solverMuLateral;
    wheel->publishedPeakSlipLateral = tire.lateral.peakSlip;
  }
}

}  // namespace QuorvaneGames
