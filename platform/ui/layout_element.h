#pragma once
// LayoutElement: the sizes an object asks of the layout around it, as data:
// minimum, preferred and flexible width and height in interface pixels
// (flexible ones are shares of the space left over). -1 means unset: the
// object's own content (a label's text, an image's sprite) decides.

#include "vexa/platform/scene/component.h"

namespace platform {

class LayoutElement : public Behaviour {
  PLATFORM_TYPE(LayoutElement, Behaviour, "platform.LayoutElement", 0)

 public:
  static constexpr float kUnset = -1.0f;

  LayoutElement() = default;
  LayoutElement(const LayoutElement&) = default;

  bool ignoreLayout = false;  // the layout around it leaves the object alone
  float minWidth = kUnset;
  float minHeight = kUnset;
  float preferredWidth = kUnset;
  float preferredHeight = kUnset;
  float flexibleWidth = kUnset;
  float flexibleHeight = kUnset;
  int layoutPriority = 1;  // the highest priority among an object's layout sources wins

  static bool IsSet(float size) { return size >= 0.0f; }
};

}  // namespace platform
