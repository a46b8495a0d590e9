/*
 * Turns a template name into its root object on demand and carries the name through JSON; an empty
 * name counts as unset and is written as null.
 */
#include "vexa/platform/storage/template_ref.h"

#include "vexa/platform/storage/resources.h"

namespace platform {

GameObject* TemplateRef::get() const { return name_.empty() ? nullptr : Resources::LoadTemplate(name_); }

nlohmann::ordered_json JsonCodec<TemplateRef>::Write(const TemplateRef& ref) {
  if (ref.IsUnset()) return nullptr;
  return ref.name();
}

void JsonCodec<TemplateRef>::Read(const nlohmann::json& json, TemplateRef& ref, JsonReader& reader) {
  if (json.is_null()) {
    ref = TemplateRef();
    return;
  }
  // A wrong type is reported, leaving ref unchanged.
  if (!json.is_string()) return reader.Expected("a template name", json);
  ref = TemplateRef(json.get<std::string>());
}

}  // namespace platform
