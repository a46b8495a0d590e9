#pragma once
// The interactive parts of a canvas, as data with their pointer handlers:
// the selectable base, buttons, toggles, an event trigger with callbacks per
// event kind, a text dropdown, and the two scrolling kinds (a scroll view and
// a scroll bar). Widgets that take input honour `interactable` and the canvas
// groups above them.

#include <deque>
#include <string>
#include <vector>

#include "platform/render/texture.h"
#include "platform/scene/component.h"
#include "platform/scene/event.h"
#include "platform/scene/ref.h"
#include "platform/ui/pointer_events.h"

namespace platform {

class Graphic;
class RectTransform;
class Text;

// The base of every control a pointer can press and the event system can
// select: buttons, toggles, sliders, scroll bars and dropdowns. It follows
// the pointer (inside, held down by the left button) and the selection; a
// left press on an interactable control selects it. `transition` and
// `targetGraphic` say how the control wants its state shown; the control
// itself draws no state, the feedback components of a canvas read them.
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
      : Behaviour(other), interactable(other.interactable), transition(other.transition), targetGraphic(other.targetGraphic) {}

  bool interactable = true;
  Transition transition = Transition::ColorTint;
  Ref<Graphic> targetGraphic;  // the graphic that shows its state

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
  void OnDisable() override;

 private:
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
  void OnEnable() override { ShowState(); }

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
// caption label. Opening the list is left to the page that uses it.
class Dropdown : public Selectable {
  PLATFORM_TYPE(Dropdown, Selectable, "platform.Dropdown", 0)

 public:
  struct OptionData {
    std::string text;
    Sprite image;
  };

  Dropdown() = default;
  Dropdown(const Dropdown&) = default;

  std::vector<OptionData> options;
  Ref<Text> captionText;
  Event<int> onValueChanged;  // raised by SetValue when the index changes

  int value() const { return value_; }
  // Clamped to the options (0 with none); raises onValueChanged when it changed.
  void SetValue(int index);
  // The same without raising the change event.
  void SetValueWithoutNotify(int index);
  // Writes the chosen option's text into the caption.
  void RefreshShownValue();

 private:
  int Clamp(int index) const;
  int value_ = 0;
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

// A scroll view: content moved inside a viewport.
class ScrollRect : public Behaviour {
  PLATFORM_TYPE(ScrollRect, Behaviour, "platform.ScrollRect", 0)

 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };

  ScrollRect() = default;
  ScrollRect(const ScrollRect&) = default;

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float scrollSensitivity = 1.0f;  // pixels per scroll unit
  Ref<Scrollbar> horizontalScrollbar;
  Ref<Scrollbar> verticalScrollbar;
  Vector2 normalizedPosition;  // 0..1 per axis: (0, 0) shows the lower left of the content
};

}  // namespace platform
