#pragma once
// RectMask2D: a rectangular clip mask. Every graphic below its object draws
// only inside the mask's rectangle (its screen-space bounds; masks inside
// masks clip to their overlap) and takes pointers only there; a graphic
// wholly outside adds nothing to the draw data. The mask's own graphic draws
// and takes pointers as before. A nested canvas that overrides sorting
// starts outside the masks above it.

#include "vexa/platform/math/rect.h"
#include "vexa/platform/scene/component.h"

namespace platform {

class RectMask2D : public Behaviour {
  PLATFORM_TYPE(RectMask2D, Behaviour, "platform.RectMask2D", 0)

 public:
  RectMask2D() = default;
  RectMask2D(const RectMask2D&) = default;

  // The screen-space bounds of the object's rectangle, pixels; an empty
  // rectangle when it has none.
  Rect canvasRect() const;
};

}  // namespace platform
