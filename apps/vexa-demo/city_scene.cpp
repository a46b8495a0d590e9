#include "apps/vexa-demo/city_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "apps/vexa-demo/airfield_scene.h"
#include "apps/vexa-demo/city_map.h"
#include "apps/vexa-demo/city_areas.h"
#include "apps/vexa-demo/drive_scene.h"
#include "apps/vexa-demo/hud.h"
#include "apps/vexa-demo/input_debugger.h"
#include "apps/vexa-demo/touch_controls.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/ui/VEXA_UIManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_Demo.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoRegistryCars.h"
#include "vexa/demo/city/LindmoorCity.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/render_settings.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"

namespace demo_app {

using QuorvaneGames::LindmoorCity;
using platform::Color;
using platform::Color32;
using platform::Vector2;
using platform::Vector3;

// The city's textures, materials and merged meshes, made once per demo
// content and reused by every load of the city scenes.
struct CityContent {
  enum Surface {
    Asphalt, Marking, Paving, Grass, Rock, Water, Facade, Roof, WindowDark, WindowLit, Door, Bark, Leaves, Metal,
    LampHead, Ballast, Rail, PlotPaving, Ground, SurfaceCount
  };
  struct Tile {
    Surface surface;
    std::unique_ptr<platform::Mesh> mesh;
  };
  std::vector<std::unique_ptr<platform::Texture2D>> textures;
  platform::Material* materials[SurfaceCount] = {};
  std::vector<Tile> tiles;
  platform::Texture2D* mapPicture = nullptr;  // the city map's picture, one of `textures`
  // Static collision boxes: centre and size, m, axis-aligned.
  std::vector<std::pair<Vector3, Vector3>> boxes;
};

namespace {

int g_cityStartArea = 1;

const Color kCitySky(0.55f, 0.72f, 0.92f);
const Color kCityNightSky(0.012f, 0.016f, 0.03f);
const Color kCityWindowGlow(1.0f, 0.72f, 0.38f);
const Color kCityLampGlow(1.0f, 0.86f, 0.6f);

// Value noise in 0..1 from integer coordinates, the same on every machine.
float CityNoise(int x, int y, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffu) / 65535.0f;
}

std::uint8_t CityByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// A square texture whose texel (x, y) is `texel(x, y)`, tiling, mipmapped.
template <typename Fn>
platform::Texture2D* CityTexture(CityContent& city, const char* name, int size, Fn texel) {
  auto texture = std::make_unique<platform::Texture2D>(size, size, true);
  texture->SetName(name);
  std::vector<Color32> pixels(static_cast<std::size_t>(size * size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const Color c = texel(x, y);
      pixels[static_cast<std::size_t>(y * size + x)] = Color32(CityByte(c.r), CityByte(c.g), CityByte(c.b), 255);
    }
  texture->SetPixels32(pixels);
  texture->SetWrapMode(platform::TextureWrapMode::Repeat);
  texture->SetFilterMode(platform::FilterMode::Trilinear);
  texture->Apply();
  city.textures.push_back(std::move(texture));
  return city.textures.back().get();
}

Color CityShade(Color base, float f) { return Color(base.r * f, base.g * f, base.b * f); }

void MakeCityMaterials(DemoContent& content, CityContent& city) {
  auto grain = [](Color base, float amount, std::uint32_t seed) {
    return [base, amount, seed](int x, int y) {
      const float fine = CityNoise(x, y, seed);
      const float coarse = CityNoise(x / 8, y / 8, seed + 1);
      return CityShade(base, 1.0f + amount * ((fine - 0.5f) + 0.6f * (coarse - 0.5f)));
    };
  };
  platform::Texture2D* asphalt = CityTexture(city, "Lindmoor_Asphalt", 128, grain(Color(0.22f, 0.22f, 0.23f), 0.55f, 11));
  platform::Texture2D* marking = CityTexture(city, "Lindmoor_Marking", 64, [](int x, int y) {
    // Worn paint: speckles of the road showing through.
    const bool worn = CityNoise(x, y, 21) < 0.22f || CityNoise(x / 4, y / 4, 22) < 0.12f;
    return worn ? Color(0.3f, 0.3f, 0.31f) : Color(0.88f, 0.88f, 0.84f);
  });
  platform::Texture2D* paving = CityTexture(city, "Lindmoor_Paving", 128, [](int x, int y) {
    // Slabs of 32 texels (0.5 m) with dark joints.
    const bool joint = x % 32 < 2 || y % 32 < 2;
    const float slab = 0.92f + 0.12f * CityNoise(x / 32, y / 32, 31) + 0.08f * (CityNoise(x, y, 32) - 0.5f);
    return joint ? Color(0.35f, 0.34f, 0.33f) : CityShade(Color(0.62f, 0.60f, 0.57f), slab);
  });
  platform::Texture2D* grass = CityTexture(city, "Lindmoor_Grass", 128, grain(Color(0.30f, 0.46f, 0.20f), 0.7f, 41));
  platform::Texture2D* rock = CityTexture(city, "Lindmoor_Rock", 128, grain(Color(0.45f, 0.41f, 0.36f), 0.8f, 51));
  platform::Texture2D* facade = CityTexture(city, "Lindmoor_Facade", 64, [](int x, int y) {
    // One bay of one floor: plaster with a band at the floor line.
    const float plaster = 0.9f + 0.15f * (CityNoise(x, y, 71) - 0.5f);
    return y < 4 ? Color(0.7f, 0.7f, 0.7f) : Color(plaster, plaster, plaster);
  });
  platform::Texture2D* roof = CityTexture(city, "Lindmoor_Roof", 64, grain(Color(0.32f, 0.31f, 0.30f), 0.6f, 81));
  platform::Texture2D* water = CityTexture(city, "Lindmoor_Water", 128, grain(Color(0.10f, 0.25f, 0.38f), 0.35f, 91));
  platform::Texture2D* ballast = CityTexture(city, "Lindmoor_Ballast", 64, grain(Color(0.42f, 0.39f, 0.36f), 0.9f, 101));

  auto material = [&](CityContent::Surface surface, Color color, platform::Texture2D* texture) {
    platform::Material* m = content.Paint(color);
    if (texture != nullptr) m->SetMainTexture(texture);
    city.materials[surface] = m;
    return m;
  };
  material(CityContent::Asphalt, Color(1, 1, 1), asphalt);
  material(CityContent::Marking, Color(1, 1, 1), marking);
  material(CityContent::Paving, Color(1, 1, 1), paving);
  material(CityContent::PlotPaving, Color(0.85f, 0.82f, 0.75f), paving);
  material(CityContent::Grass, Color(1, 1, 1), grass);
  material(CityContent::Ground, Color(1, 1, 1), grass);  // the island's and the courtyards' grass, in wide tiles
  material(CityContent::Rock, Color(1, 1, 1), rock);
  material(CityContent::Water, Color(1, 1, 1), water);
  material(CityContent::Facade, Color(1, 1, 1), facade);
  material(CityContent::Roof, Color(1, 1, 1), roof);
  material(CityContent::WindowDark, Color(0.16f, 0.2f, 0.26f), nullptr);
  material(CityContent::WindowLit, Color(0.16f, 0.2f, 0.26f), nullptr);
  material(CityContent::Door, Color(0.30f, 0.20f, 0.13f), nullptr);
  material(CityContent::Bark, Color(0.33f, 0.24f, 0.16f), nullptr);
  material(CityContent::Leaves, Color(0.9f, 1.0f, 0.9f), grass);
  material(CityContent::Metal, Color(0.28f, 0.29f, 0.31f), nullptr);
  material(CityContent::LampHead, Color(0.9f, 0.9f, 0.85f), nullptr);
  material(CityContent::Ballast, Color(1, 1, 1), ballast);
  material(CityContent::Rail, Color(0.45f, 0.42f, 0.40f), nullptr);
}

// Vertices of one material in one tile, merged into a single mesh.
struct CityBatch {
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uv;
  std::vector<Color> colors;
  std::vector<int> triangles;

  // A quad a b c d (in order around it) facing `normal`, with texture
  // coordinates in tiles (m / uvTile) given per corner.
  void Quad(const Vector3 (&p)[4], Vector3 normal, const Vector2 (&t)[4], Color color) {
    const int base = static_cast<int>(vertices.size());
    for (int i = 0; i < 4; ++i) {
      vertices.push_back(p[i]);
      normals.push_back(normal);
      uv.push_back(t[i]);
      colors.push_back(color);
    }
    // Front faces wind clockwise seen from outside: cross(b - a, c - a) along the normal.
    const bool flip = Vector3::Dot(Vector3::Cross(p[1] - p[0], p[2] - p[0]), normal) < 0.0f;
    const int order[6] = {0, 1, 2, 0, 2, 3};
    const int flipped[6] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 6; ++i) triangles.push_back(base + (flip ? flipped[i] : order[i]));
  }
};

class CityBuilder {
 public:
  explicit CityBuilder(CityContent& city) : city_(city) {}

