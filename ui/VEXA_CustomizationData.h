#pragma once
// VEXA_CustomizationData: the suspension, camber, colour and driving-aid
// choices of one vehicle, carried inside its loadout. The customization
// manager writes the suspension, camber and colour values to the vehicle; the
// remaining choices are only stored. The loadout and that manager share one
// record, so the record is held through a shared pointer.

#include "vexa/platform/math/color.h"
#include "vexa/platform/storage/json_record.h"

namespace QuorvaneGames {

struct VEXA_CustomizationData {
  VEXA_CustomizationData() = default;
  // Every field, in declaration order.
  VEXA_CustomizationData(bool initialized, float suspensionDistanceFront, float suspensionDistanceRear,
                         float suspensionSpringForceFront, float suspensionSpringForceRear,
                         float suspensionDamperFront, float suspensionDamperRear, float suspensionTargetFront,
                         float suspensionTargetRear, float cambersFront, float cambersRear,
                         float gearShiftingThreshold, float clutchThreshold, bool counterSteering,
                         bool steeringLimiter, bool ABS, bool ESP, bool TCS, bool SH, bool NOS, bool revLimiter,
                         bool automaticTransmission, platform::Color headlightColor, platform::Color wheelSmokeColor);

  bool initialized = false;                  // the values were taken from a vehicle
  float suspensionDistanceFront = 0.2f;      // m, travel of both front wheels
  float suspensionDistanceRear = 0.2f;       // m, travel of both rear wheels
  float suspensionSpringForceFront = 55000;  // N/m, both front wheels
  float suspensionSpringForceRear = 55000;   // N/m, both rear wheels
  float suspensionDamperFront = 3500;        // N·s/m, both front wheels
  float suspensionDamperRear = 3500;         // N·s/m, both rear wheels
  float suspensionTargetFront = 0.5f;        // ride height of the front axle, [0 lowest, 1 highest]
  float suspensionTargetRear = 0.5f;         // ride height of the rear axle, [0, 1]
  float cambersFront = 0;                    // degrees, both front wheels
  float cambersRear = 0;                     // degrees, both rear wheels
  float gearShiftingThreshold = 0.8f;        // shift point, fraction of the maximum engine speed (stored only)
  float clutchThreshold = 0.1f;              // clutch engagement, [0, 1] (stored only)
  bool counterSteering = true;               // stored only
  bool steeringLimiter = true;               // stored only
  bool ABS = false;                          // stored only
  bool ESP = false;                          // stored only
  bool TCS = false;                          // stored only
  bool SH = false;                           // stored only
  bool NOS = false;                          // stored only
  bool revLimiter = false;                   // stored only
  bool automaticTransmission = false;        // stored only
  platform::Color headlightColor = platform::Color::white();   // low and high beams
  platform::Color wheelSmokeColor = platform::Color::white();  // tire smoke (drawn with alpha 0.35)
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_CustomizationData, initialized, suspensionDistanceFront, suspensionDistanceRear,
                suspensionSpringForceFront, suspensionSpringForceRear, suspensionDamperFront, suspensionDamperRear,
                suspensionTargetFront, suspensionTargetRear, cambersFront, cambersRear, gearShiftingThreshold,
                clutchThreshold, counterSteering, steeringLimiter, ABS, ESP, TCS, SH, NOS, revLimiter,
                automaticTransmission, headlightColor, wheelSmokeColor)
