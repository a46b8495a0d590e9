#include "vexa/demo/VEXA_DemoCarShape.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/wheels/models/VEXA_WheelConstants.h"

namespace QuorvaneGames {

using platform::Vector3;

namespace {

// One body's outline, in the root frame of its vehicle, m. The top is a
// height field over (x, z): the bonnet, the cabin (its windscreen, roof,
// side windows and rear window are where the cabin share rises above 0) and
// the boot deck; the underside is another, with the wheel wells; the sides
// stand between them, the nose and the tail close the ends.
struct BodyPlan {
  float zNose = 0.0f, zTail = 0.0f;
  float halfWidth = 0.0f;      // of the sides
  float cornerRadius = 0.0f;   // of the corners seen from above
  float tuck = 0.0f;           // the sides lean in by this much at the sill
  float shoulderDrop = 0.0f;   // the top rounds down by this much onto the sides
  float crown = 0.0f;          // rise of the top at the middle ...
  float cabinCrown = 0.0f;     // ... and more under the cabin
  // The bonnet rises from noseTop at the nose to beltTop at the cowl; behind
  // the cowl the belt stays at beltTop.
  float beltTop = 0.0f, noseTop = 0.0f, zCowl = 0.0f;
  // The cabin (none at cabinHeight 0): windscreen from the cowl up to the
  // roof's front, roof to its rear, rear window down to the deck.
  float cabinHeight = 0.0f;
  float zRoofFront = 0.0f, zRoofRear = 0.0f, zDeck = 0.0f;
  float glassBase = 0.0f;  // half width where the side windows meet the belt
  float roofHalf = 0.0f;   // half width of the roof
  float zSideGlassFront = 0.0f, zSideGlassRear = 0.0f;  // the side windows' ends
  float zPillar = 0.0f, pillarHalf = 0.0f;               // the pillar between them
  // The underside: the sills, the bottoms of the nose and the tail, reached
  // over overhangRise, and the wells around the wheels.
  float sill = 0.0f, bottomNose = 0.0f, bottomTail = 0.0f, overhangRise = 0.0f;
  float wellInner = 0.0f, wellWall = 0.0f;  // a well's inner wall: half width and its slant
  float wheelY = 0.0f, archRadius = 0.0f;   // wheel centres at rest, arches around them
  std::array<float, 2> axles{};
  // Bumpers standing out of the nose and the tail up to their tops, a grille
  // between the headlights (none at grilleHalf 0), and the accent band on
  // the sides (none when accentZ0 >= accentZ1).
  float bumperNose = 0.0f, bumperTail = 0.0f, bumperTopNose = 0.0f, bumperTopTail = 0.0f;
  float grilleHalf = 0.0f, grilleBottom = 0.0f, grilleTop = 0.0f;
  float accentZ0 = 0.0f, accentZ1 = 0.0f, accentY0 = 0.0f, accentY1 = 0.0f;
  float cell = 0.11f;   // m, the longest a patch's cell is along the body
  Vector3 origin;       // the mesh's frame, root frame
};

constexpr int kSideRows = 9;  // cells up the sides, the nose and the tail

float Smooth01(float t) {
  t = platform::Mathf::Clamp01(t);
  return t * t * (3.0f - 2.0f * t);
}

float HalfWidth(const BodyPlan& p, float z) {
  const float r = p.cornerRadius;
  const float e = std::max({0.0f, z - (p.zNose - r), (p.zTail + r) - z});
  return p.halfWidth - r + std::sqrt(std::max(0.0f, r * r - e * e));
}

float Belt(const BodyPlan& p, float z) {
  if (z < p.zCowl || p.zNose <= p.zCowl) return p.beltTop;
  const float s = 1.0f - (p.zNose - z) / (p.zNose - p.zCowl);
  return p.noseTop + (p.beltTop - p.noseTop) * (1.0f - s * s);
}

// 0 outside the cabin, 1 under the roof, rising along the windscreen and the
// rear window (a little convex, as glass is).
float CabinShare(const BodyPlan& p, float z) {
  if (p.cabinHeight <= 0.0f || z >= p.zCowl || z <= p.zDeck) return 0.0f;
  if (z > p.zRoofFront) {
    const float s = (p.zCowl - z) / (p.zCowl - p.zRoofFront);
    return s * (1.25f - 0.25f * s);
  }
  if (z >= p.zRoofRear) return 1.0f;
  const float s = (z - p.zDeck) / (p.zRoofRear - p.zDeck);
  return s * (1.3f - 0.3f * s);
}

float TopY(const BodyPlan& p, float x, float z) {
  const float a = std::abs(x);
  const float base = Belt(p, z);
  if (a >= p.glassBase) {
    const float w = HalfWidth(p, z);
    const float t = w > p.glassBase ? (a - p.glassBase) / (w - p.glassBase) : 1.0f;
    return base - p.shoulderDrop * t * t;
  }
  const float h = CabinShare(p, z);
  const float dome = (p.crown + p.cabinCrown * h) * (1.0f - (a / p.glassBase) * (a / p.glassBase));
  if (a <= p.roofHalf) return base + p.cabinHeight * h + dome;
  return base + p.cabinHeight * h * ((p.glassBase - a) / (p.glassBase - p.roofHalf)) + dome;
}

// The underside without the wells: the sills, rising toward both ends.
float Floor(const BodyPlan& p, float z) {
  const float nose = Smooth01((z - (p.zNose - p.overhangRise)) / p.overhangRise);
  const float tail = Smooth01(((p.zTail + p.overhangRise) - z) / p.overhangRise);
  return p.sill + (p.bottomNose - p.sill) * nose + (p.bottomTail - p.sill) * tail;
}

// The lower edge of the sides: the floor, cut up by the arches.
float SideBottom(const BodyPlan& p, float z) {
  float y = Floor(p, z);
  for (const float axle : p.axles) {
    const float under = p.archRadius * p.archRadius - (z - axle) * (z - axle);
    if (under > 0.0f) y = std::max(y, p.wheelY + std::sqrt(under));
  }
  return y;
}

float BottomY(const BodyPlan& p, float x, float z) {
  const float a = std::abs(x);
  if (a <= p.wellInner) return Floor(p, z);
  if (a >= p.wellInner + p.wellWall) return SideBottom(p, z);
  const float t = (a - p.wellInner) / p.wellWall;
  return Floor(p, z) + (SideBottom(p, z) - Floor(p, z)) * t;
}

// A stretch across the body, from one x to another, sampled at fractions.
struct Span {
  float from = 0.0f, to = 0.0f;
  std::span<const float> fractions;
  float At(std::size_t i) const { return (1.0f - fractions[i]) * from + fractions[i] * to; }
};

constexpr float kHalves[] = {0.0f, 0.5f, 1.0f};
// The side windows' frames are thin bands at both edges of the slope.
constexpr float kFramed[] = {0.0f, 0.12f, 0.5f, 0.88f, 1.0f};
constexpr float kQuarters[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
constexpr float kEighths[] = {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f};

// Left to right: shoulder, side window slope, roof (or bonnet or deck),
// slope, shoulder. As many cells as BottomSpans.
std::array<Span, 5> TopSpans(const BodyPlan& p, float z) {
  const float w = HalfWidth(p, z);
  return {{{-w, -p.glassBase, kHalves},
           {-p.glassBase, -p.roofHalf, kFramed},
           {-p.roofHalf, p.roofHalf, kEighths},
           {p.roofHalf, p.glassBase, kFramed},
           {p.glassBase, w, kHalves}}};
}

// Left to right: well ceiling, well wall, floor, wall, ceiling.
std::array<Span, 5> BottomSpans(const BodyPlan& p, float z) {
  const float w = HalfWidth(p, z) - p.tuck;
  const float wall = p.wellInner + p.wellWall;
  return {{{-w, -wall, kQuarters},
           {-wall, -p.wellInner, kHalves},
           {-p.wellInner, p.wellInner, kEighths},
           {p.wellInner, wall, kHalves},
           {wall, w, kQuarters}}};
}

// Every x of a row of spans once, left to right.
std::vector<float> RowOf(const std::array<Span, 5>& spans) {
  std::vector<float> xs;
  for (std::size_t s = 0; s < spans.size(); ++s)
    for (std::size_t i = s == 0 ? 0 : 1; i < spans[s].fractions.size(); ++i) xs.push_back(spans[s].At(i));
  return xs;
}

// Collects patches into one mesh: each patch a grid of its own vertices (so
// its normals are smooth and its edges hard), its cells each given to a
// sub-mesh, wound clockwise seen from the side `outward` points to.
class PatchMesh {
 public:
  template <class Point, class Kind>
  void Add(int nu, int nv, Vector3 outward, Point point, Kind kind) {
    const int first = static_cast<int>(vertices_.size());
    for (int j = 0; j <= nv; ++j)
      for (int i = 0; i <= nu; ++i) vertices_.push_back(point(i, j));
    auto at = [first, nu](int i, int j) { return first + j * (nu + 1) + i; };
    auto v = [this](int index) { return vertices_[static_cast<std::size_t>(index)]; };
    Vector3 facing;
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i)
        facing += Vector3::Cross(v(at(i, j + 1)) - v(at(i, j)), v(at(i + 1, j)) - v(at(i, j)));
    const bool flip = Vector3::Dot(facing, outward) < 0.0f;
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        const int a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
        std::vector<int>& list = triangles_[static_cast<std::size_t>(kind(i, j))];
        if (flip)
          list.insert(list.end(), {a, c, b, a, d, c});
        else
          list.insert(list.end(), {a, b, c, a, c, d});
      }
  }

