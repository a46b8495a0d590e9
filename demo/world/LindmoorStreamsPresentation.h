#pragma once
// LindmoorStreamsPresentation: the shadow distance per camera over the demo
// city. Before a camera of this scene culls, the quality's shadow distance
// is raised to `drivingShadowDistance`, or to `aerialShadowDistance` for a
// camera more than 120 m above the city's estimated ground at its Z; after
// that camera has rendered the value in force before is put back, so no
// camera inherits another's. A quality distance above both stays as it is.

#include <cstdint>
#include <vector>

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/transient.h"

namespace platform {
class Camera;
}

namespace QuorvaneGames {

class LindmoorStreamsPresentation : public platform::Behaviour {
  PLATFORM_TYPE(LindmoorStreamsPresentation, platform::Behaviour, "QuorvaneGames.LindmoorStreamsPresentation", 0)

 public:
  LindmoorStreamsPresentation() = default;
  LindmoorStreamsPresentation(const LindmoorStreamsPresentation&) = default;

  static constexpr float AerialHeight = 120.0f;  // m above the estimated ground

  float drivingShadowDistance = 240.0f;  // m, >= 1 in use
  float aerialShadowDistance = 1300.0f;  // m, >= 1 in use

  // The city's ground height estimated from a world Z, m: rising by 12 m
  // across z -220..80 and by 16 m more across z 140..440.
  static float EstimatedGroundHeight(float worldZ);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct SavedDistance {
    std::uint64_t camera = 0;  // the camera's instance id
    float shadowDistance = 0.0f;
  };
  void BeforeCameraCulls(const platform::Camera& camera);
  void AfterCameraRenders(const platform::Camera& camera);

  // The distance in force before each camera's override, in saving order.
  platform::Transient<std::vector<SavedDistance>> previous_;
};

}  // namespace QuorvaneGames
