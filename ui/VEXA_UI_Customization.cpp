/*
 * Connects the customization page's widgets to the player vehicle. Each action looks up the active
 * vehicle, its customizer and the manager concerned, and does nothing when one is missing, so the
 * widgets follow a change of vehicle without caching it. Sliders apply their value at once with
 * autoSave switched off and leave the write to a deferred save, which runs after a pause or when
 * the widget is disabled. Buttons call their manager directly and leave autoSave as it is. Upgrade
 * buttons also read the vehicle back to show the level and a preview of the next one.
 */
#include "vexa/ui/VEXA_UI_Customization.h"

#include <algorithm>
#include <cmath>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/slider.h"
#include "vexa/platform/ui/widgets.h"
#include "vexa/ui/VEXA_Customizer.h"
#include "vexa/ui/VEXA_CustomizationLoadout.h"
#include "vexa/ui/VEXA_UIFormat.h"
#include "vexa/ui/VEXA_VehicleUpgrade_CustomizationManager.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Decal.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Neon.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Paint.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Performance.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Siren.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Spoiler.h"
#include "vexa/ui/VEXA_VehicleUpgrade_UpgradeManager.h"
#include "vexa/ui/VEXA_VehicleUpgrade_WheelManager.h"

namespace QuorvaneGames {

namespace {

VEXA_CarController* CustomizationWidgetCar(VEXA_UIComponent& widget) {
  VEXA_SceneManager* scene = widget.VEXASceneManager();
  return scene != nullptr ? scene->activePlayerVehicle.get() : nullptr;
}

// Runs `change` with the customizer's autoSave off and gives it back after.
template <class Fn>
auto WithCustomizationAutoSaveOff(VEXA_Customizer& customizer, Fn&& change) {
  // The destructor puts autoSave back on every way out, including an exception, and after the
  // result of the change has been computed.
  struct Restore {
    VEXA_Customizer& customizer;
    bool autoSave;
    ~Restore() { customizer.autoSave = autoSave; }
  } restore{customizer, customizer.autoSave};
  customizer.autoSave = false;
  return change();
}

bool SameCustomizationColor(const platform::Color& a, const platform::Color& b) {
  const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
  // Squared distance over four channels, so the limit is 1e-5 in colour units: one channel moving
  // by 0.001 gives 1e-6 and counts as a change. Alpha takes part too.
  return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

}  // namespace

// Null when there is no scene manager, no active vehicle or no customizer on it; callers have to
// check.
VEXA_Customizer* PlayerVehicleCustomizer(VEXA_UIComponent& widget) {
  VEXA_CarController* car = CustomizationWidgetCar(widget);
  return car != nullptr ? car->Customizer().get() : nullptr;
}

// --- deferred save -----------------------------------------------------------

void VEXA_DeferredLoadoutSave::FlushOther(const VEXA_Customizer* next) {
  // There is one pending slot, so a save waiting for another vehicle is written before Hold
  // replaces it.
  if (pendingSave && pendingSave.get() != next) Flush();
}

void VEXA_DeferredLoadoutSave::Hold(VEXA_Customizer* customizer) {
  pendingSave = customizer;
  // Each call moves the deadline on, so a continuous drag ends in one save, kDelay after its last
  // change.
  saveAt = platform::Time::unscaledTime() + kDelay;
}

void VEXA_DeferredLoadoutSave::FlushWhenDue() {
  if (pendingSave && platform::Time::unscaledTime() >= saveAt) Flush();
}

void VEXA_DeferredLoadoutSave::Flush() {
  VEXA_Customizer* customizer = pendingSave.get();
  // The slot is emptied before saving, so this request cannot run twice. autoSave is read now and
  // not when the save was held: turning it off in between drops the save, as does the customizer's
  // destruction.
  pendingSave = platform::Ref<VEXA_Customizer>();
  if (customizer != nullptr && customizer->autoSave) customizer->Save();
}

// --- tab bar -------------------------------------------------------------------

void VEXA_UI_Customizer::OpenCustomizationPanel(platform::GameObject* activeMenu) {
  // Closing everything first leaves at most one of the bar's panels open. A null menu just closes
  // them all.
  CloseCustomizationPanels();
  if (activeMenu != nullptr) activeMenu->SetActive(true);
}

void VEXA_UI_Customizer::CloseCustomizationPanels() {
  for (platform::GameObject* panel : {paints.get(), wheels.get(), customization.get(), upgrades.get(),
                                      spoilers.get(), sirens.get(), decals.get(), neons.get()})
    if (panel != nullptr) panel->SetActive(false);
}

// Polled every frame, because the player vehicle and its managers can change while the page is
// open. Without a vehicle, all the tabs are greyed out.
void VEXA_UI_Customizer::Update() {
  VEXA_Customizer* c = PlayerVehicleCustomizer(*this);
  const auto show = [](const platform::Ref<platform::Button>& button, bool has) {
    if (button) button->interactable = has;
  };
  show(paintsButton, c != nullptr && c->PaintManager() != nullptr);
  show(wheelsButton, c != nullptr && c->WheelManager() != nullptr);
  show(customizationButton, c != nullptr && c->CustomizationManager() != nullptr);
  show(upgradesButton, c != nullptr && c->UpgradeManager() != nullptr);
  show(spoilersButton, c != nullptr && c->SpoilerManager() != nullptr);
  show(sirensButton, c != nullptr && c->SirenManager() != nullptr);
  show(decalsButton, c != nullptr && c->DecalManager() != nullptr);
  show(neonsButton, c != nullptr && c->NeonManager() != nullptr);
}

void VEXA_UI_CustomizerTab::OnClick() {
  // The search upward includes inactive objects; a tab with no bar above it does nothing.
  if (auto* bar = GetComponentInParent<VEXA_UI_Customizer>(true)) bar->OpenCustomizationPanel(panel.get());
}

// --- suspension slider ------------------------------------------------------------

namespace {

using SliderClass = VEXA_UI_CustomizationSlider::CustomizationClass;

// Pairs with CustomizationSliderCall: a new slider class needs a case in both, or the slider would
// start at 0 or change nothing.
float CustomizationSliderValue(SliderClass c, const VEXA_CustomizationData& d) {
  switch (c) {
    case SliderClass::Cambers_Front: return d.cambersFront;
    case SliderClass::Cambers_Rear: return d.cambersRear;
    case SliderClass::SuspensionSprings_Front: return d.suspensionSpringForceFront;
    case SliderClass::SuspensionSprings_Rear: return d.suspensionSpringForceRear;
    case SliderClass::SuspensionDistances_Front: return d.suspensionDistanceFront;
    case SliderClass::SuspensionDistances_Rear: return d.suspensionDistanceRear;
    case SliderClass::SuspensionDampers_Front: return d.suspensionDamperFront;
    case SliderClass::SuspensionDampers_Rear: return d.suspensionDamperRear;
    case SliderClass::SuspensionTargets_Front: return d.suspensionTargetFront;
    case SliderClass::SuspensionTargets_Rear: return d.suspensionTargetRear;
  }
  return 0.0f;
}

void CustomizationSliderCall(SliderClass c, VEXA_VehicleUpgrade_CustomizationManager& m, float v) {
  switch (c) {
    case SliderClass::Cambers_Front: m.SetFrontCambers(v); break;
    case SliderClass::Cambers_Rear: m.SetRearCambers(v); break;
    case SliderClass::SuspensionSprings_Front: m.SetFrontSuspensionsSpringForce(v); break;
    case SliderClass::SuspensionSprings_Rear: m.SetRearSuspensionsSpringForce(v); break;
    case SliderClass::SuspensionDistances_Front: m.SetFrontSuspensionsDistances(v); break;
    case SliderClass::SuspensionDistances_Rear: m.SetRearSuspensionsDistances(v); break;
    case SliderClass::SuspensionDampers_Front: m.SetFrontSuspensionsSpringDamper(v); break;
    case SliderClass::SuspensionDampers_Rear: m.SetRearSuspensionsSpringDamper(v); break;
    case SliderClass::SuspensionTargets_Front: m.SetFrontSuspensionsTargetPos(v); break;
    case SliderClass::SuspensionTargets_Rear: m.SetRearSuspensionsTargetPos(v); break;
  }
}

}  // namespace

void VEXA_UI_CustomizationSlider::Awake() {
  VEXA_UIComponent::Awake();
  // A slider that is already assigned takes precedence over the one on this object.
  if (!slider) slider = GetComponent<platform::Slider>();
}

void VEXA_UI_CustomizationSlider::OnEnable() {
  VEXA_UIComponent::OnEnable();
  VEXA_Customizer* customizer = PlayerVehicleCustomizer(*this);
  if (customizer == nullptr || !slider) return;
  const std::shared_ptr<VEXA_CustomizationData>& record = customizer->GetLoadout()->customizationData;
  // Set without notifying, so opening the page does not run OnSlider and queue a save of values
  // nobody changed. With no record, the slider keeps its position and the label shows that.
  if (record) slider->SetValueWithoutNotify(CustomizationSliderValue(customizationClass, *record));
  ShowValue();
}

void VEXA_UI_CustomizationSlider::OnDisable() {
  // LateUpdate stops once the widget is disabled, so a save still waiting is written now.
  save.Flush();
  VEXA_UIComponent::OnDisable();
}

void VEXA_UI_CustomizationSlider::LateUpdate() { save.FlushWhenDue(); }

void VEXA_UI_CustomizationSlider::ShowValue() {
  if (sliderValue && slider) sliderValue->text = platform::Format(slider->value(), "F0");
}

void VEXA_UI_CustomizationSlider::OnSlider() {
  if (!slider) slider = GetComponent<platform::Slider>();
  VEXA_Customizer* customizer = PlayerVehicleCustomizer(*this);
  VEXA_VehicleUpgrade_CustomizationManager* manager =
      customizer != nullptr ? customizer->CustomizationManager() : nullptr;
  if (!slider || manager == nullptr) return;
  // Has to come before Hold below, which overwrites the slot that may still name the previous
  // vehicle's customizer.
  save.FlushOther(customizer);
  const bool autoSave = customizer->autoSave;
  // The setter runs at every step of a drag; with autoSave off during the call, the saving is left
  // to the deferred save, which is held only if autoSave was on.
  WithCustomizationAutoSaveOff(*customizer,
                               [&] { CustomizationSliderCall(customizationClass, *manager, slider->value()); });
  if (autoSave) save.Hold(customizer);
  ShowValue();
}

// --- colour sliders ---------------------------------------------------------------

void VEXA_ColorPickerBySliders::OnEnable() {
  VEXA_UIComponent::OnEnable();
  VEXA_Customizer* customizer = PlayerVehicleCustomizer(*this);
  if (customizer == nullptr) return;
  // Paint comes from the loadout, the other two colours from the customization manager's record.
  // With no source the sliders stay as they are.
  if (colorType == ColorType::Paint) {
    if (customizer->PaintManager() == nullptr) return;
    color = customizer->GetLoadout()->paint;
  } else {
    VEXA_VehicleUpgrade_CustomizationManager* manager = customizer->CustomizationManager();
    if (manager == nullptr || !manager->customizationData) return;
    color = colorType == ColorType::WheelSmoke ? manager->customizationData->wheelSmokeColor
                                               : manager->customizationData->headlightColor;
  }
  // The sliders carry no alpha and every frame reads them with alpha 1; the
  // colour they start from counts as that, or opening the page would paint
  // the car (a loadout without paint has alpha 0).
  color.a = 1.0f;
  // Both colours start out equal, so the first Update finds no change unless a slider reads back
  // something else.
  oldColor = color;
  if (redSlider) redSlider->SetValueWithoutNotify(color.r);
  if (greenSlider) greenSlider->SetValueWithoutNotify(color.g);
  if (blueSlider) blueSlider->SetValueWithoutNotify(color.b);
}

void VEXA_ColorPickerBySliders::OnDisable() {
  save.Flush();
  VEXA_UIComponent::OnDisable();
}

// False means the manager is missing and nothing was applied; Update then keeps oldColor, so the
// difference remains for the next frame.
bool VEXA_ColorPickerBySliders::Apply(VEXA_Customizer& customizer) {
  if (colorType == ColorType::Paint) {
    VEXA_VehicleUpgrade_PaintManager* paint = customizer.PaintManager();
    if (paint == nullptr) return false;
    paint->Paint(color);
    return true;
  }
  VEXA_VehicleUpgrade_CustomizationManager* manager = customizer.CustomizationManager();
  if (manager == nullptr) return false;
  if (colorType == ColorType::WheelSmoke)
    manager->SetSmokeColor(color);
  else
    manager->SetHeadlightsColor(color);
  return true;
}

void VEXA_ColorPickerBySliders::Update() {
  // Polls the sliders instead of using their events. A slider that is not assigned counts as 0 in
  // its channel.
  color = platform::Color(redSlider ? redSlider->value() : 0.0f, greenSlider ? greenSlider->value() : 0.0f,
                          blueSlider ? blueSlider->value() : 0.0f, 1.0f);
  if (SameCustomizationColor(color, oldColor)) {
    oldColor = color;
    return;
  }
  if (!isActiveAndEnabled()) return;
  VEXA_Customizer* customizer = PlayerVehicleCustomizer(*this);
  // oldColor is left alone here too, so a colour picked without a vehicle is applied once one is
  // active.
  if (customizer == nullptr) return;
  save.FlushOther(customizer);
  const bool autoSave = customizer->autoSave;
  // Without the manager the change is tried again next frame.
  if (!WithCustomizationAutoSaveOff(*customizer, [&] { return Apply(*customizer); })) return;
  if (autoSave) save.Hold(customizer);
  oldColor = color;
}

void VEXA_ColorPickerBySliders::LateUpdate() { save.FlushWhenDue(); }

// --- buttons -------------------------------------------------------------------------

platform::Color VEXA_UI_Color::ColorOf(PickedColor picked) {
  switch (picked) {
    case PickedColor::Orange: return {1.0f, 0.5f, 0.0f, 1.5f};
    case PickedColor::Red: return {1.0f, 0.0f, 0.0f, 1.0f};
    case PickedColor::Green: return {0.0f, 1.0f, 0.0f, 1.0f};
    case PickedColor::Blue: return {0.0f, 0.0f, 1.0f, 1.0f};
    case PickedColor::Black: return {0.0f, 0.0f, 0.0f, 1.0f};
    case PickedColor::White: return {1.0f, 1.0f, 1.0f, 1.0f};
    case PickedColor::Cyan: return {0.0f, 1.0f, 1.0f, 1.0f};
    case PickedColor::Magenta: return {1.0f, 0.0f, 1.0f, 1.0f};
    case PickedColor::Pink: return {1.0f, 0.0f, 0.5f, 1.0f};
  }
  // Reached only by a value outside the enum, which gives transparent black.
  return {0.0f, 0.0f, 0.0f, 0.0f};
}

void VEXA_UI_Color::OnClick() {
  if (VEXA_Customizer* c = PlayerVehicleCustomizer(*this))
    if (auto* m = c->PaintManager()) m->Paint(ColorOf(_pickedColor));
}

void VEXA_UI_Wheel::OnClick() {
  if (VEXA_Customizer* c = PlayerVehicleCustomizer(*this))
    if (auto* m = c->WheelManager()) m->UpdateWheel(wheelIndex);
}

void VEXA_UI_Spoiler::OnClick() {
  if (VEXA_Customizer* c = PlayerVehicleCustomizer(*this))
    if (auto* m = c->SpoilerManager()) m->Upgrade(index);
}

void VEXA_UI_Siren::Upgrade() {
  if (VEXA_Customizer* c = PlayerVehicleCustomizer(*this))
    if (auto* m = c->SirenManager()) m->Upgrade(index);
}

void VEXA_UI_Decal::Upgrade() {
  // Uses the location last set on this button, so the location has to be chosen before the decal.
  if (VEXA_Customizer* c = PlayerVehicleCustomizer(*this))
    if (auto* m = c->DecalManager()) m->Upgrade(location, material);
}

void VEXA_UI_DecalSetLocation::Upgrade() {
  // Inactive decal buttons are included, so those on a hidden page also take the new location.
  for (VEXA_UI_Decal* decal : platform::FindObjectsOfType<VEXA_UI_Decal>(true)) decal->SetLocation(location);
}

void VEXA_UI_Neon::Upgrade() {
  if (VEXA_Customizer* c = PlayerVehicleCustomizer(*this))
    if (auto* m = c->NeonManager()) m->Upgrade(material);
}

void VEXA_UI_DeleteCustomization::OnClick() {
  if (VEXA_Customizer* c = PlayerVehicleCustomizer(*this)) c->Delete();
}

// --- upgrade button ---------------------------------------------------------------------

std::string VEXA_UI_Upgrade::FormatStat(float value) {
  // The limit is on the magnitude: 1.25 shows as 1.25 and -3 as -3.00, while 350 goes through the
  // whole-number format.
  if (std::fabs(value) < 10.0f) return platform::Format(value, "F2");
  return ui_format::Whole(static_cast<double>(value));
}

void VEXA_UI_Upgrade::OnEnable() {
  VEXA_UIComponent::OnEnable();
  // The level may have changed while the button was hidden.
  Refresh();
}

void VEXA_UI_Upgrade::OnClick() {
  VEXA_Customizer* c = PlayerVehicleCustomizer(*this);
  VEXA_VehicleUpgrade_UpgradeManager* m = c != nullptr ? c->UpgradeManager() : nullptr;
  if (m == nullptr) return;
  switch (upgradeClass) {
    case UpgradeClass::Engine: m->UpgradeEngine(); break;
    case UpgradeClass::Handling: m->UpgradeHandling(); break;
    case UpgradeClass::Brake: m->UpgradeBrake(); break;
    case UpgradeClass::Speed: m->UpgradeSpeed(); break;
  }
  // Reads the level back from the manager rather than adding one, so an upgrade that was refused
  // shows no progress.
  Refresh();
}

void VEXA_UI_Upgrade::Refresh() {
  VEXA_Customizer* c = PlayerVehicleCustomizer(*this);
  VEXA_VehicleUpgrade_UpgradeManager* m = c != nullptr ? c->UpgradeManager() : nullptr;
  // Without a manager the previous texts and bars stay in place.
  if (m == nullptr) return;
  int level = 0;
  switch (upgradeClass) {
    case UpgradeClass::Engine: level = m->EngineLevel(); break;
    case UpgradeClass::Handling: level = m->HandlingLevel(); break;
    case UpgradeClass::Brake: level = m->BrakeLevel(); break;
    case UpgradeClass::Speed: level = m->SpeedLevel(); break;
  }
  if (levelText) levelText->text = std::to_string(level);
  if (levelSlider) {
    // The bar only displays the level, so it takes no input. Its range is set before the value, so
    // that the level is read against the new limits.
    levelSlider->interactable = false;
    levelSlider->SetRange(0.0f, static_cast<float>(maximumLevel));
    levelSlider->wholeNumbers = true;
    levelSlider->SetValueWithoutNotify(static_cast<float>(level));
  }
  if (previewFill) {
    // The preview shows the level the next click would reach: at level 2 of 5 it fills to 3/5, or
    // 0.6. At the top level there is nothing to preview, so it is hidden.
    previewFill->SetEnabled(level < maximumLevel);
    previewFill->fillAmount = std::clamp(static_cast<float>(level + 1) / maximumLevel, 0.0f, 1.0f);
  }
  if (statText) statText->text = StatText(level);
}

// Reads the current figure from the vehicle and the stock figure and efficiency from the upgrade
// item, then works out the next level. The text is empty when a part it needs is missing.
std::string VEXA_UI_Upgrade::StatText(int level) {
  VEXA_CarController* car = CustomizationWidgetCar(*this);
  VEXA_Customizer* c = car != nullptr ? car->Customizer().get() : nullptr;
  VEXA_VehicleUpgrade_UpgradeManager* m = c != nullptr ? c->UpgradeManager() : nullptr;
  if (m == nullptr) return {};
  float current = 0.0f, stock = 0.0f, efficiency = 1.0f;
  const char* unit = "";
  switch (upgradeClass) {
    case UpgradeClass::Engine: {
      platform::Ref<VEXA_Engine> engine = car->Engine();
      VEXA_VehicleUpgrade_Engine* item = m->Engine();
      if (!engine || item == nullptr) return {};
      current = engine->maximumTorqueAsNM, stock = item->defEngine, efficiency = item->efficiency, unit = " Nm";
      break;
    }
    case UpgradeClass::Handling: {
      platform::Ref<VEXA_Stability> stability = car->Stability();
      VEXA_VehicleUpgrade_Handling* item = m->Handling();
      if (!stability || item == nullptr) return {};
      current = stability->tractionHelperStrength, stock = item->defHandling, efficiency = item->efficiency;
      break;
    }
    case UpgradeClass::Brake: {
      // The front axle alone supplies the brake figure.
      platform::Ref<VEXA_Axle> axle = car->FrontAxle();
      VEXA_VehicleUpgrade_Brake* item = m->Brake();
      if (!axle || item == nullptr) return {};
      current = axle->maxBrakeTorque, stock = item->defBrake, efficiency = item->efficiency, unit = " Nm";
      break;
    }
    case UpgradeClass::Speed: {
      platform::Ref<VEXA_Engine> engine = car->Engine();
      VEXA_VehicleUpgrade_Speed* item = m->Speed();
      if (!engine || item == nullptr) return {};
      current = engine->maximumSpeed, stock = item->defMaxSpeed, efficiency = item->efficiency, unit = " km/h";
      break;
    }
  }
  // A stock value of 0 or less cannot serve as a base, so the vehicle's current figure stands in.
  const float base = stock > 0.0f ? stock : current;
  // Spreads the full gain evenly over the levels: with base 400, efficiency 1.2 and 5 levels, the
  // gain is 80, so from level 0 the next figure is 400 + 80 × 1/5 = 416.
  float next = base + (base * efficiency - base) *
                          std::clamp(static_cast<float>(level + 1) / static_cast<float>(maximumLevel), 0.0f, 1.0f);
  // Handling strength is shown relative to stock: 0.22 on a base of 0.2 reads as 110%. The check
  // on base also guards the division.
  if (upgradeClass == UpgradeClass::Handling && base > 0.0f) {
    current = current * 100.0f / base;
    next = next * 100.0f / base;
    unit = "%";
  }
  if (level >= maximumLevel) return FormatStat(current) + unit;
  // The unit appears once, after the second figure, as in "400 > 416 Nm".
  return FormatStat(current) + " > " + FormatStat(next) + unit;
}

}  // namespace QuorvaneGames
