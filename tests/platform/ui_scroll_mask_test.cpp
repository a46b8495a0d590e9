// Clip masks and the scroll view, headless: a masked viewport 300 x 200 at
// the screen's centre (x 490..790, y 260..460) whose fitted content holds
// rows 40 high, each an image with a button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;

// Counts the clicks of the button on its object.
class ClickCounter : public Behaviour {
  // Sits on each row beside its Button, so a test can tell which row was clicked, and how often,
  // by reading that row's own count.
  PLATFORM_TYPE(ClickCounter, Behaviour, "Tests.ClickCounter", 0)
 public:
  ClickCounter() = default;
  ClickCounter(const ClickCounter&) = default;
  int clicks = 0;
  void Count() { ++clicks; }
};

// Builds a canvas with one masked scroll view and drives it by calling the event system directly,
// so a pointer or wheel event has acted by the time the call returns. The tests that need frames,
// such as the slowing after a drag, run them themselves. Rows are added per test, because the
// height of the content decides how far it can scroll.
class ScrollViewTest : public platform_test::RuntimeTest {
 protected:
  ScrollViewTest() {
    // The expected coordinates all follow from this size: the centre is (640, 360), so the 300 x
    // 200 viewport spans 490..790 by 260..460.
    Screen::SetSize(1280, 720);
    root = GameObject::Create("Canvas");
    canvas = root->AddComponent<Canvas>();
    events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    view = GameObject::Create("View", &root->transform());
    view->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {300, 200});
    view->AddComponent<Image>()->color = Color(0, 0, 0, 1);
    view->AddComponent<RectMask2D>();
    scroll = view->AddComponent<ScrollRect>();
    // Clamped stops the content dead at its ends with no elastic overshoot, so positions can be
    // checked right after an event, without running frames.
    scroll->movementType = ScrollRect::MovementType::Clamped;
    // One wheel notch is 120 units in these tests, so a notch moves the content 25 pixels and 0.8
    // of a notch moves it 20.
    scroll->scrollSensitivity = 25.0f;
    GameObject* c = GameObject::Create("Content", &view->transform());
    content = c->AddComponent<RectTransform>();
    // The content hangs from the viewport's top edge and stretches to its width. The height of 10
    // is only a start value; the fitter below replaces it with the summed height of the rows.
    content->SetLayout({0, 1}, {1, 1}, {0.5f, 1}, {}, {0, 10});
    auto* group = c->AddComponent<VerticalLayoutGroup>();
    group->childForceExpandHeight = false;
    c->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    scroll->content = content;
  }
  // Can be called again in a test, since names and indices continue from the rows already there.
  // Row i starts 40 * i pixels below the content's top.
  void AddRows(int count) {
    for (int i = 0; i < count; ++i) {
      GameObject* row = GameObject::Create("Row " + std::to_string(rows.size()), &content->transform());
      row->AddComponent<RectTransform>();
      row->AddComponent<LayoutElement>()->preferredHeight = 40;
      row->AddComponent<Image>();
      rows.push_back(row->AddComponent<Button>());
      auto* counter = row->AddComponent<ClickCounter>();
      rows.back()->onClick.Subscribe(counter, &ClickCounter::Count);
    }
    // Lays everything out now, so that the fitted height and the row positions are valid before
    // the first event, without a frame having run.
    canvas->UpdateLayout();
  }
  int Clicks(std::size_t row) const { return rows[row]->GetComponent<ClickCounter>()->clicks; }
  // The content's top edge, pixels below the viewport's top (up is positive).
  float ContentTop() const {
    // Corner 1 is the top left and corner 0 the bottom left. The 460 here and the 490 in
    // ContentLeft are the viewport's top and left edges, so both results are 0 while the content
    // is unscrolled.
    Vector3 corners[4];
    content->GetWorldCorners(corners);
    return corners[1].y - 460.0f;
  }
  float ContentLeft() const {
    Vector3 corners[4];
    content->GetWorldCorners(corners);
    return corners[0].x - 490.0f;
  }
  // Returns the object of the foremost hit, or null when nothing takes the pointer there. It sends
  // no event, so asking changes neither hover nor press state.
  GameObject* Hit(Vector2 at) {
    PointerEventData data;
    data.position = at;
    std::vector<RaycastResult> hits;
    events->RaycastAll(data, hits);
    return hits.empty() ? nullptr : hits.front().gameObject.get();
  }
  GameObject* root;
  Canvas* canvas;
  EventSystem* events;
  GameObject* view;
  ScrollRect* scroll;
  RectTransform* content;
  std::vector<Button*> rows;
};

