/*
 * Tests two rectangles for overlap, first turning negative sizes positive when the caller asks.
 */
#include "vexa/platform/math/rect.h"

namespace platform {
namespace {

Rect Ordered(const Rect& r) {
  Rect o = r;
  if (o.width() < 0.0f) {
    // The corner moves while width is still negative: x 5, width -3 becomes x 2, width 3.
    o.SetX(o.x() + o.width());
    o.SetWidth(-o.width());
  }
  if (o.height() < 0.0f) {
    o.SetY(o.y() + o.height());
    o.SetHeight(-o.height());
  }
  return o;
}

}  // namespace

bool Rect::Overlaps(const Rect& other, bool allowInverse) const {
  const Rect a = allowInverse ? Ordered(*this) : *this;
  const Rect b = allowInverse ? Ordered(other) : other;
  return b.xMax() > a.xMin() && b.xMin() < a.xMax() && b.yMax() > a.yMin() && b.yMin() < a.yMax();
}

}  // namespace platform