  // Surfaces the street lamps shine on come in tiles of kCityTileSize, so
  // no tile is within reach of more lamps than a lit draw takes; the rest
  // (the island's ground and the courtyards, plots, walls, roofs, trees,
  // lamp posts, rails) in tiles four times as wide.
  CityBatch& Batch(CityContent::Surface surface, Vector3 where) {
    const bool lampLit = surface == CityContent::Asphalt || surface == CityContent::Marking ||
                         surface == CityContent::Paving || surface == CityContent::Grass;
    const float size = lampLit ? kCityTileSize : kCityTileSize * 4.0f;
    const int tx = static_cast<int>(std::floor(where.x / size));
    const int tz = static_cast<int>(std::floor(where.z / size));
    return batches_[{static_cast<int>(surface), tx, tz}];
  }

  // A flat rectangle on the ground at height y, centre c, extent (sx, sz)
  // before turning by `yaw` degrees; texture in tiles of uvTile metres
  // (world aligned when yaw is 0).
  void Flat(CityContent::Surface surface, Vector3 c, float sx, float sz, float yaw, float uvTile,
            Color color = Color(1, 1, 1)) {
    const platform::Quaternion q = platform::Quaternion::Euler(0.0f, yaw, 0.0f);
    const float hx = sx * 0.5f, hz = sz * 0.5f;
    const Vector3 local[4] = {{-hx, 0, -hz}, {-hx, 0, hz}, {hx, 0, hz}, {hx, 0, -hz}};
    Vector3 p[4];
    Vector2 t[4];
    for (int i = 0; i < 4; ++i) {
      p[i] = c + q * local[i];
      const Vector3 uvBase = yaw == 0.0f ? p[i] : local[i];
      t[i] = Vector2(uvBase.x / uvTile, uvBase.z / uvTile);
    }
    Batch(surface, c).Quad(p, Vector3::up(), t, color);
  }

  // A box standing on y = c.y - size.y / 2: its four sides in `sides`, its
  // top in `top` (no bottom); textures in tiles of uvTile metres, the sides
  // measured along the wall and up from the box's foot.
  void Box(CityContent::Surface sides, CityContent::Surface top, Vector3 c, Vector3 size, float yaw, float uvTile,
           Color color = Color(1, 1, 1), float sideUvX = 0.0f, float sideUvY = 0.0f) {
    const platform::Quaternion q = platform::Quaternion::Euler(0.0f, yaw, 0.0f);
    const Vector3 h = size * 0.5f;
    const float ux = sideUvX > 0.0f ? sideUvX : uvTile, uy = sideUvY > 0.0f ? sideUvY : uvTile;
    auto corner = [&](float x, float y, float z) { return c + q * Vector3(x * h.x, y * h.y, z * h.z); };
    // Sides: +z, -z, +x, -x.
    struct Side {
      Vector3 n;
      float ax, az;  // the side's running direction in local x/z
      float length;
    };
    const Side faces[4] = {{{0, 0, 1}, -1, 0, size.x}, {{0, 0, -1}, 1, 0, size.x}, {{1, 0, 0}, 0, 1, size.z},
                           {{-1, 0, 0}, 0, -1, size.z}};
    for (const Side& f : faces) {
      const float ox = f.n.x != 0.0f ? f.n.x : -f.ax, oz = f.n.z != 0.0f ? f.n.z : -f.az;
      const float ex = f.n.x != 0.0f ? f.n.x : f.ax, ez = f.n.z != 0.0f ? f.n.z : f.az;
      const Vector3 p[4] = {corner(ox, -1, oz), corner(ox, 1, oz), corner(ex, 1, ez), corner(ex, -1, ez)};
      const Vector2 t[4] = {{0, 0}, {0, size.y / uy}, {f.length / ux, size.y / uy}, {f.length / ux, 0}};
      Batch(sides, c).Quad(p, q * f.n, t, color);
    }
    const Vector3 p[4] = {corner(-1, 1, -1), corner(-1, 1, 1), corner(1, 1, 1), corner(1, 1, -1)};
    Vector2 t[4];
    for (int i = 0; i < 4; ++i) t[i] = Vector2(p[i].x / uvTile, p[i].z / uvTile);
    Batch(top, c).Quad(p, Vector3::up(), t, color);
  }

