#pragma once
// The drawn parts of a canvas. A Graphic has a colour and may be a target
// of pointer queries; an Image draws its sprite (or plain colour) over its
// rectangle, turned with it; a Text draws a line of text inside its
// rectangle by its alignment.

#include <string>

#include "platform/math/color.h"
#include "platform/render/texture.h"
#include "platform/scene/component.h"

namespace platform {

class Canvas;
class Font;
class RectTransform;
class ScreenDrawList;

class Graphic : public Behaviour {
  PLATFORM_TYPE(Graphic, Behaviour, "platform.Graphic", 0)

 public:
  Graphic() = default;
  Graphic(const Graphic&) = default;

  Color color = Color::white();
  bool raycastTarget = true;  // pointer queries can hit it

  // The rectangle on the same object (nullptr when it has none).
  RectTransform* rectTransform() const;
  // The nearest canvas at or above the object.
  Canvas* canvas() const;

  // Adds itself to the list with the alpha of the groups above multiplied in.
  virtual void Draw(ScreenDrawList& list, float groupAlpha) const = 0;
};

class Image : public Graphic {
  PLATFORM_TYPE(Image, Graphic, "platform.Image", 0)

 public:
  Image() = default;
  Image(const Image&) = default;

  Sprite sprite;  // no texture: plain colour

  void Draw(ScreenDrawList& list, float groupAlpha) const override;
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

class Text : public Graphic {
  PLATFORM_TYPE(Text, Graphic, "platform.Text", 0)

 public:
  Text() { raycastTarget = false; }  // labels let pointers through unless asked
  Text(const Text&) = default;

  std::string text;          // UTF-8, one line
  float fontSize = 14.0f;    // pixels
  TextAnchor alignment = TextAnchor::UpperLeft;
  const Font* font = nullptr;  // nullptr: the canvas's default font

  void Draw(ScreenDrawList& list, float groupAlpha) const override;
};

}  // namespace platform
