#pragma once
// VEXA_UIManager: the controller of the player's heads-up canvas. It owns
// the canvas's pages (child objects shown by activating them) and tells
// whether a menu is open, opens and closes the settings page on the options
// input, fills the demo spawn lists, keeps the buttons that depend on the
// touch-control mode in step, announces the canvas on the event bus, and
// drives a plain dashboard (needle gauge, readouts, icons, bars, recorder
// badges and gear controls) from the player vehicle in the late pass.

#include <string>
#include <vector>

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Button;
class GameObject;
class Image;
class Text;
}

namespace QuorvaneGames {

class VEXA_CarController;

class VEXA_UIManager : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UIManager, VEXA_UIComponent, "QuorvaneGames.VEXA_UIManager", 0)

 public:
  // A needle turned by engine revolutions about one of its local axes.
  struct SpeedOMeter {
    enum class TurnAxis { X = 0, Y = 1, Z = 2 };
    platform::Ref<platform::GameObject> needle;
    TurnAxis turnAxis = TurnAxis::Z;
    float multiplierRotation = -0.0245f;  // degrees per RPM
    float defRotation = -1.0f;            // start angle; -1: not sampled yet
    float currentRotation = 0.0f;         // last angle written
    float input = 0.0f;                   // last RPM given

    // Samples the start angle when it reads -1, then turns the needle to
    // start angle + multiplier × RPM about the axis, keeping the other two.
    void Operate(float _input);
  };

  VEXA_UIManager() = default;
  VEXA_UIManager(const VEXA_UIManager&) = default;

  platform::Ref<VEXA_CarController> carController;  // the player vehicle, rewritten every frame
  platform::Ref<platform::GameObject> dashboard;         // speed, revolutions, gear, indicators
  platform::Ref<platform::GameObject> mobileControllers;  // the touch controls
  platform::Ref<platform::GameObject> customization;     // the vehicle customization page
  platform::Ref<platform::GameObject> settings;          // the settings page
  platform::Ref<platform::GameObject> rebindInputs;      // the input-rebinding page
  platform::Ref<platform::GameObject> spawnVehicles;           // dropdown for several demo vehicles
  platform::Ref<platform::GameObject> spawnPrototypeVehicles;  // dropdown for a single demo vehicle
  platform::Ref<platform::GameObject> spawnVehiclesPhoton;           // network play: always hidden
  platform::Ref<platform::GameObject> spawnPrototypeVehiclesPhoton;  // network play: always hidden
  platform::Ref<platform::GameObject> spawnButton;
  platform::Ref<platform::GameObject> spawnButtonPhoton;  // network play: always hidden
  platform::Ref<platform::GameObject> dnrp;               // automatic gear selector (D, N, R, P)
  platform::Ref<platform::GameObject> gearUp;
  platform::Ref<platform::GameObject> gearDown;
  SpeedOMeter speedometer;
  platform::Ref<platform::Image> left, right, headlights, ESP, ABS, TCS;  // status icons
  platform::Ref<platform::Image> NOS, gas;                               // filled bars, 0..1
  platform::Ref<platform::Text> speedText, speedUnitText, RPMText, gearText;
  platform::Ref<platform::GameObject> recording, replaying;  // per-car recorder badges
  platform::Ref<platform::Button> rebindInputsButton, editControlsButton, resetControlsButton;

  // The cached manager of the scene; found again (a derived dashboard counts)
  // when none is cached or the cached one was destroyed; nullptr without one.
  static VEXA_UIManager* Instance();

  // Its settings, customization or input-rebinding page exists and is active.
  bool IsMenuOpen() const;

  // Loads the registry "VEXA_DemoVehicleMenu" and configures the spawn
  // panels from it (what the manager does when it wakes).
  void LoadSpawnLists();
  // Fills both spawn dropdowns and shows the panel that fits the count.
  void ConfigureSpawnPanels(const std::vector<std::string>* vehicleNames);
  static void PopulateSpawnDropdown(platform::GameObject* panel, const std::vector<std::string>* vehicleNames);

  // Rebinding only without the mobile controller; editing and reset only with it.
  virtual void RefreshMobileDependentButtons();
  // Handler of the options input: flips the settings page; closing it also
  // closes the customization page.
  virtual void VEXA_InputManager_OnOptions();

  // The late-pass body: the dashboard from the player vehicle.
  void LateUpdate() override;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OptionsRelay() { VEXA_InputManager_OnOptions(); }
};

}  // namespace QuorvaneGames
