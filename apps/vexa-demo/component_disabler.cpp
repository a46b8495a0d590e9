#include "apps/vexa-demo/component_disabler.h"

#include <algorithm>

#include "platform/render/renderer.h"

namespace demo_app {

bool ComponentDisabler::Matches(const platform::TypeInfo& type, std::string_view name) {
  for (const platform::TypeInfo* t = &type; t != nullptr; t = t->base)
    if (t->fullName == name || t->name == name) return true;
  return false;
}

void ComponentDisabler::BeginFrame() {
  if (typeNames_.empty()) return;
  platform::Runtime::Current().FindObjectsOfType(found_, true);
  for (platform::Component* component : found_) {
    const platform::TypeInfo& type = component->GetType();
    if (std::none_of(typeNames_.begin(), typeNames_.end(), [&](const std::string& n) { return Matches(type, n); }))
      continue;
    if (auto* behaviour = dynamic_cast<platform::Behaviour*>(component))
      behaviour->SetEnabled(false);
    else if (auto* renderer = dynamic_cast<platform::Renderer*>(component))
      renderer->SetEnabled(false);
    else
      continue;
    const std::uint64_t id = component->GetInstanceID();
    auto at = std::lower_bound(disabled_.begin(), disabled_.end(), id);
    if (at == disabled_.end() || *at != id) disabled_.insert(at, id);
  }
}

}  // namespace demo_app