  // A wall quad facing `normal` (horizontal), centre c, width w and height hgt.
  void Panel(CityContent::Surface surface, Vector3 c, Vector3 normal, float w, float hgt, Vector3 tileAnchor) {
    const Vector3 along(normal.z, 0.0f, -normal.x);
    const Vector3 a = c - along * (w * 0.5f), b = c + along * (w * 0.5f);
    const Vector3 up(0.0f, hgt * 0.5f, 0.0f);
    const Vector3 p[4] = {a - up, a + up, b + up, b - up};
    const Vector2 t[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    Batch(surface, tileAnchor).Quad(p, normal, t, Color(1, 1, 1));
  }

  // A mesh (a sphere for a tree's crown) scaled and moved into the batch.
  void Shape(CityContent::Surface surface, const platform::Mesh& mesh, Vector3 c, Vector3 scale, float uvTile) {
    CityBatch& batch = Batch(surface, c);
    const int base = static_cast<int>(batch.vertices.size());
    const auto& v = mesh.vertices();
    const auto& n = mesh.normals();
    for (std::size_t i = 0; i < v.size(); ++i) {
      const Vector3 p = c + Vector3::Scale(v[i], scale);
      batch.vertices.push_back(p);
      batch.normals.push_back(n[i]);
      batch.uv.push_back(Vector2((p.x + p.y) / uvTile, (p.z + p.y) / uvTile));
      batch.colors.push_back(Color(1, 1, 1));
    }
    for (int index : mesh.triangles()) batch.triangles.push_back(base + index);
  }

  void Collider(Vector3 c, Vector3 size) { city_.boxes.push_back({c, size}); }

  void Finish() {
    for (auto& [key, batch] : batches_) {
      if (batch.triangles.empty()) continue;
      auto mesh = std::make_unique<platform::Mesh>("Lindmoor tile");
      mesh->SetVertices(std::move(batch.vertices));
      mesh->SetNormals(std::move(batch.normals));
      mesh->SetUV(std::move(batch.uv));
      mesh->SetColors(std::move(batch.colors));
      mesh->SetTriangles(std::move(batch.triangles));
      // Setting the vertices leaves the bounds empty at the origin; the
      // renderer picks each tile's lamps (and culls it) by its bounds.
      mesh->RecalculateBounds();
      city_.tiles.push_back({static_cast<CityContent::Surface>(std::get<0>(key)), std::move(mesh)});
    }
    batches_.clear();
  }

 private:
  CityContent& city_;
  std::map<std::tuple<int, int, int>, CityBatch> batches_;
};

constexpr float kCityHalfRoad = LindmoorCity::kCarriageway * 0.5f;
constexpr float kCityJunctionHalf = kCityHalfRoad + LindmoorCity::kSidewalk;

// Pieces [a, b] of [from, to] cut at the tile lines, with the junction
// zones (|s - j| < gap) left out when gap > 0.
std::vector<std::pair<float, float>> CityPieces(float from, float to, const std::vector<float>& junctions, float gap) {
  std::vector<float> cuts{from, to};
  for (float s = std::ceil(from / kCityTileSize) * kCityTileSize; s < to; s += kCityTileSize) cuts.push_back(s);
  for (float j : junctions) {
    if (gap <= 0.0f) break;
    cuts.push_back(j - gap);
    cuts.push_back(j + gap);
  }
  std::sort(cuts.begin(), cuts.end());
  std::vector<std::pair<float, float>> pieces;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const float a = std::max(cuts[i], from), b = std::min(cuts[i + 1], to);
    if (b - a < 0.05f) continue;
    const float mid = (a + b) * 0.5f;
    bool inJunction = false;
    for (float j : junctions) inJunction = inJunction || (gap > 0.0f && std::fabs(mid - j) < gap);
    if (!inJunction) pieces.push_back({a, b});
  }
  return pieces;
}

void AddCityStreets(CityBuilder& b, const LindmoorCity& layout) {
  for (const auto& street : layout.streets) {
    const bool alongX = street.alongX();
    const float from = alongX ? std::min(street.from.x, street.to.x) : std::min(street.from.z, street.to.z);
    const float to = alongX ? std::max(street.from.x, street.to.x) : std::max(street.from.z, street.to.z);
    const float line = alongX ? street.from.z : street.from.x;
    auto at = [&](float s, float offset, float y) {
      return alongX ? Vector3(s, y, line + offset) : Vector3(line + offset, y, s);
    };
    auto size = [&](float length, float width) { return alongX ? Vector2(length, width) : Vector2(width, length); };
    std::vector<float> crossings;  // junctions on this street, by position along it
    for (const Vector3& j : layout.junctions)
      if ((alongX ? j.z : j.x) == line && (alongX ? j.x : j.z) >= from && (alongX ? j.x : j.z) <= to)
        crossings.push_back(alongX ? j.x : j.z);

    for (auto [a, c] : CityPieces(from, to, {}, 0.0f)) {
      const Vector2 s = size(c - a, LindmoorCity::kCarriageway);
      b.Flat(CityContent::Asphalt, at((a + c) * 0.5f, 0.0f, 0.02f), s.x, s.y, 0.0f, 6.0f);
    }
    // Edge lines, and the dashed centre line outside the junctions.
    for (auto [a, c] : CityPieces(from, to, crossings, kCityJunctionHalf)) {
      for (int side = -1; side <= 1; side += 2) {
        const Vector2 s = size(c - a, 0.12f);
        b.Flat(CityContent::Marking, at((a + c) * 0.5f, side * (kCityHalfRoad - 0.3f), 0.03f), s.x, s.y, 0.0f, 2.0f);
      }
      for (float d = a + 1.0f; d + 3.0f < c; d += 9.0f) {
        const Vector2 s = size(3.0f, 0.15f);
        b.Flat(CityContent::Marking, at(d + 1.5f, 0.0f, 0.03f), s.x, s.y, 0.0f, 2.0f);
      }
    }
    // Zebra crossings on each arm of each junction.
    for (float j : crossings)
      for (int arm = -1; arm <= 1; arm += 2)
        for (float w = -kCityHalfRoad + 0.5f; w < kCityHalfRoad - 0.4f; w += 1.0f) {
          const Vector2 s = size(3.0f, 0.5f);
          b.Flat(CityContent::Marking, at(j + arm * (kCityJunctionHalf + 1.5f), w + 0.25f, 0.03f), s.x, s.y, 0.0f, 2.0f);
        }
    if (!street.sidewalks) continue;
    // Sidewalks (paving on top and down the curb along their sides) and grass verges.
    for (auto [a, c] : CityPieces(from, to, crossings, kCityJunctionHalf)) {
      for (int side = -1; side <= 1; side += 2) {
        const float offset = side * (kCityHalfRoad + LindmoorCity::kSidewalk * 0.5f);
        const Vector2 s = size(c - a, LindmoorCity::kSidewalk);
        const Vector3 centre = at((a + c) * 0.5f, offset, LindmoorCity::kCurbHeight * 0.5f);
        const Vector3 box(s.x, LindmoorCity::kCurbHeight, s.y);
        b.Box(CityContent::Paving, CityContent::Paving, centre, box, 0.0f, 2.0f);
        b.Collider(centre, box);
        const Vector2 v = size(c - a, LindmoorCity::kVerge);
        b.Flat(CityContent::Grass, at((a + c) * 0.5f, side * (kCityJunctionHalf + LindmoorCity::kVerge * 0.5f), 0.01f),
               v.x, v.y, 0.0f, 4.0f);
      }
    }
  }
  // Corner squares of sidewalk at every junction.
  for (const Vector3& j : layout.junctions)
    for (int sx = -1; sx <= 1; sx += 2)
      for (int sz = -1; sz <= 1; sz += 2) {
        const float o = kCityHalfRoad + LindmoorCity::kSidewalk * 0.5f;
        const Vector3 centre(j.x + sx * o, LindmoorCity::kCurbHeight * 0.5f, j.z + sz * o);
        const Vector3 box(LindmoorCity::kSidewalk, LindmoorCity::kCurbHeight, LindmoorCity::kSidewalk);
        b.Box(CityContent::Paving, CityContent::Paving, centre, box, 0.0f, 2.0f);
        b.Collider(centre, box);
      }
}

void AddCityBuildings(CityBuilder& b, const LindmoorCity& layout) {
  static const Color kPalettes[LindmoorCity::kPaletteCount] = {
      Color(0.92f, 0.86f, 0.74f), Color(0.78f, 0.52f, 0.42f), Color(0.70f, 0.74f, 0.78f), Color(0.88f, 0.78f, 0.56f),
      Color(0.62f, 0.66f, 0.58f)};
  constexpr float kFloor = 3.5f, kBay = 4.0f;
  std::uint32_t window = 0;
  for (const auto& building : layout.buildings) {
    const Vector3 c = building.center + Vector3(0.0f, building.size.y * 0.5f, 0.0f);
    b.Box(CityContent::Facade, CityContent::Roof, c, building.size, 0.0f, 4.0f, kPalettes[building.palette], kBay,
          kFloor);
    b.Collider(c, building.size);
    // Windows and a door on each side, in bays of 4 m and floors of 3.5 m.
    const Vector3 normals[4] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
    for (const Vector3& n : normals) {
      const float width = n.x != 0.0f ? building.size.z : building.size.x;
      const float depth = n.x != 0.0f ? building.size.x : building.size.z;
      const Vector3 along(n.z, 0.0f, -n.x);
      const Vector3 face = building.center + n * (depth * 0.5f + 0.05f);
      const int bays = static_cast<int>(width / kBay);
      const int floors = static_cast<int>(building.size.y / kFloor);
      for (int f = 0; f < floors; ++f)
        for (int k = 0; k < bays; ++k) {
          const float s = (static_cast<float>(k) + 0.5f - static_cast<float>(bays) * 0.5f) * kBay;
          const Vector3 base = face + along * s;
          if (f == 0 && k == bays / 2) {
            b.Panel(CityContent::Door, base + Vector3(0.0f, 1.15f, 0.0f), n, 1.6f, 2.3f, building.center);
            continue;
          }
          const bool lit = CityNoise(static_cast<int>(++window), 7, 123) < 0.4f;
          b.Panel(lit ? CityContent::WindowLit : CityContent::WindowDark,
                  base + Vector3(0.0f, static_cast<float>(f) * kFloor + 1.9f, 0.0f), n, 1.6f, 1.7f, building.center);
        }
    }
  }
}

void AddCityGreenery(CityBuilder& b, const LindmoorCity& layout, const platform::Mesh& sphere) {
  for (const auto& tree : layout.trees) {
    const float trunk = tree.height * 0.45f;
    b.Box(CityContent::Bark, CityContent::Bark, tree.position + Vector3(0.0f, trunk * 0.5f, 0.0f), {0.3f, trunk, 0.3f},
          0.0f, 1.0f);
    const float crown = tree.height * 0.32f;
    b.Shape(CityContent::Leaves, sphere, tree.position + Vector3(0.0f, trunk + crown * 0.8f, 0.0f),
            {crown * 2.0f, crown * 2.2f, crown * 2.0f}, 3.0f);
  }
  // Block courtyards: grass over the whole block inside its verges.
  for (std::size_t i = 0; i + 1 < layout.gridLines.size(); ++i)
    for (std::size_t k = 0; k + 1 < layout.gridLines.size(); ++k) {
      const float inset = kCityJunctionHalf + LindmoorCity::kVerge;
      const float x0 = layout.gridLines[i] + inset, x1 = layout.gridLines[i + 1] - inset;
      const float z0 = layout.gridLines[k] + inset, z1 = layout.gridLines[k + 1] - inset;
      for (float x = x0; x < x1; x += kCityTileSize)
        for (float z = z0; z < z1; z += kCityTileSize) {
          const float ex = std::min(x + kCityTileSize, x1), ez = std::min(z + kCityTileSize, z1);
          b.Flat(CityContent::Ground, {(x + ex) * 0.5f, 0.01f, (z + ez) * 0.5f}, ex - x, ez - z, 0.0f, 4.0f);
        }
    }
}

void AddCityLamps(CityBuilder& b, const LindmoorCity& layout) {
  for (const auto& lamp : layout.lamps) {
    const Vector3 pole = lamp.foot + Vector3(0.0f, LindmoorCity::kCurbHeight, 0.0f);
    const float height = LindmoorCity::kLampHeight + 0.2f - LindmoorCity::kCurbHeight;
    b.Box(CityContent::Metal, CityContent::Metal, pole + Vector3(0.0f, height * 0.5f, 0.0f), {0.18f, height, 0.18f},
          0.0f, 1.0f);
    const Vector3 head(lamp.head.x, LindmoorCity::kLampHeight + 0.25f, lamp.head.z);
    const Vector3 arm = (pole + head) * 0.5f;
    const Vector3 armSize(std::fabs(head.x - pole.x) + 0.12f, 0.1f, std::fabs(head.z - pole.z) + 0.12f);
    b.Box(CityContent::Metal, CityContent::Metal, Vector3(arm.x, head.y + 0.05f, arm.z), armSize, 0.0f, 1.0f);
    b.Box(CityContent::LampHead, CityContent::Metal, Vector3(head.x, LindmoorCity::kLampHeight + 0.1f, head.z),
          {0.7f, 0.2f, 0.7f}, 0.0f, 1.0f);
  }
}

// The runway: its textured surface, the centre line, the threshold stripes
// and the runway numbers at both ends (the heading in tens of degrees, read
// when rolling in from that end). The layout's runway runs along x.
void AddCityRunway(CityBuilder& b, const LindmoorCity& layout) {
  for (float s = 0.0f; s < layout.runwaySize.y; s += kCityTileSize) {
    const float length = std::min(kCityTileSize, layout.runwaySize.y - s);
    b.Flat(CityContent::Asphalt, layout.runwayStart + Vector3(s + length * 0.5f, 0.02f, 0.0f), length,
           layout.runwaySize.x, 0.0f, 6.0f, Color(0.8f, 0.8f, 0.82f));
  }
  for (float s = 30.0f; s + 12.0f < layout.runwaySize.y - 20.0f; s += 24.0f)
    b.Flat(CityContent::Marking, layout.runwayStart + Vector3(s + 6.0f, 0.03f, 0.0f), 12.0f, 0.6f, 0.0f, 2.0f);
  for (int k = -5; k <= 5; ++k) {
    if (k == 0) continue;
    for (float end : {6.0f, layout.runwaySize.y - 6.0f})
      b.Flat(CityContent::Marking, layout.runwayStart + Vector3(end, 0.03f, static_cast<float>(k) * 2.5f), 10.0f, 1.2f,
             0.0f, 2.0f);
  }
  // Seven-segment numbers: segments a..g of a digit 3 m wide and 6 m tall.
  struct CitySegment {
    float u0, v0, u1, v1;  // m, across (to the reader's right) and along (ahead)
  };
  constexpr float kW = 3.0f, kH = 6.0f, kS = 0.6f;
  const CitySegment segments[7] = {{0, kH - kS, kW, kH},      {kW - kS, kH / 2, kW, kH}, {kW - kS, 0, kW, kH / 2},
                                   {0, 0, kW, kS},            {0, 0, kS, kH / 2},        {0, kH / 2, kS, kH},
                                   {0, kH / 2 - kS / 2, kW, kH / 2 + kS / 2}};
  const std::uint8_t digitSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  const int heading = static_cast<int>(std::lround(layout.runwayHeading / 10.0f)) % 36;
  for (int end = 0; end < 2; ++end) {
    const int number = end == 0 ? (heading == 0 ? 36 : heading) : ((heading + 18) % 36 == 0 ? 36 : (heading + 18) % 36);
    const float sign = end == 0 ? 1.0f : -1.0f;  // the reader faces +x from the start, -x from the far end
    const Vector3 origin = layout.runwayStart + Vector3(end == 0 ? 14.0f : layout.runwaySize.y - 14.0f, 0.035f, 0.0f);
    const int digits[2] = {number / 10, number % 10};
    for (int d = 0; d < 2; ++d) {
      const float left = d == 0 ? -kW - 0.8f : 0.8f;  // across, from the centre line
      for (int k = 0; k < 7; ++k) {
        if (((digitSegments[digits[d]] >> k) & 1) == 0) continue;
        const CitySegment& g = segments[k];
        const float across = left + (g.u0 + g.u1) * 0.5f, along = (g.v0 + g.v1) * 0.5f;
        // Ahead is +x * sign; the reader's right is -z * sign.
        const Vector3 c = origin + Vector3(along * sign, 0.0f, -across * sign);
        b.Flat(CityContent::Marking, c, g.v1 - g.v0, g.u1 - g.u0, 0.0f, 2.0f);
      }
    }
  }
}

void AddCityAreas(CityBuilder& b, const LindmoorCity& layout) {
  // The railway loop: ballast and two rails, drawn in short straight pieces;
  // the avenue crosses it on the level.
  const float r = layout.railRadius, half = layout.railHalfStraight;
  std::vector<std::pair<Vector3, float>> pieces;  // centre, yaw
  for (float z = -half; z < half; z += 4.0f) {
    pieces.push_back({layout.railCenter + Vector3(-r, 0.0f, z + 2.0f), 0.0f});
    pieces.push_back({layout.railCenter + Vector3(r, 0.0f, z + 2.0f), 0.0f});
  }
  for (int end = -1; end <= 1; end += 2)
    for (int k = 0; k < 80; ++k) {
      const float a = (static_cast<float>(k) + 0.5f) / 80.0f * 3.14159265f;
      const Vector3 p(-std::cos(a) * r, 0.0f, end * (half + std::sin(a) * r));
      pieces.push_back({layout.railCenter + p, end * (90.0f - a * 57.29578f) + 90.0f});
    }
  const float step = 3.14159265f * r / 80.0f + 0.05f;
  for (const auto& [c, yaw] : pieces) {
    const float length = yaw == 0.0f ? 4.0f : step;
    b.Box(CityContent::Ballast, CityContent::Ballast, c + Vector3(0.0f, 0.015f, 0.0f), {3.2f, 0.03f, length}, yaw, 2.0f);
    // Sleepers under the rails, about every 0.7 m.
    for (float s = -length * 0.5f + 0.35f; s < length * 0.5f; s += 0.7f)
      b.Box(CityContent::Bark, CityContent::Bark, c + platform::Quaternion::Euler(0.0f, yaw, 0.0f) * Vector3(0.0f, 0.035f, s),
            {2.4f, 0.04f, 0.22f}, yaw, 1.0f);
    for (int side = -1; side <= 1; side += 2) {
      const platform::Quaternion q = platform::Quaternion::Euler(0.0f, yaw, 0.0f);
      b.Box(CityContent::Rail, CityContent::Rail, c + q * Vector3(side * 0.72f, 0.05f, 0.0f), {0.08f, 0.06f, length},
            yaw, 1.0f);
    }
  }
  // The tunnel hill: two flanks and a roof over the bore, grass on top.
  const Vector3 hc = layout.tunnelCenter, bore = layout.tunnelBore, hill = layout.hillSize;
  const float flank = (hill.x - bore.x) * 0.5f;
  for (int side = -1; side <= 1; side += 2) {
    const Vector3 c(hc.x + side * (bore.x * 0.5f + flank * 0.5f), hill.y * 0.5f, hc.z);
    b.Box(CityContent::Rock, CityContent::Grass, c, {flank, hill.y, hill.z}, 0.0f, 6.0f);
    b.Collider(c, {flank, hill.y, hill.z});
  }
  const Vector3 roof(hc.x, bore.y + (hill.y - bore.y) * 0.5f, hc.z);
  b.Box(CityContent::Rock, CityContent::Grass, roof, {bore.x, hill.y - bore.y, hill.z}, 0.0f, 6.0f);
  b.Collider(roof, {bore.x, hill.y - bore.y, hill.z});
  AddCityRunway(b, layout);
  // Each reserved area: a flat plot of paving with a painted border.
  for (const auto& area : layout.areas) {
    const Vector3 c = area.plotCenter;
    const float sx = area.plotSize.x, sz = area.plotSize.y;
    for (float x = -sx * 0.5f; x < sx * 0.5f; x += kCityTileSize)
      for (float z = -sz * 0.5f; z < sz * 0.5f; z += kCityTileSize) {
        const float ex = std::min(x + kCityTileSize, sx * 0.5f), ez = std::min(z + kCityTileSize, sz * 0.5f);
        b.Flat(CityContent::PlotPaving, c + Vector3((x + ex) * 0.5f, 0.015f, (z + ez) * 0.5f), ex - x, ez - z, 0.0f,
               2.0f);
      }
    b.Flat(CityContent::Marking, c + Vector3(0.0f, 0.025f, sz * 0.5f - 0.25f), sx, 0.5f, 0.0f, 2.0f);
    b.Flat(CityContent::Marking, c + Vector3(0.0f, 0.025f, -sz * 0.5f + 0.25f), sx, 0.5f, 0.0f, 2.0f);
    b.Flat(CityContent::Marking, c + Vector3(sx * 0.5f - 0.25f, 0.025f, 0.0f), 0.5f, sz, 0.0f, 2.0f);
    b.Flat(CityContent::Marking, c + Vector3(-sx * 0.5f + 0.25f, 0.025f, 0.0f), 0.5f, sz, 0.0f, 2.0f);
    // A yard with several slots has a painted bay around each.
    if (area.arrivals.size() > 2)
      for (const Vector3& slot : area.arrivals)
        for (int side = -1; side <= 1; side += 2)
          b.Flat(CityContent::Marking, Vector3(slot.x + side * 1.7f, 0.025f, slot.z), 0.2f, 6.0f, 0.0f, 2.0f);
  }
}

void AddCityIsland(CityBuilder& b) {
  const float sx = LindmoorCity::kMaxX - LindmoorCity::kMinX, sz = LindmoorCity::kMaxZ - LindmoorCity::kMinZ;
  const Vector3 mid((LindmoorCity::kMinX + LindmoorCity::kMaxX) * 0.5f, 0.0f, (LindmoorCity::kMinZ + LindmoorCity::kMaxZ) * 0.5f);
  // Grass over the island in large tiles (the roads and plots lie over it).
  constexpr float kGroundTile = 100.0f;
  for (float x = LindmoorCity::kMinX; x < LindmoorCity::kMaxX; x += kGroundTile)
    for (float z = LindmoorCity::kMinZ; z < LindmoorCity::kMaxZ; z += kGroundTile) {
      const float ex = std::min(x + kGroundTile, LindmoorCity::kMaxX), ez = std::min(z + kGroundTile, LindmoorCity::kMaxZ);
      b.Flat(CityContent::Ground, {(x + ex) * 0.5f, 0.0f, (z + ez) * 0.5f}, ex - x, ez - z, 0.0f, 4.0f);
    }
  // The cliffs down to the sea, and the island's collider: a slab whose top is the ground.
  const float depth = -LindmoorCity::kSeaLevel + 2.0f;
  const Vector3 faces[4] = {{mid.x, 0, LindmoorCity::kMaxZ}, {mid.x, 0, LindmoorCity::kMinZ}, {LindmoorCity::kMaxX, 0, mid.z},
                            {LindmoorCity::kMinX, 0, mid.z}};
  const Vector3 normals[4] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
  for (int i = 0; i < 4; ++i) {
    const float width = normals[i].x != 0.0f ? sz : sx;
    const Vector3 along(normals[i].z, 0.0f, -normals[i].x);
    const Vector3 a = faces[i] - along * (width * 0.5f), c = faces[i] + along * (width * 0.5f);
    const Vector3 p[4] = {a - Vector3(0, depth, 0), a, c, c - Vector3(0, depth, 0)};
    const Vector2 t[4] = {{0, 0}, {0, depth / 8.0f}, {width / 8.0f, depth / 8.0f}, {width / 8.0f, 0}};
    b.Batch(CityContent::Rock, faces[i]).Quad(p, normals[i], t, Color(1, 1, 1));
  }
  b.Collider(mid - Vector3(0.0f, 10.0f, 0.0f), {sx, 20.0f, sz});
  // The sea, far past the camera's reach.
  b.Flat(CityContent::Water, {mid.x, LindmoorCity::kSeaLevel, mid.z}, 6000.0f, 6000.0f, 0.0f, 12.0f);
}

CityContent& CityContentOf(DemoContent& content) {
  if (content.city != nullptr) return *content.city;
  content.city = std::make_shared<CityContent>();
  CityContent& city = *content.city;
  MakeCityMaterials(content, city);
  const LindmoorCity& layout = LindmoorCity::Default();
  CityBuilder builder(city);
  AddCityIsland(builder);
  AddCityStreets(builder, layout);
  AddCityBuildings(builder, layout);
  const std::unique_ptr<platform::Mesh> sphere = platform::ProceduralMesh::Sphere(0.5f, 10, 7);
  AddCityGreenery(builder, layout, *sphere);
  AddCityLamps(builder, layout);
  AddCityAreas(builder, layout);
  builder.Finish();
  city.textures.push_back(PaintCityMap(layout));
  city.mapPicture = city.textures.back().get();
  return city;
}

// The Airfield scene's ground: grass far past the circuit's low legs, the
// city's runway, a hangar beside it and an apron in front of the hangar.
CityContent& AirfieldContentOf(DemoContent& content) {
  if (content.airfield != nullptr) return *content.airfield;
  content.airfield = std::make_shared<CityContent>();
  CityContent& field = *content.airfield;
  MakeCityMaterials(content, field);
  const LindmoorCity& layout = LindmoorCity::Default();
  CityBuilder b(field);
  constexpr float kFieldHalf = 1600.0f, kGroundTile = 100.0f;
  const Vector3 mid = layout.runwayStart + Vector3(layout.runwaySize.y * 0.5f, 0.0f, 0.0f);
  for (float x = -kFieldHalf; x < kFieldHalf; x += kGroundTile)
    for (float z = -kFieldHalf; z < kFieldHalf; z += kGroundTile)
      b.Flat(CityContent::Grass, mid + Vector3(x + kGroundTile * 0.5f, 0.0f, z + kGroundTile * 0.5f), kGroundTile,
             kGroundTile, 0.0f, 4.0f);
  b.Collider(mid - Vector3(0.0f, 10.0f, 0.0f), {2.0f * kFieldHalf, 20.0f, 2.0f * kFieldHalf});
  AddCityRunway(b, layout);
  // The hangar on the runway's left, clear of the taxi route on its right.
  const Vector3 hangar = layout.runwayStart + Vector3(90.0f, 4.5f, 48.0f);
  b.Box(CityContent::Metal, CityContent::Roof, hangar, {26.0f, 9.0f, 20.0f}, 0.0f, 4.0f);
  b.Collider(hangar, {26.0f, 9.0f, 20.0f});
  b.Flat(CityContent::Paving, layout.runwayStart + Vector3(90.0f, 0.015f, 28.0f), 30.0f, 20.0f, 0.0f, 2.0f);
  b.Finish();
  return field;
}

// The merged tiles and static colliders of `content` under two roots.
void AddCityTiles(const CityContent& content, const char* name) {
  platform::GameObject* root = platform::GameObject::Create(name);
  for (const CityContent::Tile& tile : content.tiles) {
    auto* go = platform::GameObject::Create("Tile", &root->transform());
    go->AddComponent<platform::MeshFilter>()->SetSharedMesh(tile.mesh.get());
    auto* renderer = go->AddComponent<platform::MeshRenderer>();
    renderer->SetSharedMaterial(content.materials[tile.surface]);
    // Flat surfaces and the sidewalks (0.15 m high) cast no shadow worth a draw.
    const bool flat = tile.surface == CityContent::Asphalt || tile.surface == CityContent::Marking ||
                      tile.surface == CityContent::Grass || tile.surface == CityContent::Ground ||
                      tile.surface == CityContent::Water || tile.surface == CityContent::PlotPaving ||
                      tile.surface == CityContent::Ballast || tile.surface == CityContent::Paving;
    if (flat || tile.surface == CityContent::WindowDark || tile.surface == CityContent::WindowLit ||
        tile.surface == CityContent::Door)
      renderer->shadowCastingMode = platform::ShadowCastingMode::Off;
  }
  platform::GameObject* colliders = platform::GameObject::Create(std::string(name) + " colliders");
  for (const auto& [centre, size] : content.boxes) {
    auto* go = platform::GameObject::Create("Collider", &colliders->transform());
    go->transform().SetPosition(centre);
    go->AddComponent<platform::BoxCollider>()->SetSize(size);
  }
}

// When the night scene starts: the sun becomes a dim, cold moon without a
// shadow and the cameras clear to the night sky; then the player car's low
// beams go on in the first frame that has a player car with a lamp set.
class CityNightBeams : public platform::Behaviour {
  PLATFORM_TYPE(CityNightBeams, platform::Behaviour, "Demo.CityNightBeams", 10)

