#pragma once
// The city's built test areas, placed on their plots in the City and
// CityNight scenes: 01 service stations, 02 the damage yard, 03 the freight
// train on the railway loop, 04 the tunnel and its ambience, 05 the street
// furniture (city_street_furniture.h) and 08 the cliff edge with fall
// recovery. Each is
// made of the toolkit's world components on ordinary bodies, triggers,
// joints and sources; their sounds are generated here.

#include "apps/vexa-demo/demo_content.h"

namespace demo_app {

// The city's own surfaces the areas are drawn with (owned by the city content).
struct CityAreaLooks {
  platform::Material* metal = nullptr;
  platform::Material* paving = nullptr;
  platform::Material* asphalt = nullptr;
  platform::Material* marking = nullptr;
  platform::Material* lampHead = nullptr;  // glows at night
};

// Adds the areas to the scene being built (night: their lamps lit).
void AddCityTestAreas(DemoContent& content, bool night, const CityAreaLooks& looks);

}  // namespace demo_app
