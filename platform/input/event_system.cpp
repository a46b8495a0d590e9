/*
 * Tracks the enabled event systems in a shared list whose last live entry is the current one.
 * OnEnable and OnDisable maintain the list, and the typing test goes from the current system to
 * its selected object and that object's text field.
 */
#include "platform/input/event_system.h"

#include <algorithm>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/scene/game_object.h"

namespace platform {

namespace {

// The enabled event systems in the order they were enabled. Process-wide and
// cleared by the static resets, so nothing outlives a runtime.
std::vector<Ref<EventSystem>>& Enabled() {
  static std::vector<Ref<EventSystem>> list;
  return list;
}

void ResetEventSystems() { Enabled().clear(); }

}  // namespace

EventSystem* EventSystem::current() {
  auto& list = Enabled();
  // Searched from the back because the newest is last; references that have gone null are passed
  // over.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (EventSystem* e = it->get()) return e;
  return nullptr;
}

void EventSystem::OnEnable() {
  StaticResets::Register(&ResetEventSystems);
  auto& list = Enabled();
  // Taking itself out first prevents a duplicate and moves a system that is enabled again to the
  // back, where it becomes current.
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

}  // namespace platform
