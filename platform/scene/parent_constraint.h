#pragma once
// ParentConstraint: makes its object follow one or more source objects as if
// it were their child, with a fixed translation and rotation offset per
// source. Evaluated once per frame after the late pass, before rendering;
// the object's world pose is written (a body on the object moves with it
// before the next step). Only the switched-on world axes are written.
//
// Per source i with weight w_i > 0: position_i = source position + source
// rotation × translationOffset_i; rotation_i = source rotation ×
// Euler(rotationOffset_i). The sources blend by their weights; the result is
// blended with the object's own pose by `weight` (0..1).

#include <vector>

#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {

class Transform;

// World axes a constraint writes, as bit flags.
enum class Axis : int { None = 0, X = 1, Y = 2, Z = 4, All = 7 };
constexpr Axis operator|(Axis a, Axis b) { return static_cast<Axis>(static_cast<int>(a) | static_cast<int>(b)); }
constexpr bool HasAxis(Axis set, Axis axis) { return (static_cast<int>(set) & static_cast<int>(axis)) != 0; }

struct ConstraintSource {
  Ref<Transform> sourceTransform;
  float weight = 1.0f;  // >= 0
};

class ParentConstraint final : public Behaviour {
  PLATFORM_TYPE(ParentConstraint, Behaviour, "platform.ParentConstraint", 0)

 public:
  ParentConstraint() = default;
  ParentConstraint(const ParentConstraint&) = default;

  // Sources with their offsets (an added source gets zero offsets).
  int sourceCount() const { return static_cast<int>(sources_.size()); }
  int AddSource(const ConstraintSource& source);
  void RemoveSource(int index);
  // A default source for an index out of range.
  ConstraintSource GetSource(int index) const;
  void SetSource(int index, const ConstraintSource& source);
  Vector3 GetTranslationOffset(int index) const;  // m, in the source's axes
  void SetTranslationOffset(int index, const Vector3& offset);
  Vector3 GetRotationOffset(int index) const;  // Euler degrees
  void SetRotationOffset(int index, const Vector3& euler);

  Axis translationAxis = Axis::All;
  Axis rotationAxis = Axis::All;
  bool constraintActive = false;  // off: the object is left alone
  float weight = 1.0f;            // 0..1

  // Writes the object's pose now (the loop calls it once per frame).
  void Evaluate();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Entry {
    ConstraintSource source;
    Vector3 translationOffset;
    Vector3 rotationOffset;
  };
  std::vector<Entry> sources_;
};

}  // namespace platform