 public:
  CityNightBeams() = default;
  CityNightBeams(const CityNightBeams&) = default;

 protected:
  void Start() override {
    if (platform::GameObject* sun = platform::GameObject::Find("Sun")) {
      sun->SetName("Moon");
      sun->transform().SetRotation(platform::Quaternion::Euler(28.0f, -35.0f, 0.0f));
      if (auto* moon = sun->GetComponent<platform::Light>()) {
        moon->SetColor(Color(0.55f, 0.62f, 0.85f));
        moon->SetIntensity(0.2f);
        moon->SetShadows(platform::LightShadows::None);  // too faint to show one; the frame skips its shadow map
      }
    }
    for (platform::Camera* camera : platform::Camera::allCameras()) camera->SetBackgroundColor(kCityNightSky);
  }
  void Update() override {
    if (done_) return;
    auto* manager = platform::FindObjectOfType<QuorvaneGames::VEXA_SceneManager>();
    QuorvaneGames::VEXA_CarController* car = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
    QuorvaneGames::VEXA_Lights* lights = car != nullptr ? car->Lights().get() : nullptr;
    if (lights == nullptr) return;
    lights->lowBeamHeadlights = true;
    done_ = true;
  }

 private:
  bool done_ = false;
};

// One line each time the player's car changes after the first: which car
// now drives, where and how fast, and which one it replaced.
class CitySpawnLog : public platform::Behaviour {
  PLATFORM_TYPE(CitySpawnLog, platform::Behaviour, "Demo.CitySpawnLog", 10)

