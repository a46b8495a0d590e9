#include "vexa/platform/ui/event_system.h"

#include <algorithm>
#include <array>
#include <vector>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_control.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/rect_transform.h"

namespace platform {

namespace {

// The enabled event systems in the order they were enabled. Process-wide and
// cleared by the static resets, so nothing outlives a runtime.
std::vector<Ref<EventSystem>>& Enabled() {
  static std::vector<Ref<EventSystem>> list;
  return list;
}

void ResetEventSystems() { Enabled().clear(); }

// A component takes events while it is not a behaviour, or is active and enabled.
bool Takes(const Component& component) {
  const auto* behaviour = dynamic_cast<const Behaviour*>(&component);
  return behaviour == nullptr || behaviour->isActiveAndEnabled();
}

// The object at or above `start` with a handler of kind H that takes events.
template <class H>
GameObject* HandlerObject(GameObject* start) {
  for (GameObject* g = start; g != nullptr; g = g->parent()) {
    if (!g->activeInHierarchy()) continue;
    for (std::size_t i = 0; i < g->componentCount(); ++i) {
      Component* c = g->GetComponentAtIndex(i);
      if (dynamic_cast<H*>(c) != nullptr && Takes(*c)) return g;
    }
  }
  return nullptr;
}

// Calls every handler of kind H on the object. A handler may add or remove
// components; the loop reads the list afresh each time.
template <class H, class Call>
void Execute(GameObject* target, Call call) {
  if (target == nullptr) return;
  for (std::size_t i = 0; i < target->componentCount(); ++i) {
    Component* c = target->GetComponentAtIndex(i);
    if (H* handler = dynamic_cast<H*>(c); handler != nullptr && Takes(*c)) call(*handler);
  }
}

}  // namespace

EventSystem* EventSystem::current() {
  auto& list = Enabled();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (EventSystem* e = it->get()) return e;
  return nullptr;
}

void EventSystem::OnEnable() {
  StaticResets::Register(&ResetEventSystems);
  auto& list = Enabled();
  std::erase_if(list, [this](const Ref<EventSystem>& r) { return r.get() == nullptr || r.get() == this; });
  list.emplace_back(this);
}

void EventSystem::OnDisable() {
  std::erase_if(Enabled(), [this](const Ref<EventSystem>& r) { return r.get() == nullptr || r.get() == this; });
}

bool EventSystem::IsTypingInTextField() {
  const EventSystem* system = current();
  if (system == nullptr) return false;
  const GameObject* selected = system->currentSelectedGameObject();
  if (selected == nullptr) return false;
  const TextInputField* field = selected->GetComponent<TextInputField>();
  return field != nullptr && field->isFocused();
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
  results.clear();
  const std::vector<Canvas*>& canvases = Canvas::EnabledCanvases();
  for (auto canvas = canvases.rbegin(); canvas != canvases.rend(); ++canvas) {
    if ((*canvas)->isWorldSpace()) continue;  // labels in the 3D view take no pointers
    (*canvas)->UpdateLayout();
    const std::vector<Graphic*>& graphics = (*canvas)->graphics();
    for (std::size_t i = graphics.size(); i-- > 0;) {
      const Graphic* graphic = graphics[i];
      if (!graphic->raycastTarget || !(*canvas)->graphicClips()[i].Contains(eventData.position)) continue;
      const RectTransform* rect = graphic->rectTransform();
      if (rect == nullptr || !CanvasGroup::BlocksRaycastsOf(graphic->gameObject())) continue;
      if (!RectTransformUtility::RectangleContainsScreenPoint(*rect, eventData.position, nullptr)) continue;
      RaycastResult hit;
      hit.gameObject = &graphic->gameObject();
      hit.graphic = const_cast<Graphic*>(graphic);
      hit.sortingOrder = (*canvas)->sortingOrder;
      hit.depth = static_cast<int>(i);
      hit.screenPosition = eventData.position;
      results.push_back(hit);
    }
  }
}

PointerEventData::InputButton EventSystem::ButtonOf(int pointerId) {
  if (pointerId == kMouseRightId) return PointerEventData::InputButton::Right;
  if (pointerId == kMouseMiddleId) return PointerEventData::InputButton::Middle;
  return PointerEventData::InputButton::Left;
}

namespace {

bool IsMouse(int pointerId) { return pointerId < 0; }
// The pointers that carry a hover: the mouse's left one and every finger.
bool Hovers(int pointerId) { return pointerId == EventSystem::kMouseLeftId || pointerId >= 0; }

bool IsSelfOrParent(const GameObject* candidate, const GameObject* object) {
  for (const GameObject* g = object; g != nullptr; g = g->parent())
    if (g == candidate) return true;
  return false;
}

}  // namespace

void EventSystem::SetSelectedGameObject(GameObject* selected) {
  if (selecting_) {
    Debug::LogWarning("EventSystem: the selection was changed from inside a select or deselect handler; ignored.");
    return;
  }
  if (selected == selected_.get()) return;
  selecting_ = true;
  BaseEventData data;
  data.eventSystem = this;
  Execute<IDeselectHandler>(selected_.get(), [&data](IDeselectHandler& h) { h.OnDeselect(data); });
  selected_ = selected;
  Execute<ISelectHandler>(selected_.get(), [&data](ISelectHandler& h) { h.OnSelect(data); });
  selecting_ = false;
}

PointerEventData& EventSystem::Pointer(int pointerId) {
  for (PointerEventData& p : pointers_)
    if (p.pointerId == pointerId) return p;
  // Fingers get a new id per touch: the record of a lifted finger is reused,
  // so the list stays as long as the most pointers down at once.
  for (PointerEventData& p : pointers_)
    if (!p.pressed && !IsMouse(p.pointerId)) {
      std::vector<Ref<GameObject>> hovered = std::move(p.hovered);  // keeps its capacity
      hovered.clear();
      p = PointerEventData{};
      p.hovered = std::move(hovered);
      p.pointerId = pointerId;
      p.button = ButtonOf(pointerId);
      p.eventSystem = this;
      return p;
    }
  PointerEventData& p = pointers_.emplace_back();
  p.pointerId = pointerId;
  p.button = ButtonOf(pointerId);
  p.eventSystem = this;
  return p;
}

const PointerEventData* EventSystem::FindPointer(int pointerId) const {
  for (const PointerEventData& p : pointers_)
    if (p.pointerId == pointerId) return &p;
  return nullptr;
}

void EventSystem::Raycast(PointerEventData& eventData) {
  RaycastAll(eventData, hits_);
  eventData.pointerCurrentRaycast = hits_.empty() ? RaycastResult{} : hits_.front();
}

void EventSystem::Hover(PointerEventData& p, GameObject* target) {
  if (target == p.pointerEnter.get() && target != nullptr) return;
  // Exits first, from the deepest object up: every entered object that is
  // not the new target or one of its parents. Handlers may change the
  // hierarchy, so the list is walked by index and re-read.
  for (std::size_t i = 0; i < p.hovered.size(); ++i) {
    GameObject* g = p.hovered[i].get();
    if (g == nullptr || IsSelfOrParent(g, target)) continue;
    Execute<IPointerExitHandler>(g, [&p](IPointerExitHandler& h) { h.OnPointerExit(p); });
  }
  // Then enters, from the target up, for the objects not entered before.
  const std::size_t before = p.hovered.size();
  for (GameObject* g = target; g != nullptr; g = g->parent()) {
    bool known = false;
    for (std::size_t i = 0; i < before && !known; ++i) known = p.hovered[i].get() == g;
    if (!known) Execute<IPointerEnterHandler>(g, [&p](IPointerEnterHandler& h) { h.OnPointerEnter(p); });
  }
  p.pointerEnter = target;
  p.hovered.clear();
  for (GameObject* g = target; g != nullptr; g = g->parent()) p.hovered.emplace_back(g);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) {
  const PointerEventData* p = FindPointer(pointerId);
  if (p == nullptr) return false;
  if (!IsMouse(pointerId) && !p->pressed) return false;  // a lifted finger rests nowhere
  RaycastAll(*p, hits_);
  return !hits_.empty();
}

void EventSystem::SendPointerDown(GameObject* target, PointerEventData& eventData) {
  Execute<IPointerDownHandler>(target, [&eventData](IPointerDownHandler& h) { h.OnPointerDown(eventData); });
}

void EventSystem::SendDrag(GameObject* target, PointerEventData& eventData) {
  Execute<IDragHandler>(target, [&eventData](IDragHandler& h) { h.OnDrag(eventData); });
}

void EventSystem::SendPointerUp(GameObject* target, PointerEventData& eventData) {
  Execute<IPointerUpHandler>(target, [&eventData](IPointerUpHandler& h) { h.OnPointerUp(eventData); });
}

void EventSystem::PointerDown(int pointerId, Vector2 position) {
  PointerEventData& p = Pointer(pointerId);
  if (p.pressed) PointerUp(pointerId, p.position);  // a lost release ends the old press first
  p.delta = Vector2::zero();
  p.position = position;
  p.pressPosition = position;
  p.pressEventCamera = nullptr;  // overlay canvases have no camera
  Raycast(p);
  GameObject* hit = p.pointerCurrentRaycast.gameObject.get();
  if (Hovers(pointerId)) Hover(p, hit);
  p.pointerPressRaycast = p.pointerCurrentRaycast;
  p.pressed = true;
  p.dragging = false;
  p.eligibleForClick = true;
  // A left press away from the selection clears it; a selectable pressed
  // selects itself in its down handler.
  if (p.button == PointerEventData::InputButton::Left && HandlerObject<ISelectHandler>(hit) != selected_.get())
    SetSelectedGameObject(nullptr);
  GameObject* press = HandlerObject<IPointerDownHandler>(hit);
  p.pointerPress = press;
  p.pointerClick = HandlerObject<IPointerClickHandler>(hit);
  p.pointerDrag = HandlerObject<IDragHandler>(hit);
  Execute<IPointerDownHandler>(press, [&p](IPointerDownHandler& h) { h.OnPointerDown(p); });
}

void EventSystem::PointerMove(int pointerId, Vector2 position) {
  PointerEventData& p = Pointer(pointerId);
  p.delta = position - p.position;
  p.position = position;
  if (pointerId == kMouseLeftId) {
    Raycast(p);
    Hover(p, p.pointerCurrentRaycast.gameObject.get());
  }
  if (!p.pressed) return;
  if (pointerId != kMouseLeftId) {
    Raycast(p);
    if (Hovers(pointerId)) Hover(p, p.pointerCurrentRaycast.gameObject.get());
  }
  GameObject* drag = p.pointerDrag.get();
  if (drag == nullptr) return;
  if (!p.dragging && (position - p.pressPosition).sqrMagnitude() >= pixelDragThreshold * pixelDragThreshold) {
    p.dragging = true;
    // A drag taken by another object than the press ends the press: it is
    // released at once and can no longer click.
    if (p.pointerPress.get() != drag) {
      Execute<IPointerUpHandler>(p.pointerPress.get(), [&p](IPointerUpHandler& h) { h.OnPointerUp(p); });
      p.eligibleForClick = false;
      p.pointerPress = nullptr;
    }
    Execute<IBeginDragHandler>(drag, [&p](IBeginDragHandler& h) { h.OnBeginDrag(p); });
  }
  if (p.dragging && p.delta != Vector2::zero())
    Execute<IDragHandler>(drag, [&p](IDragHandler& h) { h.OnDrag(p); });
}

void EventSystem::PointerUp(int pointerId, Vector2 position) {
  PointerEventData& p = Pointer(pointerId);
  if (!p.pressed) return;
  p.delta = position - p.position;
  p.position = position;
  Raycast(p);
  p.pressed = false;
  Execute<IPointerUpHandler>(p.pointerPress.get(), [&p](IPointerUpHandler& h) { h.OnPointerUp(p); });
  GameObject* click = p.pointerClick.get();
  if (p.eligibleForClick && click != nullptr &&
      click == HandlerObject<IPointerClickHandler>(p.pointerCurrentRaycast.gameObject.get()))
    Execute<IPointerClickHandler>(click, [&p](IPointerClickHandler& h) { h.OnPointerClick(p); });
  if (p.dragging) Execute<IEndDragHandler>(p.pointerDrag.get(), [&p](IEndDragHandler& h) { h.OnEndDrag(p); });
  p.dragging = false;
  p.eligibleForClick = false;
  p.pointerPress = nullptr;
  p.pointerClick = nullptr;
  p.pointerDrag = nullptr;
  // A lifted finger is over nothing any more; the mouse stays where it is.
  if (pointerId >= 0) Hover(p, nullptr);
  else if (pointerId == kMouseLeftId) Hover(p, p.pointerCurrentRaycast.gameObject.get());
}

void EventSystem::Scroll(int pointerId, Vector2 delta) {
  PointerEventData& p = Pointer(pointerId);
  p.scrollDelta = delta;
  Raycast(p);
  GameObject* target = HandlerObject<IScrollHandler>(p.pointerCurrentRaycast.gameObject.get());
  Execute<IScrollHandler>(target, [&p](IScrollHandler& h) { h.OnScroll(p); });
  p.scrollDelta = Vector2::zero();
}

namespace {

InputControl* ChildNamed(const InputControl& control, std::string_view name) {
  for (InputControl* child : control.children())
    if (child->name() == name) return child;
  return nullptr;
}

}  // namespace

void PointerInputModule::Feed(EventSystem& events, int pointerId, bool down, Vector2 position) {
  auto held = std::find_if(held_.begin(), held_.end(), [pointerId](const Held& h) { return h.pointerId == pointerId; });
  if (down && held == held_.end()) {
    held_.push_back({pointerId, position});
    events.PointerDown(pointerId, position);
  } else if (down) {
    if (held->position != position) events.PointerMove(pointerId, position);
    held->position = position;
  } else if (held != held_.end()) {
    events.PointerUp(pointerId, position);
    held_.erase(held);
  }
}

void PointerInputModule::Update() {
  EventSystem* events = EventSystem::current();
  if (events == nullptr) return;
  if (const Mouse* mouse = Mouse::current()) {
    const Vector2 position = mouse->position().ReadVector2();
    const bool moved = !mouseSeen_ || position != mousePosition_;
    mouseSeen_ = true;
    mousePosition_ = position;
    // The left pointer follows the mouse also with no button held, so what
    // it comes over hears enter and exit.
    const bool leftHeld = std::any_of(held_.begin(), held_.end(),
                                      [](const Held& h) { return h.pointerId == EventSystem::kMouseLeftId; });
    if (moved && !leftHeld && !mouse->leftButton().isPressed()) events->PointerMove(EventSystem::kMouseLeftId, position);
    Feed(*events, EventSystem::kMouseLeftId, mouse->leftButton().isPressed(), position);
    Feed(*events, EventSystem::kMouseRightId, mouse->rightButton().isPressed(), position);
    Feed(*events, EventSystem::kMouseMiddleId, mouse->middleButton().isPressed(), position);
    const Vector2 scroll = mouse->scroll().ReadVector2();
    if (scroll != Vector2::zero()) events->Scroll(EventSystem::kMouseLeftId, scroll);
  }
  // Fingers: each pressed slot with a touch id (counted from 0); a held
  // finger no slot shows pressed any more was lifted.
  std::array<int, Touchscreen::kMaxTouches> down{};
  std::size_t downCount = 0;
  if (const Touchscreen* touch = Touchscreen::current()) {
    for (int i = 0; i < Touchscreen::kMaxTouches; ++i) {
      const InputControl& finger = touch->touch(i);
      const InputControl* id = ChildNamed(finger, "touchId");
      const InputControl* position = ChildNamed(finger, "position");
      if (id == nullptr || position == nullptr || !finger.isPressed()) continue;
      const int pointerId = static_cast<int>(id->ReadValue());
      if (pointerId < 0) continue;
      down[downCount++] = pointerId;
      Feed(*events, pointerId, true, position->ReadVector2());
    }
  }
  for (std::size_t i = held_.size(); i-- > 0;) {
    const Held h = held_[i];
    if (h.pointerId < 0) continue;
    if (std::find(down.begin(), down.begin() + static_cast<std::ptrdiff_t>(downCount), h.pointerId) ==
        down.begin() + static_cast<std::ptrdiff_t>(downCount))
      Feed(*events, h.pointerId, false, h.position);
  }
}

void PointerInputModule::OnDisable() {
  // Releases what this module pressed, so no control stays held.
  EventSystem* events = EventSystem::current();
  for (const Held& h : held_)
    if (events != nullptr) events->PointerUp(h.pointerId, h.position);
  held_.clear();
}

}  // namespace platform