  std::unique_ptr<platform::Mesh> Finish(const char* name, Vector3 origin) {
    for (Vector3& vertex : vertices_) vertex -= origin;
    auto mesh = std::make_unique<platform::Mesh>(name);
    mesh->SetVertices(std::move(vertices_));
    mesh->SetSubMeshCount(VEXA_DemoCarShape::SubMeshCount);
    for (int k = 0; k < VEXA_DemoCarShape::SubMeshCount; ++k)
      mesh->SetTriangles(std::move(triangles_[static_cast<std::size_t>(k)]), k);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
  }

 private:
  std::vector<Vector3> vertices_;
  std::array<std::vector<int>, VEXA_DemoCarShape::SubMeshCount> triangles_;
};

// The body's stations along its length, as patches from one feature line to
// the next (hard edges there), each cut into cells no longer than p.cell.
std::vector<std::vector<float>> Stations(const BodyPlan& p) {
  std::vector<float> lines = {p.zTail, p.zTail + p.cornerRadius, p.zNose - p.cornerRadius, p.zNose};
  if (p.cabinHeight > 0.0f)
    for (float z : {p.zCowl, p.zRoofFront, p.zRoofRear, p.zDeck, p.zSideGlassFront, p.zSideGlassRear,
                    p.zPillar - p.pillarHalf, p.zPillar + p.pillarHalf})
      lines.push_back(z);
  // Where the arches leave the sills.
  const float rise = p.sill - p.wheelY;
  if (p.archRadius > std::abs(rise))
    for (const float axle : p.axles) {
      const float reach = std::sqrt(p.archRadius * p.archRadius - rise * rise);
      lines.push_back(axle - reach);
      lines.push_back(axle + reach);
    }
  std::sort(lines.begin(), lines.end());
  std::vector<float> kept;
  for (const float z : lines) {
    if (z < p.zTail || z > p.zNose) continue;
    if (!kept.empty() && z - kept.back() < 0.02f) {
      if (z == p.zNose) kept.back() = z;  // the ends stay where they are
      continue;
    }
    kept.push_back(z);
  }
  std::vector<std::vector<float>> stations;
  for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
    const float z0 = kept[k], z1 = kept[k + 1];
    const int cells = std::max(1, static_cast<int>(std::ceil((z1 - z0) / p.cell - 0.25f)));
    std::vector<float> zs;
    for (int i = 0; i <= cells; ++i) {
      const float s = static_cast<float>(i) / static_cast<float>(cells);
      zs.push_back((1.0f - s) * z0 + s * z1);
    }
    stations.push_back(std::move(zs));
  }
  return stations;
}

