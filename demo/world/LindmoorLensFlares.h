#pragma once
// LindmoorLensFlares: the street lights' lens flares, faded by each camera's
// distance before that camera culls. Each source is an environment light
// with a LensFlare on its own object (lamps of a vehicle are left out); its
// flare keeps the light's full intensity up to `nearDistance`, falls
// smoothly to nothing at `farDistance`, takes the light's colour and is dark
// while the light is off. Disabling darkens every flare.

#include <vector>

#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Camera;
class LensFlare;
class Light;
}  // namespace platform

namespace QuorvaneGames {

class LindmoorLensFlares : public platform::Behaviour {
  PLATFORM_TYPE(LindmoorLensFlares, platform::Behaviour, "QuorvaneGames.LindmoorLensFlares", 0)

 public:
  LindmoorLensFlares() = default;
  LindmoorLensFlares(const LindmoorLensFlares&) = default;

  std::vector<platform::Ref<platform::Light>> sources;  // lights with a lens flare on their object
  float nearDistance = 20.0f;                           // m, full brightness up to here
  float farDistance = 160.0f;                           // m, no flare from here

  // The flare found for each source at enable (absent: none, or a vehicle lamp).
  const std::vector<platform::Ref<platform::LensFlare>>& Flares() const { return *flares_; }
  // The brightness a source's flare gets seen from `cameraPosition`.
  float BrightnessFor(const platform::Light& light, const platform::Vector3& cameraPosition) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void BeforeCameraCulls(const platform::Camera& camera);

  platform::Transient<std::vector<platform::Ref<platform::LensFlare>>> flares_;
};

}  // namespace QuorvaneGames
