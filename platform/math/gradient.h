#pragma once
// Gradient: a colour over a parameter in [0, 1] from colour keys (red, green,
// blue) and alpha keys, each sorted by time. Blend interpolates linearly
// between neighbouring keys; Fixed holds each key's value from the previous
// key up to its own time. Before the first key and after the last one the
// end key's value holds.

#include <vector>

#include "vexa/platform/math/color.h"

namespace platform {

struct GradientColorKey {
  Color color;        // red, green and blue are used; alpha is ignored
  float time = 0.0f;  // 0 to 1
};

struct GradientAlphaKey {
  float alpha = 1.0f;  // 0 to 1
  float time = 0.0f;   // 0 to 1
};

enum class GradientMode { Blend, Fixed };

class Gradient {
 public:
  // White and opaque from 0 to 1.
  Gradient();
  // Back to white and opaque from 0 to 1 (blended), in the storage the keys
  // already have.
  void Reset();

  // The colour at `time` (clamped to [0, 1]; NaN reads as 0).
  Color Evaluate(float time) const;

  const std::vector<GradientColorKey>& colorKeys() const { return colorKeys_; }
  const std::vector<GradientAlphaKey>& alphaKeys() const { return alphaKeys_; }
  // Key times are clamped to [0, 1] and the keys sorted by time (keys with
  // equal times keep their order). With no colour keys the gradient is white,
  // with no alpha keys opaque.
  void SetColorKeys(std::vector<GradientColorKey> keys);
  void SetAlphaKeys(std::vector<GradientAlphaKey> keys);
  void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);

  GradientMode mode() const { return mode_; }
  void SetMode(GradientMode mode) { mode_ = mode; }

 private:
  std::vector<GradientColorKey> colorKeys_;
  std::vector<GradientAlphaKey> alphaKeys_;
  GradientMode mode_ = GradientMode::Blend;
};

}  // namespace platform
