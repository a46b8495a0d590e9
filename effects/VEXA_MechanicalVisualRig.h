#pragma once
// VEXA_MechanicalVisualRig: a data-driven show rig for vehicles with any
// number of axles. Authors add mechanism visuals (uprights, rockers, links
// such as arms, rods and damper halves, and dedicated leaf meshes) under one
// visual root; every frame in the late pass (after the wheels placed their
// models) the rig makes them follow the wheels' current visual poses:
// uprights first, rockers second, links third, leaves last. It never moves
// the wheels' own models and never touches physics. Any failure, at start or
// in a frame, logs "Mechanical visual rig: " + the reason and disables the
// rig for good; writes already made in a failing frame stay.
//
// rot(u, a) is a rotation of a degrees about u; +X right, +Y up, +Z forward.
// Leaf weights are percentages (100 is one metre in the leaf mesh's frame),
// not clamped.

#include <array>
#include <string>
#include <vector>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class SkinnedMeshRenderer;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_WheelCollider;

class VEXA_MechanicalVisualRig : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_MechanicalVisualRig, platform::Behaviour, "QuorvaneGames.VEXA_MechanicalVisualRig", 110)

 public:
  struct WheelBinding {
    platform::Ref<VEXA_WheelCollider> wheel;        // its current wheel model is read every frame
    platform::Ref<platform::Transform> upright;     // an added upright under the visual root
    platform::Vector3 positionOffset;               // from the wheel centre, non-spinning wheel frame
    platform::Vector3 rotationOffsetEuler;          // degrees, applied z, then x, then y
    platform::Quaternion rotationOffset = platform::Quaternion::identity();  // made at start
  };

  struct Link {
    platform::Ref<platform::Transform> part;   // pivot on the start marker in the neutral pose
    platform::Ref<platform::Transform> start;  // markers; neither inside the part
    platform::Ref<platform::Transform> end;
    platform::Vector3 localAxis{0.0f, 0.0f, 1.0f};  // the part's centreline: ±X, ±Y or ±Z
    bool fitLength = true;                          // stretch along the axis to the marker distance
    // Recorded at start.
    platform::Vector3 restDirection;                                        // unit, rig frame
    platform::Vector3 restScale = platform::Vector3::one();                 // local scale
    platform::Quaternion restRotation = platform::Quaternion::identity();  // relative to the rig
    float restLength = 0.0f;                                                // world m
    int axis = -1;                                                          // 0 X, 1 Y, 2 Z
  };

  struct LeafBinding {
    platform::Ref<platform::SkinnedMeshRenderer> renderer;  // carries the six LeafShapes
    platform::Ref<platform::Transform> center;              // follows the axle seat
    platform::Ref<platform::Transform> end;                 // rear leaf end
    platform::Vector3 restCenter;                           // leaf mesh frame
    platform::Vector3 restEnd;                              // leaf mesh frame
    std::array<int, 6> shapes{-1, -1, -1, -1, -1, -1};      // found at start
  };

  struct LeverBinding {
    platform::Ref<platform::Transform> part;        // rocker pivot directly under the visual root
    platform::Ref<VEXA_WheelCollider> wheel;        // read only
    platform::Vector3 localAxis{1.0f, 0.0f, 0.0f};  // in the neutral pivot's own frame
    float degreesPerMeter = 360.0f;                 // per metre of wheel travel along the rig's up
    float maximumAngle = 45.0f;                     // degrees, 0..89
    // Recorded at start.
    platform::Quaternion restRotation = platform::Quaternion::identity();
    float restWheelHeight = 0.0f;
    float CurrentAngle = 0.0f;  // degrees, the last applied angle
  };

  static constexpr std::array<const char*, 6> LeafShapes = {"CenterX", "CenterY", "CenterZ", "EndX", "EndY", "EndZ"};

  platform::Ref<platform::Transform> visualRoot;
  std::vector<WheelBinding> wheels;
  std::vector<Link> links;
  std::vector<LeafBinding> leaves;
  std::vector<LeverBinding> levers;
  bool ready = false;

  VEXA_MechanicalVisualRig() = default;
  VEXA_MechanicalVisualRig(const VEXA_MechanicalVisualRig&) = default;

  bool PoseValid() const { return *poseValid_; }
  // Empty once set up, else the failure's message.
  const std::string& ValidationError() const { return *validationError_; }

  // The wheel's non-spinning frame.
  static platform::Quaternion Alignment(const VEXA_WheelCollider& wheel);

  // The start-up checks; false (after Fail) on the first failure.
  bool SetUp();
  // One frame's pose (the late pass calls it).
  void Pose();

  bool InitializeLevers(std::vector<const platform::Transform*>& driven);
  bool UpdateLevers();
  bool Owned(const platform::Transform* part) const;
  static bool Finite(platform::Vector3 value);
  static bool Finite(platform::Quaternion value);
  void Fail(const std::string& message);

 protected:
  void Start() override { SetUp(); }
  void LateUpdate() override { Pose(); }
  void OnDisable() override { *poseValid_ = false; }

 private:
  bool InsideVehicle(const platform::Transform* object) const;

  platform::Transient<bool> poseValid_;
  platform::Transient<std::string> validationError_;
};

}  // namespace QuorvaneGames
