#pragma once
// What photo mode needs to start: a player vehicle (the shared test vehicle)
// and a player camera with its render camera, registered with the scene manager.

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace photo_player_fixture {

// The scene manager, with the player vehicle and camera set.
inline QuorvaneGames::VEXA_SceneManager* AddPhotoPlayer() {
  QuorvaneGames::VEXA_SceneManager* scene = QuorvaneGames::VEXA_SceneManager::Instance();
  vehicle_test::RegisterTestVehicle();
  scene->activePlayerVehicle = vehicle_test::SpawnTestVehicle();
  platform::GameObject* rig = platform::GameObject::Create("Player Camera");
  platform::GameObject::Create("Render Camera", &rig->transform())->AddComponent<platform::Camera>();
  scene->activePlayerCamera = rig->AddComponent<QuorvaneGames::VEXA_Camera>();
  return scene;
}

}  // namespace photo_player_fixture
