/*
 * Turns a finger circling the wheel into a steering value between -1 and 1. Pointer events only
 * store the touch position and the pressed flag; LateUpdate does the work, adding up angle changes
 * while pressed and running the wheel back to zero after release. It then rotates the image and
 * derives `input` from the same angle, so both stay in step.
 */
#include "vexa/drivers/mobile/VEXA_UI_SteeringWheelController.h"

#include <cmath>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/widgets.h"

namespace QuorvaneGames {

using platform::Mathf;
using platform::Vector2;

void VEXA_UI_SteeringWheelController::Awake() {
  steeringWheelTexture = GetComponent<platform::Image>();
  platform::Image* image = steeringWheelTexture.get();
  if (image == nullptr) return;
  platform::GameObject& object = image->gameObject();
  steeringWheelRect = object.GetComponent<platform::RectTransform>();
  steeringWheelCanvasGroup = object.GetComponent<platform::CanvasGroup>();
  if (const platform::RectTransform* rect = steeringWheelRect.get()) {
    const platform::Vector3 p = rect->position();
    steeringWheelCenter = Vector2(p.x, p.y);
  }
  // The wheel listens through the image's event trigger; one is added when
  // the object has none, since the wheel cannot be held otherwise.
  platform::EventTrigger* trigger = object.GetComponent<platform::EventTrigger>();
  if (trigger == nullptr) trigger = object.AddComponent<platform::EventTrigger>();
  eventTrigger = trigger;
  trigger->AddListener(platform::EventTriggerType::PointerDown, this, &VEXA_UI_SteeringWheelController::Press);
  trigger->AddListener(platform::EventTriggerType::Drag, this, &VEXA_UI_SteeringWheelController::TouchUpdate);
  trigger->AddListener(platform::EventTriggerType::EndDrag, this, &VEXA_UI_SteeringWheelController::Release);
  // A press without a drag may end with PointerUp alone, so both events release the wheel; a
  // second release changes nothing.
  trigger->AddListener(platform::EventTriggerType::PointerUp, this, &VEXA_UI_SteeringWheelController::Release);
}

void VEXA_UI_SteeringWheelController::Clear() {
  steeringWheelPressed = false;
  input = 0.0f;
}

float VEXA_UI_SteeringWheelController::TouchAngle() const {
  // The angle is unsigned, 0 at the top and 180 at the bottom on either side, so LateUpdate has to
  // work out the direction itself.
  return Vector2::Angle(Vector2::up(), steeringWheelTouchPos - steeringWheelCenter);
}

void VEXA_UI_SteeringWheelController::Press(platform::PointerEventData& eventData) {
  // The centre is taken again on each press, in screen points like the touch position, so it stays
  // right after the wheel has been moved.
  if (const platform::RectTransform* rect = steeringWheelRect.get())
    steeringWheelCenter =
        platform::RectTransformUtility::WorldToScreenPoint(eventData.pressEventCamera.get(), rect->position());
  steeringWheelPressed = true;
  steeringWheelTouchPos = eventData.position;
  // Starting from the finger's own angle keeps the wheel from jumping to it on the first frame.
  steeringWheelTempAngle = TouchAngle();
}

void VEXA_UI_SteeringWheelController::TouchUpdate(platform::PointerEventData& eventData) {
  steeringWheelTouchPos = eventData.position;
}

void VEXA_UI_SteeringWheelController::Release(platform::PointerEventData&) { steeringWheelPressed = false; }

void VEXA_UI_SteeringWheelController::LateUpdate() {
  platform::Image* image = steeringWheelTexture.get();
  platform::RectTransform* rect = steeringWheelRect.get();
  const bool complete = steeringWheelCanvasGroup.get() != nullptr && rect != nullptr;
  bool turn = false;
  if (!complete) {
    if (image != nullptr && image->gameObject().activeSelf()) image->gameObject().SetActive(false);
  } else if (image != nullptr && !image->gameObject().activeSelf()) {
    image->gameObject().SetActive(true);
  } else if (steeringWheelPressed) {
    steeringWheelNewAngle = TouchAngle();
    if (Vector2::Distance(steeringWheelTouchPos, steeringWheelCenter) > steeringWheelCenterDeadZoneRadius) {
      const float change = steeringWheelNewAngle - steeringWheelTempAngle;
      // Clockwise counts as positive. On the right, moving from 30 to 50 degrees adds 20; on the
      // left, clockwise runs from 50 to 30, and the negated change adds 20 as well.
      steeringWheelAngle += steeringWheelTouchPos.x > steeringWheelCenter.x ? change : -change;
    }
    steeringWheelAngle =
        Mathf::Clamp(steeringWheelAngle, -steeringWheelMaximumsteerAngle, steeringWheelMaximumsteerAngle);
    // Updated inside the dead zone too, so leaving it does not add the whole angle passed there at
    // once.
    steeringWheelTempAngle = steeringWheelNewAngle;
    turn = true;
  } else {
    turn = true;
    if (!Mathf::Approximately(steeringWheelAngle, 0.0f)) {
      if (std::fabs(steeringWheelAngle) < std::fabs(steeringWheelResetPosSpeed)) {
        steeringWheelAngle = 0.0f;
        turn = false;  // the wheel's image turns back with the next frame
      } else {
        // With a reset speed of 2 and a frame of 0.02 seconds the wheel returns by 4 degrees.
        steeringWheelAngle = Mathf::MoveTowards(steeringWheelAngle, 0.0f,
                                                steeringWheelResetPosSpeed * platform::Time::deltaTime() * 100.0f);
      }
    }
  }
  if (turn) rect->transform().SetRotation(platform::Quaternion::Euler(0.0f, 0.0f, -steeringWheelAngle));
  const float maximum = steeringWheelMaximumsteerAngle;
  // Rounded to hundredths: 50 degrees of a maximum of 270 gives 0.19. A maximum of zero yields 0
  // instead of a division by zero.
  input = maximum != 0.0f ? Mathf::Round(steeringWheelAngle / maximum * 100.0f) / 100.0f : 0.0f;
}

}  // namespace QuorvaneGames
