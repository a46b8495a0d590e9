#pragma once
// VEXA_UI_DashboardButton: a small heads-up button whose type says which
// command a click sends (nearly all as a call on the input manager, so it
// acts like the matching key), with an optional badge that mirrors the state
// its command toggles. VEXA_UI_DashboardSlider: the four-position automatic
// gear selector; dragging it to a position sends that gear.

#include <cstdint>

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/ui/pointer_events.h"

namespace platform {
class GameObject;
class Slider;
}

namespace QuorvaneGames {

class VEXA_UI_DashboardButton : public VEXA_UIComponent, public platform::IPointerClickHandler {
  PLATFORM_TYPE(VEXA_UI_DashboardButton, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_DashboardButton", 0)

 public:
  // Stored by number in authored canvases: the numbers are fixed.
  enum class ButtonType : std::int32_t {
    StartEngine = 0, StopEngine = 1, ABS = 2, ESP = 3, TCS = 4, Headlights = 5, LeftIndicator = 6,
    RightIndicator = 7, Low = 8, Med = 9, High = 10, SH = 11, GearUp = 12, GearDown = 13, HazardLights = 14,
    ChangeCamera = 15, SteeringHelper = 16, TractionHelper = 17, AngularDragHelper = 18, TurnHelper = 19,
    TrailAttachDetach = 20, GearToggle = 21, AutomaticGear_D = 22, AutomaticGear_N = 23, AutomaticGear_R = 24,
    AutomaticGear_P = 25, GearToggleAutomatic = 26, GearToggleDNRP = 27, GearToggleManual = 28, Options = 29,
    MechanicalRigVisibility = 30,
  };

  VEXA_UI_DashboardButton() = default;
  VEXA_UI_DashboardButton(const VEXA_UI_DashboardButton&) = default;

  ButtonType buttonType = ButtonType::ChangeCamera;
  platform::Ref<platform::GameObject> imageOn;  // badge shown while the feature is on

  // A click: ignored while the button on the object is not interactable;
  // otherwise sends the command, then refreshes the badge.
  void OnPointerClick(platform::PointerEventData& eventData) override;
  // Shows the badge exactly when its rule holds (left as it is when the
  // module the rule reads is missing or the type has no rule).
  void CheckImage();
  // Handler of the bus event OnVehicleChanged.
  void VEXA_SceneManager_OnVehicleChanged() { CheckImage(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Send();
};

class VEXA_UI_DashboardSlider : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_DashboardSlider, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_DashboardSlider", 0)

 public:
  enum class ButtonType : std::int32_t { AutomaticGear_D = 0, AutomaticGear_N = 1, AutomaticGear_R = 2, AutomaticGear_P = 3 };

  VEXA_UI_DashboardSlider() = default;
  VEXA_UI_DashboardSlider(const VEXA_UI_DashboardSlider&) = default;

  ButtonType buttonType = ButtonType::AutomaticGear_D;  // kept in the data, not used
  platform::Ref<platform::Slider> slider;  // unassigned: the slider on the same object
  std::int32_t sliderValue = 0;            // the slider's value truncated, now
  std::int32_t sliderValueOld = 0;         // and one frame ago

  // Sends the automatic gear for sliderValue 0..3 (D, N, R, P).
  void OnValueChanged();

  void Update() override;

 protected:
  void Awake() override;

 private:
  platform::Slider* FindSlider();
};

}  // namespace QuorvaneGames
