/*
 * Generates one wheel mesh from bands of rings around the x axis and hangs it under each wheel
 * model found on the car, then adds the tyre deformation object. Each band appends to the same
 * vertex, normal and texture coordinate arrays, while its triangles go to either the rubber or the
 * rim list; these become sub-meshes 0 and 1, in the order of the materials the renderers get.
 * Bands share no vertices, so the edges between tread, sidewalls and rim stay hard.
 */
#include "vexa/demo/VEXA_DemoCarTires.h"

#include <cmath>
#include <string>
#include <vector>

#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoParts.h"
#include "vexa/effects/VEXA_TireDeformation.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/compute_shader.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/resources.h"

namespace QuorvaneGames {

using platform::Vector2;
using platform::Vector3;

namespace {

// Rings of vertices around the axle (x): ring r at axial position x[r] and
// radius rad[r], each with its normal; quads between consecutive rings into
// `indices` (wound so their front faces outwards; `flip` for rings whose
// radius or axial order runs the other way). The seam column is doubled so u runs 0..1.
void AddBand(const std::vector<float>& x, const std::vector<float>& rad, const std::vector<Vector3>& ringNormal,
             bool radialNormals, bool flip, int segments, float vStart, float vStep, std::vector<Vector3>& vertices,
             std::vector<Vector3>& normals, std::vector<Vector2>& uv, std::vector<int>& indices) {
  // Indices are offset by the vertices already there, which lets several bands share one set of
  // arrays.
  const int base = static_cast<int>(vertices.size());
  const int columns = segments + 1;
  for (std::size_t r = 0; r < x.size(); ++r)
    for (int s = 0; s <= segments; ++s) {
      const float angle = 2.0f * platform::Mathf::PI * static_cast<float>(s) / static_cast<float>(segments);
      const float c = std::cos(angle);
      const float sn = std::sin(angle);
      vertices.emplace_back(x[r], rad[r] * c, rad[r] * sn);
      // For radial normals, y of the ring's normal is the weight along the radius: 1 points away
      // from the axle, -1 towards it. Otherwise the ring's normal is used unchanged all the way
      // round.
      normals.push_back(radialNormals ? Vector3(ringNormal[r].x, c * ringNormal[r].y, sn * ringNormal[r].y).normalized()
                                      : ringNormal[r]);
      uv.emplace_back(static_cast<float>(s) / static_cast<float>(segments),
                      vStart + vStep * static_cast<float>(r));
    }
  for (std::size_t r = 0; r + 1 < x.size(); ++r)
    for (int s = 0; s < segments; ++s) {
      // With 48 segments a ring has 49 columns, so the first quad of the first band is a = 0, b =
      // 1, c = 49, d = 50, giving triangles (0, 1, 49) and (1, 50, 49) without flip.
      const int a = base + static_cast<int>(r) * columns + s;
      const int b = a + 1;
      const int c = a + columns;
      const int d = c + 1;
      if (flip)
        indices.insert(indices.end(), {a, c, b, b, c, d});
      else
        indices.insert(indices.end(), {a, b, c, b, d, c});
    }
}

}  // namespace

// The segment and ring counts are divisors here and in AddBand, so each must be at least 1. The
// default shape gives 343 tread, 490 sidewall and 196 rim vertices, 1029 in all.
std::unique_ptr<platform::Mesh> VEXA_DemoCarTires::MakeWheelMesh(const Shape& shape) {
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uv;
  std::vector<int> rubber;
  std::vector<int> rim;
  const float half = shape.width * 0.5f;
  // Tread: rings across the width at the outer radius, normals outwards.
  {
    std::vector<float> x, rad;
    std::vector<Vector3> n;
    for (int i = 0; i <= shape.treadRings; ++i) {
      x.push_back(-half + shape.width * static_cast<float>(i) / static_cast<float>(shape.treadRings));
      rad.push_back(shape.radius);
      n.emplace_back(0.0f, 1.0f, 0.0f);
    }
    // v covers 0 to 0.5 over the tread. The step is per ring, so it is divided by the ring count
    // to end at 0.5 whatever that count is.
    AddBand(x, rad, n, true, false, shape.segments, 0.0f, 0.5f / static_cast<float>(shape.treadRings), vertices, normals,
            uv, rubber);
  }
  // Sidewalls: from the rim out to the tread on each side, normals along the axle.
  for (int side = -1; side <= 1; side += 2) {
    std::vector<float> x, rad;
    std::vector<Vector3> n;
    for (int i = 0; i <= shape.sidewallRings; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(shape.sidewallRings);
      x.push_back(static_cast<float>(side) * half);
      // The radius runs inwards on the -x side and outwards on the +x side. This reversal lets
      // both sides use the same flip and still face away from the wheel; changing one order alone
      // would turn that sidewall inside out. Both sides share v from 0.5 to 0.75.
      rad.push_back(side < 0 ? shape.radius + (shape.rimRadius - shape.radius) * t
                             : shape.rimRadius + (shape.radius - shape.rimRadius) * t);
      n.emplace_back(static_cast<float>(side), 0.0f, 0.0f);
    }
    AddBand(x, rad, n, false, true, shape.segments, 0.5f, 0.25f / static_cast<float>(shape.sidewallRings), vertices,
            normals, uv, rubber);
  }
  // Rim: a barrel just inside the sidewalls and a disc on the outer face.
  {
    const float inner = half * 0.9f;
    // The barrel runs from +x to -x, which without flip turns its faces towards the axle, matching
    // the normals of -1. At 0.9 of the half width it sits 11 mm inside each sidewall for the
    // default shape.
    AddBand({inner, -inner}, {shape.rimRadius, shape.rimRadius}, {Vector3(0, -1, 0), Vector3(0, -1, 0)}, true,
            false, shape.segments, 0.75f, 0.1f, vertices, normals, uv, rim);
    // The disc closes the +x end only and stops at a fifth of the rim radius, leaving a hole round
    // the axle.
    AddBand({inner, inner}, {shape.rimRadius, shape.rimRadius * 0.2f}, {Vector3::right(), Vector3::right()}, false,
            false, shape.segments, 0.85f, 0.1f, vertices, normals, uv, rim);
  }
  auto mesh = std::make_unique<platform::Mesh>("VEXA_DemoWheel");
  mesh->SetVertices(std::move(vertices));
  // The sub-mesh count is set before triangles go to index 1, and tangents are computed after
  // normals and texture coordinates, from which they derive.
  mesh->SetSubMeshCount(2);
  mesh->SetTriangles(std::move(rubber), 0);
  mesh->SetTriangles(std::move(rim), 1);
  mesh->SetNormals(std::move(normals));
  mesh->SetUV(std::move(uv));
  mesh->RecalculateTangents();
  mesh->RecalculateBounds();
  return mesh;
}

void VEXA_DemoCarTires::Build(platform::GameObject& root, float radius) {
  Shape shape;
  shape.radius = radius;
  // Rim and width scale with the radius: 0.33 m gives a rim of about 0.218 m and a width of about
  // 0.224 m. Segment and ring counts keep their defaults.
  shape.rimRadius = radius * 0.66f;
  shape.width = radius * 0.68f;
  // One mesh, owned by the runtime, serves all the wheels, so an edit made to it in place would
  // show on each of them.
  auto* mesh = static_cast<platform::Mesh*>(platform::Runtime::Current().OwnRunTimeObject(MakeWheelMesh(shape)));
  platform::Material* tire = demo_parts::LitMaterial("VEXA_DemoCar/Tire", platform::Color(0.08f, 0.08f, 0.08f));
  platform::Material* rimMaterial = demo_parts::LitMaterial("VEXA_DemoCar/Rim", platform::Color(0.62f, 0.63f, 0.66f));
  for (const char* name : VEXA_DemoCar::WheelNames) {
    platform::Transform* model = root.transform().Find(std::string(name) + "/Model");
    // A wheel without a model is skipped; the others and the deformation object are still set up.
    if (model == nullptr) continue;
    platform::GameObject* wheel = platform::GameObject::Create("Tire", model);
    wheel->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh);
    wheel->AddComponent<platform::MeshRenderer>()->sharedMaterials = {tire, rimMaterial};
  }
  auto* deformation =
      platform::GameObject::Create("TireDeformation", &root.transform())->AddComponent<VEXA_TireDeformation>();
  deformation->deformationShader = platform::ComputeShader::Find("VEXA_TireDeformation");
}

}  // namespace QuorvaneGames
