// The rubber profile of small generated wheel models: rubber by material
// name, tire detection, twin tires, stray patches, the bead ratio, welding
// across meshes and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "vexa/demo/VEXA_DemoCarTires.h"
#include "vexa/effects/VEXA_TireMeshSetup.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::GameObject;
using platform::Vector3;
using QuorvaneGames::VEXA_DemoCarTires;
using QuorvaneGames::VEXA_TireMeshSetup;

constexpr float kRadius = 0.33f;

// Fixture that assembles wheel models from generated meshes. Holder() appends to filters_ and
// Build() passes that whole list on, so a test that tries several models clears filters_ between
// them.
class TireMeshSetupTest : public platform_test::RuntimeTest {
 protected:
  TireMeshSetupTest() {
    tire_.SetName("Tire_Black");
    rim_.SetName("Rim_Chrome");
    model_ = GameObject::Create("WheelModel");
  }
  // Filters and tests hold raw mesh pointers; meshes_ owns the meshes for the life of the fixture.
  // Growth of the vector moves the unique_ptrs, not the meshes.
  platform::Mesh* Keep(std::unique_ptr<platform::Mesh> mesh) {
    meshes_.push_back(std::move(mesh));
    return meshes_.back().get();
  }
  // A holder under the model at an axial offset (m) drawing the mesh with the materials.
  platform::MeshFilter* Holder(const char* name, platform::Mesh* mesh, std::vector<platform::Material*> materials,
                               float x = 0.0f) {
    GameObject* go = GameObject::Create(name, &model_->transform());
    go->transform().SetLocalPosition({x, 0.0f, 0.0f});
    auto* filter = go->AddComponent<platform::MeshFilter>();
    filter->SetSharedMesh(mesh);
    // Materials match sub-meshes by position: for a generated wheel the first is the tire and the
    // second the rim.
    go->AddComponent<platform::MeshRenderer>()->sharedMaterials = std::move(materials);
    filters_.push_back(filter);
    return filter;
  }
  platform::Mesh* Wheel(float rimRatio = 0.66f) {
    VEXA_DemoCarTires::Shape shape;
    shape.radius = kRadius;
    // Rim sizes are given in radii: the default 0.66 makes a rim of about 0.218 m on the 0.33 m
    // wheel.
    shape.rimRadius = kRadius * rimRatio;
    shape.width = kRadius * 0.6f;
    shape.segments = 24;
    return Keep(VEXA_DemoCarTires::MakeWheelMesh(shape));
  }
  // A band of tread from deg0 to deg1 (integer degrees, step 20) with two rings across `width` (m).
  platform::Mesh* TreadStrip(int deg0, int deg1, float width) {
    auto mesh = std::make_unique<platform::Mesh>("Strip");
    std::vector<Vector3> v;
    std::vector<int> t;
    // Both ends are included, so 0 to 180 gives 10 steps and 20 vertices.
    for (int deg = deg0; deg <= deg1; deg += 20) {
      const float a = static_cast<float>(deg) * platform::Mathf::Deg2Rad;
      v.emplace_back(-width * 0.5f, kRadius * std::cos(a), kRadius * std::sin(a));
      v.emplace_back(width * 0.5f, kRadius * std::cos(a), kRadius * std::sin(a));
    }
    // Two triangles join each pair of neighbouring steps. The strip is never closed from last to
    // first, so a full ring depends on coincident vertices being welded.
    for (int i = 0; i + 3 < static_cast<int>(v.size()); i += 2) t.insert(t.end(), {i, i + 2, i + 1, i + 1, i + 2, i + 3});
    mesh->SetVertices(v);
    mesh->SetTriangles(t);
    return Keep(std::move(mesh));
  }
  bool Build(VEXA_TireMeshSetup::WheelProfile& profile, std::string& error, float radius = kRadius) {
    return VEXA_TireMeshSetup::Build(&model_->transform(), filters_, radius, profile, error);
  }

  platform::Material tire_, rim_;
  GameObject* model_ = nullptr;
  std::vector<platform::MeshFilter*> filters_;
  std::vector<std::unique_ptr<platform::Mesh>> meshes_;
};

// A match ignores case and may sit anywhere in the name, but has to be unbroken: "Tyr e" fails. A
// null material or an empty name is not rubber.
TEST(TireRubber, MaterialNamesDecide) {
  const struct {
    const char* name;
    bool rubber;
  } cases[] = {{"Black TYRE", true}, {"tire", true},       {"SoftRubber", true}, {"Rim_side_deepdish", true},
               {"Chrome", false},    {"Tyr e", false},     {"", false}};
  for (const auto& c : cases) {
    platform::Material m;
    m.SetName(c.name);
    EXPECT_EQ(VEXA_TireMeshSetup::IsRubber(&m), c.rubber) << c.name;
  }
  EXPECT_FALSE(VEXA_TireMeshSetup::IsRubber(nullptr));
}

