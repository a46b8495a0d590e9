#pragma once
// The settings sheet's controls, each binding one control to a global setting
// or to the player vehicle: sound on or off and the master volume, the player
// vehicle's transmission, the graphics quality level, the behaviour preset,
// and a label that mirrors a slider's value. Each reads its value when it is
// enabled and writes it when its control changes; values shown by code are
// set without raising the control's change event, so no handler calls back.

#include <cmath>
#include <limits>
#include <string>

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Dropdown;
class Slider;
class Text;
class Toggle;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_CarController;

// Sound on or off (dropdown option 0 on, 1 muted; a toggle on for sound) and
// the listener's master volume with its percentage label.
class VEXA_UI_SetAudio : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_SetAudio, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_SetAudio", 0)

 public:
  VEXA_UI_SetAudio() = default;
  VEXA_UI_SetAudio(const VEXA_UI_SetAudio&) = default;

  platform::Ref<platform::Dropdown> dropdown;  // taken from its own object when empty
  platform::Ref<platform::Slider> volumeSlider;  // optional, 0 to 1
  platform::Ref<platform::Text> volumeLabel;     // optional
  platform::Ref<platform::Toggle> audioToggle;   // optional; on = sound

  // Pauses or resumes all sound and shows it in the dropdown and the toggle.
  void SetAudioEnabled(bool enabled);
  // The dropdown's handler: sound on unless option 1 is chosen.
  void SetAudio(int option);
  // Clamped to 0..1.
  void SetVolume(float volume);
  // The volume as a whole percentage, halves to the even neighbour.
  void RefreshVolumeLabel();

 protected:
  void OnEnable() override;
};

// The player vehicle's transmission: option 0 Automatic, 1 Automatic_DNRP,
// 2 Manual. Follows the player vehicle while enabled.
class VEXA_UI_SetGearbox : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_SetGearbox, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_SetGearbox", 0)

 public:
  VEXA_UI_SetGearbox() = default;
  VEXA_UI_SetGearbox(const VEXA_UI_SetGearbox&) = default;

  platform::Ref<VEXA_CarController> currentCarController;  // the vehicle last shown
  platform::Ref<platform::Dropdown> dropdown;              // taken from its own object at wake

  // The dropdown's handler: sets the player vehicle's transmission; options
  // outside 0..2 are ignored.
  void GetGearbox(int index);
  // Shows the player vehicle's transmission without the dropdown's event.
  void UpdateDropdown();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnVehicleChanged(VEXA_CarController* vehicle);
};

// One dropdown option per quality level.
class VEXA_UI_SetQuality : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_SetQuality, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_SetQuality", 0)

 public:
  VEXA_UI_SetQuality() = default;
  VEXA_UI_SetQuality(const VEXA_UI_SetQuality&) = default;

  platform::Ref<platform::Dropdown> dropdown;  // taken from its own object when empty

  // The dropdown's handler: applies the level with its costly changes.
  void SetQualityLevel(int level);

 protected:
  void OnEnable() override;
};

// The dropdown on its own object picks behaviour preset i. With
// `firstOptionIsNone` its option 0 stands for no preset in force and preset i
// is option i + 1, so the dropdown can show that none is.
class VEXA_UI_SetBehaviorType : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_SetBehaviorType, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_SetBehaviorType", 0)

 public:
  VEXA_UI_SetBehaviorType() = default;
  VEXA_UI_SetBehaviorType(const VEXA_UI_SetBehaviorType&) = default;

  bool firstOptionIsNone = false;  // option 0 is "no preset"; presets follow it

  // The dropdown's handler: turns the behaviour override on with the preset
  // of option `index`, or off for the "no preset" option.
  void SetBehaviorType(int index);

 protected:
  void OnEnable() override;
};

// Writes a slider's value with one decimal into a label, only when the value
// or the label changed.
class VEXA_UISliderTextReader : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UISliderTextReader, VEXA_UIComponent, "QuorvaneGames.VEXA_UISliderTextReader", 0)

 public:
  VEXA_UISliderTextReader() = default;
  VEXA_UISliderTextReader(const VEXA_UISliderTextReader&) = default;

  platform::Ref<platform::Slider> slider;  // else the first slider on its object or above
  platform::Ref<platform::Text> text;      // else the first label on its object or below
  platform::Ref<platform::Text> displayedText;
  float displayedValue = std::numeric_limits<float>::quiet_NaN();

  // How many times the label was written.
  int writeCount() const { return writes_; }

  void Update() override;

 protected:
  void Awake() override;

 private:
  int writes_ = 0;
};

}  // namespace QuorvaneGames
