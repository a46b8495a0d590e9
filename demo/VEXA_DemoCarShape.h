#pragma once
// The low-poly shapes of the demo's bodywork, built in code as closed meshes
// of patches (smooth inside a patch, hard edges between patches), dense
// enough that a dent shows:
// - the car body: a lower body on the body collider's box with a sloped
//   bonnet, a flat boot deck, bumpers and a grille, sills below the box and
//   arches cut around the wheels, and a cabin on it with a raked windscreen,
//   side windows in dark frames split by a pillar, and a rear window;
// - a panel lying on the car's top surface (the detachable hood);
// - the trailer's box: rounded corners, a crowned roof, arches over its
//   tandem axle and a rear bumper bar.
// Each mesh has the sub-meshes of SubMesh, so a renderer takes one material
// per entry (paint, glass, trim, accent); the accent is the band over the
// doors, painted like the body unless a car gives it a colour of its own.

#include <memory>

#include "vexa/platform/math/vector3.h"

namespace platform {
class Mesh;
}

namespace QuorvaneGames {

struct VEXA_DemoCarOptions;

struct VEXA_DemoCarShape {
  enum SubMesh : int { Paint = 0, Glass = 1, Trim = 2, Accent = 3 };
  static constexpr int SubMeshCount = 4;

  // The car body for the options' box, wheels and suspension, in the frame
  // of an object at options.bodyCenter.
  static std::unique_ptr<platform::Mesh> CarBody(const VEXA_DemoCarOptions& options);
  // The height of the car body's top surface (bonnet, roof or boot deck) at
  // (x, z) of the car's root frame, m.
  static float CarTopHeight(const VEXA_DemoCarOptions& options, float x, float z);
  // A panel `thickness` m thick lying just on the car body's top surface
  // over the rectangle `width` by `length` m centred at (centre.x, centre.z)
  // of the root frame, in the frame of an object at `centre` (root frame).
  static std::unique_ptr<platform::Mesh> CarPanel(const VEXA_DemoCarOptions& options, float width, float length,
                                                  float thickness, platform::Vector3 centre);

  // The trailer's box of `size` (m) in the frame of an object at its centre
  // `centre` (root frame), with arches over wheels of `wheelRadius` whose
  // centres stand at height `wheelY` of the root frame on the axles at
  // `frontAxle` and `rearAxle` (root z, m).
  static std::unique_ptr<platform::Mesh> TrailerBox(platform::Vector3 size, platform::Vector3 centre, float wheelRadius,
                                                    float wheelY, float frontAxle, float rearAxle);
};

}  // namespace QuorvaneGames
