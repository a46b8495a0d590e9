/*
 * Shows one message at a time in a panel and hides the panel when the message's time is used up.
 * While enabled, the popup is subscribed to the bus event, whose handler leads to Display. Display
 * and Update share `time`: Display refills it and shows the panel, and Update drains it and hides
 * the panel at zero. Instance keeps a cached reference for callers that want the popup directly.
 */
#include "vexa/ui/VEXA_UI_Informer.h"

#include <algorithm>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/animator.h"
#include "vexa/platform/ui/canvas.h"
#include "vexa/platform/ui/graphics.h"

namespace QuorvaneGames {

namespace {

// A function-local static is built on first use, so the cache does not depend on the order in
// which static objects of different sources are initialised.
platform::Ref<VEXA_UI_Informer>& CachedInformer() {
  static platform::Ref<VEXA_UI_Informer> instance;
  return instance;
}

void ResetInformer() { CachedInformer() = nullptr; }

}  // namespace

VEXA_UI_Informer* VEXA_UI_Informer::Instance() {
  platform::StaticResets::Register(&ResetInformer);
  platform::Ref<VEXA_UI_Informer>& cached = CachedInformer();
  if (VEXA_UI_Informer* informer = cached.get()) return informer;
  // A failed search leaves the cache empty, so the next call searches again and finds a popup
  // created in the meantime.
  cached = platform::Ref<VEXA_UI_Informer>(platform::FindObjectOfType<VEXA_UI_Informer>());
  return cached.get();
}

void VEXA_UI_Informer::OnEnable() {
  platform::StaticResets::Register(&ResetInformer);
  VEXA_Events::OnVEXAUIInformer.Subscribe(this, &VEXA_UI_Informer::VEXA_Events_OnVEXAUIInformer);
}

void VEXA_UI_Informer::OnDisable() {
  VEXA_Events::OnVEXAUIInformer.Unsubscribe(this, &VEXA_UI_Informer::VEXA_Events_OnVEXAUIInformer);
}

void VEXA_UI_Informer::Display(const std::string& textToDisplay) {
  platform::Text* label = informerText.get();
  platform::CanvasGroup* panel = cGroup.get();
  if (label == nullptr || panel == nullptr) return;
  // A negative timer counts as 0, which lets the next Update hide the panel again.
  time = std::max(timer, 0.0f);
  panel->gameObject().SetActive(true);
  if (auto* animator = label->GetComponent<platform::Animator>()) animator->Play(0);
  label->text = textToDisplay;
}

void VEXA_UI_Informer::Update() {
  // With 0.01 s left and a frame of 0.016 s, `left` is -0.006: `time` is stored as 0 and the panel
  // is hidden. The activeSelf test keeps later idle frames from deactivating it again.
  const float left = time - platform::Time::unscaledDeltaTime();
  if (left > 0.0f) {
    time = left;
    return;
  }
  time = std::max(left, 0.0f);
  if (platform::CanvasGroup* panel = cGroup.get(); panel != nullptr && panel->gameObject().activeSelf())
    panel->gameObject().SetActive(false);
}

void VEXA_UI_CreditsText::Start() {
  if (platform::Text* label = text.get()) label->text = kCredits;
}

}  // namespace QuorvaneGames