int TopKind(const BodyPlan& p, float x, float z) {
  if (p.cabinHeight <= 0.0f) return VEXA_DemoCarShape::Paint;
  const float a = std::abs(x);
  if (a < p.roofHalf)
    return (z > p.zRoofFront && z < p.zCowl) || (z > p.zDeck && z < p.zRoofRear) ? VEXA_DemoCarShape::Glass
                                                                                  : VEXA_DemoCarShape::Paint;
  if (a < p.glassBase && z > p.zSideGlassRear && z < p.zSideGlassFront) {
    const float frame = 0.12f * (p.glassBase - p.roofHalf);
    const bool framed = a < p.roofHalf + frame || a > p.glassBase - frame;
    const bool pillar = std::abs(z - p.zPillar) < p.pillarHalf;
    return framed || pillar ? VEXA_DemoCarShape::Trim : VEXA_DemoCarShape::Glass;
  }
  return VEXA_DemoCarShape::Paint;
}

int SideKind(const BodyPlan& p, int row, float y, float z) {
  if (row == 0) return VEXA_DemoCarShape::Trim;  // the rocker below the doors
  if (z > p.accentZ0 && z < p.accentZ1 && y > p.accentY0 && y < p.accentY1) return VEXA_DemoCarShape::Accent;
  return VEXA_DemoCarShape::Paint;
}

