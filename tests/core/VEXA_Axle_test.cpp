// The axle: steering slew, brake and handbrake torques with the park rule,
// motor torque only in the step a differential handed it, grounding, the
// axle manager's list, its tire-deformation lookup and the authoring resets.

#include "vexa/core/drivetrain/VEXA_Axle.h"

#include <gtest/gtest.h>

#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/effects/VEXA_TireDeformation.h"
#include "vexa/platform/runtime/runtime.h"
#include "tests/core/vehicle_test_support.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using QuorvaneGames::VEXA_Axle;
using QuorvaneGames::VEXA_Axles;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_Gearbox;
using QuorvaneGames::VEXA_TireDeformation;
using QuorvaneGames::VEXA_WheelCollider;
using core_test::RecordingWheel;
using platform::GameObject;

class AxleTest : public core_test::VehicleTest {
 protected:
  // A vehicle with recording wheels whose driver requests the test sets on
  // the root directly (no input stage) and whose axles get motor torque from
  // the test only (no differential).
  VEXA_CarController* Spawn() {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.wireTorqueChain = false;
    options.makeWheel = [](GameObject& g) { return g.AddComponent<RecordingWheel>(); };
    vehicle_test::RegisterTestVehicle("AxleCar", options);
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle("AxleCar");
    platform::DestroyImmediate(car->Inputs().get());
    platform::DestroyImmediate(car->Differentials()[0].get());
    return car;
  }
  static RecordingWheel* Wheel(VEXA_CarController* car, int i) {
    return car->transform().Find(vehicle_test::kWheelNames[i])->gameObject().GetComponent<RecordingWheel>();
  }
  static VEXA_Axle* Front(VEXA_CarController* car) { return car->AxleManager()->Axles[0].get(); }
  static VEXA_Axle* Rear(VEXA_CarController* car) { return car->AxleManager()->Axles[1].get(); }
};

// Full steering from straight slews at 150 degrees per second times
// steerSpeed: 40 degrees take 40 / 150 s, 14 steps of 0.02 s; both wheels
// get the angle times steerMultiplier; back to straight the same way.
TEST_F(AxleTest, SteeringSlewsToItsLimit) {
  const float multipliers[] = {1.0f, -0.5f};
  for (const float multiplier : multipliers) {
    SCOPED_TRACE(multiplier);
    VEXA_CarController* car = Spawn();
    VEXA_Axle* front = Front(car);
    front->steerMultiplier = multiplier;
    car->steerInput_P = 1.0f;
    front->steerInput = 1.0f;
    Steps(13);
    EXPECT_NEAR(front->steerAngle, 39.0f, 1e-3f);
    Steps(1);
    EXPECT_FLOAT_EQ(front->steerAngle, 40.0f);
    EXPECT_FLOAT_EQ(Wheel(car, 0)->steer, 40.0f * multiplier);
    EXPECT_FLOAT_EQ(Wheel(car, 1)->steer, 40.0f * multiplier);
    EXPECT_EQ(Wheel(car, 2)->steerCalls, 0);  // the rear axle does not steer
    Steps(5);
    EXPECT_FLOAT_EQ(front->steerAngle, 40.0f);

    front->steerSpeed = 2.0f;
    car->steerInput_P = -0.5f;
    Steps(2);  // the new request arrives with the first frame's update
    EXPECT_NEAR(front->steerAngle, 34.0f, 1e-3f);
    platform::DestroyImmediate(&car->gameObject());
  }
}

