#include "platform/ui/widgets.h"

#include <algorithm>

#include "platform/math/mathf.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphics.h"

namespace platform {

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && CanvasGroup::InteractableOf(gameObject());
}

void Button::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) onClick.Invoke();
}

EventTrigger::Entry& EventTrigger::EntryFor(EventTriggerType kind) {
  for (Entry& e : triggers)
    if (e.eventID == kind) return e;
  Entry& e = triggers.emplace_back();
  e.eventID = kind;
  return e;
}

void EventTrigger::Run(EventTriggerType kind, PointerEventData& eventData) const {
  for (const Entry& e : triggers)
    if (e.eventID == kind) e.callback.Invoke(eventData);
}

int Dropdown::Clamp(int index) const {
  if (options.empty()) return 0;
  return std::clamp(index, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValue(int index) {
  const int clamped = Clamp(index);
  if (clamped == value_) return;
  value_ = clamped;
  RefreshShownValue();
  onValueChanged.Invoke(value_);
}

void Dropdown::SetValueWithoutNotify(int index) {
  value_ = Clamp(index);
  RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
  Text* caption = captionText.get();
  if (caption == nullptr) return;
  caption->text = options.empty() ? std::string() : options[static_cast<std::size_t>(value_)].text;
}

void Scrollbar::SetValue(float v) {
  const float clamped = Mathf::Clamp01(v);
  if (clamped == value_) return;
  value_ = clamped;
  onValueChanged.Invoke(value_);
}

void Scrollbar::SetValueWithoutNotify(float v) { value_ = Mathf::Clamp01(v); }

}  // namespace platform
