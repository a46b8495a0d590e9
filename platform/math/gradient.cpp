/*
 * Samples a colour track and an alpha track separately at the same clamped time and joins the
 * results into one colour. The setters clamp and sort the keys, which the binary search in Sample
 * depends on. Both tracks share one mode, and replacing keys leaves it as it was.
 */
#include "vexa/platform/math/gradient.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {

namespace {

float ClampTime(float t) {
  // std::clamp would let NaN through, and a NaN key time would break the ordering the sort and
  // search need.
  if (std::isnan(t)) return 0.0f;
  return std::clamp(t, 0.0f, 1.0f);
}

struct Rgb {
  float r, g, b;
};

Rgb RgbOf(const GradientColorKey& k) { return {k.color.r, k.color.g, k.color.b}; }
float AlphaOf(const GradientAlphaKey& k) { return k.alpha; }

Rgb Mix(const Rgb& a, const Rgb& b, float f) {
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f};
}
// Overloaded with the Rgb version so that Sample can blend either track through the same call.
float Mix(float a, float b, float f) { return a + (b - a) * f; }

// The value of sorted keys at time t, by the mode; `fallback` when there are none.
template <class Key, class Value, class ValueOfKey>
Value Sample(const std::vector<Key>& keys, float t, GradientMode mode, Value fallback, ValueOfKey valueOf) {
  if (keys.empty()) return fallback;
  // These two early returns keep the search result off both ends, so next - 1 and *next are valid.
  if (t <= keys.front().time) return valueOf(keys.front());
  if (t >= keys.back().time) return valueOf(keys.back());
  // The first key at or after t; t lies in (previous.time, next.time].
  const auto next = std::lower_bound(keys.begin(), keys.end(), t, [](const Key& k, float v) { return k.time < v; });
  const auto previous = next - 1;
  // With keys at 0.3 and 0.7, time 0.5 takes the value of the key at 0.7.
  if (mode == GradientMode::Fixed) return valueOf(*next);
  const float span = next->time - previous->time;
  // Keys at 0.2 and 0.6 with t = 0.3 give f = 0.25, a quarter of the way to the next key.
  const float f = span > 0.0f ? (t - previous->time) / span : 1.0f;
  return Mix(valueOf(*previous), valueOf(*next), f);
}

template <class Key>
void SortKeys(std::vector<Key>& keys) {
  // Clamping must precede sorting, since it can make times equal: keys at -1 and 0 both end at 0
  // and keep their given order.
  for (Key& k : keys) k.time = ClampTime(k.time);
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
}

}  // namespace

Gradient::Gradient()
    : colorKeys_{{Color::white(), 0.0f}, {Color::white(), 1.0f}},
      alphaKeys_{{1.0f, 0.0f}, {1.0f, 1.0f}} {}

void Gradient::Reset() {
  colorKeys_.assign({{Color::white(), 0.0f}, {Color::white(), 1.0f}});
  alphaKeys_.assign({{1.0f, 0.0f}, {1.0f, 1.0f}});
  mode_ = GradientMode::Blend;
}

Color Gradient::Evaluate(float time) const {
  const float t = ClampTime(time);
  const Rgb rgb = Sample(colorKeys_, t, mode_, Rgb{1.0f, 1.0f, 1.0f}, RgbOf);
  const float alpha = Sample(alphaKeys_, t, mode_, 1.0f, AlphaOf);
  return Color(rgb.r, rgb.g, rgb.b, alpha);
}

void Gradient::SetColorKeys(std::vector<GradientColorKey> keys) {
  SortKeys(keys);
  colorKeys_ = std::move(keys);
}

void Gradient::SetAlphaKeys(std::vector<GradientAlphaKey> keys) {
  SortKeys(keys);
  alphaKeys_ = std::move(keys);
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
  SetColorKeys(std::move(colorKeys));
  SetAlphaKeys(std::move(alphaKeys));
}

}  // namespace platform
