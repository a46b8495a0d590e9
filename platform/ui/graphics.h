#pragma once
// The drawn parts of a canvas. A Graphic has a colour and may be a target
// of pointer queries; an Image draws its sprite (or plain colour) over its
// rectangle, turned with it; a Text draws a line of text inside its
// rectangle by its alignment. Labels come in two kinds that lookups tell
// apart: RichText, the label of the newer pages, and the plain legacy Text
// it derives from; both draw the same way.

#include <cstdint>
#include <string>

#include "platform/math/color.h"
#include "platform/render/texture.h"
#include "platform/scene/component.h"
#include "platform/scene/transient.h"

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

  // The tint the control it shows the state of gives it (white leaves its
  // colour alone); `color` keeps what was written.
  Color tint() const { return tint_; }
  void SetTint(Color tint) { tint_ = tint; }
  // The colour it draws in: its colour times its tint, channels held to 0..1.
  Color drawnColor() const;

  // Adds itself to the list with the alpha of the groups above multiplied in.
  virtual void Draw(ScreenDrawList& list, float groupAlpha) const = 0;

 private:
  Color tint_ = Color::white();
};

class Image : public Graphic {
  PLATFORM_TYPE(Image, Graphic, "platform.Image", 0)

 public:
  Image() = default;
  Image(const Image&) = default;

  enum class Type { Simple, Filled };
  enum class FillMethod { Horizontal, Vertical };
  // For Horizontal: 0 fills from the left, 1 from the right; for Vertical: 0
  // from the bottom, 1 from the top.
  enum FillOrigin { Left = 0, Right = 1, Bottom = 0, Top = 1 };

  Sprite sprite;  // no texture: the built-in white texture, so plain colour
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1.0f;  // 0..1 of the rectangle a filled image covers

  void Draw(ScreenDrawList& list, float groupAlpha) const override;
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight,
};

enum class HorizontalWrapMode { Wrap, Overflow };

class Text : public Graphic {
  PLATFORM_TYPE(Text, Graphic, "platform.Text", 0)

 public:
  Text() { raycastTarget = false; }  // labels let pointers through unless asked
  Text(const Text&) = default;

  std::string text;          // UTF-8; '\n' starts a new line
  float fontSize = 14.0f;    // pixels
  bool bold = false;         // DejaVu Sans Bold instead of DejaVu Sans
  TextAnchor alignment = TextAnchor::UpperLeft;
  // Wrap breaks lines at spaces to fit the rectangle's width; Overflow
  // keeps each line whole.
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Overflow;
  float lineSpacing = 1.0f;    // multiplies the font's line height
  const Font* font = nullptr;  // nullptr: the canvas's default font (or its bold one)

  // The font this label draws with (nullptr when none can be read).
  const Font* ResolvedFont() const;
  // The size the text wants at its font size, in interface pixels: the
  // widest line's advance width, and the lines' height. Read from the font's
  // metrics alone, the same with or without a graphics context.
  float preferredWidth() const;
  float preferredHeight() const;

  // Grows whenever a field that decides the label's size changed since the
  // last read (text, size, bold, font, wrapping, line spacing); the layout
  // check reads it. Allocates only when the text outgrows the copy it keeps.
  std::uint64_t layoutVersion() const;

  void Draw(ScreenDrawList& list, float groupAlpha) const override;

 private:
  struct LayoutMemo {
    std::string text;
    float fontSize = 0.0f;
    float lineSpacing = 0.0f;
    const Font* font = nullptr;
    bool bold = false;
    HorizontalWrapMode wrap = HorizontalWrapMode::Overflow;
    std::uint64_t version = 0;
  };
  mutable Transient<LayoutMemo> memo_;  // run-time: what the version was read from
};

// The rich text label kind. Every Text lookup finds it too; a RichText
// lookup finds only this kind.
class RichText : public Text {
  PLATFORM_TYPE(RichText, Text, "platform.RichText", 0)

 public:
  RichText() = default;
  RichText(const RichText&) = default;
};

}  // namespace platform
