#pragma once
// DecalProjector: a material projected onto the surfaces inside a box, as
// data. The renderer projects no decals (RenderPipeline::supportsDecals() is
// false): it draws an enabled projector's material as an alpha-blended quad
// of the box's width and height at its pivot, facing back along the
// projection axis (+z), which shows a decal on a flat panel the box faces.

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"

namespace platform {

class Material;

// How the box follows the object's scale.
enum class DecalScaleMode {
  ScaleInvariant,        // the box keeps its size whatever the object's scale
  InheritFromHierarchy,  // the box is scaled by the object's world scale
};

class DecalProjector final : public Behaviour {
  PLATFORM_TYPE(DecalProjector, Behaviour, "platform.DecalProjector", 0)

 public:
  DecalProjector() = default;
  DecalProjector(const DecalProjector&) = default;

  Vector3 size{1.0f, 1.0f, 1.0f};  // m: width, height and projection depth
  Vector3 pivot{0.0f, 0.0f, 0.5f}; // m, the box's centre from the object
  float fadeFactor = 1.0f;         // opacity, [0, 1]
  float drawDistance = 1000.0f;    // m
  Material* material = nullptr;    // borrowed
  DecalScaleMode scaleMode = DecalScaleMode::ScaleInvariant;
};

// What the render pipeline offers, as flags the components query. The
// defaults say what the GL renderer does: no decals, forward (not deferred)
// shading, a camera depth texture for soft edges. Tests may change them;
// back to the defaults when a runtime starts and ends.
class RenderPipeline {
 public:
  static bool supportsDecals();
  static void SetSupportsDecals(bool on);
  static bool isDeferred();
  static void SetDeferred(bool on);
  static bool depthTextureAvailable();
  static void SetDepthTextureAvailable(bool on);
  static void Reset();
};

}  // namespace platform
