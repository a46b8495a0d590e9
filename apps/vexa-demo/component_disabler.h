#pragma once
// --disable TYPE: a runtime service that disables every component of the
// named types (a full name such as "QuorvaneGames.VEXA_Light" or the short
// "VEXA_Light"; subclasses count) at the start of each frame, the frame the
// scene starts in included, so a run can be compared with and without an
// effect. Behaviours and renderers are disabled; other components have no
// switch.

#include <string>
#include <utility>
#include <vector>

#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/component.h"

namespace demo_app {

class ComponentDisabler : public platform::RuntimeService {
 public:
  explicit ComponentDisabler(std::vector<std::string> typeNames) : typeNames_(std::move(typeNames)) {}

  void BeginFrame() override;

  // True when the type or one of its bases is named `name` (full or short).
  static bool Matches(const platform::TypeInfo& type, std::string_view name);
  // Components disabled so far, each counted once.
  std::size_t disabledCount() const { return disabled_.size(); }

 private:
  std::vector<std::string> typeNames_;
  // Whether a type (or a base) is named, decided once per type.
  bool Named(const platform::TypeInfo& type);
  std::vector<std::pair<const platform::TypeInfo*, bool>> typeVerdicts_;
  std::vector<std::uint64_t> disabled_;  // instance ids, sorted
};

}  // namespace demo_app