TEST_F(TireMeshSetupTest, AWheelHasOneTireCentredOnItsMeshAndRubberOnlyInTheTireSubMesh) {
  platform::Mesh* mesh = Wheel();
  Holder("Wheel", mesh, {&tire_, &rim_});
  VEXA_TireMeshSetup::WheelProfile profile;
  std::string error;
  ASSERT_TRUE(Build(profile, error)) << error;
  EXPECT_EQ(profile.tireCount, 1);
  ASSERT_EQ(profile.meshes.size(), 1u);
  const auto& m = profile.meshes[0];
  EXPECT_TRUE(m.deform);
  EXPECT_EQ(m.rest, mesh->vertices());
  // Weights are checked exactly as 1 or 0 by sub-mesh, which also means that no vertex is shared
  // between tire and rim.
  for (int index : mesh->GetIndices(0)) EXPECT_EQ(m.weights[static_cast<std::size_t>(index)], 1.0f);
  for (int index : mesh->GetIndices(1)) EXPECT_EQ(m.weights[static_cast<std::size_t>(index)], 0.0f);
  for (std::size_t i = 0; i < m.weights.size(); ++i) {
    if (m.weights[i] > 0.0f) {
      EXPECT_NEAR(m.centers[i], 0.0f, 1e-5f);
    }
  }
  // The bead ratio lies 0.016 radii outside the rim: 0.66 + 0.016 = 0.676.
  EXPECT_NEAR(profile.beadRatio, 0.66f + 0.016f, 1e-5f);
}

// Two wheels side by side: at 0.08 radii they merge into one tire, at 0.12 they stay two.
TEST_F(TireMeshSetupTest, TiresCloserThanATenthOfTheRadiusAreOne) {
  const struct {
    float apart;  // radii
    int tires;
  } cases[] = {{0.08f, 1}, {0.12f, 2}, {0.35f, 2}};
  for (const auto& c : cases) {
    filters_.clear();
    Holder("Inner", Wheel(), {&tire_, &rim_});
    Holder("Outer", Wheel(), {&tire_, &rim_}, c.apart * kRadius);
    VEXA_TireMeshSetup::WheelProfile profile;
    std::string error;
    ASSERT_TRUE(Build(profile, error)) << error;
    EXPECT_EQ(profile.tireCount, c.tires) << c.apart;
    // Profile meshes follow the filter order, so index 1 is the outer wheel. Centres are in radii,
    // and a merged pair takes the inner centre, 0, not the midpoint 0.04.
    const float outerCentre = profile.meshes[1].centers[0];
    EXPECT_NEAR(outerCentre, c.tires == 1 ? 0.0f : c.apart, 1e-4f) << c.apart;
  }
}

TEST_F(TireMeshSetupTest, ARubberPatchOf31VerticesIsNoTireAndTakesTheNearestCentre) {
  Holder("Inner", Wheel(), {&tire_, &rim_});
  Holder("Outer", Wheel(), {&tire_, &rim_}, 0.55f * kRadius);
  // 31 vertices in a fan just beside the outer tire.
  auto patch = std::make_unique<platform::Mesh>("Patch");
  // The hub vertex plus 30 around it make 31.
  std::vector<Vector3> v{{0.0f, 0.0f, 0.0f}};
  std::vector<int> t;
  for (int i = 0; i < 30; ++i) {
    // The last angle is 29 * 0.2 = 5.8 radians, short of a full turn, so no two points of the fan
    // coincide.
    const float a = static_cast<float>(i) * 0.2f;
    v.emplace_back(0.02f * std::cos(a), kRadius * 0.95f + 0.02f * std::sin(a), 0.0f);
    // Pass i has just added vertex i + 1, so the triangle can use it; the first pass has no
    // earlier outer vertex to join.
    if (i > 0) t.insert(t.end(), {0, i, i + 1});
  }
  patch->SetVertices(v);
  patch->SetTriangles(t);
  // At 0.4 radii the patch is 0.15 from the outer tire and 0.4 from the inner one, so its vertices
  // should take the centre 0.55.
  Holder("Patch", Keep(std::move(patch)), {&tire_}, 0.4f * kRadius);
  VEXA_TireMeshSetup::WheelProfile profile;
  std::string error;
  ASSERT_TRUE(Build(profile, error)) << error;
  EXPECT_EQ(profile.tireCount, 2);
  for (float c : profile.meshes[2].centers) EXPECT_NEAR(c, 0.55f, 1e-4f);
}

