#pragma once
// VEXA_UIController: one pressable on-screen button (throttle, brake,
// steering left or right, handbrake, nitrous). While a finger holds it its
// input rises toward 1 at `sensitivity` per second, and falls back toward 0
// at `gravity` per second once released, on scaled frame time (so it holds
// still while the game is frozen). A button it cannot use reads 0.

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/ui/pointer_events.h"

namespace platform {
class Button;
}

namespace QuorvaneGames {

class VEXA_UIController : public VEXA_UIComponent,
                          public platform::IPointerDownHandler,
                          public platform::IPointerUpHandler {
  PLATFORM_TYPE(VEXA_UIController, VEXA_UIComponent, "QuorvaneGames.VEXA_UIController", 0)

 public:
  VEXA_UIController() = default;
  VEXA_UIController(const VEXA_UIController&) = default;

  platform::Ref<platform::Button> button;  // the button on the same object, taken at wake; may be absent
  float input = 0.0f;                       // 0 to 1
  float sensitivity = 5.0f;                 // units per second while pressed
  float gravity = 5.0f;                     // units per second while released
  bool isPressing = false;

  void OnPointerDown(platform::PointerEventData& eventData) override;
  void OnPointerUp(platform::PointerEventData& eventData) override;

 protected:
  void Awake() override;
  void OnEnable() override { Clear(); }
  void OnDisable() override { Clear(); }
  void Update() override;

 private:
  void Clear();
};

}  // namespace QuorvaneGames
