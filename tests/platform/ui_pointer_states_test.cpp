// Pointer enter and exit, the buttons of the mouse, selection, the
// selectable base, click eligibility after drags, pointer queries and events
// sent to a given object, and the layout and label kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/render/screen.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/ui.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;

// Drives a small interface on a fixed 1280 by 720 screen and compares the callbacks that reach its
// handlers with exact expected sequences. The handler components append "name.Kind" strings to
// this shared vector, so a comparison checks order as well as content. Tests feed the EventSystem
// directly with pointer ids and positions, or queue device input and run a frame so that the
// pointer module does it. The vector outlives a single test, so the fixture clears it on
// construction, and tests clear it again wherever earlier events would spoil the next comparison.
std::vector<std::string> g_log;

// Records enter, exit, down, up, click, select and deselect as "name.Kind".
class Watcher : public Behaviour,
                public IPointerEnterHandler,
                public IPointerExitHandler,
                public IPointerDownHandler,
                public IPointerUpHandler,
                public IPointerClickHandler,
                public IDragHandler,
                public IScrollHandler,
                public ISelectHandler,
                public IDeselectHandler {
  PLATFORM_TYPE(Watcher, Behaviour, "Tests.Watcher", 0)
 public:
  Watcher() = default;
  Watcher(const Watcher&) = default;
  // Copied on each press, so a test can tell which button arrived, which the log strings don't
  // show. It starts as Left, so only a check for Right or Middle proves that a press was
  // delivered.
  PointerEventData::InputButton lastButton = PointerEventData::InputButton::Left;
  Vector2 lastScroll;
  void OnPointerEnter(PointerEventData&) override { Log("Enter"); }
  void OnPointerExit(PointerEventData&) override { Log("Exit"); }
  void OnPointerDown(PointerEventData& e) override {
    lastButton = e.button;
    Log("Down");
  }
  void OnPointerUp(PointerEventData&) override { Log("Up"); }
  void OnPointerClick(PointerEventData&) override { Log("Click"); }
  void OnDrag(PointerEventData&) override { Log("Drag"); }
  void OnScroll(PointerEventData& e) override {
    lastScroll = e.scrollDelta;
    Log("Scroll");
  }
  void OnSelect(BaseEventData&) override { Log("Select"); }
  void OnDeselect(BaseEventData&) override { Log("Deselect"); }

 private:
  // Takes the name from the object the component sits on, so watched objects in one scene need
  // different names for their entries to be told apart.
  void Log(const char* kind) { g_log.push_back(gameObject().name() + "." + kind); }
};

// Records presses, releases and clicks only.
class Presser : public Behaviour, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
  PLATFORM_TYPE(Presser, Behaviour, "Tests.Presser", 0)
 public:
  Presser() = default;
  Presser(const Presser&) = default;
  // This class has no drag handler, unlike Watcher. A drag that starts on its object can therefore
  // be taken by a handler on a parent, which the drag test relies on.
  void OnPointerDown(PointerEventData&) override { g_log.push_back(gameObject().name() + ".Down"); }
  void OnPointerUp(PointerEventData&) override { g_log.push_back(gameObject().name() + ".Up"); }
  void OnPointerClick(PointerEventData&) override { g_log.push_back(gameObject().name() + ".Click"); }
};

// A drag handler that takes its drags and, when asked, keeps them from
// ending in a click.
class Dragger : public Behaviour, public IBeginDragHandler, public IDragHandler {
  PLATFORM_TYPE(Dragger, Behaviour, "Tests.Dragger", 0)
 public:
  Dragger() = default;
  Dragger(const Dragger&) = default;
  bool clearsClick = false;
  void OnBeginDrag(PointerEventData& e) override {
    // The event data comes by reference, so the cleared flag is still there when the later release
    // decides about the click.
    if (clearsClick) e.eligibleForClick = false;
  }
  void OnDrag(PointerEventData&) override {}
};

