/*
 * Checks what renderers report as their world box, and the mesh, billboard, template and material
 * data around them, without drawing anything. Skinned and mesh renderers derive their box from
 * local data and the object's transform, while trail and particle renderers hold theirs in world
 * space. The own-mesh test follows a filter from the shared mesh to its private copy and on to
 * that copy's destruction. The remaining tests cover back-to-front order, template lookup by name
 * and material properties.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/storage/resources.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/storage/template_ref.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::Bounds;
using platform::Vector3;

using RendererTest = platform_test::RuntimeTest;

// Compares centre and size by component with a small tolerance, since boxes that went through a
// rotation carry rounding errors.
void ExpectBox(const Bounds& b, Vector3 center, Vector3 size) {
  EXPECT_NEAR(b.center().x, center.x, 1e-5f);
  EXPECT_NEAR(b.center().y, center.y, 1e-5f);
  EXPECT_NEAR(b.center().z, center.z, 1e-5f);
  EXPECT_NEAR(b.size().x, size.x, 1e-5f);
  EXPECT_NEAR(b.size().y, size.y, 1e-5f);
  EXPECT_NEAR(b.size().z, size.z, 1e-5f);
}

TEST_F(RendererTest, LocalBoxesBecomeWorldBoxesThroughTheTransform) {
  auto* go = platform::GameObject::Create("Body");
  go->transform().SetPosition({10, 0, 0});
  go->transform().SetRotation(platform::Quaternion::Euler(0, 90, 0));
  go->transform().SetLocalScale({2, 1, 1});
  auto* skin = go->AddComponent<platform::SkinnedMeshRenderer>();
  // The scale of 2 widens x from 1 to 2, giving 2 x 2 x 4, and the turn swaps x and z to give 4 x
  // 2 x 2. The centre at z = 1 turns to x = 1 and lands at 11 once the object's position is added.
  skin->localBounds = Bounds({0, 0, 1}, {1, 2, 4});
  EXPECT_EQ(skin->kind(), platform::RendererKind::SkinnedMesh);
  // Scaled to 2 x 2 x 4 in x y z, then turned a quarter about y: z becomes x.
  ExpectBox(skin->bounds(), {11, 0, 0}, {4, 2, 2});
}

TEST_F(RendererTest, MeshRenderersCoverTheirFiltersMeshAndReadEmptyWithoutOne) {
  auto* go = platform::GameObject::Create("Crate");
  go->transform().SetPosition({0, 1, 0});
  go->transform().SetLocalScale({1, 3, 1});
  auto* renderer = go->AddComponent<platform::MeshRenderer>();
  EXPECT_EQ(renderer->kind(), platform::RendererKind::Mesh);
  // With no filter the box shrinks to a point at the object's position, not at the world origin.
  ExpectBox(renderer->bounds(), {0, 1, 0}, Vector3::zero());
  auto mesh = platform::ProceduralMesh::Box({2, 2, 2});
  go->AddComponent<platform::MeshFilter>()->SetSharedMesh(mesh.get());
  ExpectBox(renderer->bounds(), {0, 1, 0}, {2, 6, 2});
  mesh.reset();  // a destroyed mesh reads as none
  ExpectBox(renderer->bounds(), {0, 1, 0}, Vector3::zero());
}

// The object's own mesh: a copy made on the first read, drawn from then on,
// the shared mesh untouched; destroying the copy frees it and both the filter
// and a kept reference read absent.
TEST_F(RendererTest, TheOwnMeshIsACopyThatDestroyFrees) {
  auto shared = platform::ProceduralMesh::Box({2, 2, 2});
  const std::vector<Vector3> authored = shared->vertices();
  auto* go = platform::GameObject::Create("Crate");
  auto* filter = go->AddComponent<platform::MeshFilter>();
  EXPECT_EQ(filter->mesh(), nullptr);  // nothing to copy
  filter->SetSharedMesh(shared.get());
  // Counted after the object and its filter exist, so the later difference of one is the mesh copy
  // alone.
  const std::size_t before = rt().runTimeObjectCount();

  platform::Mesh* own = filter->mesh();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, shared.get());
  EXPECT_EQ(own->name(), "Cube Instance");
  EXPECT_EQ(filter->mesh(), own);  // one copy only
  // From here the filter holds the copy in place of the shared mesh. That is why it reads null
  // once the copy is destroyed, and does not fall back to the shared one.
  EXPECT_EQ(filter->sharedMesh(), own);
  EXPECT_EQ(rt().runTimeObjectCount(), before + 1);
  // A copy of the vertex list; the change reaches the mesh only through SetVertices.
  std::vector<Vector3> moved = own->vertices();
  moved[0] = {5, 5, 5};
  own->SetVertices(moved);
  EXPECT_EQ(shared->vertices(), authored);

  const platform::Ref<platform::Mesh> kept(own);
  platform::Destroy(own);
  EXPECT_TRUE(kept);  // present until the end of the frame
  rt().RunFrames(1);
  EXPECT_FALSE(kept);
  EXPECT_EQ(filter->sharedMesh(), nullptr);
  EXPECT_EQ(filter->mesh(), nullptr);
  EXPECT_EQ(rt().runTimeObjectCount(), before);
  EXPECT_EQ(shared->vertices(), authored);

  // A mesh the runtime does not own is left alone by Destroy.
  platform::DestroyImmediate(shared.get());
  EXPECT_EQ(shared->vertices(), authored);
}

TEST_F(RendererTest, TrailAndParticleBoxesAreWorldDataAndStartAtTheirObject) {
  auto* go = platform::GameObject::Create("Fx");
  go->transform().SetPosition({1, 2, 3});
  auto* trail = go->AddComponent<platform::TrailRenderer>();
  auto* particles = go->AddComponent<platform::ParticleSystemRenderer>();
  EXPECT_EQ(trail->kind(), platform::RendererKind::Trail);
  EXPECT_EQ(particles->kind(), platform::RendererKind::Particle);
  ExpectBox(trail->bounds(), {1, 2, 3}, Vector3::zero());
  // Given in world space, so the object's position of (1, 2, 3) must not shift it.
  particles->SetWorldBounds(Bounds({0, 0, 0}, {2, 2, 2}));
  ExpectBox(particles->bounds(), {0, 0, 0}, {2, 2, 2});
}

// Billboards are drawn farthest along the view first; equal depths keep
// their array order; refilling the order allocates nothing.
TEST(BillboardOrderTest, TheFarthestAlongTheViewComesFirst) {
  std::vector<platform::Billboard> billboards(4);
  billboards[0].position = {0, 0, 2};
  billboards[1].position = {3, 0, 8};
  billboards[2].position = {-3, 1, 8};  // as deep as [1] seen along z
  billboards[3].position = {0, 0, 5};
  // Depth is the distance from the eye along the view direction, not the straight-line distance.
  // Along +z the depths are 2, 8, 8, 5, giving 1, 2, 3, 0. From z = 10 along -z they are 8, 2, 2,
  // 5, giving 0, 3, 1, 2. Along +x they are 10, 13, 7, 10, so 0 and 3 tie and keep their array
  // order.
  const struct {
    const char* view;
    Vector3 eye, forward;
    std::vector<std::uint32_t> order;
  } rows[] = {
      {"along +z", {0, 0, 0}, {0, 0, 1}, {1, 2, 3, 0}},
      {"along -z", {0, 0, 10}, {0, 0, -1}, {0, 3, 1, 2}},
      {"along +x", {-10, 0, 0}, {1, 0, 0}, {1, 0, 3, 2}},
  };
  std::vector<std::uint32_t> order;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.view);
    platform::OrderBillboardsBackToFront(billboards, row.eye, row.forward, order);
    EXPECT_EQ(order, row.order);
  }
  // The scope opens only after the loop has grown the order list to four entries, so the first
  // fill is not counted.
  platform::AllocationScope scope;
  platform::OrderBillboardsBackToFront(billboards, rows[0].eye, rows[0].forward, order);
  EXPECT_EQ(scope.count(), 0u);
}

TEST_F(RendererTest, TemplateRefsResolveByNameOnUse) {
  platform::TemplateRef unset;
  EXPECT_EQ(unset.get(), nullptr);
  platform::TemplateRef ref;
  // Reading succeeds before the template exists, because the name is looked up only when the
  // reference is used. Registering it later is enough for the same reference to resolve.
  ASSERT_TRUE(platform::FromJson(nlohmann::json("Cone"), ref));
  EXPECT_EQ(ref.get(), nullptr);  // not registered yet
  rt().RegisterTemplate("Cone", [](platform::GameObject&) {});
  ASSERT_NE(ref.get(), nullptr);
  EXPECT_EQ(ref.get(), platform::Resources::LoadTemplate("Cone"));
  EXPECT_EQ(platform::ToJson(ref), nlohmann::ordered_json("Cone"));
  EXPECT_FALSE(platform::FromJson(nlohmann::json(3), ref));
}

TEST(MaterialTest, NamedPropertiesAddOnFirstSet) {
  platform::Material m;
  EXPECT_FALSE(m.HasProperty("_Glow"));
  EXPECT_EQ(m.GetFloat("_Glow"), 0.0f);
  m.SetFloat("_Glow", 2.0f);
  m.SetFloat("_Glow", 3.0f);
  // The second set overwrote the first value instead of adding another entry under the same name.
  EXPECT_EQ(m.floats.size(), 1u);
  EXPECT_EQ(m.GetFloat("_Glow"), 3.0f);
  m.SetColor("_Tint", platform::Color::red());
  EXPECT_EQ(m.GetColor("_Tint"), platform::Color::red());
}

}  // namespace
