// Controls drawn headless: colour tints of buttons.
#include <gtest/gtest.h>

#include <cmath>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;

// Holds one canvas and one event system. Colours are checked by drawing that canvas into a list of
// the test's own, not by reading the frame's list.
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
    // With nothing drawn, front() on the empty list would be undefined. The clear colour makes an
    // expectation of an opaque colour fail instead.
    if (list.vertices().empty()) return Color::clear();
    const ScreenDrawList::Vertex& v = list.vertices().front();
    return {v.r, v.g, v.b, v.a};
  }
  // Caps each channel at 1 and leaves lower values alone: (0.75, 1.5, 1.2, 1.5) becomes (0.75, 1,
  // 1, 1).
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
  // The button needs a frame to bring its tint up to date before the first draw.
  rt().RunFrames(1);
  ExpectColor(Drawn(), Held(own * 1.5f), "normal");  // white x 1.5, held to 1 per channel
  // The rows build on one another and must keep this order: the pointer moves onto the button, is
  // pressed there, and is released before the button is disabled.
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
    // The cap applies to the product, not to the tint. Highlighted red is 0.5 * (0.8 * 1.5) = 0.6;
    // capping the tint first would give 0.5. Disabled alpha is 1 * (0.5 * 1.5) = 0.75.
    ExpectColor(Drawn(), Held(own * s.tint), s.name);
    // The tint enters at drawing time, so the colour set on the image has to survive each state
    // unchanged.
    ExpectColor(image->color, own, "the image's own colour");
  }
  // The button is still disabled here, so getting the plain colour back shows that the tint is
  // gone and not merely normal again.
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
  // Black gives the fade a full range: the red channel runs from 1 down to 0, so any value in
  // between means it is under way.
  button->colors.highlightedColor = Color(0, 0, 0, 1);
  button->colors.fadeDuration = 0.1f;
  rt().RunFrames(1);
  // Scaled time now stands still, so the fade can advance only on unscaled time.
  Time::SetTimeScale(0.0f);
  events->PointerMove(EventSystem::kMouseLeftId, {640, 360});
  float elapsed = 0.0f;
  rt().RunFrames(1);
  elapsed += Time::unscaledDeltaTime();
  // One frame has to take some time, but less than the whole fade, or the midway check below would
  // prove nothing.
  ASSERT_GT(elapsed, 0.0f);
  ASSERT_LT(elapsed, 0.1f);
  const Color midway = Drawn();
  EXPECT_GT(midway.r, 0.0f);
  EXPECT_LT(midway.r, 1.0f);
  // The small allowance absorbs rounding in the summed frame times, so that the loop does not run
  // one frame more than the fade needs.
  while (elapsed < 0.1f - 1e-4f) {
    rt().RunFrames(1);
    elapsed += Time::unscaledDeltaTime();
  }
  ExpectColor(Drawn(), Color(0, 0, 0, 1), "after 0.1 s of real time");
  // The time scale is global state, so it is put back for whatever runs next.
  Time::SetTimeScale(1.0f);
}

}  // namespace

namespace {

// A dropdown 200 x 30 at (540..740, 500..530) inside a masked panel
// (x 440..840, y 420..620), its template a list 150 high below it
// (y 350..500) whose viewport masks a content of items 30 high.
class DropdownTest : public ControlsTest {
 protected:
  // Builds the hierarchy from the outside in, since the rectangles are laid out against their
  // parents, and connects the dropdown to its label and template once those exist.
  DropdownTest() {
    panel = GameObject::Create("Panel", &root->transform());
    panel->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 160}, {400, 200});
    panel->AddComponent<RectMask2D>();
    GameObject* object = GameObject::Create("Crash Slow-Mo", &panel->transform());
    object->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -5}, {200, 30});
    auto* image = object->AddComponent<Image>();
    dropdown = object->AddComponent<Dropdown>();
    dropdown->targetGraphic = image;
    dropdown->options = {{"Off", {}}, {"Half", {}}, {"Quarter", {}}};
    dropdown->onValueChanged.Subscribe(&Changed);
    // The counter is static, because the subscribed callback is a plain function without an
    // object, so it must be reset for each test.
    changes = 0;
    GameObject* templ = GameObject::Create("Template", &object->transform());
    // Anchored along the dropdown's bottom edge with the pivot at its own top, so it hangs
    // downwards from y 500 to 350. A width delta of 0 keeps it as wide as the dropdown.
    templ->AddComponent<RectTransform>()->SetLayout({0, 0}, {1, 0}, {0.5f, 1}, {0, 0}, {0, 150});
    templ->AddComponent<Image>();
    GameObject* viewport = GameObject::Create("Viewport", &templ->transform());
    viewport->AddComponent<RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    viewport->AddComponent<RectMask2D>();
    GameObject* content = GameObject::Create("Content", &viewport->transform());
    // Pinned to the viewport's top edge, so a taller content grows downwards.
    content->AddComponent<RectTransform>()->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 30});
    auto* scroll = templ->AddComponent<ScrollRect>();
    scroll->content = content->GetComponent<RectTransform>();
    scroll->viewport = viewport->GetComponent<RectTransform>();
    GameObject* item = GameObject::Create("Item", &content->transform());
    item->AddComponent<RectTransform>()->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 30});
    item->AddComponent<Image>();
    item->AddComponent<Toggle>();
    GameObject* label = GameObject::Create("Item Label", &item->transform());
    label->AddComponent<RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    dropdown->itemText = label->AddComponent<Text>();
    dropdown->dropdownTemplate = templ->GetComponent<RectTransform>();
    // Switched off once it is complete: the template serves as a pattern and must not itself be
    // drawn or hit.
    templ->SetActive(false);
  }
  static void Changed(int) { ++changes; }
  // Press and release fall on the same point, so they make a click and no drag.
  void Click(Vector2 at) {
    events->PointerMove(EventSystem::kMouseLeftId, at);
    events->PointerDown(EventSystem::kMouseLeftId, at);
    events->PointerUp(EventSystem::kMouseLeftId, at);
  }
  std::vector<Toggle*> Items() const {
    std::vector<Toggle*> items;
    // There is no list while the dropdown is closed, and the result is then empty.
    if (dropdown->list() != nullptr) dropdown->list()->GetComponentsInChildren(items);
    return items;
  }
  GameObject* panel;
  Dropdown* dropdown;
  static inline int changes = 0;
};

