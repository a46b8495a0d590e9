// Rendering through a real OpenGL context, headless: SDL's offscreen driver
// and EGL surfaceless. Each test skips when its context cannot be made.
#include <stb_image.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/gl/gl_renderer.h"
#include "vexa/platform/render/gl/window.h"
#include "vexa/platform/render/light.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/mesh_filter.h"
#include "vexa/platform/render/procedural_mesh.h"
#include "vexa/platform/render/render_settings.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/screen_capture.h"
#include "tests/platform/render_gpu_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::Camera;
using platform::Color;
using platform_test::At;
using platform_test::Bytes;
using platform_test::kHeight;
using platform_test::kWidth;
using platform_test::Pixel;
using GpuRenderTest = platform_test::GpuRenderTest;

TEST_P(GpuRenderTest, CamerasClearTheirViewportsInDepthOrder) {
  EXPECT_EQ(platform::Screen::width(), kWidth);
  const Color sky(0.2f, 0.4f, 0.8f);
  const Color green(0.0f, 1.0f, 0.0f);
  Camera* right = MakeCamera(green);
  right->SetRect({0.5f, 0, 0.5f, 1});
  right->SetDepth(1);
  MakeCamera(sky);  // created later but drawn first: lower depth
  rt().Frame();
  ASSERT_TRUE(renderer_->hasFrame());
  EXPECT_EQ(renderer_->lastFrameStats().cameras, 2);
  const auto rgba = Frame();
  EXPECT_EQ(At(rgba, kWidth, 10, 10), Bytes(sky));
  EXPECT_EQ(At(rgba, kWidth, kWidth - 10, kHeight - 10), Bytes(green));

  // With no camera the frame is black.
  const std::vector<Camera*> cameras = Camera::allCameras();
  for (Camera* c : cameras) c->SetEnabled(false);
  rt().Frame();
  EXPECT_EQ(At(Frame(), kWidth, 80, 60), (Pixel{0, 0, 0}));
}

TEST_P(GpuRenderTest, ScreenshotsAreWrittenAtTheirResolutionMultiplier) {
  platform_test::TempFolder folder;
  MakeCamera(Color(1, 0, 0));
  platform::ScreenCapture::CaptureScreenshot(folder / "one.png");
  platform::ScreenCapture::CaptureScreenshot(folder / "sub" / "two.png", 2);
  rt().Frame();
  EXPECT_FALSE(platform::ScreenCapture::hasPendingRequests());
  for (const auto& [name, scale] : {std::pair{"one.png", 1}, std::pair{"sub/two.png", 2}}) {
    int w = 0, h = 0, channels = 0;
    unsigned char* png = stbi_load((folder / name).string().c_str(), &w, &h, &channels, 3);
    ASSERT_NE(png, nullptr) << name;
    EXPECT_EQ(w, kWidth * scale) << name;
    EXPECT_EQ(h, kHeight * scale) << name;
    EXPECT_EQ((Pixel{png[0], png[1], png[2]}), (Pixel{255, 0, 0})) << name;
    stbi_image_free(png);
  }
  // The last frame stays the window's size.
  EXPECT_EQ(Frame().size(), static_cast<std::size_t>(kWidth * kHeight * 4));
  EXPECT_TRUE(renderer_->SaveLastFrame(folder / "last.png"));
}

// A red box 5 m in front of a camera on a blue background, lit along +z.
TEST_P(GpuRenderTest, MeshesAreDrawnLitFoggedAndCulledByLayer) {
  const Color sky(0.0f, 0.0f, 1.0f);
  MakeCamera(sky);
  const auto box = platform::ProceduralMesh::Box();
  platform::Material red;
  red.color = Color(1, 0, 0);
  auto* target = platform::GameObject::Create("Box");
  target->transform().SetPosition({0, 0, 5});
  target->AddComponent<platform::MeshFilter>()->SetSharedMesh(box.get());
  target->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(&red);
  auto* sun = platform::GameObject::Create("Sun")->AddComponent<platform::Light>();
  sun->SetType(platform::LightType::Directional);
  platform::RenderSettings::SetAmbientLight(Color(0.2f, 0.2f, 0.2f));

  auto centre = [&] {
    rt().Frame();
    return At(Frame(), kWidth, kWidth / 2, kHeight / 2);
  };
  // The face toward the camera takes the light: full red.
  EXPECT_EQ(centre(), (Pixel{255, 0, 0}));
  EXPECT_EQ(renderer_->lastFrameStats().renderers, 1);
  EXPECT_EQ(renderer_->lastFrameStats().triangles, 12);
  EXPECT_EQ(At(Frame(), kWidth, 2, 2), Bytes(sky));
  // Lit from behind, the near face has only the ambient light.
  sun->transform().SetRotation(platform::Quaternion::Euler(0, 180, 0));
  EXPECT_EQ(centre(), (Pixel{51, 0, 0}));
  // A mirrored box still shows its outside.
  sun->transform().SetRotation(platform::Quaternion::identity());
  target->transform().SetLocalScale({-1, 1, 1});
  EXPECT_EQ(centre(), (Pixel{255, 0, 0}));
  // Thick linear fog hides it in the fog colour.
  platform::RenderSettings::SetFog(true);
  platform::RenderSettings::SetFogMode(platform::FogMode::Linear);
  platform::RenderSettings::SetFogColor(Color(0, 1, 0));
  platform::RenderSettings::SetFogStartDistance(0);
  platform::RenderSettings::SetFogEndDistance(1);
  EXPECT_EQ(centre(), (Pixel{0, 255, 0}));
  platform::RenderSettings::SetFog(false);
  // Off the camera's culling mask, or disabled, it is not drawn.
  target->SetLayer(3);
  Camera::allCameras()[0]->SetCullingMask(~(1 << 3));
  EXPECT_EQ(centre(), Bytes(sky));
  Camera::allCameras()[0]->SetCullingMask(-1);
  target->GetComponent<platform::MeshRenderer>()->SetEnabled(false);
  EXPECT_EQ(centre(), Bytes(sky));
  EXPECT_EQ(renderer_->lastFrameStats().renderers, 0);
}

// The renderer raises both per-camera callbacks around each camera it draws,
// in draw order, and the runtime's camera pass adds none in that frame.
int gpuPreCulls = 0;
int gpuPostRenders = 0;
void CountGpuPreCull(const Camera&) { ++gpuPreCulls; }
void CountGpuPostRender(const Camera& camera) {
  // Each post-render follows its own camera's pre-cull.
  EXPECT_EQ(gpuPreCulls, gpuPostRenders + 1) << camera.name();
  ++gpuPostRenders;
}

TEST_P(GpuRenderTest, TheRendererRaisesTheCameraCallbacksAroundEachCameraItDraws) {
  MakeCamera(Color(1, 0, 0));
  MakeCamera(Color(0, 1, 0))->SetDepth(1);
  gpuPreCulls = gpuPostRenders = 0;
  Camera::onPreCull().Subscribe(&CountGpuPreCull);
  Camera::onPostRender().Subscribe(&CountGpuPostRender);
  rt().Frame();
  rt().Frame();
  EXPECT_EQ(gpuPreCulls, 4);
  EXPECT_EQ(gpuPostRenders, 4);
}

INSTANTIATE_TEST_SUITE_P(Backends, GpuRenderTest, platform_test::kBothBackends, platform_test::BackendName);

}  // namespace