// Counts clicks and records toggle changes.
class PointerClickCounter : public Behaviour {
  PLATFORM_TYPE(PointerClickCounter, Behaviour, "Tests.Counter", 0)
 public:
  PointerClickCounter() = default;
  PointerClickCounter(const PointerClickCounter&) = default;
  // Points at a counter owned by the test. It must be set before the first click arrives, because
  // Clicked dereferences it without a null check.
  int* count = nullptr;
  void Clicked() { ++*count; }
};
class ToggleListener : public Behaviour {
  PLATFORM_TYPE(ToggleListener, Behaviour, "Tests.ToggleListener", 0)
 public:
  ToggleListener() = default;
  ToggleListener(const ToggleListener&) = default;
  // Borrowed from the test like the click counter: set it before the toggle can raise its event.
  // One entry is added per notification, so the length shows how often the event fired.
  std::vector<bool>* heard = nullptr;
  void Changed(bool on) { heard->push_back(on); }
};

// Gives each test an EventSystem and a root Canvas on a screen of known size. Positions in the
// tests are worked out from that size, so changing it means changing kCentre too.
class PointerStatesTest : public platform_test::RuntimeTest {
 protected:
  PointerStatesTest() {
    g_log.clear();
    Screen::SetSize(1280, 720);
    events = GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
  }
  // A centred image of that size at that offset from its parent's centre.
  Image* Box(GameObject& parent, const char* name, Vector2 position, Vector2 size) {
    GameObject* object = GameObject::Create(name, &parent.transform());
    // With anchors and pivot all at one half, the position is an offset between centres. For
    // example, offset (-100, 0) and size 100 by 100 directly under the screen centre covers x 490
    // to 590 and y 310 to 410.
    object->AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    return object->AddComponent<Image>();
  }
  GameObject& Root() { return canvas->gameObject(); }
  // Half of the 1280 by 720 set in the constructor. A box with no offset under the canvas has its
  // middle here.
  static constexpr Vector2 kCentre{640.0f, 360.0f};

  EventSystem* events;
  Canvas* canvas;
};

// Checks that a move reports only the difference between the old and new chains of objects under
// the pointer. Enters and exits both run from the innermost object outwards, and a parent shared
// by both chains hears nothing.
TEST_F(PointerStatesTest, TheMouseEntersAndExitsNestedObjectsAsItMovesWithNoButtonHeld) {
  Image* panel = Box(Root(), "Panel", {}, {400.0f, 200.0f});
  panel->gameObject().AddComponent<Watcher>();
  Image* button = Box(panel->gameObject(), "Button", {-100.0f, 0.0f}, {100.0f, 100.0f});
  button->gameObject().AddComponent<Watcher>();
  Box(button->gameObject(), "Icon", {}, {40.0f, 40.0f});  // no handler: its parents hear it
  Image* other = Box(panel->gameObject(), "Other", {100.0f, 0.0f}, {100.0f, 100.0f});
  other->gameObject().AddComponent<Watcher>();

  // The point is (540, 360), inside the icon's 520 to 560 span. The icon has no Watcher, so the
  // log begins with the button and goes on to the panel.
  events->PointerMove(EventSystem::kMouseLeftId, kCentre + Vector2(-100.0f, 0.0f));  // onto the icon
  EXPECT_EQ(g_log, (std::vector<std::string>{"Button.Enter", "Panel.Enter"}));
  g_log.clear();
  events->PointerMove(EventSystem::kMouseLeftId, kCentre + Vector2(-120.0f, 10.0f));  // still inside
  EXPECT_TRUE(g_log.empty());
  // Now (740, 360), inside Other's 690 to 790 span. The exit from the old branch comes before the
  // enter on the new one.
  events->PointerMove(EventSystem::kMouseLeftId, kCentre + Vector2(100.0f, 0.0f));  // the panel stays entered
  EXPECT_EQ(g_log, (std::vector<std::string>{"Button.Exit", "Other.Enter"}));
  g_log.clear();
  events->PointerMove(EventSystem::kMouseLeftId, {5.0f, 5.0f});  // off the interface
  EXPECT_EQ(g_log, (std::vector<std::string>{"Other.Exit", "Panel.Exit"}));
  EXPECT_FALSE(events->IsPointerOverGameObject(EventSystem::kMouseLeftId));

  // The pointer module follows the mouse with no button held.
  g_log.clear();
  GameObject::Create("Input")->AddComponent<PointerInputModule>();
  InputSystem& input = InputSystem::Current();
  Mouse& mouse = input.AddDevice<Mouse>();
  // The previous move left the pointer off the interface, so coming back must enter both objects
  // again. The queued value takes effect through the frame run below, with no direct call to
  // PointerMove.
  input.QueueValue(mouse.position(), kCentre + Vector2(100.0f, 0.0f));
  rt().Frame();
  EXPECT_EQ(g_log, (std::vector<std::string>{"Other.Enter", "Panel.Enter"}));
  EXPECT_TRUE(events->IsPointerOverGameObject(EventSystem::kMouseLeftId));
}