 public:
  CitySpawnLog() = default;
  CitySpawnLog(const CitySpawnLog&) = default;

 protected:
  void LateUpdate() override {
    auto* manager = QuorvaneGames::VEXA_SceneManager::Existing();
    QuorvaneGames::VEXA_CarController* car = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
    if (car == nullptr || car == last_.get()) return;
    if (!lastName_.empty()) {
      const Vector3 p = car->transform().position();
      const platform::Rigidbody* body = car->Rigid().get();
      const float kmh = body != nullptr ? body->velocity().magnitude() * 3.6f : 0.0f;
      char text[160];
      std::snprintf(text, sizeof text, "' at (%.2f, %.2f, %.2f), %.1f km/h, in place of '", static_cast<double>(p.x),
                    static_cast<double>(p.y), static_cast<double>(p.z), static_cast<double>(kmh));
      platform::Debug::Log("City: spawned '" + car->gameObject().name() + text + lastName_ + "'.", car);
    }
    last_ = platform::Ref<QuorvaneGames::VEXA_CarController>(car);
    lastName_ = car->gameObject().name();
  }

 private:
  platform::Ref<QuorvaneGames::VEXA_CarController> last_;
  std::string lastName_;
};

// The heads-up canvas's spawn panel drives the spawner: its dropdown (the
// one shown, for several cars or for one) selects, its Spawn button spawns.
void WireCitySpawnPanel(QuorvaneGames::VEXA_Demo& spawner) {
  auto* ui = platform::FindObjectOfType<QuorvaneGames::VEXA_UIManager>(true);
  if (ui == nullptr) return;
  ui->LoadSpawnLists();  // the heads-up display keeps them hidden until a scene has a spawner
  for (platform::GameObject* panel : {ui->spawnVehicles.get(), ui->spawnPrototypeVehicles.get()})
    if (auto* dropdown = panel != nullptr ? panel->GetComponentInChildren<platform::Dropdown>(true) : nullptr)
      dropdown->onValueChanged.Subscribe(&spawner, &QuorvaneGames::VEXA_Demo::SelectVehicle);
  if (platform::GameObject* button = ui->spawnButton.get())
    if (auto* click = button->GetComponent<platform::Button>())
      click->onClick.Subscribe(&spawner, &QuorvaneGames::VEXA_Demo::Spawn);
}

}  // namespace

