#pragma once
// The interactive parts of a canvas, as data with their pointer handlers:
// the selectable base, buttons, toggles, an event trigger with callbacks per
// event kind, a text dropdown, and the two scrolling kinds (a scroll view and
// a scroll bar). Widgets that take input honour `interactable` and the canvas
// groups above them.

#include <deque>
#include <string>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/rect.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/event.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/ui/pointer_events.h"

namespace platform {

class Graphic;
class RectTransform;
class Text;

// The colours a control's target graphic is tinted with per state.
struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
  Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1.0f};
  Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
  Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5f};
  float colorMultiplier = 1.0f;  // 1..5: multiplies the state's colour
  float fadeDuration = 0.1f;     // seconds of unscaled time a change takes
};

// How the keyboard would move between controls; data while the host has no
// keyboard navigation.
struct Navigation {
  enum class Mode { None, Automatic };
  Mode mode = Mode::Automatic;
};

// The base of every control a pointer can press and the event system can
// select: buttons, toggles, sliders, scroll bars and dropdowns. It follows
// the pointer (inside, held down by the left button) and the selection; a
// left press on an interactable control selects it. With the ColorTint
// transition the target graphic draws in its own colour times its state's
// colour times the multiplier, fading over the fade duration on unscaled
// time (an enabled control shows its state at once); the graphic's `color`
// stays what was written. Other transitions leave the graphic alone.
class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
  PLATFORM_TYPE(Selectable, Behaviour, "platform.Selectable", 0)

 public:
  enum class Transition { None, ColorTint, SpriteSwap, Animation };
  enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

  Selectable() = default;
  Selectable(const Selectable& other)
      : Behaviour(other),
        interactable(other.interactable),
        transition(other.transition),
        targetGraphic(other.targetGraphic),
        colors(other.colors),
        navigation(other.navigation) {}

  bool interactable = true;
  Transition transition = Transition::ColorTint;
  Ref<Graphic> targetGraphic;  // the graphic that shows its state
  ColorBlock colors;
  Navigation navigation;

  // Interactable, active and enabled, and every canvas group above allows it.
  bool IsInteractable() const;
  // What the control shows now: Disabled when not interactable, else
  // Pressed (held while inside), Selected, Highlighted (inside), Normal.
  SelectionState currentSelectionState() const;
  bool isPointerInside() const { return pointerInside_; }
  bool isPointerDown() const { return pointerDown_; }
  bool hasSelection() const { return hasSelection_; }

  // Every selectable at or below the object, inactive ones included, in
  // hierarchy order, into `out` (cleared first; allocates only when the
  // list outgrows its capacity).
  static void FindAllBelow(const GameObject& root, std::vector<Selectable*>& out);

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;
  void OnSelect(BaseEventData& eventData) override;
  void OnDeselect(BaseEventData& eventData) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  Color StateColor(SelectionState state) const;
  // Moves the target graphic's tint toward the present state's colour; at
  // once when `instant`.
  void ShowTint(bool instant);

  Color tintFrom_ = Color::white();  // runtime state of the fade
  Color tintTo_ = Color::white();
  Color tintNow_ = Color::white();
  float fadeElapsed_ = 0.0f;
  bool tintShown_ = false;
  bool pointerInside_ = false;  // runtime state: a copy starts untouched
  bool pointerDown_ = false;
  bool hasSelection_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
  PLATFORM_TYPE(Button, Selectable, "platform.Button", 0)

 public:
  Button() = default;
  Button(const Button&) = default;

  Event<> onClick;  // raised by a left click while interactable; listeners are run-time state

  void OnPointerClick(PointerEventData& eventData) override;
};

// An on-off control: a left click while interactable flips `isOn`; the
// checkmark graphic is enabled exactly while it is on.
class Toggle : public Selectable, public IPointerClickHandler {
  PLATFORM_TYPE(Toggle, Selectable, "platform.Toggle", 0)

 public:
  Toggle() = default;
  Toggle(const Toggle& other) : Selectable(other), graphic(other.graphic), isOn_(other.isOn_) {}

  Ref<Graphic> graphic;        // the checkmark
  Event<bool> onValueChanged;  // raised by SetIsOn when the state changes

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  // The same without raising the change event.
  void SetIsOnWithoutNotify(bool on);

