/*
 * Each Update decides whether the touch canvas is shown and, when no early return applies, matches
 * the controls to the settings and rebuilds the five input values from them. The early returns are
 * ordered by priority: no canvas, open menu, controller off, then photo mode, replay or no
 * drivable player. ShowControls runs before GatherValues, so the tilt sensor is enabled before it
 * is read. The shared instance is set by Awake, by OnEnable or by a single scene search.
 */
#include "vexa/drivers/input/VEXA_MobileInputs.h"

#include <string>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/mobile/VEXA_UIController.h"
#include "vexa/drivers/mobile/VEXA_UI_Joystick.h"
#include "vexa/drivers/mobile/VEXA_UI_MobileLayoutManager.h"
#include "vexa/drivers/mobile/VEXA_UI_SteeringWheelController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/input/devices.h"
#include "vexa/platform/input/input_system.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/ui/VEXA_UIManager.h"

namespace QuorvaneGames {

namespace {

using Kind = VEXA_Settings::MobileController;

// The bool exists only to give the registration a place to run during static initialization.
const bool g_resetRegistered = [] {
  platform::StaticResets::Register(&VEXA_MobileInputs::ResetInstance);
  return true;
}();

// Changes an object's active state only when it differs.
void SetShown(platform::GameObject* object, bool shown) {
  if (object != nullptr && object->activeSelf() != shown) object->SetActive(shown);
}

// An unassigned control is skipped, so a layout may leave some of them out.
template <class T>
void SetShown(const platform::Ref<T>& control, bool shown) {
  if (T* c = control.get()) SetShown(&c->gameObject(), shown);
}

// An unassigned button reads as 0 and so adds nothing to the sums in GatherValues.
float ButtonInput(const platform::Ref<VEXA_UIController>& button) {
  const VEXA_UIController* b = button.get();
  return b != nullptr ? b->input : 0.0f;
}

}  // namespace

VEXA_MobileInputs* VEXA_MobileInputs::Instance() {
  if (VEXA_MobileInputs* registered = instance.get()) return registered;
  // The flag is set before the search and stays set when nothing is found, so callers that ask
  // every frame cause at most one search until ResetInstance. A component that wakes later still
  // registers itself through Awake.
  if (!instanceSearched) {
    instanceSearched = true;
    instance = platform::FindObjectOfType<VEXA_MobileInputs>();
  }
  return instance.get();
}

void VEXA_MobileInputs::ResetInstance() {
  instance = nullptr;
  instanceSearched = false;
}

void VEXA_MobileInputs::Awake() { instance = this; }

// Fills an empty slot only, whereas Awake replaces whatever is registered: with two components the
// last to wake holds the slot, and re-enabling the other does not take it back.
void VEXA_MobileInputs::OnEnable() {
  if (instance.get() == nullptr) instance = this;
}

void VEXA_MobileInputs::OnDestroy() {
  // Destroying a component that is not the registered one leaves the slot alone.
  if (instance.get() == this) ResetInstance();
}

void VEXA_MobileInputs::ZeroValues() {
  throttleInput = 0.0f;
  steerInput = 0.0f;
  brakeInput = 0.0f;
  ebrakeInput = 0.0f;
  nosInput = 0.0f;
}

void VEXA_MobileInputs::Update() {
  const VEXA_Settings* settings = VEXASettings();
  const bool enabled = settings != nullptr && settings->mobileControllerEnabled;
  platform::GameObject* canvas = mobileCanvas.get();
  if (canvas == nullptr) {
    // The flag limits the warning to one per component instead of one per frame.
    if (enabled && !_missingCanvasWarned) {
      _missingCanvasWarned = true;
      platform::Debug::LogWarning("VEXA: Mobile controller is enabled but no mobile canvas is assigned on '" +
                                      gameObject().name() +
                                      "'. Add the VEXA UI Canvas to the scene (Tools > Quorvane Games > VEXA > Add "
                                      "to Scene > UI Canvas) so the touch controls appear.",
                                  this);
    }
    return;
  }

  const bool editing = VEXA_UI_MobileLayoutManager::IsAnyEditing;
  const VEXA_UIManager* menu = GetComponent<VEXA_UIManager>();
  // While a layout is being edited the controls must stay visible to be moved, so an open menu
  // does not hide them then. Otherwise the values are zeroed too, so that a throttle held when the
  // menu opened does not stay applied.
  if (menu != nullptr && menu->IsMenuOpen() && !editing) {
    SetShown(canvas, false);
    ZeroValues();
    return;
  }
  if (!enabled) {
    SetShown(canvas, false);
    return;
  }

  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  VEXA_CarController* vehicle = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
  const bool playerReady =
      vehicle != nullptr && vehicle->canControl && vehicle->enabled() && vehicle->gameObject().activeInHierarchy();
  const bool frozen = VEXA_PhotoMode::IsActive || VEXA_ReplayDirector::IsActive();
  // Layout editing overrides this rule as well, and without a scene manager the rule does not
  // apply.
  const bool noPlayer = !editing && manager != nullptr && manager->disableUIWhenNoPlayerVehicle && !playerReady;
  if (frozen || noPlayer) {
    // Photo mode and replays leave the controls as they were.
    if (!frozen) SetShown(canvas, false);
    return;
  }

  SetShown(canvas, true);
  ShowControls(*settings);
  GatherValues(*settings);
}

void VEXA_MobileInputs::ShowControls(const VEXA_Settings& settings) {
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  // The nitrous button follows the vehicle's addon; with no player vehicle it keeps its current
  // state.
  if (VEXA_CarController* vehicle = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr) {
    VEXA_OtherAddons* addons = vehicle->OtherAddonsManager().get();
    SetShown(nos, addons != nullptr && addons->Nos().get() != nullptr);
  }
  const Kind kind = settings.mobileController;
  SetShown(left, kind == Kind::TouchScreen);
  SetShown(right, kind == Kind::TouchScreen);
  SetShown(steeringWheel, kind == Kind::SteeringWheel);
  SetShown(joystick, kind == Kind::Joystick);
  // Tilt steering has no on-screen control, so this kind leaves the buttons, wheel and joystick
  // hidden. The sensor is enabled only when found off, because this runs every frame.
  if (kind == Kind::Gyro) {
    platform::Accelerometer* accelerometer = platform::Accelerometer::current();
    if (accelerometer != nullptr && !accelerometer->enabled())
      platform::InputSystem::Current().EnableDevice(*accelerometer);
  }
}

void VEXA_MobileInputs::GatherValues(const VEXA_Settings& settings) {
  ZeroValues();
  throttleInput = ButtonInput(throttle);
  // Steering by buttons needs both of them. Right at 1 and left at 0.25 give 0.75, and both fully
  // held cancel to 0. Hidden buttons and a hidden joystick are still read, but they reset
  // themselves when disabled and so add 0.
  if (left.get() != nullptr && right.get() != nullptr) steerInput = ButtonInput(right) - ButtonInput(left);
  if (const VEXA_UI_SteeringWheelController* wheel = steeringWheel.get()) steerInput += wheel->input;
  if (const VEXA_UI_Joystick* stick = joystick.get()) steerInput += stick->inputHorizontal();
  brakeInput = ButtonInput(brake);
  ebrakeInput = ButtonInput(ebrake);
  nosInput = ButtonInput(nos);
  // Nitrous also works the throttle: 0.8 of nitrous alone gives a throttle of 0.8, and with 0.5 of
  // throttle the sum of 1.3 is cut to 1 below.
  throttleInput += nosInput;
  if (settings.mobileController == Kind::Gyro)
    if (const platform::Accelerometer* accelerometer = platform::Accelerometer::current())
      steerInput += accelerometer->acceleration().ReadVector3().x * settings.gyroSensitivity;

  using platform::Mathf;
  // Clamping has to follow the sums, since each part may be in range while the total is not. A
  // tilt of 0.6 at a sensitivity of 2.5 gives 1.5, stored as 1.
  throttleInput = Mathf::Clamp01(throttleInput);
  brakeInput = Mathf::Clamp01(brakeInput);
  ebrakeInput = Mathf::Clamp01(ebrakeInput);
  nosInput = Mathf::Clamp01(nosInput);
  steerInput = Mathf::Clamp(steerInput, -1.0f, 1.0f);
}

}  // namespace QuorvaneGames
