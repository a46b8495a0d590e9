/*
 * Checks a camera's coordinate conversions, the rules that choose the main and drawing cameras,
 * and the limits on its settings. Cameras are built on fresh game objects under the shared runtime
 * fixture, and results are compared with hand-worked positions or with the inverse conversion. The
 * screen size must be set before pixel values are checked, since a viewport rect is a fraction of
 * the screen and also decides the aspect. Enabled cameras are visible through static queries, so a
 * camera left from one table row can change the next row's count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/platform/math/math.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/screen.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::Camera;
using platform::Quaternion;
using platform::Rect;
using platform::Vector3;
using platform::Vector4;

using CameraTest = platform_test::RuntimeTest;

// Compares each component separately, so a failure shows which axis is off; the text in what names
// the table row or step.
void ExpectNear(Vector3 a, Vector3 b, float tolerance, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what;
  EXPECT_NEAR(a.y, b.y, tolerance) << what;
  EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Sets the pose before the camera is added and leaves tag, switch and lens at their defaults, so a
// test sets only what it checks.
Camera* MakeCamera(const char* name, Vector3 position, Quaternion rotation) {
  auto* go = platform::GameObject::Create(name);
  go->transform().SetPositionAndRotation(position, rotation);
  return go->AddComponent<Camera>();
}

TEST_F(CameraTest, PointsStraightAheadLandInTheViewportCentreAtTheirDistance) {
  platform::Screen::SetSize(800, 600);
  Camera* cam = MakeCamera("Cam", {1, 2, 3}, Quaternion::Euler(0, 90, 0));  // looks along +x
  ExpectNear(cam->WorldToViewportPoint({11, 2, 3}), {0.5f, 0.5f, 10}, 1e-5f, "ahead");
  ExpectNear(cam->WorldToScreenPoint({11, 2, 3}), {400, 300, 10}, 1e-3f, "ahead on screen");
  // The top edge of a 60 degree view, 10 m ahead, is tan(30 deg) * 10 m up.
  ExpectNear(cam->WorldToViewportPoint({11, 2 + 10 * std::tan(30 * platform::Mathf::Deg2Rad), 3}), {0.5f, 1, 10},
             1e-5f, "top edge");
  // A viewport on the right half of the screen moves the centre there.
  cam->SetRect({0.5f, 0, 0.5f, 1});
  // The rect covers pixels 400 to 800 of the 800 wide screen, so its centre is 600; the height is
  // still 600 pixels, centre 300.
  ExpectNear(cam->WorldToScreenPoint({11, 2, 3}), {600, 300, 10}, 1e-3f, "right half");
  EXPECT_EQ(cam->pixelWidth(), 400);
  EXPECT_FLOAT_EQ(cam->aspect(), 400.0f / 600.0f);
  // A point behind the camera reports a negative distance; one in the camera
  // plane projects far out without dividing by zero.
  EXPECT_LT(cam->WorldToViewportPoint({-9, 2, 3}).z, 0.0f);
  // The point is 1 m straight above the camera, at depth 0, so only z has a definite value to
  // check.
  EXPECT_FLOAT_EQ(cam->WorldToViewportPoint({1, 3, 3}).z, 0.0f);
}

// Round trips over perspective and orthographic cameras in several poses and
// viewports: world -> viewport/screen -> world, rays through the points, and
// the same answer from the projection and world-to-camera matrices.
TEST_F(CameraTest, ProjectionAndUnprojectionRoundTrip) {
  platform::Screen::SetSize(1280, 720);
  struct Case {
    const char* name;
    bool orthographic;
    // Vertical field of view in degrees for a perspective row, orthographic size otherwise.
    float fovOrSize;
    Vector3 position;
    Vector3 euler;
    Rect rect;
  };
  const Case cases[] = {
      {"perspective level", false, 60, {0, 1, -10}, {0, 0, 0}, {0, 0, 1, 1}},
      {"perspective turned", false, 35, {5, 3, 2}, {20, -130, 10}, {0, 0, 1, 1}},
      {"perspective wide in a corner", false, 120, {-2, 0, 7}, {-45, 30, 0}, {0.1f, 0.2f, 0.4f, 0.5f}},
      {"orthographic", true, 8, {0, 20, 0}, {90, 0, 0}, {0, 0, 1, 1}},
      {"orthographic turned in a strip", true, 2.5f, {3, -1, 4}, {10, 200, -30}, {0, 0.75f, 1, 0.25f}},
  };
  // Points in the camera's own space, z being the distance ahead. Each must lie beyond the near
  // plane, because the ray check below needs a positive distance from the ray's start.
  const Vector3 localPoints[] = {{0, 0, 5}, {1.5f, -0.5f, 12}, {-3, 2, 40}, {0.2f, 0.1f, 0.5f}};
  for (const Case& c : cases) {
    Camera* cam = MakeCamera(c.name, c.position, Quaternion::Euler(c.euler));
    cam->SetOrthographic(c.orthographic);
    if (c.orthographic)
      cam->SetOrthographicSize(c.fovOrSize);
    else
      cam->SetFieldOfView(c.fovOrSize);
    // The rect sets the aspect: the corner row gets 512 by 360 pixels, about 1.42, and the strip
    // 1280 by 180, about 7.11. Lens, rect and far plane must all be set before the matrix below is
    // taken, as it is computed once per row.
    cam->SetRect(c.rect);
    cam->SetFarClipPlane(100);
    const platform::Matrix4x4 clipFromWorld = cam->projectionMatrix() * cam->worldToCameraMatrix();
    for (const Vector3& local : localPoints) {
      const Vector3 world = cam->transform().TransformPoint(local);
      const std::string what = std::string(c.name) + " point z " + std::to_string(local.z);
      const Vector3 viewport = cam->WorldToViewportPoint(world);
      // Viewport z is the distance along the view axis in world units, not a 0..1 depth.
      EXPECT_NEAR(viewport.z, local.z, 1e-4f) << what;
      ExpectNear(cam->ViewportToWorldPoint(viewport), world, 2e-4f, what + " viewport");
      ExpectNear(cam->ScreenToWorldPoint(cam->WorldToScreenPoint(world)), world, 2e-3f, what + " screen");
      ExpectNear(cam->ScreenToViewportPoint(cam->ViewportToScreenPoint(viewport)), viewport, 1e-5f, what);

      const Vector4 clip = clipFromWorld * Vector4(world.x, world.y, world.z, 1);
      // Dividing by w gives -1..1 across the view, which is moved to 0..1: 0 becomes 0.5 and -1
      // becomes 0. The result is relative to the camera's own rect, not the whole screen.
      EXPECT_NEAR((clip.x / clip.w + 1) / 2, viewport.x, 1e-4f) << what << " matrices x";
      EXPECT_NEAR((clip.y / clip.w + 1) / 2, viewport.y, 1e-4f) << what << " matrices y";
      // Going there and back holds whichever sign camera space gives to z, so this checks only
      // that the two matrices are inverses.
      ExpectNear(cam->cameraToWorldMatrix().MultiplyPoint3x4(cam->worldToCameraMatrix().MultiplyPoint3x4(world)),
                 world, 1e-4f, what + " camera space");

      // The ray through the point starts on the near plane and passes through it.
      const platform::Ray ray = cam->ViewportPointToRay(viewport);
      EXPECT_NEAR(cam->transform().InverseTransformPoint(ray.origin()).z, cam->nearClipPlane(), 1e-4f) << what;
      const Vector3 toPoint = world - ray.origin();
      const float along = Vector3::Dot(toPoint, ray.direction());
      EXPECT_GT(along, 0.0f) << what;
      // Taking away the part along the ray leaves the sideways miss, which is right only for a
      // direction of length one. The allowance grows with distance: about 0.008 at 40 m.
      EXPECT_LT((toPoint - ray.direction() * along).magnitude(), 2e-4f * (1 + along)) << what << " ray";
      const platform::Ray screenRay = cam->ScreenPointToRay(cam->WorldToScreenPoint(world));
      ExpectNear(screenRay.direction(), ray.direction(), 1e-4f, what + " screen ray");
    }
  }
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraOfAnActiveObjectTaggedMainCamera) {
  struct Case {
    const char* name;
    std::vector<const char*> tags;  // one camera per entry, in creation order
    int disabled;                   // index of a disabled camera, or -1
    int inactive;                   // index of a camera on an inactive object, or -1
    int expectedMain;               // -1: none
    // Counts enabled cameras on active objects, tagged or not.
    int expectedAll;
  };
  const Case cases[] = {
      {"no camera", {}, -1, -1, -1, 0},
      {"untagged only", {"Untagged"}, -1, -1, -1, 1},
      {"first tagged wins", {"Untagged", "MainCamera", "MainCamera"}, -1, -1, 1, 3},
      {"disabled is skipped", {"MainCamera", "MainCamera"}, 0, -1, 1, 1},
      {"inactive is skipped", {"MainCamera", "MainCamera"}, -1, 0, 1, 1},
      {"all tagged ones off", {"MainCamera", "Untagged"}, 0, -1, -1, 1},
  };
  for (const Case& c : cases) {
    std::vector<Camera*> made;
    for (std::size_t i = 0; i < c.tags.size(); ++i) {
      auto* go = platform::GameObject::Create("Cam");
      go->SetTag(c.tags[i]);
      made.push_back(go->AddComponent<Camera>());
      if (static_cast<int>(i) == c.disabled) made.back()->SetEnabled(false);
      if (static_cast<int>(i) == c.inactive) go->SetActive(false);
    }
    // The sign is tested before the cast, because -1 as an unsigned index would point far outside
    // the vector.
    EXPECT_EQ(Camera::main(), c.expectedMain < 0 ? nullptr : made[static_cast<std::size_t>(c.expectedMain)])
        << c.name;
    EXPECT_EQ(Camera::allCamerasCount(), c.expectedAll) << c.name;
    // Destroyed at once, so the next row starts from a count of zero.
    for (Camera* cam : made) platform::DestroyImmediate(&cam->gameObject());
    EXPECT_EQ(Camera::allCamerasCount(), 0) << c.name;
  }
  // Order is creation order, whatever order the cameras were enabled in.
  Camera* first = MakeCamera("A", {}, Quaternion::identity());
  Camera* second = MakeCamera("B", {}, Quaternion::identity());
  // Switching A off and on would put it behind B if the list were kept in order of enabling.
  first->SetEnabled(false);
  first->SetEnabled(true);
  ASSERT_EQ(Camera::allCameras().size(), 2u);
  EXPECT_EQ(Camera::allCameras()[0], first);
  EXPECT_EQ(Camera::allCameras()[1], second);
}

TEST_F(CameraTest, AnyDrawsAsksTheCullingMasksOfTheEnabledCameras) {
  EXPECT_FALSE(Camera::AnyDraws(0));  // no camera: nothing is drawn
  Camera* a = MakeCamera("A", {}, Quaternion::identity());
  Camera* b = MakeCamera("B", {}, Quaternion::identity());
  a->SetCullingMask(1 << 3);
  b->SetCullingMask(1 << 5);
  // Layers -1 and 32 fall outside the 32 mask bits; shifting by them is undefined in C++, so they
  // must be answered without a shift.
  const struct {
    int layer;
    bool drawn;
  } cases[] = {{3, true}, {5, true}, {0, false}, {31, false}, {-1, false}, {32, false}};
  for (const auto& c : cases) EXPECT_EQ(Camera::AnyDraws(c.layer), c.drawn) << c.layer;
  b->SetEnabled(false);
  EXPECT_FALSE(Camera::AnyDraws(5));
  // An inactive object silences its camera just as the camera's own switch does for B above.
  a->gameObject().SetActive(false);
  EXPECT_FALSE(Camera::AnyDraws(3));
}

TEST_F(CameraTest, CopyFromTakesEverySettingAndThePoseButNotTheSwitchOrTag) {
  Camera* source = MakeCamera("Source", {1, 2, 3}, Quaternion::Euler(10, 20, 30));
  source->gameObject().SetTag("MainCamera");
  source->SetFieldOfView(42);
  // Field of view and orthographic size are kept side by side, so 42 must still be copied although
  // this camera is orthographic.
  source->SetOrthographic(true);
  source->SetOrthographicSize(7);
  source->SetNearClipPlane(0.5f);
  source->SetFarClipPlane(250);
  source->SetRect({0.25f, 0, 0.5f, 0.5f});
  source->SetDepth(3);
  source->SetCullingMask(0x15);
  source->SetClearFlags(platform::CameraClearFlags::Depth);
  source->SetBackgroundColor(platform::Color::red());
  Camera* copy = MakeCamera("Copy", {}, Quaternion::identity());
  // Switched off before the copy, so that taking over the source's enabled state would show.
  copy->SetEnabled(false);
  copy->CopyFrom(*source);
  EXPECT_FLOAT_EQ(copy->fieldOfView(), 42);
  EXPECT_TRUE(copy->orthographic());
  EXPECT_FLOAT_EQ(copy->orthographicSize(), 7);
  EXPECT_FLOAT_EQ(copy->nearClipPlane(), 0.5f);
  EXPECT_FLOAT_EQ(copy->farClipPlane(), 250);
  EXPECT_EQ(copy->rect(), Rect(0.25f, 0, 0.5f, 0.5f));
  EXPECT_FLOAT_EQ(copy->depth(), 3);
  EXPECT_EQ(copy->cullingMask(), 0x15);
  EXPECT_EQ(copy->clearFlags(), platform::CameraClearFlags::Depth);
  EXPECT_EQ(copy->backgroundColor(), platform::Color::red());
  ExpectNear(copy->transform().position(), {1, 2, 3}, 1e-5f, "position");
  EXPECT_LT(Quaternion::Angle(copy->transform().rotation(), source->transform().rotation()), 1e-2f);
  EXPECT_FALSE(copy->enabled());
  EXPECT_EQ(copy->gameObject().tag(), "Untagged");
  EXPECT_EQ(Camera::main(), source);
}

TEST_F(CameraTest, SettingsStayUsable) {
  Camera* cam = MakeCamera("Cam", {}, Quaternion::identity());
  cam->SetFieldOfView(0);
  EXPECT_FLOAT_EQ(cam->fieldOfView(), Camera::kMinFieldOfView);
  cam->SetFieldOfView(400);
  EXPECT_FLOAT_EQ(cam->fieldOfView(), Camera::kMaxFieldOfView);
  // The rect is cut at the screen's edges: x from -0.5 to 2.5 becomes 0 to 1, and y from 0.5 to
  // 1.5 becomes 0.5 to 1, a height of 0.5.
  cam->SetRect({-0.5f, 0.5f, 3, 1});
  EXPECT_EQ(cam->rect(), Rect(0, 0.5f, 1, 0.5f));
  // An empty viewport, a zero near plane and far before near still give a
  // finite projection and conversions.
  cam->SetRect({0.3f, 0.3f, 0, 0});
  cam->SetNearClipPlane(0);
  cam->SetFarClipPlane(-1);
  // An empty viewport has no ratio of width to height, so the aspect falls back to 1.
  EXPECT_FLOAT_EQ(cam->aspect(), 1.0f);
  const platform::Matrix4x4 p = cam->projectionMatrix();
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(p[i])) << i;
  // With no width or height to divide by, x and y come back as 0 while the distance passes
  // through.
  EXPECT_EQ(cam->ScreenToViewportPoint({10, 10, 1}), Vector3(0, 0, 1));
  EXPECT_TRUE(std::isfinite(cam->WorldToScreenPoint({0, 0, 5}).x));
}

}  // namespace
