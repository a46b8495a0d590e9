#pragma once
// TemplateRef: a reference by name to an object template (a dormant tree a
// registered builder makes, see Runtime::RegisterTemplate). It resolves on
// use, so loading a settings asset builds no template, and a template
// registered after the asset loaded is still found. In JSON it is the
// template's name, or null for none.

#include <string>
#include <utility>

#include "vexa/platform/storage/json_record.h"

namespace platform {

class GameObject;

class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  bool IsUnset() const { return name_.empty(); }
  // The template's root, built on first use; nullptr when unset or when no
  // template has that name.
  GameObject* get() const;
  explicit operator bool() const { return get() != nullptr; }

  friend bool operator==(const TemplateRef&, const TemplateRef&) = default;

 private:
  std::string name_;
};

template <>
struct JsonCodec<TemplateRef> {
  static nlohmann::ordered_json Write(const TemplateRef& ref);
  static void Read(const nlohmann::json& json, TemplateRef& ref, JsonReader& reader);
};

}  // namespace platform
