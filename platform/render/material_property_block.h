#pragma once
// MaterialPropertyBlock: values that override a material's properties for one
// renderer without copying the material. A renderer keeps a copy of the block
// it was given; the renderer draws each of its materials with the block's
// values where the block has them and the material's elsewhere.

#include <string_view>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/vector4.h"

namespace platform {

class Texture2D;

class MaterialPropertyBlock {
 public:
  enum class Kind { Float, Color, Vector, Texture };
  struct Entry {
    int id = 0;  // Shader::PropertyToID
    Kind kind = Kind::Float;
    Vector4 value;                       // a float in x; a colour as (r, g, b, a)
    const Texture2D* texture = nullptr;  // Kind::Texture; borrowed
  };

  bool isEmpty() const { return entries_.empty(); }
  // Drops every value (keeps its storage).
  void Clear() { entries_.clear(); }

  void SetFloat(int id, float value);
  void SetFloat(std::string_view name, float value);
  void SetColor(int id, Color value);
  void SetColor(std::string_view name, Color value);
  void SetVector(int id, Vector4 value);
  void SetVector(std::string_view name, Vector4 value);
  void SetTexture(int id, const Texture2D* texture);
  void SetTexture(std::string_view name, const Texture2D* texture);

  // 0, black, zero or nullptr when the block has no such value.
  float GetFloat(int id) const;
  Color GetColor(int id) const;
  Vector4 GetVector(int id) const;
  const Texture2D* GetTexture(int id) const;
  bool HasProperty(int id) const { return Find(id) != nullptr; }

  // The entry for an id, or nullptr.
  const Entry* Find(int id) const;
  const std::vector<Entry>& entries() const { return entries_; }
  // Replaces this block's values by another's, reusing storage.
  void CopyFrom(const MaterialPropertyBlock& other) { entries_.assign(other.entries_.begin(), other.entries_.end()); }

 private:
  Entry& Slot(int id, Kind kind);
  std::vector<Entry> entries_;
};

}  // namespace platform
