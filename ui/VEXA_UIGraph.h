#pragma once
// VEXA_UIGraph: a canvas graphic of scrolling line graphs. Each series is a
// ring of its most recent samples; the graph draws, inside its rectangle, a
// background, an optional grid and one polyline per series, oldest sample at
// the left and the newest at the right edge, on a vertical range fitted to
// the stored samples or fixed. Pushing samples only marks the graph dirty:
// its late pass raises the content version once, so the canvas builds its
// draw data again at most once per frame and only after a change. Quads are
// plain colour (the built-in white texture), so vertex colours alone colour
// it; a mask above it clips it like any graphic.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/ui/graphics.h"

namespace platform {
class AnimationCurve;
}

namespace QuorvaneGames {

class VEXA_UIGraph : public platform::Graphic {
  // After the frame's other late work, before the canvas (10000) draws.
  PLATFORM_TYPE(VEXA_UIGraph, platform::Graphic, "QuorvaneGames.VEXA_UIGraph", 9000)

 public:
  struct GraphSeries {
    std::string label = "Series";                   // not drawn
    platform::Color color{0.0f, 1.0f, 0.0f, 1.0f};
    float lineWidth = 1.5f;                         // canvas units, 0.5..5
    std::vector<float> samples;                     // the ring; maxSamples entries once pushed
    int head = 0;                                   // next write index
    int count = 0;                                  // valid samples, 0..maxSamples
  };

  VEXA_UIGraph() = default;
  VEXA_UIGraph(const VEXA_UIGraph&) = default;

  int maxSamples = 256;                             // ring capacity of every series, >= 1 (about 4 s at 60 fps)
  bool autoRange = true;                            // vertical axis fitted to the stored samples
  platform::Vector2 fixedRange{0.0f, 1.0f};         // bottom (x) and top (y) without autoRange
  bool showGrid = true;
  platform::Color gridColor{1.0f, 1.0f, 1.0f, 0.1f};
  int gridLinesX = 4;                               // grid columns; below 1 reads as 1 (the two edges)
  int gridLinesY = 4;                               // grid rows; below 1 reads as 1
  platform::Color backgroundColor{0.0f, 0.0f, 0.0f, 0.5f};  // alpha 0 draws none
  std::vector<GraphSeries> series;                  // the lines, by index
  bool _dirty = false;                              // the mesh must be rebuilt

  // Writes `value` at the series' head (ignored for an index outside the
  // list); allocates only when the ring is first made or maxSamples changed.
  void PushSample(int seriesIndex, float value);
  // Value i into series i, for as many as both lists hold.
  void PushSamples(std::span<const float> values);
  // Replaces the series by `resolution` points of the curve from xMin to
  // xMax (a resolution below 2 reads as 2); a resolution above maxSamples
  // raises it, and the other series start empty at their next push. Ignored
  // for an index outside the list or without a curve.
  void SetStaticCurve(int seriesIndex, const platform::AnimationCurve* curve, float xMin, float xMax, int resolution);
  // Empties every series (samples zeroed).
  void Clear();

  void Draw(platform::ScreenDrawList& list, float groupAlpha) const override;
  // Once per frame: raises the content version when something changed.
  void LateUpdate() override;

 private:
  int Capacity() const { return maxSamples < 1 ? 1 : maxSamples; }
  void EnsureRing(GraphSeries& s) const;
};

}  // namespace QuorvaneGames
