#pragma once
// Area 05 of the City and CityNight scenes, the street furniture along the
// z = 0 avenue east of the railway: benches and signs that break into
// fragments, street lamps and hydrants knocked over in one piece (the
// hydrants spraying water), bins and trees that throw out paper and leaves,
// and litter piles that scatter. A row of them stands in the lane the car
// starts in, the rest along both sidewalks. Their impact sounds (metal,
// wood, plastic) and the water loop are generated here.

namespace demo_app {

struct DemoContent;
struct CityAreaLooks;

void AddStreetFurniture(DemoContent& content, bool night, const CityAreaLooks& looks);

}  // namespace demo_app