TEST_F(PointerStatesTest, AFingerEntersAtItsPressAndExitsAtItsRelease) {
  Image* pad = Box(Root(), "Pad", {}, {100.0f, 100.0f});
  pad->gameObject().AddComponent<Watcher>();
  events->PointerDown(0, kCentre);  // fingers count from 0
  EXPECT_TRUE(events->IsPointerOverGameObject(0));
  events->PointerUp(0, kCentre);
  // One press and release gives the full sequence: the enter comes before the down, and the exit
  // comes last, after the click.
  EXPECT_EQ(g_log, (std::vector<std::string>{"Pad.Enter", "Pad.Down", "Pad.Up", "Pad.Click", "Pad.Exit"}));
  // A lifted finger rests nowhere, though its record is kept.
  EXPECT_NE(events->FindPointer(0), nullptr);
  EXPECT_FALSE(events->IsPointerOverGameObject(0));
  // A group that lets pointers through leaves nothing under them.
  events->PointerDown(1, kCentre);
  // The group is added while finger 1 is still down, and no further pointer event follows. The
  // query must therefore respect the group as it is now, not just remember what the press hit.
  pad->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false;
  EXPECT_FALSE(events->IsPointerOverGameObject(1));
}

TEST_F(PointerStatesTest, EachMouseButtonIsAPointerAndOnlyTheLeftClicksAndSelects) {
  Image* face = Box(Root(), "Face", {}, {100.0f, 100.0f});
  auto* button = face->gameObject().AddComponent<Button>();
  auto* watcher = face->gameObject().AddComponent<Watcher>();
  int clicks = 0;
  auto* counter = GameObject::Create("Counter")->AddComponent<PointerClickCounter>();
  counter->count = &clicks;
  button->onClick.Subscribe(counter, &PointerClickCounter::Clicked);

  EXPECT_EQ(EventSystem::ButtonOf(EventSystem::kMouseRightId), PointerEventData::InputButton::Right);
  EXPECT_EQ(EventSystem::ButtonOf(EventSystem::kMouseMiddleId), PointerEventData::InputButton::Middle);
  // An id that is not one of the mouse's special ids, such as finger 3, counts as the left button,
  // so touches can click and select.
  EXPECT_EQ(EventSystem::ButtonOf(3), PointerEventData::InputButton::Left);

  // A right click reaches the handlers with its button but neither presses,
  // selects nor clicks the button.
  events->PointerDown(EventSystem::kMouseRightId, kCentre);
  EXPECT_EQ(watcher->lastButton, PointerEventData::InputButton::Right);
  EXPECT_FALSE(button->isPointerDown());
  events->PointerUp(EventSystem::kMouseRightId, kCentre);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(events->currentSelectedGameObject(), nullptr);

  // A left press selects it (select heard), the click fires.
  g_log.clear();
  events->PointerDown(EventSystem::kMouseLeftId, kCentre);
  EXPECT_TRUE(button->isPointerDown());
  EXPECT_TRUE(button->isPointerInside());
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Pressed);
  EXPECT_EQ(events->currentSelectedGameObject(), &face->gameObject());
  events->PointerUp(EventSystem::kMouseLeftId, kCentre);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Selected);
  // The right pointer already entered Face, yet Enter is logged again, because the left button is
  // a separate pointer with its own hover state. Selection happens before the down handler runs.
  EXPECT_EQ(g_log, (std::vector<std::string>{"Face.Enter", "Face.Select", "Face.Down", "Face.Up", "Face.Click"}));

  // A left press on nothing clears the selection; a right press does not.
  events->SetSelectedGameObject(&face->gameObject());
  // This also moves the right pointer off Face and logs an exit, which is why the log is cleared
  // before the left press is checked.
  events->PointerDown(EventSystem::kMouseRightId, {5.0f, 5.0f});
  events->PointerUp(EventSystem::kMouseRightId, {5.0f, 5.0f});
  EXPECT_EQ(events->currentSelectedGameObject(), &face->gameObject());
  g_log.clear();
  events->PointerDown(EventSystem::kMouseLeftId, {5.0f, 5.0f});
  EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
  // The left pointer was last over Face, so pressing at (5, 5) first exits it and then drops the
  // selection.
  EXPECT_EQ(g_log, (std::vector<std::string>{"Face.Exit", "Face.Deselect"}));
  events->PointerUp(EventSystem::kMouseLeftId, {5.0f, 5.0f});

  // A non-interactable button is not selected by a press.
  button->interactable = false;
  events->PointerDown(EventSystem::kMouseLeftId, kCentre);
  EXPECT_EQ(events->currentSelectedGameObject(), nullptr);
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Disabled);
  events->PointerUp(EventSystem::kMouseLeftId, kCentre);
  EXPECT_EQ(clicks, 1);

  // The pointer module feeds the right and middle buttons as pointers of their own.
  button->interactable = true;
  g_log.clear();
  GameObject::Create("Input")->AddComponent<PointerInputModule>();
  InputSystem& input = InputSystem::Current();
  Mouse& mouse = input.AddDevice<Mouse>();
  input.QueueValue(mouse.position(), kCentre);
  input.Press(mouse.rightButton());
  rt().Frame();
  // The last press the watcher heard was a left one, so Right here can only come from the press
  // fed in by the module.
  EXPECT_EQ(watcher->lastButton, PointerEventData::InputButton::Right);
  EXPECT_NE(events->FindPointer(EventSystem::kMouseRightId), nullptr);
  input.Release(mouse.rightButton());
  input.Press(mouse.middleButton());
  rt().Frame();
  EXPECT_EQ(watcher->lastButton, PointerEventData::InputButton::Middle);
  input.Release(mouse.middleButton());
  rt().Frame();
  // The right and middle presses and releases happened over an interactable button, and the count
  // is still the 1 from the earlier left click.
  EXPECT_EQ(clicks, 1);
}

