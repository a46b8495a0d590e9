/*
 * Defines the Vector4 operations that vector4.h only declares, forwarding each to vector_common,
 * whose helpers Vector2 and Vector3 use too, so a change there affects all three types.
 */
#include "vexa/platform/math/vector4.h"

#include "vexa/platform/math/vector_common.h"

namespace platform {

Vector4 Vector4::normalized() const { return vector_common::Normalized(*this); }

Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t) { return vector_common::Lerp(a, b, t); }

Vector4 Vector4::MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta) {
  return vector_common::MoveTowards(current, target, maxDistanceDelta);
}

Vector4 Vector4::Project(Vector4 a, Vector4 b) { return vector_common::Project(a, b); }

}  // namespace platform
