#pragma once
// Shared set-up of the player camera suites: a fresh runtime, a small vehicle
// (a rigid body with a box collider and a 2 x 1.4 x 4.5 m box renderer, no
// gravity) and the camera rig (root with the player camera, a render camera
// child that wakes into the pivot).

#include <memory>

#include <gtest/gtest.h>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_HoodCamera.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/support/runtime_fixture.h"

namespace drivers_test {

class CameraTest : public platform_test::RuntimeTest {
 protected:
  using Camera = QuorvaneGames::VEXA_Camera;
  using Mode = QuorvaneGames::VEXA_Camera::CameraMode;

  CameraTest() {
    vehicle = SpawnVehicle("Car", {0.0f, 1.0f, 0.0f});
    platform::GameObject* root = platform::GameObject::Create("Player Camera");
    platform::GameObject* render = platform::GameObject::Create("Render Camera", &root->transform());
    render->AddComponent<platform::Camera>();
    camera = root->AddComponent<Camera>();
  }

  QuorvaneGames::VEXA_CarController* SpawnVehicle(const char* name, platform::Vector3 position) {
    platform::GameObject* car = platform::GameObject::Create(name);
    car->transform().SetPosition(position);
    auto* body = car->AddComponent<platform::Rigidbody>();
    body->SetUseGravity(false);
    body->SetMass(1500.0f);
    car->AddComponent<platform::BoxCollider>()->SetSize({2.0f, 1.4f, 4.5f});
    platform::GameObject* shell = platform::GameObject::Create("Body", &car->transform());
    shell->transform().SetLocalScale({2.0f, 1.4f, 4.5f});
    shell->AddComponent<platform::MeshFilter>()->SetSharedMesh(box_.get());
    shell->AddComponent<platform::MeshRenderer>();
    return car->AddComponent<QuorvaneGames::VEXA_CarController>();
  }

  // Points the camera at the vehicle without the automatic framing.
  void Follow() {
    camera->TPSAutoFocus = false;
    camera->SetTarget(vehicle);
  }

  platform::Camera& Render() { return *camera->actualCamera.get(); }
  platform::Transform& Root() { return camera->transform(); }

  std::unique_ptr<platform::Mesh> box_ = platform::ProceduralMesh::Box();
  QuorvaneGames::VEXA_CarController* vehicle = nullptr;
  Camera* camera = nullptr;
};

}  // namespace drivers_test
