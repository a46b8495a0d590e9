#pragma once
// The demo aircraft in the demo's scenes: its place on the city's runway, a
// log line at each of its phase changes, and a camera that keeps it in view.

#include "vexa/demo/aircraft/QVG_AircraftAutopilot.h"
#include "vexa/platform/math/color.h"

namespace demo_app {

inline constexpr const char* kAirfieldScene = "Airfield";

// The aircraft at the start of the city's runway, flown by its autopilot.
QuorvaneGames::Aircraft::QVG_AircraftAutopilot* AddCityAircraft();
// Logs "Aircraft: PHASE at T s, height H m, airspeed V m/s" at each phase
// change of `autopilot`, the first phase included.
void AddAircraftPhaseLog(QuorvaneGames::Aircraft::QVG_AircraftAutopilot& autopilot);
// The main camera, following `autopilot`'s aircraft from behind and a little
// below once it climbs, so it is seen against the sky.
void AddAircraftCamera(QuorvaneGames::Aircraft::QVG_AircraftAutopilot& autopilot, platform::Color sky);

}  // namespace demo_app
