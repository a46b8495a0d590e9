#pragma once
// VEXA_UI_Informer: the message popup. Any part of the system raises a short
// text through the bus event OnVEXAUIInformer; the popup shows it in its
// panel for `timer` seconds of real (unscaled) time, restarting the time
// with every message, so it also disappears while the game is paused.
// VEXA_UI_CreditsText writes the fixed credits line into its label.

#include <string>

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class CanvasGroup;
class Text;
}

namespace QuorvaneGames {

class VEXA_UI_Informer : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_Informer, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_Informer", 0)

 public:
  VEXA_UI_Informer() = default;
  VEXA_UI_Informer(const VEXA_UI_Informer&) = default;

  platform::Ref<platform::Text> informerText;  // where the message goes; an animator on it plays again
  platform::Ref<platform::CanvasGroup> cGroup;  // the panel, on a child object: shown by activating it
  float timer = 3.0f;  // seconds a message stays, >= 0
  float time = 0.0f;   // seconds left of the current message, >= 0

  // The cached popup of the scene; found again when none is cached or the
  // cached one was destroyed; nullptr without one.
  static VEXA_UI_Informer* Instance();

  // Shows a message (dropped without a panel or a text label).
  void Display(const std::string& textToDisplay);
  // Bus handler: Display(text).
  void VEXA_Events_OnVEXAUIInformer(const std::string& text) { Display(text); }

  void Update() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class VEXA_UI_CreditsText : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_CreditsText, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_CreditsText", 0)

 public:
  static constexpr const char* kCredits = "Quorvane Games | VEXA vehicle physics toolkit";

  VEXA_UI_CreditsText() = default;
  VEXA_UI_CreditsText(const VEXA_UI_CreditsText&) = default;

  platform::Ref<platform::Text> text;

 protected:
  void Start() override;
};

}  // namespace QuorvaneGames