// With a rim the ratio is its reach plus 0.016, as in 0.8 to 0.816. Without rigid geometry it
// falls back to 0.05.
TEST_F(TireMeshSetupTest, TheBeadRatioFollowsTheRimReach) {
  const struct {
    float rim;  // radii; < 0: no rigid geometry at all
    float bead;
  } cases[] = {{0.8f, 0.816f}, {0.5f, 0.516f}, {-1.0f, 0.05f}};
  for (const auto& c : cases) {
    filters_.clear();
    // Giving both sub-meshes the tire material turns the rim into rubber too, which leaves nothing
    // rigid to measure.
    if (c.rim < 0)
      Holder("Wheel", Wheel(), {&tire_, &tire_});
    else
      Holder("Wheel", Wheel(c.rim), {&tire_, &rim_});
    VEXA_TireMeshSetup::WheelProfile profile;
    std::string error;
    ASSERT_TRUE(Build(profile, error)) << error;
    EXPECT_NEAR(profile.beadRatio, c.bead, 1e-5f) << c.rim;
  }
}

TEST_F(TireMeshSetupTest, CoincidentRubberVerticesInDifferentMeshesAreOneGroup) {
  // Each half alone has 20 vertices, too few for a tire; welded at their seams they make one.
  Holder("Upper", TreadStrip(0, 180, 0.3f * kRadius), {&tire_});
  // The halves meet at 180 degrees and again at 360 against 0. The second seam differs slightly
  // through float rounding, so welding cannot rely on bit-equal positions.
  Holder("Lower", TreadStrip(180, 360, 0.3f * kRadius), {&tire_});
  VEXA_TireMeshSetup::WheelProfile profile;
  std::string error;
  ASSERT_TRUE(Build(profile, error)) << error;
  EXPECT_EQ(profile.tireCount, 1);
  // Without the shared seam vertices the halves stay apart.
  filters_.clear();
  // These strips have 18 and 16 vertices, 34 together, which is more than the 31 of the patch
  // test. They fail because they are separate groups, not for lack of vertices in total.
  Holder("Upper", TreadStrip(0, 160, 0.3f * kRadius), {&tire_});
  Holder("Lower", TreadStrip(200, 340, 0.3f * kRadius), {&tire_});
  EXPECT_FALSE(Build(profile, error));
}

// Two broken vertices must not make Build fail while the rest of the wheel still forms a tire.
TEST_F(TireMeshSetupTest, NonFiniteRubberVerticesAreNeverWelded) {
  platform::Mesh* mesh = Wheel();
  std::vector<Vector3> v = mesh->vertices();
  // NaN compares unequal even to itself and has no meaningful grid cell, so it cannot serve as a
  // welding key.
  v[0].x = std::numeric_limits<float>::quiet_NaN();
  v[1].y = 1e30f;  // far beyond any welding key
  mesh->SetVertices(v);
  Holder("Wheel", mesh, {&tire_, &rim_});
  VEXA_TireMeshSetup::WheelProfile profile;
  std::string error;
  EXPECT_TRUE(Build(profile, error)) << error;
}

// Each case breaks one precondition and pins the exact message. Faults of a single mesh name its
// holder, while faults of the wheel as a whole name the model.
TEST_F(TireMeshSetupTest, RefusalsSayWhy) {
  VEXA_TireMeshSetup::WheelProfile profile;
  std::string error;
  EXPECT_FALSE(Build(profile, error, 0.0f));
  EXPECT_EQ(error, "A wheel model and positive radius are required.");
  EXPECT_FALSE(VEXA_TireMeshSetup::Build(nullptr, filters_, kRadius, profile, error));
  EXPECT_EQ(error, "A wheel model and positive radius are required.");

  platform::Mesh* locked = Wheel();
  // Passing true drops the readable CPU copy, so the vertices can no longer be examined.
  locked->UploadMeshData(true);
  Holder("Locked", locked, {&tire_, &rim_});
  EXPECT_FALSE(Build(profile, error));
  EXPECT_EQ(error, "Tire deformation requires readable LOD0 wheel meshes: Locked");

  filters_.clear();
  // The generated wheel has two sub-meshes, so a single material leaves the second without one.
  Holder("OneMaterial", Wheel(), {&tire_});
  EXPECT_FALSE(Build(profile, error));
  EXPECT_EQ(error, "Missing wheel material: OneMaterial");

  filters_.clear();
  Holder("AllRim", Wheel(), {&rim_, &rim_});
  EXPECT_FALSE(Build(profile, error));
  EXPECT_EQ(error, "No complete rubber tire surface found under WheelModel");
  // A failed Build leaves no meshes in the profile.
  EXPECT_TRUE(profile.meshes.empty());

  filters_.clear();
  // A rim at 0.96 radii comes too close to the tread and is refused, while the 0.8 of the bead
  // test is accepted.
  Holder("BigRim", Wheel(0.96f), {&tire_, &rim_});
  EXPECT_FALSE(Build(profile, error));
  EXPECT_EQ(error, "Rigid wheel geometry reaches the tire tread under WheelModel");
}

}  // namespace
