/*
 * Turns pointer positions and values set by code into a number within a range, and shows it
 * through the anchors of the fill and the handle. Every write to the value passes through Set,
 * which clamps, stores, redraws and then may raise the event. Pointer input takes that path by way
 * of SetNormalizedValue, so dragging notifies listeners as SetValue does. The range and direction
 * are plain fields: writing them directly redraws nothing until the next Set or enabling.
 */
#include "vexa/platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "vexa/platform/ui/rect_transform.h"

namespace platform {

float Slider::ClampValue(float v) const {
  // Sorted because the range may run backwards, and std::clamp requires its low bound not to
  // exceed the high one.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // NaN and both infinities become the low end, so positive infinity does not give the high end.
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::Set(float v, bool notify) {
  const float clamped = ClampValue(v);
  const bool changed = clamped != value_;
  value_ = clamped;
  // Redrawn even for an unchanged value, since SetRange may have moved the ends around it.
  // Listeners run last and see the new value and visuals.
  UpdateVisuals();
  if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::normalizedValue() const {
  // Avoids a division by zero. A backward range needs no special case: from 10 to 0, the value 7
  // gives -3 / -10 = 0.3.
  if (maxValue == minValue) return 0.0f;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) { SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f)); }

void Slider::SetRange(float min, float max) {
  minValue = min;
  maxValue = max;
  Set(value_, false);
}

// Only the anchors on the slider's axis follow the value; the others stay at 0 and 1. Right to
// left at 0.25, the fill spans 0.75 to 1 and the handle sits at 0.75.
void Slider::UpdateVisuals() {
  const float t = normalizedValue();
  const bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
  const bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
  const int axis = horizontal ? 0 : 1;
  if (RectTransform* fill = fillRect.get()) {
    Vector2 min = Vector2::zero(), max = Vector2::one();
    if (reversed)
      (axis == 0 ? min.x : min.y) = 1.0f - t;
    else
      (axis == 0 ? max.x : max.y) = t;
    // Unchanged anchors are not written, which spares a layout of the fill and what lies below it.
    if (fill->anchorMin() != min || fill->anchorMax() != max) fill->SetAnchors(min, max);
  }
  if (RectTransform* handle = handleRect.get()) {
    const float at = reversed ? 1.0f - t : t;
    Vector2 min = Vector2::zero(), max = Vector2::one();
    (axis == 0 ? min.x : min.y) = at;
    (axis == 0 ? max.x : max.y) = at;
    if (handle->anchorMin() != min || handle->anchorMax() != max) handle->SetAnchors(min, max);
  }
}

void Slider::FromPointer(const PointerEventData& eventData) {
  const RectTransform* rect = GetComponent<RectTransform>();
  if (rect == nullptr) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, eventData.position, nullptr, local)) return;
  const platform::Rect r = rect->rect();
  const bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
  const float span = horizontal ? r.width() : r.height();
  if (span <= 0.0f) return;
  // May fall outside 0..1 when a drag leaves the slider; SetNormalizedValue clamps it to the
  // nearer end.
  float t = horizontal ? (local.x - r.xMin()) / span : (local.y - r.yMin()) / span;
  if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1.0f - t;
  SetNormalizedValue(t);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left) return;
  Selectable::OnPointerDown(eventData);
  if (IsInteractable()) FromPointer(eventData);
}

void Slider::OnDrag(PointerEventData& eventData) {
  // Checked per event, so a slider made non-interactable during a drag stops following the
  // pointer.
  if (eventData.button == PointerEventData::InputButton::Left && IsInteractable()) FromPointer(eventData);
}

}  // namespace platform