// Brake and handbrake on the rear axle (both on): half of each total to
// each wheel; the handbrake acts only from an input of 0.2; Park on a
// D/N/R/P gearbox gives the full maxBrakeTorque without multipliers.
TEST_F(AxleTest, BrakeAndHandbrakeTorques) {
  struct Case {
    float brake, brakeMultiplier, handbrake, handbrakeMultiplier;
    VEXA_Gearbox::TransmissionType transmission;
    VEXA_Gearbox::SemiAutomaticDNRPGear selector;
    float brakeEach, handbrakeEach;
  };
  using T = VEXA_Gearbox::TransmissionType;
  using G = VEXA_Gearbox::SemiAutomaticDNRPGear;
  const Case cases[] = {
      {0.5f, 0.65f, 0.0f, 1.0f, T::Automatic, G::D, 812.5f, 0.0f},
      {0.0f, 1.0f, 0.19f, 1.0f, T::Automatic, G::D, 0.0f, 0.0f},
      {0.0f, 1.0f, 0.2f, 1.0f, T::Automatic, G::D, 0.0f, 500.0f},
      {0.0f, 1.0f, 0.2f, 0.5f, T::Automatic, G::D, 0.0f, 250.0f},
      {0.0f, 0.3f, 0.2f, 0.5f, T::Automatic_DNRP, G::P, 2500.0f, 2500.0f},
      {0.0f, 0.3f, 0.1f, 0.5f, T::Automatic_DNRP, G::P, 2500.0f, 0.0f},
      {0.4f, 1.0f, 0.0f, 1.0f, T::Automatic_DNRP, G::D, 1000.0f, 0.0f},
      {0.4f, 1.0f, 0.0f, 1.0f, T::Automatic, G::P, 1000.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.brake << " " << c.brakeMultiplier << " " << c.handbrake << " "
                                    << c.handbrakeMultiplier << " " << static_cast<int>(c.transmission) << " "
                                    << static_cast<int>(c.selector));
    VEXA_CarController* car = Spawn();
    VEXA_Axle* rear = Rear(car);
    rear->maxBrakeTorque = 5000.0f;  // the axle's own default, which the cases are worked out from
    rear->brakeMultiplier = c.brakeMultiplier;
    rear->handbrakeMultiplier = c.handbrakeMultiplier;
    car->brakeInput_P = c.brake;
    car->handbrakeInput_P = c.handbrake;
    car->Gearbox()->transmissionType = c.transmission;
    car->Gearbox()->automaticGearSelector = c.selector;
    Steps(1);  // the frame's update copies the requests
    for (int i : {2, 3}) Wheel(car, i)->ClearRequests();
    Steps(1);
    for (int i : {2, 3}) {
      EXPECT_FLOAT_EQ(Wheel(car, i)->brake, c.brakeEach) << i;
      EXPECT_FLOAT_EQ(Wheel(car, i)->handbrake, c.handbrakeEach) << i;
    }
    EXPECT_FLOAT_EQ(rear->producedBrakeTorqueNM, 2.0f * c.brakeEach);
    platform::DestroyImmediate(&car->gameObject());
  }
}

// Motor torque reaches the wheels only in the step it was handed, scaled by
// powerMultiplier, and only while the axle is powered; a missing wheel gets
// nothing and the other side is still served.
TEST_F(AxleTest, MotorTorqueOnlyInTheStepItWasHanded) {
  VEXA_CarController* car = Spawn();
  VEXA_Axle* rear = Rear(car);
  rear->isPower = true;
  rear->powerMultiplier = -1.0f;
  rear->ReceiveOutput(100.0f, 200.0f);
  Steps(1);
  EXPECT_FLOAT_EQ(Wheel(car, 2)->motor, -100.0f);
  EXPECT_FLOAT_EQ(Wheel(car, 3)->motor, -200.0f);
  EXPECT_FALSE(rear->motorInputPending);

  Wheel(car, 2)->ClearRequests();
  Wheel(car, 3)->ClearRequests();
  Steps(1);  // nothing handed: 0 sent
  EXPECT_EQ(rear->producedMotorTorqueNM_Left, 0.0f);
  EXPECT_EQ(Wheel(car, 3)->motor, 0.0f);

  rear->powerMultiplier = 1.0f;
  rear->leftWheelCollider = nullptr;
  rear->ReceiveOutput(100.0f, 200.0f);
  Steps(1);
  EXPECT_EQ(Wheel(car, 2)->motor, 0.0f);
  EXPECT_FLOAT_EQ(Wheel(car, 3)->motor, 200.0f);

  Wheel(car, 3)->ClearRequests();
  rear->isPower = false;
  rear->ReceiveOutput(100.0f, 200.0f);
  Steps(1);
  EXPECT_EQ(Wheel(car, 3)->motor, 0.0f);
}

