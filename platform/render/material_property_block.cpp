/*
 * Keeps the overrides in a flat list with one entry per property id, whatever its kind. The
 * setters go through Slot, which finds or adds the entry and stamps its kind, and the getters go
 * through Find and give a zero value unless the kind matches.
 */
#include "vexa/platform/render/material_property_block.h"

#include <algorithm>

#include "vexa/platform/render/shader.h"

namespace platform {

// Setting a float and then a colour under one id leaves only the colour. The reference holds until
// the next entry is added, since the vector may then move its storage.
MaterialPropertyBlock::Entry& MaterialPropertyBlock::Slot(int id, Kind kind) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
  if (it == entries_.end()) {
    entries_.push_back({});
    it = entries_.end() - 1;
  }
  it->id = id;
  it->kind = kind;
  // Clears a texture left from an earlier use of the entry; SetTexture fills it in afterwards.
  it->texture = nullptr;
  return *it;
}

void MaterialPropertyBlock::SetFloat(int id, float value) { Slot(id, Kind::Float).value = Vector4(value, 0, 0, 0); }
void MaterialPropertyBlock::SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
void MaterialPropertyBlock::SetColor(int id, Color value) {
  Slot(id, Kind::Color).value = Vector4(value.r, value.g, value.b, value.a);
}
void MaterialPropertyBlock::SetColor(std::string_view name, Color value) { SetColor(Shader::PropertyToID(name), value); }
void MaterialPropertyBlock::SetVector(int id, Vector4 value) { Slot(id, Kind::Vector).value = value; }
void MaterialPropertyBlock::SetVector(std::string_view name, Vector4 value) {
  SetVector(Shader::PropertyToID(name), value);
}
void MaterialPropertyBlock::SetTexture(int id, const Texture2D* texture) { Slot(id, Kind::Texture).texture = texture; }
void MaterialPropertyBlock::SetTexture(std::string_view name, const Texture2D* texture) {
  SetTexture(Shader::PropertyToID(name), texture);
}

const MaterialPropertyBlock::Entry* MaterialPropertyBlock::Find(int id) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == id; });
  // The pointer must not be kept across a setter or Clear.
  return it != entries_.end() ? &*it : nullptr;
}

float MaterialPropertyBlock::GetFloat(int id) const {
  const Entry* e = Find(id);
  // A colour under this id reads as 0 here, not as its red channel.
  return e != nullptr && e->kind == Kind::Float ? e->value.x : 0.0f;
}
Color MaterialPropertyBlock::GetColor(int id) const {
  const Entry* e = Find(id);
  return e != nullptr && e->kind == Kind::Color ? Color(e->value.x, e->value.y, e->value.z, e->value.w)
                                                 : Color(0, 0, 0, 0);
}
Vector4 MaterialPropertyBlock::GetVector(int id) const {
  const Entry* e = Find(id);
  return e != nullptr && e->kind == Kind::Vector ? e->value : Vector4();
}
const Texture2D* MaterialPropertyBlock::GetTexture(int id) const {
  const Entry* e = Find(id);
  return e != nullptr && e->kind == Kind::Texture ? e->texture : nullptr;
}

}  // namespace platform
