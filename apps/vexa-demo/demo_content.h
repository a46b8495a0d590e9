#pragma once
// Meshes and materials of the demo scenes (they outlive every scene load),
// and a helper that places a drawn shape.

#include <memory>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/scene/game_object.h"

namespace demo_app {

struct CityContent;  // the demo city's textures, materials and merged meshes (city_scene.cpp)

struct DemoContent {
  std::unique_ptr<platform::Mesh> box = platform::ProceduralMesh::Box();
  std::unique_ptr<platform::Mesh> ground = platform::ProceduralMesh::Plane({400.0f, 400.0f}, 40);
  std::unique_ptr<platform::Mesh> cylinder = platform::ProceduralMesh::Cylinder(0.5f, 1.0f, 24);  // axis along y
  std::vector<std::unique_ptr<platform::Material>> materials;
  std::unique_ptr<platform::Texture2D> groundTexture;
  std::shared_ptr<CityContent> city;  // made on the first load of a city scene
  std::shared_ptr<CityContent> airfield;  // made on the first load of the Airfield scene

  // A new material of one colour, owned here.
  platform::Material* Paint(platform::Color color);
  // The ground's material: resources/Textures/VEXA_Ground.png tiled every
  // 4 m, so a moving car reads as moving; plain green when the file is missing.
  platform::Material* Ground();
};

// A shape drawn with the mesh and material at the pose (Euler angles in degrees).
platform::GameObject* AddShape(const char* name, platform::Mesh* mesh, platform::Material* material,
                               platform::Vector3 position, platform::Vector3 euler, platform::Vector3 scale);

// Fog and ambient light of an outdoor scene under a sky of this colour, and a
// sun that casts soft shadows.
void AddSkyAndSun(platform::Color sky);

}  // namespace demo_app
