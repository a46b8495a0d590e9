#pragma once
// Font: a TrueType font rasterised once, at one pixel height, into a glyph
// atlas (a texture with white pixels whose alpha is the glyph coverage), with
// the metrics to lay text out: advances, kerning-free widths, ascent and
// descent. Text drawn at another size scales the baked glyphs. Covers the
// code points 32..255, the Greek letters, the dashes, quotes, bullet and
// ellipsis, the arrows and the minus sign (`kCodePointRanges`); others draw
// as '?'. Fonts are trusted files (the system's DejaVu fonts); the caller owns
// the font.

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "vexa/platform/render/texture.h"

namespace platform {

class Font {
 public:
  struct CodePointRange {
    int first, last;  // inclusive
  };
  // The baked code points, ascending; the first range is read by index.
  static constexpr CodePointRange kCodePointRanges[] = {
      {32, 255}, {0x0391, 0x03C9}, {0x2010, 0x2027}, {0x2030, 0x203A}, {0x2190, 0x2195}, {0x2212, 0x2212}};

  struct Glyph {
    float x0, y0, x1, y1;  // the glyph's box from the pen on the baseline, pixels (y up)
    float u0, v0, u1, v1;  // its texture coordinates in the atlas
    float advance;         // pixels to the next pen position
  };

  // nullptr (logged error) when the file cannot be read or is no font.
  static std::unique_ptr<Font> Load(const std::filesystem::path& path, float pixelHeight = 32.0f);
  // DejaVu Sans from the system's fonts.
  static std::unique_ptr<Font> LoadDefault(float pixelHeight = 32.0f);
  static const char* DefaultPath();
  // DejaVu Sans Bold likewise.
  static std::unique_ptr<Font> LoadDefaultBold(float pixelHeight = 32.0f);
  static const char* DefaultBoldPath();

  float pixelHeight() const { return pixelHeight_; }
  float ascent() const { return ascent_; }    // pixels above the baseline at the baked size
  float descent() const { return descent_; }  // pixels below the baseline (positive)
  float lineHeight() const { return ascent_ + descent_ + lineGap_; }
  const Texture2D& atlas() const { return *atlas_; }
  // The glyph for a code point ('?' for one not baked).
  const Glyph& GetGlyph(int codePoint) const;
  // The width of a line of UTF-8 text drawn at `size` pixels.
  float MeasureWidth(std::string_view utf8, float size) const;

  // Decodes the next code point of UTF-8 text at `pos` (advanced past it);
  // a malformed sequence reads as one '?'.
  static int NextCodePoint(std::string_view utf8, std::size_t& pos);

 private:
  Font() = default;
  float pixelHeight_ = 0;
  float ascent_ = 0;
  float descent_ = 0;
  float lineGap_ = 0;
  std::vector<Glyph> glyphs_;
  std::unique_ptr<Texture2D> atlas_;
};

}  // namespace platform
