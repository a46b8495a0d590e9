/*
 * Keeps recent samples in one ring per series and turns them into flat coloured quads. PushSample
 * and SetStaticCurve write a ring and set the shared _dirty flag; LateUpdate trades that flag for
 * a single redraw request, and Draw only reads the rings. Head and count tie the two sides
 * together: the slot before head is the newest sample, and the slot count places back is the
 * oldest. Rings are resized by writing calls alone, so Draw must cope with a length that differs
 * from maxSamples.
 */
#include "vexa/ui/VEXA_UIGraph.h"

#include <algorithm>
#include <cmath>

#include "vexa/platform/math/animation_curve.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/render/screen_draw_list.h"
#include "vexa/platform/ui/rect_transform.h"

namespace QuorvaneGames {

namespace {

using platform::Color;
using platform::Mathf;
using platform::Vector2;

// Maps the graph's local points into its draw list's plane and adds plain
// colour quads.
struct GraphQuads {
  platform::ScreenDrawList& list;
  platform::Matrix4x4 toPlane;
  float alpha;

  Vector2 Map(Vector2 p) const {
    const platform::Vector3 q = toPlane.MultiplyPoint3x4(platform::Vector3(p.x, p.y, 0.0f));
    return {q.x, q.y};
  }
  void Quad(Vector2 a, Vector2 b, Vector2 c, Vector2 d, Color color) const {
    static constexpr float kWholeTexture[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const Vector2 corners[4] = {Map(a), Map(b), Map(c), Map(d)};
    color.a *= alpha;
    list.DrawQuad(nullptr, corners, kWholeTexture, color);
  }
  void Box(float x0, float y0, float x1, float y1, Color color) const {
    Quad({x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, color);
  }
};

// The k-th oldest of the series' valid samples; the ring is the series' own
// array, which keeps its length until its next push after maxSamples changed.
float GraphSampleAt(const VEXA_UIGraph::GraphSeries& s, int k) {
  const int size = static_cast<int>(s.samples.size());
  // Head minus count can be negative and % keeps the sign, hence the second wrap: with 4 slots,
  // head 1 and count 4, k = 0 gives -3, then slot 1, the oldest. An empty ring would divide by
  // zero, so callers stay below GraphValidCount, which is 0 then.
  return s.samples[static_cast<std::size_t>(((s.head - s.count + k) % size + size) % size)];
}

// How many samples of the series can be read: never more than its ring holds.
int GraphValidCount(const VEXA_UIGraph::GraphSeries& s) {
  return std::clamp(s.count, 0, static_cast<int>(s.samples.size()));
}

}  // namespace

// A change of capacity discards the history, because the old slots would no longer line up with
// head and count.
void VEXA_UIGraph::EnsureRing(GraphSeries& s) const {
  const auto capacity = static_cast<std::size_t>(Capacity());
  if (s.samples.size() == capacity) return;
  s.samples.assign(capacity, 0.0f);
  s.head = 0;
  s.count = 0;
}

void VEXA_UIGraph::PushSample(int seriesIndex, float value) {
  if (seriesIndex < 0 || seriesIndex >= static_cast<int>(series.size())) return;
  GraphSeries& s = series[static_cast<std::size_t>(seriesIndex)];
  EnsureRing(s);
  const int capacity = Capacity();
  // head is a public field, so it is clamped before it indexes the ring. With capacity 256, a
  // write at 255 moves head to 0, and count stays at 256 while the oldest value is overwritten.
  s.samples[static_cast<std::size_t>(std::clamp(s.head, 0, capacity - 1))] = value;
  s.head = (std::clamp(s.head, 0, capacity - 1) + 1) % capacity;
  s.count = std::min(s.count + 1, capacity);
  _dirty = true;
}

void VEXA_UIGraph::PushSamples(std::span<const float> values) {
  const std::size_t n = std::min(values.size(), series.size());
  for (std::size_t i = 0; i < n; ++i) PushSample(static_cast<int>(i), values[i]);
}

void VEXA_UIGraph::SetStaticCurve(int seriesIndex, const platform::AnimationCurve* curve, float xMin, float xMax,
                                  int resolution) {
  if (seriesIndex < 0 || seriesIndex >= static_cast<int>(series.size()) || curve == nullptr) return;
  // One point would divide 0 by 0 in the spacing below.
  resolution = std::max(resolution, 2);
  if (resolution > maxSamples) maxSamples = resolution;
  const int capacity = Capacity();
  GraphSeries& s = series[static_cast<std::size_t>(seriesIndex)];
  s.samples.assign(static_cast<std::size_t>(capacity), 0.0f);
  const float last = static_cast<float>(resolution - 1);
  for (int i = 0; i < resolution; ++i)
    s.samples[static_cast<std::size_t>(i)] =
        curve->Evaluate(xMin + (xMax - xMin) * Mathf::Clamp01(static_cast<float>(i) / last));
  s.count = resolution;
  // Laid out as if the points had been pushed one by one: 64 points in a ring of 256 leave head at
  // 64, 256 points leave it at 0, and both ways the oldest is slot 0.
  s.head = resolution % capacity;
  _dirty = true;
}

void VEXA_UIGraph::Clear() {
  for (GraphSeries& s : series) {
    s.head = 0;
    s.count = 0;
    std::fill(s.samples.begin(), s.samples.end(), 0.0f);
  }
  _dirty = true;
}

void VEXA_UIGraph::LateUpdate() {
  if (!_dirty) return;
  _dirty = false;
  SetVerticesDirty();
}

void VEXA_UIGraph::Draw(platform::ScreenDrawList& list, float groupAlpha) const {
  const platform::RectTransform* rt = rectTransform();
  if (rt == nullptr) return;
  const platform::Rect rect = rt->rect();
  const float x0 = rect.xMin(), y0 = rect.yMin(), w = rect.width(), h = rect.height();
  if (w <= 0.0f || h <= 0.0f) return;
  const GraphQuads quads{list, drawMatrix(), groupAlpha};

  if (backgroundColor.a > 0.0f) quads.Box(x0, y0, x0 + w, y0 + h, backgroundColor);

  if (showGrid) {
    // Fewer than one row or column would divide by zero: the two edges only.
    const int rows = std::max(gridLinesY, 1);
    const int columns = std::max(gridLinesX, 1);
    // One line more than there are rows: 4 rows draw 5 lines, at 0, 0.25, 0.5, 0.75 and 1 of the
    // height.
    for (int i = 0; i <= rows; ++i) {
      const float y = y0 + h * Mathf::Clamp01(static_cast<float>(i) / static_cast<float>(rows));
      quads.Box(x0, y - 0.5f, x0 + w, y + 0.5f, gridColor);
    }
    for (int i = 0; i <= columns; ++i) {
      const float x = x0 + w * Mathf::Clamp01(static_cast<float>(i) / static_cast<float>(columns));
      quads.Box(x - 0.5f, y0, x + 0.5f, y0 + h, gridColor);
    }
  }

  bool anyLine = false;
  for (const GraphSeries& s : series) anyLine = anyLine || GraphValidCount(s) >= 2;
  if (!anyLine) return;

  float lo = fixedRange.x, hi = fixedRange.y;
  if (autoRange) {
    lo = 3.4028235e38f;
    hi = -3.4028235e38f;
    for (const GraphSeries& s : series)
      for (int k = 0, n = GraphValidCount(s); k < n; ++k) {
        const float v = GraphSampleAt(s, k);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    // Equal samples get a band one unit high, so a series of 3s is drawn on 2.5 to 3.5.
    if (lo >= hi) {
      lo -= 0.5f;
      hi += 0.5f;
    } else {
      // Samples from 0 to 100 are drawn on -5 to 105, which keeps the peaks off the edges.
      const float margin = (hi - lo) * 0.05f;
      lo -= margin;
      hi += margin;
    }
  }
  // An empty fixed range would divide by zero: its line runs across the middle.
  const float span = hi - lo;

  for (const GraphSeries& s : series) {
    const int n = GraphValidCount(s);
    if (n < 2) continue;
    const float halfWidth = s.lineWidth * 0.5f;
    Vector2 previous;
    for (int k = 0; k < n; ++k) {
      // Values outside a fixed range are pinned to the top or bottom edge. A fixedRange with x
      // above y gives a negative span, which turns the graph upside down.
      const float t = span != 0.0f ? Mathf::Clamp01((GraphSampleAt(s, k) - lo) / span) : 0.5f;
      const Vector2 point(x0 + w * Mathf::Clamp01(static_cast<float>(k) / static_cast<float>(n - 1)), y0 + h * t);
      if (k > 0) {
        const Vector2 delta = point - previous;
        const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y);
        if (length > 0.001f) {
          const Vector2 d = delta / length;
          // The direction turned by 90 degrees: a horizontal segment with lineWidth 1.5 reaches
          // 0.75 above and below its centre.
          const Vector2 normal = Vector2(-d.y, d.x) * halfWidth;
          quads.Quad(previous - normal, previous + normal, point + normal, point - normal, s.color);
        }
      }
      previous = point;
    }
  }
}

}  // namespace QuorvaneGames
