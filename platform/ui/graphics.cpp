/*
 * Lays out and draws text labels, and gives graphics their drawn colour and the matrix into their
 * canvas's draw list. Text::tagSpans parses rich text tags into a balanced list, and Cursor
 * replays that list while it walks the code points, so measuring and drawing see the same styles.
 * ForEachLine alone decides where lines break; Measure sums its lines into a size, which the
 * preferred sizes, the best-fit search and the vertical alignment in Text::Draw rely on.
 * Text::layoutVersion compares the fields with a kept copy, and its number tells tagSpans when to
 * parse again.
 */
#include "vexa/platform/ui/graphics.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "vexa/platform/math/matrix4x4.h"

#include "vexa/platform/render/font.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/ui_components.h"
#include "vexa/platform/ui/ui_hasher.h"

namespace platform {

namespace {

Color WithAlpha(Color c, float alpha) {
  c.a *= alpha;
  return c;
}

}  // namespace

RectTransform* Graphic::rectTransform() const { return ui_components::On<RectTransform>(gameObject()); }

void Graphic::AddDrawnInputs(UiHasher& h) const {
  h.Add(drawnColor());
  h.Add(contentVersion_);
}

// Starts at the graphic's own object and passes over canvases that do not draw themselves. On a
// world-space canvas toWorld applies first and the canvas's inverse second, so the canvas's own
// placement cancels out. With no drawing canvas above, points stay in world space.
Matrix4x4 Graphic::drawMatrix() const {
  const Matrix4x4 toWorld = transform().localToWorldMatrix();
  // The canvas whose draw list it goes into: the nearest one drawing itself.
  for (const GameObject* g = &gameObject(); g != nullptr; g = g->parent())
    if (const Canvas* c = ui_components::On<Canvas>(*g); c != nullptr && c->drawsItself())
      return c->isWorldSpace() ? c->transform().worldToLocalMatrix() * toWorld : toWorld;
  return toWorld;
}

bool Graphic::onWorldSpaceCanvas() const {
  const Canvas* c = canvas();
  return c != nullptr && c->isWorldSpace();
}

void Text::AddDrawnInputs(UiHasher& h) const {
  Graphic::AddDrawnInputs(h);
  // The version covers the text and every field that shapes it.
  h.Add(layoutVersion());
  // Alignment moves lines without changing their size, so layoutVersion leaves it out and the key
  // needs it separately.
  h.Add(alignment);
}

Color Graphic::drawnColor() const {
  // Clamped after the product, so a tint above 1 can still brighten: 0.5 times 1.5 gives 0.75,
  // while 0.8 times 1.5 is held to 1.
  const Color c = color * tint_;
  return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f)};
}

Canvas* Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(true); }

