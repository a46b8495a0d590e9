#include "vexa/platform/particles/particle_sprites.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/render/texture.h"

namespace platform {

namespace {

// 1 over a dense core (d up to 0.2), falling smoothly to 0 at d = 1 and beyond.
float SpriteFalloff(float d) {
  const float k = std::clamp((1.0f - d) / 0.8f, 0.0f, 1.0f);
  return k * k * (3.0f - 2.0f * k);
}

// The flame tongue's half width at height v: round below its widest point,
// narrowing to the tip above it.
float FlameHalfWidth(float v) {
  constexpr float kFoot = 0.06f, kWidest = 0.32f, kTip = 0.96f, kHalf = 0.36f;
  if (v <= kFoot || v >= kTip) return 0.0f;
  if (v < kWidest) {
    const float t = (kWidest - v) / (kWidest - kFoot);
    return kHalf * std::sqrt(std::max(0.0f, 1.0f - t * t));
  }
  return kHalf * std::pow(1.0f - (v - kWidest) / (kTip - kWidest), 1.3f);
}

}  // namespace

float ParticleSpriteAlpha(ParticleSprite sprite, float u, float v) {
  if (!(u > 0.0f && u < 1.0f && v > 0.0f && v < 1.0f)) return 0.0f;
  const float x = u * 2.0f - 1.0f, y = v * 2.0f - 1.0f;  // -1..1 across the sprite
  switch (sprite) {
    // Each shape ends a little inside the sprite, so its filtered image is
    // clear along the whole border.
    case ParticleSprite::SoftPuff:
      return SpriteFalloff(std::sqrt(x * x + y * y) / 0.94f);
    case ParticleSprite::Streak: {
      const float across = x / 0.3f, along = y / 0.9f;
      return SpriteFalloff(std::sqrt(across * across + along * along));
    }
    case ParticleSprite::FlameSheet: {
      const float half = FlameHalfWidth(v);
      if (half <= 0.0f) return 0.0f;
      // Across: soft toward the sides; along: the foot and the tip fade in and out.
      const float across = SpriteFalloff(std::abs(u - 0.5f) / half);
      const float foot = std::clamp((v - 0.06f) / 0.2f, 0.0f, 1.0f);
      const float tip = std::clamp((0.96f - v) / 0.5f, 0.0f, 1.0f);
      return across * std::sqrt(foot) * tip;
    }
  }
  return 0.0f;
}

std::unique_ptr<Texture2D> MakeParticleSprite(ParticleSprite sprite, int size) {
  const int n = std::clamp(size, 8, 512);
  auto texture = std::make_unique<Texture2D>(n, n, true);
  std::vector<Color32> pixels(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(n);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(n);
      const float a = std::clamp(ParticleSpriteAlpha(sprite, u, v), 0.0f, 1.0f);
      pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(n) + static_cast<std::size_t>(x)] =
          Color32(255, 255, 255, static_cast<std::uint8_t>(std::lround(a * 255.0f)));
    }
  texture->SetPixels32(pixels);
  texture->SetWrapMode(TextureWrapMode::Clamp);
  texture->SetFilterMode(FilterMode::Trilinear);
  texture->Apply();
  return texture;
}

}  // namespace platform
