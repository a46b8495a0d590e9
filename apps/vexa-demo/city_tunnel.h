#pragma once
// Area 04, the road tunnel through the hill north of the grid: textured
// walls and walkways inside the bore, a lit roadway, jet fans under the
// roof, and its ambience (generated ventilation hum, room tone, fan loop,
// pass-and-echo accent, and an outdoor ambience that falls inside). A small
// log tells when the listener is inside, when the echo plays and when it is
// out again, with the ambience voices' gains in the mix.

#include "apps/vexa-demo/city_areas.h"

namespace demo_app {

void AddCityTunnel(DemoContent& content, const CityAreaLooks& looks);

}  // namespace demo_app
