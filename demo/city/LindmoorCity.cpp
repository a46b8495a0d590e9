/*
 * Lays out the whole demo city once, from fixed tables and two seeded number sequences, and hands
 * it out as one constant record. LindmoorMakeCity sets the railway, tunnel and runway figures,
 * then runs its passes in order: streets and junctions, buildings and courtyard trees, lamps and
 * verge trees, and last the reserved areas. The block and lamp passes read what was stored before
 * them, so they cannot move ahead of it. The sequences are consumed draw by draw, so adding,
 * dropping or reordering a draw changes everything drawn after it in the same pass.
 */
#include "vexa/demo/city/LindmoorCity.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace QuorvaneGames {

namespace {

using platform::Vector2;
using platform::Vector3;

// A small fixed sequence of numbers, so the city is the same on every run
// and every machine.
class LindmoorLayoutSequence {
 public:
  explicit LindmoorLayoutSequence(std::uint32_t seed) : state_(seed) {}
  // Uniform in [lo, hi).
  float Range(float lo, float hi) {
    // Unsigned overflow wraps modulo 2^32 by definition, which keeps the sequence identical
    // everywhere. The shift leaves 24 bits, which a float holds exactly, so a shifted value of
    // 8388608 gives 8388608 / 16777216 = 0.5 and the unit stays below 1.
    state_ = state_ * 1664525u + 1013904223u;
    const float unit = static_cast<float>(state_ >> 8) / 16777216.0f;
    return lo + (hi - lo) * unit;
  }
  // Truncation turns a draw of 2.5 out of five into index 2; the remainder folds a float that
  // rounded up to count back to 0. The count must not be zero.
  int Below(int count) { return static_cast<int>(Range(0.0f, static_cast<float>(count))) % count; }

