#pragma once
// Shared set-up of the AI suites.

#include <gtest/gtest.h>

#include "vexa/platform/nav/nav_mesh.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/scene/game_object.h"

namespace drivers_test {

// A static ground box (top at y = 0) and the navigation mesh baked from the scene.
inline void BakeGround() {
  auto* ground = platform::GameObject::Create("Ground")->AddComponent<platform::BoxCollider>();
  ground->SetSize({400.0f, 1.0f, 400.0f});
  ground->SetCenter({0.0f, -0.5f, 0.0f});
  platform::NavMeshSourceGeometry geometry;
  ASSERT_EQ(geometry.AddStaticColliders(), 1);
  platform::NavMeshBuildSettings settings;
  settings.cellSize = 0.5f;
  ASSERT_TRUE(platform::NavMesh::Bake(geometry, settings));
}

}  // namespace drivers_test
