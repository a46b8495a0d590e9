/*
 * Connects dropdowns, toggles and sliders to settings that live elsewhere: the audio listener, the
 * quality settings, the behaviour override and the gearbox of the active player vehicle. Enabling
 * a settings control copies the current value into its widget, and the widget's handler later
 * writes the player's choice back. The transmission control also listens for vehicle changes
 * between enable and disable, so that subscribe and unsubscribe must stay paired. The slider label
 * has no handler; it polls its slider in Update.
 */
#include "vexa/ui/VEXA_UI_SettingsControls.h"

#include <algorithm>

#include "vexa/core/VEXA.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/render/quality_settings.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/slider.h"
#include "vexa/platform/ui/widgets.h"
#include "vexa/ui/VEXA_UIFormat.h"

namespace QuorvaneGames {

namespace {

using Transmission = VEXA_Gearbox::TransmissionType;

// Dropdown option i stands for kSettingsTransmissions[i].
constexpr Transmission kSettingsTransmissions[] = {Transmission::Automatic, Transmission::Automatic_DNRP,
                                                   Transmission::Manual};

int SettingsTransmissionOption(Transmission type) {
  for (int i = 0; i < 3; ++i)
    if (kSettingsTransmissions[i] == type) return i;
  // A type outside the table shows as option 0, Automatic, so the dropdown still gets a valid
  // index.
  return 0;
}

VEXA_CarController* SettingsPlayerVehicle(VEXA_UIComponent& component) {
  VEXA_SceneManager* scene = component.VEXASceneManager();
  return scene != nullptr ? scene->activePlayerVehicle.get() : nullptr;
}

}  // namespace

// ---- Sound ----

void VEXA_UI_SetAudio::OnEnable() {
  if (!dropdown) dropdown = GetComponent<platform::Dropdown>();
  // Writes the current pause state back unchanged; the call is made for its side effect of
  // bringing the dropdown and the toggle into line with it.
  SetAudioEnabled(!platform::AudioListener::pause());
  if (platform::Slider* slider = volumeSlider.get()) slider->SetValueWithoutNotify(platform::AudioListener::volume());
  RefreshVolumeLabel();
}

void VEXA_UI_SetAudio::SetAudioEnabled(bool enabled) {
  platform::AudioListener::SetPause(!enabled);
  if (platform::Dropdown* shown = dropdown.get()) shown->SetValueWithoutNotify(enabled ? 0 : 1);
  if (platform::Toggle* toggle = audioToggle.get()) {
    toggle->SetIsOnWithoutNotify(enabled);
    if (platform::Graphic* mark = toggle->graphic.get()) mark->SetEnabled(enabled);
  }
}

void VEXA_UI_SetAudio::SetAudio(int option) { SetAudioEnabled(option != 1); }

void VEXA_UI_SetAudio::SetVolume(float volume) {
  // The finite test comes first because std::clamp lets not-a-number through. Infinities take the
  // same branch, so positive infinity gives 0, not 1; 1.7 gives 1.
  platform::AudioListener::SetVolume(std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f);
  RefreshVolumeLabel();
}

void VEXA_UI_SetAudio::RefreshVolumeLabel() {
  // Reads the volume back from the listener, so the label shows what is in force: 0.25 gives
  // "25%".
  if (platform::Text* label = volumeLabel.get())
    label->text = ui_format::Whole(static_cast<double>(platform::AudioListener::volume()) * 100.0) + "%";
}

// ---- Transmission ----

void VEXA_UI_SetGearbox::Awake() {
  if (!dropdown) dropdown = GetComponent<platform::Dropdown>();
}

void VEXA_UI_SetGearbox::OnEnable() {
  VEXA_Events::OnVehicleChangedToVehicle.Subscribe(this, &VEXA_UI_SetGearbox::OnVehicleChanged);
  UpdateDropdown();
}

void VEXA_UI_SetGearbox::OnDisable() {
  VEXA_Events::OnVehicleChangedToVehicle.Unsubscribe(this, &VEXA_UI_SetGearbox::OnVehicleChanged);
}

void VEXA_UI_SetGearbox::OnVehicleChanged(VEXA_CarController* vehicle) {
  // The reference is only remembered. UpdateDropdown asks the scene manager for the active vehicle
  // and does not use this one.
  currentCarController = vehicle;
  UpdateDropdown();
}

void VEXA_UI_SetGearbox::UpdateDropdown() {
  VEXA_CarController* vehicle = SettingsPlayerVehicle(*this);
  platform::Dropdown* shown = dropdown.get();
  // Without a vehicle, dropdown or gearbox the last shown option stays as it was.
  if (vehicle == nullptr || shown == nullptr) return;
  const VEXA_Gearbox* gearbox = vehicle->Gearbox().get();
  if (gearbox == nullptr) return;
  shown->SetValueWithoutNotify(SettingsTransmissionOption(gearbox->transmissionType));
}

void VEXA_UI_SetGearbox::GetGearbox(int index) {
  // Keeps the index inside the three-entry table; extending the table means changing this bound
  // and the loop in SettingsTransmissionOption as well.
  if (index < 0 || index > 2) return;
  VEXA_CarController* vehicle = SettingsPlayerVehicle(*this);
  if (vehicle == nullptr) return;
  if (VEXA_Gearbox* gearbox = vehicle->Gearbox().get())
    gearbox->transmissionType = kSettingsTransmissions[index];
}

// ---- Quality ----

void VEXA_UI_SetQuality::OnEnable() {
  if (!dropdown) dropdown = GetComponent<platform::Dropdown>();
  if (platform::Dropdown* shown = dropdown.get()) shown->SetValueWithoutNotify(platform::QualitySettings::GetQualityLevel());
}

void VEXA_UI_SetQuality::SetQualityLevel(int level) { platform::QualitySettings::SetQualityLevel(level); }

// ---- Behaviour preset ----

void VEXA_UI_SetBehaviorType::OnEnable() {
  platform::Dropdown* shown = GetComponent<platform::Dropdown>();
  if (shown == nullptr) return;
  const VEXA_Settings* settings = VEXASettings();
  const bool overridden = settings != nullptr && settings->overrideBehavior;
  const int offset = firstOptionIsNone ? 1 : 0;
  // With a "none" option preset 2 shows as option 3, and no override shows as 0. Without that
  // option, no override also shows as 0, which looks the same as preset 0.
  shown->SetValueWithoutNotify(overridden ? settings->behaviorSelectedIndex + offset : 0);
}

void VEXA_UI_SetBehaviorType::SetBehaviorType(int index) {
  if (!firstOptionIsNone) {
    VEXA::SetBehavior(index);
  } else if (index == 0) {
    VEXA::ClearBehavior();
  } else {
    // Undoes the offset added in OnEnable: option 3 selects preset 2.
    VEXA::SetBehavior(index - 1);
  }
}

// ---- Slider text ----

void VEXA_UISliderTextReader::Awake() {
  if (!slider) slider = gameObject().GetComponentInParent<platform::Slider>(true);
  if (!text) text = gameObject().GetComponentInChildren<platform::Text>(true);
}

void VEXA_UISliderTextReader::Update() {
  platform::Slider* source = slider.get();
  platform::Text* label = text.get();
  if (source == nullptr || label == nullptr) return;
  // The label is compared as well as the value, so a newly assigned label is filled even if the
  // slider has not moved.
  const float value = source->value();
  // Not-a-number at the start equals nothing, so the first frame writes.
  if (displayedText.get() == label && displayedValue == value) return;
  displayedText = label;
  displayedValue = value;
  label->text = platform::Format(value, "F1");
  ++writes_;
}

}  // namespace QuorvaneGames
