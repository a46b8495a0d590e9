#pragma once
// "CityTraffic": the demo city by day with its traffic lanes, signals at the
// centre junction (the north-south pair in step, the east-west pair
// mirroring it) and a traffic spawner riding with the main camera that keeps
// up to twelve cars of a pool of the five classes driving round the viewer,
// none within 25 m of the player's start. "CityTrafficNight" is the same in
// the night city, the cars driving with headlights and dimmed tail lamps.
// Every 10 s of game time the run logs the cars moving, the waypoints passed
// and the vehicle counter; each green of a signal pair logs the cars queued
// at its stop boxes and, when it ends, how many of them crossed.

#include "apps/vexa-demo/demo_content.h"

namespace demo_app {

inline constexpr const char* kCityTrafficScene = "CityTraffic";
inline constexpr const char* kCityTrafficScenePath = "Scenes/CityWithTraffic";
inline constexpr const char* kCityTrafficNightScene = "CityTrafficNight";
inline constexpr const char* kCityTrafficNightScenePath = "Scenes/CityWithTrafficNight";

void BuildCityTrafficScene(DemoContent& content, bool night);
// Registers "CityTraffic" and "CityTrafficNight" with the current runtime (the demo scene
// registry's path_demo_CityWithTraffic names the same path).
void RegisterCityTrafficScene(DemoContent& content);

}  // namespace demo_app
