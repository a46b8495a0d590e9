#pragma once
// Scene-building helpers for the physics tests: a fresh runtime with one
// fixed step per frame, grounds, bodies of each collider kind, meshes.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/mesh_collider.h"
#include "vexa/platform/physics/physic_material.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/runtime/time.h"
#include "tests/support/runtime_fixture.h"

namespace platform_test {

enum class Kind { Box, Sphere, Capsule, Hull };

inline const char* KindName(Kind k) {
  switch (k) {
    case Kind::Box: return "Box";
    case Kind::Sphere: return "Sphere";
    case Kind::Capsule: return "Capsule";
    case Kind::Hull: return "Hull";
  }
  return "?";
}

class PhysicsTest : public RuntimeTest {
 protected:
  PhysicsTest() { SetStep(0.02f); }

  // One fixed step of `dt` per frame.
  void SetStep(float dt) {
    platform::Time::SetFixedDeltaTime(dt);
    platform::Time::SetCaptureDeltaTime(dt);
  }
  void Steps(int n) { rt().RunFrames(n); }
  // A new runtime (for each row of a table of cases).
  void Fresh(float dt = 0.02f) {
    runtime_.reset();
    runtime_ = std::make_unique<platform::Runtime>();
    SetStep(dt);
  }

  // A unit cube mesh (vertices at +-0.5) or a w x w grid of quads on y = 0
  // (front faces up) spanning `size` metres.
  platform::Mesh* CubeMesh() {
    auto mesh = std::make_unique<platform::Mesh>("Cube");
    std::vector<platform::Vector3> v;
    for (int i = 0; i < 8; ++i)
      v.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    mesh->SetVertices(v);
    mesh->RecalculateBounds();
    meshes_.push_back(std::move(mesh));
    return meshes_.back().get();
  }
  platform::Mesh* GridMesh(int cells, float size) {
    auto mesh = std::make_unique<platform::Mesh>("Grid");
    std::vector<platform::Vector3> v;
    std::vector<int> t;
    const float step = size / static_cast<float>(cells);
    const float half = size * 0.5f;
    for (int z = 0; z <= cells; ++z)
      for (int x = 0; x <= cells; ++x)
        v.push_back({static_cast<float>(x) * step - half, 0.0f, static_cast<float>(z) * step - half});
    const int row = cells + 1;
    for (int z = 0; z < cells; ++z)
      for (int x = 0; x < cells; ++x) {
        const int a = z * row + x;
        // Clockwise seen from above: front faces up.
        t.insert(t.end(), {a, a + row, a + 1, a + 1, a + row, a + row + 1});
      }
    mesh->SetVertices(v);
    mesh->SetTriangles(t);
    mesh->RecalculateBounds();
    meshes_.push_back(std::move(mesh));
    return meshes_.back().get();
  }

  // A static ground with its top at y = top: a wide box, or a triangle mesh.
  platform::GameObject* BoxGround(float top = 0.0f) {
    platform::GameObject* g = platform::GameObject::Create("Ground");
    g->AddComponent<platform::BoxCollider>()->SetSize({100, 1, 100});
    g->transform().SetPosition({0, top - 0.5f, 0});
    return g;
  }
  platform::GameObject* MeshGround(float top = 0.0f) {
    platform::GameObject* g = platform::GameObject::Create("MeshGround");
    g->AddComponent<platform::MeshCollider>()->SetSharedMesh(GridMesh(8, 40.0f));
    g->transform().SetPosition({0, top, 0});
    return g;
  }

  // A collider of the kind, 1 m tall as it rests: box 1 m, sphere radius 0.5,
  // capsule radius 0.5 and height 2 lying along x, hull the unit cube.
  platform::Collider* AddShape(platform::GameObject& g, Kind kind) {
    switch (kind) {
      case Kind::Box: return g.AddComponent<platform::BoxCollider>();
      case Kind::Sphere: return g.AddComponent<platform::SphereCollider>();
      case Kind::Capsule: {
        auto* c = g.AddComponent<platform::CapsuleCollider>();
        c->SetDirection(0);
        return c;
      }
      case Kind::Hull: {
        auto* m = g.AddComponent<platform::MeshCollider>();
        m->SetConvex(true);
        m->SetSharedMesh(CubeMesh());
        return m;
      }
    }
    return nullptr;
  }

  platform::Rigidbody* Body(Kind kind, const platform::Vector3& at, const std::string& name = "Body") {
    platform::GameObject* g = platform::GameObject::Create(name);
    g->transform().SetPosition(at);
    AddShape(*g, kind);
    return g->AddComponent<platform::Rigidbody>();
  }

  platform::PhysicMaterial* Material(float dynamicFriction, float staticFriction,
                                     platform::PhysicMaterialCombine mode = platform::PhysicMaterialCombine::Average,
                                     float bounciness = 0.0f) {
    auto m = std::make_unique<platform::PhysicMaterial>("Material");
    m->SetDynamicFriction(dynamicFriction);
    m->SetStaticFriction(staticFriction);
    m->SetFrictionCombine(mode);
    m->SetBounciness(bounciness);
    materials_.push_back(std::move(m));
    return materials_.back().get();
  }

 private:
  std::vector<std::unique_ptr<platform::Mesh>> meshes_;
  std::vector<std::unique_ptr<platform::PhysicMaterial>> materials_;
};

}  // namespace platform_test