// The nose (end +1) or the tail (-1): its columns run from the underside's
// end row to the top's, its rows up the end; the bumper stands out of its
// lower part and fades out toward the corners.
void AddEnd(PatchMesh& mesh, const BodyPlan& p, float end) {
  const float z = end > 0.0f ? p.zNose : p.zTail;
  const std::vector<float> top = RowOf(TopSpans(p, z));
  const std::vector<float> bottom = RowOf(BottomSpans(p, z));
  const int columns = static_cast<int>(top.size()) - 1;
  const float bumper = end > 0.0f ? p.bumperNose : p.bumperTail;
  const float bumperTop = end > 0.0f ? p.bumperTopNose : p.bumperTopTail;
  const std::size_t middle = top.size() / 2;
  const float low = BottomY(p, bottom[middle], z), high = TopY(p, top[middle], z);
  const float reach = high > low ? (bumperTop - low) / (high - low) : 0.0f;  // the bumper's share of the height
  auto point = [&](int i, int j) {
    const std::size_t k = static_cast<std::size_t>(i);
    const float v = static_cast<float>(j) / static_cast<float>(kSideRows);
    const float x = (1.0f - v) * bottom[k] + v * top[k];
    const float y = (1.0f - v) * BottomY(p, bottom[k], z) + v * TopY(p, top[k], z);
    const float u = std::abs(2.0f * static_cast<float>(i) / static_cast<float>(columns) - 1.0f);
    const float fade = platform::Mathf::Clamp01((1.0f - u) / 0.15f);
    const float lift = v < reach ? std::sin(platform::Mathf::PI * v / reach) : 0.0f;
    return Vector3(x, y, z + end * bumper * lift * fade);
  };
  auto kind = [&](int i, int j) {
    const Vector3 c = (point(i, j) + point(i + 1, j + 1)) * 0.5f;
    if (c.y < bumperTop) return static_cast<int>(VEXA_DemoCarShape::Trim);
    if (end > 0.0f && std::abs(c.x) < p.grilleHalf && c.y > p.grilleBottom && c.y < p.grilleTop)
      return static_cast<int>(VEXA_DemoCarShape::Trim);
    return static_cast<int>(VEXA_DemoCarShape::Paint);
  };
  mesh.Add(columns, kSideRows, Vector3(0.0f, 0.0f, end), point, kind);
}

