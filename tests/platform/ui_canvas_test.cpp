/*
 * These tests drive the UI layer without a window: a test builds rectangles under one canvas,
 * feeds pointer positions to an EventSystem or an input device, and checks what comes out. Layout
 * tests read the resulting rectangles and corners directly. Pointer tests put Recorder components
 * on the objects, so that a hit travels from the event system through a handler into the shared
 * log g_events, whose order is then compared. The drawing test runs a frame and inspects the
 * commands and vertices of the current ScreenDrawList. Expected numbers depend on the fixture's
 * 1280 x 720 screen, whose centre is (640, 360).
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/font.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;

// Records the pointer events its object receives as "name.Kind".
std::vector<std::string> g_events;

// Takes part in presses, clicks and drags at once, so an object carrying it can be the target of
// each of them. The log is shared by all recorders, which lets a test check the order of events
// across objects as well as which object received them.
class Recorder : public Behaviour,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
  PLATFORM_TYPE(Recorder, Behaviour, "Tests.Recorder", 0)
 public:
  Recorder() = default;
  Recorder(const Recorder&) = default;
  // Holds the delta of the latest drag event alone; a test reads it between two moves, before the
  // next one overwrites it.
  Vector2 lastDelta;
  void OnPointerDown(PointerEventData&) override { Log("Down"); }
  void OnPointerUp(PointerEventData&) override { Log("Up"); }
  void OnPointerClick(PointerEventData&) override { Log("Click"); }
  void OnBeginDrag(PointerEventData&) override { Log("BeginDrag"); }
  void OnDrag(PointerEventData& e) override {
    lastDelta = e.delta;
    Log("Drag");
  }
  void OnEndDrag(PointerEventData&) override { Log("EndDrag"); }

 private:
  void Log(const char* kind) { g_events.push_back(gameObject().name() + "." + kind); }
};

class CanvasTest : public platform_test::RuntimeTest {
 protected:
  // g_events is a global that outlives a test, so it is emptied here, or the events of one test
  // would show up in the next. The screen size is fixed before the canvas exists, because the
  // pointer positions in the tests are computed from it.
  CanvasTest() {
    g_events.clear();
    Screen::SetSize(1280, 720);
    events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
  }

  // A child rectangle with its layout.
  static RectTransform* Rect(GameObject& parent, const char* name, Vector2 anchorMin, Vector2 anchorMax,
                             Vector2 pivot, Vector2 position, Vector2 size) {
    // The parent is given at creation, so the anchors set below refer to that parent's rectangle.
    GameObject* object = GameObject::Create(name, &parent.transform());
    auto* rect = object->AddComponent<RectTransform>();
    rect->SetLayout(anchorMin, anchorMax, pivot, position, size);
    return rect;
  }
  // A centred image of that size at that anchored position.
  Image* Box(GameObject& parent, const char* name, Vector2 position, Vector2 size) {
    // With both anchors on the same point the size delta is the size itself, and the position
    // counts from the parent's centre. A box of 100 x 100 at (-200, 0) under the canvas thus
    // covers x 390 to 490 and y 310 to 410 on screen.
    RectTransform* rect = Rect(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    return rect->gameObject().AddComponent<Image>();
  }
  GameObject& Root() { return canvas->gameObject(); }

  EventSystem* events;
  Canvas* canvas;
};

// A parent of 400 x 200 at the screen's centre: its local rectangle runs
// from (-200, -100) to (200, 100).
TEST_F(CanvasTest, AnchorsPivotSizeAndPositionGiveTheRectAndOffsetsAndBack) {
  RectTransform* parent = Rect(Root(), "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {400.0f, 200.0f});
  struct Row {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    // The type needs its namespace here: inside a test of this fixture, plain Rect names the
    // fixture's helper function.
    platform::Rect rect;   // expected, local to the pivot
    Vector2 localPosition;  // expected, in the parent
    Vector2 offsetMin, offsetMax;
  };
  // Size is the anchor span plus sizeDelta, and the rectangle starts at minus pivot times size.
  // For "stretched" that is 400 - 20 = 380 wide, starting at -190. offsetMin is the position minus
  // pivot times sizeDelta, 20 + 10 = 30, and offsetMax is offsetMin plus sizeDelta, 30 - 20 = 10.
  // For "corner" the anchor sits at (200, 100), so the pivot lands at (195, 95).
  const Row rows[] = {
      // Stretched over the parent with a 10-pixel margin and a 20-pixel shift right.
      {"stretched", {0, 0}, {1, 1}, {0.5f, 0.5f}, {20, 0}, {-20, -20}, {-190, -90, 380, 180}, {20, 0}, {30, 10},
       {10, -10}},
      // In the upper right corner, pivot on its own upper right, 5 pixels in.
      {"corner", {1, 1}, {1, 1}, {1, 1}, {-5, -5}, {50, 40}, {-50, -40, 50, 40}, {195, 95}, {-55, -45}, {-5, -5}},
      // Centred, pivot at the lower left quarter.
      {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.25f, 0.25f}, {10, 20}, {80, 40}, {-20, -10, 80, 40}, {10, 20},
       {-10, 10}, {70, 50}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The object stays under the parent after its row is done; the checks after the loop find
    // "corner" and "stretched" there by name.
    RectTransform* r = Rect(parent->gameObject(), row.name, row.anchorMin, row.anchorMax, row.pivot,
                            row.anchoredPosition, row.sizeDelta);
    EXPECT_EQ(r->rect(), row.rect);
    EXPECT_EQ(r->localPosition(), Vector3(row.localPosition.x, row.localPosition.y, 0.0f));
    EXPECT_EQ(r->offsetMin(), row.offsetMin);
    EXPECT_EQ(r->offsetMax(), row.offsetMax);

    // Back again: a fresh rectangle given only the offsets has the same layout.
    RectTransform* back = Rect(parent->gameObject(), "back", row.anchorMin, row.anchorMax, row.pivot, {}, {});
    // The two offsets fix both size and position. For "stretched", x gives sizeDelta 10 - 30 = -20
    // and a position of 30 + 0.5 * -20 = 20.
    back->SetOffsetMin(row.offsetMin);
    back->SetOffsetMax(row.offsetMax);
    EXPECT_EQ(back->anchoredPosition(), row.anchoredPosition);
    EXPECT_EQ(back->sizeDelta(), row.sizeDelta);
    EXPECT_EQ(back->rect(), row.rect);
    // And given only the local position, the anchored position follows.
    back->SetAnchoredPosition({});
    // The anchored position is cleared just before, so the check cannot pass on the value left by
    // the offsets. For "corner" the result is 195 - 200 = -5 in x. The depth of 3 must not disturb
    // x or y.
    back->SetLocalPosition(Vector3(row.localPosition.x, row.localPosition.y, 3.0f));
    EXPECT_EQ(back->anchoredPosition(), row.anchoredPosition);
  }

  // The parent growing moves and stretches what hangs on its edges.
  RectTransform* corner = parent->transform().Find("corner")->gameObject().GetComponent<RectTransform>();
  // The parent's upper right corner moves to (300, 150), so the corner piece, 5 pixels in, lands
  // at (295, 145). The stretched one keeps its margin: 600 - 20 = 580 and 300 - 20 = 280.
  parent->SetSizeDelta({600.0f, 300.0f});
  EXPECT_EQ(corner->localPosition(), Vector3(295.0f, 145.0f, 0.0f));
  RectTransform* stretched = parent->transform().Find("stretched")->gameObject().GetComponent<RectTransform>();
  EXPECT_EQ(stretched->rect().size(), Vector2(580.0f, 280.0f));
}

TEST_F(CanvasTest, TheCanvasCoversTheScreenInPixelsAtItsScale) {
  // At scale 2 one canvas unit covers two pixels, so the canvas measures 1280 / 2 = 640 by 720 / 2
  // = 360 units, while world corners stay in screen pixels.
  canvas->scaleFactor = 2.0f;
  RectTransform* full = Rect(Root(), "Full", {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  // No frame runs in this test, so the layout is refreshed by hand after the scale changes, and
  // again after the screen is resized.
  canvas->UpdateLayout();
  EXPECT_EQ(canvas->GetComponent<RectTransform>()->rect().size(), Vector2(640.0f, 360.0f));
  // Index 0 is the lower left corner and index 2 the upper right one.
  Vector3 corners[4];
  full->GetWorldCorners(corners);
  EXPECT_EQ(corners[0], Vector3(0.0f, 0.0f, 0.0f));
  EXPECT_EQ(corners[2], Vector3(1280.0f, 720.0f, 0.0f));
  Screen::SetSize(800, 600);
  canvas->UpdateLayout();
  full->GetWorldCorners(corners);
  EXPECT_EQ(corners[2], Vector3(800.0f, 600.0f, 0.0f));
}

TEST_F(CanvasTest, AScreenPointMapsIntoATurnedScaledRectAndBack) {
  RectTransform* rect = Rect(Root(), "Dial", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100.0f, -50.0f},
                             {200.0f, 100.0f});
  rect->SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, 30.0f));
  rect->SetLocalScale({2.0f, 0.5f, 1.0f});
  // Scale applies first and then the turn: (40, -20) becomes (80, -10), and 30 degrees take that
  // to about (74.3, 31.3) from the pivot. The way back has to undo both, in reverse order.
  const Vector3 world = rect->transform().TransformPoint({40.0f, -20.0f, 0.0f});
  // With no camera, the world point's x and y serve directly as the screen point.
  const Vector2 screen = RectTransformUtility::WorldToScreenPoint(nullptr, world);
  EXPECT_EQ(screen, Vector2(world.x, world.y));
  Vector2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, screen, nullptr, local));
  EXPECT_NEAR(local.x, 40.0f, 1e-3f);
  EXPECT_NEAR(local.y, -20.0f, 1e-3f);
  // The point (40, -20) lies within the local half extents of 100 x 50. The next one, (199, 24)
  // from the pivot, would fit the unturned box of 200 x 25 half extents, but turned back and
  // unscaled it comes to about (92, -157), far beyond the half height of 50.
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*rect, screen, nullptr));
  // The unturned corner of its box lies outside the turned rectangle.
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(
      *rect, RectTransformUtility::WorldToScreenPoint(nullptr, rect->position() + Vector3(199.0f, 24.0f, 0.0f)),
      nullptr));

  // Seen edge on, the rectangle's plane is never met: the conversion fails
  // and leaves the point alone.
  rect->SetLocalRotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
  // A value unlike the earlier result, so that any write by the failing call would show.
  local = Vector2(7.0f, 7.0f);
  EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, screen, nullptr, local));
  EXPECT_EQ(local, Vector2(7.0f, 7.0f));
}

TEST_F(CanvasTest, APressOverOverlappingRectsReachesOnlyTheTopmost) {
  const Vector2 centre(640.0f, 360.0f);
  // Both boxes share a centre and a parent, so sibling order decides: the one created later lies
  // on top.
  Image* below = Box(Root(), "Below", {}, {200.0f, 200.0f});
  Image* above = Box(Root(), "Above", {}, {100.0f, 100.0f});
  below->gameObject().AddComponent<Recorder>();
  above->gameObject().AddComponent<Recorder>();

  std::vector<RaycastResult> hits;
  PointerEventData probe;
  probe.position = centre;
  // Results come topmost first. The count is asserted before the entries are read, since indexing
  // a shorter vector would be undefined.
  events->RaycastAll(probe, hits);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].gameObject.get(), &above->gameObject());
  EXPECT_EQ(hits[1].gameObject.get(), &below->gameObject());

  events->PointerDown(7, centre);
  events->PointerUp(7, centre);
  EXPECT_EQ(g_events, (std::vector<std::string>{"Above.Down", "Above.Up", "Above.Click"}));

  // Outside the upper one only the lower one is hit.
  g_events.clear();
  // The point is (720, 360). Above reaches x 690 and Below reaches x 740, so just the lower box is
  // under it.
  events->PointerDown(7, centre + Vector2(80.0f, 0.0f));
  EXPECT_EQ(g_events, (std::vector<std::string>{"Below.Down"}));
  events->PointerUp(7, centre + Vector2(80.0f, 0.0f));

  // Through a group that blocks no pointers, and past a graphic that is no
  // target, the press falls to what lies below.
  g_events.clear();
  // The group stays on Above for the rest of the test, which is why the later presses on this
  // canvas land on Below.
  above->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false;
  events->PointerDown(8, centre);
  EXPECT_EQ(g_events, (std::vector<std::string>{"Below.Down"}));
  events->PointerUp(8, centre);
  g_events.clear();
  below->raycastTarget = false;
  // Above is let through by its group and Below is no target, so the press hits nothing and no
  // handler hears of it.
  events->PointerDown(9, centre);
  EXPECT_TRUE(g_events.empty());
  events->PointerUp(9, centre);

  // A canvas of a higher sorting order lies on top, whenever it was enabled.
  below->raycastTarget = true;
  auto* overlay = GameObject::Create("Overlay")->AddComponent<Canvas>();
  Image* cover = Box(overlay->gameObject(), "Cover", {}, {50.0f, 50.0f});
  cover->gameObject().AddComponent<Recorder>();
  // The overlay was created later, yet the older canvas wins once its order is raised to 5.
  // Setting the overlay to 6 then turns the result round, so creation order cannot explain both
  // outcomes.
  canvas->sortingOrder = 5;
  g_events.clear();
  events->PointerDown(10, centre);
  EXPECT_EQ(g_events, (std::vector<std::string>{"Below.Down"}));
  events->PointerUp(10, centre);
  overlay->sortingOrder = 6;
  g_events.clear();
  events->PointerDown(10, centre);
  EXPECT_EQ(g_events, (std::vector<std::string>{"Cover.Down"}));
}

TEST_F(CanvasTest, APressReachesTheNearestHandlerAboveAndDragsFollowPastTheThreshold) {
  Image* panel = Box(Root(), "Panel", {}, {300.0f, 300.0f});
  auto* recorder = panel->gameObject().AddComponent<Recorder>();
  // The icon covers the point pressed below and takes the hit, so the events reach the panel only
  // by climbing to the parent.
  Box(panel->gameObject(), "Icon", {}, {40.0f, 40.0f});  // no handler of its own
  const Vector2 centre(640.0f, 360.0f);

  events->PointerDown(1, centre);
  events->PointerMove(1, centre + Vector2(3.0f, 0.0f));  // inside the drag threshold
  // The first drag reports 10 - 3 = 7 and not 10: the delta counts from the previous move, even
  // though that move stayed under the threshold and sent no event.
  events->PointerMove(1, centre + Vector2(10.0f, 0.0f));
  EXPECT_EQ(recorder->lastDelta, Vector2(7.0f, 0.0f));
  // Once a drag has begun the threshold no longer applies, so a step of 4 pixels is reported at
  // once.
  events->PointerMove(1, centre + Vector2(10.0f, -4.0f));
  EXPECT_EQ(recorder->lastDelta, Vector2(0.0f, -4.0f));
  events->PointerUp(1, centre + Vector2(10.0f, -4.0f));
  // The drag stayed on the pressed object, so the release over it still
  // clicks (a drag handler that wants no click clears eligibleForClick).
  EXPECT_EQ(g_events, (std::vector<std::string>{"Panel.Down", "Panel.BeginDrag", "Panel.Drag", "Panel.Drag",
                                                "Panel.Up", "Panel.Click", "Panel.EndDrag"}));
  // A lifted pointer's record can still be looked up, with its press position, until another
  // pointer takes it over.
  const PointerEventData* pointer = events->FindPointer(1);
  ASSERT_NE(pointer, nullptr);
  EXPECT_FALSE(pointer->pressed);
  EXPECT_EQ(pointer->pressPosition, centre);

  // A disabled handler takes nothing; moves of a pointer that is up send nothing.
  g_events.clear();
  recorder->SetEnabled(false);
  events->PointerDown(2, centre);
  events->PointerMove(2, centre + Vector2(50.0f, 0.0f));
  events->PointerUp(2, centre);
  // Pointer 3 was never pressed, so its move sends nothing, but it does claim a record.
  events->PointerMove(3, centre);
  EXPECT_TRUE(g_events.empty());
  // Each new finger takes over a lifted one's record: the list stays short.
  EXPECT_EQ(events->FindPointer(1), nullptr);
  EXPECT_EQ(events->FindPointer(2), nullptr);
  EXPECT_NE(events->FindPointer(3), nullptr);
}

// A listener for the trigger's and the widgets' events.
struct CanvasListener : Behaviour {
  PLATFORM_TYPE(CanvasListener, Behaviour, "Tests.Listener", 0)
 public:
  CanvasListener() = default;
  CanvasListener(const CanvasListener&) = default;
  // Belongs to the listener, unlike g_events, so a fresh listener starts with an empty list.
  std::vector<std::string> heard;
  void Down(PointerEventData&) { heard.push_back("down"); }
  void Drag(PointerEventData&) { heard.push_back("drag"); }
  void Clicked() { heard.push_back("click"); }
  void Changed(int v) { heard.push_back("value " + std::to_string(v)); }
};

TEST_F(CanvasTest, TriggersButtonsAndDropdownsRaiseTheirEvents) {
  auto* listener = GameObject::Create("Listener")->AddComponent<CanvasListener>();
  Image* pad = Box(Root(), "Pad", {-200.0f, 0.0f}, {100.0f, 100.0f});
  auto* trigger = pad->gameObject().AddComponent<EventTrigger>();
  trigger->AddListener(EventTriggerType::PointerDown, listener, &CanvasListener::Down);
  trigger->AddListener(EventTriggerType::Drag, listener, &CanvasListener::Drag);
  EXPECT_EQ(trigger->triggers.size(), 2u);
  // The pad spans x 390 to 490, so the press hits it. The single move of 20 pixels passes the drag
  // threshold and yields one "drag". The release goes unheard, as no listener was added for it.
  events->PointerDown(1, {440.0f, 360.0f});
  events->PointerMove(1, {460.0f, 360.0f});
  events->PointerUp(1, {460.0f, 360.0f});

  Image* face = Box(Root(), "Button", {200.0f, 0.0f}, {100.0f, 100.0f});
  auto* button = face->gameObject().AddComponent<Button>();
  button->onClick.Subscribe(listener, &CanvasListener::Clicked);
  events->PointerDown(2, {840.0f, 360.0f});
  events->PointerUp(2, {840.0f, 360.0f});
  // The button is blocked in two ways in turn, by its own flag and then by a group on its object.
  // Three presses are made in all, and just the first gives a "click".
  button->interactable = false;
  events->PointerDown(2, {840.0f, 360.0f});
  events->PointerUp(2, {840.0f, 360.0f});
  button->interactable = true;
  face->gameObject().AddComponent<CanvasGroup>()->interactable = false;
  EXPECT_FALSE(button->IsInteractable());
  events->PointerDown(2, {840.0f, 360.0f});
  events->PointerUp(2, {840.0f, 360.0f});
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"down", "drag", "click"}));

  listener->heard.clear();
  Text* caption = Box(Root(), "Caption", {}, {100.0f, 20.0f})->gameObject().AddComponent<Text>();
  auto* dropdown = caption->gameObject().AddComponent<Dropdown>();
  dropdown->options = {{"Buttons", {}}, {"Tilt", {}}, {"Wheel", {}}};
  dropdown->captionText = caption;
  dropdown->onValueChanged.Subscribe(listener, &CanvasListener::Changed);
  // Changes the value and the caption without raising the event, so the list checked at the end
  // holds nothing from this call.
  dropdown->SetValueWithoutNotify(2);
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_EQ(caption->text, "Wheel");
  // The value is already 2, and 9 is brought down to 2 as well, so neither call is a change.
  // Setting 0 is the one that notifies.
  dropdown->SetValue(2);  // unchanged: no event
  dropdown->SetValue(9);  // clamped to the last option
  dropdown->SetValue(0);
  EXPECT_EQ(caption->text, "Buttons");
  EXPECT_EQ(listener->heard, (std::vector<std::string>{"value 0"}));
}

TEST_F(CanvasTest, TheCanvasDrawsEnabledImagesAndLabelsInHierarchyOrder) {
  // The draw commands refer to this texture by address, so it has to outlive the checks on them.
  Texture2D texture(4, 4);
  Image* back = Box(Root(), "Back", {}, {200.0f, 100.0f});
  back->color = Color(1.0f, 0.0f, 0.0f, 1.0f);
  Image* front = Box(Root(), "Front", {}, {100.0f, 50.0f});
  front->sprite = Sprite::Create(&texture);
  front->gameObject().AddComponent<CanvasGroup>()->alpha = 0.5f;
  Image* hidden = Box(Root(), "Hidden", {}, {10.0f, 10.0f});
  hidden->SetEnabled(false);
  Text* label = Box(Root(), "Label", {}, {200.0f, 40.0f})->gameObject().AddComponent<Text>();
  // Box has put an Image on the label's object too. Left enabled, it would add a draw of its own
  // and upset the count of three commands.
  label->gameObject().GetComponent<Image>()->SetEnabled(false);
  label->text = "GO";
  label->alignment = TextAnchor::MiddleCenter;

  rt().Frame();
  const ScreenDrawList& list = ScreenDrawList::current();
  // Back, Front and the label draw in that order, and Hidden leaves no command.
  ASSERT_EQ(list.commands().size(), 3u);
  EXPECT_EQ(list.commands()[0].texture, nullptr);
  EXPECT_EQ(list.commands()[1].texture, &texture);
  ASSERT_NE(Canvas::DefaultFont(), nullptr);
  EXPECT_EQ(list.commands()[2].texture, &Canvas::DefaultFont()->atlas());
  // Each glyph is a quad of two triangles, six vertices.
  EXPECT_EQ(list.commands()[2].vertexCount, 12);  // two glyphs
  const ScreenDrawList::Vertex& first = list.vertices()[0];
  // The first vertex is the lower left corner of Back: 640 - 100 = 540 and 360 - 50 = 310.
  EXPECT_EQ(first.x, 540.0f);
  EXPECT_EQ(first.y, 310.0f);
  EXPECT_EQ(first.r, 1.0f);
  // Back takes vertices 0 to 5, so index 6 is the first one of Front.
  EXPECT_EQ(list.vertices()[6].a, 0.5f);  // the group's alpha

  // A turned image draws turned.
  back->rectTransform()->SetLocalRotation(Quaternion::Euler(0.0f, 0.0f, 90.0f));
  rt().Frame();
  // A quarter turn takes the corner (-100, -50) to (50, -100), which is (690, 260) on screen. The
  // list is fetched again because a new frame has been drawn, and the tolerance allows for
  // rounding in the rotation.
  EXPECT_NEAR(ScreenDrawList::current().vertices()[0].x, 690.0f, 1e-3f);
  EXPECT_NEAR(ScreenDrawList::current().vertices()[0].y, 260.0f, 1e-3f);

  // A disabled canvas draws nothing.
  canvas->SetEnabled(false);
  rt().Frame();
  // The current list may still be that of an earlier frame, so either an empty list or an old
  // frame number counts as nothing drawn.
  EXPECT_TRUE(ScreenDrawList::current().isEmpty() || ScreenDrawList::current().frame() != Time::frameCount());
}

TEST_F(CanvasTest, ThePointerModuleFeedsTheMouseAndFingersAsPointers) {
  GameObject::Create("Input")->AddComponent<PointerInputModule>();
  Image* pad = Box(Root(), "Pad", {}, {100.0f, 100.0f});
  pad->gameObject().AddComponent<Recorder>();
  InputSystem& input = InputSystem::Current();
  Mouse& mouse = input.AddDevice<Mouse>();
  // Queued input is taken up when a frame runs, hence a frame after each step. Position and button
  // are queued together so that the press already lands on the pad.
  input.QueueValue(mouse.position(), Vector2(640.0f, 360.0f));
  input.Press(mouse.leftButton());
  rt().Frame();
  // A move of 20 pixels passes the threshold, so BeginDrag and Drag both come from this one frame.
  // The pointer stays on the pad, which keeps the click.
  input.QueueValue(mouse.position(), Vector2(660.0f, 360.0f));
  rt().Frame();
  input.Release(mouse.leftButton());
  rt().Frame();
  EXPECT_EQ(g_events,
            (std::vector<std::string>{"Pad.Down", "Pad.BeginDrag", "Pad.Drag", "Pad.Up", "Pad.Click", "Pad.EndDrag"}));
  EXPECT_NE(events->FindPointer(EventSystem::kMousePointerId), nullptr);

  // A finger is a pointer of its own, pressed and lifted with the touch.
  g_events.clear();
  Touchscreen& screen = input.AddDevice<Touchscreen>();
  // The touch lies inside the pad and lifts where it landed, so there is a click but no drag. The
  // mouse is idle and adds nothing.
  input.QueueTouch(screen, 4, true, Vector2(650.0f, 370.0f));
  rt().Frame();
  input.QueueTouch(screen, 4, false, Vector2(650.0f, 370.0f));
  rt().Frame();
  EXPECT_EQ(g_events, (std::vector<std::string>{"Pad.Down", "Pad.Up", "Pad.Click"}));
}

}  // namespace
