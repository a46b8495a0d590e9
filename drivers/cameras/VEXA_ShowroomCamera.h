#pragma once
// VEXA_ShowroomCamera: the orbit camera of menu scenes. It circles a target
// on real time (it keeps turning while the game is paused) and can be dragged.

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {

class VEXA_ShowroomCamera : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_ShowroomCamera, VEXA_GenericComponent, "QuorvaneGames.VEXA_ShowroomCamera", 0)

 public:
  VEXA_ShowroomCamera() = default;
  VEXA_ShowroomCamera(const VEXA_ShowroomCamera&) = default;

  platform::Ref<platform::GameObject> target;  // the point orbited
  float distance = 8.0f;          // m, orbit radius
  bool orbitingNow = true;        // automatic orbit
  float orbitSpeed = 5.0f;        // degrees/s of real time
  bool smooth = true;             // smooth follow
  float smoothingFactor = 5.0f;   // authored; the smooth follow runs at rate 10
  float minY = 5.0f;              // degrees, lowest orbit pitch
  float maxY = 35.0f;             // degrees, highest orbit pitch
  bool draggingNow = false;       // set by SetDrag
  float dragSpeed = 10.0f;        // drag rate
  float orbitX = 0.0f;            // degrees, orbit yaw
  float orbitY = 0.0f;            // degrees, orbit pitch

  // A drag of the menu's drag panel (pixels of this frame).
  void OnDrag(platform::Vector2 delta);
  void SetDrag(bool state) { draggingNow = state; }
  void ToggleAutoRotation(bool state) { orbitingNow = state; }

  // Wraps by whole turns beyond ±360, then clamps to [min, max] (degrees).
  static float ClampAngle(float angle, float min, float max);

 protected:
  void Update() override;
  void LateUpdate() override;
};

}  // namespace QuorvaneGames
