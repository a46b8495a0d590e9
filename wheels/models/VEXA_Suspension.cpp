/*
 * Turns suspension settings into per-wheel vertical forces that stay within a step-size limit.
 * Derive first bounds the stop rates and the damper scale for a given step length and gravity;
 * Evaluate then takes that result with the same settings and returns the force along the axis.
 * What one step hands to the next is the VEXA_SuspensionMemory that the caller passes in, so each
 * wheel needs its own. ApplyAntiRoll afterwards shifts load between two wheels' forces. Solve
 * shares the body mass among the stations, and AngularEffectiveMass reduces roll and pitch inertia
 * to one equivalent mass.
 */
#include "vexa/wheels/models/VEXA_Suspension.h"

#include <cmath>
#include <numbers>

#include "vexa/wheels/models/VEXA_WheelNumerics.h"

namespace QuorvaneGames {

using namespace wheelmath;

// Takes the five basic values as given, with no range check, and fills the rest with defaults.
// Derive and Evaluate apply their own floors and clamps when they read the settings.
VEXA_SuspensionSettings VEXA_SuspensionSettings::Create(float travel, float targetPosition, float spring, float damper,
                                                        float sprungMass) {
  using C = VEXA_SuspensionConstants;
  VEXA_SuspensionSettings s;
  s.travel = travel;
  s.targetPosition = targetPosition;
  s.spring = spring;
  s.damper = damper;
  s.springProgression = C::DefaultSpringProgression;
  s.damperReboundRatio = C::DefaultDamperReboundRatio;
  s.damperBlendVelocity = C::DefaultDamperBlendVelocity;
  s.damperRoadBlend = C::DefaultDamperRoadBlend;
  s.bumpStopZone = C::DefaultBumpStopZone;
  s.bumpStopRateMultiplier = C::DefaultBumpStopRateMultiplier;
  s.bumpStopDampingMultiplier = C::DefaultBumpStopDampingMultiplier;
  s.bumpStopExponent = C::DefaultBumpStopExponent;
  s.bumpStopMaxG = C::DefaultBumpStopMaxG;
  s.droopStopZone = C::DefaultDroopStopZone;
  s.droopStopRateMultiplier = C::DefaultDroopStopRateMultiplier;
  s.droopStopDampingMultiplier = C::DefaultDroopStopDampingMultiplier;
  s.sprungMass = sprungMass;
  // Zero makes LimitModeDamper skip the angular mode, so the damper is limited by the sprung mass
  // alone until a caller sets this.
  s.angularMass = 0.0f;
  s.rollStiffnessExtra = 0.0f;
  return s;
}

// ---------------------------------------------------------------------------
// Sprung mass

bool VEXA_SprungMass::Solve(const float* stationsX, const float* stationsZ, int count, float totalMass,
                            float* result) {
  // Stations are offsets from the centre of mass, since the shares are chosen to give zero moment
  // about the origin. On this early exit result is left untouched; the later false returns do
  // write it, with equal shares.
  if (count <= 0 || stationsX == nullptr || stationsZ == nullptr || result == nullptr) return false;
  if (count == 1) {
    result[0] = totalMass;
    return true;
  }

  const double n = count;
  // Each share is the equal share f plus a correction linear in x and z. The three sums below make
  // the corrections add up to zero and cancel the moments, which keeps the total at totalMass.
  const double f = static_cast<double>(totalMass) / n;
  double sx = 0, sz = 0, sxx = 0, szz = 0, sxz = 0;
  for (int i = 0; i < count; ++i) {
    const double x = stationsX[i];
    const double z = stationsZ[i];
    sx += x;
    sz += z;
    sxx += x * x;
    szz += z * z;
    sxz += x * z;
  }

  auto equalShares = [&] {
    for (int i = 0; i < count; ++i) result[i] = static_cast<float>(f);
    return false;
  };

  // Unknowns g (uniform shift), l (lateral slope), h (longitudinal slope):
  //   | n   sx  sz  | |g|   |  0    |
  //   | sx  sxx sxz | |l| = | -f sx |
  //   | sz  sxz szz | |h|   | -f sz |
  const double b1 = 0.0, b2 = -f * sx, b3 = -f * sz;
  const double det = n * (sxx * szz - sxz * sxz) - sx * (sx * szz - sxz * sz) + sz * (sx * sxz - sxx * sz);
  double g = 0, l = 0, h = 0;
  // The threshold grows with the stations' own spread, so the test does not depend on the
  // vehicle's size alone. Stations that all share one x make the determinant zero and take the
  // other branch.
  if (std::fabs(det) > Max(szz * sxx * n, SingularityFloor) * SingularityTolerance) {
    const double detG = b1 * (sxx * szz - sxz * sxz) - sx * (b2 * szz - sxz * b3) + sz * (b2 * sxz - sxx * b3);
    const double detL = n * (b2 * szz - sxz * b3) - b1 * (sx * szz - sxz * sz) + sz * (sx * b3 - b2 * sz);
    const double detH = n * (sxx * b3 - b2 * sxz) - sx * (sx * b3 - b2 * sz) + b1 * (sx * sxz - sxx * sz);
    g = detG / det;
    l = detL / det;
    h = detH / det;
  } else {
    // No usable lateral spread: balance in z alone.
    const double det2 = n * szz - sz * sz;
    if (!(std::fabs(det2) > Max(szz * n, SingularityFloor) * SingularityTolerance)) return equalShares();
    // With l left at zero, two stations at x = 0, z = 1 and z = -2 carrying 900 kg give f = 450,
    // det2 = 9, g = 50 and h = 100. The shares are 600 and 300 kg, whose moments 600·1 and 300·2
    // cancel.
    g = f * sz * sz / det2;
    h = -n * f * sz / det2;
  }

  auto mass = [&](int i) {
    return f + g + l * static_cast<double>(stationsX[i]) + h * static_cast<double>(stationsZ[i]);
  };
  for (int i = 0; i < count; ++i) {
    // All shares are checked before the first is written. A centre of mass outside the stations
    // needs a negative share: z = 1 and z = 2 with f = 450 would give 1800 and -900, so both get
    // 450 instead.
    if (!Greater(mass(i), 0.0)) return equalShares();
  }
  for (int i = 0; i < count; ++i) result[i] = static_cast<float>(mass(i));
  return true;
}

// ---------------------------------------------------------------------------
// Small helpers

bool VEXA_Suspension::PositiveFinite(float value) {
  // The floor itself is excluded, as are NaN and the infinities.
  return std::isfinite(value) && value >= PositiveFiniteFloor && value != PositiveFiniteFloor;
}

float VEXA_Suspension::Clamp01(float v) { return wheelmath::Clamp01(v); }

float VEXA_Suspension::Clamp(float v, float lo, float hi) { return wheelmath::Clamp(v, lo, hi); }

// ---------------------------------------------------------------------------
// Derivation of the limited rates

void VEXA_Suspension::LimitModeDamper(float mass, float stiffness, float cRebound, float deltaTime,
                                      VEXA_SuspensionDerived& derived) {
  // Keeps stiffness·dt²/mass + 2·damping·dt/mass within StabilityBound for one mode of motion. A
  // mode without positive mass is skipped.
  if (!Greater(mass, 0.0f)) return;
  const float a = StabilityBound - stiffness * deltaTime * deltaTime / mass;
  const float b = cRebound * deltaTime / mass;
  if (GreaterEqual(a - 2.0f * b, 0.0f)) return;
  if (!Greater(a, 0.0f)) {
    derived.authoredRatesUnstable = true;  // the spring alone is too stiff for the step
    return;
  }
  // a − 2b < 0 < a implies b > 0.
  derived.damperScale = Min(derived.damperScale, a * 0.5f / b);
}

VEXA_SuspensionDerived VEXA_Suspension::Derive(const VEXA_SuspensionSettings& s, float deltaTime, float gravity) {
  VEXA_SuspensionDerived d;
  const float T = Max(s.travel, MinTravel);
  const float r = wheelmath::Clamp01(s.targetPosition);
  const float m = Max(s.sprungMass, MinMass);
  const float dt = Max(deltaTime, MinStep);

  const float bz = Max(s.bumpStopZone, MinZone);
  // The zone may take only a share of the travel between rest and full compression, so a long
  // authored zone is shortened. MinZone is applied last and wins over that share, which keeps
  // Evaluate's division by the zone valid.
  d.bumpZone = Max(MinZone, Min(bz, T * (1.0f - r) * StopZoneTravelShare));
  d.bumpZoneClamped = d.bumpZone < bz;
  const float dz = Max(s.droopStopZone, MinZone);
  d.droopZone = Max(MinZone, Min(dz, T * r * StopZoneTravelShare));
  d.droopZoneClamped = d.droopZone < dz;

  const float rho = Max(1.0f, s.damperReboundRatio);
  const float c = Max(0.0f, s.damper);
  const float spring = Max(0.0f, s.spring);
  // The steepest slope of the progressive spring, reached at full travel, where the cubic term of
  // Evaluate adds springProgression times the base rate. The limits must hold there too.
  const float k = spring * (Max(0.0f, s.springProgression) + 1.0f);
  // Splits the damper so that rebound is rho times bump while their mean stays c: c = 3000 and rho
  // = 2 give 4000 in rebound and 2000 in bump. Rebound is the larger one, so the limits use it.
  const float cR = rho * 2.0f * c / (rho + 1.0f);

  // What the spring and the authored damper, before any damperScale, leave of the bound. The end
  // stops may spend only shares of this remainder.
  const float B = StabilityBound - dt * dt * k / m - 2.0f * dt * cR / m;
  d.stabilityBudget = B;
  d.stopForceCap = m * Max(0.0f, s.bumpStopMaxG) * Max(0.0f, gravity);

  if (Greater(B, 0.0f)) {
    const float e = Max(1.0f, s.bumpStopExponent);
    const float q = m * B * StopStiffnessBudgetShare;
    const float D = m * B * StopDampingBudgetShare / dt;
    const float bumpK = Max(0.0f, s.bumpStopRateMultiplier) * spring;
    // The stop force rises with the power e of the depth, so its steepest slope is e times the
    // stiffness; dividing by e keeps that slope inside the budget.
    const float bumpKLimit = q / (dt * dt * e);
    const float bumpC = Max(0.0f, s.bumpStopDampingMultiplier) * c;
    const float droopK = Max(0.0f, s.droopStopRateMultiplier) * spring;
    const float droopKLimit = q / (dt * dt * DroopStopExponent);
    const float droopC = Max(0.0f, s.droopStopDampingMultiplier) * c;
    d.bumpStiffness = Min(bumpK, bumpKLimit);
    d.bumpDamping = Min(bumpC, D);
    d.droopStiffness = Min(droopK, droopKLimit);
    d.droopDamping = Min(droopC, D);
    d.stopRatesClamped = bumpK > bumpKLimit || bumpC > D || droopK > droopKLimit || droopC > D;
  } else {
    d.authoredRatesUnstable = true;
  }

  // Must be set before the two calls, which can only lower it.
  d.damperScale = 1.0f;
  LimitModeDamper(s.sprungMass, k, cR, dt, d);
  LimitModeDamper(s.angularMass, k + s.rollStiffnessExtra, cR, dt, d);
  d.damperClamped = d.damperScale < 1.0f ? 1 : 0;
  return d;
}

// ---------------------------------------------------------------------------
// Force evaluation

VEXA_SuspensionForce VEXA_Suspension::Evaluate(const VEXA_SuspensionSettings& s, const VEXA_SuspensionDerived& d,
                                               const VEXA_SuspensionInput& input, VEXA_SuspensionMemory& memory) {
  VEXA_SuspensionForce f;
  if (!input.grounded) {
    // Forgetting the history in the air makes the next contact count as a touchdown.
    memory = VEXA_SuspensionMemory{};
    return f;
  }

  const float T = Max(s.travel, MinTravel);
  const float x = wheelmath::Clamp(input.compression, 0.0f, T);
  const float dt = Max(input.deltaTime, MinStep);

  // Road rate: a first-order low pass of the compression rate; on touchdown it
  // starts from the body's rate.
  if (memory.wasGrounded) {
    // The exponential form gives the same cutoff at any step length. The old lastCompression is
    // needed here, so it is overwritten only afterwards.
    const float alpha = 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * RoadRateCutoffHz * dt);
    memory.roadRate += alpha * ((x - memory.lastCompression) / dt - memory.roadRate);
  } else {
    memory.roadRate = input.bodyRate;
  }
  memory.lastCompression = x;
  memory.wasGrounded = true;

