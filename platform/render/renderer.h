#pragma once
// Renderers as data: what draws an object, its materials and the world-space
// box it covers. The kind tells the renderer types apart exactly (a trail or
// particle renderer is not a mesh renderer). Mesh-based renderers derive their
// world box from a local box through the object's transform; trail and particle
// renderers cover world-space geometry and keep their world box directly.

#include <cstdint>
#include <span>
#include <vector>

#include "vexa/platform/math/bounds.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/matrix4x4.h"
#include "vexa/platform/render/material_property_block.h"
#include "vexa/platform/render/texture.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {

class Material;
class Mesh;
class Transform;

enum class RendererKind {
  Mesh,         // MeshRenderer: the mesh of the object's MeshFilter
  SkinnedMesh,  // SkinnedMeshRenderer: a deformed mesh
  Trail,        // TrailRenderer: a ribbon behind a moving object
  Particle,     // ParticleSystemRenderer: the particles of a particle system
  Sprite,       // SpriteRenderer: a texture region on a quad
};

enum class ShadowCastingMode {
  Off,          // casts no shadow
  On,           // casts shadows from its front faces
  TwoSided,     // casts shadows from both faces
  ShadowsOnly,  // casts shadows and is not drawn itself
};

// How a renderer uses light and reflection probes: data for the components
// that set them; the renderer draws no probes.
enum class ProbeUsage { Off, BlendProbes, UseProxyVolume, CustomProvided };
enum class MotionVectorGenerationMode { Camera, Object, ForceNoMotion };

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

 private:
  // The first slot's own copy and the shared material it copies (mirrors of
  // the per-slot lists' first entries), kept beside the slot list so that the
  // copy checks of a one-slot renderer read this object and the list only.
  Transient<Material*> firstOwn_;
  Transient<const Material*> firstSource_;

 public:
  // The first material, or nullptr.
  Material* sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials.front(); }
  void SetSharedMaterial(Material* material);
  // The renderer's own copy of its first material, made on first use (a
  // runtime copy owned by the resource store); nullptr without a material.
  // Setting values on it changes this renderer only: sharedMaterials keep
  // naming the shared assets, and the renderer draws its copy in their place.
  Material* material();
  // The renderer's own copy of every slot's material, made on the first ask
  // (nullptr for an empty slot). Giving a slot another shared material drops
  // its copy: the slot draws the new material until a copy is asked for again.
  const std::vector<Material*>& materials();
  // What slot `slot` draws: its own copy while it is a copy of the slot's
  // shared material, else the shared material (nullptr past the list).
  const Material* drawnMaterial(std::size_t slot) const;
  // Whether every slot with a material holds its own copy of it, so that
  // materials() would make no copy and name what drawnMaterial() names.
  bool holdsOwnCopies() const;
  // Asks the memory for the slots' lists that holdsOwnCopies() and
  // drawnMaterial() read, for a caller that will check them soon.
  void PrefetchSlots() const noexcept {
    __builtin_prefetch(sharedMaterials.data());
    if (sharedMaterials.size() > 1) {
      __builtin_prefetch(ownMaterials_->data());
      __builtin_prefetch(ownSources_->data());
    }
  }

  ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
  bool receiveShadows = true;
  ProbeUsage lightProbeUsage = ProbeUsage::BlendProbes;
  ProbeUsage reflectionProbeUsage = ProbeUsage::BlendProbes;
  MotionVectorGenerationMode motionVectorGenerationMode = MotionVectorGenerationMode::Object;
  bool allowOcclusionWhenDynamic = true;
  // Draw order inside a render queue for blended materials: higher draws later.
  int sortingOrder = 0;

  // Values that override this renderer's materials (a copy of the block).
  void SetPropertyBlock(const MaterialPropertyBlock& block) { propertyBlock_.CopyFrom(block); }
  void GetPropertyBlock(MaterialPropertyBlock& block) const { block.CopyFrom(propertyBlock_); }
  bool HasPropertyBlock() const { return !propertyBlock_.isEmpty(); }
  const MaterialPropertyBlock& propertyBlock() const { return propertyBlock_; }

 protected:
  // The world box of a box given in this object's local space: the box
  // around its eight corners moved through the transform.
  Bounds LocalToWorld(const Bounds& local) const;

 private:
  MaterialPropertyBlock propertyBlock_;
  // Makes slot's own copy unless it holds a copy of the slot's shared material.
  Material* OwnCopy(std::size_t slot);

  Transient<std::vector<Material*>> ownMaterials_;          // per slot, the renderer's own copy or nullptr
  Transient<std::vector<const Material*>> ownSources_;      // per slot, the shared material that was copied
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

// Draws its mesh posed: each vertex moved by up to four bones (their current
// transforms times the mesh's bind poses) after the blend shapes' weighted
// offsets are added. The vertices come out in the renderer's local space;
// without bones (or without bone weights) the mesh is drawn as it is.
class SkinnedMeshRenderer final : public Renderer {
  PLATFORM_TYPE(SkinnedMeshRenderer, Renderer, "platform.SkinnedMeshRenderer", 0)

 public:
  static constexpr int kMaxBones = 64;  // bones the renderer skins with; more draw unposed

  SkinnedMeshRenderer() = default;
  SkinnedMeshRenderer(const SkinnedMeshRenderer&) = default;

  RendererKind kind() const override { return RendererKind::SkinnedMesh; }
  Bounds bounds() const override { return LocalToWorld(localBounds); }

  Bounds localBounds;  // m, in the object's local space; covers every pose of the skin

