#pragma once
// VEXA_Visual_Dashboard: the in-car dashboard visuals, an add-on of the
// vehicle for cockpit views. Every frame it turns the steering-wheel model
// with the vehicle's steering angle (smoothed on scaled time), turns the RPM
// and speed needles with engine RPM and speed (optionally printing the value
// on a text label) and dims the interior lights to 0 unless the low beams
// are on. It only reads vehicle state. The wheel's and needles' poses are
// written only in a frame that draws the vehicle.

#include <vector>

#include "vexa/core/vehicle/VEXA_Component.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Text;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_Visual_Dashboard : public VEXA_Component {
  PLATFORM_TYPE(VEXA_Visual_Dashboard, VEXA_Component, "QuorvaneGames.VEXA_Visual_Dashboard", 0)

 public:
  enum class SteeringWheelRotateAround : int { XAxis = 0, YAxis = 1, ZAxis = 2 };
  enum class RotateAround : int { X = 0, Y = 1, Z = 2 };

  // One needle: turned from its start pose by -(multiplier × value) degrees.
  struct RPMDial {
    platform::Ref<platform::Transform> dial;  // the needle; may be empty
    float multiplier = 0.05f;                 // >= 0, needle degrees per unit of value
    RotateAround rotateAround = RotateAround::Z;
    platform::Quaternion dialOrgRotation = platform::Quaternion::identity();  // local rotation captured at start
    platform::Ref<platform::Text> text;       // optional label showing the value ("{0:0}")

    // Captures the needle's local rotation when it is set.
    void Init();
    void Update(float value);
  };

  struct InteriorLight {
    platform::Ref<platform::Light> lightSource;  // may be empty
    float intensity = 1.0f;                      // 0..10, brightness with the low beams on
    platform::LightRenderMode renderMode = platform::LightRenderMode::Auto;

    // Applies the render mode to the light when it is set.
    void Init();
    // Enables the light and sets its intensity: `intensity` when on, else 0.
    void Update(bool on);
  };

  VEXA_Visual_Dashboard() = default;
  VEXA_Visual_Dashboard(const VEXA_Visual_Dashboard&) = default;

  platform::Ref<platform::Transform> steeringWheel;  // the steering-wheel model; may be empty
  platform::Quaternion orgSteeringWheelRot = platform::Quaternion::identity();  // its local rotation when first seen
  platform::Ref<platform::Transform> orgSteeringWheelOwner;  // the model orgSteeringWheelRot belongs to
  SteeringWheelRotateAround steeringWheelRotateAround = SteeringWheelRotateAround::ZAxis;
  float steeringAngleMultiplier = 3.0f;  // >= 0, model degrees per degree of steering
  float steeringAngleSmoother = 5.0f;    // >= 0, follow rate
  RPMDial rPMDial;                       // engine RPM
  RPMDial speedDial;                     // km/h
  std::vector<InteriorLight> interiorLights;

  // The three per-frame steps. The frame pass smooths the steering wheel and
  // sets the lights every frame, but poses the wheel and the needles only in
  // a frame that draws the vehicle (VEXA_VehicleView).
  void SteeringWheel();  // smooths and poses
  void Dials();
  void Lights();

  // The authoring check: an interior light intensity below 0.01 becomes 1.
  void OnValidate();

  // Nothing to reload: every frame recomputes the poses from the vehicle.
  void Reload();

 protected:
  void Start() override;
  void Update() override;
  void ReloadOnEnableDisable() override { Reload(); }

 private:
  void SmoothSteeringWheel();
  void ShowSteeringWheel();
  static void CatchUpGauges(platform::Component& owner, int part);

  // The steering wheel's smoothed rotation, kept while the wheel is not drawn.
  struct SteeringState {
    platform::Ref<platform::Transform> model;  // the steering wheel it belongs to
    platform::Quaternion rotation = platform::Quaternion::identity();  // smoothed local rotation
    platform::Quaternion held = platform::Quaternion::identity();      // the model's rotation when last looked at or written
    bool valid = false;
  };
  platform::Transient<SteeringState> steering_;
};

}  // namespace QuorvaneGames