namespace {

// Also the capacity of the open-tag stack in ParseSpans and of Cursor::sizes; the check in
// ParseSpans is what keeps both in bounds.
constexpr int kMaxTagDepth = 32;  // deeper opening tags draw as text
constexpr float kMaxTagSize = 1000.0f;

using TagSpan = Text::TagSpan;

// The tag starting at `at` (text[at] == '<'), when it is one of the four.
bool ParseTag(std::string_view text, std::size_t at, TagSpan& tag) {
  const std::size_t close = text.find('>', at);
  // A tag's body is at most 23 characters, so a '<' with its '>' far away stays text.
  if (close == std::string_view::npos || close - at > 24) return false;
  const std::string_view body = text.substr(at + 1, close - at - 1);
  tag.begin = static_cast<std::uint32_t>(at);
  tag.end = static_cast<std::uint32_t>(close + 1);
  if (body == "b") tag.kind = TagSpan::Kind::Bold;
  else if (body == "/b") tag.kind = TagSpan::Kind::EndBold;
  else if (body == "/size") tag.kind = TagSpan::Kind::EndSize;
  else if (body.starts_with("size=")) {
    const std::string_view number = body.substr(5);
    if (number.empty()) return false;
    // A scale of 0 means no decimal point yet. For "12.5" the value grows 1, 12, then the point
    // sets the scale to 0.1 and the 5 adds 0.5; a second point falls through to the rejection
    // below.
    float value = 0.0f, scale = 0.0f;
    for (const char ch : number) {
      if (ch == '.' && scale == 0.0f) {
        scale = 0.1f;
      } else if (ch >= '0' && ch <= '9') {
        const float digit = static_cast<float>(ch - '0');
        if (scale == 0.0f) value = value * 10.0f + digit;
        else {
          value += digit * scale;
          scale *= 0.1f;
        }
        if (value > kMaxTagSize) return false;
      } else {
        return false;
      }
    }
    // Rejects "0" and a lone ".", since a tag size of zero would give glyphs no extent.
    if (!(value > 0.0f)) return false;
    tag.kind = TagSpan::Kind::Size;
    tag.size = value;
  } else {
    return false;
  }
  return true;
}

// The tags that style the text: an opening tag with its closing one of the
// same kind, nested; the rest draws as text. `out` keeps its storage.
void ParseSpans(std::string_view text, std::vector<TagSpan>& out) {
  out.clear();
  std::size_t open[kMaxTagDepth];  // indices into out of the open tags
  int depth = 0;
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    TagSpan tag;
    if (!ParseTag(text, at, tag)) continue;
    if (tag.kind == TagSpan::Kind::Bold || tag.kind == TagSpan::Kind::Size) {
      if (depth == kMaxTagDepth) continue;
      open[depth++] = out.size();
      out.push_back(tag);
    } else {
      const TagSpan::Kind opening = tag.kind == TagSpan::Kind::EndBold ? TagSpan::Kind::Bold : TagSpan::Kind::Size;
      // Only the innermost open tag can be closed. In "<b><size=20>x</b>" the closing tag meets a
      // Size, so it is skipped, both openings stay unclosed, and all three draw as text.
      if (depth == 0 || out[open[depth - 1]].kind != opening) continue;  // stray: drawn as text
      --depth;
      out.push_back(tag);
    }
    // The loop searches on from at + 1, which is then the byte right after this tag.
    at = tag.end - 1;
  }
  // Opening tags never closed draw as text.
  for (int i = 0; i < depth; ++i) out[open[i]].end = 0;
  // A parsed tag ends past its '>', so an end of 0 is free to mark the unclosed ones. Once they
  // are gone, openings and closings balance and Cursor's depths cannot go below zero.
  std::erase_if(out, [](const TagSpan& t) { return t.end == 0; });
}

// Walks the text's code points with the style its tags give them.
struct Cursor {
  std::string_view text;
  const std::vector<TagSpan>* spans = nullptr;
  std::size_t span = 0;
  std::size_t pos = 0;
  int boldDepth = 0;
  int sizeDepth = 0;
  float sizes[kMaxTagDepth] = {};

  void SkipTags() {
    // Spans are in text order and do not overlap, so comparing the next one is enough; the loop
    // takes tags that stand back to back. The cursor must step through the text from a matching
    // span index, as a position moved past a span's start would never match it.
    while (span < spans->size() && (*spans)[span].begin == pos) {
      const TagSpan& t = (*spans)[span++];
      switch (t.kind) {
        case TagSpan::Kind::Bold: ++boldDepth; break;
        case TagSpan::Kind::EndBold: --boldDepth; break;
        case TagSpan::Kind::Size: sizes[sizeDepth++] = t.size; break;
        case TagSpan::Kind::EndSize: --sizeDepth; break;
      }
      pos = t.end;
    }
  }
  bool Next(int& cp) {
    SkipTags();
    if (pos >= text.size()) return false;
    cp = Font::NextCodePoint(text, pos);
    return true;
  }
  // A size tag is absolute and replaces the base size, so tagged text keeps its size while best
  // fit tries others.
  float Size(float base) const { return sizeDepth > 0 ? sizes[sizeDepth - 1] : base; }
};

