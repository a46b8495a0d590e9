#pragma once
// VEXA_CinematicCamera: the animated rig of the CINEMATIC view. The rig
// stands 10 m ahead of the player vehicle, facing it; an authored animation
// moves its pivot, which carries the player camera.

#include "vexa/core/scene/VEXA_Singleton.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_CinematicCamera : public VEXA_Singleton<VEXA_CinematicCamera> {
  PLATFORM_TYPE(VEXA_CinematicCamera, VEXA_Singleton<VEXA_CinematicCamera>, "QuorvaneGames.VEXA_CinematicCamera", 0)

 public:
  VEXA_CinematicCamera() = default;
  VEXA_CinematicCamera(const VEXA_CinematicCamera&) = default;

  platform::Ref<platform::GameObject> pivot;                     // child moved by the rig's animation
  platform::Vector3 targetPosition = platform::Vector3::zero();  // m, world point the rig stands on
  float targetFOV = 60.0f;                                       // degrees, read by the player camera

 protected:
  void Awake() override;
  void Update() override;
};

// Copies its animated FOV into the rig above it every frame.
class VEXA_FOVForCinematicCamera : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_FOVForCinematicCamera, VEXA_GenericComponent, "QuorvaneGames.VEXA_FOVForCinematicCamera", 0)

 public:
  VEXA_FOVForCinematicCamera() = default;
  VEXA_FOVForCinematicCamera(const VEXA_FOVForCinematicCamera&) = default;

  platform::Ref<VEXA_CinematicCamera> cinematicCamera;  // found among the parents at wake
  float FOV = 30.0f;                                    // degrees, animated

 protected:
  void Awake() override;
  void Update() override;
};

}  // namespace QuorvaneGames
