// The demo's Drive scene in the test process: a vehicle that falls below the
// world is put back at its spawn point, at rest.

#include <gtest/gtest.h>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/drive_scene.h"
#include "core/vehicle/VEXA_CarController.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene.h"
#include "tests/support/runtime_fixture.h"

namespace apps_test {
namespace {

class DriveSceneTest : public platform_test::RuntimeTest {
 protected:
  DriveSceneTest() {
    platform::SceneManager::RegisterScene("Drive", "Scenes/Drive",
                                          [this](platform::Scene&) { demo_app::BuildDriveScene(content_); });
    platform::SceneManager::LoadScene("Drive");
    rt().RunFrames(2);
  }
  demo_app::DemoContent content_;
};

TEST_F(DriveSceneTest, AVehicleBelowTheWorldIsPutBackAtTheStartAtRest) {
  auto* car = platform::FindObjectOfType<QuorvaneGames::VEXA_CarController>();
  ASSERT_NE(car, nullptr);
  auto* body = car->GetComponent<platform::Rigidbody>();
  ASSERT_NE(body, nullptr);
  const platform::Vector3 fallen(30.0f, -80.0f, 120.0f);
  body->SetPosition(fallen);
  body->SetVelocity({0.0f, -40.0f, 25.0f});
  car->transform().SetPosition(fallen);
  rt().RunFrames(3);
  platform::Vector3 position;
  ASSERT_TRUE(demo_app::PlayerVehiclePosition(position));
  EXPECT_NEAR(position.x, 0.0f, 0.1f);
  EXPECT_NEAR(position.z, 0.0f, 0.1f);
  EXPECT_GT(position.y, -0.5f);
  EXPECT_LT(position.y, 1.0f);
  EXPECT_LT(body->velocity().magnitude(), 5.0f);
}

}  // namespace
}  // namespace apps_test
