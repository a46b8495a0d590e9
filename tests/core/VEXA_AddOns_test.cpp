// The drivetrain add-ons: fuel consumption and the empty event, the speed cap
// per gear, the nitrous boost with its regeneration, and the speed-limiter
// zone's damping.
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/modules/VEXA_FuelTank.h"
#include "vexa/core/modules/VEXA_Limiter.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/core/modules/VEXA_SpeedLimiter.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "tests/core/drivetrain_test_support.h"
#include "tests/support/log_capture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;

// Plain globals, because the events are given the two free functions below, which can reach no
// fixture member.
int g_fuelEmpty = 0;
int g_nosEmpty = 0;
void OnFuelEmpty(VEXA_CarController*) { ++g_fuelEmpty; }
void OnNosEmpty(VEXA_CarController*) { ++g_nosEmpty; }

// GoogleTest builds a new fixture for each test, so the constructor and destructor bracket every
// test with one subscription and one removal. Without the removal, handlers would pile up on the
// shared events and a single emptying would be counted several times.
class AddOnsTest : public drivetrain_test::DrivetrainTest {
 protected:
  AddOnsTest() {
    // The counters outlive a test, so they go back to zero before the handlers can run again.
    g_fuelEmpty = g_nosEmpty = 0;
    VEXA_Events::OnVEXAFuelEmpty.Subscribe(&OnFuelEmpty);
    VEXA_Events::OnVEXANosEmpty.Subscribe(&OnNosEmpty);
  }
  ~AddOnsTest() override {
    VEXA_Events::OnVEXAFuelEmpty.Unsubscribe(&OnFuelEmpty);
    VEXA_Events::OnVEXANosEmpty.Unsubscribe(&OnNosEmpty);
  }
  // The test vehicle with its add-on of kind T (one added under its add-on
  // container when it has none).
  template <class T>
  T* SpawnWith(std::function<void(T&)> author = {}) {
    // The author callback is captured by value and runs on the vehicle's root during Spawn, so its
    // settings are in place before the test takes its first step.
    Spawn([author](GameObject& root) {
      T* addOn = root.GetComponentInChildren<T>(true);
      if (addOn == nullptr) {
        GameObject& container = root.GetComponentInChildren<VEXA_OtherAddons>(true)->gameObject();
        addOn = GameObject::Create("AddOn", &container.transform())->AddComponent<T>();
      }
      // The default argument is an empty std::function, and calling one would throw.
      if (author) author(*addOn);
    });
    // Looks the add-on up again on the spawned car instead of carrying the pointer out of the
    // callback.
    return car_->GetComponentInChildren<T>(true);
  }
};

TEST_F(AddOnsTest, FuelBurnsByThrottleAndRpmAndTheEmptyEventFiresOncePerEmptying) {
  VEXA_FuelTank* tank = SpawnWith<VEXA_FuelTank>([](VEXA_FuelTank& t) { t.fuelTankCapacity = 0.01f; });
  EachStep([&] { car_->throttleInput_V = 0.0f; });
  Steps(1);
  ASSERT_TRUE(engine().engineRunning);
  // With the throttle held at 0 the expected rate still rises with rpm: at half of maxEngineRPM r
  // is 0.5 and the rate 1 + 24 × 0.05 × 0.5 = 1.6 litres per hour.
  const float r = std::min(1.0f, engine().engineRPM / car_->maxEngineRPM);
  EXPECT_NEAR(tank->currentLitersPerHour, 1.0f + 24.0f * 0.05f * r, 1e-3f);

  // Taking the capacity away empties the tank at once. The second step shows that a tank which
  // stays empty does not raise the event again.
  tank->fuelTankCapacity = 0.0f;
  Steps(2);
  EXPECT_EQ(g_fuelEmpty, 1);
  EXPECT_FALSE(engine().engineRunning);
  EXPECT_EQ(tank->fuelTankFillAmount, 0.0f);
  car_->StartEngine();  // an empty tank stops it again, without a second event
  Steps(1);
  EXPECT_FALSE(engine().engineRunning);
  EXPECT_EQ(g_fuelEmpty, 1);
  // Refilling clears the fired flag, which arms the event for the next emptying; that is why the
  // count below reaches 2.
  tank->Refill();
  EXPECT_FALSE(tank->FuelEmptyFired());
  car_->StartEngine();
  tank->fuelTankCapacity = 0.0f;
  Steps(2);
  EXPECT_EQ(g_fuelEmpty, 2);
}

TEST_F(AddOnsTest, ATankWithoutCapacityReadsEmptyInsteadOfDividingByZero) {
  VEXA_FuelTank* tank = SpawnWith<VEXA_FuelTank>([](VEXA_FuelTank& t) { t.fuelTankCapacity = 0.0f; });
  Steps(2);
  // Zero divided by zero would give NaN, which compares unequal to 0 and would fail here.
  EXPECT_EQ(tank->fuelTankFillAmount, 0.0f);
}

