/*
 * Converts the finger's position into a vector of length at most 1 and draws the handle from that
 * same vector, so the two agree.
 */
#include "vexa/drivers/mobile/VEXA_UI_Joystick.h"

#include "vexa/platform/render/camera.h"
#include "vexa/platform/ui/rect_transform.h"

namespace QuorvaneGames {

using platform::Vector2;

void VEXA_UI_Joystick::OnDrag(platform::PointerEventData& eventData) {
  platform::RectTransform* background = backgroundSprite.get();
  if (background == nullptr) return;
  Vector2 local;
  if (!platform::RectTransformUtility::ScreenPointToLocalPointInRectangle(
          *background, eventData.position, eventData.pressEventCamera.get(), local))
    return;
  const platform::Rect rect = background->rect();
  const float r = rect.width() * 0.5f;
  // A background without width has no radius to divide by, so the last vector stays.
  if (r <= 0.0f) return;
  const Vector2 o = local - rect.center();
  // With a radius of 50, an offset of (30, 0) reads (0.6, 0). An offset of (60, 80) lies outside
  // and keeps only its direction, (0.6, 0.8), which puts the handle at (30, 40).
  inputVector = o.magnitude() <= r ? o / r : o.normalized();
  if (platform::RectTransform* handle = handleSprite.get()) handle->SetAnchoredPosition(inputVector * r);
}

// A press alone changes nothing; the vector follows drags only.
void VEXA_UI_Joystick::OnPointerDown(platform::PointerEventData&) {}

void VEXA_UI_Joystick::OnPointerUp(platform::PointerEventData&) { Centre(); }

void VEXA_UI_Joystick::Centre() {
  inputVector = Vector2::zero();
  if (platform::RectTransform* handle = handleSprite.get()) handle->SetAnchoredPosition(Vector2::zero());
}

}  // namespace QuorvaneGames
