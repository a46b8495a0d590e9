// A lamp's flare drawn by the GL renderer into a small headless image.
#include <gtest/gtest.h>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_Light.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/render/lens_flare.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/render_settings.h"
#include "vexa/platform/runtime/time.h"
#include "tests/platform/render_gpu_fixture.h"

namespace {

using namespace QuorvaneGames;
using platform::Color;
using platform::GameObject;
using platform::Quaternion;
using platform::Vector3;
using platform_test::kHeight;
using platform_test::kWidth;
using platform_test::Pixel;

// Adds nothing to the shared GPU fixture, but gives the suite its own name so that the
// instantiation at the end can run it once per backend.
class GpuLampDrawTest : public platform_test::GpuRenderTest {};

// The brightest pixel of the frame.
int Brightest(const std::vector<std::uint8_t>& rgba) {
  // Starting from 0 makes an all-black frame return exactly 0, the value the dark checks compare
  // with.
  int best = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) best = std::max(best, platform_test::At(rgba, kWidth, x, y).brightness());
  return best;
}

TEST_P(GpuLampDrawTest, ALampsFlareShowsAtItsLightAndGoesWithItsIntensityOrBehindTheCamera) {
  platform::Time::SetCaptureDeltaTime(0.01f);
  platform::RenderSettings::SetAmbientLight(Color(0, 0, 0));
  platform::Camera* camera = MakeCamera(Color(0, 0, 0));
  camera->gameObject().SetTag("MainCamera");

  GameObject* car = GameObject::Create("Car");
  car->AddComponent<platform::Rigidbody>()->SetUseGravity(false);
  car->AddComponent<VEXA_CarController>();
  auto* lights = GameObject::Create("Lights", &car->transform())->AddComponent<VEXA_Lights>();
  lights->lowBeamHeadlights = true;
  GameObject* lampObject = GameObject::Create("HeadLight", &lights->transform());
  lampObject->transform().SetPosition({1.0f, 0.5f, 6.0f});
  lampObject->transform().SetRotation(Quaternion::Euler(0, 180, 0));  // shining at the camera
  auto* light = lampObject->AddComponent<platform::Light>();
  light->SetType(platform::LightType::Spot);
  platform::LensFlareData data;
  data.elements = {{0.0f, 0.15f, Color(1, 1, 1, 1)}};
  auto* flare = lampObject->AddComponent<platform::LensFlareComponent>();
  // The component keeps a pointer to this local, so data has to outlive the frames drawn below.
  flare->lensFlareData = &data;
  auto* lamp = lampObject->AddComponent<VEXA_Light>();
  lamp->smoothness = 1.0f;
  lamp->flareBrightness = 3.0f;

  rt().Frame();
  rt().Frame();
  ASSERT_GT(flare->intensity, 0.5f);
  auto frame = [&] {
    rt().Frame();
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    // An ASSERT macro returns void and cannot be used in a lambda that returns the pixels, hence
    // EXPECT here.
    EXPECT_TRUE(renderer_->ReadLastFrame(rgba, w, h));
    return rgba;
  };
  auto lit = frame();
  const Pixel atLight = AtWorld(lit, *camera, {1.0f, 0.5f, 6.0f});
  EXPECT_GT(atLight.brightness(), 400) << atLight;
  // A black corner shows that the bright pixel comes from a local flare and not from the clear
  // colour or ambient light, both set to black above.
  EXPECT_EQ(platform_test::At(lit, kWidth, 3, kHeight - 3).brightness(), 0);

  lights->lowBeamHeadlights = false;  // the lamp goes dark, its flare with it
  auto dark = frame();
  EXPECT_EQ(flare->intensity, 0.0f);
  EXPECT_EQ(Brightest(dark), 0);

  lights->lowBeamHeadlights = true;
  // Relights the lamp before the camera turns, so that the next dark image cannot be left over
  // from the switch being off.
  frame();
  camera->transform().SetRotation(Quaternion::Euler(0, 180, 0));  // the lamp is now behind the camera
  auto behind = frame();
  // Turning the camera in place leaves the flare's intensity up, so the black image checked next
  // must come from the drawing and not from a dark lamp.
  EXPECT_GT(flare->intensity, 0.5f);
  EXPECT_EQ(Brightest(behind), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, GpuLampDrawTest, platform_test::kBothBackends, platform_test::BackendName);

}  // namespace