// Fuel in the engine step after the limiter, for a speed set in that step.
TEST_F(AddOnsTest, TheSpeedCapFadesFuelOverTwoKilometresAnHourAlsoInReverse) {
  VEXA_Limiter* limiter = SpawnWith<VEXA_Limiter>([](VEXA_Limiter& l) { l.limitSpeedAtGear = {100.0f}; });
  engine().replayOverrideKeepsInputs = true;
  engine().OverrideRPM(3000.0f);
  struct Row {
    float speed;     // km/h, signed
    float cap;       // km/h of first gear
    bool limiting;
    float fuel;      // the engine's fuel input
  };
  // The expected fuel is 1 - (|speed| - cap) / 2, held between 0 and 1: at 101 km/h with a cap of
  // 100 it is 0.5, from 102 on it is 0. Exactly at the cap nothing is limited yet, and a cap of 0
  // or below leaves the gear uncapped.
  const std::vector<Row> rows = {{100.0f, 100.0f, false, 1.0f}, {101.0f, 100.0f, true, 0.5f},
                                 {102.0f, 100.0f, true, 0.0f},  {130.0f, 100.0f, true, 0.0f},
                                 {-101.0f, 100.0f, true, 0.5f}, {150.0f, -1.0f, false, 1.0f},
                                 {150.0f, 0.0f, false, 1.0f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.speed);
    limiter->limitSpeedAtGear = {row.cap};
    EachStep([&] {
      car_->throttleInput_P = 1.0f;
      car_->speed = row.speed;
    });
    Steps(1);
    EXPECT_EQ(limiter->limitingNow, row.limiting);
    EXPECT_NEAR(engine().fuelInput, row.fuel, 1e-5f);
  }
}

// Above the cap the push against the motion grows with the excess: its
// share of a step's speed is read against a run without it.
TEST_F(AddOnsTest, TheDownhillPushReachesFullStrengthTwoKilometresAnHourAboveTheCap) {
  VEXA_Limiter* limiter = SpawnWith<VEXA_Limiter>([](VEXA_Limiter& l) { l.limitSpeedAtGear = {100.0f}; });
  platform::Rigidbody* body = car_->Rigid().get();
  struct Row {
    float speed;  // km/h
    float over;   // share of full strength
  };
  for (const Row& row : {Row{100.0f, 0.0f}, Row{101.0f, 0.5f}, Row{102.0f, 1.0f}, Row{130.0f, 1.0f}}) {
    SCOPED_TRACE(row.speed);
    EachStep([&] { car_->speed = row.speed; });
    float after[2];
    for (bool push : {true, false}) {
      limiter->applyDownhillForce = push;
      // Both runs start from the same velocity and spin, so whatever else slows the car cancels
      // out in the difference and only the push remains.
      body->SetVelocity(car_->transform().forward() * (row.speed / 3.6f));
      body->SetAngularVelocity(platform::Vector3::zero());
      Steps(1);
      after[push ? 0 : 1] = platform::Vector3::Dot(body->velocity(), car_->transform().forward());
    }
    // No mass enters the expectation, so the strength acts as an acceleration over one 0.02 s
    // step: at 101 km/h the loss is strength × 0.5 × 0.02 m/s.
    EXPECT_NEAR(after[1] - after[0], limiter->downhillForceStrength * row.over * 0.02f, 0.01f);
  }
}

TEST_F(AddOnsTest, TheLimitersResetFillsOneOpenCapPerGearOrNeedsAGearbox) {
  VEXA_Limiter* limiter = SpawnWith<VEXA_Limiter>();
  limiter->Reset();
  // A cap of -1 leaves its gear unlimited, so a freshly reset limiter holds back no gear.
  EXPECT_EQ(limiter->limitSpeedAtGear, std::vector<float>(gearbox().gearRatios.size(), -1.0f));
  EXPECT_TRUE(limiter->enabled());

  GameObject* bare = GameObject::Create("Bare");
  bare->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
  bare->AddComponent<VEXA_CarController>();
  GameObject::Create("OtherAddons", &bare->transform())->AddComponent<VEXA_OtherAddons>();
  auto* lonely = GameObject::Create("Limiter", &bare->transform().Find("OtherAddons")->gameObject().transform())
                     ->AddComponent<VEXA_Limiter>();
  // Checked first so that the disabled state further down can only come from Reset.
  ASSERT_TRUE(lonely->enabled());
  platform_test::LogCapture log;
  lonely->Reset();
  EXPECT_FALSE(lonely->enabled());
  EXPECT_TRUE(log.Contains(
      "No VEXA_Gearbox found on this vehicle. VEXA_Limiter requires a gearbox to limit speed by gear."));
}

