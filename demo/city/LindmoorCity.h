#pragma once
// The demo city "Lindmoor" as a layout record: where its island, streets,
// junctions, buildings, trees, street lamps and reserved areas are. It is
// plain data worked out once from fixed numbers (no randomness at run time),
// so the scene builder draws it, and the components that later fill the
// areas (map, travel, recovery, stations, railway, tunnel, airfield) read the
// same places by name and number.
//
// Coordinates: metres, y up, the island's top at y = 0. Streets run along x
// or along z only; the railway is a closed loop of two straights and two
// half circles.

#include <cstddef>
#include <string>
#include <vector>

#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"

namespace QuorvaneGames {

// One reserved area of the city, holding what a map destination needs, plus
// the flat, marked plot it stands on until the area is built.
struct LindmoorCityArea {
  int number = 0;                         // reference number, 1..8
  std::string title;                      // short location name
  std::string description;                // one sentence explaining the area
  std::string tip;                        // one short instruction for trying it
  bool available = false;                 // false until the area is built
  platform::Vector3 entrance;             // m, fixed entrance point on the ground
  std::vector<platform::Vector3> arrivals;  // m, vehicle-root positions, tried in order
  std::size_t levelArrival = 0;           // the first of them above clear, level ground, where a start puts the car
  float heading = 0.0f;                   // degrees about world up, used for every arrival
  platform::Vector3 plotCenter;           // m, centre of the plot on the ground
  platform::Vector2 plotSize;             // m, plot extent along x (x) and z (y)
};

// A straight street: a two-lane carriageway from `from` to `to` (both on the
// ground, the same x or the same z), optionally with sidewalks on both sides.
struct LindmoorCityStreet {
  std::string name;
  platform::Vector3 from;  // m, centre line start
  platform::Vector3 to;    // m, centre line end
  bool sidewalks = true;   // sidewalks, curbs, verges and lamps along both sides
  bool alongX() const { return from.z == to.z; }
};

struct LindmoorCityBuilding {
  platform::Vector3 center;  // m, centre of the footprint on the ground
  platform::Vector3 size;    // m, width (x), height (y), depth (z); height 8..40
  int palette = 0;           // facade tint, 0..kPaletteCount-1
};

struct LindmoorCityTree {
  platform::Vector3 position;  // m, foot of the trunk
  float height = 6.0f;         // m, 4..8
};

// A street lamp: a pole on the sidewalk with its head over the road edge.
struct LindmoorCityLamp {
  platform::Vector3 foot;  // m, foot of the pole on the sidewalk
  platform::Vector3 head;  // m, the glowing head, where the light shines down from
};

struct LindmoorCity {
  static constexpr float kMinX = -700.0f, kMaxX = 800.0f;   // m, island extent
  static constexpr float kMinZ = -450.0f, kMaxZ = 650.0f;   // m
  static constexpr float kSeaLevel = -80.0f;                // m, the sea around the island (no collider)
  static constexpr float kCarriageway = 8.0f;               // m, two lanes
  static constexpr float kSidewalk = 2.5f;                  // m, behind the curb (curb included)
  static constexpr float kCurbHeight = 0.15f;               // m
  static constexpr float kVerge = 3.0f;                     // m, grass between sidewalk and buildings
  static constexpr float kGridHalf = 225.0f;                // m, the grid streets run -225..225
  static constexpr float kLampHeight = 7.0f;                // m, lamp head above the ground
  static constexpr float kLampRange = 14.0f;                // m, reach of a lamp's light
  static constexpr float kLampSpacing = 50.0f;              // m, along one side (the sides are staggered)
  static constexpr int kPaletteCount = 5;

  // Island, streets and junctions.
  std::vector<float> gridLines;  // m, the grid's x and z lines: -150, 0, 150
  std::vector<LindmoorCityStreet> streets;
  std::vector<platform::Vector3> junctions;  // m, where an x street and a z street cross
  std::vector<LindmoorCityBuilding> buildings;
  std::vector<LindmoorCityTree> trees;
  std::vector<LindmoorCityLamp> lamps;
  std::vector<LindmoorCityArea> areas;  // numbers 1..8 in order

  // The freight railway: a closed loop around (railCenter), straights along
  // z at x = railCenter.x -+ railRadius, each 2 * railHalfStraight long.
  platform::Vector3 railCenter;
  float railRadius = 100.0f;
  float railHalfStraight = 80.0f;
  // The tunnel: a bore along z through a hill on the x = 0 street.
  platform::Vector3 tunnelCenter;             // m, centre of the bore on the road
  platform::Vector3 tunnelBore;               // m, bore width, height, length
  platform::Vector3 hillSize;                 // m, the hill's width, height, length
  // The airfield's runway: begins at runwayStart and runs along runwayHeading.
  platform::Vector3 runwayStart;
  platform::Vector2 runwaySize;               // m, width, length
  float runwayHeading = 90.0f;                // degrees about world up

  // The city as the demo builds it, made on first use.
  static const LindmoorCity& Default();
  // The area with that number, or nullptr.
  const LindmoorCityArea* Area(int number) const;
  // True where the point (on the ground) lies on the island.
  static bool OnIsland(platform::Vector3 point);
};

}  // namespace QuorvaneGames
