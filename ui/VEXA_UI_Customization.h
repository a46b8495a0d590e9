#pragma once
// The customization page's widgets. None keeps a vehicle: every use asks the
// scene manager for the player vehicle and its customizer, and does nothing
// when the vehicle, the customizer or the manager it needs is missing.
//
// The sliders and colour sliders switch the customizer's autoSave off while
// they change the car and save once, 0.15 s of real time after the last
// change (or at once when they are disabled, or before another car's
// customizer is changed), so a drag writes the store once.

#include <cstdint>
#include <string>

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Button;
class GameObject;
class Image;
class Material;
class Slider;
class Text;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_Customizer;

// The customizer of the scene manager's player vehicle, or nullptr.
VEXA_Customizer* PlayerVehicleCustomizer(VEXA_UIComponent& widget);

// A save held back until `saveAt` (unscaled time); one customizer at a time.
struct VEXA_DeferredLoadoutSave {
  static constexpr float kDelay = 0.15f;  // s of real time after the last change

  platform::Ref<VEXA_Customizer> pendingSave;
  float saveAt = 0.0f;

  // Saves a pending customizer other than `next` at once.
  void FlushOther(const VEXA_Customizer* next);
  // Holds `customizer` for a save kDelay from now.
  void Hold(VEXA_Customizer* customizer);
  // Saves when the time has come.
  void FlushWhenDue();
  // Takes the pending customizer and saves it when its autoSave is on.
  void Flush();
};

class VEXA_UI_Customizer final : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_Customizer, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_Customizer", 0)

 public:
  VEXA_UI_Customizer() = default;
  VEXA_UI_Customizer(const VEXA_UI_Customizer&) = default;

  platform::Ref<platform::GameObject> paints, wheels, customization, upgrades, spoilers, sirens, decals, neons;
  platform::Ref<platform::Button> paintsButton, wheelsButton, customizationButton, upgradesButton, spoilersButton,
      sirensButton, decalsButton, neonsButton;

  // Closes the eight panels, then opens `activeMenu` when given.
  void OpenCustomizationPanel(platform::GameObject* activeMenu);
  void CloseCustomizationPanels();

 protected:
  // Each tab is interactable exactly when the player car's customizer has its manager.
  void Update() override;
};

// A tab of the bar: a click opens `panel` through the tab bar above.
class VEXA_UI_CustomizerTab final : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_CustomizerTab, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_CustomizerTab", 0)

 public:
  VEXA_UI_CustomizerTab() = default;
  VEXA_UI_CustomizerTab(const VEXA_UI_CustomizerTab&) = default;

  platform::Ref<platform::GameObject> panel;
  void OnClick();
};

class VEXA_UI_CustomizationSlider final : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_CustomizationSlider, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_CustomizationSlider", 0)

 public:
  enum class CustomizationClass : std::int32_t {
    Cambers_Front = 0, Cambers_Rear = 1, SuspensionSprings_Front = 2, SuspensionSprings_Rear = 3,
    SuspensionDistances_Front = 4, SuspensionDistances_Rear = 5, SuspensionDampers_Front = 6,
    SuspensionDampers_Rear = 7, SuspensionTargets_Front = 8, SuspensionTargets_Rear = 9,
  };

  VEXA_UI_CustomizationSlider() = default;
  VEXA_UI_CustomizationSlider(const VEXA_UI_CustomizationSlider&) = default;

  CustomizationClass customizationClass = CustomizationClass::Cambers_Front;
  platform::Ref<platform::Slider> slider;  // unassigned: the slider on the same object
  platform::Ref<platform::Text> sliderValue;
  VEXA_DeferredLoadoutSave save;

  // Bound to the slider's change event (the second form takes its value).
  void OnSlider();
  void OnSliderChanged(float) { OnSlider(); }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  void ShowValue();
};

class VEXA_ColorPickerBySliders final : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_ColorPickerBySliders, VEXA_UIComponent, "QuorvaneGames.VEXA_ColorPickerBySliders", 0)

 public:
  enum class ColorType : std::int32_t { WheelSmoke = 0, Headlights = 1, Paint = 2 };

  VEXA_ColorPickerBySliders() = default;
  VEXA_ColorPickerBySliders(const VEXA_ColorPickerBySliders&) = default;

  ColorType colorType = ColorType::Paint;
  platform::Color color = platform::Color::white();
  platform::Color oldColor = platform::Color::white();
  platform::Ref<platform::Slider> redSlider, greenSlider, blueSlider;  // 0..1
  VEXA_DeferredLoadoutSave save;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

 private:
  // Makes the type's call; false when the manager it needs is missing.
  bool Apply(VEXA_Customizer& customizer);
};