std::unique_ptr<platform::Mesh> BuildBody(const BodyPlan& p, const char* name) {
  PatchMesh mesh;
  for (const std::vector<float>& zs : Stations(p)) {
    const int along = static_cast<int>(zs.size()) - 1;
    // The top and the underside, span by span across the body.
    for (std::size_t s = 0; s < 5; ++s) {
      const int across = static_cast<int>(TopSpans(p, zs[0])[s].fractions.size()) - 1;
      auto top = [&](int i, int j) {
        const float z = zs[static_cast<std::size_t>(j)];
        const float x = TopSpans(p, z)[s].At(static_cast<std::size_t>(i));
        return Vector3(x, TopY(p, x, z), z);
      };
      mesh.Add(across, along, Vector3::up(), top, [&](int i, int j) {
        const Vector3 c = (top(i, j) + top(i + 1, j + 1)) * 0.5f;
        return TopKind(p, c.x, c.z);
      });
      const int under = static_cast<int>(BottomSpans(p, zs[0])[s].fractions.size()) - 1;
      auto bottom = [&](int i, int j) {
        const float z = zs[static_cast<std::size_t>(j)];
        const float x = BottomSpans(p, z)[s].At(static_cast<std::size_t>(i));
        return Vector3(x, BottomY(p, x, z), z);
      };
      mesh.Add(under, along, Vector3::down(), bottom, [](int, int) { return static_cast<int>(VEXA_DemoCarShape::Trim); });
    }
    // The sides, from the sill (or an arch) up to the shoulder.
    for (const float side : {-1.0f, 1.0f}) {
      auto point = [&](int i, int j) {
        const float z = zs[static_cast<std::size_t>(i)];
        const float w = HalfWidth(p, z);
        const float foot = w - p.tuck;
        const float v = static_cast<float>(j) / static_cast<float>(kSideRows);
        const float x = (1.0f - v) * foot + v * w;
        const float y = (1.0f - v) * BottomY(p, foot, z) + v * TopY(p, w, z);
        return Vector3(side * x, y, z);
      };
      mesh.Add(along, kSideRows, Vector3(side, 0.0f, 0.0f), point, [&](int i, int j) {
        const Vector3 c = (point(i, j) + point(i + 1, j + 1)) * 0.5f;
        return SideKind(p, j, c.y, c.z);
      });
    }
  }
  AddEnd(mesh, p, 1.0f);
  AddEnd(mesh, p, -1.0f);
  return mesh.Finish(name, p.origin);
}

BodyPlan CarPlan(const VEXA_DemoCarOptions& o) {
  const float sx = o.bodySize.x / 1.8f, sy = o.bodySize.y / 0.7f, sz = o.bodySize.z / 4.2f;
  const float length = o.bodySize.z, height = o.bodySize.y;
  BodyPlan p;
  p.origin = o.bodyCenter;
  p.zNose = o.bodyCenter.z + length * 0.5f;
  p.zTail = o.bodyCenter.z - length * 0.5f;
  p.halfWidth = o.bodySize.x * 0.5f;
  p.cornerRadius = 0.07f * sx;
  p.tuck = 0.03f * sx;
  p.shoulderDrop = 0.05f * sy;
  p.crown = 0.012f * sy;
  p.cabinCrown = 0.013f * sy;
  p.beltTop = o.bodyCenter.y + height * 0.5f;
  p.noseTop = p.beltTop - 0.16f * height;
  p.zCowl = p.zNose - 0.30f * length;
  p.cabinHeight = 0.6f * height;
  p.zRoofFront = p.zNose - 0.50f * length;
  p.zRoofRear = p.zNose - 0.73f * length;
  p.zDeck = p.zNose - 0.86f * length;
  p.glassBase = p.halfWidth - 0.08f * sx;
  p.roofHalf = p.halfWidth - 0.22f * sx;
  p.zSideGlassFront = p.zCowl - 0.22f * sz;
  p.zSideGlassRear = p.zRoofRear - 0.12f * sz;
  p.zPillar = p.zNose - 0.57f * length;
  p.pillarHalf = 0.05f * sz;
  // Under the box: sills, bumpers and arches placed from the wheels at rest.
  const float travel = VEXA_WheelSettingsDefaults::SuspensionDistance * (1.0f - VEXA_WheelSettingsDefaults::TargetPosition);
  p.wheelY = o.wheelHeight - travel;
  const float ground = p.wheelY - o.wheelRadius;
  const float boxBottom = o.bodyCenter.y - height * 0.5f;
  p.sill = std::min(ground + 0.24f, boxBottom);
  p.bottomNose = std::min(ground + 0.27f, boxBottom);
  p.bottomTail = std::min(ground + 0.30f, boxBottom);
  p.overhangRise = 0.5f * sz;
  p.wellInner = p.halfWidth - 0.40f * sx;
  p.wellWall = 0.05f * sx;
  p.archRadius = o.wheelRadius + 0.07f;
  p.axles = {o.wheelbase * 0.5f, -o.wheelbase * 0.5f};
  p.bumperNose = p.bumperTail = 0.05f * sz;
  p.bumperTopNose = p.bottomNose + 0.34f * sy;
  p.bumperTopTail = p.bottomTail + 0.32f * sy;
  p.grilleHalf = 0.27f * sx;
  p.grilleBottom = p.beltTop - 0.67f * height;
  p.grilleTop = p.beltTop - 0.27f * height;
  p.accentZ0 = o.bodyCenter.z - 0.2f * length;
  p.accentZ1 = o.bodyCenter.z + 0.2f * length;
  p.accentY0 = o.bodyCenter.y - 0.25f * height;
  p.accentY1 = o.bodyCenter.y + 0.25f * height;
  return p;
}

}  // namespace

