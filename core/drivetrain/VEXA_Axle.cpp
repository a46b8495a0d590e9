/*
 * Turns the vehicle's driver inputs and the differential's torque into requests to two wheels.
 * Update copies the inputs once per frame; FixedUpdate uses the latest copy, however many physics
 * steps run in between. ReceiveOutput stores raw torque and raises motorInputPending, which the
 * next FixedUpdate consumes, so the differential has to deliver again for every step. Either wheel
 * may be absent: the step then serves the other one alone.
 */
#include "vexa/core/drivetrain/VEXA_Axle.h"

#include <vector>

#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

// Degrees per second of steering slew at steerSpeed 1.
constexpr float kSteerDegreesPerSecond = 150.0f;
// Handbrake input below which the handbrake is not applied.
constexpr float kHandbrakeThreshold = 0.2f;

bool LiveAndGrounded(const VEXA_WheelCollider* wheel) {
  return wheel != nullptr && wheel->IsLive() && wheel->IsGrounded();
}

}  // namespace

// Stores the torques unscaled; FixedUpdate applies powerMultiplier. A second call before that step
// replaces the first, it does not add to it.
void VEXA_Axle::ReceiveOutput(float left, float right) {
  producedMotorTorqueNM_Left = left;
  producedMotorTorqueNM_Right = right;
  motorInputPending = true;
}

// Clears motorInputPending along with the torques, so nothing handed over before a disable drives
// the wheels afterwards. Authored settings and isGrounded keep their values.
void VEXA_Axle::Reload() {
  throttleInput = 0.0f;
  brakeInput = 0.0f;
  steerInput = 0.0f;
  handbrakeInput = 0.0f;
  steerAngle = 0.0f;
  producedMotorTorqueNM_Left = 0.0f;
  producedMotorTorqueNM_Right = 0.0f;
  producedBrakeTorqueNM = 0.0f;
  producedHandbrakeTorqueNM = 0.0f;
  tractionHelpedSidewaysStiffness = 1.0f;
  motorInputPending = false;
}

void VEXA_Axle::Update() {
  // Without a vehicle the inputs keep their last values.
  if (VEXA_CarController* vehicle = CarController()) {
    throttleInput = vehicle->throttleInput_P;
    steerInput = vehicle->steerInput_P;
    brakeInput = vehicle->brakeInput_P;
    handbrakeInput = vehicle->handbrakeInput_P;
  }
  // With a side missing the flag keeps its value.
  const VEXA_WheelCollider* left = leftWheelCollider.get();
  const VEXA_WheelCollider* right = rightWheelCollider.get();
  if (left == nullptr || right == nullptr) return;
  isGrounded = LiveAndGrounded(left) || LiveAndGrounded(right);
}

bool VEXA_Axle::ParkSelected() {
  VEXA_CarController* vehicle = CarController();
  if (vehicle == nullptr) return false;
  const VEXA_Gearbox* gearbox = vehicle->Gearbox().get();
  // The gearbox type is tested as well as the selector, so a selector left on P has no effect with
  // another transmission type.
  return gearbox != nullptr && gearbox->transmissionType == VEXA_Gearbox::TransmissionType::Automatic_DNRP &&
         gearbox->automaticGearSelector == VEXA_Gearbox::SemiAutomaticDNRPGear::P;
}

