#pragma once
// "City" and "CityNight": the demo city Lindmoor (demo/city/LindmoorCity.h)
// drawn from its layout record: an island of flat ground over a sea, a grid
// of streets with sidewalks, curbs, crossings and street lamps, four blocks
// of buildings, trees and grass, the roads out to the eight reserved areas
// (each a flat, marked plot for now), the railway loop, the tunnel hill and
// the runway, where the aircraft flies its circuits. The player's demo car starts on an area's first arrival slot.
//
// Static geometry is merged into one mesh per material and tile (kTileSize
// square), so a frame draws a few hundred renderers and no tile of road or
// sidewalk lies within reach of more lamps than a lit draw takes.

#include "apps/vexa-demo/demo_content.h"
#include "vexa/platform/math/color.h"

namespace demo_app {

inline constexpr const char* kCityScene = "City";
inline constexpr const char* kCityNightScene = "CityNight";
inline constexpr float kCityTileSize = 40.0f;  // m, side of a merged tile of road, sidewalk and grass
// What the player camera of the city scenes clears to, and how far it draws.
inline constexpr platform::Color kCitySky{0.55f, 0.72f, 0.92f};
inline constexpr platform::Color kCityNightSky{0.012f, 0.016f, 0.03f};
inline constexpr float kCityDrawDistance = 1500.0f;  // m

// The area whose first arrival slot the city scenes start the player's car
// on (1..8; 1 unless set). Returns false, changing nothing, for a number the
// city has no area for.
bool SetCityStartArea(int number);
int CityStartArea();

// Registers the demo-vehicle registry's three cars (Sedan01, CompactSUV01,
// MidEngineCoupe01), dressed as the scene's car in their own paint; the
// city's player car is the first of them.
void RegisterCityCars(DemoContent& content);

// Builds the city by day (night false) or at night: dark ambient light, a
// moon, every street lamp lit, the windows glowing, the car's low beams on.
void BuildCityScene(DemoContent& content, bool night);
// The Airfield scene: grass, the city's runway (area 06) with a hangar beside
// it, and the aircraft at the runway's start, followed by the camera; each of
// its phase changes is logged.
void BuildAirfieldScene(DemoContent& content);
// Registers "City", "CityNight" and "Airfield" with the current runtime.
void RegisterCityScenes(DemoContent& content);

}  // namespace demo_app
