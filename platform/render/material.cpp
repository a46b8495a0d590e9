#include "platform/render/material.h"

#include <algorithm>

namespace platform {

namespace {
template <class List>
auto FindNamed(List& list, std::string_view name) {
  return std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.name == name; });
}
}  // namespace

bool Material::HasProperty(std::string_view name) const {
  return FindNamed(floats, name) != floats.end() || FindNamed(colors, name) != colors.end();
}

float Material::GetFloat(std::string_view name) const {
  auto it = FindNamed(floats, name);
  return it != floats.end() ? it->value : 0.0f;
}

Color Material::GetColor(std::string_view name) const {
  auto it = FindNamed(colors, name);
  return it != colors.end() ? it->value : Color(0, 0, 0, 0);
}

void Material::SetFloat(std::string_view name, float value) {
  auto it = FindNamed(floats, name);
  if (it != floats.end())
    it->value = value;
  else
    floats.push_back({std::string(name), value});
}

void Material::SetColor(std::string_view name, Color value) {
  auto it = FindNamed(colors, name);
  if (it != colors.end())
    it->value = value;
  else
    colors.push_back({std::string(name), value});
}

}  // namespace platform