// What a label lays its text out with.
struct Style {
  const Font* plain = nullptr;
  const Font* heavy = nullptr;  // for <b>
  float size = 0.0f;
  float lineSpacing = 1.0f;
  const Font& FontOf(const Cursor& c) const { return c.boldDepth > 0 ? *heavy : *plain; }
};

// Calls `line(start, end, width, size)` for each line: `start` the cursor at
// its first byte, `end` the byte after it, `width` its advance width and
// `size` the largest size on it. Lines end at '\n' and, with a finite
// `maxWidth`, at the last space that keeps the line within it (a single word
// wider than that stays whole).
template <class Line>
void ForEachLine(const Style& style, std::string_view text, const std::vector<TagSpan>& spans, float maxWidth, Line line) {
  Cursor c;
  c.text = text;
  c.spans = &spans;
  while (true) {
    // A copy of the whole cursor, so a caller can replay the line with the bold and size state in
    // force at its start.
    const Cursor start = c;
    float width = 0.0f, largest = 0.0f;
    bool hasSpace = false, ended = false;
    Cursor afterSpace;
    std::size_t spaceAt = 0, end = 0;
    float widthAtSpace = 0.0f, largestAtSpace = 0.0f;
    while (true) {
      c.SkipTags();
      const std::size_t at = c.pos;
      int cp = 0;
      if (!c.Next(cp)) {
        end = text.size();
        ended = true;
        break;
      }
      if (cp == '\n') {
        end = at;
        break;
      }
      const float size = c.Size(style.size);
      // Glyph metrics are in pixels at the font's pixelHeight: an advance of 20 at height 40
      // becomes 7 at size 14.
      const float advance = style.FontOf(c).GetGlyph(cp).advance * size / style.FontOf(c).pixelHeight();
      if (cp == ' ') {
        hasSpace = true;
        spaceAt = at;
        // Taken after the space was read, so the next line starts behind it; width and largest are
        // saved from before it, so the space does not count in the line.
        afterSpace = c;
        widthAtSpace = width;
        largestAtSpace = largest;
      }
      // Spaces never cause a break themselves and may hang past the width. The break needs a space
      // on this line, so the cursor always resumes beyond the line's start and the loop moves
      // forward. An infinite maxWidth never breaks here.
      if (width + advance > maxWidth && hasSpace && cp != ' ') {
        end = spaceAt;
        width = widthAtSpace;
        largest = largestAtSpace;
        c = afterSpace;
        break;
      }
      width += advance;
      largest = std::max(largest, size);
    }
    // A line without characters still takes up height, at the size in force where it starts. Text
    // ending in '\n' yields such a line last.
    if (largest <= 0.0f) largest = start.Size(style.size);
    line(start, end, width, largest);
    if (ended) return;
  }
}

struct Measured {
  float width = 0.0f;
  float height = 0.0f;
};

// The widest line and the lines' height: the first line's ascent, a line
// step per further line (each at its largest size) and the last's descent.
Measured Measure(const Style& style, std::string_view text, const std::vector<TagSpan>& spans, float maxWidth) {
  Measured m;
  const Font& f = *style.plain;
  float lastK = 0.0f;
  bool first = true;
  ForEachLine(style, text, spans, maxWidth, [&](const Cursor&, std::size_t, float width, float size) {
    const float k = size / f.pixelHeight();
    m.width = std::max(m.width, width);
    // Text::Draw lowers its baseline by the same steps; change both together, or the block height
    // no longer matches the drawn lines. The plain font sets the steps even on bold lines.
    m.height += first ? f.ascent() * k : f.lineHeight() * k * style.lineSpacing;
    lastK = k;
    first = false;
  });
  m.height += f.descent() * lastK;
  return m;
}

const std::vector<TagSpan>& NoSpans() {
  static const std::vector<TagSpan> none;
  return none;
}

}  // namespace

const Font* Text::ResolvedFont() const {
  if (font != nullptr) return font;
  return bold ? Canvas::DefaultBoldFont() : Canvas::DefaultFont();
}