 private:
  std::uint32_t state_;
};

// Reaches from a street's centre line to the outer edge of its sidewalk.
constexpr float kLindmoorJunctionHalf = LindmoorCity::kCarriageway * 0.5f + LindmoorCity::kSidewalk;  // 6.5 m

// Takes the larger of the x and z gaps, so the cleared zone around a junction is a square: a point
// 8 m along and 4.6 m aside counts as 8 m away. Height is ignored, and without junctions the
// result is 1e9, far beyond any limit tested here.
float LindmoorDistanceToJunction(const LindmoorCity& city, Vector3 p) {
  float best = 1e9f;
  for (const Vector3& j : city.junctions) best = std::fmin(best, std::fmax(std::fabs(p.x - j.x), std::fabs(p.z - j.z)));
  return best;
}

void LindmoorAddStreets(LindmoorCity& city) {
  const float g = LindmoorCity::kGridHalf;
  // The order matters beyond this list, because the verge trees draw their heights street by
  // street. Street x0 hands over to the tunnel road at z = 390, where sidewalks, lamps and verge
  // trees stop.
  city.streets = {
      {"Cliff road", {LindmoorCity::kMinX, 0.0f, 0.0f}, {-520.0f, 0.0f, 0.0f}, false},
      {"Avenue", {-520.0f, 0.0f, 0.0f}, {650.0f, 0.0f, 0.0f}, true},
      {"Street z-150", {-g, 0.0f, -150.0f}, {g, 0.0f, -150.0f}, true},
      {"Street z150", {-g, 0.0f, 150.0f}, {g, 0.0f, 150.0f}, true},
      {"Street x-150", {-150.0f, 0.0f, -300.0f}, {-150.0f, 0.0f, g}, true},
      {"Street x0", {0.0f, 0.0f, -g}, {0.0f, 0.0f, 390.0f}, true},
      {"Tunnel road", {0.0f, 0.0f, 390.0f}, {0.0f, 0.0f, 560.0f}, false},
      {"Street x150", {150.0f, 0.0f, -g}, {150.0f, 0.0f, 290.0f}, true},
  };
  // LindmoorAddBlocks treats each neighbouring pair as the two sides of a block, so the lines must
  // stay ascending and number at least three.
  city.gridLines = {-150.0f, 0.0f, 150.0f};
  for (float x : city.gridLines)
    for (float z : city.gridLines) city.junctions.push_back({x, 0.0f, z});
}

// Buildings in four rows around each block, leaving a courtyard of grass.
void LindmoorAddBlocks(LindmoorCity& city) {
  LindmoorLayoutSequence seq(0x4c696e64u);
  // Comes to 6.5 + 3 = 9.5 m, so the block between the lines -150 and 0 is built from -140.5 to
  // -9.5, a side of 131 m.
  const float inset = kLindmoorJunctionHalf + LindmoorCity::kVerge;  // from a street's centre line to a building front
  constexpr float kDepth = 26.0f;
  for (int bx = 0; bx < 2; ++bx) {
    for (int bz = 0; bz < 2; ++bz) {
      const float minX = city.gridLines[bx] + inset, maxX = city.gridLines[bx + 1] - inset;
      const float minZ = city.gridLines[bz] + inset, maxZ = city.gridLines[bz + 1] - inset;
      // Fills one row from `from` to `to`; `fixed` is the row's centre on the other axis. Every
      // building draws width, height, palette and gap in that order.
      auto addRow = [&](bool alongX, float fixed, float from, float to) {
        float s = from;
        while (to - s > 12.0f) {
          float width = seq.Range(18.0f, 30.0f);
          // With 40 m left and a width of 27 drawn, only 13 m would remain, so the building takes
          // all 40. The gap added afterwards puts s past the end, which stops the loop.
          if (to - s - width < 14.0f) width = to - s;  // the last one closes the row
          LindmoorCityBuilding b;
          b.size = alongX ? Vector3(width, seq.Range(8.0f, 40.0f), kDepth) : Vector3(kDepth, seq.Range(8.0f, 40.0f), width);
          b.center = alongX ? Vector3(s + width * 0.5f, 0.0f, fixed) : Vector3(fixed, 0.0f, s + width * 0.5f);
          b.palette = seq.Below(LindmoorCity::kPaletteCount);
          city.buildings.push_back(b);
          s += width + seq.Range(3.0f, 5.0f);
        }
      };
      // The two rows along x run the full side and so own the block's corners.
      addRow(true, minZ + kDepth * 0.5f, minX, maxX);
      addRow(true, maxZ - kDepth * 0.5f, minX, maxX);
      // These rows start 26 + 4 = 30 m inside the block, which leaves a 4 m passage beside the
      // corner buildings instead of overlapping them.
      addRow(false, minX + kDepth * 0.5f, minZ + kDepth + 4.0f, maxZ - kDepth - 4.0f);
      addRow(false, maxX - kDepth * 0.5f, minZ + kDepth + 4.0f, maxZ - kDepth - 4.0f);
      // Courtyard trees.
      const Vector3 mid((minX + maxX) * 0.5f, 0.0f, (minZ + maxZ) * 0.5f);
      for (int i = 0; i < 4; ++i) {
        // The index runs through the four corners of a 28 m square: 0 gives (-14, -14), 1 gives
        // (14, -14), 2 gives (-14, 14) and 3 gives (14, 14).
        const Vector3 offset((i % 2 == 0 ? -1.0f : 1.0f) * 14.0f, 0.0f, (i < 2 ? -1.0f : 1.0f) * 14.0f);
        city.trees.push_back({mid + offset, seq.Range(5.0f, 8.0f)});
      }
    }
  }
}

// Lamps every kLampSpacing along each side of a street with sidewalks (the
// two sides staggered by half a spacing), trees in the verges between them.
void LindmoorAddLampsAndTrees(LindmoorCity& city) {
  // A sequence of its own keeps the verge trees unchanged when the number of draws for the blocks
  // changes.
  LindmoorLayoutSequence seq(0x6c616d70u);
  const float half = LindmoorCity::kCarriageway * 0.5f;
  for (const LindmoorCityStreet& street : city.streets) {
    if (!street.sidewalks) continue;
    const bool alongX = street.alongX();
    const float from = alongX ? std::fmin(street.from.x, street.to.x) : std::fmin(street.from.z, street.to.z);
    const float to = alongX ? std::fmax(street.from.x, street.to.x) : std::fmax(street.from.z, street.to.z);
    const float line = alongX ? street.from.z : street.from.x;
    // Turns a distance along the street and a sideways offset into a world point, so the loops
    // below need no case for the street's direction.
    auto at = [&](float s, float offset) {
      return alongX ? Vector3(s, 0.0f, line + offset) : Vector3(line + offset, 0.0f, s);
    };
    for (int side = -1; side <= 1; side += 2) {
      // On a street that starts at -225 the negative side begins at -213 and the positive side 25
      // m later, at -188.
      const float start = from + 12.0f + (side > 0 ? LindmoorCity::kLampSpacing * 0.5f : 0.0f);
      for (float s = start; s < to - 8.0f; s += LindmoorCity::kLampSpacing) {
        // The foot stands 4.6 m from the centre line, on the sidewalk; the head hangs at 3.4 m,
        // inside the 4 m half carriageway.
        const Vector3 foot = at(s, static_cast<float>(side) * (half + 0.6f));
        // A dropped lamp is not moved elsewhere, so the spacing of the others holds. On the avenue
        // this removes the negative side's lamps at x = -158, -8 and 142, each 8 m from a
        // junction. The railway test works around x = 220 and 420 and removes the positive side's
        // lamps at 217 and 417.
        if (LindmoorDistanceToJunction(city, foot) < 10.0f) continue;
        // Not on the level crossings of the railway.
        if (alongX && (std::fabs(s - (city.railCenter.x - city.railRadius)) < 10.0f ||
                       std::fabs(s - (city.railCenter.x + city.railRadius)) < 10.0f))
          continue;
        LindmoorCityLamp lamp;
        lamp.foot = foot;
        lamp.head = at(s, static_cast<float>(side) * (half - 0.6f));
        lamp.head.y = LindmoorCity::kLampHeight;
        city.lamps.push_back(lamp);
      }
      // Trees in the verge, only along the grid (between the blocks).
      const float verge = static_cast<float>(side) * (kLindmoorJunctionHalf + LindmoorCity::kVerge * 0.5f);
      for (float s = from + 20.0f; s < to - 10.0f; s += 20.0f) {
        const Vector3 p = at(s, verge);
        // Both coordinates must lie within 215 m, so the avenue and street x0 get trees only on
        // their stretches inside the grid.
        if (std::fabs(p.x) > LindmoorCity::kGridHalf - 10.0f || std::fabs(p.z) > LindmoorCity::kGridHalf - 10.0f) continue;
        // A height is drawn only for a tree that passes both tests, so changing either limit also
        // changes the heights of later trees.
        if (LindmoorDistanceToJunction(city, p) < 14.0f) continue;
        city.trees.push_back({p, seq.Range(4.5f, 7.0f)});
      }
    }
  }
}

void LindmoorAddAreas(LindmoorCity& city) {
  // Appends an area that is still closed. Code that opens one through areas.back() must directly
  // follow its call, before another area is appended.
  auto area = [&](int number, const char* title, const char* description, const char* tip, Vector3 entrance,
                  std::vector<Vector3> arrivals, float heading, Vector3 plotCenter, Vector2 plotSize) {
    LindmoorCityArea a;
    a.number = number;
    a.title = title;
    a.description = description;
    a.tip = tip;
    a.available = false;
    a.entrance = entrance;
    a.arrivals = std::move(arrivals);
    a.heading = heading;
    a.plotCenter = plotCenter;
    a.plotSize = plotSize;
    city.areas.push_back(std::move(a));
  };
  area(1, "Service stations", "Drive-in stations that repair, refuel and restyle the car.",
       "Drive slowly onto a station's pad and stop.", {-330.0f, 0.0f, 20.0f},
       {{-345.0f, 0.5f, -2.0f}, {-365.0f, 0.5f, -2.0f}}, 90.0f, {-330.0f, 0.0f, 45.0f}, {60.0f, 50.0f});
  area(2, "Damage yard", "Machines that crush, drop and batter the car.", "Park in a machine's bay and watch.",
       {-430.0f, 0.0f, -20.0f}, {{-415.0f, 0.5f, 2.0f}, {-395.0f, 0.5f, 2.0f}}, -90.0f, {-430.0f, 0.0f, -45.0f},
       {70.0f, 50.0f});
  area(3, "Freight railway", "A freight train on a closed loop that the avenue crosses twice on the level.",
       "Wait at a crossing for the barriers.", {320.0f, 0.0f, -10.0f}, {{270.0f, 0.5f, -2.0f}, {290.0f, 0.5f, -2.0f}},
       90.0f, {320.0f, 0.0f, -50.0f}, {120.0f, 50.0f});
  area(4, "Tunnel", "A bore of about 100 m through the hill north of the grid.", "Drive through with the lights on.",
       {0.0f, 0.0f, 385.0f}, {{2.0f, 0.5f, 355.0f}, {2.0f, 0.5f, 335.0f}}, 0.0f, {30.0f, 0.0f, 355.0f}, {40.0f, 40.0f});
  area(5, "Street furniture", "Breakable lamps, benches and bins along the avenue.", "Knock over what stands in the way.",
       {500.0f, 0.0f, 0.0f}, {{470.0f, 0.5f, -2.0f}, {450.0f, 0.5f, -2.0f}}, 90.0f, {550.0f, 0.0f, -22.0f},
       {120.0f, 20.0f});
  area(6, "Airfield", "A runway of 400 m with a propeller aircraft.", "Take off with full throttle, then climb.",
       {-110.0f, 0.0f, -280.0f}, {{-95.0f, 0.5f, -325.0f}, {-115.0f, 0.5f, -325.0f}}, 90.0f,
       {-110.0f, 0.0f, -305.0f}, {60.0f, 60.0f});
  city.areas.back().available = true;  // the aircraft flies its circuits from the runway
  // A yard whose first slot lies over a steep ramp and whose second lies under a loose crate, so a travel
  // there lands on the third, flat and clear.
  area(7, "Clearance test", "A paved yard where a travel skips the slots that are not clear and level.",
       "Travel here with the map.", {150.0f, 0.0f, 295.0f},
       {{135.0f, 3.4f, 322.0f}, {150.0f, 0.5f, 322.0f}, {165.0f, 0.5f, 322.0f}}, 0.0f, {150.0f, 0.0f, 320.0f},
       {50.0f, 50.0f});
  city.areas.back().available = true;
  // Counts from zero, so 2 names the third arrival.
  city.areas.back().levelArrival = 2;
  area(8, "Cliff edge", "A road that ends at the island's edge, high above the sea.", "Drive on, if you dare.",
       {-560.0f, 0.0f, 0.0f}, {{-590.0f, 0.5f, 2.0f}, {-570.0f, 0.5f, 2.0f}}, -90.0f, {-610.0f, 0.0f, 0.0f},
       {120.0f, 30.0f});
  // The built test areas: stations, damage yard, freight railway, tunnel, street furniture and cliff edge.
  for (LindmoorCityArea& a : city.areas)
    if (a.number == 1 || a.number == 2 || a.number == 3 || a.number == 4 || a.number == 5 || a.number == 8)
      a.available = true;
}

LindmoorCity LindmoorMakeCity() {
  LindmoorCity city;
  // Must be set before the lamp pass, which derives the level crossings from it and the default
  // radius: 320 - 100 = 220 and 320 + 100 = 420.
  city.railCenter = {320.0f, 0.0f, 0.0f};
  // The 100 m bore spans z = 400 to 500, within the tunnel road's 390 to 560.
  city.tunnelCenter = {0.0f, 0.0f, 450.0f};
  city.tunnelBore = {12.0f, 7.0f, 100.0f};
  city.hillSize = {90.0f, 22.0f, 100.0f};
  city.runwayStart = {-80.0f, 0.0f, -300.0f};
  city.runwaySize = {30.0f, 400.0f};
  city.runwayHeading = 90.0f;
  LindmoorAddStreets(city);
  LindmoorAddBlocks(city);
  LindmoorAddLampsAndTrees(city);
  LindmoorAddAreas(city);
  return city;
}

}  // namespace

const LindmoorCity& LindmoorCity::Default() {
  // Built on the first call, with initialisation that is safe across threads, and constant
  // afterwards, so references and the pointers from Area stay valid while the program runs.
  static const LindmoorCity city = LindmoorMakeCity();
  return city;
}

// Matches the stored number, not the position in the list; the pointer refers into `areas` and
// lasts only as long as that vector is unchanged.
const LindmoorCityArea* LindmoorCity::Area(int number) const {
  for (const LindmoorCityArea& area : areas)
    if (area.number == number) return &area;
  return nullptr;
}

// The edges count as island, and height is not looked at.
bool LindmoorCity::OnIsland(Vector3 point) {
  return point.x >= kMinX && point.x <= kMaxX && point.z >= kMinZ && point.z <= kMaxZ;
}

}  // namespace QuorvaneGames
