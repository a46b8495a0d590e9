// The demo's Drive scene in the test process, the car aimed at the wall with
// the throttle held: the impact dents the front of the body, near the
// contact, and nothing else moves.

#include <gtest/gtest.h>

#include <cmath>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/drive_scene.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/render/mesh.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/scene/scene.h"
#include "tests/support/runtime_fixture.h"

namespace apps_test {
namespace {

using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_Damage;

int g_damaged = 0;
void CountDamaged(VEXA_CarController*) { ++g_damaged; }

class DriveDentTest : public platform_test::RuntimeTest {
 protected:
  DriveDentTest() {
    g_damaged = 0;
    QuorvaneGames::VEXA_Events::OnVEXADamaged.Subscribe(&CountDamaged);
    platform::SceneManager::RegisterScene("Drive", "Scenes/Drive", [this](platform::Scene&) {
      demo_app::BuildDriveScene(content_, demo_app::DriveStart::Wall);
    });
    platform::SceneManager::LoadScene("Drive");
    rt().RunFrames(2);
  }
  ~DriveDentTest() override { QuorvaneGames::VEXA_Events::OnVEXADamaged.Unsubscribe(&CountDamaged); }

  static void HoldThrottle() {
    platform::InputSystem& input = platform::InputSystem::Current();
    platform::Keyboard* keyboard = input.GetCurrent<platform::Keyboard>();
    if (keyboard == nullptr) keyboard = &input.AddDevice<platform::Keyboard>();
    input.Press(*keyboard->TryGetChildControl("w"));
  }

  demo_app::DemoContent content_;
};

TEST_F(DriveDentTest, TheWallDentsTheFrontOfTheBodyAndNothingElse) {
  auto* car = platform::FindObjectOfType<VEXA_CarController>();
  ASSERT_NE(car, nullptr);
  VEXA_Damage* damage = car->Damage().get();
  ASSERT_NE(damage, nullptr);
  EXPECT_EQ(damage->deformationDirectionMode, VEXA_Damage::DeformationDirectionMode::Corrected);
  std::size_t body = damage->meshFilters.size();
  for (std::size_t i = 0; i < damage->meshFilters.size(); ++i)
    if (damage->meshFilters[i] && damage->meshFilters[i]->gameObject().name() == "Body") body = i;
  ASSERT_LT(body, damage->meshFilters.size());
  for (const auto& filter : damage->meshFilters) EXPECT_NE(filter->gameObject().name(), "Tire");
  HoldThrottle();
  for (int frame = 0; frame < 60 * 12 && g_damaged == 0; ++frame) rt().RunFrames(1);
  ASSERT_GT(g_damaged, 0) << "the car never hit the wall";
  rt().RunFrames(1);

  const QuorvaneGames::VEXA_DemoCarOptions size;
  const float front = size.bodySize.z * 0.5f;
  const auto& original = damage->originalMeshData[body].meshVerts;
  const auto& dented = damage->damagedMeshData[body].meshVerts;
  int moved = 0, inward = 0;
  for (std::size_t j = 0; j < original.size(); ++j) {
    const platform::Vector3 offset = dented[j] - original[j];
    if (offset.magnitude() <= 1e-4f) continue;
    ++moved;
    // Only what lies within the dent radius of the front face moved, at most
    // maximumDamage, and mostly backwards, into the body.
    EXPECT_GE(original[j].z, front - damage->deformationRadius - 1e-3f) << "vertex " << j;
    EXPECT_LE(offset.magnitude(), damage->maximumDamage + 1e-4f) << "vertex " << j;
    if (offset.z < 0.0f) ++inward;
  }
  EXPECT_GT(moved, 10);
  EXPECT_GT(inward, moved * 3 / 4);
  // The visible mesh shows the dent: it is the body's own copy, rewritten.
  const platform::Mesh* mesh = damage->meshFilters[body]->sharedMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertices(), dented);
  EXPECT_LT(damage->GetZoneHealth(QuorvaneGames::VEXA_DamageZone::Front), 1.0f);
  EXPECT_EQ(damage->GetZoneHealth(QuorvaneGames::VEXA_DamageZone::Rear), 1.0f);
}

}  // namespace
}  // namespace apps_test
