#pragma once
// Procedural sprite images for particles, so that a particle draws as a soft
// shape instead of a square: white, the shape in the alpha channel (a
// particle's colour tints it), alpha 0 along the whole border and outside
// the shape, mipmapped, clamped at its edges and filtered. Texture
// coordinates run as a billboard's: (0, 0) at its lower left, v up the view.

#include <memory>

namespace platform {

class Texture2D;

enum class ParticleSprite {
  SoftPuff,    // smoke and dust: a round puff, dense in the middle, fading to nothing at its rim
  Streak,      // sparks: a small bright streak up the sprite, narrow across it
  FlameSheet,  // flames: a tongue, round at its foot and tapering to a tip
};

// The shape's alpha (0..1) at texture coordinates (u, v); 0 outside 0..1.
float ParticleSpriteAlpha(ParticleSprite sprite, float u, float v);

// A size x size image of the shape (size clamped to 8..512), each pixel
// sampled at its centre. The caller owns it.
std::unique_ptr<Texture2D> MakeParticleSprite(ParticleSprite sprite, int size = 64);

}  // namespace platform
