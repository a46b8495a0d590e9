#pragma once
// The demo car's tyres: a generated wheel mesh under each wheel's model (its
// axle along the model's x axis) with two sub-meshes, the tread and both
// sidewalls under the material "VEXA_DemoCar/Tire" and the rim (barrel and
// outer face) under "VEXA_DemoCar/Rim", both shared assets of the resource
// store; and the tire deformation on an object "TireDeformation" below the
// root, given the renderer's tire compute program when there is one. The
// wheel physics does not read these meshes.

#include <memory>

#include "vexa/platform/scene/game_object.h"

namespace platform {
class Mesh;
}

namespace QuorvaneGames {

struct VEXA_DemoCarTires {
  // The shape of a generated wheel (m).
  struct Shape {
    float radius = 0.33f;      // outer tread radius
    float width = 0.22f;       // tread width along the axle
    float rimRadius = 0.22f;   // how far out the rim reaches (and where the sidewalls start)
    int segments = 48;         // around the wheel
    int treadRings = 6;        // across the tread
    int sidewallRings = 4;     // from the rim out to the tread, per side
  };

  // A wheel mesh: sub-mesh 0 the rubber, sub-mesh 1 the rim; with normals,
  // texture coordinates (u around, v across) and tangents.
  static std::unique_ptr<platform::Mesh> MakeWheelMesh(const Shape& shape);

  // Adds the tyres and the tire deformation to a demo car template whose
  // wheel models sit at "Wheel_XX/Model" (radius in m).
  static void Build(platform::GameObject& root, float radius);
};

}  // namespace QuorvaneGames
