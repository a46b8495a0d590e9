// The demo's Drive scene in the test process, the car driven into the wall
// with the throttle held: the crash dents the body, displaces a wheel through
// the car's mechanical damage, and VEXA.Repair puts every body vertex back
// bit for bit with every wheel live, inflated and at its authored pose.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/drive_scene.h"
#include "vexa/core/VEXA.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageMechanics.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/scene/scene.h"
#include "tests/support/runtime_fixture.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace apps_test {
namespace {

using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_Damage;
using platform::Vector3;

class DriveCrashRepairTest : public platform_test::RuntimeTest {
 protected:
  // The car starts in front of the wall, so the throttle alone brings the crash about and no
  // steering is needed.
  DriveCrashRepairTest() {
    platform::SceneManager::RegisterScene("Drive", "Scenes/Drive", [this](platform::Scene&) {
      demo_app::BuildDriveScene(content_, demo_app::DriveStart::Wall);
    });
    platform::SceneManager::LoadScene("Drive");
    rt().RunFrames(2);
  }
  // Presses or releases W on the current keyboard, adding one only if there is none, so the later
  // release reaches the same device as the press. The key stays down across frames until it is
  // released.
  static void Throttle(bool down) {
    platform::InputSystem& input = platform::InputSystem::Current();
    platform::Keyboard* keyboard = input.GetCurrent<platform::Keyboard>();
    if (keyboard == nullptr) keyboard = &input.AddDevice<platform::Keyboard>();
    if (down)
      input.Press(*keyboard->TryGetChildControl("w"));
    else
      input.Release(*keyboard->TryGetChildControl("w"));
  }
  // Compares bytes, which is stricter than comparing values: 0.0 and -0.0 are equal as floats but
  // differ here. The sizes are compared first so that memcmp never reads past the shorter array.
  static bool SameBits(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3)) == 0;
  }

  demo_app::DemoContent content_;
};

TEST_F(DriveCrashRepairTest, TheWallCrashIsUndoneByARepair) {
  auto* car = platform::FindObjectOfType<VEXA_CarController>();
  ASSERT_NE(car, nullptr);
  VEXA_Damage* damage = car->Damage().get();
  ASSERT_NE(damage, nullptr);
  EXPECT_TRUE(damage->mechanicalDamage);
  EXPECT_EQ(damage->wheelDamageMode, VEXA_Damage::WheelDamageMode::Mechanical);
  ASSERT_NE(car->DamageMechanics().get(), nullptr) << "the demo car has damage mechanics";
  // Full copies of the vertices, since the crash rewrites the meshes.
  std::vector<std::vector<Vector3>> before;
  for (const auto& filter : damage->meshFilters) before.push_back(filter->mesh()->vertices());
  // Local positions, because the car itself drives off and ends elsewhere.
  std::vector<Vector3> poses;
  for (const auto& wheel : car->AllWheelColliders()) poses.push_back(wheel->transform().localPosition());

  Throttle(true);
  // `repaired` is true while the car is whole, so the loop ends at the first damage or after 720
  // frames.
  for (int frame = 0; frame < 60 * 12 && damage->repaired; ++frame) rt().RunFrames(1);
  ASSERT_FALSE(damage->repaired) << "the car never hit the wall";
  // The throttle stays down for 60 more frames, so the car keeps pushing into the wall before the
  // damage is measured.
  rt().RunFrames(60);
  Throttle(false);
  float displaced = 0.0f;
  // The largest offset of all wheels: one displaced wheel is enough, as which one the wall reaches
  // does not matter.
  for (int i = 0; i < static_cast<int>(poses.size()); ++i) displaced = std::max(displaced, damage->GetWheelDamageOffset(i));
  EXPECT_GT(displaced, 0.0f) << "the crash reached a wheel";
  bool dented = false;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (!SameBits(damage->meshFilters[i]->mesh()->vertices(), before[i])) dented = true;
  EXPECT_TRUE(dented);

  QuorvaneGames::VEXA::Repair(car);
  // The repair takes frames to finish, so the test waits for the flag to come back instead of
  // checking at once.
  for (int frame = 0; frame < 600 && !damage->repaired; ++frame) rt().RunFrames(1);
  ASSERT_TRUE(damage->repaired);
  rt().RunFrames(2);  // the mechanics read the repaired wheel data in the next physics steps
  // The crash needed to change just one mesh, but the repair has to restore each of them.
  for (std::size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(damage->meshFilters[i]->gameObject().name());
    EXPECT_TRUE(SameBits(damage->meshFilters[i]->mesh()->vertices(), before[i]));
  }
  const auto& wheels = car->AllWheelColliders();
  for (std::size_t i = 0; i < wheels.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(wheels[i]->IsLive());
    EXPECT_FALSE(wheels[i]->deflated);
    // The pose has to match what was read before the crash, and the steering bias has to be
    // exactly 0, so no remainder of the damage is left to pull the car aside.
    EXPECT_EQ(wheels[i]->transform().localPosition(), poses[i]);
    EXPECT_EQ(wheels[i]->damageSteerBias, 0.0f);
  }
  EXPECT_FALSE(car->DamageMechanics()->IsOnFire());
}

}  // namespace
}  // namespace apps_test
