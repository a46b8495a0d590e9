/*
 * Keeps one process-wide table of layer names, which is searched by name or index and from which
 * GetMask builds bit masks. Both functions that change the table leave the built-in slots alone.
 */
#include "vexa/platform/scene/layers.h"

#include <array>

namespace platform {

namespace {
bool IsBuiltIn(int layer) { return layer == 0 || layer == 1 || layer == 2 || layer == 4 || layer == 5; }

std::array<std::string, LayerMask::kLayerCount>& Names() {
  static std::array<std::string, LayerMask::kLayerCount> names = [] {
    std::array<std::string, LayerMask::kLayerCount> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed slots hold empty strings, so an empty query would otherwise match one of them, such as
  // slot 3.
  if (name.empty()) return -1;
  const auto& names = Names();
  // When two slots share a name, the lowest index wins.
  for (int i = 0; i < kLayerCount; ++i)
    if (names[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return {};
  return Names()[static_cast<std::size_t>(layer)];
}

std::int32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  std::uint32_t mask = 0;
  for (std::string_view n : names) {
    const int layer = NameToLayer(n);
    // The shift is unsigned so that layer 31 can use the top bit. "Default" and "UI" give 1 | 32 =
    // 33.
    if (layer >= 0) mask |= 1u << layer;
  }
  return static_cast<std::int32_t>(mask);
}

bool LayerMask::SetLayerName(int layer, std::string_view name) {
  if (layer < 0 || layer >= kLayerCount || IsBuiltIn(layer)) return false;
  Names()[static_cast<std::size_t>(layer)] = std::string(name);
  return true;
}

void LayerMask::ResetLayerNames() {
  for (int i = 0; i < kLayerCount; ++i)
    if (!IsBuiltIn(i)) Names()[static_cast<std::size_t>(i)].clear();
}

}  // namespace platform