std::unique_ptr<platform::Mesh> VEXA_DemoCarShape::CarBody(const VEXA_DemoCarOptions& options) {
  return BuildBody(CarPlan(options), "DemoCarBody");
}

float VEXA_DemoCarShape::CarTopHeight(const VEXA_DemoCarOptions& options, float x, float z) {
  return TopY(CarPlan(options), x, z);
}

std::unique_ptr<platform::Mesh> VEXA_DemoCarShape::CarPanel(const VEXA_DemoCarOptions& options, float width,
                                                            float length, float thickness, Vector3 centre) {
  constexpr float kGap = 0.004f;  // m between the body's top and the panel's underside
  constexpr int kAcross = 10, kAlong = 12;
  const BodyPlan p = CarPlan(options);
  const float x0 = centre.x - width * 0.5f, x1 = centre.x + width * 0.5f;
  const float z0 = centre.z - length * 0.5f, z1 = centre.z + length * 0.5f;
  auto lerp = [](float a, float b, int i, int n) {
    const float s = static_cast<float>(i) / static_cast<float>(n);
    return (1.0f - s) * a + s * b;
  };
  // A point of the panel's top (face 1) or underside (face 0).
  auto at = [&](float x, float z, int face) {
    return Vector3(x, TopY(p, x, z) + kGap + thickness * static_cast<float>(face), z);
  };
  auto paint = [](int, int) { return static_cast<int>(VEXA_DemoCarShape::Paint); };
  PatchMesh mesh;
  for (const int face : {0, 1})
    mesh.Add(kAcross, kAlong, face == 1 ? Vector3::up() : Vector3::down(),
             [&](int i, int j) { return at(lerp(x0, x1, i, kAcross), lerp(z0, z1, j, kAlong), face); }, paint);
  // The rims: front and rear, left and right.
  for (const float z : {z0, z1})
    mesh.Add(kAcross, 1, Vector3(0.0f, 0.0f, z == z1 ? 1.0f : -1.0f),
             [&](int i, int j) { return at(lerp(x0, x1, i, kAcross), z, j); }, paint);
  for (const float x : {x0, x1})
    mesh.Add(kAlong, 1, Vector3(x == x1 ? 1.0f : -1.0f, 0.0f, 0.0f),
             [&](int i, int j) { return at(x, lerp(z0, z1, i, kAlong), j); }, paint);
  return mesh.Finish("DemoCarPanel", centre);
}

std::unique_ptr<platform::Mesh> VEXA_DemoCarShape::TrailerBox(Vector3 size, Vector3 centre, float wheelRadius,
                                                              float wheelY, float frontAxle, float rearAxle) {
  BodyPlan p;
  p.origin = centre;
  p.zNose = centre.z + size.z * 0.5f;
  p.zTail = centre.z - size.z * 0.5f;
  p.halfWidth = size.x * 0.5f;
  p.cornerRadius = 0.08f;
  p.shoulderDrop = 0.04f;
  p.crown = 0.03f;
  p.beltTop = p.noseTop = centre.y + size.y * 0.5f;
  p.zCowl = p.zNose;  // no bonnet: a flat top
  p.glassBase = p.halfWidth - 0.1f;
  p.roofHalf = p.halfWidth - 0.2f;
  p.sill = p.bottomNose = p.bottomTail = centre.y - size.y * 0.5f;
  p.overhangRise = 0.3f;
  p.wellInner = p.halfWidth - 0.34f;
  p.wellWall = 0.05f;
  p.wheelY = wheelY;
  p.archRadius = wheelRadius + 0.06f;
  p.axles = {frontAxle, rearAxle};
  // A bumper bar across the bottom of the tail.
  p.bumperTail = 0.06f;
  p.bumperTopTail = p.bottomTail + 0.12f;
  p.bumperTopNose = p.bottomNose;
  p.accentZ0 = p.accentZ1 = 0.0f;
  return BuildBody(p, "DemoTrailerBox");
}

}  // namespace QuorvaneGames
