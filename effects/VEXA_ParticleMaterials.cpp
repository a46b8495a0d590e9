/*
 * Builds particle materials on demand through the current resource store. Each public call passes
 * its own name, shader and sprite to one helper, which registers a builder under that name and
 * then loads the material by it.
 */
#include "vexa/effects/VEXA_ParticleMaterials.h"

#include <memory>

#include "vexa/platform/particles/particle_sprites.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/storage/resources.h"

namespace QuorvaneGames {

namespace {

// The store's material `name`: the shader with the sprite as its main
// texture, the sprite kept by the runtime as long as the material.
platform::Material* SpriteMaterial(const char* name, const char* shader, platform::ParticleSprite sprite) {
  platform::ResourceStore* store = platform::ResourceStore::Current();
  if (store == nullptr) return nullptr;
  // The lambda captures the two text pointers, not the text, so both must outlive the builder. The
  // callers pass constants and literals, which last for the whole program.
  store->RegisterBuilder<platform::Material>(name, [name, shader, sprite](platform::Material& m) {
    m.SetShader(platform::Shader::Find(shader));
    m.color = platform::Color::white();
    std::unique_ptr<platform::Texture2D> made = platform::MakeParticleSprite(sprite);
    made->SetName(name);
    // The material gets a plain pointer, so ownership of the texture moves to the runtime in the
    // same step.
    m.SetMainTexture(static_cast<platform::Texture2D*>(platform::Runtime::Current().OwnRunTimeObject(std::move(made))));
  });
  return store->Load<platform::Material>(name);
}

}  // namespace

platform::Material* VEXA_ParticleMaterials::Smoke() {
  return SpriteMaterial(SmokeName, "Particles/Lit", platform::ParticleSprite::SoftPuff);
}

platform::Material* VEXA_ParticleMaterials::Sparks() {
  return SpriteMaterial(SparksName, "Additive", platform::ParticleSprite::Streak);
}

platform::Material* VEXA_ParticleMaterials::Flame() {
  return SpriteMaterial(FlameName, "Additive", platform::ParticleSprite::FlameSheet);
}

}  // namespace QuorvaneGames
