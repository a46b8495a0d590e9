#include "platform/ui/graphics.h"

#include <algorithm>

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

Canvas* Graphic::canvas() const { return gameObject().GetComponentInParent<Canvas>(true); }

void Image::Draw(ScreenDrawList& list, float groupAlpha) const {
  const RectTransform* rect = rectTransform();
  if (rect == nullptr) return;
  Vector3 world[4];
  rect->GetWorldCorners(world);
  const Vector2 corners[4] = {{world[0].x, world[0].y}, {world[1].x, world[1].y}, {world[2].x, world[2].y},
                              {world[3].x, world[3].y}};
  list.DrawSprite(sprite, corners, WithAlpha(color, groupAlpha));
}

void Text::Draw(ScreenDrawList& list, float groupAlpha) const {
  const RectTransform* rect = rectTransform();
  const Font* f = font != nullptr ? font : Canvas::DefaultFont();
  if (rect == nullptr || f == nullptr || text.empty()) return;
  Vector3 world[4];
  rect->GetWorldCorners(world);
  float xMin = world[0].x, xMax = world[0].x, yMin = world[0].y, yMax = world[0].y;
  for (const Vector3& c : world) {
    xMin = std::min(xMin, c.x);
    xMax = std::max(xMax, c.x);
    yMin = std::min(yMin, c.y);
    yMax = std::max(yMax, c.y);
  }
  const float size = fontSize * transform().lossyScale().x;  // screen pixels
  const float k = size / f->pixelHeight();
  const float width = f->MeasureWidth(text, size);
  const float ascent = f->ascent() * k, descent = f->descent() * k;
  const int column = static_cast<int>(alignment) % 3;
  const int row = static_cast<int>(alignment) / 3;
  const float x = column == 0 ? xMin : column == 1 ? (xMin + xMax - width) * 0.5f : xMax - width;
  const float baseline = row == 0   ? yMax - ascent
                         : row == 1 ? (yMin + yMax) * 0.5f - (ascent - descent) * 0.5f
                                    : yMin + descent;
  list.DrawText(*f, text, Vector2(x, baseline), size, WithAlpha(color, groupAlpha));
}

}  // namespace platform
