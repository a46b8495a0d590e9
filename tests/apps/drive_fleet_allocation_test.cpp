// Twenty of the Drive scene's cars (apps/vexa-demo/drive_fleet.h) drive for
// 30 s of simulated time, shifting up and down, sliding and playing pooled
// one-shots, heard through the player camera's listener; then one of them is
// launched into a wall and held there on its brakes. After the cars' first
// second no thread allocates on the heap in any frame, except in the 2 s
// after the launch, where crash sounds, damage snapshots and the soft-body
// islands are made on demand (the test prints how many that window made).
// The render camera is off: with no camera to measure from, the level of
// detail keeps every car at full detail, so each car's sound, particles,
// exhausts, wheel models and wheel blur run wherever it is. The work only a
// drawing camera starts (the tyre mesh rewrites) is held to no allocation by
// bench/wheel_solver's camera rows and bench/tire_deformation, which fail on
// any. On 1 worker and on all.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/drive_fleet.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace apps_test {
namespace {

using platform::Vector3;

constexpr float kStep = 0.02f;
constexpr int kCars = 20;
constexpr int kWarmupFrames = 50;      // the cars' first second
constexpr int kDriveFrames = 1500;     // 30 s of driving
constexpr int kCrashFrames = 100;      // the 2 s after the launch into the wall
constexpr int kAfterFrames = 50;       // 1 s more, steady again
constexpr float kSpread = 500.0f;      // m, the fleet's grid
constexpr float kSlidingSpeed = 1.5f;  // m/s sideways

struct DriveCount {
  std::uint64_t steady = 0;  // allocations after the first second, outside the crash window
  std::uint64_t crash = 0;   // allocations in the crash window
  int upshifts = 0, downshifts = 0, sliding = 0, oneShots = 0;
  bool crashed = false;
};

DriveCount DriveFleetCounted(int workers) {
  DriveCount count;
  platform::Runtime runtime;
  platform::Jobs::SetWorkerCount(workers);  // after the runtime, which resets it
  platform::Time::SetFixedDeltaTime(kStep);
  platform::Time::SetCaptureDeltaTime(kStep);
  auto* ground = platform::GameObject::Create("Ground")->AddComponent<platform::BoxCollider>();
  ground->SetSize({kSpread + 200.0f, 1.0f, kSpread + 200.0f});
  ground->SetCenter({0.0f, -0.5f, 0.0f});
  const Vector3 wallAt(0.0f, 1.0f, kSpread * 0.5f + 60.0f);
  auto* wall = platform::GameObject::Create("Wall");
  wall->transform().SetPosition(wallAt);
  wall->AddComponent<platform::BoxCollider>()->SetSize({12.0f, 2.0f, 1.0f});
  {
    demo_app::DemoContent content;
    demo_app::FleetOptions options;
    options.cars = kCars;
    options.spread = kSpread;
    options.camera = false;
    const demo_app::Fleet fleet = demo_app::SpawnFleet(content, options);
    platform::Time::SetFixedDeltaTime(kStep);

    std::vector<int> gears(fleet.cars.size(), 0);
    std::vector<char> slid(fleet.cars.size(), 0);
    const auto frame = [&](std::uint64_t& allocations) {
      const std::uint64_t before = platform::AllocationCounter::ProcessCount();
      runtime.RunFrames(1);
      allocations += platform::AllocationCounter::ProcessCount() - before;
      for (std::size_t i = 0; i < fleet.cars.size(); ++i) {
        QuorvaneGames::VEXA_CarController* car = fleet.cars[i];
        const int gear = car->Gearbox()->currentGear;
        count.upshifts += gear > gears[i] ? 1 : 0;
        count.downshifts += gear < gears[i] ? 1 : 0;
        gears[i] = gear;
        if (std::fabs(Vector3::Dot(car->Rigid()->velocity(), car->transform().right())) > kSlidingSpeed) slid[i] = 1;
      }
    };
    std::uint64_t warmup = 0;
    for (int i = 0; i < kWarmupFrames; ++i) frame(warmup);
    count.upshifts = count.downshifts = 0;
    for (int i = 0; i < kDriveFrames; ++i) frame(count.steady);

    // Car 1, taken from the script, 15 m before the wall at 20 m/s, braking
    // hard from then on so it stays where the hit leaves it.
    QuorvaneGames::VEXA_CarController* crashing = fleet.cars[1];
    demo_app::FleetDriver::Script& script = fleet.driver->scripts[1];
    script.car = {};
    *script.record = QuorvaneGames::VEXA_Inputs{};
    script.record->brakeInput = 1.0f;
    script.record->handbrakeInput = 1.0f;
    platform::Rigidbody* body = crashing->Rigid().get();
    const Vector3 start = wallAt - Vector3(0.0f, 0.5f, 15.0f);
    const platform::Quaternion heading = platform::Quaternion::identity();
    body->SetPosition(start);
    body->SetRotation(heading);
    body->SetAngularVelocity(Vector3::zero());
    body->SetVelocity({0.0f, 0.0f, 20.0f});
    crashing->transform().SetPositionAndRotation(start, heading);
    for (int i = 0; i < kCrashFrames; ++i) frame(count.crash);
    for (int i = 0; i < kAfterFrames; ++i) frame(count.steady);

    count.crashed = crashing->Damage()->GetZoneHealth(QuorvaneGames::VEXA_DamageZone::Front) < 1.0f;
    for (QuorvaneGames::VEXA_CarController* car : fleet.cars) count.oneShots += car->Audio()->PooledOneShotCount();
    for (char s : slid) count.sliding += s;
  }
  platform::Jobs::SetWorkerCount(0);
  return count;
}

class DriveFleetAllocations : public ::testing::TestWithParam<int> {};

TEST_P(DriveFleetAllocations, DrivingCarsAllocateNothingAfterTheirFirstSecondButInTheCrash) {
  const DriveCount count = DriveFleetCounted(GetParam());
  std::printf("%llu allocations in the 2 s after the crash\n", static_cast<unsigned long long>(count.crash));
  EXPECT_GT(count.upshifts, kCars) << "the cars shift up";
  EXPECT_GT(count.downshifts, kCars) << "and down";
  EXPECT_GT(count.sliding, kCars / 2) << "most of them slide";
  EXPECT_GT(count.oneShots, kCars) << "the gear changes play their one-shots";
  EXPECT_TRUE(count.crashed) << "the launched car hit the wall";
  EXPECT_EQ(count.steady, 0u);
}

INSTANTIATE_TEST_SUITE_P(Workers, DriveFleetAllocations, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& workers) {
                           return workers.param == 1 ? std::string("OneWorker") : std::string("AllWorkers");
                         });

}  // namespace
}  // namespace apps_test