// Grounded when either live wheel touches the ground; with a side unassigned
// the flag keeps its value. Each step tells the wheels their axle.
TEST_F(AxleTest, GroundingAndConnectedAxle) {
  VEXA_CarController* car = Spawn();
  VEXA_Axle* front = Front(car);
  RecordingWheel* left = Wheel(car, 0);
  RecordingWheel* right = Wheel(car, 1);
  Steps(1);
  EXPECT_EQ(left->connectedAxle.get(), front);
  EXPECT_EQ(Wheel(car, 3)->connectedAxle.get(), Rear(car));
  EXPECT_FALSE(front->isGrounded);

  right->grounded = true;
  Steps(1);
  EXPECT_TRUE(front->isGrounded);
  right->live = false;
  Steps(1);
  EXPECT_FALSE(front->isGrounded);
  left->grounded = true;
  Steps(1);
  EXPECT_TRUE(front->isGrounded);
  EXPECT_TRUE(car->IsGrounded());
  front->rightWheelCollider = nullptr;
  left->grounded = false;
  Steps(1);
  EXPECT_TRUE(front->isGrounded);

  front->steerAngle = 12.0f;
  front->throttleInput = 0.5f;
  front->producedBrakeTorqueNM = 30.0f;
  front->tractionHelpedSidewaysStiffness = 0.4f;
  front->ReceiveOutput(1.0f, 2.0f);
  front->Reload();
  EXPECT_EQ(front->steerAngle, 0.0f);
  EXPECT_EQ(front->throttleInput, 0.0f);
  EXPECT_EQ(front->producedBrakeTorqueNM, 0.0f);
  EXPECT_EQ(front->producedMotorTorqueNM_Right, 0.0f);
  EXPECT_EQ(front->tractionHelpedSidewaysStiffness, 1.0f);
  EXPECT_FALSE(front->motorInputPending);
}

// The manager's list refills from every axle below it (inactive ones too)
// when empty; the tire deformation is looked up below the manager, then on
// the vehicle, then below the vehicle, cached while it stays on the vehicle.
TEST_F(AxleTest, ManagerListAndTireDeformation) {
  VEXA_CarController* car = Spawn();
  VEXA_Axles* manager = car->AxleManager().get();
  VEXA_Axle* front = Front(car);
  VEXA_Axle* rear = Rear(car);
  rear->gameObject().SetActive(false);
  manager->Axles.clear();
  ASSERT_EQ(manager->CollectAxles().size(), 2u);
  EXPECT_EQ(manager->Axles[0].get(), front);
  EXPECT_EQ(manager->Axles[1].get(), rear);

  EXPECT_FALSE(manager->TireDeformation().IsPresent());
  auto* belowVehicle = GameObject::Create("TiresB", &car->transform())->AddComponent<VEXA_TireDeformation>();
  EXPECT_EQ(manager->TireDeformation().get(), belowVehicle);
  auto* onVehicle = car->gameObject().AddComponent<VEXA_TireDeformation>();
  EXPECT_EQ(manager->TireDeformation().get(), belowVehicle);  // cached
  platform::DestroyImmediate(belowVehicle);
  EXPECT_EQ(manager->TireDeformation().get(), onVehicle);
  auto* belowManager = GameObject::Create("TiresA", &manager->transform())->AddComponent<VEXA_TireDeformation>();
  platform::DestroyImmediate(onVehicle);
  EXPECT_EQ(manager->TireDeformation().get(), belowManager);
}

// Authoring resets: the manager creates a front and a rear axle when it has
// none; an axle replaces its wheels by two new ones it connects to itself.
TEST_F(AxleTest, AuthoringResets) {
  VEXA_CarController* car = Spawn();
  VEXA_Axles* manager = car->AxleManager().get();
  manager->Reset();
  EXPECT_EQ(manager->Axles.size(), 2u);  // the existing axles stay

  GameObject* bare = GameObject::Create("Bare", &car->transform());
  auto* fresh = bare->AddComponent<VEXA_Axles>();
  fresh->Reset();
  ASSERT_EQ(fresh->Axles.size(), 2u);
  VEXA_Axle* front = fresh->Axles[0].get();
  VEXA_Axle* rear = fresh->Axles[1].get();
  EXPECT_EQ(front->gameObject().name(), "VEXA_Axle_Front");
  EXPECT_TRUE(front->isSteer && front->isBrake && !front->isHandbrake);
  EXPECT_EQ(rear->gameObject().name(), "VEXA_Axle_Rear");
  EXPECT_TRUE(!rear->isSteer && rear->isBrake && rear->isHandbrake);
  EXPECT_FLOAT_EQ(rear->brakeMultiplier, 0.65f);

  GameObject::Create("Old", &front->transform())->AddComponent<VEXA_WheelCollider>();
  front->Reset();
  Steps(1);  // destroyed objects are freed at the end of the frame
  std::vector<VEXA_WheelCollider*> wheels;
  front->GetComponentsInChildren(wheels, true);
  ASSERT_EQ(wheels.size(), 2u);
  ASSERT_TRUE(front->leftWheelCollider.IsPresent());
  EXPECT_EQ(front->leftWheelCollider->gameObject().name(), "WheelCollider_L");
  EXPECT_EQ(front->rightWheelCollider->gameObject().name(), "WheelCollider_R");
  EXPECT_EQ(front->leftWheelCollider->connectedAxle.get(), front);
}

}  // namespace
