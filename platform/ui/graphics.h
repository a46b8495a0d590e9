#pragma once
// The drawn parts of a canvas. A Graphic has a colour and may be a target
// of pointer queries; an Image draws its sprite (or plain colour) over its
// rectangle, turned with it: whole, filled, or sliced in nine; a RawImage
// draws a whole texture (or a uv rectangle of it); a Text draws a line of
// text inside its rectangle by its alignment. Labels come in two kinds that lookups tell
// apart: RichText, the label of the newer pages, whose `<b>` and
// `<size=N>` tags style its text, and the plain legacy Text it derives
// from, which draws tags as text.

#include <cstdint>
#include <string>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/math/rect.h"
#include "vexa/platform/math/vector4.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/transient.h"

namespace platform {

class Canvas;
class Font;
class RectTransform;
class ScreenDrawList;
struct UiHasher;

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
  // Points go through drawMatrix() into the list's plane.
  virtual void Draw(ScreenDrawList& list, float groupAlpha) const = 0;
  // Adds what it draws from its own settings (its drawn colour, its content
  // version and what its kind adds) to a canvas's draw-data key; its place
  // comes from its rectangle.
  virtual void AddDrawnInputs(UiHasher& h) const;

  // A graphic that draws its own quads raises its content version when what
  // it draws changed, so the canvas builds its draw data again (once, however
  // often it was raised before the next draw). Kinds drawn from their fields
  // alone need not.
  void SetVerticesDirty() { ++contentVersion_; }
  std::uint64_t contentVersion() const { return contentVersion_; }

  // From the object's local space to the plane of its canvas's draw list:
  // screen pixels on a screen-space canvas, the drawing canvas's own local
  // space (interface pixels) on a world-space one.
  Matrix4x4 drawMatrix() const;
  // Whether the canvas it is on lies in the 3D view.
  bool onWorldSpaceCanvas() const;

 private:
  Color tint_ = Color::white();
  std::uint64_t contentVersion_ = 0;
};

class Image : public Graphic {
  PLATFORM_TYPE(Image, Graphic, "platform.Image", 0)

 public:
  Image() = default;
  Image(const Image&) = default;

  // Sliced: nine pieces by the sprite's border; corners at the border's size
  // (a texture pixel per interface pixel, shrunk in proportion when the
  // rectangle is smaller than two borders), edges stretched along their
  // side, the centre both ways. A sprite without a border draws as Simple.
  enum class Type { Simple, Filled, Sliced };
  // Radial360: the part of the rectangle swept around its centre from the
  // origin's edge by fillAmount x 360 degrees.
  enum class FillMethod { Horizontal, Vertical, Radial360 };
  // For Horizontal: 0 fills from the left, 1 from the right; for Vertical: 0
  // from the bottom, 1 from the top.
  enum FillOrigin { Left = 0, Right = 1, Bottom = 0, Top = 1 };
  // For Radial360: the edge whose midpoint the sweep starts at.
  enum Origin360 { Origin360Bottom = 0, Origin360Right = 1, Origin360Top = 2, Origin360Left = 3 };

  Sprite sprite;  // no texture: the built-in white texture, so plain colour
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;
  float fillAmount = 1.0f;    // 0..1 of the rectangle a filled image covers
  bool fillClockwise = true;  // Radial360: the sweep's direction (y up)

  void Draw(ScreenDrawList& list, float groupAlpha) const override;
  void AddDrawnInputs(UiHasher& h) const override;
};

// A texture drawn whole over the rectangle (no sprite): its uv rectangle of
// the texture, tinted by the colour; plain colour without a texture.
class RawImage : public Graphic {
  PLATFORM_TYPE(RawImage, Graphic, "platform.RawImage", 0)

 public:
  RawImage() = default;
  RawImage(const RawImage&) = default;

  const Texture2D* texture = nullptr;  // borrowed; nullptr: plain colour
  Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height in texture coordinates

  void Draw(ScreenDrawList& list, float groupAlpha) const override;
  void AddDrawnInputs(UiHasher& h) const override;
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
  // Best fit: the label draws at the largest whole size from the minimum to
  // the maximum at which its text fits its area (wrapped at its width when it
  // wraps; each line within the width when not; the lines within the
  // height), else at the minimum. A minimum above the maximum uses the
  // maximum. fontSize stays as set.
  bool resizeTextForBestFit = false;
  int resizeTextMinSize = 10;  // pixels
  int resizeTextMaxSize = 40;  // pixels
  // Insets of the area the label lays out, fits and aligns in: left, top,
  // right, bottom (pixels).
  Vector4 margin;

  // The font this label draws with (nullptr when none can be read).
  const Font* ResolvedFont() const;
  // Whether `<b>` and `<size=N>` tags style the text (RichText) or draw as text.
  virtual bool supportsRichText() const { return false; }
  // The size the text wants at its font size, in interface pixels: the
  // widest line's advance width, and the lines' height, with the margins.
  // Read from the font's metrics alone, the same with or without a graphics
  // context; rich text tags count only as the text they show.
  float preferredWidth() const;
  float preferredHeight() const;
  // The size it draws at: fontSize, or the best fit's choice.
  float drawnFontSize() const;

  // Grows whenever a field that decides the label's size changed since the
  // last read (text, size, bold, font, wrapping, line spacing, best fit,
  // margins); the layout check reads it. Allocates only when the text
  // outgrows the copy it keeps.
  std::uint64_t layoutVersion() const;

  void Draw(ScreenDrawList& list, float groupAlpha) const override;
  void AddDrawnInputs(UiHasher& h) const override;

  // A tag of rich text that styles it: where it starts and ends in the text.
  struct TagSpan {
    std::uint32_t begin = 0, end = 0;  // bytes of the text
    enum class Kind : std::uint8_t { Bold, EndBold, Size, EndSize } kind = Kind::Bold;
    float size = 0.0f;  // pixels, for Size
  };
  // The tags that style the text, in order (none for a plain label). The
  // list is kept and parsed again only when the text changes.
  const std::vector<TagSpan>& tagSpans() const;

 private:
  struct LayoutMemo {
    std::string text;
    float fontSize = 0.0f;
    float lineSpacing = 0.0f;
    const Font* font = nullptr;
    bool bold = false;
    HorizontalWrapMode wrap = HorizontalWrapMode::Overflow;
    bool bestFit = false;
    int minSize = 0, maxSize = 0;
    Vector4 margin;
    std::uint64_t version = 0;
    std::uint64_t parsedVersion = 0;
    std::vector<TagSpan> spans;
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

  bool supportsRichText() const override { return true; }
};

}  // namespace platform
