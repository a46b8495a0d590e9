#pragma once
// VEXA_UI_Joystick: an on-screen thumbstick. Dragging over it puts its
// handle under the finger, held inside the background circle, and reads the
// handle's offset as a vector of -1..1 per axis; lifting the finger centres
// it.

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/ui/pointer_events.h"

namespace platform {
class RectTransform;
}

namespace QuorvaneGames {

class VEXA_UI_Joystick : public VEXA_UIComponent,
                         public platform::IDragHandler,
                         public platform::IPointerDownHandler,
                         public platform::IPointerUpHandler {
  PLATFORM_TYPE(VEXA_UI_Joystick, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_Joystick", 0)

 public:
  VEXA_UI_Joystick() = default;
  VEXA_UI_Joystick(const VEXA_UI_Joystick&) = default;

  platform::Ref<platform::RectTransform> backgroundSprite;  // the background circle
  platform::Ref<platform::RectTransform> handleSprite;      // the handle
  platform::Vector2 inputVector;                            // each axis -1 to 1

  float inputHorizontal() const { return inputVector.x; }
  float inputVertical() const { return inputVector.y; }

  void OnDrag(platform::PointerEventData& eventData) override;
  void OnPointerDown(platform::PointerEventData& eventData) override;
  void OnPointerUp(platform::PointerEventData& eventData) override;

 protected:
  void OnEnable() override { Centre(); }
  void OnDisable() override { Centre(); }

 private:
  void Centre();
};

}  // namespace QuorvaneGames
