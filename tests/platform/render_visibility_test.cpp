// Visibility: which frames are drawn, which boxes a camera draws, and the
// catch-ups of skipped picture-only work before a frame is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/drawn_shape.h"
#include "vexa/platform/render/screen_capture.h"
#include "vexa/platform/render/visibility.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using platform::Bounds;
using platform::Camera;
using platform::FrameDrawing;
using platform::Quaternion;
using platform::Vector3;
using platform::Visibility;

using VisibilityTest = platform_test::RuntimeTest;

constexpr std::uint32_t kAllLayers = 0xffffffffu;

Camera* MakeVisibilityCamera(Vector3 position, Quaternion rotation) {
  auto* go = platform::GameObject::Create("Cam");
  go->transform().SetPositionAndRotation(position, rotation);
  return go->AddComponent<Camera>();
}

const Bounds kAhead({0, 0, 20}, {2, 2, 2});   // before a camera at the origin looking along +z
const Bounds kBehind({0, 0, -20}, {2, 2, 2});

TEST_F(VisibilityTest, WhichFramesAreDrawnFollowsTheMode) {
  EXPECT_EQ(Visibility::frameDrawing(), FrameDrawing::EveryFrame);
  EXPECT_TRUE(Visibility::FrameDrawn());
  Visibility::SetFrameDrawing(FrameDrawing::Never);
  EXPECT_FALSE(Visibility::FrameDrawn());
  Visibility::SetFrameDrawing(FrameDrawing::OnRequest);
  EXPECT_FALSE(Visibility::FrameDrawn());
  platform::ScreenCapture::CaptureScreenshot("shot.png");
  EXPECT_TRUE(Visibility::FrameDrawn()) << "a frame that takes a screenshot is drawn";
  // A new runtime draws every frame again.
  runtime_.reset();
  runtime_ = std::make_unique<platform::Runtime>();
  EXPECT_EQ(Visibility::frameDrawing(), FrameDrawing::EveryFrame);
}

TEST_F(VisibilityTest, ABoxIsDrawnWhenACameraOfItsLayersHasItInView) {
  EXPECT_FALSE(Visibility::AnyCameraDraws(kAhead, kAllLayers)) << "no camera";
  Camera* camera = MakeVisibilityCamera({0, 0, 0}, Quaternion::identity());
  struct Case {
    const char* what;
    Bounds box;
    std::uint32_t layers;
    bool drawn;
  };
  const Case cases[] = {
      {"ahead", kAhead, kAllLayers, true},
      {"behind", kBehind, kAllLayers, false},
      {"beyond the far plane", Bounds({0, 0, 1200}, {2, 2, 2}), kAllLayers, false},
      {"ahead on a layer the camera draws", kAhead, 1u << 5, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Visibility::AnyCameraDraws(c.box, c.layers), c.drawn) << c.what;
  camera->SetCullingMask(1 << 3);
  Visibility::ViewsMoved();
  EXPECT_FALSE(Visibility::AnyCameraDraws(kAhead, 1u << 5)) << "a layer the camera leaves out";
  EXPECT_TRUE(Visibility::AnyCameraDraws(kAhead, (1u << 5) | (1u << 3)));
  Visibility::SetFrameDrawing(FrameDrawing::Never);
  EXPECT_FALSE(Visibility::AnyCameraDraws(kAhead, kAllLayers)) << "a frame that is not drawn";
  Visibility::SetFrameDrawing(FrameDrawing::EveryFrame);
  camera->SetEnabled(false);
  EXPECT_FALSE(Visibility::AnyCameraDraws(kAhead, kAllLayers)) << "a disabled camera";
}

// Skips its work in Update while no camera draws its box, keeping a
// catch-up; records every catch-up as "<label>.<part>".
class Skipper : public platform::Behaviour {
  PLATFORM_TYPE(Skipper, platform::Behaviour, "Tests.Skipper", 0)
 public:
  Bounds box = kAhead;
  std::string label = "s";
  bool throws = false;
  std::vector<std::string>* log = nullptr;
  int worked = 0;
  void Update() override {
    if (Visibility::AnyCameraDraws(box, kAllLayers)) {
      ++worked;
      return;
    }
    for (int part : {0, 1}) Visibility::CatchUpWhenDrawn(*this, part, box, kAllLayers, &CatchUp);
  }
  static void CatchUp(platform::Component& owner, int part) {
    auto& self = static_cast<Skipper&>(owner);
    self.log->push_back(self.label + "." + std::to_string(part));
    if (self.throws) throw std::runtime_error("catch-up failed");
  }
};

// Turns its camera to face `yaw` in the late pass, and destroys `victim`.
class Turner : public platform::Behaviour {
  PLATFORM_TYPE(Turner, platform::Behaviour, "Tests.Turner", 0)
 public:
  float yaw = 0.0f;
  platform::GameObject* victim = nullptr;
  void LateUpdate() override {
    transform().SetRotation(Quaternion::Euler(0, yaw, 0));
    if (victim != nullptr) platform::DestroyImmediate(victim);
    victim = nullptr;
  }
};

TEST_F(VisibilityTest, WorkSkippedBeforeTheCameraTurnedCatchesUpBeforeTheFrameIsDrawnInOrder) {
  platform_test::LogCapture capture;
  std::vector<std::string> log;
  Camera* camera = MakeVisibilityCamera({0, 0, 0}, Quaternion::Euler(0, 180, 0));  // looks away from kAhead
  auto* turner = camera->gameObject().AddComponent<Turner>();
  turner->yaw = 180.0f;
  auto make = [&log](const char* label, Bounds box) {
    auto* s = platform::GameObject::Create(label)->AddComponent<Skipper>();
    s->label = label;
    s->box = box;
    s->log = &log;
    return s;
  };
  Skipper* first = make("first", kAhead);
  Skipper* behind = make("behind", kBehind);
  Skipper* second = make("second", kAhead);
  Skipper* gone = make("gone", kAhead);
  make("side", Bounds({200, 0, 20}, {2, 2, 2}));  // in neither view
  rt().RunFrames(1);
  EXPECT_TRUE(log.empty()) << "the camera still looks away when the frame is drawn";
  EXPECT_EQ(Visibility::pendingCatchUps(), 8) << "kept until the next frame starts";
  EXPECT_EQ(behind->worked, 1);

  // The camera turns to +z in the late pass, after the skippers asked:
  // theirs run before the frame is drawn, in the order kept; a box in no
  // view waits, and a destroyed owner's are dropped.
  turner->yaw = 0.0f;
  turner->victim = &gone->gameObject();
  first->throws = true;
  rt().RunFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"first.0", "first.1", "second.0", "second.1"}));
  EXPECT_EQ(capture.Count(platform::LogKind::Exception, "catch-up failed"), 2u) << "logged, the rest still ran";
  EXPECT_EQ(Visibility::pendingCatchUps(), 2) << "the box in no view";
  log.clear();
  // Seen from the start of the frame, nothing is skipped.
  rt().RunFrames(1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(first->worked, 1);
  EXPECT_EQ(second->worked, 1);
}