void RegisterCityCars(DemoContent& content) {
  for (const QuorvaneGames::VEXA_DemoRegistryCar& car : QuorvaneGames::VEXA_DemoRegistryCars())
    RegisterDressedCar(content, car.name, QuorvaneGames::VEXA_DemoRegistryCarOptions(car, DriveCarOptions()), car.paint,
                       [&car](platform::GameObject& root) { QuorvaneGames::VEXA_DemoRegistryCarTune(car, root); });
}

bool SetCityStartArea(int number) {
  if (LindmoorCity::Default().Area(number) == nullptr) return false;
  g_cityStartArea = number;
  return true;
}

int CityStartArea() { return g_cityStartArea; }

void BuildCityScene(DemoContent& content, bool night) {
  CityContent& city = CityContentOf(content);
  const LindmoorCity& layout = LindmoorCity::Default();
  AddSkyAndSun(night ? kCityNightSky : kCitySky);
  platform::RenderSettings::SetFogDensity(night ? 0.004f : 0.0025f);
  if (night) platform::RenderSettings::SetAmbientLight(Color(0.04f, 0.045f, 0.06f));
  // The shared materials are reused by both scenes: the windows and lamp heads glow only at night.
  for (CityContent::Surface glowing : {CityContent::WindowLit, CityContent::LampHead}) {
    platform::Material* m = city.materials[glowing];
    if (night) {
      m->EnableKeyword("_EMISSION");
      m->SetColor("_EmissionColor", glowing == CityContent::WindowLit ? kCityWindowGlow : kCityLampGlow);
    } else {
      m->DisableKeyword("_EMISSION");
      m->SetColor("_EmissionColor", Color(0, 0, 0));
    }
  }

  AddCityTiles(city, "Lindmoor");
  platform::GameObject* lamps = platform::GameObject::Create("Street lamps");
  for (const auto& lamp : layout.lamps) {
    auto* go = platform::GameObject::Create("Street lamp", &lamps->transform());
    go->transform().SetPositionAndRotation(Vector3(lamp.head.x, LindmoorCity::kLampHeight, lamp.head.z),
                                           platform::Quaternion::Euler(90.0f, 0.0f, 0.0f));
    auto* light = go->AddComponent<platform::Light>();
    light->SetType(platform::LightType::Spot);
    light->SetColor(kCityLampGlow);
    light->SetIntensity(4.0f);
    light->SetRange(LindmoorCity::kLampRange);
    light->SetSpotAngle(120.0f);
    light->SetEnabled(night);
  }

  AddCityAircraft();
  AddCityTestAreas(content, night,
                   {city.materials[CityContent::Metal], city.materials[CityContent::Paving],
                    city.materials[CityContent::Asphalt], city.materials[CityContent::Marking],
                    city.materials[CityContent::LampHead]});
  RegisterCityCars(content);
  const QuorvaneGames::LindmoorCityArea* area = layout.Area(g_cityStartArea);
  const Vector3 spawn = area->arrivals[area->levelArrival];
  const platform::Quaternion heading = platform::Quaternion::Euler(0.0f, area->heading, 0.0f);
  QuorvaneGames::VEXA_DemoCar::Spawn(QuorvaneGames::VEXA_DemoRegistryCars().front().name, spawn, heading);
  platform::GameObject* manager = platform::GameObject::Create("VEXA_SceneManager");
  manager->AddComponent<QuorvaneGames::VEXA_SceneManager>();
  AddPlayerCamera();
  if (platform::GameObject* rig = platform::GameObject::Find("VEXA_Camera"))
    rig->transform().SetPositionAndRotation(spawn + heading * Vector3(0.0f, 2.5f, -8.0f), heading);
  if (platform::GameObject* render = platform::GameObject::Find("Main Camera"))
    if (auto* camera = render->GetComponent<platform::Camera>()) {
      camera->SetBackgroundColor(night ? kCityNightSky : kCitySky);
      camera->SetFarClipPlane(1500.0f);
    }
  platform::GameObject& uiCanvas = AddTouchControls();
  AddHud(uiCanvas);
  AddInformerLog();
  AddCityClearanceYard(content, night, CityYardBlocked());
  AddCityMap(content, *city.mapPicture, uiCanvas, night);
  if (night) platform::GameObject::Create("CityNightBeams")->AddComponent<CityNightBeams>();
  // The spawner: the pool and the pre-warm on, cars with low beams at night.
  auto* spawner = platform::GameObject::Create("VEXA_Demo")->AddComponent<QuorvaneGames::VEXA_Demo>();
  spawner->isNight = night;
  WireCitySpawnPanel(*spawner);
  spawner->gameObject().AddComponent<CitySpawnLog>();
  const std::string name = night ? kCityNightScene : kCityScene;
  platform::Debug::Log("Scene '" + name + "': the island city Lindmoor" + (night ? " at night" : " by day") + ", " +
                       std::to_string(layout.streets.size()) + " streets, " + std::to_string(layout.junctions.size()) +
                       " junctions, " + std::to_string(layout.buildings.size()) + " buildings, " +
                       std::to_string(layout.lamps.size()) + " street lamps" + (night ? " lit" : "") + ", " +
                       std::to_string(city.tiles.size()) + " merged tiles and 8 reserved areas; the demo car starts at area " +
                       (g_cityStartArea < 10 ? "0" : "") + std::to_string(g_cityStartArea) + " (" + area->title +
                       "), followed by the player camera.");
}