  void OnPointerClick(PointerEventData& eventData) override;

 protected:
  void OnEnable() override {
    Selectable::OnEnable();
    ShowState();
  }

 private:
  void ShowState();
  bool isOn_ = false;
};

enum class EventTriggerType { PointerDown, PointerUp, PointerClick, BeginDrag, Drag, EndDrag };

// Runs the callbacks of the entry whose kind matches each pointer event the
// object receives.
class EventTrigger : public Behaviour,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
  PLATFORM_TYPE(EventTrigger, Behaviour, "platform.EventTrigger", 0)

 public:
  struct Entry {
    EventTriggerType eventID = EventTriggerType::PointerDown;
    Event<PointerEventData&> callback;
  };

  EventTrigger() = default;
  EventTrigger(const EventTrigger&) = default;

  std::deque<Entry> triggers;  // a deque: adding an entry never moves the others (and their listeners)

  // The entry of that kind, made when there is none.
  Entry& EntryFor(EventTriggerType kind);
  template <class T>
  void AddListener(EventTriggerType kind, T* receiver, void (T::*method)(PointerEventData&)) {
    EntryFor(kind).callback.Subscribe(receiver, method);
  }

  void OnPointerDown(PointerEventData& eventData) override { Run(EventTriggerType::PointerDown, eventData); }
  void OnPointerUp(PointerEventData& eventData) override { Run(EventTriggerType::PointerUp, eventData); }
  void OnPointerClick(PointerEventData& eventData) override { Run(EventTriggerType::PointerClick, eventData); }
  void OnBeginDrag(PointerEventData& eventData) override { Run(EventTriggerType::BeginDrag, eventData); }
  void OnDrag(PointerEventData& eventData) override { Run(EventTriggerType::Drag, eventData); }
  void OnEndDrag(PointerEventData& eventData) override { Run(EventTriggerType::EndDrag, eventData); }

 private:
  void Run(EventTriggerType kind, PointerEventData& eventData) const;
};

// A text dropdown: a list of options and the chosen index, shown in its
// caption label. A click on it, while interactable, opens its list: a copy
// of its template (a rectangle child kept inactive that holds one item with
// a toggle and a label), named "Dropdown List", a child of the dropdown,
// with one item per option in order, the chosen one's toggle on. The list
// has the template's place and size, draws and takes pointers above the
// rest of its canvas and outside the masks around the dropdown, and scrolls
// in the template's own scroll view when its items do not fit. A click on
// an item chooses it and closes the list; a click elsewhere closes it with
// no change; disabling the dropdown closes it.
class Dropdown : public Selectable, public IPointerClickHandler {
  PLATFORM_TYPE(Dropdown, Selectable, "platform.Dropdown", 0)

 public:
  struct OptionData {
    std::string text;
    Sprite image;
  };

  Dropdown() = default;
  Dropdown(const Dropdown& other)
      : Selectable(other),
        options(other.options),
        captionText(other.captionText),
        dropdownTemplate(other.dropdownTemplate),
        itemText(other.itemText),
        value_(other.value_) {}

  std::vector<OptionData> options;
  Ref<Text> captionText;
  Ref<RectTransform> dropdownTemplate;  // the list's template, kept inactive
  Ref<Text> itemText;                   // the item's label inside the template
  Event<int> onValueChanged;  // raised by SetValue when the index changes

  int value() const { return value_; }
  // Clamped to the options (0 with none); raises onValueChanged when it changed.
  void SetValue(int index);
  // The same without raising the change event.
  void SetValueWithoutNotify(int index);
  // Writes the chosen option's text into the caption.
  void RefreshShownValue();

  void Show();
  void Hide();
  bool IsExpanded() const { return list_.get() != nullptr; }
  // The open list's object (nullptr while closed).
  GameObject* list() const { return list_.get(); }
  // An item of the open list was clicked.
  void OnSelectItem(int index);

  void OnPointerClick(PointerEventData& eventData) override;

 protected:
  void OnDisable() override;

 private:
  int Clamp(int index) const;
  int value_ = 0;
  Ref<GameObject> list_;     // runtime state: the open list
  Ref<GameObject> blocker_;  // runtime state: takes the clicks outside the open list
  bool warned_ = false;      // runtime state
};