TEST_F(DropdownTest, AClickOpensTheListAndAnItemChoosesItsOption) {
  Click({640, 515});
  ASSERT_TRUE(dropdown->IsExpanded());
  EXPECT_EQ(dropdown->list()->name(), "Dropdown List");
  EXPECT_EQ(dropdown->list()->parent(), &dropdown->gameObject());
  const std::vector<Toggle*> items = Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1]->GetComponentInChildren<Text>()->text, "Half");
  // The dropdown starts at value 0, so the toggle of that option is the one that is on.
  EXPECT_TRUE(items[0]->isOn());
  EXPECT_FALSE(items[2]->isOn());
  EXPECT_NEAR(dropdown->list()->GetComponent<RectTransform>()->rect().height(), 150, 1e-3f);
  // Item 2 spans y 410..440: partly outside the panel's mask,
  // the list still draws whole there and takes the click.
  ScreenDrawList list;
  // Draws all enabled canvases, not just the fixture's, so the check does not depend on which of
  // them draws the open list.
  for (Canvas* c : Canvas::EnabledCanvases()) c->Draw(list);
  bool itemDrawnOutside = false;
  // A vertex below y 420 counts only if its command is unclipped or its clip reaches below 420
  // too; otherwise the panel's mask would cut it away.
  for (const ScreenDrawList::Command& c : list.commands())
    for (int i = c.firstVertex; i < c.firstVertex + c.vertexCount; ++i)
      if (list.vertices()[static_cast<std::size_t>(i)].y < 420.0f && (!c.clipped || c.clip.yMin() < 420.0f))
        itemDrawnOutside = true;
  EXPECT_TRUE(itemDrawnOutside);
  // At y 415 the click is inside item 2 but below the panel's edge at 420, so it works only if the
  // mask does not limit hits on the list.
  Click({640, 415});
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(dropdown->IsExpanded());
}

TEST_F(DropdownTest, AClickOutsideOrHideClosesTheListWithoutAChange) {
  Click({640, 515});
  ASSERT_TRUE(dropdown->IsExpanded());
  // This point is clear of the panel, the dropdown and the list.
  Click({100, 100});
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(dropdown->value(), 0);
  dropdown->Show();
  ASSERT_TRUE(dropdown->IsExpanded());
  dropdown->Hide();
  EXPECT_FALSE(dropdown->IsExpanded());
  dropdown->Show();
  // Disabling the component while its list is open has to close the list as well.
  dropdown->SetEnabled(false);
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(changes, 0);
}

TEST_F(DropdownTest, WithoutATemplateItWarnsOnceAndOpensNothing) {
  dropdown->dropdownTemplate = nullptr;
  int warnings = 0;
  // The callback refers to the local counter, so it is removed again before the function ends. It
  // counts just the lines that name this dropdown's object, leaving other messages out.
  Debug::Subscribe(this, [&warnings](const LogLine& line) {
    if (line.text.find("Crash Slow-Mo") != std::string::npos) ++warnings;
  });
  // Both clicks try to open the list, but a single warning is expected from the two.
  Click({640, 515});
  Click({640, 515});
  Debug::Unsubscribe(this);
  EXPECT_FALSE(dropdown->IsExpanded());
  EXPECT_EQ(warnings, 1);
}

}  // namespace
