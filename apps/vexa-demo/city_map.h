#pragma once
// The city map in the City and CityNight scenes: one object carrying the
// fast travel (LindmoorNavigation) and its overlay (LindmoorNavigationUI),
// with the city's areas as destinations, a top-down picture of the city
// painted from its layout, an entrance sign on a lit post at each area, and
// the heads-up "TEST AREAS" button that opens the map. Also the yard of the
// clearance-test area: a paved plot with painted bays under floodlights and
// its three arrival slots (a steep ramp, a loose crate, flat clear ground).

#include <memory>

#include "vexa/demo/city/LindmoorCity.h"
#include "vexa/platform/math/vector4.h"

namespace platform {
class GameObject;
class Texture2D;
}  // namespace platform

namespace demo_app {

struct DemoContent;

// The world area the map picture covers: min x, min z, max x, max z (the island).
platform::Vector4 CityMapBounds();
// Sea, ground, roads, blocks, railway and runway seen from above over
// CityMapBounds(), about 3 m a pixel; row 0 is the southern (min z) edge.
std::unique_ptr<platform::Texture2D> PaintCityMap(const QuorvaneGames::LindmoorCity& city);

// The map object, its entrance signs (lit at night) and the heads-up button.
void AddCityMap(DemoContent& content, const platform::Texture2D& picture, platform::GameObject& hudCanvas, bool night);

// The clearance-test yard's ramp, crate and floodlights (lit at night).
// With `blockFlatSlot` a second crate stands on its third slot, so every
// slot is refused.
void AddCityClearanceYard(DemoContent& content, bool night, bool blockFlatSlot);
// Whether the city scenes build the yard with its third slot blocked.
void SetCityYardBlocked(bool blocked);
bool CityYardBlocked();

}  // namespace demo_app
