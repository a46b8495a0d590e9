#pragma once
// VEXA_UI_SteeringWheelController: an on-screen steering wheel turned by a
// finger. The angle follows the finger's angle around the wheel's centre
// (turning right on the right half and left on the left half), up to the
// wheel's full lock; released, the wheel turns back to the centre. The input
// is the angle as a fraction of full lock, to two decimals.

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class CanvasGroup;
class EventTrigger;
class Image;
class PointerEventData;
class RectTransform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_UI_SteeringWheelController : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_SteeringWheelController, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_SteeringWheelController",
                0)

 public:
  VEXA_UI_SteeringWheelController() = default;
  VEXA_UI_SteeringWheelController(const VEXA_UI_SteeringWheelController&) = default;

  platform::Ref<platform::Image> steeringWheelTexture;  // the wheel image on the same object
  float input = 0.0f;                                    // -1 to 1
  float steeringWheelAngle = 0.0f;                       // degrees, positive to the right
  float steeringWheelMaximumsteerAngle = 270.0f;         // degrees of full input, >= 1
  float steeringWheelResetPosSpeed = 20.0f;              // >= 0; the wheel returns at 100x this, degrees per second
  float steeringWheelCenterDeadZoneRadius = 5.0f;        // screen pixels
  platform::Ref<platform::RectTransform> steeringWheelRect;
  platform::Ref<platform::CanvasGroup> steeringWheelCanvasGroup;
  float steeringWheelTempAngle = 0.0f;  // degrees: the finger's angle at the previous frame
  float steeringWheelNewAngle = 0.0f;   // degrees: the finger's angle now
  bool steeringWheelPressed = false;
  platform::Vector2 steeringWheelCenter;    // screen pixels
  platform::Vector2 steeringWheelTouchPos;  // screen pixels
  platform::Ref<platform::EventTrigger> eventTrigger;

  bool IsPressed() const { return steeringWheelPressed; }

 protected:
  void Awake() override;
  void OnEnable() override { Clear(); }
  void OnDisable() override { Clear(); }
  void LateUpdate() override;

 private:
  void Clear();
  void Press(platform::PointerEventData& eventData);
  void TouchUpdate(platform::PointerEventData& eventData);
  void Release(platform::PointerEventData& eventData);
  // The angle between the screen's up and the finger seen from the centre,
  // degrees 0 to 180 (0 when the finger is on the centre).
  float TouchAngle() const;
};

}  // namespace QuorvaneGames
