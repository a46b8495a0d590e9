#pragma once
// VEXA_CharacterController: feeds a driver character's animation state
// machine from the vehicle root on the same object: smoothed steering, a
// reversing flag with hysteresis (on at -2 m/s, off above -1 m/s), a
// gear-shift flag that outlasts the shift by 0.1 s and a danger flag raised
// for 0.1 s by an impact of at least 2.5 m/s relative speed. Parameters with
// empty or unknown names are skipped by the animation.

#include <string>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Animator;
}

namespace QuorvaneGames {

class VEXA_CarController;

class VEXA_CharacterController : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_CharacterController, VEXA_GenericComponent, "QuorvaneGames.VEXA_CharacterController", 0)

 public:
  static constexpr float ImpactSpeed = 2.5f;  // m/s of relative speed that raises the danger flag

  platform::Ref<VEXA_CarController> carController;  // found at start on this object
  platform::Ref<platform::Animator> animator;        // found at start on this object or its children
  std::string driverSteeringParameter;
  std::string driverShiftingGearParameter;
  std::string driverDangerParameter;
  std::string driverReversingParameter;
  float steerInput = 0.0f;      // -1..1, smoothed
  float directionInput = 0.0f;  // m/s forward in the vehicle's frame
  bool reversing = false;
  float impactInput = 0.0f;     // 0..1
  float gearInput = 0.0f;       // 0..1

  VEXA_CharacterController() = default;
  VEXA_CharacterController(const VEXA_CharacterController&) = default;

  // One frame over `deltaTime` seconds (the per-frame pass calls it).
  void Tick(float deltaTime);
  // A contact began with this relative speed (m/s).
  void OnImpact(float relativeSpeed);

 protected:
  void Start() override;
  void Update() override;
  void OnCollisionEnter(const platform::Collision& collision) override;
};

}  // namespace QuorvaneGames
