#pragma once
// Slider: a value between a minimum and a maximum (whole numbers if asked),
// shown by a fill rectangle stretched from the low end to the value and a
// handle placed at it, both inside their parents' rectangles. A pointer
// pressed on the slider, and dragged, sets the value from its position along
// the slider's own rectangle.

#include "vexa/platform/scene/event.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/ui/widgets.h"

namespace platform {

class RectTransform;

class Slider : public Selectable, public IDragHandler {
  PLATFORM_TYPE(Slider, Selectable, "platform.Slider", 0)

 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  Slider() = default;
  Slider(const Slider&) = default;

  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  Direction direction = Direction::LeftToRight;
  float minValue = 0.0f;
  float maxValue = 1.0f;
  bool wholeNumbers = false;
  Event<float> onValueChanged;  // raised by SetValue when the value changes

  float value() const { return value_; }
  // Clamped to the range (rounded with whole numbers); raises onValueChanged
  // when it changed.
  void SetValue(float v);
  // The same without raising the change event.
  void SetValueWithoutNotify(float v);
  // 0..1 along the range.
  float normalizedValue() const;
  void SetNormalizedValue(float t);
  // Sets the range and clamps the value into it without raising the event.
  void SetRange(float min, float max);

  void OnPointerDown(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;

 protected:
  void OnEnable() override {
    Selectable::OnEnable();
    UpdateVisuals();
  }

 private:
  float ClampValue(float v) const;
  void Set(float v, bool notify);
  void UpdateVisuals();
  void FromPointer(const PointerEventData& eventData);
  float value_ = 0.0f;
};

}  // namespace platform