TEST_F(VisibilityTest, FramesThatAreNotDrawnCatchUpNothingUntilADrawAsksForIt) {
  std::vector<std::string> log;
  MakeVisibilityCamera({0, 0, 0}, Quaternion::identity());
  auto* s = platform::GameObject::Create("s")->AddComponent<Skipper>();
  s->log = &log;
  Visibility::SetFrameDrawing(FrameDrawing::OnRequest);
  rt().RunFrames(2);
  EXPECT_EQ(s->worked, 0) << "no frame was drawn";
  EXPECT_TRUE(log.empty());
  // A renderer drawing after the frame (DrawNow) catches up the last frame's.
  Visibility::CatchUpBeforeDraw();
  EXPECT_EQ(log, (std::vector<std::string>{"s.0", "s.1"}));
  EXPECT_EQ(Visibility::pendingCatchUps(), 0);
}

// A fleet whose shapes are first measured in the same frame measures them
// again spread over the frames between, not all together (a frame-time spike
// every kRemeasureFrames), and still measures each one within that many frames.
TEST_F(VisibilityTest, ShapesMeasuredTogetherMeasureAgainSpreadOverTheFrames) {
  constexpr int kShapes = 256;
  constexpr int kFrames = 3 * platform::DrawnShape::kRemeasureFrames;
  struct Counted {
    platform::DrawnShape shape;
    platform::GameObject* object = nullptr;
    int measured = 0;
    int lastFrame = 0;
    int longestGap = 0;
  };
  std::vector<Counted> fleet(kShapes);
  for (Counted& c : fleet) c.object = platform::GameObject::Create("car");
  auto count = [](void* context, const platform::Matrix4x4&, platform::DrawnShape&) {
    ++static_cast<Counted*>(context)->measured;
  };
  int busiestFrame = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    int measuredNow = 0;
    for (Counted& c : fleet) {
      const int before = c.measured;
      c.shape.Drawn(*c.object, count, &c);
      if (c.measured == before) continue;
      ++measuredNow;
      if (before > 0) c.longestGap = std::max(c.longestGap, frame - c.lastFrame);
      c.lastFrame = frame;
    }
    if (frame > 0) busiestFrame = std::max(busiestFrame, measuredNow);
    rt().RunFrames(1);
  }
  EXPECT_LE(busiestFrame, kShapes / 8) << "most of the fleet measured again in one frame";
  for (const Counted& c : fleet) {
    EXPECT_GE(c.measured, 3);
    EXPECT_LE(c.longestGap, platform::DrawnShape::kRemeasureFrames);
  }
}

}  // namespace