// One item of a dropdown's open list: a click on it chooses its option.
class DropdownItem : public Behaviour, public IPointerClickHandler {
  PLATFORM_TYPE(DropdownItem, Behaviour, "platform.DropdownItem", 0)

 public:
  DropdownItem() = default;
  DropdownItem(const DropdownItem&) = default;
  Ref<Dropdown> dropdown;
  int index = 0;
  void OnPointerClick(PointerEventData& eventData) override;
};

// A scroll bar: a handle of `size` along its track at `value`.
class Scrollbar : public Selectable {
  PLATFORM_TYPE(Scrollbar, Selectable, "platform.Scrollbar", 0)

 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  Scrollbar() = default;
  Scrollbar(const Scrollbar&) = default;

  Ref<RectTransform> handleRect;
  Direction direction = Direction::LeftToRight;
  float size = 0.2f;       // 0..1 of the track the handle covers
  int numberOfSteps = 0;   // 0: continuous
  Event<float> onValueChanged;

  float value() const { return value_; }
  void SetValue(float v);  // clamped to 0..1
  void SetValueWithoutNotify(float v);

 private:
  float value_ = 0.0f;
};

// A scroll view: content moved inside a viewport (its own rectangle when
// none is set) on the axes its switches allow. A scroll moves it by
// `scrollSensitivity` per scroll unit (a wheel notch, 120 of the event's
// delta; a notch toward the user shows what lies further down). A left drag
// begun over the view or anything in it moves the content with the pointer
// (the press clicks nothing then); released, the content keeps its speed,
// slowing on unscaled time, until an end or StopMovement. Clamped (and
// Elastic, which behaves the same) stops the content's edges at the
// viewport's; content smaller than its viewport stays at its start (top,
// left); Unrestricted has no limit. It runs on real time, so it also works
// at time scale 0.
class ScrollRect : public Behaviour,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  PLATFORM_TYPE(ScrollRect, Behaviour, "platform.ScrollRect", 0)

 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };

  ScrollRect() = default;
  ScrollRect(const ScrollRect& other)
      : Behaviour(other),
        content(other.content),
        viewport(other.viewport),
        horizontal(other.horizontal),
        vertical(other.vertical),
        movementType(other.movementType),
        scrollSensitivity(other.scrollSensitivity),
        inertia(other.inertia),
        decelerationRate(other.decelerationRate),
        horizontalScrollbar(other.horizontalScrollbar),
        verticalScrollbar(other.verticalScrollbar) {}

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float scrollSensitivity = 1.0f;  // pixels per scroll unit
  bool inertia = true;             // the content keeps moving after a drag
  float decelerationRate = 0.135f;  // 0..1: the share of its speed the content keeps per second
  Ref<Scrollbar> horizontalScrollbar;
  Ref<Scrollbar> verticalScrollbar;

  // Where the content is, 0..1 per axis: horizontal 0 shows the left edge,
  // vertical 1 the top. Written, it moves the content there.
  Vector2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
  void SetNormalizedPosition(Vector2 position);
  float horizontalNormalizedPosition() const;
  float verticalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float value);
  void SetVerticalNormalizedPosition(float value);
  Vector2 velocity() const { return velocity_; }  // pixels per second of the content
  void StopMovement() { velocity_ = Vector2::zero(); }

  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void OnScroll(PointerEventData& eventData) override;

 protected:
  void LateUpdate() override;
  void OnDisable() override;

 private:
  RectTransform* ViewRect() const;
  // The content's and the viewport's rectangles in the viewport's space.
  bool Bounds(Rect& contentBounds, Rect& viewBounds) const;
  // How far the content must move (viewport space) to respect its limits
  // after moving by `delta`.
  Vector2 ClampOffset(Vector2 delta) const;
  // Moves the content by a viewport-space delta on the allowed axes.
  void MoveContent(Vector2 delta);
  float NormalizedPosition(int axis) const;
  void SetNormalized(int axis, float value);

  Vector2 velocity_;           // runtime state
  bool dragging_ = false;      // runtime state
  Vector2 pointerStart_;       // runtime state: the drag's start, viewport space
  Vector2 contentStart_;       // runtime state: the content's position then, viewport space
  Vector2 previousPosition_;   // runtime state: the content's position a frame ago
  bool hasPrevious_ = false;   // runtime state
};

}  // namespace platform
