#pragma once
// The open-chassis demo car: the demo car without a body shell, its wheels on
// the rest hubs of an open chassis geometry, carrying a generated model of
// its running gear and the open chassis rig that drives it. The model has
// one object named "OC_" + role for every role the rig knows, at the
// geometry's points: the rack with its inner tie-rod markers, the front
// uprights on their lower and upper arms with the outer tie-rod markers, the
// tie rods, the rigid rear axle carrying the rear uprights and the pinion,
// brake pads on every upright, damper and spring markers with the damper
// bodies and rods, the spring carriers with their coil-spring meshes (shape
// "Length"), the rear shackles and leaf meshes (shapes "dz", "dx", "backdy",
// "backdz"), the steering-column segments, the prop shaft with its slip
// joint and end markers, and a brake hose per wheel (shapes "EndX", "EndY",
// "EndZ", "TangentX", "TangentY", "TangentZ") with its end and tangent
// markers on the upright. Parts that move with the chassis sit under an
// "OpenChassis" group below the root. Tests, the demo and benchmarks spawn it.

#include <functional>
#include <string>

#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/effects/VEXA_OpenChassisRig.h"

namespace platform {
class Material;
}

namespace QuorvaneGames {

// Colours of the generated model; a missing one draws with the default material.
struct VEXA_DemoOpenChassisMaterials {
  platform::Material* frame = nullptr;   // rails, arms, axle
  platform::Material* steel = nullptr;   // rack, rods, shafts, column
  platform::Material* accent = nullptr;  // springs, uprights, calipers
  platform::Material* rubber = nullptr;  // hoses, the stand-in tires
};

struct VEXA_DemoOpenChassis {
  static constexpr const char* TemplateName = "VEXA_DemoOpenChassis";

  // The demo car's options for this geometry: wheelbase, track and wheel
  // mount height from it, no lamps, the body collider above the running gear.
  static VEXA_DemoCarOptions CarOptions(const VEXA_OpenChassisRig::Geometry& geometry,
                                        VEXA_DemoCarOptions options = {});
  // Adds the running-gear model for the geometry below the (dormant) root,
  // whose frame is the geometry's.
  static void BuildModel(platform::GameObject& root, const VEXA_OpenChassisRig::Geometry& geometry,
                         const VEXA_DemoOpenChassisMaterials& materials = {});
  // Builds the whole car on a (dormant) template root: the demo car, its
  // wheels moved onto the rest hubs with a tire each (the demo car's tyres,
  // or a rubber drum when options.tires is off), the model and the rig with
  // the geometry, the four wheels and the front axle.
  static VEXA_OpenChassisRig* Build(platform::GameObject& root, const VEXA_OpenChassisRig::Geometry& geometry = {},
                                    const VEXA_DemoCarOptions& options = {},
                                    const VEXA_DemoOpenChassisMaterials& materials = {});
  // Registers (or re-registers) the template `name`; `extra` runs last on its root.
  static void Register(const std::string& name = TemplateName, VEXA_OpenChassisRig::Geometry geometry = {},
                       VEXA_DemoCarOptions options = {}, VEXA_DemoOpenChassisMaterials materials = {},
                       std::function<void(platform::GameObject& root)> extra = {});
};

}  // namespace QuorvaneGames
