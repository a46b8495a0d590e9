// Skinned vertex dents: the refused targets, the private copy, dents measured
// against the posed shape with the world-space limit, repair and disposal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "vexa/damage/VEXA_SkinnedVertexDamage.h"
#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::Vector3;
using QuorvaneGames::VEXA_ArgumentError;
using QuorvaneGames::VEXA_SkinnedVertexDamage;

// Checks vertex dents on a skinned renderer by building a small flat panel, attaching the damage
// object to it and comparing vertices before and after hits. Once constructed on an accepted
// target, the damage object swaps the renderer's shared mesh for its own copy, so the source mesh
// a test keeps is the undamaged reference. Dent() takes its point, depth, radius and limit in
// world units, while the vertices read back are local, which is why several tests scale the object
// by 2.
class SkinnedDentTest : public platform_test::RuntimeTest {
 protected:
  // A flat 5 x 5 grid of vertices over [-0.5, 0.5] in the x-z plane, facing up.
  platform::Mesh* Grid() {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<int> triangles;
    for (int z = 0; z < 5; ++z)
      for (int x = 0; x < 5; ++x) {
        // Vertices are stored row by row along x, so the index is z * 5 + x: x = 2, z = 2 gives
        // vertex 12 at the origin. The tests address vertices 0, 1 and 12 by this order.
        vertices.push_back({-0.5f + 0.25f * static_cast<float>(x), 0.0f, -0.5f + 0.25f * static_cast<float>(z)});
        normals.push_back(Vector3::up());
      }
    for (int z = 0; z < 4; ++z)
      for (int x = 0; x < 4; ++x) {
        const int a = z * 5 + x;
        // Each cell becomes two triangles wound so that the edges from a, +z and then +x, have a
        // cross product along +y, like the authored normals.
        triangles.insert(triangles.end(), {a, a + 5, a + 1, a + 1, a + 5, a + 6});
      }
    platform::Mesh* mesh = platform::Mesh::CreateEmpty("Panel");
    mesh->SetVertices(vertices);
    mesh->SetNormals(normals);
    mesh->SetTriangles(triangles);
    mesh->RecalculateBounds();
    return mesh;
  }
  platform::SkinnedMeshRenderer* Renderer(platform::Mesh* mesh, float scale = 1.0f) {
    platform::GameObject* object = platform::GameObject::Create("Skin");
    object->transform().SetLocalScale(Vector3::one() * scale);
    auto* renderer = object->AddComponent<platform::SkinnedMeshRenderer>();
    renderer->SetSharedMesh(mesh);
    return renderer;
  }
  static constexpr int kCentre = 12;  // the grid's middle vertex, at the origin
};

