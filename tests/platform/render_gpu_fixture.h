/*
 * Gives a GPU test its scene side and turns the drawn frame into integers it can compare. SetUp
 * adds the window to the fixture's runtime as a service, opens it and passes it to the renderer,
 * so the renderer exists only once Open has succeeded. A test then makes cameras, runs a frame on
 * the runtime, fetches the bytes with Frame and looks up pixels with At or AtWorld.
 */
#pragma once
// Rendering through a real OpenGL context, headless: a runtime with a
// window (SDL's offscreen driver or EGL surfaceless) and the GL renderer,
// and helpers to read pixels back. A test skips when its context cannot be made.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/gl/gl_renderer.h"
#include "vexa/platform/render/gl/window.h"
#include "vexa/platform/scene/game_object.h"
#include "tests/support/runtime_fixture.h"

namespace platform_test {

inline constexpr int kWidth = 160;
inline constexpr int kHeight = 120;

struct Pixel {
  int r, g, b;
  friend bool operator==(const Pixel&, const Pixel&) = default;
  int brightness() const { return r + g + b; }
};

inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// x from the left, y from the top.
inline Pixel At(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
  // Rows are packed, four bytes a pixel: at width 160, pixel (10, 10) starts at byte (10 * 160 +
  // 10) * 4 = 6440. Nothing checks the range here, so x and y must lie inside the image.
  const auto i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

inline Pixel Bytes(platform::Color c) {
  // Adding 0.5 before the cast rounds to the nearest step: 0.2 becomes 51 and 0.5 becomes 128.
  auto byte = [](float v) { return static_cast<int>(v * 255.0f + 0.5f); };
  return {byte(c.r), byte(c.g), byte(c.b)};
}

class GpuRenderTest : public RuntimeTest, public ::testing::WithParamInterface<platform::WindowBackend> {
 protected:
  void SetUp() override {
    platform::WindowOptions options;
    options.headless = true;
    options.backend = GetParam();
    options.width = kWidth;
    options.height = kHeight;
    window_ = &rt().AddService<platform::Window>(options);
    // The skip also returns from SetUp, so renderer_ stays null and the test body does not run.
    if (!window_->Open()) GTEST_SKIP() << "no OpenGL context on this machine";
    renderer_ = &rt().AddService<platform::GlRenderer>(*window_);
  }

  platform::Camera* MakeCamera(platform::Color background) {
    auto* go = platform::GameObject::Create("Camera");
    auto* cam = go->AddComponent<platform::Camera>();
    cam->SetClearFlags(platform::CameraClearFlags::SolidColor);
    cam->SetBackgroundColor(background);
    return cam;
  }

  std::vector<std::uint8_t> Frame() {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_TRUE(renderer_->ReadLastFrame(rgba, w, h));
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    return rgba;
  }

  // The pixel a world point lands on in the last frame.
  Pixel AtWorld(const std::vector<std::uint8_t>& rgba, const platform::Camera& camera, platform::Vector3 world) {
    const platform::Vector3 s = camera.WorldToScreenPoint(world);
    const int x = static_cast<int>(s.x);
    // Screen points count y from the bottom, rows from the top: s.y = 0.5 is row 119.
    const int y = kHeight - 1 - static_cast<int>(s.y);
    EXPECT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << "off screen: " << x << ", " << y;
    // A failed EXPECT does not stop the test, so the clamp keeps the indices within a full frame.
    return At(rgba, kWidth, std::clamp(x, 0, kWidth - 1), std::clamp(y, 0, kHeight - 1));
  }

  platform::Window* window_ = nullptr;
  platform::GlRenderer* renderer_ = nullptr;
};

inline const auto kBothBackends =
    ::testing::Values(platform::WindowBackend::SdlOnly, platform::WindowBackend::SurfacelessOnly);

inline std::string BackendName(const ::testing::TestParamInfo<platform::WindowBackend>& param) {
  return param.param == platform::WindowBackend::SdlOnly ? "SdlOffscreen" : "EglSurfaceless";
}

}  // namespace platform_test
