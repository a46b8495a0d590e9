#pragma once
// EventSystem: the canvas interface's input hub. It keeps the selected
// object (and so whether a text field has keyboard focus, which keeps typing
// from driving the car), answers interface ray queries at a screen point,
// and turns pointer presses, moves and releases into the pointer events of
// the topmost object under the pointer: enter and exit as a pointer comes
// over or leaves objects, down, up and click, begin drag, drag and end drag,
// and scroll; a left press selects the selectable it lands on (and clears a
// selection it does not land on), and every selection change sends deselect
// and select. Pointers are fed by a PointerInputModule from the mouse and
// touch devices, or injected by tests. The event system enabled last is
// current.

#include <vector>

#include "vexa/platform/math/vector2.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/ui/pointer_events.h"

namespace platform {

class GameObject;

class EventSystem : public Behaviour {
  PLATFORM_TYPE(EventSystem, Behaviour, "platform.EventSystem", -1000)

 public:
  // Pointer ids: each mouse button is a pointer of its own (the left one
  // also carries the hover of the mouse); fingers count from 0.
  static constexpr int kMouseLeftId = -1;
  static constexpr int kMouseRightId = -2;
  static constexpr int kMouseMiddleId = -3;
  static constexpr int kMousePointerId = kMouseLeftId;
  // The button a pointer id stands for: Right for -2, Middle for -3, else Left.
  static PointerEventData::InputButton ButtonOf(int pointerId);

  EventSystem() = default;
  EventSystem(const EventSystem& other) : Behaviour(other), pixelDragThreshold(other.pixelDragThreshold) {}

  float pixelDragThreshold = 5.0f;  // pixels a pressed pointer moves before a drag begins

  // The event system enabled last that is still enabled; nullptr when none.
  static EventSystem* current();

  GameObject* currentSelectedGameObject() const { return selected_.get(); }
  // Sends deselect to the object selected before and select to the new one
  // (nothing when it does not change). A change asked for from inside a
  // select or deselect handler is refused and logged.
  void SetSelectedGameObject(GameObject* selected);

  // True when the current event system has a selected object that carries a
  // text field with keyboard focus. Allocates nothing.
  static bool IsTypingInTextField();

  // Every pointer-target graphic of the enabled canvases under the pointer's
  // position, topmost first, into `results` (cleared first; it allocates
  // only when the list outgrows its capacity).
  void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results);

  // A pointer goes down, moves or goes up at a screen position (pixels from
  // the lower left, y up); the button is the id's (ButtonOf). The mouse's
  // left pointer sends enter and exit on every move, also while up; a finger
  // enters at its press and exits at its release. Other moves of a pointer
  // that is up only update its position.
  void PointerDown(int pointerId, Vector2 position);
  void PointerMove(int pointerId, Vector2 position);
  void PointerUp(int pointerId, Vector2 position);
  // A scroll of the pointer at its last position, to the nearest scroll
  // handler under it; the delta is the device's (the mouse: 120 a notch, y
  // positive away from the user).
  void Scroll(int pointerId, Vector2 delta);
  // The record of a pointer seen before; nullptr otherwise. A lifted
  // finger's record is kept until another finger's id takes it over.
  const PointerEventData* FindPointer(int pointerId) const;
  // True when the pointer rests on a pointer-target graphic of an enabled
  // canvas: the mouse at its last position, a finger only while it is down.
  bool IsPointerOverGameObject(int pointerId = kMousePointerId);

  // Hand a pointer event to the handlers of that very object (not its
  // parents), as a component passes its drag on to another control. The
  // record is the caller's; nothing of it is changed here.
  static void SendPointerDown(GameObject* target, PointerEventData& eventData);
  static void SendDrag(GameObject* target, PointerEventData& eventData);
  static void SendPointerUp(GameObject* target, PointerEventData& eventData);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  PointerEventData& Pointer(int pointerId);
  void Raycast(PointerEventData& eventData);
  // Sends exit to the objects the pointer left and enter to those it came
  // over, from the object up its parents.
  void Hover(PointerEventData& eventData, GameObject* target);

  Ref<GameObject> selected_;               // runtime state: a copy starts with no selection
  bool selecting_ = false;                 // runtime state: inside select or deselect handlers
  std::vector<PointerEventData> pointers_;  // runtime state
  std::vector<RaycastResult> hits_;         // run-time scratch of the pointer events
};

// The focus part of a text-entry field; the interface's text fields derive
// from it and set the flag while they take keystrokes. It is a selection
// target, so a press on the selected field keeps the selection.
class TextInputField : public Behaviour, public ISelectHandler {
  PLATFORM_TYPE(TextInputField, Behaviour, "platform.TextInputField", 0)

 public:
  TextInputField() = default;
  TextInputField(const TextInputField& other) : Behaviour(other) {}

  bool isFocused() const { return focused_; }
  void SetFocused(bool focused) { focused_ = focused; }
  void OnSelect(BaseEventData&) override {}

 protected:
  void OnDisable() override { focused_ = false; }

 private:
  bool focused_ = false;  // runtime state: a copy starts unfocused
};

// Feeds the current event system from the input devices once per frame: the
// mouse's left, right and middle buttons as pointers -1, -2 and -3 (the
// mouse's moves also with no button held, for enter and exit), its wheel as
// scroll, and each finger of the touchscreen as the pointer of its touch id.
// Mouse events made up from touches never reach the devices, so a finger is
// one pointer.
class PointerInputModule : public Behaviour {
  PLATFORM_TYPE(PointerInputModule, Behaviour, "platform.PointerInputModule", -900)

 public:
  PointerInputModule() = default;
  PointerInputModule(const PointerInputModule& other) : Behaviour(other) {}

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  struct Held {
    int pointerId;
    Vector2 position;
  };
  void Feed(EventSystem& events, int pointerId, bool down, Vector2 position);
  std::vector<Held> held_;  // runtime state: pointers this module pressed
  Vector2 mousePosition_;   // runtime state: where the mouse was last fed
  bool mouseSeen_ = false;  // runtime state
};

}  // namespace platform
