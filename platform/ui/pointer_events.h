#pragma once
// Pointer events of the canvas interface: the record one pointer (the mouse
// or one finger) carries through its press, drags and release, what an
// interface ray query hits, and the handler kinds a component implements to
// receive them. The event system delivers each event to the handler
// components of the topmost object under the pointer (or of its nearest
// parent that has a handler of that kind). Enter and exit go to every
// object the pointer came over or left, up the parents; select and deselect
// go to the object the event system's selection moves to or from.

#include <vector>

#include "vexa/platform/math/vector2.h"
#include "vexa/platform/scene/ref.h"

namespace platform {

class Camera;
class GameObject;
class Graphic;

// One hit of an interface ray query. Queries list hits topmost first.
struct RaycastResult {
  Ref<GameObject> gameObject;  // the object of the hit graphic
  Ref<Graphic> graphic;
  int sortingOrder = 0;        // of the graphic's canvas
  int depth = 0;               // draw order inside the canvas: later draws on top
  Vector2 screenPosition;      // pixels from the lower left, y up
  bool isValid() const { return gameObject.get() != nullptr; }
};

class EventSystem;

// The record of a selection change.
class BaseEventData {
 public:
  EventSystem* eventSystem = nullptr;  // the event system that raised it
};

class PointerEventData : public BaseEventData {
 public:
  // The mouse button a mouse pointer stands for; fingers are Left.
  enum class InputButton { Left, Right, Middle };

  // The mouse's buttons are -1 (left), -2 (right) and -3 (middle); fingers
  // carry their touch id, counted from 0. So a negative id is always the mouse.
  int pointerId = 0;
  InputButton button = InputButton::Left;
  Vector2 position;           // pixels from the lower left of the screen, y up
  Vector2 delta;              // movement since the last event of this pointer, pixels
  Vector2 pressPosition;      // where the press started
  Ref<Camera> pressEventCamera;  // the camera of the pressed canvas; absent for overlay canvases
  RaycastResult pointerCurrentRaycast;  // topmost hit at the last event
  RaycastResult pointerPressRaycast;    // topmost hit at the press
  Ref<GameObject> pointerPress;  // the object whose down handler took the press
  Ref<GameObject> pointerClick;  // the object whose click handler may take the release
  Ref<GameObject> pointerDrag;   // the object whose drag handlers follow the pointer
  Ref<GameObject> pointerEnter;  // the topmost object the pointer is over (it was sent enter)
  std::vector<Ref<GameObject>> hovered;  // every object it was sent enter for: pointerEnter and its parents
  Vector2 scrollDelta;           // of the last scroll event: y positive away from the user
  // Set at a press; the release clicks only while it holds. A drag moving
  // to another object than the press clears it; a drag handler on the
  // pressed object itself clears it when its drag must not end in a click.
  bool eligibleForClick = false;
  bool pressed = false;   // the pointer is down
  bool dragging = false;  // a drag began and has not ended
};

// Handler kinds; a component implements those it wants.
class IPointerDownHandler {
 public:
  virtual void OnPointerDown(PointerEventData& eventData) = 0;
 protected:
  ~IPointerDownHandler() = default;
};
class IPointerUpHandler {
 public:
  virtual void OnPointerUp(PointerEventData& eventData) = 0;
 protected:
  ~IPointerUpHandler() = default;
};
class IPointerClickHandler {
 public:
  virtual void OnPointerClick(PointerEventData& eventData) = 0;
 protected:
  ~IPointerClickHandler() = default;
};
class IBeginDragHandler {
 public:
  virtual void OnBeginDrag(PointerEventData& eventData) = 0;
 protected:
  ~IBeginDragHandler() = default;
};
class IDragHandler {
 public:
  virtual void OnDrag(PointerEventData& eventData) = 0;
 protected:
  ~IDragHandler() = default;
};
class IEndDragHandler {
 public:
  virtual void OnEndDrag(PointerEventData& eventData) = 0;
 protected:
  ~IEndDragHandler() = default;
};

class IPointerEnterHandler {
 public:
  virtual void OnPointerEnter(PointerEventData& eventData) = 0;
 protected:
  ~IPointerEnterHandler() = default;
};
class IPointerExitHandler {
 public:
  virtual void OnPointerExit(PointerEventData& eventData) = 0;
 protected:
  ~IPointerExitHandler() = default;
};
class IScrollHandler {
 public:
  virtual void OnScroll(PointerEventData& eventData) = 0;
 protected:
  ~IScrollHandler() = default;
};
class ISelectHandler {
 public:
  virtual void OnSelect(BaseEventData& eventData) = 0;
 protected:
  ~ISelectHandler() = default;
};
class IDeselectHandler {
 public:
  virtual void OnDeselect(BaseEventData& eventData) = 0;
 protected:
  ~IDeselectHandler() = default;
};

}  // namespace platform