const std::vector<Text::TagSpan>& Text::tagSpans() const {
  if (!supportsRichText()) return NoSpans();
  const std::uint64_t version = layoutVersion();
  LayoutMemo& m = *memo_;
  // layoutVersion is at least 1 and parsedVersion starts at 0, so the first call parses. The
  // version covers the other layout fields too, so a new fontSize also parses again.
  if (m.parsedVersion != version) {
    ParseSpans(text, m.spans);
    m.parsedVersion = version;
  }
  return m.spans;
}

namespace {

bool StyleOf(const Text& label, float size, Style& style) {
  style.plain = label.ResolvedFont();
  if (style.plain == nullptr) return false;
  // A label with its own font uses it for bold text as well, so <b> changes nothing there. After a
  // true return both font pointers are set.
  style.heavy = label.font != nullptr ? label.font : Canvas::DefaultBoldFont();
  if (style.heavy == nullptr) style.heavy = style.plain;
  style.size = size;
  style.lineSpacing = label.lineSpacing;
  return true;
}

// The area the label lays out in: its rectangle less the margins.
platform::Rect Area(const Text& label) {
  const RectTransform* rect = label.rectTransform();
  const platform::Rect r = rect != nullptr ? rect->rect() : platform::Rect::zero();
  // y points up, so the bottom margin (w) raises yMin and the top margin (y) lowers yMax.
  return platform::Rect::MinMaxRect(r.xMin() + label.margin.x, r.yMin() + label.margin.w, r.xMax() - label.margin.z,
                                    r.yMax() - label.margin.y);
}

}  // namespace

float Text::preferredWidth() const {
  Style style;
  if (text.empty() || !StyleOf(*this, fontSize, style)) return 0.0f;
  return Measure(style, text, tagSpans(), std::numeric_limits<float>::infinity()).width + margin.x + margin.z;
}

float Text::preferredHeight() const {
  Style style;
  if (text.empty() || !StyleOf(*this, fontSize, style)) return 0.0f;
  // A wrapping label's height depends on its current width, so the rectangle's width must be
  // settled before this is read.
  const float maxWidth = horizontalOverflow == HorizontalWrapMode::Wrap && rectTransform() != nullptr
                             ? Area(*this).width()
                             : std::numeric_limits<float>::infinity();
  return Measure(style, text, tagSpans(), maxWidth).height + margin.y + margin.w;
}

float Text::drawnFontSize() const {
  if (!resizeTextForBestFit) return fontSize;
  const int most = resizeTextMaxSize;
  if (resizeTextMinSize > most) return static_cast<float>(std::max(most, 1));
  const int least = std::max(1, resizeTextMinSize);
  Style style;
  // Reached with most below least only when the maximum is under 1, and the result is then 1.
  if (text.empty() || most < least || !StyleOf(*this, fontSize, style)) return static_cast<float>(std::max(least, most));
  const platform::Rect area = Area(*this);
  const bool wrap = horizontalOverflow == HorizontalWrapMode::Wrap;
  const std::vector<TagSpan>& spans = tagSpans();
  auto fits = [&](int size) {
    style.size = static_cast<float>(size);
    const Measured m = Measure(style, text, spans, wrap ? area.width() : std::numeric_limits<float>::infinity());
    return m.height <= area.height() && (wrap || m.width <= area.width());
  };
  // The largest whole size that fits: the text grows with its size.
  int lo = least, hi = most;
  if (!fits(lo)) return static_cast<float>(lo);
  while (lo < hi) {
    // Rounds up so that lo = mid always advances: with lo 10 and hi 11, mid is 11, where rounding
    // down would give 10 forever. lo is always a size known to fit.
    const int mid = lo + (hi - lo + 1) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid - 1;
  }
  return static_cast<float>(lo);
}

