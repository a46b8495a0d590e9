// The camera's view planes and the box test against them.

#include <gtest/gtest.h>

#include <cmath>

#include "vexa/platform/math/math.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/frustum.h"
#include "vexa/platform/render/screen.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::Bounds;
using platform::Camera;
using platform::Plane;
using platform::Quaternion;
using platform::Vector3;

using FrustumTest = platform_test::RuntimeTest;

Camera* MakeCamera(Vector3 position, Quaternion rotation) {
  auto* go = platform::GameObject::Create("Cam");
  go->transform().SetPositionAndRotation(position, rotation);
  return go->AddComponent<Camera>();
}

// A camera looking along +x from (1, 2, 3), 60 degrees high, 4:3, 0.3 to 1000 m.
TEST_F(FrustumTest, PlanesFaceInwardAndPassThroughTheViewEdges) {
  platform::Screen::SetSize(800, 600);
  Camera* cam = MakeCamera({1, 2, 3}, Quaternion::Euler(0, 90, 0));
  Plane planes[platform::kFrustumPlaneCount];
  platform::CalculateFrustumPlanes(*cam, planes);
  for (const Plane& p : planes) EXPECT_NEAR(p.normal().magnitude(), 1.0f, 1e-5f);
  // Inside: on the positive side of all six.
  for (const Plane& p : planes) EXPECT_GT(p.GetDistanceToPoint({11, 2, 3}), 0.0f);
  // Near and far lie on their planes, 0.3 m and 1000 m ahead.
  EXPECT_NEAR(planes[4].GetDistanceToPoint({1.3f, 2, 3}), 0.0f, 1e-3f);
  EXPECT_NEAR(planes[5].GetDistanceToPoint({1001, 2, 3}), 0.0f, 1e-3f);
  // The top edge 10 m ahead is tan(30 deg) * 10 m up.
  const float up = 10.0f * std::tan(30.0f * platform::Mathf::Deg2Rad);
  EXPECT_NEAR(planes[3].GetDistanceToPoint({11, 2 + up, 3}), 0.0f, 1e-3f);
  EXPECT_NEAR(planes[2].GetDistanceToPoint({11, 2 - up, 3}), 0.0f, 1e-3f);
}

TEST_F(FrustumTest, BoxesInsideCrossingOrBehindAPlane) {
  platform::Screen::SetSize(800, 600);
  Camera* cam = MakeCamera({0, 0, 0}, Quaternion::identity());  // looks along +z
  Plane planes[platform::kFrustumPlaneCount];
  platform::CalculateFrustumPlanes(*cam, planes);
  struct Case {
    const char* what;
    Bounds box;
    bool visible;
  };
  const Case cases[] = {
      {"ahead", Bounds({0, 0, 20}, {6, 6, 6}), true},
      {"behind", Bounds({0, 0, -30}, {6, 6, 6}), false},
      {"around the camera", Bounds({0, 0, 0}, {6, 6, 6}), true},
      {"far to the side", Bounds({100, 0, 20}, {6, 6, 6}), false},
      {"crossing the left edge", Bounds({-14, 0, 20}, {6, 6, 6}), true},
      {"beyond the far plane", Bounds({0, 0, 1010}, {6, 6, 6}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::TestPlanesAABB(planes, 6, c.box), c.visible) << c.what;
  EXPECT_TRUE(platform::TestPlanesAABB(nullptr, 6, Bounds({0, 0, -30}, {1, 1, 1})));
  EXPECT_TRUE(platform::TestPlanesAABB(planes, 0, Bounds({0, 0, -30}, {1, 1, 1})));
}

}  // namespace