class VEXA_UI_Color final : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_Color, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_Color", 0)

 public:
  enum class PickedColor : std::int32_t { Orange = 0, Red = 1, Green = 2, Blue = 3, Black = 4, White = 5,
                                          Cyan = 6, Magenta = 7, Pink = 8 };

  VEXA_UI_Color() = default;
  VEXA_UI_Color(const VEXA_UI_Color&) = default;

  PickedColor _pickedColor = PickedColor::Orange;

  // The colour a pick sends; (0, 0, 0, 0) for a value outside the table.
  static platform::Color ColorOf(PickedColor picked);
  void OnClick();
};

class VEXA_UI_Wheel final : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_Wheel, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_Wheel", 0)

 public:
  VEXA_UI_Wheel() = default;
  VEXA_UI_Wheel(const VEXA_UI_Wheel&) = default;
  std::int32_t wheelIndex = 0;
  void OnClick();
};

class VEXA_UI_Spoiler final : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_Spoiler, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_Spoiler", 0)

 public:
  VEXA_UI_Spoiler() = default;
  VEXA_UI_Spoiler(const VEXA_UI_Spoiler&) = default;
  std::int32_t index = 0;
  void OnClick();
};

class VEXA_UI_Siren final : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_Siren, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_Siren", 0)

 public:
  VEXA_UI_Siren() = default;
  VEXA_UI_Siren(const VEXA_UI_Siren&) = default;
  std::int32_t index = 0;
  void Upgrade();
};

class VEXA_UI_Decal final : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_Decal, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_Decal", 0)

 public:
  VEXA_UI_Decal() = default;
  VEXA_UI_Decal(const VEXA_UI_Decal&) = default;
  std::int32_t location = 0;  // 0 front, 1 back, 2 left, 3 right
  platform::Material* material = nullptr;  // borrowed
  void Upgrade();
  void SetLocation(std::int32_t _location) { location = _location; }
};

class VEXA_UI_DecalSetLocation final : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_DecalSetLocation, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_DecalSetLocation", 0)

 public:
  VEXA_UI_DecalSetLocation() = default;
  VEXA_UI_DecalSetLocation(const VEXA_UI_DecalSetLocation&) = default;
  std::int32_t location = 0;
  // Every decal button of the scene, hidden ones included, takes `location`.
  void Upgrade();
  void SetLocation(std::int32_t _location) { location = _location; }
};

class VEXA_UI_Neon final : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_Neon, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_Neon", 0)

 public:
  VEXA_UI_Neon() = default;
  VEXA_UI_Neon(const VEXA_UI_Neon&) = default;
  platform::Material* material = nullptr;  // one of the neon manager's materials (borrowed)
  void Upgrade();
};

class VEXA_UI_DeleteCustomization final : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_DeleteCustomization, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_DeleteCustomization", 0)

 public:
  VEXA_UI_DeleteCustomization() = default;
  VEXA_UI_DeleteCustomization(const VEXA_UI_DeleteCustomization&) = default;
  void OnClick();
};

class VEXA_UI_Upgrade final : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_Upgrade, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_Upgrade", 0)

 public:
  enum class UpgradeClass : std::int32_t { Engine = 0, Handling = 1, Brake = 2, Speed = 3 };
  static constexpr int maximumLevel = 5;

  VEXA_UI_Upgrade() = default;
  VEXA_UI_Upgrade(const VEXA_UI_Upgrade&) = default;

  UpgradeClass upgradeClass = UpgradeClass::Engine;
  platform::Ref<platform::Text> levelText;
  platform::Ref<platform::Slider> levelSlider;
  platform::Ref<platform::Image> previewFill;
  platform::Ref<platform::Text> statText;

  // Raises the class's level by one (up to 5), then refreshes.
  void OnClick();
  // "current > next unit" for a level below 5, "current unit" at 5; empty
  // without the vehicle, the module read or the upgrade item.
  std::string StatText(int level);
  // Below 10 with two decimals, else rounded half to even.
  static std::string FormatStat(float value);

 protected:
  void OnEnable() override;

 private:
  void Refresh();
};

}  // namespace QuorvaneGames
