/*
 * Advances a vehicle's wheels through one physics step and returns the impulses they give the
 * body. Step first sorts the wheels: an unloaded one is finished at once over the whole step, a
 * loaded one gets a cache of values held for all substeps. Each substep then runs three passes
 * over the loaded wheels, with a batched tyre evaluation after the first and second: relax the
 * slips, update the spin through VEXA_WheelSpin::Step, then sum the forces and store the state.
 * The summed forces move a local copy of the body's velocities, which the next substep reads.
 * ResolveSubsteps derives a substep count from the same kind of tyre and wheel data, and Step
 * takes that count as an argument.
 */
#include "vexa/wheels/models/VEXA_WheelIntegrator.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "vexa/wheels/models/VEXA_WheelAlignment.h"
#include "vexa/wheels/models/VEXA_WheelNumerics.h"

namespace QuorvaneGames {

using platform::Quaternion;
using platform::Vector3;
using namespace wheelmath;

// ---------------------------------------------------------------------------
// Wheel spin

VEXA_SpinResult VEXA_WheelSpin::Step(const VEXA_SpinInput& in) {
  // Max drops a NaN operand, so a NaN here becomes the floor instead of spreading. The floors also
  // bound the divisors h and inertiaEffective used below.
  const float h = Max(in.substep, MinSubstep);
  const float I = Max(in.inertia, MinInertia);
  const float r = Max(in.radius, MinRadius);
  const float G = Max(0.0f, in.slipGain);
  const float K = Max(0.0f, in.implicitSlipStiffness);
  const float R = Max(0.0f, in.resistCapacity);

  // The tyre's slip stiffness acts like extra inertia over the substep.
  float inertiaEffective = I + MulZeroSafe(MulZeroSafe(r * h * r, G), K);
  // An overflowing sum becomes the largest finite float, which makes the wheel nearly impossible
  // to turn but keeps the divisions below defined.
  if (!std::isfinite(inertiaEffective)) inertiaEffective = LargestFloat;

  // Drive less the tyre's reaction at the rim. Brake and resistance are left out because they can
  // only oppose motion, so they are applied after this torque has set the direction of spin.
  const float T = in.driveTorque - r * in.tireForce;
  float omega = in.omega + h * T / inertiaEffective;
  if (!std::isfinite(omega)) omega = 0.0f;

  // Torque that would stop the wheel within the substep.
  const float stopTorque = inertiaEffective * std::fabs(omega) / h;

  // Example: effective inertia 2, omega 10 and h 0.01 give a stopTorque of 2000. A capacity R of
  // 500 leaves omega at 10 - 500 * 0.01 / 2 = 7.5, while R = 3000 holds the wheel at zero.
  VEXA_SpinResult result;
  result.inertiaEffective = inertiaEffective;
  if (R >= stopTorque) {
    // lock01 weighs the capacity against the torque trying to turn the wheel: R = 3000 against
    // 1000 gives about 0.75. LockEpsilon keeps the quotient defined when both are zero, as for a
    // resting wheel without brake or drive, which takes this branch with lock01 at 0.
    const float netTorque = std::isfinite(T) ? std::fabs(T) : LargestFloat;
    result.omega = 0.0f;
    result.locked = true;
    result.appliedResistTorque = stopTorque;
    result.lock01 = R / (netTorque + R + LockEpsilon);
  } else {
    // R is below stopTorque here, so the reduction is smaller than |omega| and resistance cannot
    // reverse the spin.
    result.omega = omega - R * h * Sign(omega) / inertiaEffective;
    result.locked = false;
    result.appliedResistTorque = R;
    result.lock01 = 0.0f;
  }
  return result;
}

// ---------------------------------------------------------------------------
// Substep count

float VEXA_WheelIntegrator::DesignFrequency(float muMax, float staticLoad, float slipStiffness, float radius,
                                            float inertia, float sigmaLongitudinal) {
  // The slip stiffness at the design load, in newtons per unit slip. Times radius² and divided by
  // inertia and relaxation length it gives a squared angular frequency: 80000 N, 0.3 m, 1 kg·m²
  // and 0.2 m give sqrt(36000), about 190 rad/s.
  const float stiffness = DesignLoadFactor * Max(0.0f, muMax) * Max(0.0f, staticLoad) * Max(0.0f, slipStiffness);
  return std::sqrt(MulZeroSafe(stiffness, radius * radius) /
                   (Max(inertia, MinInertia) * Max(sigmaLongitudinal, MinDesignSigma)));
}

int VEXA_WheelIntegrator::ResolveSubsteps(float deltaTime, float muMax, float staticLoad, float slipStiffness,
                                          float radius, float inertia, float sigmaLongitudinal) {
  // A non-number anywhere asks for the most substeps.
  for (float value : {deltaTime, muMax, staticLoad, slipStiffness, radius, inertia, sigmaLongitudinal}) {
    // This test has to come before the arithmetic: Max would turn a NaN into a floor or zero,
    // which could ask for few substeps instead of many.
    if (std::isnan(value)) return MaxSubsteps;
  }
  const float frequency = DesignFrequency(muMax, staticLoad, slipStiffness, radius, inertia, sigmaLongitudinal);
  // Phase covered in the whole step, in units of SubstepTarget, rounded up: 190 rad/s over 0.02 s
  // is 3.8 rad. MulZeroSafe makes a zero deltaTime give zero even with an infinite frequency, and
  // so MinSubsteps.
  const float wanted = std::ceil(MulZeroSafe(frequency, Max(0.0f, deltaTime)) / SubstepTarget);
  // Infinite operands can still produce a NaN inside DesignFrequency, and Clamp would map it to
  // the lower bound.
  if (std::isnan(wanted)) return MaxSubsteps;
  // Clamping precedes the cast because converting an out-of-range float to int is undefined.
  return static_cast<int>(Clamp(wanted, static_cast<float>(MinSubsteps), static_cast<float>(MaxSubsteps)));
}

// Phase covered by a single substep, the quantity ResolveSubsteps tries to keep within
// SubstepTarget. It exceeds the target when MaxSubsteps cuts the count: 190 rad/s over 0.02 s in 4
// substeps gives 0.95. A count below one is taken as one.
float VEXA_WheelIntegrator::StabilityMargin(float deltaTime, int substeps, float muMax, float staticLoad,
                                            float slipStiffness, float radius, float inertia,
                                            float sigmaLongitudinal) {
  return Max(0.0f, deltaTime) / static_cast<float>(std::max(1, substeps)) *
         DesignFrequency(muMax, staticLoad, slipStiffness, radius, inertia, sigmaLongitudinal);
}

// ---------------------------------------------------------------------------
// Small operations

float VEXA_WheelIntegrator::Clamp01(float v) { return wheelmath::Clamp01(v); }

// Both components shrink by the same factor, so the force keeps its direction. With half-axes 4000
// and 3000, a force of (4000, 3000) uses sqrt(2) of the ellipse and becomes about (2828, 2121). An
// axis whose cap is zero, negative or NaN loses its component and takes no part in the ratio.
void VEXA_WheelIntegrator::ClampIntoCone(float& fx, float& fy, float capX, float capY) {
  float a = 0.0f, b = 0.0f;
  if (Greater(capX, 0.0f)) {
    a = fx / capX;
  } else {
    fx = 0.0f;
  }
  if (Greater(capY, 0.0f)) {
    b = fy / capY;
  } else {
    fy = 0.0f;
  }
  const float use = std::sqrt(a * a + b * b);
  if (Greater(use, 1.0f)) {
    fx /= use;
    fy /= use;
  }
}

// The tensor is diagonal in its own principal frame, so the torque is rotated into that frame,
// divided per axis and rotated back. The floor on each axis bounds the division for a zero or NaN
// entry.
Vector3 VEXA_WheelIntegrator::InverseInertia(const VEXA_BodyState& body, const Vector3& torque) {
  const Vector3 local = Quaternion::Inverse(body.inertiaRotation) * torque;
  const Vector3 scaled{local.x / Max(body.inertiaTensor.x, MinPrincipalInertia),
                       local.y / Max(body.inertiaTensor.y, MinPrincipalInertia),
                       local.z / Max(body.inertiaTensor.z, MinPrincipalInertia)};
  return body.inertiaRotation * scaled;
}

// Shortens v to max while keeping its direction. Greater is false for a NaN, so a NaN max applies
// no limit and v comes back unchanged.
Vector3 VEXA_WheelIntegrator::ClampLength(const Vector3& v, float max) {
  const float length = v.magnitude();
  return (Greater(length, max) && length > 0.0f) ? v * (max / length) : v;
}

// ---------------------------------------------------------------------------
// Step

namespace {

// Relaxation lengths divide in the stiffness terms of Step, so each use takes them through this
// one floor.
float SigmaOf(float sigma) { return Max(sigma, VEXA_TireConstants::MinRelaxationLength); }

}  // namespace

void VEXA_WheelIntegrator::Step(const VEXA_BodyState& body, std::span<const VEXA_WheelStepInput> inputs,
                                std::span<const VEXA_TireParams> tires, std::span<VEXA_WheelState> states,
                                float deltaTime, std::span<VEXA_WheelStepOutput> outputs, int count, int substeps,
                                Vector3& linearImpulse, Vector3& angularImpulse) {
  // Cleared before any wheel is looked at, so a call with no usable wheels returns zero impulses.
  linearImpulse = Vector3::zero();
  angularImpulse = Vector3::zero();
  const int n = std::clamp(substeps, 1, MaxSubsteps);
  // The shortest span limits the wheel count, so one index is valid in all four; MaxWheels limits
  // it further because it sizes the local arrays.
  const std::size_t available = std::min({inputs.size(), tires.size(), states.size(), outputs.size()});
  const int wheels = std::min(std::clamp(count, 0, MaxWheels), static_cast<int>(available));
  // The floor keeps h above zero, which matters because the tread damping terms divide by it.
  const float dt = Max(deltaTime, MinDeltaTime);
  const float h = dt / static_cast<float>(n);
  const float mass = Max(body.mass, MinMass);
  const Vector3 com = body.centerOfMass;

  // Local copies that each substep advances; the body itself is const. Velocity limits and gravity
  // therefore shape what later substeps see without being part of the returned impulses.
  Vector3 v = body.velocity;
  Vector3 w = body.angularVelocity;
  // Force and torque of the unloaded wheels, constant over the step. They feed the velocity
  // prediction; their impulses are booked once during set-up.
  Vector3 freeForce = Vector3::zero();
  Vector3 freeTorque = Vector3::zero();
  WheelCache cache[MaxWheels];

  // Per-wheel set-up at the start of the step.
  for (int i = 0; i < wheels; ++i) {
    const VEXA_WheelStepInput& in = inputs[static_cast<std::size_t>(i)];
    const VEXA_TireParams& tire = tires[static_cast<std::size_t>(i)];
    VEXA_WheelState& st = states[static_cast<std::size_t>(i)];
    VEXA_WheelStepOutput& out = outputs[static_cast<std::size_t>(i)];
    WheelCache& c = cache[i];
    // The substeps add to impulse and the average forces and keep running maxima, so the record
    // must start from its defaults.
    out = VEXA_WheelStepOutput{};
    const float r = Max(in.radius, MinRadius);
    const float I = Max(in.inertia, MinInertia);

    // A NaN load also fails this test and sends the wheel down the airborne branch.
    if (in.grounded && Greater(in.normalLoad, 0.0f)) {
      if (!st.tireGrounded) {  // touchdown: the slip states start afresh
        st.slipRatio = 0.0f;
        st.slipLateral = 0.0f;
        st.tireGrounded = true;
      }
      c.active = true;
      const float sigmaX = SigmaOf(tire.sigmaLongitudinal);
      const float sigmaY = SigmaOf(tire.sigmaLateral);
      const Vector3 vc = v + Vector3::Cross(w, in.contactPoint - com);
      // Sampled once at the start: the decay factors and gain derived from it stay fixed for all
      // substeps, although the wheel's speed is predicted anew in each.
      const float absVx = std::fabs(Vector3::Dot(vc, in.longitudinal));
      VEXA_TireRelaxation::Coefficients(absVx, h, sigmaX, c.decayX, c.phiX);
      VEXA_TireRelaxation::Coefficients(absVx, h, sigmaY, c.decayY, c.phiY);
      c.gain = VEXA_TireRelaxation::Gain(h, sigmaX, c.phiX);
      const float L = VEXA_Tire::LoadFactor(in.normalLoad, in.referenceLoad, tire.loadSensitivity);
      c.muX = tire.longitudinal.peakGrip * L * Max(0.0f, in.muScaleLongitudinal);
      c.muY = tire.lateral.peakGrip * L * Max(0.0f, in.muScaleLateral);
      // Load times muX is the peak force, and with B and C it gives the slope of a Magic Formula
      // curve at zero slip. Dividing by the relaxation length turns that into stiffness per metre
      // of patch deflection.
      c.patchStiffness = tire.longitudinal.C * tire.longitudinal.B * in.normalLoad * c.muX / sigmaX;
      c.cornerMass = Max(in.cornerMass, MinMass);
      // The rim acts at the contact like a mass I / r², in series with the corner mass. With r 0.3
      // and I 0.9 the rim counts as 10 kg, and with a 400 kg corner the result is about 9.8 kg.
      c.reducedMass = 1.0f / (r * r / I + 1.0f / c.cornerMass);
      const float kY = tire.lateral.C * tire.lateral.B * in.normalLoad * c.muY / sigmaY;
      const float zeta = VEXA_TireRelaxation::TreadDampingRatio(TreadDampingGain * tire.treadDampingRatio, absVx,
                                                                sigmaY, kY, c.cornerMass);
      // Damping coefficient 2ζ·sqrt(k·m) of a spring and mass; Max keeps a negative or NaN
      // stiffness out of the root.
      c.lateralDamping = 2.0f * zeta * std::sqrt(Max(0.0f, kY) * c.cornerMass);
    } else {
      // Airborne (or unloaded): the slips bleed off and the wheel spins freely
      // over the whole step; a suspension still pushing (droop stop) acts once.
      c.active = false;
      st.slipRatio = VEXA_TireRelaxation::Bleed(st.slipRatio, dt);
      st.slipLateral = VEXA_TireRelaxation::Bleed(st.slipLateral, dt);
      st.tireGrounded = false;
      // The tyre force, slip stiffness and gain stay at their zero defaults, so the effective
      // inertia is the wheel's own and one update over dt suffices.
      VEXA_SpinInput spin;
      spin.omega = st.omega;
      spin.inertia = I;
      spin.radius = r;
      spin.driveTorque = in.driveTorque;
      spin.resistCapacity = Max(0.0f, in.brakeTorque);
      spin.substep = dt;
      const VEXA_SpinResult s = VEXA_WheelSpin::Step(spin);
      st.omega = s.omega;
      st.lock01 = s.lock01;
      out.locked = s.locked;
      out.slipRatio = st.slipRatio;
      out.slipLateral = st.slipLateral;

      const Vector3 F = in.axis * Max(0.0f, in.suspensionForce);
      const Vector3 T = Vector3::Cross(in.forcePoint - com, F);
      out.impulse = F * dt;
      // Booked for the full dt here, because the substep loop skips this wheel.
      linearImpulse += F * dt;
      angularImpulse += T * dt;
      freeForce += F;
      freeTorque += T;
    }
  }

  // The tyres of four wheels evaluate together, wheel i in lane i % 4 of
  // group i / 4; a lane's forces do not depend on the other lanes, so how the
  // wheels group does not change any wheel's result. Load, reference load and
  // surface stay for the step; the slips change per evaluation.
  constexpr int LaneWidth = VEXA_TireLanes::Width;
  // Division rounded up: with four lanes, five wheels need (5 + 3) / 4 = 2 groups.
  constexpr int MaxGroups = (MaxWheels + LaneWidth - 1) / LaneWidth;
  const int groups = (wheels + LaneWidth - 1) / LaneWidth;
  VEXA_TireLanes lanes[MaxGroups];
  bool groupActive[MaxGroups] = {};
  for (int i = 0; i < wheels; ++i) {
    if (!cache[i].active) continue;
    const VEXA_WheelStepInput& in = inputs[static_cast<std::size_t>(i)];
    VEXA_TireLanes& group = lanes[i / LaneWidth];
    const int lane = i % LaneWidth;
    // The lane keeps a pointer into the caller's span, so that data must stay in place until the
    // last evaluation.
    group.params[lane] = &tires[static_cast<std::size_t>(i)];
    group.fz[lane] = in.normalLoad;
    group.referenceLoad[lane] = in.referenceLoad;
    group.muScaleLongitudinal[lane] = in.muScaleLongitudinal;
    group.muScaleLateral[lane] = in.muScaleLateral;
    groupActive[i / LaneWidth] = true;
  }
  auto evaluateTires = [&](VEXA_TireForce (&forces)[MaxGroups][LaneWidth], bool withSlope) {
    for (int g = 0; g < groups; ++g) {
      if (!groupActive[g]) continue;
      if (withSlope) {
        VEXA_Tire::Evaluate(lanes[g], forces[g]);
      } else {
        VEXA_Tire::EvaluateForces(lanes[g], forces[g]);
      }
    }
  };

  // One wheel's values of a substep, carried between its passes.
  struct SubstepWheel {
    // alpha is the state that gets stored and alphaEffective adds camber for the tyre evaluation.
    // kappa is the slip at the old spin, kappa1 the slip at the new one.
    float vx, absVx, rimSpeed, kappaStored, alphaStored, lock, kappa, alpha, alphaEffective;
    float cx, lateralDampingForce, capX, capY, kappa1;
    VEXA_SpinResult spin;
  };
  SubstepWheel sub[MaxWheels];
  VEXA_TireForce tireForces[MaxGroups][LaneWidth];
  // The body of one pass over the grounded wheels, in wheel order.
  auto forEachActiveWheel = [&](auto&& pass) {
    for (int i = 0; i < wheels; ++i) {
      if (!cache[i].active) continue;
      const auto k = static_cast<std::size_t>(i);
      pass(i, cache[i], inputs[k], tires[k], states[k], sub[i]);
    }
  };

  const float inverseSubsteps = 1.0f / static_cast<float>(n);
  // The passes cannot be merged into one loop over wheels: a batched evaluation needs the slips of
  // all its lanes first. The body moves only after the last pass, so wheel order gives no wheel a
  // newer velocity than another.
  for (int step = 0; step < n; ++step) {
    Vector3 sumForce = Vector3::zero();
    Vector3 sumTorque = Vector3::zero();

    // Relaxed slips under the current prediction.
    forEachActiveWheel([&](int i, const WheelCache& c, const VEXA_WheelStepInput& in, const VEXA_TireParams& tire,
                           VEXA_WheelState& st, SubstepWheel& ws) {
      const float r = Max(in.radius, MinRadius);
      const float sigmaY = SigmaOf(tire.sigmaLateral);

      // Contact-patch velocity under the current prediction.
      const Vector3 vc = v + Vector3::Cross(w, in.contactPoint - com);
      ws.vx = Vector3::Dot(vc, in.longitudinal);
      const float vy = Vector3::Dot(vc, in.lateral);
      ws.absVx = std::fabs(ws.vx);
      ws.rimSpeed = r * st.omega;

      ws.kappaStored = VEXA_TireRelaxation::LimitStoredSlip(st.slipRatio, ws.absVx, std::fabs(ws.rimSpeed - ws.vx),
                                                            tire.longitudinal.B, tire.longitudinal.C);
      ws.alphaStored = VEXA_TireRelaxation::LimitStoredSlip(st.slipLateral, ws.absVx, std::fabs(vy), tire.lateral.B,
                                                            tire.lateral.C);
      // The lock share from the previous spin update, since this substep's value is not known yet.
      ws.lock = wheelmath::Clamp01(st.lock01);

      // Relaxed slips over the substep.
      const float gainY = VEXA_TireRelaxation::Gain(h, sigmaY, c.phiY);
      // Old slip decays while slip speed feeds it: stored 0.10 with decay 0.8, gain 0.02 and a
      // slip speed of 1.5 m/s gives 0.08 + 0.03 = 0.11.
      ws.kappa = VEXA_TireRelaxation::ClampState(ws.kappaStored * c.decayX + c.gain * (ws.rimSpeed - ws.vx));
      ws.alpha = VEXA_TireRelaxation::ClampState(ws.alphaStored * c.decayY - vy * gainY);
      // Camber shifts the slip for this evaluation alone. Storing the sum would add the camber
      // part again in every substep.
      ws.alphaEffective = (in.camberRadians != 0.0f && in.camberStiffness != 0.0f)
                              ? ws.alpha + VEXA_WheelAlignment::CamberSlip(in.camberRadians, in.camberStiffness,
                                                                           ws.vx, tire)
                              : ws.alpha;
      VEXA_TireLanes& group = lanes[i / LaneWidth];
      group.slipRatio[i % LaneWidth] = ws.kappa;
      group.slipLateral[i % LaneWidth] = ws.alphaEffective;
    });
    evaluateTires(tireForces, true);

    // Damping, the friction ellipse and the spin update.
    forEachActiveWheel([&](int i, const WheelCache& c, const VEXA_WheelStepInput& in, const VEXA_TireParams& tire,
                           VEXA_WheelState& st, SubstepWheel& ws) {
      const VEXA_TireForce& f = tireForces[i / LaneWidth][i % LaneWidth];
      const float r = Max(in.radius, MinRadius);
      const float I = Max(in.inertia, MinInertia);
      const float sigmaX = SigmaOf(tire.sigmaLongitudinal);
      const float sigmaY = SigmaOf(tire.sigmaLateral);

      // Tread damping: the contact patch as a damped spring, firmer while the
      // wheel is held and on the curve's linear range.
      const float slopeShare = Clamp(f.longitudinalSlope / Max(sigmaX * c.patchStiffness, MinDampingScale), 0.0f,
                                     1.0f);
      // The larger ratio wins: slopeShare nears 1 where the curve is as steep as at zero slip and
      // falls to 0 at or past the peak, leaving the speed-dependent ratio.
      const float zetaX =
          Max(slopeShare, VEXA_TireRelaxation::TreadDampingRatio(TreadDampingGain, ws.absVx, sigmaX,
                                                                 c.patchStiffness, c.cornerMass));
      // Blends from the reduced mass of a rolling wheel to the whole corner mass of a held one: 10
      // kg and 400 kg at lock 0.5 give 205 kg.
      const float dampedMass = c.reducedMass + ws.lock * (c.cornerMass - c.reducedMass);
      // A slip change times sigmaX is a patch deflection in metres, and over h a deflection rate.
      // Folding both into cx makes it a force per unit of slip change.
      ws.cx =
          sigmaX * tire.treadDampingRatio * 2.0f * zetaX * std::sqrt(dampedMass * Max(0.0f, c.patchStiffness)) / h;
      ws.lateralDampingForce = (ws.alpha - ws.alphaStored) * sigmaY * c.lateralDamping / h;

      ws.capX = in.normalLoad * c.muX;
      ws.capY = in.normalLoad * c.muY;
      float fx = f.longitudinal + (ws.kappa - ws.kappaStored) * ws.cx;
      float fy = f.lateral + ws.lateralDampingForce;
      // Limited before the spin update as well as after it, so the wheel is not turned by more
      // force than friction allows.
      ClampIntoCone(fx, fy, ws.capX, ws.capY);

      // Rolling resistance; a tyre standing still must first break away.
      float rolling = tire.rollingResistance + tire.rollingResistanceSpeed * ws.vx * ws.vx;
      // Both speeds must be low, so a wheel spinning under a stationary car keeps its rolling
      // value. Max means breakaway can raise the resistance but not lower it.
      if (ws.absVx < BreakawaySpeed && std::fabs(ws.rimSpeed) < BreakawayRimSpeed) {
        rolling = Max(rolling, tire.breakawayResistance);
      }

      VEXA_SpinInput spin;
      spin.omega = st.omega;
      spin.inertia = I;
      spin.radius = r;
      spin.driveTorque = in.driveTorque;
      // Load times the rolling coefficient is a force at the rim, and radius makes it a torque:
      // 0.3 * 4000 * 0.015 = 18 N·m, to which the brake adds.
      spin.resistCapacity = r * in.normalLoad * rolling + Max(0.0f, in.brakeTorque);
      spin.tireForce = fx;
      // Past the peak the slope is negative and would reduce the effective inertia, so it counts
      // as zero. Tread damping joins in proportion to how firmly the wheel was held.
      spin.implicitSlipStiffness = ws.lock * ws.cx + Max(0.0f, f.longitudinalSlope);
      spin.slipGain = c.gain;
      spin.substep = h;
      ws.spin = VEXA_WheelSpin::Step(spin);

      // The tyre again at the new spin.
      ws.kappa1 = VEXA_TireRelaxation::ClampState(ws.kappaStored * c.decayX + (r * ws.spin.omega - ws.vx) * c.gain);
      // kappa1 restarts from kappaStored, not kappa, so the substep's relaxation is applied once.
      // The lateral slip in the lane remains as the first pass left it.
      lanes[i / LaneWidth].slipRatio[i % LaneWidth] = ws.kappa1;
    });
    evaluateTires(tireForces, false);

    // The forces at the new spin, summed in wheel order.
    forEachActiveWheel([&](int i, const WheelCache&, const VEXA_WheelStepInput& in, const VEXA_TireParams&,
                           VEXA_WheelState& st, const SubstepWheel& ws) {
      VEXA_WheelStepOutput& out = outputs[static_cast<std::size_t>(i)];
      const VEXA_TireForce& f1 = tireForces[i / LaneWidth][i % LaneWidth];
      const float I = Max(in.inertia, MinInertia);
      float fx1 = f1.longitudinal + ws.cx * (ws.kappa1 - ws.kappaStored);
      float fy1 = f1.lateral + ws.lateralDampingForce;
      // The second evaluation and the damping at kappa1 can leave the ellipse again, so the force
      // that reaches the body is limited anew.
      ClampIntoCone(fx1, fy1, ws.capX, ws.capY);

      // State is written back in this last pass because the earlier ones still read the old spin
      // and slips.
      st.omega = ws.spin.omega;
      st.slipRatio = ws.kappa1;
      st.slipLateral = ws.alpha;
      st.lock01 = ws.spin.lock01;

      const Vector3 F = in.longitudinal * fx1 + in.lateral * fy1 + in.axis * Max(0.0f, in.suspensionForce);
      // The lever arm runs to forcePoint, while the slip speeds were taken at contactPoint; the
      // two may differ.
      const Vector3 T = Vector3::Cross(in.forcePoint - com, F);
      out.impulse += F * h;
      out.longitudinalForce += fx1 * inverseSubsteps;
      out.lateralForce += fy1 * inverseSubsteps;
      // Overwritten in each substep, as is locked, so the last value remains; maxInertiaRatio and
      // coneRatio keep the largest.
      out.effectiveSlipLateral = ws.alphaEffective;
      out.maxInertiaRatio = Max(out.maxInertiaRatio, ws.spin.inertiaEffective / I);
      out.locked = ws.spin.locked;
      if (Greater(ws.capX, 0.0f) && Greater(ws.capY, 0.0f)) {
        const float ux = fx1 / ws.capX;
        const float uy = fy1 / ws.capY;
        out.coneRatio = Max(out.coneRatio, std::sqrt(ux * ux + uy * uy));
      }
      sumForce += F;
      sumTorque += T;
    });

    // The body's response, seen by the next substep.
    v = ClampLength(v + ((sumForce + freeForce) / mass + body.gravity) * h, body.maxLinearVelocity);
    // The unloaded wheels act on the prediction here but are absent from the two sums below, where
    // they would be counted twice.
    w = ClampLength(w + InverseInertia(body, sumTorque + freeTorque) * h, body.maxAngularVelocity);
    linearImpulse += sumForce * h;
    angularImpulse += sumTorque * h;
  }

  for (int i = 0; i < wheels; ++i) {
    if (!cache[i].active) continue;
    const VEXA_TireParams& tire = tires[static_cast<std::size_t>(i)];
    const VEXA_WheelState& st = states[static_cast<std::size_t>(i)];
    VEXA_WheelStepOutput& out = outputs[static_cast<std::size_t>(i)];
    out.slipRatio = st.slipRatio;
    out.slipLateral = st.slipLateral;
    // Each slip is measured in units of its own peak, then combined: 0.06 over 0.1 and 0.08 over
    // 0.1 give sqrt(0.36 + 0.64) = 1. The lateral part includes camber, unlike the reported
    // slipLateral. Airborne wheels keep normalizedSlip at 0.
    const float sx = st.slipRatio / Max(tire.longitudinal.peakSlip, static_cast<float>(VEXA_TireConstants::MinPeakSlip));
    const float sy =
        out.effectiveSlipLateral / Max(tire.lateral.peakSlip, static_cast<float>(VEXA_TireConstants::MinPeakSlip));
    out.normalizedSlip = std::sqrt(sx * sx + sy * sy);
  }
}

}  // namespace QuorvaneGames
