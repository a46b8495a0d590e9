#pragma once
// VEXA_FeatureLabPillVisual: slides the knob of the kit's pill switch and
// blends the knob's and the track's colours as the switch goes on or off.
// It runs in the late pass on unscaled time, so a full swing takes 1/8 s of
// real time also while the game is paused or slowed. The first pass after
// it is enabled shows the switch's state at once, without sliding; once the
// shown state has reached the switch's it writes nothing.

#include "vexa/platform/math/color.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Image;
class Toggle;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_FeatureLabPillVisual : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_FeatureLabPillVisual, platform::Behaviour, "QuorvaneGames.VEXA_FeatureLabPillVisual", 0)

 public:
  static constexpr platform::Color TrackOff{1.0f, 1.0f, 1.0f, 0.12f};
  static constexpr platform::Color TrackOn{1.0f, 0.478f, 0.0f, 0.3f};
  static constexpr platform::Color KnobOff{0.55f, 0.57f, 0.62f, 1.0f};  // on: the kit's Accent
  static constexpr float KnobXOff = -43.0f;  // canvas units from the pill's right edge
  static constexpr float KnobXOn = -13.0f;
  static constexpr float BlendSpeed = 8.0f;  // swings per second

  VEXA_FeatureLabPillVisual() = default;
  VEXA_FeatureLabPillVisual(const VEXA_FeatureLabPillVisual&) = default;

  platform::Ref<platform::Toggle> toggle;  // the switch
  platform::Ref<platform::Image> track;
  platform::Ref<platform::Image> knob;
  float blend = -1.0f;  // 0 off .. 1 on as shown; -1: not shown since enabled

  // Stores the switch and its two images.
  void Bind(platform::Toggle* toggle, platform::Image* track, platform::Image* knob);

  // Once per frame, after the frame's other work; allocates nothing.
  void LateUpdate() override;

 protected:
  void OnEnable() override { blend = -1.0f; }
};

}  // namespace QuorvaneGames
