/*
 * Checks how a bounding box and the biggest mesh are worked out from the renderers and mesh
 * filters below a transform. Each test builds a small object tree, sets the boxes by hand and
 * compares the result with corners that follow from the object's position plus the box's centre
 * and half its size. Skinned renderers take their box directly through localBounds, while a mesh
 * renderer takes it from the mesh in the filter beside it.
 */
#include <gtest/gtest.h>

#include "vexa/core/vehicle/VEXA_GetBounds.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/support/runtime_fixture.h"

namespace {

using QuorvaneGames::VEXA_GetBounds;
using platform::Bounds;
using platform::GameObject;
using platform::Vector3;

using GetBoundsTest = platform_test::RuntimeTest;

// The new object becomes a child of parent, so the centre and size given here are in the child's
// own space and move with the parent.
platform::SkinnedMeshRenderer* Box(GameObject& parent, const char* name, Vector3 center, Vector3 size) {
  auto* r = GameObject::Create(name, &parent.transform())->AddComponent<platform::SkinnedMeshRenderer>();
  r->localBounds = Bounds(center, size);
  return r;
}

TEST_F(GetBoundsTest, TrailAndParticleRenderersAreLeftOut) {
  GameObject& fx = *GameObject::Create("Fx");
  fx.transform().SetPosition({5, 1, 2});
  // The trail's box of 9 units would swallow the small boxes added later, so counting it by
  // mistake would show in both results.
  fx.AddComponent<platform::TrailRenderer>()->SetWorldBounds(Bounds({5, 1, 2}, {9, 9, 9}));
  fx.AddComponent<platform::ParticleSystemRenderer>();
  // Nothing else: the empty box at the world origin, not at the object.
  const Bounds empty = VEXA_GetBounds::GetBounds(fx.transform());
  EXPECT_EQ(empty.center(), Vector3::zero());
  EXPECT_EQ(empty.size(), Vector3::zero());
  EXPECT_EQ(VEXA_GetBounds::GetBoundsCenter(fx.transform()), Vector3::zero());

  Box(fx, "Body", {0, 0, 0}, {2, 2, 2});
  Box(fx, "Roof", {0, 2, 0}, {1, 1, 1});
  const Bounds both = VEXA_GetBounds::GetBounds(fx.transform());
  // Body spans 2 units around (5, 1, 2), giving (4, 0, 1) to (6, 2, 3). Roof sits 2 higher with
  // half a unit to each side, so it raises only the top, to 1 + 2 + 0.5 = 3.5.
  EXPECT_EQ(both.min(), Vector3(4, 0, 1));
  EXPECT_EQ(both.max(), Vector3(6, 3.5f, 3));
}

TEST_F(GetBoundsTest, InactiveChildrenDoNotCount) {
  GameObject& car = *GameObject::Create("Car");
  Box(car, "Body", {0, 0, 0}, {2, 2, 2});
  Box(car, "Spoiler", {0, 5, 0}, {1, 1, 1})->gameObject().SetActive(false);
  // The spoiler would reach y = 5.5 if it counted; the body alone ends at 1.
  EXPECT_EQ(VEXA_GetBounds::GetBounds(car.transform()).max().y, 1.0f);
}

TEST_F(GetBoundsTest, MaxBoundsExtentIsMeasuredInTheObjectsOwnAxes) {
  GameObject& parent = *GameObject::Create("Parent");
  parent.transform().SetRotation(platform::Quaternion::Euler(0, 30, 0));
  GameObject& body = *GameObject::Create("Body", &parent.transform());
  body.transform().SetLocalRotation(platform::Quaternion::Euler(10, 45, 20));
  body.AddComponent<platform::SkinnedMeshRenderer>()->localBounds = Bounds({0, 0, 0}, {2, 1.5f, 4});
  const platform::Quaternion before = body.transform().localRotation();
  // Half of the longest side, 4 / 2 = 2, whatever the tilt of the body or its parent. A box
  // aligned to the world axes would come out larger.
  EXPECT_NEAR(VEXA_GetBounds::MaxBoundsExtent(body.transform()), 2.0f, 1e-5f);
  EXPECT_EQ(body.transform().localRotation(), before);
}

TEST_F(GetBoundsTest, BiggestMeshByBoxDiagonalFirstOnATie) {
  platform::Mesh small("Small"), wide("Wide"), same("Same");
  small.SetBounds(Bounds({0, 0, 0}, {1, 1, 1}));
  wide.SetBounds(Bounds({5, 0, 0}, {3, 0.5f, 0.5f}));
  same.SetBounds(Bounds({0, 9, 0}, {0.5f, 3, 0.5f}));  // as long a diagonal as Wide
  GameObject& car = *GameObject::Create("Car");
  GameObject::Create("Empty", &car.transform())->AddComponent<platform::MeshFilter>();
  auto filter = [&](const char* name, platform::Mesh* mesh) {
    auto* f = GameObject::Create(name, &car.transform())->AddComponent<platform::MeshFilter>();
    f->SetSharedMesh(mesh);
    return f;
  };
  // A filter without a mesh is passed over, so a tree holding nothing else gives null.
  EXPECT_EQ(VEXA_GetBounds::GetBiggestMesh(car.transform()), nullptr);
  filter("A", &small);
  platform::MeshFilter* w = filter("B", &wide);
  filter("C", &same);
  filter("Hidden", &wide)->gameObject().SetActive(false);
  // Squared diagonals are 3 for Small and 9 + 0.25 + 0.25 = 9.5 for both Wide and Same, so the
  // earlier filter wins.
  EXPECT_EQ(VEXA_GetBounds::GetBiggestMesh(car.transform()), w);
}

TEST_F(GetBoundsTest, MeshRenderersCoverTheirMeshThroughTheTransform) {
  platform::Mesh mesh("Box");
  mesh.SetBounds(Bounds({0, 0.5f, 0}, {2, 1, 4}));
  GameObject& body = *GameObject::Create("Body");
  body.transform().SetPosition({0, 0, 10});
  auto* renderer = body.AddComponent<platform::MeshRenderer>();
  EXPECT_EQ(renderer->kind(), platform::RendererKind::Mesh);
  EXPECT_EQ(renderer->bounds().center(), Vector3(0, 0, 10));  // no filter yet
  EXPECT_EQ(renderer->bounds().size(), Vector3::zero());
  body.AddComponent<platform::MeshFilter>()->SetSharedMesh(&mesh);
  EXPECT_EQ(VEXA_GetBounds::GetBounds(body.transform()).min(), Vector3(-1, 0, 8));
  EXPECT_EQ(VEXA_GetBounds::GetBounds(body.transform()).max(), Vector3(1, 1, 12));
}

}  // namespace
