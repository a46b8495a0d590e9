// The differential: the split between the two wheels of its axle, the
// override, and which axle it powers as it is disabled or reconnected.

#include "vexa/core/drivetrain/VEXA_Differential.h"

#include <gtest/gtest.h>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/runtime/runtime.h"
#include "tests/core/vehicle_test_support.h"

namespace {

using QuorvaneGames::VEXA_Axle;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_Differential;
using Type = VEXA_Differential::DifferentialType;
using core_test::RecordingWheel;
using platform::GameObject;

class DifferentialTest : public core_test::VehicleTest {
 protected:
  // A vehicle whose differential gets its torque from the test only, with a
  // second differential connected to the same rear axle when asked for.
  VEXA_CarController* Spawn(bool secondDifferential = false) {
    vehicle_test::TestVehicleOptions options;
    options.useGravity = false;
    options.wireTorqueChain = false;
    options.makeWheel = [](GameObject& g) { return g.AddComponent<RecordingWheel>(); };
    vehicle_test::RegisterTestVehicle("DiffCar", options, [secondDifferential](GameObject& root) {
      if (!secondDifferential) return;
      auto* second = GameObject::Create("Differential2", &root.transform())->AddComponent<VEXA_Differential>();
      second->connectedAxle = root.GetComponentInChildren<VEXA_Differential>(true)->connectedAxle;
    });
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle("DiffCar");
    platform::DestroyImmediate(car->Inputs().get());
    return car;
  }
  static RecordingWheel* Wheel(VEXA_CarController* car, int i) {
    return car->transform().Find(vehicle_test::kWheelNames[i])->gameObject().GetComponent<RecordingWheel>();
  }
  static VEXA_Differential* Differential(VEXA_CarController* car, int i = 0) {
    return car->Differentials()[static_cast<std::size_t>(i)].get();
  }
};

// Left 100 RPM, right 300 RPM unless a row says otherwise: Open moves torque
// to the slower wheel in proportion to the speed difference, Limited moves
// 1 - limitedSlipRatio/100 of that, FullLocked and Direct split evenly; the
// sign of the torque carries through and the outputs always sum to the
// received torque times the final drive. A missing or disabled wheel counts
// as standing still; at most the whole torque moves to the slower side, so
// the faster wheel is never driven backwards.
TEST_F(DifferentialTest, SplitsByTypeAndWheelSpeeds) {
  enum class Side { Present, Disabled, Missing };
  struct Case {
    Type type;
    float limited, left, right, received, finalDrive;
    Side leftWheel;
    float slip, outLeft, outRight;
  };
  const Case cases[] = {
      {Type::Open, 80, 100, 300, 1000, 1, Side::Present, 0.5f, 1000, 0},
      {Type::Limited, 80, 100, 300, 1000, 1, Side::Present, 0.5f, 600, 400},
      {Type::FullLocked, 80, 100, 300, 1000, 1, Side::Present, 0.5f, 500, 500},
      {Type::Direct, 80, 100, 300, 1000, 1, Side::Present, 0.5f, 500, 500},
      {Type::Open, 80, 100, 300, -1000, 1, Side::Present, 0.5f, -1000, 0},
      {Type::Limited, 80, 100, 300, -250, 4, Side::Present, 0.5f, -600, -400},
      {Type::Limited, 0, -300, 100, 250, 4, Side::Present, 0.5f, 0, 1000},
      {Type::Limited, 100, 100, 300, 1000, 1, Side::Present, 0.5f, 500, 500},
      {Type::Open, 80, 0, 0, 100, 3.73f, Side::Present, 0.0f, 186.5f, 186.5f},
      {Type::Open, 80, 200, 200, 100, 3.73f, Side::Present, 0.0f, 186.5f, 186.5f},
      {Type::Open, 80, 100, 300, 1000, 1, Side::Disabled, 1.0f, 1000, 0},
      {Type::Open, 80, 100, 300, 1000, 1, Side::Missing, 1.0f, 1000, 0},
      {Type::Limited, 20, 100, 300, 1000, 1, Side::Missing, 1.0f, 1000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " " << c.limited << " " << c.left << "/"
                                    << c.right << " " << c.received << " side " << static_cast<int>(c.leftWheel));
    VEXA_CarController* car = Spawn();
    VEXA_Differential* differential = Differential(car);
    VEXA_Axle* rear = differential->connectedAxle.get();
    differential->differentialType = c.type;
    differential->limitedSlipRatio = c.limited;
    differential->finalDriveRatio = c.finalDrive;
    differential->receivedTorqueAsNM = c.received;
    Wheel(car, 2)->rpm = c.left;
    Wheel(car, 3)->rpm = c.right;
    if (c.leftWheel == Side::Disabled) Wheel(car, 2)->SetEnabled(false);
    if (c.leftWheel == Side::Missing) rear->leftWheelCollider = nullptr;
    Steps(1);

    EXPECT_NEAR(differential->wheelSlipRatio, c.slip, 1e-6f);
    EXPECT_NEAR(differential->outputLeft, c.outLeft, 1e-3f);
    EXPECT_NEAR(differential->outputRight, c.outRight, 1e-3f);
    EXPECT_NEAR(differential->outputLeft + differential->outputRight, c.received * c.finalDrive, 1e-3f);
    EXPECT_FLOAT_EQ(differential->producedTorqueAsNM, differential->outputLeft + differential->outputRight);
    EXPECT_FLOAT_EQ(differential->leftWheelSlipRatio, -differential->rightWheelSlipRatio);
    EXPECT_TRUE(rear->isPower);
    // The axle passes the torques to its wheels in the same step.
    if (c.leftWheel == Side::Present) {
      EXPECT_NEAR(Wheel(car, 2)->motor, c.outLeft, 1e-3f);
    }
    EXPECT_NEAR(Wheel(car, 3)->motor, c.outRight, 1e-3f);
    platform::DestroyImmediate(&car->gameObject());
  }
}

// The override pins both outputs and hands them to the axle at once; the
// split resumes after DisableOverride. A reload clears the runtime state.
TEST_F(DifferentialTest, OverridePinsTheOutputsUntilDisabled) {
  VEXA_CarController* car = Spawn();
  VEXA_Differential* differential = Differential(car);
  VEXA_Axle* rear = differential->connectedAxle.get();
  differential->differentialType = Type::FullLocked;
  differential->finalDriveRatio = 1.0f;
  differential->receivedTorqueAsNM = 1000.0f;

  differential->OverrideDifferential(120.0f, -30.0f);
  EXPECT_TRUE(rear->motorInputPending);
  EXPECT_FLOAT_EQ(rear->producedMotorTorqueNM_Left, 120.0f);
  EXPECT_FLOAT_EQ(rear->producedMotorTorqueNM_Right, -30.0f);
  EXPECT_FLOAT_EQ(differential->producedTorqueAsNM, 90.0f);
  Steps(1);
  EXPECT_FLOAT_EQ(Wheel(car, 2)->motor, 120.0f);
  EXPECT_FLOAT_EQ(Wheel(car, 3)->motor, -30.0f);

  differential->DisableOverride();
  Wheel(car, 2)->ClearRequests();
  Steps(1);
  EXPECT_FLOAT_EQ(differential->outputLeft, 500.0f);
  EXPECT_FLOAT_EQ(Wheel(car, 2)->motor, 500.0f);

  differential->Reload();
  EXPECT_EQ(differential->receivedTorqueAsNM, 0.0f);
  EXPECT_EQ(differential->producedTorqueAsNM, 0.0f);
  EXPECT_EQ(differential->outputLeft, 0.0f);
  EXPECT_EQ(differential->outputRight, 0.0f);
  EXPECT_EQ(differential->wheelSlipRatio, 0.0f);
}

// An axle stays powered while any running differential drives it; the last
// one to stop, or one reconnected elsewhere, un-powers it and hands it 0.
TEST_F(DifferentialTest, AnAxleStaysPoweredWhileAnyDifferentialDrivesIt) {
  VEXA_CarController* car = Spawn(true);
  ASSERT_EQ(car->Differentials().size(), 2u);
  VEXA_Differential* first = Differential(car, 0);
  VEXA_Differential* second = Differential(car, 1);
  VEXA_Axle* rear = first->connectedAxle.get();
  VEXA_Axle* front = car->AxleManager()->Axles[0].get();
  ASSERT_EQ(second->connectedAxle.get(), rear);
  first->receivedTorqueAsNM = 100.0f;
  Steps(1);
  EXPECT_TRUE(rear->isPower);
  EXPECT_EQ(first->drivenAxle.get(), rear);

  second->SetEnabled(false);
  EXPECT_TRUE(rear->isPower);
  EXPECT_FALSE(second->drivenAxle.IsPresent());

  first->SetEnabled(false);
  EXPECT_FALSE(rear->isPower);
  EXPECT_TRUE(rear->motorInputPending);
  EXPECT_EQ(rear->producedMotorTorqueNM_Left, 0.0f);
  EXPECT_EQ(rear->producedMotorTorqueNM_Right, 0.0f);

  first->SetEnabled(true);
  first->connectedAxle = front;
  Steps(1);
  EXPECT_TRUE(front->isPower);
  EXPECT_FALSE(rear->isPower);
  EXPECT_EQ(first->drivenAxle.get(), front);
}

}  // namespace
