#include "platform/ui/event_system.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/input/devices.h"
#include "platform/input/input_control.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"
#include "platform/ui/rect_transform.h"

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
    (*canvas)->UpdateLayout();
    const std::vector<Graphic*>& graphics = (*canvas)->graphics();
    for (std::size_t i = graphics.size(); i-- > 0;) {
      const Graphic* graphic = graphics[i];
      if (!graphic->raycastTarget) continue;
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

PointerEventData& EventSystem::Pointer(int pointerId) {
  for (PointerEventData& p : pointers_)
    if (p.pointerId == pointerId) return p;
  // Fingers get a new id per touch: the record of a lifted finger is reused,
  // so the list stays as long as the most pointers down at once.
  for (PointerEventData& p : pointers_)
    if (!p.pressed && p.pointerId != kMousePointerId) {
      p = PointerEventData{};
      p.pointerId = pointerId;
      return p;
    }
  PointerEventData& p = pointers_.emplace_back();
  p.pointerId = pointerId;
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

bool EventSystem::IsPointerOverGameObject(int pointerId) {
  const PointerEventData* p = FindPointer(pointerId);
  if (p == nullptr) return false;
  RaycastAll(*p, hits_);
  return !hits_.empty();
}

void EventSystem::PointerDown(int pointerId, Vector2 position) {
  PointerEventData& p = Pointer(pointerId);
  if (p.pressed) PointerUp(pointerId, p.position);  // a lost release ends the old press first
  p.delta = Vector2::zero();
  p.position = position;
  p.pressPosition = position;
  p.pressEventCamera = nullptr;  // overlay canvases have no camera
  Raycast(p);
  p.pointerPressRaycast = p.pointerCurrentRaycast;
  p.pressed = true;
  p.dragging = false;
  p.eligibleForClick = true;
  GameObject* hit = p.pointerCurrentRaycast.gameObject.get();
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
  if (!p.pressed) return;
  Raycast(p);
  GameObject* drag = p.pointerDrag.get();
  if (drag == nullptr) return;
  if (!p.dragging && (position - p.pressPosition).sqrMagnitude() >= pixelDragThreshold * pixelDragThreshold) {
    p.dragging = true;
    p.eligibleForClick = false;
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
  if (const Mouse* mouse = Mouse::current())
    Feed(*events, EventSystem::kMousePointerId, mouse->leftButton().isPressed(), mouse->position().ReadVector2());
  // Fingers: each pressed slot with a touch id; a held finger no slot shows
  // pressed any more was lifted.
  std::array<int, Touchscreen::kMaxTouches> down{};
  std::size_t downCount = 0;
  if (const Touchscreen* touch = Touchscreen::current()) {
    for (int i = 0; i < Touchscreen::kMaxTouches; ++i) {
      const InputControl& finger = touch->touch(i);
      const InputControl* id = ChildNamed(finger, "touchId");
      const InputControl* position = ChildNamed(finger, "position");
      if (id == nullptr || position == nullptr || !finger.isPressed()) continue;
      const int pointerId = static_cast<int>(id->ReadValue());
      if (pointerId <= 0) continue;
      down[downCount++] = pointerId;
      Feed(*events, pointerId, true, position->ReadVector2());
    }
  }
  for (std::size_t i = held_.size(); i-- > 0;) {
    const Held h = held_[i];
    if (h.pointerId == EventSystem::kMousePointerId) continue;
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