TEST_F(ScrollViewTest, TheWheelScrollsTheFittedContentToItsLastRowAndNoFurther) {
  AddRows(10);
  EXPECT_NEAR(content->rect().height(), 400, 1e-3f);
  EXPECT_NEAR(ContentTop(), 0, 1e-3f);
  // Scroll carries no position of its own, so the pointer has to be over the viewport first for
  // the wheel to reach it.
  events->PointerMove(EventSystem::kMouseLeftId, {640, 360});
  events->Scroll(EventSystem::kMouseLeftId, {0, -120});  // one notch toward the user
  EXPECT_NEAR(ContentTop(), 25, 1e-3f);
  // Far more than is needed: 21 notches ask for 525 pixels, but 400 of content in a 200 viewport
  // leaves only 200 to scroll.
  for (int i = 0; i < 20; ++i) events->Scroll(EventSystem::kMouseLeftId, {0, -120});
  EXPECT_NEAR(ContentTop(), 200, 1e-3f);  // the last row's bottom at the viewport's bottom
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f);
  scroll->SetVerticalNormalizedPosition(1);
  EXPECT_NEAR(ContentTop(), 0, 1e-3f);  // 1 shows the top
  scroll->SetVerticalNormalizedPosition(0.5f);
  EXPECT_NEAR(ContentTop(), 100, 1e-3f);
}

TEST_F(ScrollViewTest, ADragMovesTheContentWithThePointerAndClicksNothing) {
  AddRows(10);
  scroll->horizontal = false;
  // Row 0 covers y 420..460, so both the press and the later release at y 450 are on the same
  // button. Without the drag in between, that would count as a click.
  events->PointerDown(EventSystem::kMouseLeftId, {640, 440});  // on row 0
  events->PointerMove(EventSystem::kMouseLeftId, {650, 450});  // the drag begins here
  events->PointerMove(EventSystem::kMouseLeftId, {700, 510});
  // Measured from where the drag began and not from the press: 510 - 450 = 60, where the press at
  // 440 would have given 70.
  EXPECT_NEAR(ContentTop(), 60, 1e-3f);
  EXPECT_NEAR(ContentLeft(), 0, 1e-3f);  // horizontal off: never sideways
  events->PointerMove(EventSystem::kMouseLeftId, {640, 450});
  events->PointerUp(EventSystem::kMouseLeftId, {640, 450});
  EXPECT_EQ(Clicks(0), 0);
  EXPECT_NEAR(ContentTop(), 0, 1e-3f);
  events->PointerMove(EventSystem::kMouseLeftId, {640, 440});
  events->PointerDown(EventSystem::kMouseLeftId, {640, 440});
  events->PointerUp(EventSystem::kMouseLeftId, {640, 440});
  EXPECT_EQ(Clicks(0), 1);  // a plain press still clicks
}

TEST_F(ScrollViewTest, AReleasedDragSlowsOnRealTimeAndStopMovementStopsIt) {
  // Thirty rows are 1200 high and leave 1000 pixels to scroll, so the content cannot reach its end
  // and stop there while the test watches it slow down.
  AddRows(30);
  // With scaled time frozen, any movement after the release must come from real time.
  Time::SetTimeScale(0.0f);
  Vector2 at(640, 300);
  events->PointerDown(EventSystem::kMouseLeftId, at);
  for (int i = 0; i < 6; ++i) {
    at.y += 12;
    events->PointerMove(EventSystem::kMouseLeftId, at);
    // A frame between the moves gives the drag a speed: 12 pixels per frame, which the content
    // carries on with after the release.
    rt().RunFrames(1);
  }
  events->PointerUp(EventSystem::kMouseLeftId, at);
  const float released = ContentTop();
  rt().RunFrames(1);
  const float first = ContentTop() - released;
  rt().RunFrames(5);
  const float later = ContentTop();
  rt().RunFrames(1);
  const float step = ContentTop() - later;
  EXPECT_GT(first, 0.0f);
  EXPECT_GT(step, 0.0f);
  EXPECT_LT(step, first);  // slowing
  scroll->StopMovement();
  const float stopped = ContentTop();
  rt().RunFrames(3);
  // An exact comparison is meant: once stopped, the content must not drift even by a rounding
  // error.
  EXPECT_EQ(ContentTop(), stopped);
  Time::SetTimeScale(1.0f);
}

TEST_F(ScrollViewTest, ContentShorterThanItsViewportStaysAtTheTop) {
  // Three rows are 120 high in a viewport of 200, so there is nothing to scroll in either
  // direction. The normalized position then reads 0, although the top is showing.
  AddRows(3);
  events->PointerMove(EventSystem::kMouseLeftId, {640, 360});
  events->Scroll(EventSystem::kMouseLeftId, {0, -120});
  EXPECT_NEAR(ContentTop(), 0, 1e-3f);
  events->Scroll(EventSystem::kMouseLeftId, {0, 120});
  EXPECT_NEAR(ContentTop(), 0, 1e-3f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f);
}

