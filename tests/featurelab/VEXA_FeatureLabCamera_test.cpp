// The camera page on the shared test vehicle with a player camera rig: the
// page unavailable without a player camera, the trailer view read as the
// chase view, the chase sliders switching auto-fit off and the resets that
// bring it back, the hood zoom reaching the rendering camera at once, the
// collision-shake status by view, and the self-test's refused hood view.

#include <string>

#include <gtest/gtest.h>

#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_HoodCamera.h"
#include "vexa/featurelab/VEXA_FeatureLabSelfTest.h"
#include "vexa/platform/render/camera.h"
#include "tests/featurelab/featurelab_test_support.h"

namespace featurelab_test {
namespace {

using Mode = VEXA_Camera::CameraMode;

class CameraEntriesTest : public FeatureLabTest {
 protected:
  VEXA_FeatureLabEntries entries = VEXA_FeatureLabCatalog::Build();
};

TEST_F(CameraEntriesTest, WithoutAPlayerCameraEveryEntryIsUnavailableWithTheSharedReason) {
  SpawnPlayer();
  VEXA_SceneManager::Instance()->activePlayerCamera = {};
  int camera = 0;
  for (const auto& entry : entries) {
    if (entry->category != VEXA_FeatureLabCategory::Camera) continue;
    ++camera;
    EXPECT_FALSE(entry->IsAvailable(&context)) << entry->id;
    EXPECT_EQ(entry->availabilityReason,
              "No VEXA camera in the scene (VEXA_SceneManager.activePlayerCamera is null).");
  }
  EXPECT_EQ(camera, 20);
}

TEST_F(CameraEntriesTest, TheTrailerViewReadsAsTheChaseViewAndBothAreReadyForTheShake) {
  VEXA_Camera* camera = AddPlayerCamera(SpawnPlayer());
  const auto& shake = EntryAs<VEXA_FeatureLabAction>(entries, "cam-testcollisionshake");
  for (auto [mode, reads, status] : {std::tuple{Mode::TRUCKTRAILER, 0, "Ready"}, std::tuple{Mode::TPS, 0, "Ready"},
                                     std::tuple{Mode::FPS, 1, "Switch to Chase view to see it"}}) {
    camera->cameraMode = mode;
    EXPECT_EQ(EntryAs<VEXA_FeatureLabEnum>(entries, "cam-mode").get(context), reads);
    EXPECT_EQ(shake.status(context), status);
  }
}

TEST_F(CameraEntriesTest, TheChaseSlidersSwitchAutoFitOffAndOnlyTheCategoryResetBringsItBack) {
  VEXA_FeatureLab* host = AddHost();
  // The camera is there when the car's defaults are captured.
  VEXA_Camera* camera = AddPlayerCamera(SpawnCar());
  camera->TPSAutoFocus = true;
  // Auto-fit moves the camera: the captured values are those of the capture's moment.
  float d0 = -1.0f, h0 = -1.0f;
  EventCounter events;
  events.onRebound = [&] {
    if (d0 < 0.0f && host->HasDefaultFor("cam-tpsdistance")) d0 = camera->TPSDistance, h0 = camera->TPSHeight;
  };
  events.Watch(*host);
  Steps(4);
  ASSERT_TRUE(host->HasDefaultFor("cam-tpsdistance"));

  const auto& distance = EntryAs<VEXA_FeatureLabSlider>(host->Entries(), "cam-tpsdistance");
  distance.set(context, d0 + 5.0f);
  EntryAs<VEXA_FeatureLabSlider>(host->Entries(), "cam-tpsheight").set(context, h0 + 2.0f);
  EXPECT_FALSE(camera->TPSAutoFocus);
  EXPECT_TRUE(host->ResetEntry(&distance));
  EXPECT_FLOAT_EQ(camera->TPSDistance, d0);
  EXPECT_FALSE(camera->TPSAutoFocus);

  distance.set(context, d0 + 5.0f);
  EXPECT_GT(host->ResetCategory(VEXA_FeatureLabCategory::Camera), 0);
  EXPECT_FLOAT_EQ(camera->TPSDistance, d0);
  EXPECT_FLOAT_EQ(camera->TPSHeight, h0);
  EXPECT_TRUE(camera->TPSAutoFocus);
}

TEST_F(CameraEntriesTest, TheHoodZoomReachesTheRenderingCameraInTheSameFrame) {
  VEXA_CarController* car = SpawnPlayer("HoodCar", {}, [](platform::GameObject& root) {
    platform::GameObject::Create("Hood Mount", &root.transform())->AddComponent<VEXA_HoodCamera>();
  });
  VEXA_Camera* camera = AddPlayerCamera(car);
  Steps(1);
  camera->ChangeCamera(Mode::FPS);
  ASSERT_EQ(camera->cameraMode, Mode::FPS);
  EntryAs<VEXA_FeatureLabSlider>(entries, "cam-hoodfov").set(context, 95.0f);
  const platform::Camera* render = camera->GetComponentInChildren<platform::Camera>();
  ASSERT_NE(render, nullptr);
  EXPECT_FLOAT_EQ(render->fieldOfView(), 95.0f);
}

TEST_F(CameraEntriesTest, TheSelfTestRecordsTheRefusedHoodViewAsAMismatch) {
  VEXA_Camera* camera = AddPlayerCamera(SpawnPlayer());
  Steps(1);
  ASSERT_EQ(camera->cameraMode, Mode::TPS);
  auto* test = platform::GameObject::Create("T")->AddComponent<VEXA_FeatureLabSelfTest>();
  const VEXA_FeatureLabSelfTest::EntryResult result = test->Judge(Entry(entries, "cam-mode"), context);
  EXPECT_EQ(result.outcome, "mismatch");
  EXPECT_EQ(result.detail, "wrote 1 read 0");
  EXPECT_EQ(camera->cameraMode, Mode::TPS);
}

}  // namespace
}  // namespace featurelab_test