void VEXA_Axle::FixedUpdate() {
  VEXA_WheelCollider* left = leftWheelCollider.get();
  VEXA_WheelCollider* right = rightWheelCollider.get();
  const platform::Ref<VEXA_Axle> self(this);
  // Linked anew in each step, so a wheel assigned at run time gets its axle without a separate
  // call.
  if (left != nullptr) left->connectedAxle = self;
  if (right != nullptr) right->connectedAxle = self;

  // At steerSpeed 1 and a step of 0.02 s the angle moves at most 3 degrees, so going from 0 to 40
  // degrees takes 14 steps.
  steerAngle = platform::Mathf::MoveTowards(steerAngle, steerInput * maxSteerAngle,
                                            platform::Time::deltaTime() * steerSpeed * kSteerDegreesPerSecond);
  producedBrakeTorqueNM = brakeInput * maxBrakeTorque * brakeMultiplier;
  producedHandbrakeTorqueNM = handbrakeInput * maxBrakeTorque * handbrakeMultiplier;

  // Torque counts only in the step a differential handed it.
  if (motorInputPending) {
    // Scaling in place relies on fresh values from ReceiveOutput. Without the pending test, a
    // multiplier of 0.5 would turn 400 into 200, then 100 in the next step.
    producedMotorTorqueNM_Left *= powerMultiplier;
    producedMotorTorqueNM_Right *= powerMultiplier;
  } else {
    producedMotorTorqueNM_Left = 0.0f;
    producedMotorTorqueNM_Right = 0.0f;
  }
  motorInputPending = false;

  if (isPower) {
    if (left != nullptr) left->AddMotorTorque(producedMotorTorqueNM_Left);
    if (right != nullptr) right->AddMotorTorque(producedMotorTorqueNM_Right);
  }
  if (isSteer) {
    // Scaled into a local, so steerAngle stays the unscaled value that the next step slews from.
    const float angle = steerMultiplier * steerAngle;
    if (left != nullptr) left->ApplySteering(angle);
    if (right != nullptr) right->ApplySteering(angle);
  }
  // Park on a D/N/R/P gearbox holds the car with the full brake torque.
  const bool park = (isBrake || isHandbrake) && ParkSelected();
  if (isBrake) {
    // Replaces the input-based torque, so brakeInput and brakeMultiplier do not matter in Park:
    // with 5000 N·m each wheel gets 2500.
    if (park) producedBrakeTorqueNM = maxBrakeTorque;
    // The produced torque is the axle's total. With one wheel missing, the other still gets only
    // its half.
    const float half = producedBrakeTorqueNM * 0.5f;
    if (left != nullptr) left->AddBrakeTorque(half);
    if (right != nullptr) right->AddBrakeTorque(half);
  }
  if (isHandbrake && handbrakeInput >= kHandbrakeThreshold) {
    if (park) producedHandbrakeTorqueNM = maxBrakeTorque;
    const float half = producedHandbrakeTorqueNM * 0.5f;
    if (left != nullptr) left->AddHandbrakeTorque(half);
    if (right != nullptr) right->AddHandbrakeTorque(half);
  }
}

void VEXA_Axle::Reset() {
  std::vector<VEXA_WheelCollider*> wheels;
  // The true argument brings in inactive wheels too, so none of them survives beside the new pair.
  gameObject().GetComponentsInChildren(wheels, true);
  for (VEXA_WheelCollider* wheel : wheels) {
    // A wheel on the axle's own object goes alone; the axle stays.
    if (&wheel->gameObject() == &gameObject())
      platform::DestroyImmediate(wheel);
    else
      platform::DestroyImmediate(&wheel->gameObject());
  }
  leftWheelCollider.Reset();
  rightWheelCollider.Reset();
  const platform::Ref<VEXA_Axle> self(this);
  for (const bool leftSide : {true, false}) {
    // Created as children of the axle, so a later Reset finds and replaces them.
    platform::GameObject* object =
        platform::GameObject::Create(leftSide ? "WheelCollider_L" : "WheelCollider_R", &transform());
    VEXA_WheelCollider* wheel = object->AddComponent<VEXA_WheelCollider>();
    (leftSide ? leftWheelCollider : rightWheelCollider) = platform::Ref<VEXA_WheelCollider>(wheel);
    // Links the wheel at once instead of waiting for the first FixedUpdate.
    if (wheel != nullptr) wheel->connectedAxle = self;
  }
}

}  // namespace QuorvaneGames
