#pragma once
// The demo aircraft built in code: a small single-engine propeller aircraft
// with its rigid body, three host wheel colliders (left main, right main,
// nose), the flight model, the engine and propeller sound, the autopilot, and
// its look (fuselage, wings, tail, propeller, hinged ailerons, elevators,
// rudder and flaps, navigation lights, wheels) painted with generated
// textures: a livery with registration letters and a glazed canopy. The
// meshes, textures, materials and sound loops are made once per runtime and
// shared by every aircraft built in it.

#include "vexa/platform/math/vector3.h"

namespace platform {
class GameObject;
}

namespace QuorvaneGames::Aircraft {

class QVG_AircraftAutopilot;

struct QVG_AircraftPlacement {
  platform::Vector3 runwayStart{-80.0f, 0.0f, -300.0f};  // world, at surface level
  float runwayHeading = 90.0f;                          // degrees clockwise from world +Z
  float runwayLength = 250.0f;                          // m
  bool withSound = true;                                // the engine and propeller sources
};

// The aircraft's mass and the shape of its gear, chosen so that the
// autopilot's defaults fly it round its circuit and land it.
struct QVG_AircraftSpec {
  static constexpr float kMass = 850.0f;                                          // kg
  static constexpr platform::Vector3 kInertia{1700.0f, 2300.0f, 1100.0f};         // kg·m², pitch, yaw, roll
  static constexpr float kWheelRadius = 0.3f;                                     // m
  static constexpr float kSuspension = 0.25f;                                     // m of travel
  static constexpr float kGearY = -0.75f;                                         // wheel centres, compressed
  static constexpr float kMainGearX = 1.1f;                                       // m either side
  static constexpr float kMainGearZ = -0.3f;                                      // m behind the centre of mass
  static constexpr float kNoseGearZ = 1.7f;                                       // m ahead
  static constexpr float kRestHeight = 1.2f;                                      // body above the ground at rest, m
};

// Builds the aircraft standing at the runway's start, facing down the
// runway, with its autopilot set to that runway. Returns the autopilot.
QVG_AircraftAutopilot* QVG_BuildAircraft(const QVG_AircraftPlacement& placement);

}  // namespace QuorvaneGames::Aircraft
