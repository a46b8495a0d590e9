#include "platform/ui/graphics.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "platform/math/matrix4x4.h"

#include "platform/render/font.h"
#include "platform/render/screen_draw_list.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace platform {

namespace {

Color WithAlpha(Color c, float alpha) {
  c.a *= alpha;
  return c;
}

}  // namespace

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Color Graphic::drawnColor() const {
  const Color c = color * tint_;
  return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f)};
}

Canvas* Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(true); }

void Image::Draw(ScreenDrawList& list, float groupAlpha) const {
  const RectTransform* rect = rectTransform();
  if (rect == nullptr) return;
  Vector3 world[4];
  rect->GetWorldCorners(world);
  Vector2 corners[4] = {{world[0].x, world[0].y}, {world[1].x, world[1].y}, {world[2].x, world[2].y},
                        {world[3].x, world[3].y}};
  float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  if (sprite.texture != nullptr && sprite.width > 0.0f && sprite.height > 0.0f) sprite.UvRect(uv);
  if (type == Type::Filled) {
    const float f = std::clamp(fillAmount, 0.0f, 1.0f);
    if (f <= 0.0f) return;
    // Corners 0..3: lower left, upper left, upper right, lower right. The
    // filled part keeps the origin's edge and moves the opposite one in.
    auto lerp = [](Vector2 a, Vector2 b, float t) { return a + (b - a) * t; };
    const Vector2 ll = corners[0], ul = corners[1], ur = corners[2], lr = corners[3];
    if (fillMethod == FillMethod::Horizontal) {
      if (fillOrigin == 0) {
        corners[2] = lerp(ul, ur, f);
        corners[3] = lerp(ll, lr, f);
        uv[2] = uv[0] + (uv[2] - uv[0]) * f;
      } else {
        corners[0] = lerp(lr, ll, f);
        corners[1] = lerp(ur, ul, f);
        uv[0] = uv[2] - (uv[2] - uv[0]) * f;
      }
    } else if (fillOrigin == 0) {
      corners[1] = lerp(ll, ul, f);
      corners[2] = lerp(lr, ur, f);
      uv[3] = uv[1] + (uv[3] - uv[1]) * f;
    } else {
      corners[0] = lerp(ul, ll, f);
      corners[3] = lerp(ur, lr, f);
      uv[1] = uv[3] - (uv[3] - uv[1]) * f;
    }
  }
  list.DrawQuad(sprite.texture, corners, uv, WithAlpha(drawnColor(), groupAlpha));
}

namespace {

// Calls `line(first, length, width)` for each line of the text at `size`
// pixels: lines end at '\n' and, with a finite `maxWidth`, at the last space
// that keeps the line within it (a single word wider than that stays whole).
template <class Line>
void ForEachLine(const Font& font, std::string_view text, float size, float maxWidth, Line line) {
  const float k = size / font.pixelHeight();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t pos = start, end = text.size(), lastSpace = std::string_view::npos;
    float width = 0.0f, widthAtSpace = 0.0f;
    bool broke = false;
    while (pos < text.size()) {
      const std::size_t at = pos;
      const int cp = Font::NextCodePoint(text, pos);
      if (cp == '\n') {
        end = at;
        broke = true;
        break;
      }
      const float advance = font.GetGlyph(cp).advance * k;
      if (cp == ' ') {
        lastSpace = at;
        widthAtSpace = width;
      }
      if (width + advance > maxWidth && lastSpace != std::string_view::npos && cp != ' ') {
        end = lastSpace;
        width = widthAtSpace;
        pos = lastSpace + 1;
        broke = true;
        break;
      }
      width += advance;
    }
    if (!broke) end = text.size();
    line(text.substr(start, end - start), width);
    if (!broke) return;
    start = text[end] == '\n' ? end + 1 : pos;
  }
}

}  // namespace

const Font* Text::ResolvedFont() const {
  if (font != nullptr) return font;
  return bold ? Canvas::DefaultBoldFont() : Canvas::DefaultFont();
}

