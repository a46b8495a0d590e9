// The demo's bodywork as built in code: each shape one closed surface wound
// outward, the car body dense enough to dent and shaped as a car (a bonnet
// lower at the nose than at the windscreen, glass in front, at the sides and
// behind, arches open over the wheels, bumpers standing out), the lamps on
// its faces where they always were, and the hood panel on the bonnet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoCarLamps.h"
#include "vexa/demo/VEXA_DemoCarShape.h"
#include "vexa/demo/VEXA_DemoTrailer.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/storage/resources.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames;
using platform::Mesh;
using platform::Vector3;

using ShapePositionKey = std::tuple<float, float, float>;
ShapePositionKey ShapePositionKeyOf(Vector3 p) { return {p.x, p.y, p.z}; }

// The volume a closed surface encloses, signed: positive for one winding,
// negative for the other.
double ShapeSignedVolume(const Mesh& mesh) {
  const auto& v = mesh.vertices();
  const auto& t = mesh.triangles();
  double sum = 0.0;
  for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
    const Vector3 a = v[static_cast<std::size_t>(t[i])], b = v[static_cast<std::size_t>(t[i + 1])],
                  c = v[static_cast<std::size_t>(t[i + 2])];
    sum += static_cast<double>(Vector3::Dot(a, Vector3::Cross(b, c)));
  }
  return sum / 6.0;
}

// Each directed edge (by vertex positions) once and its reverse once: no
// hole, no crack between patches, every face wound the same way.
int ShapeUnmatchedEdges(const Mesh& mesh) {
  std::map<std::pair<ShapePositionKey, ShapePositionKey>, int> edges;
  const auto& v = mesh.vertices();
  const auto& t = mesh.triangles();
  for (std::size_t i = 0; i + 2 < t.size(); i += 3)
    for (int k = 0; k < 3; ++k) {
      const Vector3 a = v[static_cast<std::size_t>(t[i + static_cast<std::size_t>(k)])];
      const Vector3 b = v[static_cast<std::size_t>(t[i + static_cast<std::size_t>((k + 1) % 3)])];
      ++edges[{ShapePositionKeyOf(a), ShapePositionKeyOf(b)}];
    }
  int unmatched = 0;
  for (const auto& [edge, count] : edges) {
    const auto reverse = edges.find({edge.second, edge.first});
    if (count != 1 || reverse == edges.end() || reverse->second != 1) ++unmatched;
  }
  return unmatched;
}

struct ShapeHit {
  float distance = 0.0f;
  int subMesh = -1;
  Vector3 point;
};

// The nearest triangle a ray meets, whichever its facing.
std::optional<ShapeHit> CastOnShape(const Mesh& mesh, Vector3 origin, Vector3 direction) {
  std::optional<ShapeHit> best;
  const auto& v = mesh.vertices();
  for (int s = 0; s < mesh.subMeshCount(); ++s) {
    const auto tris = mesh.GetTriangles(s);
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
      const Vector3 a = v[static_cast<std::size_t>(tris[i])], b = v[static_cast<std::size_t>(tris[i + 1])],
                    c = v[static_cast<std::size_t>(tris[i + 2])];
      const Vector3 e1 = b - a, e2 = c - a, p = Vector3::Cross(direction, e2);
      const float det = Vector3::Dot(e1, p);
      if (std::abs(det) < 1e-12f) continue;
      const Vector3 q = origin - a;
      const float u = Vector3::Dot(q, p) / det;
      const Vector3 r = Vector3::Cross(q, e1);
      const float w = Vector3::Dot(direction, r) / det;
      const float d = Vector3::Dot(e2, r) / det;
      if (u < 0.0f || w < 0.0f || u + w > 1.0f || d <= 0.0f) continue;
      if (!best || d < best->distance) best = ShapeHit{d, s, origin + direction * d};
    }
  }
  return best;
}

TEST(DemoCarShapeTest, EachShapeIsOneClosedSurfaceWoundOutward) {
  const double boxWinding = ShapeSignedVolume(*platform::ProceduralMesh::Box({1, 1, 1}));
  VEXA_DemoCarOptions wide;
  wide.bodySize = {2.0f, 0.9f, 4.8f};
  wide.bodyCenter = {0.0f, 0.6f, 0.1f};
  const VEXA_DemoCarOptions car;
  const struct {
    const char* shape;
    std::unique_ptr<Mesh> mesh;
    double boxVolume;  // m³ of the box it stands for
  } rows[] = {
      {"car body", VEXA_DemoCarShape::CarBody(car), 1.8 * 0.7 * 4.2},
      {"car body of a larger box", VEXA_DemoCarShape::CarBody(wide), 2.0 * 0.9 * 4.8},
      {"hood panel", VEXA_DemoCarShape::CarPanel(car, 1.6f, 1.2f, 0.02f, {0.0f, 0.875f, 1.45f}), 1.6 * 1.2 * 0.02},
      {"trailer box", VEXA_DemoTrailer::BoxMesh(), 2.0 * 1.4 * 4.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.shape);
    EXPECT_EQ(row.mesh->subMeshCount(), VEXA_DemoCarShape::SubMeshCount);
    EXPECT_EQ(ShapeUnmatchedEdges(*row.mesh), 0);
    const double volume = ShapeSignedVolume(*row.mesh);
    EXPECT_GT(volume * boxWinding, 0.0) << "wound as the procedural box is: clockwise seen from outside";
    // Cabin, sills and bumpers add to the box, corners and arches take from it.
    EXPECT_GT(std::abs(volume), 0.8 * row.boxVolume);
    EXPECT_LT(std::abs(volume), 2.0 * row.boxVolume);
  }
  for (const auto* mesh : {rows[0].mesh.get(), rows[1].mesh.get()}) {
    EXPECT_GE(mesh->vertexCount(), 2000) << "dense enough that a dent shows";
    EXPECT_LE(mesh->vertexCount(), 5000);
  }
}