  const float beta = wheelmath::Clamp01(s.damperRoadBlend);
  float v = beta * memory.roadRate + (1.0f - beta) * input.bodyRate;
  // A blended rate that opposes axisRate is dropped, so neither the damper nor the stops' damping
  // acts on it.
  if (!std::isfinite(v) || Less(MulZeroSafe(input.axisRate, v), 0.0f)) v = 0.0f;

  const float r = wheelmath::Clamp01(s.targetPosition);
  const float x0 = T * r;
  const float P = Max(0.0f, s.springProgression);
  const float k = Max(0.0f, s.spring);
  const float m = Max(0.0f, s.sprungMass);
  const float gA = Max(0.0f, input.gravityAlongAxis);
  const float rho = Max(1.0f, s.damperReboundRatio);
  const float c = Max(0.0f, s.damper) * d.damperScale;

  // Zero at the rest position x0, where preload alone carries the weight. With travel 0.2, x0 =
  // 0.1, progression 1.2 and k = 30000, full compression gives (0.1 + 0.007·10)·30000 = 5100 N
  // instead of the linear 3000 N.
  f.spring = (x - x0 + (x * x * x - x0 * x0 * x0) * P / (3.0f * T * T)) * k;
  f.preload = m * gA;

  // Damper: rebound rate when extending fast, bump rate when compressing fast.
  const float w = wheelmath::Clamp01(v * 0.5f / Max(s.damperBlendVelocity, MinBlendVelocity) + 0.5f);
  const float cR = rho * 2.0f * c / (rho + 1.0f);
  const float cB = 2.0f * c / (rho + 1.0f);
  const float rate = cR + (cB - cR) * w;
  f.damper = v * rate;

