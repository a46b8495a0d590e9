#pragma once
// The view volume of a camera as six planes, and a box test against such
// planes. Both work on the camera's settings alone (no renderer) and write
// into the caller's storage, so a per-step caller allocates nothing.

#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/plane.h"

namespace platform {

class Camera;

inline constexpr int kFrustumPlaneCount = 6;

// The camera's view planes in the order left, right, bottom, top, near, far,
// written into planes[0..5]. Each normal points into the view volume, so a
// point inside lies on the positive side of all six.
void CalculateFrustumPlanes(const Camera& camera, Plane* planes);

// True when the box lies on the positive side of, or touches, every one of
// the `count` planes: inside or crossing the volume they bound. A box
// completely behind any one plane is outside. No planes: true.
bool TestPlanesAABB(const Plane* planes, int count, const Bounds& bounds);

}  // namespace platform