TEST(DemoCarShapeTest, TheBodyReadsAsACar) {
  const VEXA_DemoCarOptions car;
  const std::unique_ptr<Mesh> body = VEXA_DemoCarShape::CarBody(car);
  const float wheelTop = -0.12f + car.wheelRadius;  // at rest
  const float front = car.wheelbase * 0.5f;
  constexpr float kPillar = 2.1f - 0.57f * 4.2f;
  const Vector3 down(0, -1, 0), left(-1, 0, 0), back(0, 0, -1), ahead(0, 0, 1);
  using S = VEXA_DemoCarShape::SubMesh;
  const struct {
    const char* probe;
    Vector3 from, direction;  // root frame
    S expected;
    int axis;                 // of the hit point, checked within [low, high]
    float low, high;
  } rows[] = {
      {"bonnet at the nose", {0, 3, 2.0f}, down, S::Paint, 1, 0.72f, 0.80f},
      {"bonnet at the windscreen", {0, 3, 0.9f}, down, S::Paint, 1, 0.84f, 0.88f},
      {"windscreen", {0, 3, 0.45f}, down, S::Glass, 1, 0.95f, 1.15f},
      {"roof", {0, 3, -0.5f}, down, S::Paint, 1, 1.25f, 1.32f},
      {"rear window", {0, 3, -1.25f}, down, S::Glass, 1, 0.95f, 1.2f},
      {"boot deck", {0, 3, -1.9f}, down, S::Paint, 1, 0.84f, 0.88f},
      {"front side window", {3, 1.05f, 0.2f}, left, S::Glass, 0, 0.7f, 0.84f},
      {"rear side window", {3, 1.05f, -0.8f}, left, S::Glass, 0, 0.7f, 0.84f},
      {"pillar between them", {3, 1.05f, kPillar}, left, S::Trim, 0, 0.7f, 0.84f},
      {"door", {3, 0.5f, 0.0f}, left, S::Accent, 0, 0.87f, 0.91f},
      {"sill between the wheels", {3, wheelTop + 0.03f, 0.0f}, left, S::Paint, 0, 0.85f, 0.91f},
      {"front arch, open to its well", {3, wheelTop + 0.03f, front}, left, S::Trim, 0, 0.45f, 0.6f},
      {"rear arch, open to its well", {3, wheelTop + 0.03f, -front}, left, S::Trim, 0, 0.45f, 0.6f},
      {"headlight face", {0.62f, 0.6f, 4}, back, S::Paint, 2, 2.09f, 2.11f},
      {"grille", {0, 0.5f, 4}, back, S::Trim, 2, 2.09f, 2.11f},
      {"front bumper, standing out", {0, -0.05f, 4}, back, S::Trim, 2, 2.13f, 2.16f},
      {"tail lamp face", {0.66f, 0.65f, -4}, ahead, S::Paint, 2, -2.11f, -2.09f},
      {"rear bumper, standing out", {0, 0.0f, -4}, ahead, S::Trim, 2, -2.16f, -2.13f},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.probe);
    const auto hit = CastOnShape(*body, row.from - car.bodyCenter, row.direction);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->subMesh, row.expected);
    const Vector3 at = hit->point + car.bodyCenter;
    const float value = row.axis == 0 ? at.x : row.axis == 1 ? at.y : at.z;
    EXPECT_GE(value, row.low) << platform::FormatVector(at);
    EXPECT_LE(value, row.high) << platform::FormatVector(at);
  }
}

using DemoCarShapeRuntimeTest = platform_test::RuntimeTest;

// Every lamp of the demo car sits on the body's face it shines from: its
// lens is no more than a few centimetres off the surface.
TEST_F(DemoCarShapeRuntimeTest, TheLampsSitOnTheBodysFaces) {
  const VEXA_DemoCarOptions car;
  rt().RegisterTemplate("LampsOnly", [&car](platform::GameObject& root) {
    VEXA_DemoCarLamps::Build(root, car.bodyCenter, car.bodySize);
  });
  platform::GameObject* lamps = platform::Resources::LoadTemplate("LampsOnly");
  ASSERT_NE(lamps, nullptr);
  const std::unique_ptr<Mesh> body = VEXA_DemoCarShape::CarBody(car);
  std::vector<VEXA_Light*> found;
  lamps->GetComponentsInChildren(found, true);
  ASSERT_EQ(found.size(), 14u);
  for (const VEXA_Light* lamp : found) {
    SCOPED_TRACE(lamp->gameObject().name());
    const platform::Transform& at = lamp->transform();
    const Vector3 facing = at.forward();
    const auto hit = CastOnShape(*body, at.position() + facing * 0.5f - car.bodyCenter, facing * -1.0f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->distance, 0.5f, 0.03f);
  }
}

TEST(DemoCarShapeTest, TheHoodPanelLiesOnTheBonnet) {
  const VEXA_DemoCarOptions car;
  const Vector3 centre(0.0f, 0.875f, 1.45f);
  constexpr float kThickness = 0.012f;
  const std::unique_ptr<Mesh> panel = VEXA_DemoCarShape::CarPanel(car, 1.6f, 1.2f, kThickness, centre);
  for (Vector3 v : panel->vertices()) {
    const Vector3 p = v + centre;
    const float above = p.y - VEXA_DemoCarShape::CarTopHeight(car, p.x, p.z);
    EXPECT_GT(above, 0.0f) << platform::FormatVector(p);
    EXPECT_LT(above, kThickness + 0.01f) << platform::FormatVector(p);
  }
}

}  // namespace
