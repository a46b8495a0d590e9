// The Drive scene's heads-up display keeps the middle of the view clear for
// the road: no part of the driving HUD (gauges, buttons, bars, damage panel,
// touch controls) lies inside the centre third of the screen in width and
// height, at 16:9 and at 4:3, with and without the touch controls; the
// gauges sit in a corner (low, unless the touch controls take the lower
// corners) and the button row is a thin strip along the top edge. Menus,
// popups, the replay panel and photo mode are left out: they are shown on
// demand over the view. Every label of every canvas, shown or shown on
// demand, reads at a contrast of 4.5:1 against what is drawn under it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/drive_scene.h"
#include "apps/vexa-demo/touch_controls.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/drivers/mobile/VEXA_UI_MobileLayoutManager.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/scene.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/widgets.h"
#include "tests/support/runtime_fixture.h"

namespace apps_test {
namespace {

struct HudLayoutCase {
  const char* name;
  int width, height;  // screen pixels
  bool touch;         // the touch controls shown (the gauges then sit in the top corner)
};

void PrintTo(const HudLayoutCase& row, std::ostream* out) { *out << row.name; }

class DemoHudLayoutTest : public platform_test::RuntimeTest, public ::testing::WithParamInterface<HudLayoutCase> {
 protected:
  DemoHudLayoutTest() {
    platform::Screen::SetSize(GetParam().width, GetParam().height);
    if (GetParam().touch)
      demo_app::EnableTouchControls(QuorvaneGames::VEXA_Settings::MobileController::TouchScreen);
    platform::SceneManager::RegisterScene("Drive", "Scenes/Drive",
                                          [this](platform::Scene&) { demo_app::BuildDriveScene(content_); });
    platform::SceneManager::LoadScene("Drive");
    rt().RunFrames(3);
  }
  demo_app::DemoContent content_;
};

// The HUD parts shown on demand over the view, by the name of an object at
// or above the graphic.
bool ShownOnDemand(const platform::GameObject& object) {
  constexpr std::string_view kOnDemand[] = {"Settings",     "Customization", "Rebind Inputs", "Informer",
                                            "Replay Panel", "Layout Editor Overlay"};
  for (const platform::Transform* t = &object.transform(); t != nullptr; t = t->parent())
    for (std::string_view name : kOnDemand)
      if (t->gameObject().name() == name) return true;
  return false;
}

TEST_P(DemoHudLayoutTest, NothingOfTheDrivingHudCoversTheCentreOfTheView) {
  const float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
  const float x0 = w / 3.0f, x1 = w * 2.0f / 3.0f, y0 = h / 3.0f, y1 = h * 2.0f / 3.0f;
  int checked = 0;
  bool sawGauges = false;
  for (platform::Graphic* graphic : platform::FindObjectsOfType<platform::Graphic>()) {
    const platform::GameObject& object = graphic->gameObject();
    if (!graphic->enabled() || graphic->drawnColor().a <= 0.0f || ShownOnDemand(object)) continue;
    const platform::RectTransform* rect = graphic->rectTransform();
    if (rect == nullptr) continue;
    platform::Vector3 c[4];
    rect->GetWorldCorners(c);
    ++checked;
    sawGauges = sawGauges || object.name() == "Gauge Panel";
    const bool inside = c[0].x < x1 && c[2].x > x0 && c[0].y < y1 && c[2].y > y0;
    std::string path;
    for (const platform::Transform* t = &object.transform(); t != nullptr; t = t->parent())
      path = t->gameObject().name() + (path.empty() ? "" : "/" + path);
    EXPECT_FALSE(inside) << path << " spans (" << c[0].x << ", " << c[0].y << ") to (" << c[2].x << ", " << c[2].y
                         << ")";
  }
  EXPECT_TRUE(sawGauges);
  EXPECT_GT(checked, 20);
}

// Screen rectangle (lower left, upper right) of the active object `name`.
bool ScreenRect(const char* name, platform::Vector3& low, platform::Vector3& high) {
  for (platform::RectTransform* rect : platform::FindObjectsOfType<platform::RectTransform>())
    if (rect->gameObject().name() == name) {
      platform::Vector3 c[4];
      rect->GetWorldCorners(c);
      low = c[0];
      high = c[2];
      return true;
    }
  return false;
}

TEST_P(DemoHudLayoutTest, TheGaugesSitInACornerAndTheButtonsInAThinStripAlongTheTop) {
  const float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
  const float margin = 0.05f;  // share of the screen between a corner element and its edges
  platform::Vector3 low, high;
  ASSERT_TRUE(ScreenRect("Gauge Panel", low, high));
  EXPECT_LE(w - high.x, margin * w);
  if (GetParam().touch)
    EXPECT_LE(h - high.y, margin * h);
  else
    EXPECT_LE(low.y, margin * h);
  EXPECT_LE(high.y - low.y, h / 3.0f);
  ASSERT_TRUE(ScreenRect("Buttons", low, high));
  EXPECT_LE(h - high.y, margin * h);
  EXPECT_LE(high.y - low.y, 0.06f * h);
  EXPECT_LE(low.x, margin * w);
  if (!GetParam().touch) return;
  // The layout editor's hint shows clear of the button row.
  auto* editor = platform::FindObjectOfType<QuorvaneGames::VEXA_UI_MobileLayoutManager>();
  ASSERT_NE(editor, nullptr);
  editor->ToggleEditMode();
  rt().RunFrames(1);
  platform::Vector3 hintLow, hintHigh;
  ASSERT_TRUE(ScreenRect("Layout Editor Overlay", hintLow, hintHigh));
  EXPECT_LT(hintHigh.y, low.y);
  EXPECT_GT(hintHigh.x - hintLow.x, 200.0f);  // the plate holds the hint's text
  for (platform::Graphic* graphic : platform::FindObjectsOfType<platform::Graphic>()) {
    const platform::GameObject& object = graphic->gameObject();
    if (!graphic->enabled() || graphic->drawnColor().a <= 0.0f || ShownOnDemand(object)) continue;
    platform::Vector3 c[4];
    graphic->rectTransform()->GetWorldCorners(c);
    EXPECT_FALSE(c[0].x < hintHigh.x && c[2].x > hintLow.x && c[0].y < hintHigh.y && c[2].y > hintLow.y)
        << object.name() << " covers the layout editor's hint";
  }
}

// WCAG relative luminance of a colour's sRGB channels.
double Luminance(const platform::Color& c) {
  auto linear = [](float v) {
    const double s = std::clamp(static_cast<double>(v), 0.0, 1.0);
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double ContrastRatio(const platform::Color& a, const platform::Color& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

platform::Color Over(const platform::Color& top, const platform::Color& below) {
  const float a = std::clamp(top.a, 0.0f, 1.0f);
  return {top.r * a + below.r * (1.0f - a), top.g * a + below.g * (1.0f - a), top.b * a + below.b * (1.0f - a), 1.0f};
}

// Images under a label whose look changes as the car's state does: a
// filled bar is drawn from empty to full, a flashing warning from clear to
// its colour. Each is taken both ways.
bool VariesWithState(const platform::Image& image) {
  return image.type == platform::Image::Type::Filled || image.gameObject().name() == "Fire";
}

// The graphics drawn before `label` (every canvas, bottom first) that cover
// its centre: what the label is read against. False when the label is not
// seen: its centre lies outside the masks above it (a row scrolled out of
// its list).
bool Backing(const platform::Text& label, std::vector<const platform::Image*>& under) {
  platform::Vector3 c[4];
  label.rectTransform()->GetWorldCorners(c);
  const platform::Vector2 centre((c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f);
  under.clear();
  for (platform::Canvas* canvas : platform::Canvas::EnabledCanvases()) {
    if (!canvas->drawsItself()) continue;
    const std::vector<platform::Graphic*>& graphics = canvas->graphics();
    for (std::size_t i = 0; i < graphics.size(); ++i) {
      if (graphics[i] == &label) return canvas->graphicClips()[i].Contains(centre);
      const auto* image = dynamic_cast<const platform::Image*>(graphics[i]);
      const platform::RectTransform* rect = graphics[i]->rectTransform();
      if (image == nullptr || rect == nullptr || !canvas->graphicClips()[i].Contains(centre)) continue;
      platform::Vector3 g[4];
      rect->GetWorldCorners(g);
      if (centre.x >= g[0].x && centre.x <= g[2].x && centre.y >= g[0].y && centre.y <= g[2].y) under.push_back(image);
    }
  }
  ADD_FAILURE() << label.gameObject().name() << " is not drawn";
  return false;
}

// The label names a control that cannot be used now (shown dimmed, as a
// disabled control is, which no contrast rule asks to read).
bool OfAnInactiveControl(const platform::Text& label) {
  const auto* control = label.GetComponentInParent<platform::Selectable>(true);
  return control != nullptr && !control->IsInteractable();
}

std::string PathOf(const platform::GameObject& object) {
  std::string path;
  for (const platform::Transform* t = &object.transform(); t != nullptr; t = t->parent())
    path = t->gameObject().name() + (path.empty() ? "" : "/" + path);
  return path;
}

// Each label is shown with whatever holds it (a page, a badge, the replay
// panel, a popup), then read against the graphics under its centre, over a
// black and over a white view, in every state of the bars and warnings
// there. A group's fade dims the label with its backing and is left out, and
// so are the labels of controls that cannot be used at the moment and rows
// scrolled out of their list.
TEST_P(DemoHudLayoutTest, EveryLabelReadsAgainstItsBacking) {
  int checked = 0;
  for (platform::Text* label : platform::FindObjectsOfType<platform::Text>(true)) {
    if (label->canvas() == nullptr || !label->enabled()) continue;
    std::vector<platform::GameObject*> shown;
    for (platform::Transform* t = &label->transform(); t != nullptr; t = t->parent())
      if (!t->gameObject().activeSelf()) shown.push_back(&t->gameObject());
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) (*it)->SetActive(true);
    for (platform::Canvas* canvas : platform::Canvas::EnabledCanvases())
      if (canvas->drawsItself()) canvas->UpdateLayout();

    std::vector<const platform::Image*> under;
    if (!Backing(*label, under) || OfAnInactiveControl(*label)) {
      for (platform::GameObject* object : shown) object->SetActive(false);
      continue;
    }
    std::vector<std::size_t> varying;
    for (std::size_t i = 0; i < under.size(); ++i)
      if (VariesWithState(*under[i])) varying.push_back(i);
    ASSERT_LT(varying.size(), 8u);
    double worst = 1e9;
    for (unsigned states = 0; states < (1u << varying.size()); ++states)
      for (const platform::Color view : {platform::Color(0, 0, 0, 1), platform::Color(1, 1, 1, 1)}) {
        platform::Color backing = view;
        for (std::size_t i = 0, v = 0; i < under.size(); ++i) {
          const bool drawn = v < varying.size() && varying[v] == i ? ((states >> v++) & 1u) != 0 : true;
          if (drawn) backing = Over(under[i]->drawnColor(), backing);
        }
        worst = std::min(worst, ContrastRatio(Over(label->drawnColor(), backing), backing));
      }
    ++checked;
    std::string layers;
    for (const platform::Image* image : under) layers += " " + image->gameObject().name();
    EXPECT_GE(worst, 4.5) << PathOf(label->gameObject()) << " '" << label->text << "' on" << layers;
    for (platform::GameObject* object : shown) object->SetActive(false);
  }
  EXPECT_GT(checked, 60);
}

INSTANTIATE_TEST_SUITE_P(Screens, DemoHudLayoutTest,
                         ::testing::Values(HudLayoutCase{"Wide", 1920, 1080, false},
                                           HudLayoutCase{"WideTouch", 1280, 720, true},
                                           HudLayoutCase{"Square", 1024, 768, false},
                                           HudLayoutCase{"SquareTouch", 1600, 1200, true}),
                         [](const ::testing::TestParamInfo<HudLayoutCase>& row) { return row.param.name; });

}  // namespace
}  // namespace apps_test
