#pragma once
// VEXA_OpenChassisRig: the open chassis show rig. It sits on a vehicle root
// that carries a model of its running gear (rack, tie rods, uprights on
// parallel arms, a rigid rear axle on leaf springs, springs, dampers, brake
// pads, a steering column, a prop shaft and brake hoses) and makes that model
// follow the four simulated wheels. It never applies forces.
//
// This header holds the linkage geometry with its pure kinematics (where the
// wheels sit at rest, how a front upright swings with travel, the knuckle yaw
// for a rack position in closed form, the rack position for a centre steering
// angle by bisection, and the validation of a geometry), the roles the model
// provides, how they resolve to model objects (explicit bindings or objects
// named "OC_" + role), the validation of the model against the geometry and
// the binding that records rest poses, blend-shape indices, orientation links
// and hoses for the per-frame pose.
//
// Frame: the vehicle root's, in metres, +X right, +Y up, +Z forward. Wheels
// are indexed FL, FR, RL, RR (0..3); the side s of a wheel is +1 on the right
// (odd index), -1 on the left. Right-side points are authored; the left side
// mirrors them. Blend-shape weights are percentages and are not clamped.
// Messages are empty strings when there is nothing to report.

#include <array>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/math/vector4.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class SkinnedMeshRenderer;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_Axle;
class VEXA_CarController;
class VEXA_WheelCollider;

