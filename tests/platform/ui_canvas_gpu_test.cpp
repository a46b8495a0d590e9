// The canvas drawn over the 3D view through a real OpenGL context, headless:
// small canvases over a black camera, their pixels read from the frame.
#include <stb_image.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/screen_capture.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/platform/render_gpu_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace platform;
using platform_test::At;
using platform_test::kHeight;
using platform_test::kWidth;
using platform_test::Pixel;

class CanvasGpuTest : public platform_test::GpuRenderTest {
 protected:
  // A centred image of that size at that offset from the screen's centre.
  static Image* Box(GameObject& parent, const char* name, Vector2 offset, Vector2 size, Color color) {
    GameObject* object = GameObject::Create(name, &parent.transform());
    object->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, offset, size);
    auto* image = object->AddComponent<Image>();
    image->color = color;
    return image;
  }
  // The pixel at a point from the screen's centre, y up.
  static Pixel Near(const std::vector<std::uint8_t>& frame, int dx, int dy) {
    return At(frame, kWidth, kWidth / 2 + dx, kHeight / 2 - 1 - dy);
  }
};

TEST_P(CanvasGpuTest, ImagesGroupsOrderRotationAndFillDrawAsLaidOut) {
  MakeCamera(Color(0, 0, 0));
  struct PixelProbe {
    int dx, dy;
    Pixel expected;
  };
  struct Row {
    const char* name;
    std::function<void(GameObject& root)> build;
    std::vector<PixelProbe> pixelProbes;
  };
  const Pixel red{255, 0, 0}, black{0, 0, 0}, white{255, 255, 255}, green{0, 255, 0}, blue{0, 0, 255};
  const std::vector<Row> rows = {
      {"red image", [](GameObject& r) { Box(r, "Red", {}, {40, 40}, Color(1, 0, 0, 1)); },
       {{0, 0, red}, {19, 0, red}, {22, 0, black}, {0, 22, black}}},
      {"half-transparent white over black",
       [](GameObject& r) { Box(r, "White", {}, {40, 40}, Color(1, 1, 1, 0.5f)); }, {{0, 0, {128, 128, 128}}}},
      {"group of alpha 0.5 over an opaque white image",
       [](GameObject& r) {
         Box(r, "White", {}, {40, 40}, Color(1, 1, 1, 1))->gameObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
       },
       {{0, 0, {128, 128, 128}}}},
      {"later sibling on top",
       [](GameObject& r) {
         Box(r, "First", {-10, 0}, {40, 40}, Color(1, 0, 0, 1));
         Box(r, "Second", {10, 0}, {40, 40}, Color(0, 1, 0, 1));
       },
       {{-25, 0, red}, {0, 0, green}, {25, 0, green}}},
      {"rotated by 90 degrees",
       [](GameObject& r) {
         Box(r, "Bar", {}, {60, 10}, Color(1, 1, 1, 1))
             ->transform()
             .SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, 90.0f));
       },
       {{0, 25, white}, {0, -25, white}, {25, 0, black}}},
      {"filled horizontally to a quarter",
       [](GameObject& r) {
         Image* bar = Box(r, "Bar", {}, {80, 20}, Color(0, 0, 1, 1));
         bar->type = Image::Type::Filled;
         bar->fillAmount = 0.25f;
       },
       {{-35, 0, blue}, {-25, 0, blue}, {-15, 0, black}, {10, 0, black}}},
      {"an inactive object and an alpha-0 image",
       [](GameObject& r) {
         Box(r, "Hidden", {}, {40, 40}, Color(1, 0, 0, 1))->gameObject().SetActive(false);
         Box(r, "Clear", {}, {40, 40}, Color(0, 1, 0, 0));
       },
       {{0, 0, black}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GameObject* root = GameObject::Create("Canvas");
    root->AddComponent<Canvas>();
    row.build(*root);
    rt().Frame();
    const auto frame = Frame();
    for (const PixelProbe& p : row.pixelProbes) {
      const Pixel got = Near(frame, p.dx, p.dy);
      EXPECT_NEAR(got.r, p.expected.r, 2) << p.dx << ", " << p.dy;
      EXPECT_NEAR(got.g, p.expected.g, 2) << p.dx << ", " << p.dy;
      EXPECT_NEAR(got.b, p.expected.b, 2) << p.dx << ", " << p.dy;
    }
    DestroyImmediate(root);
  }
}

TEST_P(CanvasGpuTest, AHigherSortingOrderCoversALowerOneAndLabelsDraw) {
  MakeCamera(Color(0, 0, 0));
  GameObject* top = GameObject::Create("Top");
  top->AddComponent<Canvas>()->sortingOrder = 5;
  Box(*top, "Green", {}, {40, 40}, Color(0, 1, 0, 1));
  GameObject* bottom = GameObject::Create("Bottom");  // enabled later, sorted lower
  bottom->AddComponent<Canvas>()->sortingOrder = 1;
  Box(*bottom, "Red", {}, {40, 40}, Color(1, 0, 0, 1));
  // A 40-pixel bold white "8" in its own label rectangle to the left.
  GameObject* labelObject = GameObject::Create("Eight", &bottom->transform());
  labelObject->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-55, 0}, {40, 50});
  auto* label = labelObject->AddComponent<Text>();
  label->text = "8";
  label->fontSize = 40.0f;
  label->bold = true;
  label->alignment = TextAnchor::MiddleCenter;
  rt().Frame();
  const auto frame = Frame();
  EXPECT_EQ(Near(frame, 0, 0), (Pixel{0, 255, 0}));
  int bright = 0;
  for (int dy = -25; dy < 25; ++dy)
    for (int dx = -75; dx < -35; ++dx) bright += Near(frame, dx, dy).brightness() > 600 ? 1 : 0;
  EXPECT_GT(bright, 40);
  // Nothing of the label outside its rectangle.
  for (int dy = -25; dy < 25; ++dy) EXPECT_EQ(Near(frame, -78, dy), (Pixel{0, 0, 0}));
}

