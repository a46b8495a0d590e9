#pragma once
// VEXA_UI_ButtonTransition: one per canvas; it gives every selectable control
// below it an eased hover and press scale and a label tint. At wake (and on
// a rescan timer) it puts a VEXA_UI_ButtonTransitionHandler on each control
// it targets; the handler follows the pointer and the selection and eases
// toward its state on unscaled time, so menus keep their feel while the game
// is slowed, paused or frozen by a replay. Handlers that have settled leave
// the active list, so a canvas of settled controls only polls their
// interactable state.
//
// Not targeted: a control with transition mode None, an on-screen touch
// control (VEXA_UIController) and a control carrying a
// VEXA_UI_ButtonTextHighlighter, which has its own feedback.

#include <vector>

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/scene/transient.h"
#include "vexa/platform/ui/pointer_events.h"

namespace platform {
class Selectable;
class Text;
class Graphic;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_UI_ButtonTransitionHandler;

class VEXA_UI_ButtonTransition : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_ButtonTransition, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_ButtonTransition", 0)

 public:
  enum class LabelTintMode { Brightness = 0, BlendToColor = 1 };

  static constexpr std::size_t kSelectableCapacity = 256;
  static constexpr std::size_t kHandlerCapacity = 160;
  static constexpr std::size_t kActiveCapacity = 16;

  VEXA_UI_ButtonTransition() = default;
  VEXA_UI_ButtonTransition(const VEXA_UI_ButtonTransition&) = default;

  float hoverScale = 1.02f;   // 1 to 1.15: while hovered or selected
  float pressScale = 0.97f;   // 0.85 to 1: while held down
  float duration = 0.08f;     // 0.02 to 0.4 s: about how long a state change takes
  bool tintLabels = true;
  LabelTintMode labelTintMode = LabelTintMode::Brightness;
  float hoverLabelBrightness = 1.3f;   // 0.5 to 2.5 (Brightness)
  float pressLabelBrightness = 0.75f;  // 0.3 to 2.5 (Brightness)
  platform::Color hoverLabelColor{1.0f, 1.0f, 1.0f, 1.0f};     // BlendToColor accent while hovered or selected
  float hoverLabelBlend = 0.5f;                                // 0 to 1
  platform::Color pressLabelColor{1.0f, 0.706f, 0.227f, 1.0f};  // BlendToColor accent while pressed
  float pressLabelBlend = 0.6f;                                // 0 to 1
  bool dimLabelsWhenDisabled = true;  // only with tintLabels
  float disabledLabelAlpha = 0.45f;   // 0.1 to 1: alpha multiplier when not interactable
  bool includeButtons = true;
  bool includeToggles = true;
  bool includeOtherSelectables = false;  // sliders, scroll bars, dropdowns and other selectables
  bool deselectOnPointerClick = true;    // a left click on a button or toggle clears its selection
  bool autoRescan = true;
  float rescanInterval = 2.0f;  // 0.25 to 10 s of unscaled time

  // Scans the canvas again: a handler for every targeted control below that
  // has none (from this or another owner).
  void Refresh();
  // Adds a live handler to the active list once / removes it.
  void Register(VEXA_UI_ButtonTransitionHandler* handler);
  void Unregister(VEXA_UI_ButtonTransitionHandler* handler);
  // Every live handler takes its labels' present colours as their base.
  void ResampleLabelColors();
  bool IsTargeted(const platform::Selectable* selectable) const;

  // Adds a handler made outside a scan (a cloned control's) to the handlers
  // this owner polls; nothing when it is already known.
  void Adopt(VEXA_UI_ButtonTransitionHandler* handler);

  std::size_t handlerCount() const { return allHandlers_->size(); }
  std::size_t activeHandlerCount() const { return activeHandlers_->size(); }
  float nextRescanTime() const { return nextRescanTime_; }

  void Update() override;

 protected:
  void Awake() override;
  void OnDisable() override;

 private:
  platform::Transient<std::vector<platform::Selectable*>> selectableBuffer_;
  platform::Transient<std::vector<platform::Ref<VEXA_UI_ButtonTransitionHandler>>> allHandlers_;
  platform::Transient<std::vector<platform::Ref<VEXA_UI_ButtonTransitionHandler>>> activeHandlers_;
  float nextRescanTime_ = 0.0f;  // unscaled seconds
};

// The run-time feedback of one control, on the control's object; added by
// its owner and hidden from the editor.
class VEXA_UI_ButtonTransitionHandler : public platform::Behaviour,
                                        public platform::IPointerEnterHandler,
                                        public platform::IPointerExitHandler,
                                        public platform::IPointerDownHandler,
                                        public platform::IPointerUpHandler,
                                        public platform::IPointerClickHandler,
                                        public platform::ISelectHandler,
                                        public platform::IDeselectHandler {
  PLATFORM_TYPE(VEXA_UI_ButtonTransitionHandler, platform::Behaviour,
                "QuorvaneGames.VEXA_UI_ButtonTransitionHandler", 0)

 public:
  static constexpr float kSnapThreshold = 0.002f;  // per colour channel

  VEXA_UI_ButtonTransitionHandler() = default;
  // A clone of a control keeps its owner and takes its own object's control at wake.
  VEXA_UI_ButtonTransitionHandler(const VEXA_UI_ButtonTransitionHandler& other);

  platform::Ref<VEXA_UI_ButtonTransition> owner;
  platform::Ref<platform::Selectable> selectable;
  platform::Vector3 baseScale = platform::Vector3::one();
  std::vector<platform::Ref<platform::Text>> labels;
  std::vector<platform::Color> labelBaseColors;
  std::vector<platform::Color> labelCurrentColors;
  float currentMultiplier = 1.0f;
  float targetMultiplier = 1.0f;
  bool hovering = false;
  bool pressing = false;
  bool selected = false;
  bool lastInteractable = true;
  bool registered = false;

  void Initialize(VEXA_UI_ButtonTransition* owner, platform::Selectable* selectable);
  // One frame of easing; true while still moving.
  bool Tick(float deltaTime);
  void Evaluate();
  bool IsSettled() const;
  platform::Color ResolveLabelColor(platform::Color baseColor) const;
  void SnapToCurrentState();
  void ForceSettle();
  void WatchInteractable();
  void CollectLabels();
  bool IsOwnLabel(const platform::Graphic* graphic) const;
  void ResampleLabelColors();

  void OnPointerEnter(platform::PointerEventData& eventData) override;
  void OnPointerExit(platform::PointerEventData& eventData) override;
  void OnPointerDown(platform::PointerEventData& eventData) override;
  void OnPointerUp(platform::PointerEventData& eventData) override;
  void OnPointerClick(platform::PointerEventData& eventData) override;
  void OnSelect(platform::BaseEventData& eventData) override;
  void OnDeselect(platform::BaseEventData& eventData) override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool ControlInteractable() const;
  void ApplyScale(float multiplier);
  bool initialized_ = false;
};

}  // namespace QuorvaneGames
