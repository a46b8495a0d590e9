/*
 * Maps the screen's safe rectangle in pixels to anchor fractions of its own rect. Update polls
 * through Apply, which compares the screen values with those of the last successful fit and
 * returns early when they match. The authored offsets are captured once, before the first fit, and
 * written back after each one.
 */
#include "vexa/drivers/mobile/VEXA_UI_MobileSafeArea.h"

#include <algorithm>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/ui/rect_transform.h"

namespace QuorvaneGames {

namespace {

using platform::Mathf;

// The padding of one axis: at most what leaves the safe extent a pixel.
float Padding(float extra, float safeExtent) {
  if (!(extra > 0.0f)) return 0.0f;
  // For a safe extent of 100 and a padding of 80 the result is 49.5, which leaves 1 pixel between
  // the two sides.
  return std::min(extra, std::max(0.0f, (safeExtent - 1.0f) * 0.5f));
}

}  // namespace

void VEXA_UI_MobileSafeArea::Awake() { CaptureAuthored(); }

void VEXA_UI_MobileSafeArea::CaptureAuthored() {
  if (rectTransformCached.get() == nullptr) rectTransformCached = GetComponent<platform::RectTransform>();
  const platform::RectTransform* rect = rectTransformCached.get();
  if (authoredCaptured || rect == nullptr) return;
  authoredOffsetMin = rect->offsetMin();
  authoredOffsetMax = rect->offsetMax();
  authoredCaptured = true;
}

void VEXA_UI_MobileSafeArea::Apply(bool force) {
  CaptureAuthored();
  platform::RectTransform* rect = rectTransformCached.get();
  if (rect == nullptr) return;
  platform::Rect safe = platform::Screen::safeArea();
  const int width = platform::Screen::width();
  const int height = platform::Screen::height();
  const platform::ScreenOrientation orientation = platform::Screen::orientation();
  if (!force && applied && safe == lastSafeArea && width == lastScreenWidth && height == lastScreenHeight &&
      orientation == lastOrientation)
    return;
  // Returns without recording anything, so the next frame tries again.
  if (width <= 0 || height <= 0) return;
  // The reported rectangle is remembered, not the full-screen substitute below; otherwise the
  // comparison would fail and refit every frame.
  const platform::Rect reported = safe;
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  if (safe.width() <= 0.0f || safe.height() <= 0.0f) safe = platform::Rect(0.0f, 0.0f, w, h);

  platform::Vector2 min(0.0f, 0.0f), max(1.0f, 1.0f);
  if (applyHorizontal) {
    const float pad = Padding(extraPadding, safe.width());
    // For a screen 2400 wide, a safe area from 100 with width 2200 and a padding of 20, the
    // anchors are 120 / 2400 = 0.05 and 2280 / 2400 = 0.95.
    min.x = (safe.x() + pad) / w;
    max.x = (safe.x() + pad + safe.width() - 2.0f * pad) / w;
  }
  if (applyVertical) {
    const float pad = Padding(extraPadding, safe.height());
    min.y = (safe.y() + pad) / h;
    max.y = (safe.y() + pad + safe.height() - 2.0f * pad) / h;
  }
  min = {Mathf::Clamp01(min.x), Mathf::Clamp01(min.y)};
  max = {Mathf::Clamp01(max.x), Mathf::Clamp01(max.y)};
  if (!(min.x < max.x) || !(min.y < max.y)) return;

  rect->SetAnchors(min, max);
  rect->SetOffsetMin(authoredOffsetMin);
  rect->SetOffsetMax(authoredOffsetMax);
  lastSafeArea = reported;
  lastScreenWidth = width;
  lastScreenHeight = height;
  lastOrientation = orientation;
  applied = true;
}

}  // namespace QuorvaneGames
