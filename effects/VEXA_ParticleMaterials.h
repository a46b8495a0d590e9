#pragma once
// VEXA_ParticleMaterials: the materials the toolkit's particle effects draw
// with, kept in the resource store and built once per store, each with its
// procedural sprite (platform/particles/particle_sprites.h):
// - Smoke: soft round puffs for smoke, dust, debris and shards, alpha
//   blended and lit by the scene's lights, so smoke is dark at night and
//   bright in the sun or in a headlight;
// - Sparks: small bright streaks that add light;
// - Flame: flame sheets that add light.
// nullptr when no resource store is current.

namespace platform {
class Material;
}

namespace QuorvaneGames {

struct VEXA_ParticleMaterials {
  static constexpr const char* SmokeName = "VEXA_Particles/Smoke";
  static constexpr const char* SparksName = "VEXA_Particles/Sparks";
  static constexpr const char* FlameName = "VEXA_Particles/Flame";

  static platform::Material* Smoke();
  static platform::Material* Sparks();
  static platform::Material* Flame();
};

}  // namespace QuorvaneGames
