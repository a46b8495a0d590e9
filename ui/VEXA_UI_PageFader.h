#pragma once
// VEXA_UI_PageFader: fades a page in from alpha 0 to its authored alpha each
// time its object is enabled, and out to 0 before FadeOutAndDisable
// deactivates it, through the canvas group on its object and over `duration`
// seconds of unscaled time, so pages keep fading while the game is paused or
// frozen (a page without a group gets one when it first wakes).
// FadeOutAndDisable is the one way to hide a page that has a fader.

#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class CanvasGroup;
}

namespace QuorvaneGames {

class VEXA_UI_PageFader : public platform::Behaviour {
  PLATFORM_TYPE(VEXA_UI_PageFader, platform::Behaviour, "QuorvaneGames.VEXA_UI_PageFader", 0)

 public:
  enum class Fade { None, In, Out };

  VEXA_UI_PageFader() = default;
  VEXA_UI_PageFader(const VEXA_UI_PageFader& other)
      : platform::Behaviour(other), duration(other.duration), defAlpha(other.defAlpha), woken_(other.woken_) {}

  float duration = 0.2f;  // 0.05 to 1 s
  platform::Ref<platform::CanvasGroup> canvasGroup;  // the group on the page's object, taken at the first wake
  float defAlpha = 1.0f;  // the group's alpha when the page first woke

  // Fades the page out and then deactivates it; an inactive page is
  // deactivated at once.
  void FadeOutAndDisable();

  Fade fading() const { return fade_; }

  void Update() override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override { fade_ = Fade::None; }

 private:
  platform::CanvasGroup* Group();
  void Write(float alpha);
  Fade fade_ = Fade::None;  // runtime state
  float elapsed_ = 0.0f;
  float startAlpha_ = 0.0f;
  bool woken_ = false;  // defAlpha was taken
};

}  // namespace QuorvaneGames