  // Tests the authored zone, because the derived one is never below MinZone; an authored zero thus
  // switches the stop off.
  if (Greater(s.bumpStopZone, 0.0f)) {
    const float z = Max(d.bumpZone, MinZone);
    // Depth into the zone from 0 to 1: travel 0.2, zone 0.05 and x = 0.175 give 0.5. Damping is
    // scaled by it too, so the force starts from zero at the zone's edge.
    const float o = wheelmath::Clamp01((x - (T - z)) / z);
    const float p = s.bumpStopExponent == 3.0f ? o * o * o : std::pow(o, Max(1.0f, s.bumpStopExponent));
    f.bumpStop = Min(p * d.bumpStiffness * z + o * d.bumpDamping * Max(0.0f, v), d.stopForceCap);
  }
  if (Greater(s.droopStopZone, 0.0f)) {
    const float z = Max(d.droopZone, MinZone);
    const float o = wheelmath::Clamp01((z - x) / z);
    // Pulls against extension, hence the minus sign, and damps only while extending. The cube
    // belongs with DroopStopExponent, by which Derive limits the stiffness.
    f.droopStop = -(o * o * o * z * d.droopStiffness + o * d.droopDamping * Max(0.0f, -v));
  }

  f.compressionRate = v;
  f.total = f.spring + f.preload + f.damper + f.bumpStop + f.droopStop;
  return f;
}

