/*
 * Copies the player vehicle's state into the heads-up display once per frame and runs the menu
 * pages around it. LateUpdate fetches the vehicle from the scene manager, settles what is visible,
 * then writes the needle, icons, bars and texts. Apart from that cycle, Awake fills the spawn
 * panels from the vehicle menu resource, and OnEnable and OnDisable tie the object to the options
 * event. Instance finds the manager through a cached reference that ResetManager clears.
 */
#include "vexa/ui/VEXA_UIManager.h"

#include "vexa/core/assets/VEXA_DemoVehicleMenu.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_FuelTank.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/storage/resources.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/widgets.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/ui/VEXA_UIFormat.h"
#include "vexa/ui/VEXA_UI_Internal.h"

namespace QuorvaneGames {

using ui_detail::SetActive;

namespace {

// A function-local static is built on first use, so the cache does not depend on the
// initialization order of other source files.
platform::Ref<VEXA_UIManager>& CachedManager() {
  static platform::Ref<VEXA_UIManager> instance;
  return instance;
}

void ResetManager() { CachedManager() = nullptr; }

void ShowFlag(platform::Image* icon, bool on) {
  if (icon == nullptr) return;
  icon->color = on ? platform::Color(1.0f, 1.0f, 1.0f, 1.0f) : platform::Color(0.0f, 0.0f, 0.0f, 0.2f);
}

// Text that has not changed is left alone, because LateUpdate calls this every frame.
void SetText(platform::Text* label, std::string text) {
  if (label != nullptr && label->text != text) label->text = std::move(text);
}

}  // namespace

VEXA_UIManager* VEXA_UIManager::Instance() {
  platform::StaticResets::Register(&ResetManager);
  platform::Ref<VEXA_UIManager>& cached = CachedManager();
  if (VEXA_UIManager* manager = cached.get()) return manager;
  // A failed search leaves the cache empty, so the next call searches again and can find a manager
  // created in the meantime.
  cached = platform::Ref<VEXA_UIManager>(platform::FindObjectOfType<VEXA_UIManager>());
  return cached.get();
}

bool VEXA_UIManager::IsMenuOpen() const {
  for (const platform::Ref<platform::GameObject>* page : {&settings, &customization, &rebindInputs})
    if (const platform::GameObject* object = page->get(); object != nullptr && object->activeInHierarchy()) return true;
  return false;
}

void VEXA_UIManager::PopulateSpawnDropdown(platform::GameObject* panel, const std::vector<std::string>* vehicleNames) {
  if (panel == nullptr) return;
  auto* dropdown = panel->GetComponentInChildren<platform::Dropdown>(true);
  if (dropdown == nullptr) return;
  dropdown->options.clear();
  if (vehicleNames != nullptr)
    for (const std::string& name : *vehicleNames) dropdown->options.push_back({name, {}});
  // The selection returns to the first entry without raising the change callback. The shown text
  // is refreshed separately, since the index may already have been 0 while the entries changed.
  dropdown->SetValueWithoutNotify(0);
  dropdown->RefreshShownValue();
}

void VEXA_UIManager::ConfigureSpawnPanels(const std::vector<std::string>* vehicleNames) {
  const std::size_t count = vehicleNames != nullptr ? vehicleNames->size() : 0;
  PopulateSpawnDropdown(spawnVehicles.get(), vehicleNames);
  PopulateSpawnDropdown(spawnPrototypeVehicles.get(), vehicleNames);
  // Two or more names choose spawnVehicles and a single name chooses spawnPrototypeVehicles. If
  // the chosen panel is unassigned the other one stands in, so 3 names with no spawnVehicles still
  // show a panel. With no names both stay hidden.
  platform::GameObject* chosen = count >= 2 ? spawnVehicles.get() : spawnPrototypeVehicles.get();
  if (chosen == nullptr) chosen = spawnVehicles.get() != nullptr ? spawnVehicles.get() : spawnPrototypeVehicles.get();
  for (platform::GameObject* panel : {spawnVehicles.get(), spawnPrototypeVehicles.get()})
    if (panel != nullptr) panel->SetActive(count >= 1 && panel == chosen);
  for (platform::GameObject* hidden : {spawnVehiclesPhoton.get(), spawnPrototypeVehiclesPhoton.get(), spawnButtonPhoton.get()})
    if (hidden != nullptr) hidden->SetActive(false);
  if (platform::GameObject* button = spawnButton.get()) button->SetActive(count > 0);
}

void VEXA_UIManager::RefreshMobileDependentButtons() {
  const VEXA_Settings* runtime = VEXASettings();
  if (runtime == nullptr) return;
  // Rebinding is offered without mobile controls, editing and resetting the controls only with
  // them. Running every frame, this follows a change of the setting during play.
  const bool mobile = runtime->mobileControllerEnabled;
  if (platform::Button* b = rebindInputsButton.get(); b != nullptr) b->interactable = !mobile;
  if (platform::Button* b = editControlsButton.get(); b != nullptr) b->interactable = mobile;
  if (platform::Button* b = resetControlsButton.get(); b != nullptr) b->interactable = mobile;
}

void VEXA_UIManager::VEXA_InputManager_OnOptions() {
  platform::GameObject* page = settings.get();
  if (page == nullptr) return;
  page->SetActive(!page->activeSelf());
  // Reads the state after the toggle: closing the settings page closes customization too, while
  // opening it leaves customization as it was.
  if (!page->activeSelf())
    if (platform::GameObject* custom = customization.get()) custom->SetActive(false);
}

void VEXA_UIManager::Awake() { LoadSpawnLists(); }

void VEXA_UIManager::LoadSpawnLists() {
  // Without a resource store or the menu asset the list is null, which hides the spawn panels and
  // the spawn button.
  const VEXA_DemoVehicleMenu* menu = platform::ResourceStore::Current() != nullptr
                                         ? platform::Resources::Load<VEXA_DemoVehicleMenu>(VEXA_DemoVehicleMenu::ResourceName)
                                         : nullptr;
  ConfigureSpawnPanels(menu != nullptr ? &menu->vehicleNames : nullptr);
}

void VEXA_UIManager::OnEnable() {
  platform::StaticResets::Register(&ResetManager);
  VEXA_Events::Event_OnVEXAUISpawned(this);
  // Paired with the Unsubscribe in OnDisable, so a disabled manager does not react to the options
  // input.
  VEXA_InputManager::OnOptions.Subscribe(this, &VEXA_UIManager::OptionsRelay);
}

void VEXA_UIManager::OnDisable() {
  VEXA_Events::Event_OnVEXAUIDestroyed(this);
  VEXA_InputManager::OnOptions.Unsubscribe(this, &VEXA_UIManager::OptionsRelay);
}

void VEXA_UIManager::SpeedOMeter::Operate(float _input) {
  platform::GameObject* object = needle.get();
  if (object == nullptr) return;
  platform::Transform& t = object->transform();
  platform::Vector3 euler = t.localEulerAngles();
  const int axis = static_cast<int>(turnAxis);
  // -1 marks a rest angle not yet taken; the first call reads it from the needle, and any other
  // preset value is used as it is. Later angles are measured from this rest, not from the current
  // angle, so calls do not add up: rest 120, multiplier -0.02 and input 3000 give 120 - 60 = 60
  // degrees.
  if (defRotation == -1.0f && axis >= 0 && axis <= 2) defRotation = axis == 0 ? euler.x : axis == 1 ? euler.y : euler.z;
  currentRotation = defRotation + multiplierRotation * _input;
  input = _input;
  if (axis == 0) euler.x = currentRotation;
  else if (axis == 1) euler.y = currentRotation;
  else if (axis == 2) euler.z = currentRotation;
  else return;
  t.SetLocalEulerAngles(euler);
}

void VEXA_UIManager::LateUpdate() {
  VEXA_SceneManager* scene = VEXASceneManager();
  VEXA_CarController* car = scene != nullptr ? scene->activePlayerVehicle.get() : nullptr;
  carController = platform::Ref<VEXA_CarController>(car);
  const VEXA_Settings* runtime = VEXASettings();

  // While photo mode or the replay director is active, the visibility of the dashboard and mobile
  // controls is left alone; otherwise this would overwrite it every frame.
  if (scene != nullptr && scene->disableUIWhenNoPlayerVehicle && !VEXA_PhotoMode::IsActive &&
      !VEXA_ReplayDirector::IsActive()) {
    if (runtime != nullptr && runtime->mobileControllerEnabled) SetActive(mobileControllers.get(), car != nullptr);
    SetActive(dashboard.get(), car != nullptr);
  }
  RefreshMobileDependentButtons();
  // The buttons above are refreshed without a vehicle too. The readouts below then simply keep
  // their last values.
  if (car == nullptr) return;

  // The needle is fed engine RPM, so multiplierRotation is in degrees per RPM.
  if (speedometer.needle) speedometer.Operate(car->engineRPM);

  // Without this module the icons keep their last state, and the lamp icons below do the same; the
  // NOS and fuel bars instead drop to 0 when their module is absent.
  if (const VEXA_Stability* stability = car->Stability().get()) {
    ShowFlag(ESP.get(), stability->ESPIndicatorEngaged);
    ShowFlag(ABS.get(), stability->ABSEngaged);
    ShowFlag(TCS.get(), stability->TCSEngaged);
  }
  if (const VEXA_Lights* lamps = car->Lights().get()) {
    ShowFlag(headlights.get(), lamps->lowBeamHeadlights);
    ShowFlag(left.get(), lamps->indicatorsLeft);
    ShowFlag(right.get(), lamps->indicatorsRight);
  }

  VEXA_OtherAddons* addons = car->OtherAddonsManager().get();
  const VEXA_Nos* nos = addons != nullptr ? addons->Nos().get() : nullptr;
  const VEXA_FuelTank* tank = addons != nullptr ? addons->FuelTank().get() : nullptr;
  if (platform::Image* bar = NOS.get()) bar->fillAmount = nos != nullptr ? nos->amount : 0.0f;
  if (platform::Image* bar = gas.get()) bar->fillAmount = tank != nullptr ? tank->fuelTankFillAmount : 0.0f;

  const bool mph = runtime != nullptr && runtime->useMPH;
  // 100 km/h becomes 62.1371 and is shown as "62".
  const double speed = static_cast<double>(car->absoluteSpeed()) * (mph ? 0.621371 : 1.0);
  SetText(speedText.get(), ui_format::Whole(speed));
  SetText(speedUnitText.get(), mph ? "MPH" : "KMH");
  SetText(RPMText.get(), ui_format::Whole(car->engineRPM));
  // currentGear counts from 0, so the first gear shows "1". NGearNow matters only in direction 1;
  // any other direction shows "R".
  if (car->direction == 1)
    SetText(gearText.get(), car->NGearNow ? std::string("N") : ui_format::Whole(car->currentGear + 1));
  else
    SetText(gearText.get(), "R");

  if (const VEXA_Recorder* recorder = addons != nullptr ? addons->Recorder().get() : nullptr) {
    SetActive(recording.get(), recorder->mode == VEXA_Recorder::RecorderMode::Record);
    SetActive(replaying.get(), recorder->mode == VEXA_Recorder::RecorderMode::Play);
  }

  // Manual shows the two shift buttons, Automatic_DNRP shows its selector, and other types show
  // neither. A vehicle without a gearbox hides all three, so nothing lingers from the previous
  // vehicle.
  if (const VEXA_Gearbox* gearbox = car->Gearbox().get()) {
    const bool manual = gearbox->transmissionType == VEXA_Gearbox::TransmissionType::Manual;
    SetActive(gearUp.get(), manual);
    SetActive(gearDown.get(), manual);
    SetActive(dnrp.get(), gearbox->transmissionType == VEXA_Gearbox::TransmissionType::Automatic_DNRP);
  } else {
    SetActive(gearUp.get(), false);
    SetActive(gearDown.get(), false);
    SetActive(dnrp.get(), false);
  }
}

}  // namespace QuorvaneGames
