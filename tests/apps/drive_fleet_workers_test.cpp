// The Drive scene's dressed cars (apps/vexa-demo/drive_fleet.h), whose
// modules step as one unit of work per car with the cars side by side on the
// workers, end in the same bits on any worker count: each car's body, its
// engine and its gear are hashed after the drive and compared with the
// one-worker run, and so are the skid marks the scene's manager was handed
// (the wheels hand them over on the main thread in unit order) and the poses
// the cars' frame modules give their parts inside their units (the wheel
// models, the body tilt's root, the calipers' pivots). The small fleet runs in every sanitizer pass (so the
// thread sanitizer sees the cars' units on several workers); the 64-car one
// drives 300 steps on 2, 7 and 15 workers and is heavy.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/drive_fleet.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_BodyTilt.h"
#include "vexa/effects/VEXA_Caliper.h"
#include "vexa/effects/VEXA_Skidmarks.h"
#include "vexa/effects/VEXA_SkidmarksManager.h"
#include "vexa/platform/jobs/jobs.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace apps_test {
namespace {

using platform::Vector3;

constexpr float kFleetStep = 0.02f;

std::uint64_t HashFloat(std::uint64_t hash, float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  for (int i = 0; i < 4; ++i) {
    hash ^= (bits >> (8 * i)) & 0xffu;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

struct FleetRun {
  std::vector<std::uint64_t> hashes;  // one per car, of its state at the end
  std::uint64_t skidmarks = 0;        // of every surface's sections, in ring order
  int skidSections = 0;               // sections taken, over all surfaces
  std::uint64_t models = 0;           // every wheel model's world pose, car by car
  std::uint64_t parts = 0;            // every tilt root's and caliper pivot's pose, car by car
  int tiltRoots = 0;
  int caliperPivots = 0;
  platform::Runtime::UnitPlan fixedUnits;
  platform::Runtime::UnitPlan updateUnits;
  platform::Runtime::UnitPlan lateUnits;
};

FleetRun DriveFleetHashed(int cars, int steps, int workers) {
  platform::Runtime runtime;
  platform::Jobs::SetWorkerCount(workers);  // after the runtime, which resets it
  platform::Time::SetFixedDeltaTime(kFleetStep);
  platform::Time::SetCaptureDeltaTime(kFleetStep);
  auto* ground = platform::GameObject::Create("Ground")->AddComponent<platform::BoxCollider>();
  const float spread = 40.0f * static_cast<float>(cars > 16 ? 8 : 4);
  ground->SetSize({spread + 200.0f, 1.0f, spread + 200.0f});
  ground->SetCenter({0.0f, -0.5f, 0.0f});
  FleetRun run;
  {
    demo_app::DemoContent content;
    demo_app::FleetOptions options;
    options.cars = cars;
    options.spread = spread;
    options.radius = 14.0f;
    options.camera = false;
    const demo_app::Fleet fleet = demo_app::SpawnFleet(content, options);
    // A camera high above the fleet draws every car in every frame, so the
    // cars' picture-only work (wheel models, calipers) runs for all of them.
    // (Whether a car at the edge of a closer camera's view is drawn depends on
    // when its box is measured, which follows its object number and so
    // differs between runs.)
    auto* overview = platform::GameObject::Create("Overview")->AddComponent<platform::Camera>();
    overview->transform().SetPositionAndRotation({0.0f, 400.0f, 0.0f}, platform::Quaternion::Euler(90.0f, 0.0f, 0.0f));
    overview->SetFieldOfView(120.0f);
    overview->SetFarClipPlane(2000.0f);
    platform::Time::SetFixedDeltaTime(kFleetStep);
    runtime.RunFrames(steps);
    run.fixedUnits = runtime.PlannedUnits(platform::TypeInfo::kFixedUpdateHook);
    run.updateUnits = runtime.PlannedUnits(platform::TypeInfo::kUpdateHook);
    run.lateUnits = runtime.PlannedUnits(platform::TypeInfo::kLateUpdateHook);
    std::uint64_t models = 0xcbf29ce484222325ull;
    for (QuorvaneGames::VEXA_CarController* car : fleet.cars)
      for (const auto& ref : car->AllWheelColliders())
        if (const QuorvaneGames::VEXA_WheelCollider* wheel = ref.get())
          if (const platform::Transform* model = wheel->wheelModel.get()) {
            const Vector3 p = model->position();
            const platform::Quaternion q = model->rotation();
            for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, wheel->wheelRotation}) models = HashFloat(models, f);
          }
    run.models = models;
    // The leaning parts' roots and the calipers' pivots, by their local and
    // world poses.
    std::uint64_t parts = 0xcbf29ce484222325ull;
    std::vector<QuorvaneGames::VEXA_BodyTilt*> tilts;
    std::vector<QuorvaneGames::VEXA_Caliper*> calipers;
    auto hashPose = [&parts](const platform::Transform& t) {
      const Vector3 p = t.position();
      const platform::Quaternion q = t.rotation(), l = t.localRotation();
      for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, l.x, l.y, l.z, l.w}) parts = HashFloat(parts, f);
    };
    for (QuorvaneGames::VEXA_CarController* car : fleet.cars) {
      car->gameObject().GetComponentsInChildren(tilts, true);
      for (const QuorvaneGames::VEXA_BodyTilt* tilt : tilts)
        if (const platform::Transform* root = tilt->_tiltRootInstance()) {
          hashPose(*root);
          ++run.tiltRoots;
        }
      car->gameObject().GetComponentsInChildren(calipers, true);
      for (const QuorvaneGames::VEXA_Caliper* caliper : calipers)
        if (const platform::Transform* pivot = caliper->newPivot.get()) {
          hashPose(*pivot);
          ++run.caliperPivots;
        }
    }
    run.parts = parts;
    for (QuorvaneGames::VEXA_CarController* car : fleet.cars) {
      std::uint64_t hash = 0xcbf29ce484222325ull;
      const platform::Rigidbody* body = car->Rigid().get();
      const Vector3 p = body->position(), v = body->velocity(), w = body->angularVelocity();
      const platform::Quaternion q = body->rotation();
      for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z}) hash = HashFloat(hash, f);
      hash = HashFloat(hash, car->Engine()->engineRPM);
      hash = HashFloat(hash, static_cast<float>(car->Gearbox()->currentGear));
      run.hashes.push_back(hash);
    }
    std::uint64_t marks = 0xcbf29ce484222325ull;
    if (const auto* manager = QuorvaneGames::VEXA_SkidmarksManager::Existing())
      for (const platform::Ref<QuorvaneGames::VEXA_Skidmarks>& ref : manager->skidmarks.get()) {
        const QuorvaneGames::VEXA_Skidmarks* layer = ref.get();
        if (layer == nullptr) continue;
        run.skidSections += layer->numMarks();
        for (const auto& m : layer->sections()) {
          for (float f : {m.pos.x, m.pos.y, m.pos.z, m.normal.x, m.normal.y, m.normal.z, m.intensity})
            marks = HashFloat(marks, f);
          marks = HashFloat(marks, static_cast<float>(m.lastIndex));
        }
      }
    run.skidmarks = marks;
  }
  platform::Jobs::SetWorkerCount(0);
  return run;
}