// ---------------------------------------------------------------------------
// Anti-roll

void VEXA_Suspension::ApplyAntiRoll(float stiffness, float compressionLeft, float compressionRight, float preLeft,
                                    float preRight, bool groundedLeft, bool groundedRight, float& left, float& right,
                                    float& barForce) {
  const float L = groundedLeft ? Max(0.0f, preLeft) : 0.0f;
  const float R = groundedRight ? Max(0.0f, preRight) : 0.0f;
  // The bar may move no more than the lighter wheel carries, so neither load goes negative and the
  // pair's sum is kept. Loads 4000 and 500 N with a bar of 600 N become 4500 and 0. One airborne
  // wheel makes the cap zero.
  const float cap = Min(L, R);
  float bar = MulZeroSafe(compressionLeft - compressionRight, Max(0.0f, stiffness));
  bar = std::isnan(bar) ? 0.0f : wheelmath::Clamp(bar, -cap, cap);
  left = groundedLeft ? Max(0.0f, bar + preLeft) : 0.0f;
  right = groundedRight ? Max(0.0f, preRight - bar) : 0.0f;
  barForce = bar;
}

// ---------------------------------------------------------------------------
// Angular effective mass

namespace {

bool FiniteAbove(float v, float floor) { return std::isfinite(v) && v > floor; }

// v rotated by the unit quaternion (x, y, z, w).
void RotateByUnitQuaternion(float qx, float qy, float qz, float qw, const float v[3], float out[3]) {
  // t = 2 (u × v); v' = v + w t + u × t
  const float tx = 2.0f * (qy * v[2] - qz * v[1]);
  const float ty = 2.0f * (qz * v[0] - qx * v[2]);
  const float tz = 2.0f * (qx * v[1] - qy * v[0]);
  out[0] = v[0] + qw * tx + (qy * tz - qz * ty);
  out[1] = v[1] + qw * ty + (qz * tx - qx * tz);
  out[2] = v[2] + qw * tz + (qx * ty - qy * tx);
}

}  // namespace

