#include <gtest/gtest.h>

#include "vexa/core/drivetrain/VEXA_Clutch.h"
#include "tests/core/drivetrain_test_support.h"

namespace {

using namespace QuorvaneGames;

class ClutchTest : public drivetrain_test::DrivetrainTest {};

// The automatic clutch presses fully at a standstill without throttle and
// releases fully with throttle while the engine runs above the engage RPM,
// each from the other end of its travel.
TEST_F(ClutchTest, AutomaticClutchFollowsThrottleAndEngineSpeed) {
  Spawn();
  const struct {
    float throttle, engineRPM, from, expected;
  } cases[] = {{0.0f, 800.0f, 0.0f, 1.0f}, {0.5f, 3000.0f, 1.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.throttle);
    clutch().OverrideInput(c.from);
    clutch().DisableOverride();
    EachStep([&] {
      car_->throttleInput_P = c.throttle;
      car_->engineRPM = c.engineRPM;
    });
    Steps(60);  // the full travel takes about 0.77 s
    EXPECT_EQ(clutch().clutchInput, c.expected);
  }
}

// Below the engage RPM with throttle the clutch keeps an extra 0.25 of slip.
TEST_F(ClutchTest, AntiStallSlipBelowTheEngageRPM) {
  Spawn();
  EachStep([&] {
    car_->throttleInput_P = 0.5f;
    car_->engineRPM = clutch().engageRPM - 100.0f;
  });
  Steps(60);
  EXPECT_NEAR(clutch().clutchInputRaw, 0.25f, 1e-5f);
  EXPECT_NEAR(clutch().clutchInput, 0.25f, 1e-5f);
}

// A shift presses the released clutch at once, with no slew.
TEST_F(ClutchTest, AShiftPressesTheClutchAtOnce) {
  Spawn();
  gearbox().transmissionType = VEXA_Gearbox::TransmissionType::Manual;
  EachStep([&] {
    car_->throttleInput_P = 0.5f;
    car_->engineRPM = 3000.0f;
  });
  Steps(60);
  ASSERT_EQ(clutch().clutchInput, 0.0f);
  gearbox().ShiftUp();
  Steps(1);
  EXPECT_EQ(clutch().clutchInputRaw, 1.0f);
  EXPECT_EQ(clutch().clutchInput, 1.0f);
}

// Torque handed on is what the engine gave times (1 - clutch): none while the
// clutch is forced down in either mode; an overridden value still counts.
TEST_F(ClutchTest, HandsOnTheUnclutchedShareOfTheEngineTorque) {
  Spawn();
  const struct {
    const char* name;
    bool automatic, forced;
    float overrideValue;  // < 0: no override
    float share;
  } cases[] = {
      {"forced automatic", true, true, -1.0f, 0.0f},
      {"forced manual", false, true, -1.0f, 0.0f},
      {"overridden", true, false, 0.3f, 0.7f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clutch().automaticClutch = c.automatic;
    clutch().forceToPressClutch = c.forced;
    if (c.overrideValue >= 0.0f) clutch().OverrideInput(c.overrideValue);
    EachStep([&] {
      car_->throttleInput_P = 1.0f;
      car_->clutchInput_P = 0.0f;
    });
    Steps(5);
    ASSERT_GT(clutch().receivedTorqueAsNM, 0.0f);
    EXPECT_FLOAT_EQ(clutch().receivedTorqueAsNM, engine().producedTorqueAsNM);
    EXPECT_FLOAT_EQ(clutch().producedTorqueAsNM, c.share * clutch().receivedTorqueAsNM);
    EXPECT_FLOAT_EQ(gearbox().receivedTorqueAsNM, clutch().producedTorqueAsNM);
    clutch().DisableOverride();
  }
}

// The manual clutch follows the driver's pedal, pressed fully while the
// handbrake is pulled to 0.75 or more.
TEST_F(ClutchTest, ManualClutchFollowsThePedal) {
  Spawn();
  clutch().automaticClutch = false;
  const struct {
    float pedal, handbrake, expected;
  } cases[] = {{0.4f, 0.0f, 0.4f}, {1.5f, 0.0f, 1.0f}, {0.0f, 0.8f, 1.0f}, {0.0f, 0.7f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pedal << " " << c.handbrake);
    EachStep([&] {
      car_->clutchInput_P = c.pedal;
      car_->handbrakeInput_P = c.handbrake;
      car_->handbrakeInput_V = 0.0f;
    });
    Steps(1);
    EXPECT_FLOAT_EQ(clutch().clutchInput, c.expected);
  }
}

}  // namespace
