#pragma once
// "CityTraffic": the demo city by day with its traffic lanes and twelve
// hand-placed traffic cars of the five classes beside the player's car. Each
// car stands a few metres short of a waypoint spread round the network,
// attaches to its nearest waypoint and drives. Every 10 s of game time the
// run logs how many traffic cars are moving and how many waypoints they have
// passed in all.

#include "apps/vexa-demo/demo_content.h"

namespace demo_app {

inline constexpr const char* kCityTrafficScene = "CityTraffic";
inline constexpr const char* kCityTrafficScenePath = "Scenes/CityWithTraffic";
inline constexpr int kCityTrafficCars = 12;

void BuildCityTrafficScene(DemoContent& content);
// Registers "CityTraffic" with the current runtime (the demo scene
// registry's path_demo_CityWithTraffic names the same path).
void RegisterCityTrafficScene(DemoContent& content);

}  // namespace demo_app