float VEXA_Suspension::AngularEffectiveMass(const platform::Vector3& inertia, const platform::Quaternion& q,
                                            std::span<const float> stationsX, std::span<const float> stationsZ) {
  // Every failure here returns 0, which LimitModeDamper treats as no mode when used as its mass.
  if (stationsX.size() != stationsZ.size()) return 0.0f;
  const float I[3] = {inertia.x, inertia.y, inertia.z};
  for (float moment : I) {
    if (!FiniteAbove(moment, AngularEpsilon)) return 0.0f;
  }
  const float qq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (!FiniteAbove(qq, AngularEpsilon)) return 0.0f;

  // The inverse rotation, normalised: conjugate ÷ |q|.
  const float qn = std::sqrt(qq);
  const float ix = -q.x / qn, iy = -q.y / qn, iz = -q.z / qn, iw = q.w / qn;
  const float forward[3] = {0.0f, 0.0f, 1.0f};
  const float right[3] = {1.0f, 0.0f, 0.0f};
  float a[3], b[3];
  // The body's roll and pitch axes, seen in the principal frame, where the inertia is diagonal and
  // the sums below suffice.
  RotateByUnitQuaternion(ix, iy, iz, iw, forward, a);
  RotateByUnitQuaternion(ix, iy, iz, iw, right, b);

  float Irr = 0.0f, Ipp = 0.0f, Irp = 0.0f;
  for (int k = 0; k < 3; ++k) {
    Irr += I[k] * a[k] * a[k];
    Ipp += I[k] * b[k] * b[k];
    Irp += I[k] * a[k] * b[k];
  }

  float Sxx = 0.0f, Szz = 0.0f, Sxz = 0.0f;
  for (std::size_t i = 0; i < stationsX.size(); ++i) {
    Sxx += stationsX[i] * stationsX[i];
    Szz += stationsZ[i] * stationsZ[i];
    // The sign is negative because a turn about the forward axis lifts a station by x, while one
    // about the right axis lifts it by -z.
    Sxz -= stationsX[i] * stationsZ[i];
  }

  const float s = Max(Irr, Ipp);
  const float t = Max(Sxx, Szz);
  if (!FiniteAbove(s, AngularEpsilon) || !FiniteAbove(t, AngularEpsilon)) return 0.0f;

  // Dividing by the largest entries makes the determinant tests relative; the factor s / t
  // restores the scale at the end.
  const float A = Irr / s, Cc = Ipp / s, Bp = Irp / s;
  const float detI = A * Cc - Bp * Bp;
  if (!Greater(detI, AngularEpsilon)) return 0.0f;
  const float X = Sxx / t, Z = Szz / t, Q = Sxz / t;
  const float detS = X * Z - Q * Q;
  if (!Greater(detS, AngularEpsilon)) return 0.0f;

  // Smaller root of det(I − λS) = 0, in a form without cancellation.
  const float M = Cc * X + A * Z - 2.0f * Bp * Q;
  const float denominator = M + std::sqrt(Max(0.0f, M * M - 4.0f * detI * detS));
  if (!Greater(denominator, 0.0f)) return 0.0f;
  // The smaller root belongs to the faster mode, the one that limits the step. Roll and pitch
  // inertias 500 and 2000 with Sxx = 2, Szz = 5 and no cross terms give 400·0.5 / 0.8 = 250, the
  // lesser of 500 / 2 and 2000 / 5.
  const float lambda = (s / t) * 2.0f * detI / denominator;
  return FiniteAbove(lambda, AngularEpsilon) ? lambda : 0.0f;
}

}  // namespace QuorvaneGames