class VEXA_OpenChassisRig : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_OpenChassisRig, platform::Behaviour, "QuorvaneGames.VEXA_OpenChassisRig", 100)

 public:
  // Dimensions and attachment points in the vehicle root's frame. The
  // authoring limits in the trailing comments are advice; ValidateGeometry
  // decides at run time.
  struct Geometry {
    float wheelbase = 2.9f;                                 // m, >= 0.01, front to rear axle centre
    float frontTrack = 1.65f;                               // m, >= 0.01, between the front wheel centres
    float rearTrack = 1.65f;                                // m, >= 0.01, between the rear wheel centres
    platform::Vector3 frontAxleCenter{0.0f, 0.36f, 1.45f};  // m, neutral midpoint of the front wheel centres
    float rearHubHeight = 0.36f;                            // m, neutral rear wheel-centre height
    float compression = 0.08f;                              // m, >= 0.001, largest visible upward travel
    float droop = 0.08f;                                    // m, >= 0.001, largest visible downward travel
    float steeringLimit = 28.0f;                            // degrees, 1..70, largest centre steering angle
    float rackTravel = 0.1f;                                // m, >= 0.001, rack displacement each way
    platform::Vector3 suspensionPivot{0.3f, 0.0f, 0.0f};    // m, right arm hinge from the front axle centre
    float lowerJointHeight = -0.12f;                        // m, lower ball joint above the upright origin
    float upperJointHeight = 0.12f;                         // m, upper ball joint above the upright origin
    platform::Vector3 hubOffset{0.02f, 0.0f, 0.0f};         // m, right wheel centre minus right upright origin
    platform::Vector3 steeringArm{-0.054f, 0.0f, -0.19f};   // m, outer tie-rod end from the right upright origin
    platform::Vector3 rackInner{0.3f, 0.0f, -0.19f};        // m, right inner tie-rod end from the front axle centre
    platform::Vector3 rackOrigin{0.0f, 0.0f, -0.19f};       // m, visual rack origin from the front axle centre
    float leafHalfSpacing = 0.54f;                          // m, >= 0.001, leaf seat from the rear axle centre
    float shackleLength = 0.14f;                            // m, >= 0.001, between a shackle's eyes
    float shackleResponse = 2.0f;                           // >= 0, shackle angle = atan(leaf displacement × this)
    int leavesPerSide = 4;                                  // 1..12 leaf meshes per rear side
    float springShapeDistance = 0.16f;                      // m, >= 0.0001, length change of 100 % "Length"
    float leafShapeDistance = 0.1f;                         // m, >= 0.0001, displacement of 100 % leaf shape
    float hoseShapeDistance = 0.1f;                         // hose-mesh local m, >= 0.0001, of 100 % hose shape
    float padTravel = 0.0015f;                              // parent-local units, >= 0, each brake pad's travel
    platform::Vector3 padAxis{1.0f, 0.0f, 0.0f};            // closing axis in each pad's parent frame
    int columnSegments = 3;                                 // 1..12 rotating steering-column segments
    platform::Vector3 columnAxis{0.0f, 0.0f, 1.0f};         // spin axis in each column segment's own frame
    float pinionRadius = 0.012f;                            // m, >= 0.0001, rack travel ÷ this = column radians
    float driveshaftRatio = 3.7f;                           // >= 0, prop-shaft turns per mean rear-wheel turn

    Geometry Copy() const { return *this; }
  };

  // Which visual groups are animated; switch one off when the model lacks its parts.
  struct Mechanisms {
    bool springs = true;     // front coil springs by their "Length" shape
    bool dampers = true;     // front and rear dampers between their end markers
    bool leaves = true;      // rear leaf shapes and shackles
    bool pads = true;        // brake pads close from brake input
    bool column = true;      // steering-column segments spin with the rack
    bool driveshaft = true;  // prop shaft oriented and spun
    bool hoses = true;       // hose end and tangent shapes

    Mechanisms Copy() const { return *this; }
  };

  // An explicit role → object assignment; the role has no "OC_" prefix.
  struct PartBinding {
    std::string role;
    platform::Ref<platform::Transform> target;  // must belong to this vehicle
  };

  // A part oriented from one marker toward another.
  struct Link {
    platform::Ref<platform::Transform> part;
    platform::Ref<platform::Transform> start;
    platform::Ref<platform::Transform> end;
    platform::Vector3 restDirection;                                    // unit, root frame, at binding
    platform::Quaternion restRotation = platform::Quaternion::identity();  // part relative to the root
  };

  // A brake hose bent by six shapes, in the order "EndX", "EndY", "EndZ",
  // "TangentX", "TangentY", "TangentZ".
  struct Hose {
    platform::Ref<platform::SkinnedMeshRenderer> renderer;
    platform::Ref<platform::Transform> end;
    platform::Ref<platform::Transform> tangent;
    platform::Vector3 restEnd;      // end marker in the hose mesh's own frame at binding
    platform::Vector3 restTangent;  // tangent marker minus end marker, same frame
    std::array<int, 6> shapes{};    // blend-shape indices
    std::array<platform::Vector3, 6> axes{};  // unit, hose mesh frame
  };

  // One resolved role: "OC_" + role and its object.
  struct PartEntry {
    std::string key;
    platform::Ref<platform::Transform> object;
  };
  using PartMap = std::vector<PartEntry>;  // in insertion order

  static constexpr std::array<const char*, 4> Codes = {"FL", "FR", "RL", "RR"};
  static constexpr std::array<const char*, 6> HoseShapes = {"EndX", "EndY", "EndZ", "TangentX", "TangentY", "TangentZ"};
  static constexpr const char* Prefix = "OC_";
  static constexpr float SetupTolerance = 0.002f;  // m, root frame
  static const Geometry DefaultGeometry;

  // ---- Linkage kinematics (pure; no allocation) ----

  // Neutral wheel centre of wheel 0..3.
  static platform::Vector3 RestHub(const Geometry& g, int wheel);
  // Upright origin of the front side (-1 left, +1 right) raised by `height` m
  // of travel; NaN in all three components when out of reach.
  static platform::Vector3 FrontKnuckle(const Geometry& g, int side, float height);
  static platform::Vector3 Mirror(platform::Vector3 point, int side) { return {side * point.x, point.y, point.z}; }
  // Tie-rod length of the neutral geometry, m.
  static float TieLengthFor(const Geometry& g);
  // Knuckle yaw (radians, positive turns +Z toward +X) of a front side at
  // `height` m of travel and rack displacement `rackPosition` m; NaN when unreachable.
  static float SolveSteer(const Geometry& g, int side, float height, float rackPosition);
  // Rack displacement (m) for a centre steering angle in degrees; NaN when unreachable.
  static float SolveRack(const Geometry& g, float centerDegrees);
  // The same on DefaultGeometry; `height` is clamped to its travel first.
  static float SolveSteer(int side, float height, float rackPosition);
  static float SolveRack(float centerDegrees);
  // Empty for a valid geometry (nullptr is "no geometry"), else the first failure.
  static std::string ValidateGeometry(const Geometry* g);
  static std::string ValidateGeometry(const Geometry& g) { return ValidateGeometry(&g); }

  // ---- Authored ----
  Geometry geometry;
  Mechanisms mechanisms;
  std::vector<PartBinding> bindings;  // empty: objects named "OC_" + role
  std::vector<platform::Ref<VEXA_WheelCollider>> wheels =
      std::vector<platform::Ref<VEXA_WheelCollider>>(4);  // FL, FR, RL, RR; read only
  platform::Ref<VEXA_Axle> frontAxle;                   // the steering axle that drives the rack

  VEXA_OpenChassisRig() = default;
  VEXA_OpenChassisRig(const VEXA_OpenChassisRig&) = default;

  // Empty when set-up and the last pose succeeded, else the reason.
  const std::string& ValidationError() const { return *validationError_; }
  // Pose read-outs (filled by the per-frame pose).
  bool PoseValid() const { return *poseValid_; }
  float MaximumHubError() const { return *maximumHubError_; }          // m
  float MaximumHeadingError() const { return *maximumHeadingError_; }  // degrees
  float MaximumJointError() const { return *maximumJointError_; }      // m
  platform::Vector4 Travel() const { return *travelReadout_; }         // m per wheel FL, FR, RL, RR, up positive

  // The roles the model must provide for the authored mechanisms and geometry, in order.
  std::vector<std::string> RequiredRoles() const;
  // Empty when the rig can be bound, else the first problem.
  std::string ValidateSetup() const;
  // Resolves every required role to an object; false with the message on failure.
  bool ResolveParts(PartMap& out, std::string& error) const;

  // Authoring: one binding per required role, filled by the naming convention.
  void AssignNamedBindings();
  // Authoring: overwrites the dimensions and right-side attachment points
  // from the neutral model. Empty on success, else why it could not.
  std::string CaptureGeometryFromModel();

  // Centre of the root-frame box around every drawn renderer at or under the model.
  platform::Vector3 WheelModelCenter(const platform::Transform& model) const;
  // A name with "_Export" removed and everything from the first "." cut.
  static std::string CleanName(std::string_view name);

  // Run-time state, made at binding (a copy of the component starts unbound).
  struct State {
    Geometry activeGeometry;
    Mechanisms activeMechanisms;
    std::optional<std::array<platform::Vector3, 4>> neutralWheelCenters;
    PartMap parts;
    std::unordered_map<platform::Ref<platform::Transform>, platform::Quaternion> restRotations;
    std::vector<Link> links;
    std::unordered_map<platform::Ref<platform::SkinnedMeshRenderer>, std::unordered_map<std::string, int>> shapeIndices;
    std::array<platform::Vector3, 4> physicalHubs{};
    std::array<platform::Vector3, 2> frontPositions{};
    std::array<platform::Vector3, 2> frontCenters{};
    std::array<platform::Quaternion, 4> spins{platform::Quaternion::identity(), platform::Quaternion::identity(),
                                              platform::Quaternion::identity(), platform::Quaternion::identity()};
    std::array<float, 4> travel{};
    std::array<float, 2> frontAngles{};  // radians
    std::array<float, 2> armAngles{};    // degrees
    std::array<platform::Ref<platform::Transform>, 4> knuckles;
    std::array<platform::Ref<platform::Transform>, 2> lowerArms, upperArms;
    std::array<platform::Ref<platform::SkinnedMeshRenderer>, 2> springs;
    std::array<float, 2> springRest{};
    std::array<platform::Ref<platform::Transform>, 2> shockLower, shockUpper, tieInner, tieOuter;
    std::array<platform::Ref<platform::Transform>, 2> shackles;  // RL, RR
    std::array<std::vector<platform::Ref<platform::SkinnedMeshRenderer>>, 2> leaves;  // RL, RR rows
    std::array<std::array<platform::Ref<platform::Transform>, 2>, 4> pads;  // per wheel: "-1", "1"
    std::array<std::array<platform::Vector3, 2>, 4> padRest{};
    std::vector<platform::Ref<platform::Transform>> columns;
    std::vector<platform::Quaternion> columnRest;
    std::array<Hose, 4> hoses;
    platform::Ref<platform::Transform> rack, rearAxle, propShaft, pinion, transmissionOutput;
    platform::Ref<VEXA_CarController> car;
    bool bound = false;
    float propSpin = 0.0f;  // degrees
    float tieLength = 0.0f;  // m
  };
  const State& state() const { return *state_; }

  // One frame's pose with the frame's delta time (the late pass calls it):
  // samples the wheels, checks every input, then moves the model. A failed
  // frame moves nothing, logs nothing and leaves the component enabled.
  void Pose(float deltaTime);

 protected:
  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  static float MeanSteer(const Geometry& g, float rackPosition);
  static bool Finite(platform::Vector3 v);

  bool Bind(std::string& error);
  std::string ValidateWheels(const PartMap& parts) const;
  bool Inside(const platform::Transform& object) const;
  platform::Vector3 RootPoint(const platform::Transform& object) const;
  float LocalDistance(const platform::Transform& a, const platform::Transform& b) const;
  bool Part(std::string_view role, platform::Transform*& out, std::string& error) const;
  bool AddLink(std::string_view part, std::string_view start, std::string_view end, std::string& error);
  bool RequireShape(const platform::SkinnedMeshRenderer* renderer, std::string_view name, std::string& error) const;
  bool BindHoses(std::string& error);

  // Pose writers (root-frame inputs; see Pose).
  void Place(platform::Transform& part, platform::Vector3 localPosition) const;
  void Rotate(platform::Transform& part, platform::Quaternion delta) const;
  void Shape(const platform::Ref<platform::SkinnedMeshRenderer>& renderer, const std::string& name, float fraction) const;
  void UpdateHoses();
  void FailPose(const char* message);

  // Run-time read-outs and state: a copy of the component starts afresh.
  platform::Transient<std::string> validationError_;
  platform::Transient<bool> poseValid_;
  platform::Transient<float> maximumHubError_;
  platform::Transient<float> maximumHeadingError_;
  platform::Transient<float> maximumJointError_;
  platform::Transient<platform::Vector4> travelReadout_;
  platform::Transient<State> state_;
};

}  // namespace QuorvaneGames
