#pragma once
// Renderers as data: what draws an object, its materials and the world-space
// box it covers. The kind tells the renderer types apart exactly (a trail or
// particle renderer is not a mesh renderer). Mesh-based renderers derive their
// world box from a local box through the object's transform; trail and particle
// renderers cover world-space geometry and keep their world box directly.

#include <vector>

#include "platform/math/bounds.h"
#include "platform/scene/component.h"

namespace platform {

class Material;

enum class RendererKind {
  Mesh,         // MeshRenderer: the mesh of the object's MeshFilter
  SkinnedMesh,  // SkinnedMeshRenderer: a deformed mesh
  Trail,        // TrailRenderer: a ribbon behind a moving object
  Particle,     // ParticleSystemRenderer: the particles of a particle system
};

class Renderer : public Component {
  PLATFORM_TYPE(Renderer, Component, "platform.Renderer", 0)

 public:
  Renderer() = default;
  Renderer(const Renderer&) = default;

  virtual RendererKind kind() const = 0;

  bool enabled() const { return lifecycleEnabled(); }
  void SetEnabled(bool value) { SetLifecycleEnabled(value); }

  // The axis-aligned world box the renderer covers, m.
  virtual Bounds bounds() const = 0;

  std::vector<Material*> sharedMaterials;  // one per sub-mesh; entries may be null
  // The first material, or nullptr.
  Material* sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials.front(); }
  void SetSharedMaterial(Material* material);

 protected:
  // The world box of a box given in this object's local space: the box
  // around its eight corners moved through the transform.
  Bounds LocalToWorld(const Bounds& local) const;
};

// Draws the shared mesh of its object's MeshFilter; without a filter or mesh
// it draws nothing and its box is its object's position with no size.
class MeshRenderer final : public Renderer {
  PLATFORM_TYPE(MeshRenderer, Renderer, "platform.MeshRenderer", 0)

 public:
  MeshRenderer() = default;
  MeshRenderer(const MeshRenderer&) = default;

  RendererKind kind() const override { return RendererKind::Mesh; }
  Bounds bounds() const override;
};

class SkinnedMeshRenderer final : public Renderer {
  PLATFORM_TYPE(SkinnedMeshRenderer, Renderer, "platform.SkinnedMeshRenderer", 0)

 public:
  SkinnedMeshRenderer() = default;
  SkinnedMeshRenderer(const SkinnedMeshRenderer&) = default;

  RendererKind kind() const override { return RendererKind::SkinnedMesh; }
  Bounds bounds() const override { return LocalToWorld(localBounds); }

  Bounds localBounds;  // m, in the object's local space; covers every pose of the skin
};

// Base of the renderers whose geometry lives in world space: they keep the
// world box of their geometry; with no geometry they cover their object's
// position.
class WorldSpaceRenderer : public Renderer {
  PLATFORM_TYPE(WorldSpaceRenderer, Renderer, "platform.WorldSpaceRenderer", 0)

 public:
  WorldSpaceRenderer() = default;
  WorldSpaceRenderer(const WorldSpaceRenderer&) = default;

  Bounds bounds() const override;
  void SetWorldBounds(const Bounds& box);
  // Back to no geometry.
  void ClearWorldBounds() { hasGeometry_ = false; }

 private:
  Bounds worldBounds_;
  bool hasGeometry_ = false;
};

class TrailRenderer final : public WorldSpaceRenderer {
  PLATFORM_TYPE(TrailRenderer, WorldSpaceRenderer, "platform.TrailRenderer", 0)

 public:
  TrailRenderer() = default;
  TrailRenderer(const TrailRenderer&) = default;

  RendererKind kind() const override { return RendererKind::Trail; }

  float time = 5.0f;        // s a point stays on the trail, >= 0
  float startWidth = 1.0f;  // m at the head
  float endWidth = 1.0f;    // m at the tail
  bool emitting = true;
};

class ParticleSystemRenderer final : public WorldSpaceRenderer {
  PLATFORM_TYPE(ParticleSystemRenderer, WorldSpaceRenderer, "platform.ParticleSystemRenderer", 0)

 public:
  ParticleSystemRenderer() = default;
  ParticleSystemRenderer(const ParticleSystemRenderer&) = default;

  RendererKind kind() const override { return RendererKind::Particle; }
};

}  // namespace platform