  Mesh* sharedMesh() const;
  void SetSharedMesh(Mesh* mesh);
  // One per bind pose of the mesh; an absent bone leaves its vertices at the bind pose.
  std::vector<Ref<Transform>> bones;
  Ref<Transform> rootBone;

  // Weight of a blend shape, usually 0..100 (100 = the shape's last frame).
  float GetBlendShapeWeight(int index) const;
  void SetBlendShapeWeight(int index, float weight);

  // The posed mesh as the renderer draws it, on the CPU: vertices and normals
  // in the renderer's local space, before its transform (with useScale, its
  // lossy scale multiplied in), the triangles and other arrays copied.
  void BakeMesh(Mesh& out, bool useScale = false) const;

  // For the renderer: the blend-shaped vertices (and normals) of the mesh, in
  // the mesh's space, into arrays it keeps; false when no shape has weight.
  bool BlendShapedVertices(std::vector<Vector3>& vertices, std::vector<Vector3>& normals) const;
  // For the renderer: each bone's skinning matrix (renderer local <- bone <-
  // bind pose) into `out`; false when the renderer does not skin.
  bool SkinningMatrices(std::vector<Matrix4x4>& out) const;

 private:
  Ref<Mesh> sharedMesh_;
  std::vector<float> blendShapeWeights_;
};

// A camera-facing quad in world space.
struct Billboard {
  Vector3 position;               // centre, m
  float width = 1.0f;             // m
  float height = 1.0f;            // m
  float rotation = 0.0f;          // degrees about the view axis
  Color color = Color::white();   // multiplies the material's colour
  // A unit world direction the quad's height runs along (turned about it to
  // face the view as far as it can); zero: the quad faces the view.
  Vector3 stretchAxis;
};

// The order to draw billboards in for a view at `eye` looking along
// `forward`: the farthest along the view first, equal depths in array order,
// so blended quads cover what lies behind them. `order` keeps its capacity:
// refilling it allocates nothing once it has held as many indices.
void OrderBillboardsBackToFront(std::span<const Billboard> billboards, Vector3 eye, Vector3 forward,
                                std::vector<std::uint32_t>& order);

// One point of a camera-facing strip (a trail, a skid mark).
struct StripPoint {
  Vector3 position;               // m
  float width = 1.0f;             // m, across the strip
  Color color = Color::white();
};

// Base of the renderers whose geometry lives in world space: they keep the
// world box of their geometry; with no geometry they cover their object's
// position. What they draw is filled in by their owner each time it changes:
// billboards (camera-facing quads, the whole texture on each) and one strip
// through its points (the texture runs along it from the first point to the
// last). Drawn with the first material ("Sprite" without one), both faces,
// in the material's queue.
class WorldSpaceRenderer : public Renderer {
  PLATFORM_TYPE(WorldSpaceRenderer, Renderer, "platform.WorldSpaceRenderer", 0)

 public:
  WorldSpaceRenderer() = default;
  WorldSpaceRenderer(const WorldSpaceRenderer&) = default;

  Bounds bounds() const override;
  void SetWorldBounds(const Bounds& box);
  // Back to no geometry.
  void ClearWorldBounds() { hasGeometry_ = false; }

  std::vector<Billboard> billboards;
  std::vector<StripPoint> strip;  // fewer than two points draw nothing
  // The world box of the billboards and the strip, set as the renderer's box.
  void FitBoundsToGeometry();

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

// How a particle system's renderer draws each particle: a quad facing the
// view; a quad stretched along the particle's velocity, width its size and
// length size × lengthScale + speed × velocityScale; or the renderer's mesh
// at the particle's pose (position, 3D rotation, its size as the scale).
enum class ParticleSystemRenderMode { Billboard, Stretch, Mesh };

class ParticleSystemRenderer final : public WorldSpaceRenderer {
  PLATFORM_TYPE(ParticleSystemRenderer, WorldSpaceRenderer, "platform.ParticleSystemRenderer", 0)

 public:
  ParticleSystemRenderer() = default;
  ParticleSystemRenderer(const ParticleSystemRenderer&) = default;

  RendererKind kind() const override { return RendererKind::Particle; }

  ParticleSystemRenderMode renderMode = ParticleSystemRenderMode::Billboard;
  float velocityScale = 0.0f;  // s: stretched length per m/s of speed
  float lengthScale = 2.0f;    // stretched length per metre of size
  Mesh* mesh() const;
  void SetMesh(Mesh* mesh);
  // In mesh mode the particles' world poses (filled by the particle system,
  // drawn with the mesh and the first material); empty otherwise.
  std::vector<Matrix4x4> meshPoses;

 private:
  Ref<Mesh> mesh_;
};

// Draws a sprite on a quad in the object's x-y plane, facing -z (toward a
// camera looking along +z), sized by the sprite's pixels per unit, tinted by
// `color`; alpha blended with the "Sprite" shader unless given a material.
class SpriteRenderer final : public Renderer {
  PLATFORM_TYPE(SpriteRenderer, Renderer, "platform.SpriteRenderer", 0)

 public:
  SpriteRenderer() = default;
  SpriteRenderer(const SpriteRenderer&) = default;

  RendererKind kind() const override { return RendererKind::Sprite; }
  Bounds bounds() const override;

  Sprite sprite;
  Color color = Color::white();
  bool flipX = false;
  bool flipY = false;
  // The quad's corners in local space, m: lower left then upper right.
  void LocalRect(float& x0, float& y0, float& x1, float& y1) const;
};

}  // namespace platform