void BuildAirfieldScene(DemoContent& content) {
  const CityContent& field = AirfieldContentOf(content);
  AddSkyAndSun(kCitySky);
  platform::RenderSettings::SetFogDensity(0.0012f);
  AddCityTiles(field, "Airfield");
  QuorvaneGames::Aircraft::QVG_AircraftAutopilot* aircraft = AddCityAircraft();
  AddAircraftPhaseLog(*aircraft);
  AddAircraftCamera(*aircraft, kCitySky);
  platform::Debug::Log("Scene 'Airfield': grass, the city's runway of " +
                       std::to_string(static_cast<int>(LindmoorCity::Default().runwaySize.y)) +
                       " m with a hangar beside it, and the aircraft at the runway's start, flown by its autopilot "
                       "and followed by the camera.");
}

void RegisterCityScenes(DemoContent& content) {
  platform::SceneManager::RegisterScene(kAirfieldScene, "Scenes/Airfield",
                                        [&content](platform::Scene&) { BuildAirfieldScene(content); });
  platform::SceneManager::RegisterScene(kCityScene, "Scenes/City",
                                        [&content](platform::Scene&) { BuildCityScene(content, false); });
  platform::SceneManager::RegisterScene(kCityNightScene, "Scenes/CityNight",
                                        [&content](platform::Scene&) { BuildCityScene(content, true); });
}

}  // namespace demo_app
