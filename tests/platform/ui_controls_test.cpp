// Controls drawn headless: colour tints of buttons.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/screen.h"
#include "platform/render/screen_draw_list.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;

class ControlsTest : public platform_test::RuntimeTest {
 protected:
  ControlsTest() {
    Screen::SetSize(1280, 720);
    root = GameObject::Create("Canvas");
    canvas = root->AddComponent<Canvas>();
    events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
  }
  // The colour of the first vertex drawn.
  Color Drawn() {
    ScreenDrawList list;
    canvas->Draw(list);
    if (list.vertices().empty()) return Color::clear();
    const ScreenDrawList::Vertex& v = list.vertices().front();
    return {v.r, v.g, v.b, v.a};
  }
  static Color Held(Color c) { return {std::fmin(c.r, 1.0f), std::fmin(c.g, 1.0f), std::fmin(c.b, 1.0f), std::fmin(c.a, 1.0f)}; }
  static void ExpectColor(Color got, Color want, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-4f) << what << " channel " << i;
  }
  GameObject* root;
  Canvas* canvas;
  EventSystem* events;
};

TEST_F(ControlsTest, AButtonDrawsItsImageTintedByItsState) {
  GameObject* object = GameObject::Create("Button", &root->transform());
  object->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 50});
  auto* image = object->AddComponent<Image>();
  const Color own(0.5f, 1.0f, 0.8f, 1.0f);
  image->color = own;
  auto* button = object->AddComponent<Button>();
  button->targetGraphic = image;
  button->colors.highlightedColor = Color(0.8f, 0.6f, 0.4f, 1.0f);
  button->colors.pressedColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
  button->colors.disabledColor = Color(0.3f, 0.3f, 0.3f, 0.5f);
  button->colors.colorMultiplier = 1.5f;
  rt().RunFrames(1);
  ExpectColor(Drawn(), Held(own * 1.5f), "normal");  // white x 1.5, held to 1 per channel
  const struct {
    const char* name;
    void (*act)(EventSystem&, Button&);
    Color tint;
  } states[] = {
      {"highlighted", [](EventSystem& e, Button&) { e.PointerMove(EventSystem::kMouseLeftId, {640, 360}); },
       Color(0.8f, 0.6f, 0.4f, 1.0f) * 1.5f},
      {"pressed", [](EventSystem& e, Button&) { e.PointerDown(EventSystem::kMouseLeftId, {640, 360}); },
       Color(0.5f, 0.5f, 0.5f, 1.0f) * 1.5f},
      {"disabled",
       [](EventSystem& e, Button& b) {
         e.PointerUp(EventSystem::kMouseLeftId, {640, 360});
         b.interactable = false;
       },
       Color(0.3f, 0.3f, 0.3f, 0.5f) * 1.5f},
  };
  for (const auto& s : states) {
    s.act(*events, *button);
    rt().RunFrames(12);  // past the 0.1 s fade
    ExpectColor(Drawn(), Held(own * s.tint), s.name);
    ExpectColor(image->color, own, "the image's own colour");
  }
  button->transition = Selectable::Transition::None;
  rt().RunFrames(1);
  ExpectColor(Drawn(), own, "transition none");
}

TEST_F(ControlsTest, AFadeRunsOnRealTimeAtTimeScaleZero) {
  GameObject* object = GameObject::Create("Button", &root->transform());
  object->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {200, 50});
  auto* image = object->AddComponent<Image>();
  auto* button = object->AddComponent<Button>();
  button->targetGraphic = image;
  button->colors.highlightedColor = Color(0, 0, 0, 1);
  button->colors.fadeDuration = 0.1f;
  rt().RunFrames(1);
  Time::SetTimeScale(0.0f);
  events->PointerMove(EventSystem::kMouseLeftId, {640, 360});
  float elapsed = 0.0f;
  rt().RunFrames(1);
  elapsed += Time::unscaledDeltaTime();
  ASSERT_GT(elapsed, 0.0f);
  ASSERT_LT(elapsed, 0.1f);
  const Color midway = Drawn();
  EXPECT_GT(midway.r, 0.0f);
  EXPECT_LT(midway.r, 1.0f);
  while (elapsed < 0.1f - 1e-4f) {
    rt().RunFrames(1);
    elapsed += Time::unscaledDeltaTime();
  }
  ExpectColor(Drawn(), Color(0, 0, 0, 1), "after 0.1 s of real time");
  Time::SetTimeScale(1.0f);
}

}  // namespace
