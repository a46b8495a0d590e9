/*
 * Moves one linear progress value, blend, towards the switch's state in the late pass and derives
 * the knob's place and both colours from an eased copy of it; Bind supplies the switch and images
 * it works on.
 */
#include "vexa/featurelab/VEXA_FeatureLabPillVisual.h"

#include "vexa/featurelab/VEXA_FeatureLabUIFactory.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/rect_transform.h"
#include "vexa/platform/ui/widgets.h"

namespace QuorvaneGames {

void VEXA_FeatureLabPillVisual::Bind(platform::Toggle* toggleIn, platform::Image* trackIn, platform::Image* knobIn) {
  toggle = toggleIn;
  track = trackIn;
  knob = knobIn;
}

void VEXA_FeatureLabPillVisual::LateUpdate() {
  using platform::Mathf;
  const platform::Toggle* pill = toggle.get();
  platform::Image* trackImage = track.get();
  platform::Image* knobImage = knob.get();
  if (pill == nullptr || trackImage == nullptr || knobImage == nullptr) return;

  const float target = pill->isOn() ? 1.0f : 0.0f;
  // A negative blend takes the target at once and still falls through to the writes below.
  if (blend < 0.0f) {
    blend = target;
  } else if (Mathf::Approximately(blend, target)) {
    return;
  } else {
    blend = Mathf::MoveTowards(blend, target, BlendSpeed * platform::Time::unscaledDeltaTime());
  }

  // Smoothstep: blend 0.25 gives 0.0625 * 2.5 = 0.156, which puts the knob at -43 + 30 * 0.156 =
  // -38.3.
  const float eased = Mathf::Clamp01(blend * blend * (3.0f - 2.0f * blend));
  if (platform::RectTransform* knobRect = knobImage->rectTransform())
    knobRect->SetAnchoredPosition({KnobXOff + (KnobXOn - KnobXOff) * eased, 0.0f});
  knobImage->color = platform::Color::Lerp(KnobOff, VEXA_FeatureLabUIFactory::Accent, eased);
  trackImage->color = platform::Color::Lerp(TrackOff, TrackOn, eased);
}

}  // namespace QuorvaneGames
