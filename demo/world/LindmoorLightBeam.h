#pragma once
// LindmoorLightBeam: a fixed beam mesh (a lamp's visible cone) tinted from a
// scene light. On the beam's object, with a mesh renderer and a mesh filter:
// shown while the light is on, tinted by the light's colour (and colour
// temperature) and as bright as the light's intensity × `density`. The
// property block is written only when the colour or intensity changed.

#include "vexa/platform/math/color.h"
#include "vexa/platform/render/material_property_block.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Light;
class MeshRenderer;
}  // namespace platform

namespace QuorvaneGames {

class LindmoorLightBeam : public platform::Behaviour {
  // After every other frame work, so the light's values are the frame's.
  PLATFORM_TYPE(LindmoorLightBeam, platform::Behaviour, "QuorvaneGames.LindmoorLightBeam", 1000)

 public:
  LindmoorLightBeam() = default;
  LindmoorLightBeam(const LindmoorLightBeam&) = default;

  platform::Ref<platform::Light> source;          // the scene light the beam shows
  float density = 0.22f;                          // brightness per unit of light intensity, 0..1
  platform::Ref<platform::MeshRenderer> beam;     // the own mesh renderer when unset

  // The frame's work (also for drawing outside play and after an edit).
  void Refresh();
  void OnValidate() { Refresh(); }

 protected:
  void OnEnable() override { Refresh(); }
  void OnDisable() override;
  void LateUpdate() override { Refresh(); }

 private:
  platform::Transient<platform::MaterialPropertyBlock> properties_;
  platform::Color previousColor_{0.0f, 0.0f, 0.0f, 0.0f};
  float previousIntensity_ = -1.0f;
};

}  // namespace QuorvaneGames
