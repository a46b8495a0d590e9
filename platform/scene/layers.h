#pragma once
// Layers: 32 named slots. Slots 0 "Default", 1 "TransparentFX", 2 "Ignore
// Raycast", 4 "Water" and 5 "UI" are built in; the project names the others
// through its layer table. A LayerMask is a bit per layer.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

struct LayerMask {
  static constexpr int kLayerCount = 32;

  std::int32_t value = 0;  // bit i set: layer i is in the mask

  constexpr LayerMask() = default;
  constexpr LayerMask(std::int32_t bits) : value(bits) {}
  constexpr operator std::int32_t() const { return value; }
  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < kLayerCount && (value & (std::int32_t{1} << layer)) != 0;
  }
  static constexpr LayerMask Everything() { return LayerMask(-1); }

  // -1 for a name no layer has.
  static int NameToLayer(std::string_view name);
  // Empty for an unnamed or out-of-range layer.
  static std::string LayerToName(int layer);
  // The mask of the named layers; unknown names are skipped.
  static std::int32_t GetMask(std::initializer_list<std::string_view> names);

  // The project's layer table: names for the layers that are not built in.
  // Built-in layers keep their names. Returns false for a built-in or
  // out-of-range slot.
  static bool SetLayerName(int layer, std::string_view name);
  // Back to only the built-in names.
  static void ResetLayerNames();
};

}  // namespace platform
