#pragma once
// VEXA_RearLeafVisual: drives dedicated, calibrated rear leaf-spring meshes
// of an open chassis model by six independent blend shapes, after the open
// chassis rig has posed the rear axle and the rear spring eyes in the same
// late pass. While the rig's pose of the frame is invalid the leaves keep
// their last weights. Weights are percentages and are not clamped; 100 on a
// displacement shape is ShapeDistance metres in the leaf mesh's own frame.

#include <array>
#include <string>
#include <vector>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class SkinnedMeshRenderer;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_OpenChassisRig;

class VEXA_RearLeafVisual : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_RearLeafVisual, platform::Behaviour, "QuorvaneGames.VEXA_RearLeafVisual", 110)

 public:
  struct Leaf {
    platform::Ref<platform::SkinnedMeshRenderer> renderer;  // carries the six shapes
    platform::Ref<platform::Transform> rearEye;              // moved by the rig
    platform::Vector3 restCenter;                            // neutral leaf centre, leaf mesh frame
    platform::Vector3 restRear;                              // neutral rear eye, leaf mesh frame
    platform::Vector3 axlePoint;                             // leaf centre attachment, axle frame
    std::array<int, 6> shapes{-1, -1, -1, -1, -1, -1};       // filled at start
  };

  static constexpr std::array<const char*, 6> ShapeNames = {"dz", "dx", "backdy", "backdz", "rollSin", "rollCos"};
  static constexpr float ShapeDistance = 0.1f;

  platform::Ref<VEXA_OpenChassisRig> rig;
  platform::Ref<platform::Transform> axle;
  std::vector<Leaf> leaves;
  bool ready = false;

  VEXA_RearLeafVisual() = default;
  VEXA_RearLeafVisual(const VEXA_RearLeafVisual&) = default;

  // One frame's leaf shapes (the late pass calls it).
  void UpdateLeaves();

 protected:
  void Start() override;
  void LateUpdate() override { UpdateLeaves(); }

 private:
  void Fail(const char* message);
  void Fail(const std::string& message);
};

}  // namespace QuorvaneGames