TEST_P(CanvasGpuTest, AMaskedScrollViewLeavesNoRowPixelOutsideItsViewport) {
  MakeCamera(Color(0, 0, 0));
  // A blue viewport of 80 x 40 at the screen's centre (pixels 40..120 across,
  // 40..80 up) whose content reaches 30 pixels past each side and holds
  // eight green rows 12 high, 4 apart: 124 high, scrolled half way, so rows
  // are cut at its top and bottom edges.
  GameObject* root = GameObject::Create("Canvas");
  Canvas* canvas = root->AddComponent<Canvas>();
  Image* view = Box(*root, "View", {}, {80, 40}, Color(0, 0, 1, 1));
  view->gameObject().AddComponent<RectMask2D>();
  auto* scroll = view->gameObject().AddComponent<ScrollRect>();
  scroll->horizontal = false;
  scroll->movementType = ScrollRect::MovementType::Clamped;
  GameObject* contentObject = GameObject::Create("Content", &view->transform());
  auto* content = contentObject->AddComponent<RectTransform>();
  content->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {}, {60, 0});
  auto* column = contentObject->AddComponent<VerticalLayoutGroup>();
  column->spacing = 4.0f;
  column->childForceExpandHeight = false;
  contentObject->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  scroll->content = content;
  for (int i = 0; i < 8; ++i) {
    GameObject* row = GameObject::Create("Row " + std::to_string(i), &contentObject->transform());
    row->AddComponent<RectTransform>();
    row->AddComponent<LayoutElement>()->preferredHeight = 12.0f;
    row->AddComponent<Image>()->color = Color(0, 1, 0, 1);
  }
  canvas->UpdateLayout();
  ASSERT_NEAR(content->rect().height(), 124.0f, 1e-3f);
  scroll->SetVerticalNormalizedPosition(0.5f);

  platform_test::TempFolder folder;
  const auto path = folder / "scroll.png";
  ScreenCapture::CaptureScreenshot(path);
  rt().Frame();
  int w = 0, h = 0, channels = 0;
  unsigned char* png = stbi_load(path.string().c_str(), &w, &h, &channels, 3);
  ASSERT_NE(png, nullptr);
  ASSERT_EQ(w, kWidth);
  ASSERT_EQ(h, kHeight);
  int rowPixelsInside = 0, rowPixelsOutside = 0;
  bool topEdgeCut = false, bottomEdgeCut = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = png + (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 3;
      if (!(p[1] > 128 && p[0] < 64 && p[2] < 64)) continue;  // not a row's green
      // The picture's rows count from the top; the viewport is rows 40..79.
      const bool inside = x >= 40 && x < 120 && y >= 40 && y < 80;
      ++(inside ? rowPixelsInside : rowPixelsOutside);
      topEdgeCut = topEdgeCut || (inside && y == 40);
      bottomEdgeCut = bottomEdgeCut || (inside && y == 79);
    }
  stbi_image_free(png);
  EXPECT_EQ(rowPixelsOutside, 0);
  EXPECT_GT(rowPixelsInside, 0);
  // Rows run on past both edges of the viewport, which cuts them there.
  EXPECT_TRUE(topEdgeCut);
  EXPECT_TRUE(bottomEdgeCut);
}

TEST_P(CanvasGpuTest, AWorldSpaceLabelDrawsInTheViewAndABoxInFrontHidesIt) {
  MakeCamera(Color(0, 0, 0));  // at the origin, looking along +z
  // A 1 m square sign of 100 x 100 interface pixels, 4 m ahead.
  GameObject* sign = GameObject::Create("Sign");
  auto* canvas = sign->AddComponent<Canvas>();
  canvas->renderMode = Canvas::RenderMode::WorldSpace;
  sign->GetComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {100, 100});
  sign->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
  sign->transform().SetLocalPosition({0.0f, 0.0f, 4.0f});
  Box(*sign, "Panel", {}, {100, 100}, Color(0, 1, 0, 1));
  rt().Frame();
  // Neither the screen nor a scaler sized it.
  EXPECT_NEAR(sign->GetComponent<RectTransform>()->rect().width(), 100.0f, 1e-4f);
  const Pixel green{0, 255, 0};
  EXPECT_EQ(Near(Frame(), 0, 0), green);
  EXPECT_EQ(Near(Frame(), 0, 40), (Pixel{0, 0, 0}));  // above the sign's top edge (about 13 pixels up)

  // A box 2 m ahead covers the middle of the sign; the sign's far corner stays.
  GameObject* box = GameObject::CreatePrimitive(PrimitiveType::Cube);
  box->transform().SetLocalPosition({0.0f, 0.0f, 2.0f});
  box->transform().SetLocalScale({0.3f, 0.3f, 0.3f});
  rt().Frame();
  const auto covered = Frame();
  EXPECT_EQ(Near(covered, 10, 10), green);
  sign->SetActive(false);
  rt().Frame();
  EXPECT_EQ(Near(covered, 0, 0), Near(Frame(), 0, 0));  // only the box shows there
}

INSTANTIATE_TEST_SUITE_P(Backends, CanvasGpuTest, platform_test::kBothBackends, platform_test::BackendName);

}  // namespace
