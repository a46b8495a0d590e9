/*
 * Bakes a TrueType file's glyphs into one square texture and measures text from the stored
 * metrics. Load reads and checks the file, packs the code point ranges at one height, flips the
 * coverage into texture rows and turns each packed box y up. The glyph array holds the ranges end
 * to end in table order, and GetGlyph walks the same table to find an index, so both depend on
 * that order. MeasureWidth decodes text with NextCodePoint and adds up the advances.
 */
#include "vexa/platform/render/font.h"

#include <stb_truetype.h>

#include <array>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/storage/files.h"

namespace platform {

namespace {
// Sums the inclusive ranges at compile time, {32, 255} giving 224, so a range added to the table
// resizes the glyph arrays by itself.
constexpr int FontGlyphCount() {
  int count = 0;
  for (const Font::CodePointRange& r : Font::kCodePointRanges) count += r.last - r.first + 1;
  return count;
}
constexpr int kGlyphCount = FontGlyphCount();
constexpr std::size_t kRangeCount = std::size(Font::kCodePointRanges);
}  // namespace

const char* Font::DefaultPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

std::unique_ptr<Font> Font::LoadDefault(float pixelHeight) { return Load(DefaultPath(), pixelHeight); }

const char* Font::DefaultBoldPath() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }

std::unique_ptr<Font> Font::LoadDefaultBold(float pixelHeight) { return Load(DefaultBoldPath(), pixelHeight); }

std::unique_ptr<Font> Font::Load(const std::filesystem::path& path, float pixelHeight) {
  FileResult<std::vector<std::uint8_t>> bytes = Files::ReadAllBytes(path);
  if (!bytes) {
    Debug::LogError(fmt::format("Font: {} was not loaded: {}", path.string(), bytes.message()));
    return nullptr;
  }
  stbtt_fontinfo info;
  const std::vector<std::uint8_t>& data = bytes.value;
  // The size test comes first because the stb calls are given no length and read the header
  // straight from the pointer.
  if (data.size() < 12 || stbtt_GetFontOffsetForIndex(data.data(), 0) < 0 ||
      stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)) == 0) {
    Debug::LogError(fmt::format("Font: {} is no TrueType font", path.string()));
    return nullptr;
  }
  // Written as a negated range so that NaN, which fails every comparison, also falls back to 32.
  if (!(pixelHeight >= 4.0f && pixelHeight <= 256.0f)) pixelHeight = 32.0f;
  auto font = std::unique_ptr<Font>(new Font());
  font->pixelHeight_ = pixelHeight;
  const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  font->ascent_ = static_cast<float>(ascent) * scale;
  // Font files give the descent as negative below the baseline; the sign is turned so that
  // lineHeight can add it.
  font->descent_ = -static_cast<float>(descent) * scale;
  font->lineGap_ = static_cast<float>(gap) * scale;

  // A first atlas side from about half of pixelHeight^2 per glyph (most are
  // narrower than tall, and the Greek and punctuation ones smaller still);
  // the loop doubles it while the glyphs do not fit.
  int side = 128;
  while (static_cast<float>(side * side) < pixelHeight * pixelHeight * static_cast<float>(kGlyphCount) * 0.55f) side *= 2;
  std::vector<unsigned char> coverage;
  std::vector<stbtt_packedchar> packed(kGlyphCount);
  bool fitted = false;
  // At 32 px the 323 glyphs need an estimated 181,900 pixels, so the first side tried is 512. Past
  // 4096 the load gives up.
  for (; side <= 4096 && !fitted; side *= 2) {
    coverage.assign(static_cast<std::size_t>(side) * static_cast<std::size_t>(side), 0);
    stbtt_pack_context pack;
    // Stride 0 means tightly packed rows, and the one-pixel padding keeps neighbouring glyphs
    // apart when the atlas is sampled with filtering.
    if (stbtt_PackBegin(&pack, coverage.data(), side, side, 0, 1, nullptr) == 0) break;
    std::array<stbtt_pack_range, kRangeCount> ranges{};
    int offset = 0;
    for (std::size_t r = 0; r < kRangeCount; ++r) {
      ranges[r].font_size = pixelHeight;
      ranges[r].first_unicode_codepoint_in_range = kCodePointRanges[r].first;
      ranges[r].num_chars = kCodePointRanges[r].last - kCodePointRanges[r].first + 1;
      // Each range writes its results right behind the previous one's, which gives the index order
      // GetGlyph relies on.
      ranges[r].chardata_for_range = packed.data() + offset;
      offset += ranges[r].num_chars;
    }
    fitted = stbtt_PackFontRanges(&pack, data.data(), 0, ranges.data(), static_cast<int>(kRangeCount)) != 0;
    stbtt_PackEnd(&pack);
    // Leaves before the loop doubles side again: the code below needs the side that was actually
    // packed.
    if (fitted) break;
  }
  if (!fitted) {
    Debug::LogError(fmt::format("Font: the glyphs of {} at {} px do not fit an atlas", path.string(), pixelHeight));
    return nullptr;
  }
  // The atlas rows run bottom up like every texture: flip the packer's rows.
  font->atlas_ = std::make_unique<Texture2D>(side, side, false);
  font->atlas_->SetName("Font atlas");
  font->atlas_->SetWrapMode(TextureWrapMode::Clamp);
  std::vector<Color32> pixels(coverage.size());
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)] =
          Color32(255, 255, 255, coverage[static_cast<std::size_t>(side - 1 - y) * static_cast<std::size_t>(side) +
                                          static_cast<std::size_t>(x)]);
  font->atlas_->SetPixels32(pixels);
  font->atlas_->Apply(false, false);
  const float inv = 1.0f / static_cast<float>(side);
  font->glyphs_.resize(kGlyphCount);
  for (int i = 0; i < kGlyphCount; ++i) {
    const stbtt_packedchar& p = packed[static_cast<std::size_t>(i)];
    Glyph& g = font->glyphs_[static_cast<std::size_t>(i)];
    // The packer's offsets run y down from the baseline; ours y up.
    g.x0 = p.xoff;
    g.x1 = p.xoff2;
    // Negating y swaps the edges: yoff -20 and yoff2 4 become y0 = -4 and y1 = 20.
    g.y0 = -p.yoff2;
    g.y1 = -p.yoff;
    g.u0 = static_cast<float>(p.x0) * inv;
    g.u1 = static_cast<float>(p.x1) * inv;
    // The rows were flipped, so the packer's lower edge gives v0: y1 = 128 in a 512 atlas is 0.75.
    g.v0 = 1.0f - static_cast<float>(p.y1) * inv;
    g.v1 = 1.0f - static_cast<float>(p.y0) * inv;
    g.advance = p.xadvance;
  }
  return font;
}

