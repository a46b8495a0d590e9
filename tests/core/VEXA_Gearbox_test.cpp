#include <gtest/gtest.h>

#include <vector>

#include "core/VEXA_Axle.h"
#include "core/VEXA_Axles.h"
#include "core/VEXA_Gearbox.h"
#include "tests/core/drivetrain_test_support.h"

namespace {

using namespace QuorvaneGames;
using Gearbox = VEXA_Gearbox;
using GearState = VEXA_Gearbox::GearState;

class GearboxTest : public drivetrain_test::DrivetrainTest {
 protected:
  // Manual gearbox, clutch released, full throttle.
  void Driving() {
    gearbox().transmissionType = Gearbox::TransmissionType::Manual;
    clutch().OverrideInput(0.0f);
    EachStep([&] { car_->throttleInput_P = 1.0f; });
  }
};

// Every step of a 0.2 s shift reads neutral and passes no torque; then the
// next gear drives.
TEST_F(GearboxTest, AShiftPassesNoTorqueInNeutral) {
  Spawn();
  Driving();
  Steps(3);
  ASSERT_GT(gearbox().producedTorqueAsNM, 0.0f);
  gearbox().ShiftUp();
  int shiftingSteps = 0;
  while (gearbox().shiftingNow && shiftingSteps < 50) {
    Steps(1);
    if (!gearbox().shiftingNow) break;
    ++shiftingSteps;
    EXPECT_EQ(gearbox().producedTorqueAsNM, 0.0f);
    EXPECT_EQ(gearbox().gearInput, 0.0f);
    EXPECT_EQ(gearbox().currentGearState.gearState, GearState::Neutral);
  }
  EXPECT_GE(shiftingSteps, 9);
  EXPECT_LE(shiftingSteps, 10);
  Steps(1);
  EXPECT_EQ(gearbox().currentGear, 1);
  EXPECT_GT(gearbox().producedTorqueAsNM, 0.0f);
}

// Reverse is refused above the forward speed limit (20 km/h), accepted at
// it and when rolling backwards.
TEST_F(GearboxTest, ReverseIsRefusedAboveTheForwardSpeedLimit) {
  Spawn();
  gearbox().transmissionType = Gearbox::TransmissionType::Manual;
  const struct {
    float kmh;
    bool accepted;
  } cases[] = {{25.0f, false}, {20.0f, true}, {-5.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kmh);
    gearbox().Reload();
    BodySpeed(c.kmh);
    Steps(1);
    gearbox().ShiftReverse();
    EXPECT_EQ(gearbox().shiftingNow, c.accepted);
    Steps(15);
    EXPECT_EQ(gearbox().IsInReverseGear(), c.accepted);
    if (c.accepted) {
      EXPECT_LT(gearbox().CurrentGearRatio(), 0.0f);
    }
  }
}

// The D/N/R/P selector's R gives neutral above 20 km/h forward and reverse
// at once (no timed shift) below it; P and N pass no torque.
TEST_F(GearboxTest, SelectorSetsTheStateDirectly) {
  Spawn();
  gearbox().transmissionType = Gearbox::TransmissionType::Automatic_DNRP;
  clutch().OverrideInput(0.0f);
  EachStep([&] { car_->throttleInput_P = 1.0f; });
  const struct {
    Gearbox::SemiAutomaticDNRPGear selector;
    float kmh;
    GearState state;
  } cases[] = {
      {Gearbox::SemiAutomaticDNRPGear::R, 30.0f, GearState::Neutral},
      {Gearbox::SemiAutomaticDNRPGear::R, 10.0f, GearState::InReverseGear},
      {Gearbox::SemiAutomaticDNRPGear::R, 30.0f, GearState::InReverseGear},  // kept once engaged
      {Gearbox::SemiAutomaticDNRPGear::P, 0.0f, GearState::Park},
      {Gearbox::SemiAutomaticDNRPGear::N, 0.0f, GearState::Neutral},
      {Gearbox::SemiAutomaticDNRPGear::D, 0.0f, GearState::InForwardGear},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.selector) * 100 + static_cast<int>(c.kmh));
    gearbox().automaticGearSelector = c.selector;
    BodySpeed(c.kmh);
    Steps(2);  // the root reads the new speed in the first step
    EXPECT_EQ(gearbox().currentGearState.gearState, c.state);
    EXPECT_FALSE(gearbox().shiftingNow);
    const bool drives = c.state == GearState::InForwardGear || c.state == GearState::InReverseGear;
    EXPECT_EQ(gearbox().producedTorqueAsNM != 0.0f, drives);
  }
}

// Faster than every gear's target speed at low RPM, the automatic gearbox
// stays in its top gear rather than dropping to first.
TEST_F(GearboxTest, AutomaticKeepsTheTopGearAboveEveryTargetSpeed) {
  Spawn();
  gearbox().OverrideGear(5, 1.0f, GearState::InForwardGear);
  gearbox().DisableOverride();
  BodySpeed(400.0f);
  EachStep([&] { car_->engineRPM = 1000.0f; });
  Steps(1);
  ASSERT_GT(car_->maximumSpeed, 0.0f);
  ASSERT_GT(car_->speed, gearbox().TargetSpeeds().back());
  Steps(5);
  EXPECT_FALSE(gearbox().shiftingNow);
  EXPECT_EQ(gearbox().currentGear, 5);
}

// The chain in first gear: the gearbox's torque is engine torque x
// (1 - clutch) x 4.35; each active differential gets an equal share, and
// the record carries 0 when no differential is active.
TEST_F(GearboxTest, TorqueChainSharesAmongActiveDifferentials) {
  VEXA_Differential* second = nullptr;
  Spawn([&](platform::GameObject& root) {
    auto* gearboxOnTemplate = root.transform().Find("Gearbox")->gameObject().GetComponent<VEXA_Gearbox>();
    auto* axles = root.transform().Find("Axles")->gameObject().GetComponent<VEXA_Axles>();
    second = platform::GameObject::Create("FrontDifferential", &root.transform())->AddComponent<VEXA_Differential>();
    second->connectedAxle = axles->Axles[0];
    gearboxOnTemplate->outputEvent.AddPersistentListener<&VEXA_Differential::ReceiveOutput>(second, "ReceiveOutput");
  });
  Driving();
  clutch().OverrideInput(0.25f);
  std::vector<VEXA_Differential*> differentials;
  for (const auto& ref : car_->Differentials()) differentials.push_back(ref.get());
  ASSERT_EQ(differentials.size(), 2u);

  const struct {
    int active;
  } cases[] = {{2}, {1}, {0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.active);
    for (int i = 0; i < 2; ++i) differentials[static_cast<std::size_t>(i)]->SetEnabled(i < c.active);
    Steps(2);
    ASSERT_GT(engine().producedTorqueAsNM, 0.0f);
    const float expected = engine().producedTorqueAsNM * 0.75f * 4.35f;
    EXPECT_NEAR(gearbox().producedTorqueAsNM, expected, 1e-4f * expected);
    const float share = c.active > 0 ? expected / static_cast<float>(c.active) : 0.0f;
    EXPECT_NEAR(gearbox().output.NM, share, 1e-4f * expected);
    for (int i = 0; i < c.active; ++i)
      EXPECT_EQ(differentials[static_cast<std::size_t>(i)]->receivedTorqueAsNM, gearbox().output.NM);
  }
}

}  // namespace