void ExpectSameOnWorkerCounts(int cars, int steps, std::initializer_list<int> workerCounts) {
  const FleetRun one = DriveFleetHashed(cars, steps, 1);
  ASSERT_EQ(one.hashes.size(), static_cast<std::size_t>(cars));
  // The cars' drivetrains run side by side: a stretch of the physics step
  // holds one unit per car.
  EXPECT_EQ(one.fixedUnits.largest, static_cast<std::size_t>(cars));
  // The cars turn hard enough to mark the ground, so the order is seen.
  EXPECT_GT(one.skidSections, 0);
  // Every car's wheels and tilt run side by side, and so do the calipers of
  // all cars but one, whose late entries fall in a stretch of their own.
  EXPECT_EQ(one.updateUnits.largest, static_cast<std::size_t>(cars));
  EXPECT_GE(one.lateUnits.largest, static_cast<std::size_t>(cars - 1));
  EXPECT_EQ(one.tiltRoots, cars);
  EXPECT_EQ(one.caliperPivots, 4 * cars);
  for (int workers : workerCounts) {
    const FleetRun many = DriveFleetHashed(cars, steps, workers);
    ASSERT_EQ(many.hashes.size(), one.hashes.size());
    for (std::size_t i = 0; i < one.hashes.size(); ++i)
      EXPECT_EQ(many.hashes[i], one.hashes[i]) << "car " << i << " on " << workers << " workers";
    EXPECT_EQ(many.skidSections, one.skidSections) << "on " << workers << " workers";
    EXPECT_EQ(many.skidmarks, one.skidmarks) << "the skid marks on " << workers << " workers";
    EXPECT_EQ(many.models, one.models) << "the wheel models on " << workers << " workers";
    EXPECT_EQ(many.parts, one.parts) << "the tilt roots and caliper pivots on " << workers << " workers";
  }
}

TEST(DriveFleetWorkers, FourDressedCarsEndInTheSameBitsOnOneWorkerAndOnSeven) { ExpectSameOnWorkerCounts(4, 50, {7}); }

TEST(DriveFleetWorkers, SixtyFourDressedCarsEndInTheSameBitsOnAnyWorkerCount) {
  ExpectSameOnWorkerCounts(64, 300, {2, 7, 15});
}

}  // namespace
}  // namespace apps_test