TEST_F(PointerStatesTest, APressOnTheFocusedTextFieldKeepsTypingAPressElsewhereEndsIt) {
  Image* box = Box(Root(), "Name Field", {}, {300.0f, 40.0f});
  auto* field = box->gameObject().AddComponent<TextInputField>();
  events->SetSelectedGameObject(&box->gameObject());
  // Selection and typing focus are set separately. The first press lands on the field and must
  // leave the focus alone; the second lands on empty space and must end it.
  field->SetFocused(true);
  events->PointerDown(EventSystem::kMouseLeftId, kCentre);
  events->PointerUp(EventSystem::kMouseLeftId, kCentre);
  EXPECT_TRUE(EventSystem::IsTypingInTextField());
  events->PointerDown(EventSystem::kMouseLeftId, {5.0f, 5.0f});
  events->PointerUp(EventSystem::kMouseLeftId, {5.0f, 5.0f});
  EXPECT_FALSE(EventSystem::IsTypingInTextField());
}

TEST_F(PointerStatesTest, ADragOnThePressedObjectClicksUnlessItsHandlerClearsTheEligibility) {
  struct Case {
    const char* what;
    bool dragOnParent;  // the drag handler sits on the parent, not the button
    bool clearsClick;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"same object", false, false, {"Face.Down", "Face.Up", "Face.Click"}},
      {"same object, cleared", false, true, {"Face.Down", "Face.Up"}},
      // A drag taken by another object releases the press at once.
      {"parent drags", true, false, {"Face.Down", "Face.Up"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_log.clear();
    Image* panel = Box(Root(), "Panel", {}, {400.0f, 400.0f});
    Image* face = Box(panel->gameObject(), "Face", {}, {100.0f, 100.0f});
    // Uses Presser, since a Watcher would itself handle the drag on Face and the parent case would
    // never reach the panel.
    face->gameObject().AddComponent<Presser>();
    auto* dragger = (c.dragOnParent ? panel->gameObject() : face->gameObject()).AddComponent<Dragger>();
    dragger->clearsClick = c.clearsClick;
    events->PointerDown(2, kCentre);
    // Twenty units to the right is x 660, still inside Face's 590 to 690. The release is over the
    // pressed object in each case, so a missing click comes from the drag handling and not from
    // leaving the button.
    events->PointerMove(2, kCentre + Vector2(20.0f, 0.0f));
    events->PointerUp(2, kCentre + Vector2(20.0f, 0.0f));
    EXPECT_EQ(g_log, c.expected);
    // Takes Face away with its parent, so the next case's boxes don't share the same spot with
    // leftovers.
    DestroyImmediate(&panel->gameObject());
  }
}

TEST_F(PointerStatesTest, EventsSentToAnObjectReachOnlyItsOwnHandlers) {
  Image* track = Box(Root(), "Track", {}, {400.0f, 40.0f});
  track->gameObject().AddComponent<Watcher>();
  Image* knob = Box(track->gameObject(), "Knob", {}, {20.0f, 20.0f});
  knob->gameObject().AddComponent<Watcher>();
  PointerEventData data;
  data.pointerId = 0;
  data.position = kCentre;
  // The Send functions go straight to the given object without a hit test. Track has the same
  // handlers and is the knob's parent, yet it logs nothing, and no Enter appears.
  EventSystem::SendPointerDown(&knob->gameObject(), data);
  EventSystem::SendDrag(&knob->gameObject(), data);
  EventSystem::SendPointerUp(&knob->gameObject(), data);
  EventSystem::SendPointerDown(nullptr, data);  // nothing to send to
  EXPECT_EQ(g_log, (std::vector<std::string>{"Knob.Down", "Knob.Drag", "Knob.Up"}));

  // A slider handed a press jumps to the pointer.
  auto* slider = GameObject::Create("Slider", &Root().transform())->AddComponent<Slider>();
  slider->gameObject().AddComponent<RectTransform>()->SetLayout({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {},
                                                                {400.0f, 40.0f});
  // No frame runs between creating the slider and pressing it, so the layout is brought up to date
  // by hand before the pointer is measured against its rectangle.
  canvas->UpdateLayout();
  data.position = kCentre + Vector2(100.0f, 0.0f);
  EventSystem::SendPointerDown(&slider->gameObject(), data);
  // The slider spans x 440 to 840 and the pointer is at 740, so the value is (740 - 440) / 400 =
  // 0.75.
  EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);

  // Scrolls reach the nearest scroll handler under the pointer.
  g_log.clear();
  // At x 790 the pointer is on Track but well clear of the knob, which ends at 650. The move logs
  // hover events, so the log is cleared again before the scroll.
  events->PointerMove(EventSystem::kMouseLeftId, kCentre + Vector2(150.0f, 0.0f));
  g_log.clear();
  events->Scroll(EventSystem::kMouseLeftId, {0.0f, 120.0f});
  EXPECT_EQ(g_log, (std::vector<std::string>{"Track.Scroll"}));
  EXPECT_EQ(track->gameObject().GetComponent<Watcher>()->lastScroll, Vector2(0.0f, 120.0f));
}

TEST_F(PointerStatesTest, ButtonsTogglesSlidersAndDropdownsShareTheSelectableBase) {
  GameObject* page = GameObject::Create("Page", &Root().transform());
  auto* button = GameObject::Create("Button", &page->transform())->AddComponent<Button>();
  GameObject* hidden = GameObject::Create("Hidden", &page->transform());
  auto* toggle = GameObject::Create("Toggle", &hidden->transform())->AddComponent<Toggle>();
  hidden->SetActive(false);
  auto* slider = GameObject::Create("Slider", &page->transform())->AddComponent<Slider>();
  auto* dropdown = GameObject::Create("Dropdown", &page->transform())->AddComponent<Dropdown>();
  std::vector<Selectable*> found;
  Selectable::FindAllBelow(*page, found);
  // Results follow the hierarchy depth first: the toggle sits under Hidden, the second child, so
  // it comes before the slider and the dropdown.
  EXPECT_EQ(found, (std::vector<Selectable*>{button, toggle, slider, dropdown}));  // the inactive toggle too
  EXPECT_EQ(button->transition, Selectable::Transition::ColorTint);
  button->transition = Selectable::Transition::None;
  slider->transition = Selectable::Transition::SpriteSwap;
  dropdown->transition = Selectable::Transition::Animation;
  auto* face = button->gameObject().AddComponent<Image>();
  button->targetGraphic = face;
  EXPECT_EQ(button->targetGraphic.get(), face);

  // A toggle flips on a left click, shows its checkmark while on, and can
  // be set without raising its event.
  hidden->SetActive(true);
  auto* check = GameObject::Create("Check", &toggle->transform())->AddComponent<Image>();
  toggle->graphic = check;
  // Setting the state silently still updates the checkmark: only the event is skipped.
  toggle->SetIsOnWithoutNotify(false);
  EXPECT_FALSE(check->enabled());
  std::vector<bool> heard;
  auto* listener = GameObject::Create("Listener")->AddComponent<ToggleListener>();
  listener->heard = &heard;
  toggle->onValueChanged.Subscribe(listener, &ToggleListener::Changed);
  PointerEventData click;
  click.button = PointerEventData::InputButton::Right;
  // The handler is called directly, so the toggle itself must filter the button. The same event
  // data is then reused with Left to show that the button makes the difference.
  toggle->OnPointerClick(click);
  EXPECT_FALSE(toggle->isOn());
  click.button = PointerEventData::InputButton::Left;
  toggle->OnPointerClick(click);
  EXPECT_TRUE(toggle->isOn());
  EXPECT_TRUE(check->enabled());
  toggle->SetIsOnWithoutNotify(false);
  // Only the left click was heard. The silent reset to off added no second entry, which would have
  // been false.
  EXPECT_EQ(heard, (std::vector<bool>{true}));
  toggle->interactable = false;
  // A left click that would turn the toggle on is ignored while it is not interactable.
  toggle->OnPointerClick(click);
  EXPECT_FALSE(toggle->isOn());
}

TEST_F(PointerStatesTest, LayoutElementsAreDataAndTheTwoLabelKindsAreToldApart) {
  GameObject* label = GameObject::Create("Label");
  auto* layout = label->AddComponent<LayoutElement>();
  for (float size : {layout->minWidth, layout->minHeight, layout->preferredWidth, layout->preferredHeight,
                     layout->flexibleWidth, layout->flexibleHeight})
    EXPECT_EQ(size, -1.0f);
  EXPECT_FALSE(LayoutElement::IsSet(layout->preferredWidth));
  layout->preferredWidth = 120.0f;
  EXPECT_TRUE(LayoutElement::IsSet(layout->preferredWidth));

  label->AddComponent<Text>();
  GameObject* rich = GameObject::Create("Rich", &label->transform());
  auto* richText = rich->AddComponent<RichText>();
  EXPECT_EQ(label->GetComponent<RichText>(), nullptr);  // a legacy label is not rich
  // The search passes over the plain Text on the parent itself and finds the rich label on the
  // child.
  EXPECT_EQ(label->GetComponentInChildren<RichText>(), richText);
  EXPECT_EQ(rich->GetComponent<Text>(), richText);  // a rich label is a label
  // Rich labels start out not taking pointer hits, so one laid over a control doesn't catch its
  // presses unless this is turned on.
  EXPECT_FALSE(richText->raycastTarget);
}

}  // namespace