TEST_F(AddOnsTest, NitrousFiresWithHalfThrottleDrainsRegeneratesAndFiresItsEventOnce) {
  VEXA_Nos* nos = SpawnWith<VEXA_Nos>();
  float throttle = 0.5f;
  // The hook reads throttle by reference, so later assignments to it take effect from the next
  // step.
  EachStep([&] {
    car_->nosInput_P = 1.0f;
    car_->throttleInput_V = throttle;
  });
  Steps(1);
  EXPECT_TRUE(nos->nosInUse);
  Steps(1);  // firing: the engine's next torque calculation is multiplied
  EXPECT_FLOAT_EQ(engine().multiplier, nos->torqueMultiplier);
  // Together with the 0.5 above, this places the firing threshold above 0.4 and no higher than
  // 0.5.
  throttle = 0.4f;
  Steps(1);
  EXPECT_FALSE(nos->nosInUse);
  Steps(1);
  EXPECT_FLOAT_EQ(engine().multiplier, 1.0f);
  throttle = 1.0f;
  int frames = 0;
  // The limit of 250 frames ends the loop if the tank never drains.
  while (nos->amount > 0.0f && frames < 50 * 5) {
    Steps(1);  // 0.02 s a frame
    ++frames;
  }
  EXPECT_NEAR(frames, 50 * 3, 2);  // the 3 s tank runs dry
  EXPECT_EQ(g_nosEmpty, 1);
  Steps(1);
  EXPECT_FALSE(nos->nosInUse);
  throttle = 0.0f;
  // 95 steps are 1.9 s, and with the idle step before them 1.92 s. The nitrous button stays
  // pressed throughout; the closed throttle alone keeps it from firing.
  Steps(50 * 2 - 5);  // still within the 2 s after the last use before refilling starts
  EXPECT_EQ(nos->amount, 0.0f);
  // 160 steps are 3.2 s, so 5.12 s have passed since the last use, against the 5 s that waiting
  // and refilling take together.
  Steps(50 * 3 + 10);  // 3 s of refilling at rate 1
  EXPECT_FLOAT_EQ(nos->amount, 1.0f);
  EXPECT_FALSE(nos->NosEmptyFired());
}

TEST_F(AddOnsTest, NitrousWithoutBoostTimeHoldsNothingAndNeverFires) {
  VEXA_Nos* nos = SpawnWith<VEXA_Nos>([](VEXA_Nos& n) {
    n.durationTime = 0.0f;
    n.timer = 0.0f;
  });
  EachStep([&] {
    car_->nosInput_P = 1.0f;
    car_->throttleInput_V = 1.0f;
  });
  Steps(5);
  EXPECT_FALSE(nos->nosInUse);
  EXPECT_EQ(nos->amount, 0.0f);
}

TEST_F(AddOnsTest, TheSpeedLimiterZoneDampsByTheSpeedAndGivesTheDampingBack) {
  Spawn();
  platform::Rigidbody* body = car_->Rigid().get();
  body->SetDrag(0.1f);
  GameObject* zone = GameObject::Create("Zone");
  auto* box = zone->AddComponent<platform::BoxCollider>();
  box->SetSize({20.0f, 20.0f, 20.0f});
  // A trigger reports the overlap without pushing the car out of the box.
  box->SetIsTrigger(true);
  auto* limiter = zone->AddComponent<VEXA_SpeedLimiter>();
  // 10 m/s is 36 km/h, hence the expected damping of 0.02 × 36 = 0.72. Setting the velocity in
  // every step keeps the damping from slowing the car.
  EachStep([&] { body->SetVelocity(car_->transform().forward() * 10.0f); });
  Steps(3);
  EXPECT_NEAR(body->drag(), 0.02f * 36.0f, 0.05f);
  ASSERT_EQ(limiter->defaultDrags.size(), 1u);
  // Moving the zone away makes the car leave it; the limiter then restores the remembered 0.1 and
  // drops its entry.
  zone->transform().SetPosition({500.0f, 0.0f, 0.0f});
  Steps(3);
  EXPECT_FLOAT_EQ(body->drag(), 0.1f);
  EXPECT_TRUE(limiter->defaultDrags.empty());
}

TEST_F(AddOnsTest, AVehicleDestroyedInsideTheZoneIsSkippedWhenItIsDisabled) {
  Spawn();
  GameObject* zone = GameObject::Create("Zone");
  auto* box = zone->AddComponent<platform::BoxCollider>();
  box->SetSize({20.0f, 20.0f, 20.0f});
  box->SetIsTrigger(true);
  auto* limiter = zone->AddComponent<VEXA_SpeedLimiter>();
  Steps(2);
  ASSERT_EQ(limiter->defaultDrags.size(), 1u);
  platform::Destroy(&car_->gameObject());
  // Lets the destruction complete, so the limiter still holds an entry whose vehicle is gone when
  // it is disabled.
  Steps(1);
  limiter->SetEnabled(false);
  EXPECT_TRUE(limiter->defaultDrags.empty());
}

}  // namespace
