#pragma once
// VEXA_UI_ModernDashboard: the heads-up display in use. It keeps the pages,
// Instance(), IsMenuOpen(), spawn lists and touch-mode buttons of its base
// and replaces the base's late pass: once a frame it reads the player vehicle
// and writes the revolution gauge (in one of five styles), speed, gear, the
// intervention lamps, the signal and headlight icons, the damage, fuel and
// nitrous bars with their percentages, the recorder badges, the gear controls
// and the vehicle action buttons. Its readouts hide while a menu is open (or,
// when the scene asks, while there is no usable player vehicle), and it defers
// to the replay panel during replays.
//
// The gauge style is kept in the key-value store under gaugeStylePrefKey and
// applied when the dashboard is enabled and whenever the player picks one.
// The revolution scale is rounded to a tidy full-scale value with a tidy
// label step, rebuilt only when the vehicle's maximum changes; scale labels
// come from pools that only grow. Numeric texts are rebuilt only when their
// whole-number value changes, so a steady frame allocates nothing.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/ui/VEXA_UIManager.h"

namespace platform {
class Dropdown;
class Graphic;
class RectTransform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_BodyShellToggle;
class VEXA_UI_ReplayPanel;

class VEXA_UI_ModernDashboard : public VEXA_UIManager {
  PLATFORM_TYPE(VEXA_UI_ModernDashboard, VEXA_UIManager, "QuorvaneGames.VEXA_UI_ModernDashboard", 0)

 public:
  enum class GaugeStyle { Radial = 0, Analog = 1, Digital = 2, Minimal = 3, Telemetry = 4 };

  static constexpr std::string_view gaugeStylePrefKey = "VEXA_ModernGaugeStyle";
  static constexpr std::array<float, 6> tickSteps{250.0f, 500.0f, 1000.0f, 2000.0f, 2500.0f, 5000.0f};
  static constexpr int maxTickDivisions = 10;
  static constexpr int minTickDivisions = 4;
  static constexpr float arcSweep = 240.0f;    // degrees the arc, labels and needle cover
  static constexpr float arcGapHalf = 60.0f;   // degrees from the dial's bottom to the arc's start
  static constexpr float needleStartZ = 120.0f;  // needle angle at 0 RPM
  static constexpr int kStyleCount = 5;
  // Colour of a compact lamp whose system is ready but not intervening.
  static constexpr platform::Color kLampReadyColor{0.78f, 0.82f, 0.84f, 1.0f};

  VEXA_UI_ModernDashboard() = default;
  VEXA_UI_ModernDashboard(const VEXA_UI_ModernDashboard&) = default;

  platform::Ref<platform::Button> trailerDetachButton;
  platform::Ref<platform::Button> mechanicalRigButton;
  platform::Ref<VEXA_CarController> actionVehicle;
  platform::Ref<VEXA_BodyShellToggle> actionBodyShell;
  platform::Ref<platform::Image> rpmFill;  // radial arc: origin bottom, clockwise
  platform::Ref<platform::RectTransform> needlePivot;
  bool autoMaxRPM = true;
  float maxRPM = 8000.0f;
  std::vector<platform::Ref<platform::RectTransform>> radialTicks, analogTicks;
  std::vector<platform::Ref<platform::Graphic>> absIndicator, espIndicator, tcsIndicator;
  platform::Color indicatorActiveColor{1.0f, 0.76f, 0.2f, 1.0f};
  platform::Color indicatorIdleColor{0.28f, 0.3f, 0.33f, 1.0f};
  float indicatorBlinkSpeed = 6.0f;
  platform::Ref<platform::Image> leftIndicatorImage, rightIndicatorImage, headlightImage;
  platform::Color iconOnColor{1.0f, 1.0f, 1.0f, 1.0f};
  platform::Color iconOffColor{0.36f, 0.39f, 0.42f, 1.0f};
  platform::Ref<platform::Image> damageFill, fuelFill, nosFill;
  platform::Ref<platform::GameObject> recordingIndicator, replayingIndicator;
  platform::Ref<platform::GameObject> gearUpButton, gearDownButton, dnrpSelector;
  std::vector<platform::Ref<platform::GameObject>> hudRoots;
  platform::Ref<platform::GameObject> telemetryRoot;
  platform::Ref<platform::GameObject> legacyClusterRoot;
  platform::Ref<platform::Text> telemetrySpeedText, telemetrySpeedUnitText, telemetryGearText;
  platform::Ref<platform::Image> telemetryRpmFill;
  std::vector<platform::Ref<platform::RectTransform>> telemetryTicks;
  // Three-state lamps: graphic 0 the label, 1 the filled dot, 2 and above the ring.
  std::vector<platform::Ref<platform::Graphic>> telemetryAbsIndicator, telemetryEspIndicator, telemetryTcsIndicator;
  platform::Ref<platform::Text> fuelPercentText, damagePercentText;
  platform::Ref<platform::RectTransform> vehicleStatusPanel, legacyUtilityPanel;
  std::vector<platform::Ref<platform::RectTransform>> telemetryTickPool;
  GaugeStyle gaugeStyle = GaugeStyle::Radial;
  std::vector<platform::Ref<platform::GameObject>> gaugeStyleRoots;  // styles 0 to 3 by index
  platform::Ref<platform::RectTransform> analogNeedlePivot;
  platform::Ref<platform::Image> digitalRpmFill;
  platform::Ref<platform::Text> digitalRpmText;
  platform::Ref<platform::Dropdown> gaugeStyleDropdown;

