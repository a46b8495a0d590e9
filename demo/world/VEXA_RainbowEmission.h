#pragma once
// VEXA_RainbowEmission: cycles the emission colour of one named scene object
// through the hues, on that object's own material copy (the shared material
// stays as it is). Without such an object, or without a renderer on it, it
// warns once and switches itself off.

#include <string>

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Material;
}

namespace QuorvaneGames {

class VEXA_RainbowEmission : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_RainbowEmission, platform::Behaviour, "QuorvaneGames.VEXA_RainbowEmission", 0)

 public:
  VEXA_RainbowEmission() = default;
  VEXA_RainbowEmission(const VEXA_RainbowEmission&) = default;

  std::string targetName = "Plane";  // the scene object whose emission cycles
  float cycleSpeed = 0.25f;          // full hue cycles per second, 0..2
  float intensity = 1.0f;            // emission multiplier, 0..10

  platform::Material* TargetMaterial() const { return targetMaterial_.get(); }
  float Hue() const { return hue_; }

 protected:
  void Start() override;
  void Update() override;

 private:
  platform::Ref<platform::Material> targetMaterial_;
  float hue_ = 0.0f;  // 0..1
};

}  // namespace QuorvaneGames
