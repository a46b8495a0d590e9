/*
 * Turns presses into a ramped value: the pointer handlers only set a flag, and Update moves the
 * input accordingly each frame.
 */
#include "vexa/drivers/mobile/VEXA_UIController.h"

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/ui/widgets.h"

namespace QuorvaneGames {

void VEXA_UIController::Awake() { button = GetComponent<platform::Button>(); }

void VEXA_UIController::Clear() {
  input = 0.0f;
  isPressing = false;
}

void VEXA_UIController::Update() {
  const platform::Button* b = button.get();
  // A button that is not interactable drops to 0 at once, without the ramp, and needs a new press
  // afterwards.
  if (b != nullptr && !b->interactable) {
    isPressing = false;
    input = 0.0f;
    return;
  }
  const float dt = platform::Time::deltaTime();
  // At 5 per second a frame of 0.02 s adds 0.1, so a full press takes about 0.2 s.
  input = platform::Mathf::Clamp01(isPressing ? input + dt * sensitivity : input - dt * gravity);
}

void VEXA_UIController::OnPointerDown(platform::PointerEventData&) { isPressing = true; }

void VEXA_UIController::OnPointerUp(platform::PointerEventData&) { isPressing = false; }

}  // namespace QuorvaneGames
