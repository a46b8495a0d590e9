/*
 * Turns clicks on dashboard widgets into vehicle commands and mirrors the resulting state on a
 * badge. A click passes through Send, which calls the input manager, or reaches the player's car
 * directly for the trailer and the body shell; CheckImage then reads the car's modules again. The
 * same refresh runs on enable and on each vehicle change event, so the badge follows whichever car
 * is active. The slider half works by polling: it compares the truncated value with that of the
 * previous frame and sends a gear when they differ. The player vehicle is looked up at each use,
 * never stored.
 */
#include "vexa/ui/VEXA_UI_DashboardButton.h"

#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/modules/VEXA_TrailerAttacher.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/effects/VEXA_BodyShellToggle.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/slider.h"
#include "vexa/platform/ui/widgets.h"

namespace QuorvaneGames {

namespace {

using Type = VEXA_UI_DashboardButton::ButtonType;
using Transmission = VEXA_Gearbox::TransmissionType;
using Gear = VEXA_Gearbox::SemiAutomaticDNRPGear;

VEXA_CarController* PlayerVehicle(VEXA_UIComponent& ui) {
  VEXA_SceneManager* scene = ui.VEXASceneManager();
  return scene != nullptr ? scene->activePlayerVehicle.get() : nullptr;
}

// Accepts null, so callers can pass PlayerVehicle's result unchecked; a gap anywhere in the chain
// gives nullptr.
VEXA_TrailerAttacher* Attacher(VEXA_CarController* car) {
  VEXA_OtherAddons* addons = car != nullptr ? car->OtherAddonsManager().get() : nullptr;
  return addons != nullptr ? addons->TrailAttacher().get() : nullptr;
}

}  // namespace

// The refresh comes first because vehicle changes were not heard while the button was disabled.
void VEXA_UI_DashboardButton::OnEnable() {
  CheckImage();
  VEXA_Events::OnVehicleChanged.Subscribe(this, &VEXA_UI_DashboardButton::VEXA_SceneManager_OnVehicleChanged);
}

// Must name the same object and handler as OnEnable, or the bus would keep calling a disabled
// button.
void VEXA_UI_DashboardButton::OnDisable() {
  VEXA_Events::OnVehicleChanged.Unsubscribe(this, &VEXA_UI_DashboardButton::VEXA_SceneManager_OnVehicleChanged);
}

void VEXA_UI_DashboardButton::OnPointerClick(platform::PointerEventData&) {
  // An object without a Button component still sends its command; only a Button that is present
  // and not interactable blocks it.
  if (const platform::Button* button = GetComponent<platform::Button>(); button != nullptr && !button->IsInteractable())
    return;
  Send();
  CheckImage();
}

void VEXA_UI_DashboardButton::Send() {
  // The trailer and shell cases act on the car itself and return early, so they work without an
  // input manager. This one only detaches; with no trailer attached the click does nothing.
  if (buttonType == Type::TrailAttachDetach) {
    VEXA_TrailerAttacher* attacher = Attacher(PlayerVehicle(*this));
    if (attacher != nullptr)
      if (VEXA_TrailerController* trailer = attacher->attachedTrailer.get()) trailer->DetachTrailer();
    return;
  }
  if (buttonType == Type::MechanicalRigVisibility) {
    VEXA_CarController* car = PlayerVehicle(*this);
    if (car == nullptr) return;
    auto* shell = car->GetComponentInChildren<VEXA_BodyShellToggle>(true);
    if (shell != nullptr && shell->isActiveAndEnabled()) shell->ToggleShell();
    return;
  }
  // These four types send nothing.
  if (buttonType == Type::Low || buttonType == Type::Med || buttonType == Type::High || buttonType == Type::TurnHelper)
    return;
  VEXA_InputManager* input = VEXA_InputManager::Instance();
  if (input == nullptr) return;
  switch (buttonType) {
    case Type::StartEngine: input->StartEngine(); break;
    case Type::StopEngine: input->StopEngine(); break;
    case Type::ABS: input->ABS(); break;
    case Type::ESP: input->ESP(); break;
    case Type::TCS: input->TCS(); break;
    case Type::Headlights: input->LowBeamHeadlights(); break;
    case Type::LeftIndicator: input->IndicatorLeftlights(); break;
    case Type::RightIndicator: input->IndicatorRightlights(); break;
    case Type::SH:
    case Type::SteeringHelper: input->SteeringHelper(); break;
    case Type::GearUp: input->GearShiftUp(); break;
    case Type::GearDown: input->GearShiftDown(); break;
    case Type::HazardLights: input->Indicatorlights(); break;
    case Type::ChangeCamera: input->ChangeCamera(); break;
    case Type::TractionHelper: input->TractionHelper(); break;
    case Type::AngularDragHelper: input->AngularDragHelper(); break;
    case Type::GearToggle:
    case Type::GearToggleAutomatic: input->ToggleGear(Transmission::Automatic); break;
    case Type::GearToggleDNRP: input->ToggleGear(Transmission::Automatic_DNRP); break;
    case Type::GearToggleManual: input->ToggleGear(Transmission::Manual); break;
    case Type::AutomaticGear_D: input->AutomaticGear(Gear::D); break;
    case Type::AutomaticGear_N: input->AutomaticGear(Gear::N); break;
    case Type::AutomaticGear_R: input->AutomaticGear(Gear::R); break;
    case Type::AutomaticGear_P: input->AutomaticGear(Gear::P); break;
    case Type::Options: input->Options(); break;
    default: break;
  }
}

// Reads the modules' state rather than remembering clicks, so changes made elsewhere show at the
// next refresh. With the transmission at Automatic_DNRP, for example, the GearToggleDNRP badge is
// on, while those of GearToggleAutomatic and GearToggleManual are off.
void VEXA_UI_DashboardButton::CheckImage() {
  platform::GameObject* badge = imageOn.get();
  VEXA_CarController* car = PlayerVehicle(*this);
  if (badge == nullptr || car == nullptr) return;
  auto show = [badge](bool on) {
    // Skips SetActive when the badge is already in the wanted state.
    if (badge->activeSelf() != on) badge->SetActive(on);
  };
  const VEXA_Stability* stability = car->Stability().get();
  const VEXA_Lights* lamps = car->Lights().get();
  const VEXA_Gearbox* gearbox = car->Gearbox().get();
  switch (buttonType) {
    case Type::ABS: if (stability) show(stability->ABS); break;
    case Type::ESP: if (stability) show(stability->ESP); break;
    case Type::TCS: if (stability) show(stability->TCS); break;
    case Type::SH:
    case Type::SteeringHelper: if (stability) show(stability->steeringHelper); break;
    case Type::TractionHelper: if (stability) show(stability->tractionHelper); break;
    case Type::AngularDragHelper: if (stability) show(stability->angularDragHelper); break;
    case Type::Headlights: if (lamps) show(lamps->lowBeamHeadlights); break;
    case Type::TrailAttachDetach:
      if (const VEXA_TrailerAttacher* attacher = Attacher(car)) show(attacher->attachedTrailer.get() != nullptr);
      break;
    case Type::GearToggleAutomatic: if (gearbox) show(gearbox->transmissionType == Transmission::Automatic); break;
    case Type::GearToggleDNRP: if (gearbox) show(gearbox->transmissionType == Transmission::Automatic_DNRP); break;
    case Type::GearToggleManual: if (gearbox) show(gearbox->transmissionType == Transmission::Manual); break;
    default: break;
  }
}

// Caches the slider once found; while none is found, each call searches again.
platform::Slider* VEXA_UI_DashboardSlider::FindSlider() {
  if (!slider) slider = platform::Ref<platform::Slider>(GetComponent<platform::Slider>());
  return slider.get();
}

void VEXA_UI_DashboardSlider::Awake() {
  const platform::Slider* s = FindSlider();
  // Both values start equal, so the slider's initial position sends no gear on the first Update.
  sliderValue = sliderValueOld = s != nullptr ? static_cast<std::int32_t>(s->value()) : 0;
}

void VEXA_UI_DashboardSlider::Update() {
  const platform::Slider* s = FindSlider();
  if (s == nullptr) return;
  // The cast drops the fraction: moving from 1.2 to 1.9 stays at 1 and sends nothing, while
  // reaching 2.0 sends gear 2.
  sliderValue = static_cast<std::int32_t>(s->value());
  if (sliderValue != sliderValueOld) OnValueChanged();
  // Stored after the comparison, so each change is sent once, even when OnValueChanged ignores the
  // value.
  sliderValueOld = sliderValue;
}

void VEXA_UI_DashboardSlider::OnValueChanged() {
  FindSlider();
  // Keeps the cast below within the four gear positions. A value of 4 is dropped, yet Update still
  // records it, so going back to 3 sends gear 3 again.
  if (sliderValue < 0 || sliderValue > 3) return;
  if (VEXA_InputManager* input = VEXA_InputManager::Instance()) input->AutomaticGear(static_cast<Gear>(sliderValue));
}

}  // namespace QuorvaneGames