const Font::Glyph& Font::GetGlyph(int codePoint) const {
  int offset = 0;
  for (const CodePointRange& r : kCodePointRanges) {
    if (codePoint >= r.first && codePoint <= r.last)
      return glyphs_[static_cast<std::size_t>(offset + codePoint - r.first)];
    // Skips the glyphs of the ranges passed, so 0x0391, first in the second range, has index 224.
    offset += r.last - r.first + 1;
  }
  // '?' is 63, so its index is 31; this holds only while the first range contains it.
  return glyphs_[static_cast<std::size_t>('?' - kCodePointRanges[0].first)];
}

float Font::MeasureWidth(std::string_view utf8, float size) const {
  const float k = size / pixelHeight_;
  float width = 0.0f;
  for (std::size_t pos = 0; pos < utf8.size();) width += GetGlyph(NextCodePoint(utf8, pos)).advance * k;
  return width;
}

// Needs pos inside the text, since the lead byte is read before any length check. Every path moves
// pos forward by at least one, which is what ends MeasureWidth's loop.
int Font::NextCodePoint(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(pos);
  int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
  if (length == 0 || pos + static_cast<std::size_t>(length) > s.size()) {
    ++pos;
    return '?';
  }
  // Keeps the lead byte's payload bits: for length 3 the mask is 0x0f, so 0xE2 gives 2.
  int cp = length == 1 ? c : c & (0x7f >> length);
  for (int i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + static_cast<std::size_t>(i));
    if ((b & 0xc0) != 0x80) {
      // Steps over the lead byte only, so E2 41 reads as '?' and then 'A' when another byte
      // follows.
      ++pos;
      return '?';
    }
    // Each continuation byte adds six bits: E2 80 A2 goes 0x2, 0x80, 0x2022, the bullet.
    cp = (cp << 6) | (b & 0x3f);
  }
  pos += static_cast<std::size_t>(length);
  return cp;
}

}  // namespace platform
