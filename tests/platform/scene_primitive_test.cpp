// Primitives made at run time: a cube of 1 m with a box collider of size 1
// and the default material, a cylinder with its capsule collider; every
// primitive of a runtime draws the same shared mesh.

#include <gtest/gtest.h>

#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::GameObject;
using platform::PrimitiveType;
using PrimitiveTest = platform_test::RuntimeTest;

// Checks that the parts agree with one another: the collider's size of one about a zero centre
// matches mesh bounds that measure 1 in x and y. The sizes of the mesh are compared with a
// tolerance, those of the collider exactly.
TEST_F(PrimitiveTest, ACubeHasAUnitMeshABoxColliderOfSizeOneAndTheDefaultMaterial) {
  GameObject* cube = GameObject::CreatePrimitive(PrimitiveType::Cube);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->name(), "Cube");
  auto* collider = cube->GetComponent<platform::BoxCollider>();
  ASSERT_NE(collider, nullptr);
  EXPECT_EQ(collider->size(), platform::Vector3::one());
  EXPECT_EQ(collider->center(), platform::Vector3::zero());
  auto* filter = cube->GetComponent<platform::MeshFilter>();
  ASSERT_NE(filter, nullptr);
  ASSERT_NE(filter->sharedMesh(), nullptr);
  EXPECT_NEAR(filter->sharedMesh()->bounds().size().x, 1.0f, 1e-6f);
  EXPECT_NEAR(filter->sharedMesh()->bounds().size().y, 1.0f, 1e-6f);
  auto* renderer = cube->GetComponent<platform::MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  // Checked for null first, because two missing materials would also compare equal on the next
  // line.
  ASSERT_NE(platform::Material::Default(), nullptr);
  EXPECT_EQ(renderer->sharedMaterial(), platform::Material::Default());
  EXPECT_EQ(platform::Material::Default()->shader, "Standard");

  // Compares mesh pointers, not contents: a second cube that built an equal mesh of its own would
  // fail here.
  GameObject* second = GameObject::CreatePrimitive(PrimitiveType::Cube);
  EXPECT_EQ(second->GetComponent<platform::MeshFilter>()->sharedMesh(), filter->sharedMesh());
}

// The capsule and the mesh must describe the same shape: radius 0.5 gives a width of 1, which is
// the mesh's x extent, and height 2 is its y extent.
TEST_F(PrimitiveTest, ACylinderHasItsCapsuleColliderAlongItsAxis) {
  GameObject* cylinder = GameObject::CreatePrimitive(PrimitiveType::Cylinder);
  ASSERT_NE(cylinder, nullptr);
  EXPECT_EQ(cylinder->name(), "Cylinder");
  auto* collider = cylinder->GetComponent<platform::CapsuleCollider>();
  ASSERT_NE(collider, nullptr);
  EXPECT_FLOAT_EQ(collider->radius(), 0.5f);
  EXPECT_FLOAT_EQ(collider->height(), 2.0f);
  // Axis index 1 is y, the axis along which the mesh measures 2 below.
  EXPECT_EQ(collider->direction(), 1);
  // A cylinder gets the capsule instead of a box, not both.
  EXPECT_EQ(cylinder->GetComponent<platform::BoxCollider>(), nullptr);
  platform::Mesh* mesh = cylinder->GetComponent<platform::MeshFilter>()->sharedMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_NEAR(mesh->bounds().size().y, 2.0f, 1e-6f);
  EXPECT_NEAR(mesh->bounds().size().x, 1.0f, 1e-5f);
  EXPECT_EQ(cylinder->GetComponent<platform::MeshRenderer>()->sharedMaterial(), platform::Material::Default());
}

}  // namespace
