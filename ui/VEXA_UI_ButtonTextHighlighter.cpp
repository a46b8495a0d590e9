/*
 * Blends the label's colour each frame toward the highlight or the default, as chosen by the hover
 * flag that the pointer events set. Waking caches the label and its colour, which enabling and
 * disabling restore.
 */
#include "vexa/ui/VEXA_UI_ButtonTextHighlighter.h"

#include <algorithm>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/animator.h"
#include "vexa/platform/ui/graphics.h"

namespace QuorvaneGames {

void VEXA_UI_ButtonTextHighlighter::Awake() {
  text = GetComponentInChildren<platform::RichText>(true);
  animator = GetComponentInChildren<platform::Animator>(true);
  if (const platform::RichText* label = text.get()) defaultTextColor = label->color;
  speed = std::max(0.0f, speed);
}

void VEXA_UI_ButtonTextHighlighter::Reset() {
  hovering = false;
  if (platform::RichText* label = text.get()) label->color = defaultTextColor;
}

void VEXA_UI_ButtonTextHighlighter::Update() {
  platform::RichText* label = text.get();
  if (label == nullptr) return;
  // The step is a share of the distance left, held to 1 so that a long frame lands on the target:
  // at speed 10, a 0.02 s frame covers 0.2 of it.
  const float t = platform::Mathf::Clamp01(platform::Time::unscaledDeltaTime() * std::max(0.0f, speed));
  label->color = platform::Color::Lerp(label->color, hovering ? targetTextColor : defaultTextColor, t);
}

void VEXA_UI_ButtonTextHighlighter::OnPointerEnter(platform::PointerEventData&) {
  hovering = true;
  if (platform::Animator* a = animator.get()) a->Play(a->currentState(), 0);
}

void VEXA_UI_ButtonTextHighlighter::OnPointerExit(platform::PointerEventData&) { hovering = false; }

}  // namespace QuorvaneGames
