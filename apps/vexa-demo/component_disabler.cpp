#include "apps/vexa-demo/component_disabler.h"

#include <algorithm>

#include "vexa/platform/render/renderer.h"

namespace demo_app {

bool ComponentDisabler::Matches(const platform::TypeInfo& type, std::string_view name) {
  for (const platform::TypeInfo* t = &type; t != nullptr; t = t->base)
    if (t->fullName == name || t->name == name) return true;
  return false;
}

bool ComponentDisabler::Named(const platform::TypeInfo& type) {
  for (const auto& [known, named] : typeVerdicts_)
    if (known == &type) return named;
  const bool named =
      std::any_of(typeNames_.begin(), typeNames_.end(), [&](const std::string& n) { return Matches(type, n); });
  typeVerdicts_.emplace_back(&type, named);
  return named;
}

// Runs every frame of a long run: the scene is walked in place (no list, no
// sort) and each type's verdict is kept, so the cost is a pointer compare per
// component.
void ComponentDisabler::BeginFrame() {
  if (typeNames_.empty()) return;
  platform::Runtime::Current().ForEachSceneObject([&](platform::GameObject& object) {
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
      platform::Component* component = object.GetComponentAtIndex(i);
      if (component == nullptr || !Named(component->GetType())) continue;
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
  });
}

}  // namespace demo_app
