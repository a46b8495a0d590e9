#include <gtest/gtest.h>

#include <vector>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/platform/app/allocation.h"
#include "tests/core/drivetrain_test_support.h"

namespace {

using namespace QuorvaneGames;
using Gearbox = VEXA_Gearbox;
using GearState = VEXA_Gearbox::GearState;

using drivetrain_test::AllocationTally;

// Brackets the engine, clutch and gearbox steps: the first runs before the
// engine, the second after the gearbox (same priority, added later).
class ChainBegin : public platform::Behaviour {
  PLATFORM_TYPE(ChainBegin, platform::Behaviour, "Tests.ChainBegin", -8)
 public:
  AllocationTally* tally = nullptr;
  void FixedUpdate() override { tally->scope.Restart(); }
};
class ChainEnd : public platform::Behaviour {
  PLATFORM_TYPE(ChainEnd, platform::Behaviour, "Tests.ChainEnd", -5)
 public:
  AllocationTally* tally = nullptr;
  void FixedUpdate() override { tally->count += tally->scope.count(); }
};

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

// Driving in gear, the engine, clutch and gearbox allocate nothing per step.
TEST_F(GearboxTest, TheChainAllocatesNothingPerStep) {
  Spawn();
  Driving();
  DrivenWheelRPM(200.0f);
  AllocationTally tally;
  car_->gameObject().AddComponent<ChainBegin>()->tally = &tally;
  car_->gameObject().AddComponent<ChainEnd>()->tally = &tally;
  Steps(5);
  tally.count = 0;
  Steps(50);
  EXPECT_GT(gearbox().producedTorqueAsNM, 0.0f);
  EXPECT_EQ(tally.count, 0u);
}

// Gear changes up and down, each waited out, allocate nothing in the
// frames that request, wait out and end them: one routine, started with the
// gearbox, serves every shift.
TEST_F(GearboxTest, ShiftsAllocateNothing) {
  Spawn();
  Driving();
  Steps(3);
  platform::AllocationScope scope;
  for (const bool up : {true, true, true, false, false}) {
    if (up)
      gearbox().ShiftUp();
    else
      gearbox().ShiftDown();
    EXPECT_TRUE(gearbox().shiftingNow);
    Steps(15);
    EXPECT_FALSE(gearbox().shiftingNow);
  }
  EXPECT_EQ(scope.count(), 0u);
  EXPECT_EQ(gearbox().currentGear, 1);
}

// An automatic upshift needs the engine at the upshift RPM and both the
// wheels' and the body's speed at 0.8 of first gear's target speed: spinning
// wheels alone do not shift.
TEST_F(GearboxTest, AutomaticUpshiftNeedsRPMAndBothSpeeds) {
  Spawn();
  const struct {
    float rpm, wheelSpeed, bodySpeed;
    bool shifts;
  } cases[] = {{6000.0f, 45.0f, 45.0f, true},
               {5000.0f, 45.0f, 45.0f, false},
               {6000.0f, 45.0f, 10.0f, false},
               {6000.0f, 10.0f, 45.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rpm << " " << c.wheelSpeed << " " << c.bodySpeed);
    gearbox().Reload();
    EachStep([&] {
      car_->engineRPM = c.rpm;
      car_->wheelRPM2Speed = c.wheelSpeed;
      car_->speed = c.bodySpeed;
    });
    Steps(1);
    ASSERT_GT(0.8f * gearbox().TargetSpeeds()[0], 35.0f);
    ASSERT_LT(0.8f * gearbox().TargetSpeeds()[0], 45.0f);
    EXPECT_EQ(gearbox().shiftingNow, c.shifts);
    if (c.shifts) {
      EXPECT_EQ(gearbox().TargetGear(), 1);
    }
  }
}

// With the shift timer, automatic shifts start about 1.2 s apart (0.2 s of
// shift, then about 1 s of wait); without it the next follows at once.
TEST_F(GearboxTest, ShiftTimerSpacesAutomaticShifts) {
  Spawn();
  for (const bool timer : {true, false}) {
    SCOPED_TRACE(timer);
    gearbox().Reload();
    gearbox().dontShiftTimer = timer;
    EachStep([&] {
      car_->engineRPM = 6000.0f;
      car_->wheelRPM2Speed = car_->speed = 500.0f;
    });
    std::vector<float> starts;
    bool was = false;
    for (int i = 0; i < 150; ++i) {
      Steps(1);
      if (gearbox().shiftingNow && !was) starts.push_back(platform::Time::time());
      was = gearbox().shiftingNow;
    }
    ASSERT_GE(starts.size(), 2u);
    const float gap = starts[1] - starts[0];
    if (timer) {
      EXPECT_GT(gap, 1.1f);
      EXPECT_LT(gap, 1.3f);
    } else {
      EXPECT_LT(gap, 0.3f);
    }
  }
}

// At walking pace with the automatic clutch, the gearbox drops to the gear the
// wheels still turn the engine below the upshift RPM in.
TEST_F(GearboxTest, LowSpeedDownshiftWithTheAutomaticClutch) {
  Spawn();
  const struct {
    float kmh, wheelRPM;
    bool downshifts;
  } cases[] = {{5.0f, 100.0f, true}, {5.0f, 300.0f, false}, {15.0f, 100.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kmh << " " << c.wheelRPM);
    gearbox().Reload();
    gearbox().OverrideGear(3, 1.0f, GearState::InForwardGear);
    gearbox().DisableOverride();
    DrivenWheelRPM(c.wheelRPM);
    EachStep([&] {
      car_->engineRPM = 3000.0f;  // above the downshift RPM
      car_->speed = car_->wheelRPM2Speed = c.kmh;
    });
    Steps(1);
    EXPECT_EQ(gearbox().shiftingNow, c.downshifts);
    if (c.downshifts) {
      EXPECT_EQ(gearbox().TargetGear(), 0);
    }
  }
}

// The shift throttle: a downshift blips towards the wheel-imposed RPM; early
// in an upshift the throttle is held at 0.5 x the entry throttle, then
// released.
TEST_F(GearboxTest, ShiftThrottleBlipsDownshiftsAndHoldsUpshifts) {
  Spawn();
  gearbox().transmissionType = Gearbox::TransmissionType::Manual;
  gearbox().revMatchOnShift = true;
  DrivenWheelRPM(300.0f);
  float throttle = -1.0f;
  EXPECT_FALSE(gearbox().TryGetShiftThrottle(2000.0f, 0.2f, throttle));
  EXPECT_EQ(throttle, 0.0f);

  gearbox().OverrideGear(2, 1.0f, GearState::InForwardGear);
  gearbox().DisableOverride();
  gearbox().ShiftDown();
  ASSERT_TRUE(gearbox().TryGetShiftThrottle(2000.0f, 0.2f, throttle));
  EXPECT_FLOAT_EQ(throttle, 1.0f);
  gearbox().revMatchStrength = 0.5f;
  ASSERT_TRUE(gearbox().TryGetShiftThrottle(2000.0f, 0.2f, throttle));
  EXPECT_FLOAT_EQ(throttle, 0.6f);
  gearbox().revMatchStrength = 1.0f;
  Steps(15);

  DrivenWheelRPM(100.0f);
  car_->engineRPM = 5000.0f;
  car_->throttleInput_P = 0.8f;
  gearbox().ShiftUp();
  ASSERT_TRUE(gearbox().TryGetShiftThrottle(5000.0f, 0.0f, throttle));
  EXPECT_FLOAT_EQ(throttle, 0.4f);
  Steps(5);  // past 0.45 of the shift
  ASSERT_TRUE(gearbox().TryGetShiftThrottle(5000.0f, 0.0f, throttle));
  EXPECT_EQ(throttle, 0.0f);
}

// Manual shift requests from a gear state: where each one ends 0.3 s later.
TEST_F(GearboxTest, ShiftRequestsAndWhereTheyEnd) {
  Spawn();
  gearbox().transmissionType = Gearbox::TransmissionType::Manual;
  enum class Request { Up, Down, Reverse, ToN };
  const struct {
    const char* name;
    int gear;
    GearState from;
    Request request;
    float kmh;
    int endGear;
    GearState end;
  } cases[] = {
      {"up", 2, GearState::InForwardGear, Request::Up, 0.0f, 3, GearState::InForwardGear},
      {"up at the top", 5, GearState::InForwardGear, Request::Up, 0.0f, 5, GearState::InForwardGear},
      {"up from reverse", 0, GearState::InReverseGear, Request::Up, 0.0f, 0, GearState::InForwardGear},
      {"down", 3, GearState::InForwardGear, Request::Down, 0.0f, 2, GearState::InForwardGear},
      {"down from first", 0, GearState::InForwardGear, Request::Down, 0.0f, 0, GearState::InReverseGear},
      {"down from first, fast", 0, GearState::InForwardGear, Request::Down, 30.0f, 0, GearState::InForwardGear},
      {"to neutral", 2, GearState::InForwardGear, Request::ToN, 0.0f, 2, GearState::Neutral},
      {"out of neutral", 2, GearState::Neutral, Request::ToN, 0.0f, 2, GearState::InForwardGear},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gearbox().Reload();
    gearbox().OverrideGear(c.gear, 1.0f, c.from);
    gearbox().DisableOverride();
    EachStep([&] { car_->speed = c.kmh; });
    Steps(1);
    switch (c.request) {
      case Request::Up: gearbox().ShiftUp(); break;
      case Request::Down: gearbox().ShiftDown(); break;
      case Request::Reverse: gearbox().ShiftReverse(); break;
      case Request::ToN: gearbox().ShiftToN(); break;
    }
    Steps(15);
    EXPECT_EQ(gearbox().currentGear, c.endGear);
    EXPECT_EQ(gearbox().currentGearState.gearState, c.end);
  }
}

// Disabling the gearbox mid-shift abandons the shift: it never completes.
TEST_F(GearboxTest, AReloadAbandonsARunningShift) {
  Spawn();
  gearbox().transmissionType = Gearbox::TransmissionType::Manual;
  gearbox().ShiftUp();
  Steps(3);
  ASSERT_TRUE(gearbox().shiftingNow);
  gearbox().SetEnabled(false);
  gearbox().SetEnabled(true);
  EXPECT_FALSE(gearbox().shiftingNow);
  Steps(20);
  EXPECT_EQ(gearbox().currentGear, 0);
  EXPECT_FALSE(gearbox().shiftingNow);
}

}  // namespace
