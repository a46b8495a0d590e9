#pragma once
// Physical camber, caster and toe of a wheel. Toe adds to the steer angle,
// caster tilts the axis the wheel steers about, camber tilts the spin axis and
// changes with suspension compression. The solver uses the aligned wheel's
// directions on the ground and turns its camber against the road into extra
// lateral slip (camber thrust); the wheel visuals use the same routines.
// Static and stateless; non-finite inputs count as 0.

#include "vexa/platform/math/vector3.h"
#include "vexa/wheels/models/VEXA_Tire.h"
#include "vexa/wheels/models/VEXA_WheelConstants.h"
#include "vexa/wheels/models/VEXA_WheelContact.h"

namespace QuorvaneGames {

// Alignment of one wheel, made by the wheel component.
struct VEXA_WheelAlignmentInput {
  bool enabled = false;         // physical alignment is on
  float camberDeg = 0.0f;       // degrees, static camber, ±30 used
  float casterDeg = 0.0f;       // degrees, ±15 used
  float toeDeg = 0.0f;          // degrees, positive toe-in, ±10 used
  float camberGain = 0.0f;      // degrees per m of compression beyond rest, ±100 used
  float camberStiffness = 0.0f; // camber thrust strength, 0..5
  float side = 1.0f;            // −1 left of the vehicle centre, +1 otherwise
};

struct VEXA_WheelAlignment : VEXA_WheelAlignmentConstants {
  // The steer angle with toe, radians; positive toe turns both wheels of an axle inwards.
  static float ToeSteer(float steerRadians, float toeDeg, float side);
  // Camber at a compression, degrees, within ±30.
  static float CamberAtCompression(float camberDeg, float gain, float compression, float rest);
  // The aligned wheel's forward and right (spin) axes for a suspension up axis
  // and the unsteered forward.
  static void Axes(platform::Vector3& wheelForward, platform::Vector3& wheelRight, const platform::Vector3& up,
                   const platform::Vector3& forward, float steerRadians, float signedCamberDeg, float casterDeg);
  // The wheel's camber against the road normal, radians.
  static float RoadCamber(const platform::Vector3& wheelRight, const platform::Vector3& normal);
  // Replaces the contact's tyre directions with the aligned wheel's and returns
  // the road camber, radians.
  static float ApplyContact(const VEXA_WheelAlignmentInput& input, VEXA_ContactResult& contact,
                            const platform::Vector3& axis, const platform::Vector3& baseForward, float steerRadians,
                            float restCompression, platform::Vector3& wheelForward, platform::Vector3& wheelRight);
  // Lateral slip added by camber thrust; fades in with speed, 0 at standstill.
  static float CamberSlip(float radians, float stiffness, float speed, const VEXA_TireParams& tire);

  static float Finite(float value);
  static float Clamp(float value, float min, float max);
};

}  // namespace QuorvaneGames