  // The value each cached text was built for; the start value matches none.
  static constexpr int kNoValue = -2147483647 - 1;
  int shownRpm = kNoValue, shownSpeed = kNoValue, shownGear = kNoValue, shownDamage = kNoValue, shownFuel = kNoValue;
  std::string cachedRpmText, cachedSpeedText, cachedGearText, cachedDamageText, cachedFuelText;
  float gaugeFullScale = 8000.0f;
  float resolvedFromMaxRPM = -1.0f;
  std::vector<platform::Ref<platform::RectTransform>> radialTickPool, analogTickPool;
  float radialTickRadius = -1.0f, analogTickRadius = -1.0f;
  bool hudHidden = false;
  std::vector<bool> hudCachedStates;
  bool replayIndicatorOwned = false;
  platform::Ref<VEXA_UI_ReplayPanel> replayPanel;
  bool replayPanelSearched = false;

  // Page operations bound to the canvas's buttons.
  void OpenCustomization();
  void CloseCustomization();
  void CloseSettings();
  // Ignored while the settings page is unassigned or a touch layout is being
  // edited; closes an open settings page (through its fader), else opens it.
  void ToggleSettings();
  void QuitGame();
  // Loads the active scene again by its build index.
  void RestartScene();

  // Picks a style (clamped to 0..4), applies it and stores the applied one.
  // Bound to the style dropdown's change event.
  void SetGaugeStyle(int styleIndex);
  // Shows the clamped style's roots (falling back when its root is missing),
  // places the status panel and sets the dropdown without its event.
  void ApplyGaugeStyle();
  // Rounds the scale for the vehicle's maximum engine speed and lays out the
  // labels; nothing when the maximum is the one last built for.
  void ResolveGaugeScale(const VEXA_CarController* car);

  void VEXA_InputManager_OnOptions() override;
  void LateUpdate() override;

  // The blinking lamp colour at the given unscaled time, for an engaged lamp.
  platform::Color BlinkColor(float unscaledTime) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct TickLayout {
    std::vector<platform::Ref<platform::RectTransform>>& pool;
    float& radius;
    const std::vector<platform::Ref<platform::RectTransform>>& authored;
    platform::GameObject* styleRoot;
    platform::RectTransform* pivot;
    bool& created;  // the pool was made (it is made once, on first use)
  };
  void LayOutDialTicks(const TickLayout& dial, int divisions, float step);
  void LayOutCompactTicks(int divisions, float step);
  void LoadStoredGaugeStyle();
  void UpdateReadoutVisibility(VEXA_CarController* car);
  void UpdateVehicleActions(VEXA_CarController* car);
  bool UpdateReplayBadge();
  void UpdateVehicleStatus(VEXA_CarController* car);
  void UpdateGearText(const VEXA_CarController& car);
  void SetCompactLamp(const std::vector<platform::Ref<platform::Graphic>>& lamp, bool ready, bool engaged, float now);
  bool ReplayPanelShown();
  void ClosePage(platform::GameObject* page);

  bool radialPoolCreated_ = false;
  bool analogPoolCreated_ = false;
};

}  // namespace QuorvaneGames
