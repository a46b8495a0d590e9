#pragma once
// VEXA_TrailerController: a trailer body that a vehicle can tow. The hitch is
// the configurable joint on the trailer's object, connected to the towing
// vehicle's body while hitched; every attach and detach arms a 1 s lockout
// against hitching again. While free the legs are shown and every wheel holds
// the parking brake; while hitched the legs are hidden, the wheels brake with
// the vehicle's brake input and get its throttle, a jackknife limiter keeps
// the trailer within `maxAngle` of the vehicle, and the trailer's lamps follow
// the vehicle's. The wheels are the host's own wheel colliders; steering ones
// steer themselves along the ground's sideways slip.

#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/physics/configurable_joint.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class GameObject;
class Rigidbody;
class Transform;
class WheelCollider;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;
class VEXA_Light;
class VEXA_TrailerAttacher;

class VEXA_TrailerController : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_TrailerController, VEXA_GenericComponent, "QuorvaneGames.VEXA_TrailerController", 0)

 public:
  static constexpr float ParkingBrakeTorque = 5000.0f;     // N·m on every wheel while free
  static constexpr float TowedBrakeDeceleration = 6.0f;   // m/s² of braking while towed at full brake

  // One wheel of the trailer: a host wheel collider and its visible model.
  struct TrailerWheel {
    platform::Ref<platform::WheelCollider> wheelCollider;
    platform::Ref<platform::Transform> wheelModel;  // placed at the collider's pose every frame
    bool steering = false;                          // the wheel steers itself along the ground's slip
    float maxSteerAngle = 40.0f;                    // degrees, 0 .. 50
    platform::Vector3 localPosition;                // the collider's rest local position; filled on first use

    // Motor or brake torque (N·m) on the collider, when there is one.
    void Torque(float torque);
    void Brake(float brakeTorque);
  };

  // The joint motions applied on hitching.
  struct JointRestrictions {
    using Motion = platform::ConfigurableJointMotion;
    Motion motionX = Motion::Free;
    Motion motionY = Motion::Free;
    Motion motionZ = Motion::Free;
    Motion angularMotionX = Motion::Limited;
    Motion angularMotionY = Motion::Free;
    Motion angularMotionZ = Motion::Limited;

    void Get(const platform::ConfigurableJoint& joint);  // the joint's six motions into the record
    void Set(platform::ConfigurableJoint& joint) const;  // the record's six motions onto the joint
    static void Reset(platform::ConfigurableJoint& joint);  // all six motions of the joint Free
  };

  VEXA_TrailerController() = default;
  VEXA_TrailerController(const VEXA_TrailerController&) = default;

  platform::Ref<VEXA_CarController> carController;  // the towing vehicle; set on hitching, cleared on detaching
  std::vector<TrailerWheel> trailerWheels;
  platform::Ref<platform::Transform> COM;           // centre-of-mass marker, applied while hitched
  platform::Ref<platform::GameObject> legs;         // support legs, shown while free
  float timer = 0.0f;                               // s, 0 .. 1: re-hitch lockout left
  platform::Ref<VEXA_TrailerAttacher> attacher;     // the hitch trigger at the front of the trailer
  bool attached = false;                            // the hitch joint has a connected body (every physics step)

  // The chase camera while this trailer is hitched.
  bool manualSetCameraDistanceAndHeight = false;  // use the two values below instead of framing automatically
  float TPSDistance = 20.0f;                      // m behind, >= 0
  float TPSHeight = 6.0f;                         // m above, >= 0

  float maxAngle = 90.0f;  // degrees, >= 0: jackknife limit between trailer and vehicle
  JointRestrictions jointRestrictions;
  platform::Ref<platform::GameObject> _centerPosition;  // cache behind CenterPosition
  platform::Ref<platform::Transform> trailerConnectionPoint;
  std::vector<platform::Ref<VEXA_Light>> allLights;  // the trailer's lamps

  // Hitches to the vehicle's body unless hitched already or within the lockout.
  void AttachTrailer(VEXA_CarController* vehicle);
  // Frees the trailer (never blocked by the lockout).
  void DetachTrailer();

  // World position of a child "_CenterPosition" placed, on first use, at the
  // centre of the trailer's renderers with the trailer's rotation.
  platform::Vector3 CenterPosition();

  // The hitch point on the trailer: a child "VEXA_TrailerConnectionPoint"
  // made on first use; while it sits at local zero it follows the attacher.
  platform::Transform* TrailerConnectionPoint();
  void SetTrailerConnectionPoint(platform::Transform* point);
  // Where the authoring view draws the hitch (a green sphere of radius 0.2).
  platform::Vector3 HitchPosition();

  // Fills `allLights` with every lamp on the trailer and below it, inactive ones included.
  void GetAllLights();

  // The rigid body and the joint on the same object, looked up on first use.
  platform::Rigidbody* Rigid();
  platform::ConfigurableJoint* Joint();

  // Authoring set-up of a new trailer: the joint's axes, motions and limits,
  // the centre-of-mass marker, the attacher, the connection point, the wheel
  // folders and the rigid body.
  void Reset();

 protected:
  void Start() override;
  void FixedUpdate() override;
  void Update() override;

 private:
  void Brakes();
  void JackknifeLimit(platform::Rigidbody& body, VEXA_CarController& vehicle);
  void WheelAlign();
  void FollowLamps();

  platform::Transient<platform::Ref<platform::Rigidbody>> _Rigid;
  platform::Transient<platform::Ref<platform::ConfigurableJoint>> _Joint;
};

}  // namespace QuorvaneGames
