#pragma once
// Pointer events of the canvas interface: the record one pointer (the mouse
// or one finger) carries through its press, drags and release, what an
// interface ray query hits, and the handler kinds a component implements to
// receive them. The event system delivers each event to the handler
// components of the topmost object under the pointer (or of its nearest
// parent that has a handler of that kind).

#include "platform/math/vector2.h"
#include "platform/scene/ref.h"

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

class PointerEventData {
 public:
  int pointerId = 0;          // the mouse is -1; fingers carry their touch id
  Vector2 position;           // pixels from the lower left of the screen, y up
  Vector2 delta;              // movement since the last event of this pointer, pixels
  Vector2 pressPosition;      // where the press started
  Ref<Camera> pressEventCamera;  // the camera of the pressed canvas; absent for overlay canvases
  RaycastResult pointerCurrentRaycast;  // topmost hit at the last event
  RaycastResult pointerPressRaycast;    // topmost hit at the press
  Ref<GameObject> pointerPress;  // the object whose down handler took the press
  Ref<GameObject> pointerClick;  // the object whose click handler may take the release
  Ref<GameObject> pointerDrag;   // the object whose drag handlers follow the pointer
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

}  // namespace platform
