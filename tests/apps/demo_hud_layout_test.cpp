// The Drive scene's heads-up display keeps the middle of the view clear for
// the road: no part of the driving HUD (gauges, buttons, bars, damage panel,
// touch controls) lies inside the centre third of the screen in width and
// height, at 16:9 and at 4:3, with and without the touch controls; the
// gauges sit in a corner (low, unless the touch controls take the lower
// corners) and the button row is a thin strip along the top edge. Menus,
// popups, the replay panel and photo mode are left out: they are shown on
// demand over the view.

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <string_view>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/drive_scene.h"
#include "apps/vexa-demo/touch_controls.h"
#include "core/assets/VEXA_Settings.h"
#include "drivers/mobile/VEXA_UI_MobileLayoutManager.h"
#include "platform/render/screen.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"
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
}

INSTANTIATE_TEST_SUITE_P(Screens, DemoHudLayoutTest,
                         ::testing::Values(HudLayoutCase{"Wide", 1920, 1080, false},
                                           HudLayoutCase{"WideTouch", 1280, 720, true},
                                           HudLayoutCase{"Square", 1024, 768, false},
                                           HudLayoutCase{"SquareTouch", 1600, 1200, true}),
                         [](const ::testing::TestParamInfo<HudLayoutCase>& row) { return row.param.name; });

}  // namespace
}  // namespace apps_test
