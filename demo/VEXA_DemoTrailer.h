#pragma once
// The demo trailer: a 1000 kg box trailer built as a template with the
// trailer's own authoring set-up (hitch joint, centre-of-mass marker, hitch
// trigger at the tip of its drawbar, connection point, rigid body), four host
// wheel colliders on a tandem axle around its middle (the rear pair steers
// itself), support legs under its nose and two tail lamps. Its hitch sits at
// the demo car's hitch height, so the demo car can back onto it on flat
// ground. Tests and the demo spawn it.

#include <functional>
#include <memory>
#include <string>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/game_object.h"

namespace platform {
class Mesh;
}

namespace QuorvaneGames {

class VEXA_TrailerController;

struct VEXA_DemoTrailer {
  static constexpr const char* TemplateName = "VEXA_DemoTrailer";
  // Names of the wheel collider objects under "Wheel Colliders" (and of
  // their models under "Wheel Models"): front left, front right, rear left, rear right.
  static constexpr const char* WheelNames[4] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};

  static constexpr float BodyLength = 4.0f;      // m, the box
  static constexpr float HitchReach = 3.0f;      // m from the root to the hitch, forward
  static constexpr float RestHeight = 0.45f;     // m of the root above flat ground at rest
  static constexpr float WheelRadius = 0.35f;    // m

  // The box's low-poly shape (demo/VEXA_DemoCarShape.h: paint, glass, trim
  // and accent sub-meshes), drawn by an object at BoxCenter() below the root.
  static std::unique_ptr<platform::Mesh> BoxMesh();
  static platform::Vector3 BoxCenter();

  // Builds the trailer on a (dormant) template root.
  static void Build(platform::GameObject& root);
  // Registers (or re-registers) the template `name`; `extra` runs last on its root.
  static void Register(const std::string& name = TemplateName,
                       std::function<void(platform::GameObject& root)> extra = {});
  // A woken copy of the template `name` at the pose, or nullptr without the template.
  static VEXA_TrailerController* Spawn(const std::string& name = TemplateName, platform::Vector3 position = {},
                                       platform::Quaternion rotation = platform::Quaternion::identity());
};

}  // namespace QuorvaneGames