float Text::preferredWidth() const {
  const Font* f = ResolvedFont();
  if (f == nullptr || text.empty()) return 0.0f;
  float widest = 0.0f;
  ForEachLine(*f, text, fontSize, std::numeric_limits<float>::infinity(),
              [&widest](std::string_view, float width) { widest = std::max(widest, width); });
  return widest;
}

float Text::preferredHeight() const {
  const Font* f = ResolvedFont();
  if (f == nullptr || text.empty()) return 0.0f;
  const float k = fontSize / f->pixelHeight();
  const RectTransform* rect = rectTransform();
  const float maxWidth = horizontalOverflow == HorizontalWrapMode::Wrap && rect != nullptr
                             ? rect->rect().width()
                             : std::numeric_limits<float>::infinity();
  int lines = 0;
  ForEachLine(*f, text, fontSize, maxWidth, [&lines](std::string_view, float) { ++lines; });
  return (f->ascent() + f->descent()) * k + static_cast<float>(lines - 1) * f->lineHeight() * k * lineSpacing;
}

std::uint64_t Text::layoutVersion() const {
  LayoutMemo& m = *memo_;
  if (m.version == 0 || m.text != text || m.fontSize != fontSize || m.lineSpacing != lineSpacing || m.font != font ||
      m.bold != bold || m.wrap != horizontalOverflow) {
    m.text = text;
    m.fontSize = fontSize;
    m.lineSpacing = lineSpacing;
    m.font = font;
    m.bold = bold;
    m.wrap = horizontalOverflow;
    ++m.version;
  }
  return m.version;
}

void Text::Draw(ScreenDrawList& list, float groupAlpha) const {
  const RectTransform* rect = rectTransform();
  const Font* f = ResolvedFont();
  if (rect == nullptr || f == nullptr || text.empty()) return;
  // Laid out in the label's own rectangle, then turned and scaled with it.
  const platform::Rect local = rect->rect();
  const float k = fontSize / f->pixelHeight();
  const float ascent = f->ascent() * k, descent = f->descent() * k;
  const float step = f->lineHeight() * k * lineSpacing;
  const float maxWidth =
      horizontalOverflow == HorizontalWrapMode::Wrap ? local.width() : std::numeric_limits<float>::infinity();
  int lines = 0;
  ForEachLine(*f, text, fontSize, maxWidth, [&lines](std::string_view, float) { ++lines; });
  const float block = ascent + descent + static_cast<float>(lines - 1) * step;
  const int column = static_cast<int>(alignment) % 3;
  const int row = static_cast<int>(alignment) / 3;
  const float top = row == 0 ? local.yMax() : row == 1 ? (local.yMin() + local.yMax() + block) * 0.5f : local.yMin() + block;
  const Matrix4x4 toWorld = transform().localToWorldMatrix();
  const Color c = WithAlpha(drawnColor(), groupAlpha);
  float baseline = top - ascent;
  ForEachLine(*f, text, fontSize, maxWidth, [&](std::string_view line, float width) {
    float pen = column == 0 ? local.xMin() : column == 1 ? (local.xMin() + local.xMax() - width) * 0.5f : local.xMax() - width;
    for (std::size_t pos = 0; pos < line.size();) {
      const Font::Glyph& g = f->GetGlyph(Font::NextCodePoint(line, pos));
      if (g.x1 > g.x0 && g.y1 > g.y0) {
        const float x0 = pen + g.x0 * k, x1 = pen + g.x1 * k, y0 = baseline + g.y0 * k, y1 = baseline + g.y1 * k;
        auto at = [&toWorld](float x, float y) {
          const Vector3 w = toWorld.MultiplyPoint3x4(Vector3(x, y, 0.0f));
          return Vector2(w.x, w.y);
        };
        const Vector2 corners[4] = {at(x0, y0), at(x0, y1), at(x1, y1), at(x1, y0)};
        const float uv[4] = {g.u0, g.v0, g.u1, g.v1};
        list.DrawQuad(&f->atlas(), corners, uv, c);
      }
      pen += g.advance * k;
    }
    baseline -= step;
  });
}

}  // namespace platform