TEST_F(SkinnedDentTest, UnusableTargetsAreRefusedNamingTheParameter) {
  struct Case {
    const char* what;
    int kind;  // 0 absent, 1 not readable, 2 bones, 3 bind poses
    const char* message;
  };
  const Case cases[] = {
      {"absent", 0, "A readable skinned mesh is required."},
      {"not readable", 1, "A readable skinned mesh is required."},
      {"bones", 2, "The vertex-damage pilot supports meshes without bones."},
      {"bind poses", 3, "The vertex-damage pilot supports meshes without bones."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::SkinnedMeshRenderer* target = nullptr;
    // Kind 0 leaves the target null; the others start from an acceptable panel and spoil one
    // property, so the refusal can come from that property alone.
    if (c.kind > 0) {
      platform::Mesh* mesh = Grid();
      target = Renderer(mesh);
      if (c.kind == 1) mesh->UploadMeshData(true);
      if (c.kind == 2) target->bones.emplace_back(&target->transform());
      if (c.kind == 3) mesh->SetBindposes({platform::Matrix4x4::identity()});
    }
    try {
      VEXA_SkinnedVertexDamage dent(target);
      ADD_FAILURE() << "accepted";
    } catch (const VEXA_ArgumentError& e) {
      EXPECT_EQ(e.paramName(), "target");
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(SkinnedDentTest, TheRendererShowsANamedPrivateCopy) {
  platform::Mesh* source = Grid();
  platform::SkinnedMeshRenderer* renderer = Renderer(source);
  VEXA_SkinnedVertexDamage dent(renderer);
  // Stops here if the mesh is still shared, since the vertex comparison below would then compare
  // the mesh with itself and pass.
  ASSERT_NE(renderer->sharedMesh(), source);
  EXPECT_EQ(renderer->sharedMesh()->name(), "Panel (Runtime Vertex Damage)");
  EXPECT_EQ(renderer->sharedMesh()->vertices(), source->vertices());
  dent.Dispose();
}

TEST_F(SkinnedDentTest, TheLimitHoldsVerticesInWorldUnitsOnAScaledObject) {
  platform::SkinnedMeshRenderer* renderer = Renderer(Grid(), 2.0f);
  VEXA_SkinnedVertexDamage dent(renderer);
  const Vector3 authored = dent.originalVertices()[kCentre];
  for (int hit = 0; hit < 3; ++hit) {
    // The depth is far past the limit, so the limit alone decides: 0.15 m in the world is 0.15 / 2
    // = 0.075 in mesh space. Repeating the hit shows the offset is measured from the authored
    // position; a limit applied per hit would reach 0.225 after the third.
    dent.Dent({0, 0, 0}, {0, -1, 0}, 1000.0f, 0.6f, 0.15f, true);
    const Vector3 local = dent.vertices()[kCentre] - authored;
    EXPECT_NEAR(local.magnitude(), 0.075f, 1e-6f) << "hit " << hit;
    const Vector3 world = renderer->transform().TransformPoint(dent.vertices()[kCentre]) -
                          renderer->transform().TransformPoint(authored);
    EXPECT_NEAR(world.magnitude(), 0.15f, 1e-6f) << "hit " << hit;
  }
  EXPECT_EQ(renderer->sharedMesh()->vertices()[kCentre], dent.vertices()[kCentre]);
  dent.Dispose();
}

TEST_F(SkinnedDentTest, ALimitOfZeroMovesWithoutBound) {
  platform::SkinnedMeshRenderer* renderer = Renderer(Grid(), 2.0f);
  VEXA_SkinnedVertexDamage dent(renderer);
  ASSERT_TRUE(dent.Dent({0, 0, 0}, {0, -1, 0}, 3.0f, 0.6f, 0.0f, false));
  EXPECT_NEAR(dent.vertices()[kCentre].y, -1.5f, 1e-5f);  // 3 world m at a scale of 2
}

TEST_F(SkinnedDentTest, RefusedHitsChangeNothing) {
  platform::SkinnedMeshRenderer* renderer = Renderer(Grid(), 2.0f);
  VEXA_SkinnedVertexDamage dent(renderer);
  const std::vector<Vector3> before = dent.vertices();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The grid covers x in [-1, 1] in the world: 1 m outside its bounds.
  EXPECT_FALSE(dent.Dent({2, 0, 0}, {0, -1, 0}, 1.0f, 0.9f, 0.0f, true));
  EXPECT_FALSE(dent.Dent({0, 0, 0}, {0, 0, 0}, 1.0f, 0.5f, 0.0f, true));
  EXPECT_FALSE(dent.Dent({nan, 0, 0}, {0, -1, 0}, 1.0f, 0.5f, 0.0f, true));
  EXPECT_FALSE(dent.Dent({0, 0, 0}, {0, -1, 0}, 0.0f, 0.5f, 0.0f, true));
  EXPECT_FALSE(dent.Dent({0, 0, 0}, {0, -1, 0}, 1.0f, 0.0f, 0.0f, true));
  EXPECT_EQ(dent.vertices(), before);
  EXPECT_EQ(renderer->sharedMesh()->vertices(), before);
}

TEST_F(SkinnedDentTest, DentsAreMeasuredAgainstThePosedShapeAndPushTheBase) {
  for (const float weight : {60.0f, 150.0f}) {  // within the frame, and beyond it (no early bounds test)
    SCOPED_TRACE(weight);
    platform::Mesh* mesh = Grid();
    std::vector<Vector3> lift(25, Vector3::zero());
    lift[0] = {0, 1, 0};  // the corner at (-0.5, 0, -0.5) rises 1 m at full weight
    ASSERT_TRUE(mesh->AddBlendShapeFrame("Lift", 100.0f, lift));
    platform::SkinnedMeshRenderer* renderer = Renderer(mesh);
    renderer->SetBlendShapeWeight(0, weight);
    VEXA_SkinnedVertexDamage dent(renderer);
    // The shape's offset scales with the weight and is not capped at the frame: 60 lifts the
    // corner to 0.6, 150 lifts it to 1.5.
    const float posedY = weight / 100.0f;
    // 0.2 m reaches the posed corner, not its base 0.6 m or more below.
    ASSERT_TRUE(dent.Dent({-0.5f, posedY, -0.5f}, {0, -1, 0}, 0.1f, 0.2f, 0.0f, true));
    // The push goes into the base vertex, 0 - 0.1 = -0.1. Storing the posed result instead would
    // give 0.5 for a weight of 60, and the shape would be applied a second time when drawn.
    EXPECT_NEAR(dent.vertices()[0].y, -0.1f, 1e-6f);
    EXPECT_EQ(dent.vertices()[0].x, -0.5f);
    EXPECT_EQ(dent.vertices()[1], dent.originalVertices()[1]);
    // The base vertex did not reach the hit: without the shape it is out of reach.
    renderer->SetBlendShapeWeight(0, 0.0f);
    // At zero weight the corner sits at its dented base, y = -0.1, which is 0.7 m below the first
    // hit point and 1.6 m below the second.
    EXPECT_FALSE(dent.Dent({-0.5f, posedY, -0.5f}, {0, -1, 0}, 0.1f, 0.2f, 0.0f, true));
    dent.Dispose();
  }
}

TEST_F(SkinnedDentTest, RepairPutsTheAuthoredMeshAndBoundsBack) {
  platform::Mesh* source = Grid();
  platform::SkinnedMeshRenderer* renderer = Renderer(source);
  VEXA_SkinnedVertexDamage dent(renderer);
  const platform::Bounds bounds = renderer->localBounds;
  ASSERT_TRUE(dent.Dent({0, 0, 0}, {0, -1, 0}, 0.4f, 0.6f, 0.0f, true));
  // This check and the next prove that the dent changed something; without them a Repair() that
  // does nothing could pass.
  EXPECT_NE(renderer->sharedMesh()->normals(), source->normals());
  EXPECT_GT(renderer->localBounds.size().y, bounds.size().y);  // the drawing bounds grew with the dent
  dent.Repair();
  EXPECT_EQ(renderer->sharedMesh()->vertices(), source->vertices());
  EXPECT_EQ(renderer->sharedMesh()->normals(), source->normals());
  EXPECT_EQ(renderer->sharedMesh()->bounds(), source->bounds());
  EXPECT_EQ(renderer->localBounds, bounds);
  dent.Dispose();
}

TEST_F(SkinnedDentTest, DisposeGivesTheAuthoredMeshBackAndFreesTheCopiesOnce) {
  platform::Mesh* source = Grid();
  platform::SkinnedMeshRenderer* renderer = Renderer(source);
  VEXA_SkinnedVertexDamage dent(renderer);
  // These handles turn false once their mesh is destroyed, which a raw pointer could not report,
  // so they are taken while both copies still exist.
  const platform::Ref<platform::Mesh> copy(dent.mesh());
  const platform::Ref<platform::Mesh> posed(dent.posedMesh());
  dent.Dent({0, 0, 0}, {0, -1, 0}, 0.4f, 0.6f, 0.0f, true);
  dent.Dispose();
  EXPECT_EQ(renderer->sharedMesh(), source);
  rt().Frame();  // the copies go at the end of the frame
  EXPECT_FALSE(copy);
  EXPECT_FALSE(posed);
  dent.Dispose();  // a second disposal does nothing
  EXPECT_EQ(renderer->sharedMesh(), source);
}

TEST_F(SkinnedDentTest, ARendererGivenAnotherMeshRefusesEveryDent) {
  platform::Mesh* source = Grid();
  platform::SkinnedMeshRenderer* renderer = Renderer(source);
  VEXA_SkinnedVertexDamage dent(renderer);
  // The replacement has the same vertices as the source, so the refusal has to rest on which mesh
  // the renderer holds, not on its shape.
  platform::Mesh* other = Grid();
  renderer->SetSharedMesh(other);
  EXPECT_FALSE(dent.Dent({0, 0, 0}, {0, -1, 0}, 0.4f, 0.6f, 0.0f, true));
  dent.Repair();
  dent.Dispose();
  EXPECT_EQ(renderer->sharedMesh(), other);  // not taken back from its new owner
}

}  // namespace
