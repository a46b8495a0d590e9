#include "vexa/ui/VEXA_UI_PageFader.h"

#include <algorithm>

#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/canvas.h"

namespace QuorvaneGames {

namespace {

// The fade is over once the elapsed time reaches the duration; the
// tolerance keeps a sum of frame times that falls a rounding short of it
// from costing one more frame.
bool Done(float elapsed, float duration) { return elapsed >= duration - 1e-5f; }

}  // namespace

platform::CanvasGroup* VEXA_UI_PageFader::Group() {
  if (canvasGroup.get() == nullptr) canvasGroup = GetComponent<platform::CanvasGroup>();
  return canvasGroup.get();
}

void VEXA_UI_PageFader::Write(float alpha) {
  if (platform::CanvasGroup* group = Group()) group->alpha = alpha;
}

void VEXA_UI_PageFader::Awake() {
  if (woken_) return;
  woken_ = true;
  // The fader fades through a canvas group on its own object: one is added
  // when the page has none.
  if (Group() == nullptr) canvasGroup = gameObject().AddComponent<platform::CanvasGroup>();
  defAlpha = canvasGroup->alpha;
}

void VEXA_UI_PageFader::OnEnable() {
  // Every enable starts a fade-in from 0, also one in the middle of a fade-out.
  Group();
  fade_ = Fade::In;
  elapsed_ = 0.0f;
  Write(0.0f);
}

void VEXA_UI_PageFader::FadeOutAndDisable() {
  if (!gameObject().activeInHierarchy()) {
    gameObject().SetActive(false);
    fade_ = Fade::None;
    return;
  }
  const platform::CanvasGroup* group = Group();
  fade_ = Fade::Out;
  elapsed_ = 0.0f;
  startAlpha_ = group != nullptr ? group->alpha : 0.0f;
}

void VEXA_UI_PageFader::Update() {
  if (fade_ == Fade::None) return;
  const float length = std::max(duration, 0.0001f);
  elapsed_ += platform::Time::unscaledDeltaTime();
  const float share = platform::Mathf::Clamp01(elapsed_ / length);
  if (fade_ == Fade::In) {
    // Rises to the authored alpha, not past it.
    if (Done(elapsed_, length)) {
      fade_ = Fade::None;
      Write(defAlpha);
    } else {
      Write(defAlpha * share);
    }
    return;
  }
  if (Done(elapsed_, length)) {
    fade_ = Fade::None;
    Write(0.0f);
    gameObject().SetActive(false);
  } else {
    Write(startAlpha_ * (1.0f - share));
  }
}

}  // namespace QuorvaneGames
