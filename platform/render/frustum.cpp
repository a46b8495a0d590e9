#include "vexa/platform/render/frustum.h"

#include <cmath>

#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/scene/transform.h"

namespace platform {

namespace {

// a + sign * b of two matrix rows, as a plane normalised by its normal's length.
Plane PlaneFromRows(const Matrix4x4& m, int row, float sign) {
  const float a = m(3, 0) + sign * m(row, 0);
  const float b = m(3, 1) + sign * m(row, 1);
  const float c = m(3, 2) + sign * m(row, 2);
  const float d = m(3, 3) + sign * m(row, 3);
  const float length = std::sqrt(a * a + b * b + c * c);
  Plane plane;
  if (length > 0.0f) {
    plane.SetNormal(Vector3(a / length, b / length, c / length));
    plane.SetDistance(d / length);
  }
  return plane;
}

}  // namespace

void CalculateFrustumPlanes(const Camera& camera, Plane* planes) {
  if (planes == nullptr) return;
  // Clip space of the world-to-clip matrix: a point is inside when
  // -w <= x, y, z <= w, which gives one plane per side from the rows.
  const Matrix4x4 m = camera.projectionMatrix() * camera.worldToCameraMatrix();
  planes[0] = PlaneFromRows(m, 0, 1.0f);   // left
  planes[1] = PlaneFromRows(m, 0, -1.0f);  // right
  planes[2] = PlaneFromRows(m, 1, 1.0f);   // bottom
  planes[3] = PlaneFromRows(m, 1, -1.0f);  // top
  // Near and far straight from the camera's pose: the far row difference
  // loses metres to float cancellation at long ranges.
  const Vector3 position = camera.transform().position();
  const Vector3 forward = camera.transform().forward();
  planes[4] = Plane(forward, position + forward * camera.Near());   // near
  planes[5] = Plane(-forward, position + forward * camera.Far());   // far
}

bool TestPlanesAABB(const Plane* planes, int count, const Bounds& bounds) {
  if (planes == nullptr) return true;
  const Vector3 c = bounds.center();
  const Vector3 e = bounds.extents();
  for (int i = 0; i < count; ++i) {
    const Vector3 n = planes[i].normal();
    // The box's reach along the normal from its centre.
    const float reach = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    if (planes[i].GetDistanceToPoint(c) + reach < 0.0f) return false;
  }
  return true;
}

}  // namespace platform