TEST_F(ScrollViewTest, MaskedGraphicsDrawAndTakePointersOnlyInsideTheMask) {
  AddRows(10);
  // A label reaching out of the viewport's lower left corner (x 390..590, y 230..290).
  GameObject* labelObject = GameObject::Create("Label", &view->transform());
  // The anchor is the middle of the viewport's bottom edge, (640, 260). Moved 150 to the left, the
  // label's centre falls on the viewport's corner, leaving only its upper right quarter inside the
  // mask.
  labelObject->AddComponent<RectTransform>()->SetLayout({0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {-150, 0}, {200, 60});
  auto* label = labelObject->AddComponent<Text>();
  label->text = "Below";
  label->raycastTarget = true;
  // Rows 0..4 fill the viewport; row 5 starts at its bottom edge.
  ScreenDrawList list;
  canvas->Draw(list);
  std::size_t masked = 0;
  for (const ScreenDrawList::Command& c : list.commands()) {
    if (!c.clipped) continue;
    ++masked;
    EXPECT_EQ(c.clip, Rect(490, 260, 300, 200));
  }
  EXPECT_GE(masked, 2u);  // the rows and the label
  std::size_t plain = 0;
  for (const ScreenDrawList::Command& c : list.commands())
    if (c.texture == nullptr) plain += static_cast<std::size_t>(c.vertexCount);
  // Six vertices make one quad. Counting vertices rather than commands keeps the result
  // independent of how quads are grouped, and the null texture leaves out the label's glyphs.
  EXPECT_EQ(plain, 6u * (1 + 5));  // the view's image and rows 0..4: the rows outside add nothing
  EXPECT_EQ(Hit({700, 270}), &rows[4]->gameObject());
  // The label overlaps row 4 here and wins, being a later child of the view than the content.
  EXPECT_EQ(Hit({540, 270}), labelObject);
  EXPECT_EQ(Hit({540, 250}), nullptr);  // the label's lower half, outside the mask
  EXPECT_EQ(Hit({450, 270}), nullptr);  // and its left end
  // Scrolled 20 up, row 5 is half out: it is hit only inside the viewport.
  events->PointerMove(EventSystem::kMouseLeftId, {640, 360});
  events->Scroll(EventSystem::kMouseLeftId, {0, -120 * 0.8f});
  EXPECT_NEAR(ContentTop(), 20, 1e-3f);
  // Row 5 now spans y 240..280, so 265 is on its visible half and 255 on the half below the
  // viewport's edge at 260.
  EXPECT_EQ(Hit({700, 265}), &rows[5]->gameObject());
  EXPECT_EQ(Hit({700, 255}), nullptr);
  // The mask's own graphic draws and takes pointers as before.
  labelObject->SetActive(false);
  EXPECT_EQ(Hit({495, 455}), &rows[0]->gameObject());
  rows[0]->gameObject().SetActive(false);
  canvas->UpdateLayout();
  // With row 0 gone the layout closes the gap, and row 1 moves up into the place under the same
  // point.
  EXPECT_EQ(Hit({495, 455}), &rows[1]->gameObject());
}

TEST_F(ScrollViewTest, NestedMasksClipToTheirOverlap) {
  GameObject* outer = GameObject::Create("Outer", &root->transform());
  outer->AddComponent<RectTransform>()->SetLayout({0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 200});
  outer->AddComponent<RectMask2D>();
  GameObject* inner = GameObject::Create("Inner", &outer->transform());
  // Inner spans 100..300 by 50..250 and its parent 0..200 by 0..200, so they share 100..200 by
  // 50..200, the clip expected below as a corner and a size.
  inner->AddComponent<RectTransform>()->SetLayout({0, 0}, {0, 0}, {0, 0}, {100, 50}, {200, 200});
  inner->AddComponent<RectMask2D>();
  GameObject* box = GameObject::Create("Box", &inner->transform());
  box->AddComponent<RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  box->AddComponent<Image>();
  ScreenDrawList list;
  canvas->Draw(list);
  ASSERT_EQ(list.commands().size(), 2u);  // the viewport's image, then the box
  EXPECT_TRUE(list.commands()[1].clipped);
  EXPECT_EQ(list.commands()[1].clip, Rect(100, 50, 100, 150));
  EXPECT_EQ(Hit({150, 100}), box);
  // Inside the inner mask but outside the outer one, so a hit test that looked only at the nearest
  // mask would wrongly find the box.
  EXPECT_EQ(Hit({250, 100}), nullptr);
}

}  // namespace
