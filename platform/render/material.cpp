/*
 * Stores a material's property values in one list per type, each searched by property id. The main
 * colour lives in the field `color` rather than in the colour list, so colour reads and writes
 * test for it first. The Get methods for floats, colours and vectors try the material's own value,
 * then the default its shader declares, then zero, while the Find methods stop at the own value.
 * Overloads taking a name turn it into an id and forward. The shader is kept by name and looked up
 * again whenever it is needed.
 */
#include "vexa/platform/render/material.h"

#include <algorithm>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/shader.h"

namespace platform {

namespace {

int ColorId() {
  static const int id = Shader::PropertyToID("_Color");
  return id;
}

int BaseColorId() {
  static const int id = Shader::PropertyToID("_BaseColor");
  return id;
}

// Whether `id` names the main colour: "_Color", and for the lit shaders (and
// a material drawn with the default lit shader) also "_BaseColor".
bool IsMainColor(const Material& m, int id) {
  if (id == ColorId()) return true;
  if (id != BaseColorId()) return false;
  // With a shader that is not lit, "_BaseColor" is an ordinary entry in `colors`, so changing the
  // shader can change which value this id reads.
  const Shader* s = m.shaderObject();
  return s == nullptr || s->info().lit;
}

// The entry for a property id; entries get their id from their name on the
// first lookup (loaded entries carry only the name).
template <class List>
auto FindId(List& list, int id) {
  return std::find_if(list.begin(), list.end(), [&](auto& p) {
    // Id 0 marks an entry not resolved yet. The member is mutable, so even a lookup through a
    // const list may write it.
    if (p.id == 0) p.id = Shader::PropertyToID(p.name);
    return p.id == id;
  });
}

// Overwrites the entry with this id or appends a new one, which gets both name and id so that
// FindId need not resolve it later.
template <class List, class Value>
void SetById(List& list, int id, const Value& value) {
  auto it = FindId(list, id);
  if (it != list.end()) {
    it->value = value;
    return;
  }
  typename List::value_type entry;
  entry.name = std::string(Shader::PropertyName(id));
  entry.value = value;
  entry.id = id;
  list.push_back(std::move(entry));
}

// Writes `out` only on a hit.
template <class List, class Value>
bool FindById(const List& list, int id, Value& out) {
  auto it = FindId(list, id);
  if (it == list.end()) return false;
  out = it->value;
  return true;
}

// Gives nullptr when the shader is unknown, lacks the property or declares it with another type,
// so a default is not read as the wrong type.
const ShaderProperty* Declared(const Material& m, int id, ShaderPropertyType type) {
  const Shader* s = m.shaderObject();
  const ShaderProperty* p = s != nullptr ? s->FindProperty(id) : nullptr;
  return p != nullptr && p->type == type ? p : nullptr;
}

}  // namespace

Material::Material(const Shader* s) {
  if (s != nullptr) shader = std::string(s->name());
}

const Shader* Material::shaderObject() const { return Shader::Find(shader); }

void Material::SetShader(const Shader* s) {
  // With nullptr the present shader name stays. Property values are kept across a change of
  // shader.
  if (s != nullptr) shader = std::string(s->name());
}

std::string Material::LoadProblem() const {
  if (shaderObject() != nullptr) return {};
  return "no shader is named " + LogQuoted(shader) + "; the renderer draws it with its default shader";
}

int Material::GetRenderQueue() const {
  // Any negative value defers to the shader, not only -1.
  if (renderQueue >= 0) return renderQueue;
  const Shader* s = shaderObject();
  return s != nullptr ? s->renderQueue() : RenderQueue::kGeometry;
}

bool Material::HasProperty(std::string_view name) const { return HasProperty(Shader::PropertyToID(name)); }

bool Material::HasProperty(int id) const {
  if (IsMainColor(*this, id)) return true;
  const Shader* s = shaderObject();
  if (s != nullptr && s->FindProperty(id) != nullptr) return true;
  float f;
  Color c;
  Vector4 v;
  const Texture2D* t;
  // The values are thrown away; only being set counts, so a texture entry holding nullptr still
  // makes the property present.
  return FindFloat(id, f) || FindColor(id, c) || FindVector(id, v) || FindTexture(id, t);
}

bool Material::FindFloat(int id, float& out) const { return FindById(floats, id, out); }
bool Material::FindColor(int id, Color& out) const {
  // The main colour is always found, so GetColor does not reach the shader's default for it.
  if (IsMainColor(*this, id)) {
    out = color;
    return true;
  }
  return FindById(colors, id, out);
}
bool Material::FindVector(int id, Vector4& out) const { return FindById(vectors, id, out); }
bool Material::FindTexture(int id, const Texture2D*& out) const { return FindById(textures, id, out); }

float Material::GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
float Material::GetFloat(int id) const {
  float f = 0.0f;
  if (FindFloat(id, f)) return f;
  const ShaderProperty* p = Declared(*this, id, ShaderPropertyType::Float);
  return p != nullptr ? p->defaultValue[0] : 0.0f;
}

Color Material::GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
Color Material::GetColor(int id) const {
  Color c;
  if (FindColor(id, c)) return c;
  const ShaderProperty* p = Declared(*this, id, ShaderPropertyType::Color);
  return p != nullptr ? Color(p->defaultValue[0], p->defaultValue[1], p->defaultValue[2], p->defaultValue[3])
                      : Color(0, 0, 0, 0);
}

Vector4 Material::GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
Vector4 Material::GetVector(int id) const {
  Vector4 v;
  if (FindVector(id, v)) return v;
  const ShaderProperty* p = Declared(*this, id, ShaderPropertyType::Vector);
  return p != nullptr ? Vector4(p->defaultValue[0], p->defaultValue[1], p->defaultValue[2], p->defaultValue[3])
                      : Vector4();
}

const Texture2D* Material::GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }
const Texture2D* Material::GetTexture(int id) const {
  const Texture2D* t = nullptr;
  // Textures take no default from the shader, and an entry holding nullptr reads the same as a
  // missing one.
  return FindTexture(id, t) ? t : nullptr;
}

void Material::SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
void Material::SetFloat(int id, float value) { SetById(floats, id, value); }
void Material::SetColor(std::string_view name, Color value) { SetColor(Shader::PropertyToID(name), value); }
void Material::SetColor(int id, Color value) {
  // This must stay the same test as in FindColor, or a colour written here would not be the one
  // read back.
  if (IsMainColor(*this, id))
    color = value;
  else
    SetById(colors, id, value);
}
void Material::SetVector(std::string_view name, Vector4 value) { SetVector(Shader::PropertyToID(name), value); }
void Material::SetVector(int id, Vector4 value) { SetById(vectors, id, value); }
void Material::SetTexture(std::string_view name, const Texture2D* texture) {
  SetTexture(Shader::PropertyToID(name), texture);
}
void Material::SetTexture(int id, const Texture2D* texture) { SetById(textures, id, texture); }

void Material::EnableKeyword(std::string_view keyword) {
  if (!IsKeywordEnabled(keyword)) keywords.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
  // Removes every copy, since `keywords` is a public field and may hold duplicates that
  // EnableKeyword would not have added.
  std::erase_if(keywords, [&](const std::string& k) { return k == keyword; });
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
  return std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
}

}  // namespace platform
