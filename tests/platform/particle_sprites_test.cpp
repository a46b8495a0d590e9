// The generated particle sprites: white images whose alpha holds the shape,
// dense at its core and falling off without a rise to nothing well inside
// the image's border, so a sprite never shows its square.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "vexa/platform/particles/particle_sprites.h"
#include "vexa/platform/render/texture.h"

namespace {

using platform::ParticleSprite;

TEST(ParticleSpritesTest, EachShapeFallsOffFromItsCoreToNothingBeforeTheBorder) {
  const struct {
    ParticleSprite sprite;
    float coreU, coreV;
  } rows[] = {
      {ParticleSprite::SoftPuff, 0.5f, 0.5f},
      {ParticleSprite::Streak, 0.5f, 0.5f},
      {ParticleSprite::FlameSheet, 0.5f, 0.32f},
  };
  constexpr int kSize = 64;
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.sprite));
    const auto texture = platform::MakeParticleSprite(row.sprite, kSize);
    ASSERT_EQ(texture->width(), kSize);
    EXPECT_EQ(texture->wrapMode(), platform::TextureWrapMode::Clamp);
    EXPECT_TRUE(texture->hasMipmaps());
    const auto pixels = texture->GetPixels32();
    int border = 0, visible = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const platform::Color32 p = pixels[static_cast<std::size_t>(y * kSize + x)];
        EXPECT_EQ(p.r + p.g + p.b, 3 * 255) << "white, so the particle's colour tints it";
        if (p.a > 0) ++visible;
        if ((x < 2 || y < 2 || x >= kSize - 2 || y >= kSize - 2) && p.a > 0) ++border;
      }
    EXPECT_EQ(border, 0) << "alpha along the image's border";
    EXPECT_GT(visible, kSize * kSize / 20);
    EXPECT_GT(platform::ParticleSpriteAlpha(row.sprite, row.coreU, row.coreV), 0.99f);
    // Along sixteen rays from the core: alpha never rises, and is gone
    // before the ray leaves the image.
    for (int ray = 0; ray < 16; ++ray) {
      const float angle = static_cast<float>(ray) * 3.14159265f / 8.0f;
      const float du = std::cos(angle), dv = std::sin(angle);
      float last = 1.0f, s = 0.0f;
      for (; s < 1.0f; s += 0.005f) {
        const float u = row.coreU + du * s, v = row.coreV + dv * s;
        if (u <= 0.02f || u >= 0.98f || v <= 0.02f || v >= 0.98f) break;
        const float a = platform::ParticleSpriteAlpha(row.sprite, u, v);
        EXPECT_LE(a, last + 1e-6f) << "ray " << ray << " at " << s;
        last = a;
      }
      EXPECT_EQ(last, 0.0f) << "ray " << ray << " still shows at the border";
    }
    EXPECT_EQ(platform::ParticleSpriteAlpha(row.sprite, -0.1f, 0.5f), 0.0f);
    EXPECT_EQ(platform::ParticleSpriteAlpha(row.sprite, 0.5f, 1.2f), 0.0f);
  }
}

}  // namespace
