#pragma once
// VEXA_UI_ButtonTextHighlighter: fades one button's text toward a highlight
// colour while the pointer is over it, and back once it leaves, on unscaled
// time. Entering also plays its animator's current state again. A control
// carrying one gets no canvas-wide button transition.

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/ui/pointer_events.h"

namespace platform {
class Animator;
class RichText;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_UI_ButtonTextHighlighter : public VEXA_UIComponent,
                                      public platform::IPointerEnterHandler,
                                      public platform::IPointerExitHandler {
  PLATFORM_TYPE(VEXA_UI_ButtonTextHighlighter, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_ButtonTextHighlighter", 0)

 public:
  VEXA_UI_ButtonTextHighlighter() = default;
  VEXA_UI_ButtonTextHighlighter(const VEXA_UI_ButtonTextHighlighter&) = default;

  platform::Ref<platform::RichText> text;          // the first rich text label on the object or below, taken at wake
  platform::Ref<platform::Animator> animator;      // the first animator on the object or below; may be absent
  platform::Color defaultTextColor{1.0f, 1.0f, 1.0f, 1.0f};  // the text's colour at wake
  platform::Color targetTextColor{0.0f, 0.0f, 0.0f, 1.0f};
  bool hovering = false;
  float speed = 10.0f;  // >= 0: share of the way per second

  void OnPointerEnter(platform::PointerEventData& eventData) override;
  void OnPointerExit(platform::PointerEventData& eventData) override;

  void Update() override;

 protected:
  void Awake() override;
  void OnEnable() override { Reset(); }
  void OnDisable() override { Reset(); }

 private:
  void Reset();
};

}  // namespace QuorvaneGames