std::uint64_t Text::layoutVersion() const {
  LayoutMemo& m = *memo_;
  // Version 0 means nothing was copied yet and forces the first fill, even when the fields equal
  // the memo's defaults. A new field that affects size must be both compared and copied here.
  if (m.version == 0 || m.text != text || m.fontSize != fontSize || m.lineSpacing != lineSpacing || m.font != font ||
      m.bold != bold || m.wrap != horizontalOverflow || m.bestFit != resizeTextForBestFit ||
      m.minSize != resizeTextMinSize || m.maxSize != resizeTextMaxSize || m.margin != margin) {
    m.text = text;
    m.fontSize = fontSize;
    m.lineSpacing = lineSpacing;
    m.font = font;
    m.bold = bold;
    m.wrap = horizontalOverflow;
    m.bestFit = resizeTextForBestFit;
    m.minSize = resizeTextMinSize;
    m.maxSize = resizeTextMaxSize;
    m.margin = margin;
    ++m.version;
  }
  return m.version;
}

void Text::Draw(ScreenDrawList& list, float groupAlpha) const {
  const RectTransform* rect = rectTransform();
  Style style;
  if (rect == nullptr || text.empty() || !StyleOf(*this, drawnFontSize(), style)) return;
  // Laid out in the label's own area, then turned and scaled with it.
  const platform::Rect local = Area(*this);
  const Font& f = *style.plain;
  const float maxWidth =
      horizontalOverflow == HorizontalWrapMode::Wrap ? local.width() : std::numeric_limits<float>::infinity();
  const std::vector<TagSpan>& spans = tagSpans();
  const float block = Measure(style, text, spans, maxWidth).height;
  // Relies on TextAnchor's order, three columns to a row: MiddleRight is 5, so column 2 and row 1.
  const int column = static_cast<int>(alignment) % 3;
  const int row = static_cast<int>(alignment) / 3;
  // The top edge of the text block. In an area from 0 to 100 with a block of 40, Middle gives 70,
  // so the lines fill 70 down to 30.
  const float top = row == 0 ? local.yMax() : row == 1 ? (local.yMin() + local.yMax() + block) * 0.5f : local.yMin() + block;
  const Matrix4x4 toWorld = drawMatrix();
  const Color c = WithAlpha(drawnColor(), groupAlpha);
  float baseline = top;
  bool first = true;
  ForEachLine(style, text, spans, maxWidth, [&](const Cursor& start, std::size_t end, float width, float size) {
    const float lineK = size / f.pixelHeight();
    baseline -= first ? f.ascent() * lineK : f.lineHeight() * lineK * style.lineSpacing;
    first = false;
    float pen = column == 0 ? local.xMin() : column == 1 ? (local.xMin() + local.xMax() - width) * 0.5f : local.xMax() - width;
    Cursor r = start;
    // Tags are skipped before the position is tested. Otherwise, in "a</b>" followed by '\n', Next
    // would step over the tag and return the newline that ends the line.
    for (r.SkipTags(); r.pos < end; r.SkipTags()) {
      int cp = 0;
      if (!r.Next(cp)) break;
      const Font& glyphFont = style.FontOf(r);
      const float k = r.Size(style.size) / glyphFont.pixelHeight();
      const Font::Glyph& g = glyphFont.GetGlyph(cp);
      // Glyphs without an area, such as a space, draw no quad but still move the pen.
      if (g.x1 > g.x0 && g.y1 > g.y0) {
        const float x0 = pen + g.x0 * k, x1 = pen + g.x1 * k, y0 = baseline + g.y0 * k, y1 = baseline + g.y1 * k;
        auto at = [&toWorld](float x, float y) {
          const Vector3 w = toWorld.MultiplyPoint3x4(Vector3(x, y, 0.0f));
          return Vector2(w.x, w.y);
        };
        const Vector2 corners[4] = {at(x0, y0), at(x0, y1), at(x1, y1), at(x1, y0)};
        const float uv[4] = {g.u0, g.v0, g.u1, g.v1};
        list.DrawQuad(&glyphFont.atlas(), corners, uv, c);
      }
      pen += g.advance * k;
    }
  });
}

}  // namespace platform
