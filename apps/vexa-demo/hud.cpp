/*
 * Builds the demo HUD through AddHud, fills the rows of its settings sheet with working controls
 * and logs what the dashboard shows. Each control's row is looked up by name on the settings page,
 * and a row that isn't found leaves its control out. The sound, gearbox, behaviour and quality
 * controls each put a component on their dropdown's object and subscribe it to the change event,
 * while the gauge dropdown calls the dashboard directly. The logger runs on its own afterwards,
 * reading the dashboard through a reference and changing nothing on it.
 */
#include "apps/vexa-demo/hud.h"
#include "apps/vexa-demo/customization_page.h"
#include "apps/vexa-demo/hud_transitions.h"
#include "apps/vexa-demo/replay_panel.h"

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/demo/VEXA_DemoHud.h"
#include "vexa/demo/VEXA_DemoPhotoPanel.h"
#include "vexa/demo/VEXA_DemoRebindPage.h"
#include "vexa/demo/VEXA_DemoSettingsSheet.h"
#include "vexa/drivers/input/VEXA_MobileInputs.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/quality_settings.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/ui/VEXA_UIManager.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"
#include "vexa/ui/VEXA_UI_SettingsControls.h"

namespace demo_app {

namespace {

using platform::GameObject;

class HudReadoutLog : public platform::Behaviour {
  PLATFORM_TYPE(HudReadoutLog, platform::Behaviour, "Demo.HudReadoutLog", 100)

 public:
  HudReadoutLog() = default;
  HudReadoutLog(const HudReadoutLog&) = default;

  platform::Ref<QuorvaneGames::VEXA_UI_ModernDashboard> ui;

 protected:
  // After the dashboard's late pass: the texts of this frame, from the
  // compact bar while it is shown instead of the cluster.
  void LateUpdate() override {
    // The whole second serves as the tick: 12.98 gives 12 and 13.01 gives 13, so the first frame
    // past 13 logs. A stall from 13 to 16 yields one line rather than three, and nothing is logged
    // during second 0 because lastSecond_ starts there.
    const auto second = static_cast<long long>(std::floor(platform::Time::unscaledTime()));
    if (second <= lastSecond_) return;
    // Taken before the checks below, so a second without a car or a text is skipped instead of
    // being retried every frame.
    lastSecond_ = second;
    const QuorvaneGames::VEXA_UI_ModernDashboard* dash = ui.get();
    const QuorvaneGames::VEXA_CarController* car = dash != nullptr ? dash->carController.get() : nullptr;
    // Comes before the car check, so the style is logged even in a scene that has no car yet. It
    // is logged once; later changes of style add no line.
    if (!styleLogged_ && dash != nullptr) {
      styleLogged_ = true;
      LogGaugeStyle(*dash);
    }
    // A car can only come from a dashboard, so past this line dash is not null either.
    if (car == nullptr) return;
    const platform::GameObject* compact = dash->telemetryRoot.get();
    const bool compactShown = compact != nullptr && compact->activeSelf();
    // All three texts follow the same choice, so one log line never mixes the compact bar with the
    // cluster.
    const platform::Text* speed = compactShown ? dash->telemetrySpeedText.get() : dash->speedText.get();
    const platform::Text* unit = compactShown ? dash->telemetrySpeedUnitText.get() : dash->speedUnitText.get();
    const platform::Text* gear = compactShown ? dash->telemetryGearText.get() : dash->gearText.get();
    if (speed == nullptr || unit == nullptr || gear == nullptr) return;
    // The first number is the text as displayed, in whatever unit its label names; the last is the
    // car's own value in km/h. The two can be compared directly only while the display is in km/h
    // too.
    platform::Debug::Log(fmt::format("HUD: speed '{}' {}, gear '{}', car at {:.3f} km/h", speed->text, unit->text,
                                     gear->text, static_cast<double>(car->absoluteSpeed())));
  }

 private:
  // The applied style and the gauge roots it shows, by name.
  static void LogGaugeStyle(const QuorvaneGames::VEXA_UI_ModernDashboard& dash) {
    std::string shown;
    const auto add = [&shown](const platform::GameObject* root) {
      // The first name opens with a quote and later ones with a comma as well, so roots A and B
      // give 'A', 'B'. Null roots are passed over, and activeSelf ignores whether a parent is
      // hidden.
      if (root != nullptr && root->activeSelf()) shown += (shown.empty() ? "'" : ", '") + root->name() + "'";
    };
    for (const auto& root : dash.gaugeStyleRoots) add(root.get());
    add(dash.telemetryRoot.get());
    platform::Debug::Log(fmt::format("HUD: gauge style {}, shown: {}", static_cast<int>(dash.gaugeStyle), shown));
  }

  long long lastSecond_ = 0;
  bool styleLogged_ = false;
};

const platform::Color kHudKey(0.18f, 0.18f, 0.22f, 0.95f);
const platform::Color kHudAccent(1.0f, 0.706f, 0.227f, 1.0f);
const platform::Color kHudText(0.95f, 0.95f, 0.95f, 1.0f);

GameObject* HudStretch(GameObject& parent, const char* name) {
  GameObject* object = GameObject::Create(name, &parent.transform());
  // Anchors at opposite corners with no extra size make the child fill its parent. Callers that
  // want only a part of it set the layout again with fractions.
  object->AddComponent<platform::RectTransform>()->SetLayout({0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  return object;
}

// Pass raycast as true for the graphic that takes the pointer, and false for marks drawn on top of
// it, so that they don't catch the click meant for the control.
platform::Image* HudFill(GameObject& object, platform::Color color, bool raycast) {
  auto* image = object.AddComponent<platform::Image>();
  image->color = color;
  image->raycastTarget = raycast;
  return image;
}

// A dropdown filling a part of a settings row's value: `from` to `to` of its width.
platform::Dropdown* ValueDropdown(GameObject* value, const char* name, float from = 0.0f, float to = 1.0f) {
  // Lets callers hand over a RowValue result unchecked; they test only the returned dropdown.
  if (value == nullptr) return nullptr;
  platform::Dropdown* dropdown = SettingsDropdown(*value, name, 0, 0, 10, 10);
  // The anchors take the share of the width, so 0 to 0.8 leaves the right fifth free for another
  // control. The negative size keeps the dropdown 4 units smaller than that share in both
  // directions.
  dropdown->GetComponent<platform::RectTransform>()->SetLayout({from, 0}, {to, 1}, {0.5f, 0.5f}, {}, {-4, -4});
  return dropdown;
}

// The settings sheet's gauge-style dropdown: the five styles, picking the
// dashboard's style (the dashboard sets its shown value).
void AddGaugeStyleEntry(QuorvaneGames::VEXA_UI_ModernDashboard& ui) {
  GameObject* page = ui.settings.get();
  if (page == nullptr) return;
  platform::Dropdown* dropdown = ValueDropdown(QuorvaneGames::VEXA_DemoSettingsSheet::RowValue(*page, "Gauge"), "Gauge Style");
  if (dropdown == nullptr) return;
  // The order matters: SetGaugeStyle receives the index of the picked option, so a new style must
  // be put at the position that matches its value.
  for (const char* style : {"Gauge: Radial", "Gauge: Analog", "Gauge: Digital", "Gauge: Minimal", "Gauge: Compact"})
    dropdown->options.push_back({style, {}});
  // Must be set, with the options already filled, before ApplyGaugeStyle runs below, as that call
  // reaches the dropdown through this field.
  ui.gaugeStyleDropdown = dropdown;
  dropdown->onValueChanged.Subscribe(&ui, &QuorvaneGames::VEXA_UI_ModernDashboard::SetGaugeStyle);
  ui.ApplyGaugeStyle();  // shows the applied style in the new dropdown
}

// The Audio, Vehicle and Graphics cards' controls, and the themes on the
// heads-up canvas with their dropdown.
void AddSettingsControls(QuorvaneGames::VEXA_UI_ModernDashboard& ui, GameObject& hudCanvas) {
  using Sheet = QuorvaneGames::VEXA_DemoSettingsSheet;
  GameObject* page = ui.settings.get();
  if (page == nullptr) return;

  // Sound: on or off as a dropdown and a toggle; the volume slider and its percentage.
  if (platform::Dropdown* sound = ValueDropdown(Sheet::RowValue(*page, "Sound"), "Sound", 0.0f, 0.8f)) {
    sound->options = {{"Sound: On", {}}, {"Sound: Off", {}}};
    // One component serves the dropdown, the toggle, the slider and the percentage label. The
    // volume controls are therefore built inside this block, and without a Sound row the Volume
    // row stays empty too.
    auto* audio = sound->gameObject().AddComponent<QuorvaneGames::VEXA_UI_SetAudio>();
    // The toggle becomes a sibling of the dropdown, not its child, so its 0.82 to 1 is measured on
    // the full row value and clears the dropdown's 0.8.
    GameObject* value = sound->gameObject().parent();
    GameObject* toggleObject = HudStretch(*value, "Sound Toggle");
    toggleObject->GetComponent<platform::RectTransform>()->SetLayout({0.82f, 0.1f}, {1, 0.9f}, {0.5f, 0.5f}, {}, {});
    auto* toggle = toggleObject->AddComponent<platform::Toggle>();
    toggle->targetGraphic = HudFill(*toggleObject, kHudKey, true);
    toggle->graphic = HudFill(*HudStretch(*toggleObject, "Checkmark"), kHudAccent, false);
    toggle->graphic->GetComponent<platform::RectTransform>()->SetLayout({0.25f, 0.25f}, {0.75f, 0.75f}, {0.5f, 0.5f}, {}, {});
    audio->audioToggle = toggle;
    // The dropdown reports an index and the toggle a bool, hence two different methods on the same
    // component.
    sound->onValueChanged.Subscribe(audio, &QuorvaneGames::VEXA_UI_SetAudio::SetAudio);
    toggle->onValueChanged.Subscribe(audio, &QuorvaneGames::VEXA_UI_SetAudio::SetAudioEnabled);
    if (GameObject* volume = Sheet::RowValue(*page, "Volume")) {
      GameObject* track = HudStretch(*volume, "Volume");
      // The track ends at 0.78 and the label starts at 0.8, which leaves a narrow gap between
      // them.
      track->GetComponent<platform::RectTransform>()->SetLayout({0, 0.3f}, {0.78f, 0.7f}, {0.5f, 0.5f}, {}, {});
      auto* slider = track->AddComponent<platform::Slider>();
      slider->targetGraphic = HudFill(*track, kHudKey, true);
      GameObject* fill = HudStretch(*track, "Fill");
      HudFill(*fill, kHudAccent, false);
      slider->fillRect = fill->GetComponent<platform::RectTransform>();
      GameObject* labelObject = HudStretch(*volume, "Volume Label");
      labelObject->GetComponent<platform::RectTransform>()->SetLayout({0.8f, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
      auto* label = labelObject->AddComponent<platform::Text>();
      label->fontSize = 22.0f;
      label->alignment = platform::TextAnchor::MiddleRight;
      label->color = kHudText;
      audio->volumeSlider = slider;
      audio->volumeLabel = label;
      slider->onValueChanged.Subscribe(audio, &QuorvaneGames::VEXA_UI_SetAudio::SetVolume);
    }
  }

  // Vehicle: the player car's transmission and the behaviour preset.
  if (platform::Dropdown* gearbox = ValueDropdown(Sheet::RowValue(*page, "Transmission"), "Transmission")) {
    // GetGearbox is given the picked index, so these entries must keep their order.
    gearbox->options = {{"Automatic", {}}, {"Automatic (D/N/R/P)", {}}, {"Manual", {}}};
    auto* control = gearbox->gameObject().AddComponent<QuorvaneGames::VEXA_UI_SetGearbox>();
    gearbox->onValueChanged.Subscribe(control, &QuorvaneGames::VEXA_UI_SetGearbox::GetGearbox);
  }
  if (platform::Dropdown* behaviour = ValueDropdown(Sheet::RowValue(*page, "Behaviour"), "Behaviour")) {
    // "None" first: no preset is in force until one is picked, and the
    // dropdown says so instead of showing the first preset.
    behaviour->options.push_back({"None", {}});
    // Without settings the list holds just "None".
    if (const QuorvaneGames::VEXA_Settings* settings = QuorvaneGames::VEXA_RuntimeSettings::VEXASettingsInstance())
      for (const auto& preset : settings->behaviorTypes) behaviour->options.push_back({preset.behaviorName, {}});
    auto* control = behaviour->gameObject().AddComponent<QuorvaneGames::VEXA_UI_SetBehaviorType>();
    // Tells the control that the list is shifted by one: index 0 is "None" and the preset at
    // position 0 in behaviorTypes sits at index 1.
    control->firstOptionIsNone = true;
    behaviour->onValueChanged.Subscribe(control, &QuorvaneGames::VEXA_UI_SetBehaviorType::SetBehaviorType);
  }

  // Graphics: the quality level and the interface's theme.
  if (platform::Dropdown* quality = ValueDropdown(Sheet::RowValue(*page, "Quality"), "Quality")) {
    // Listed in the order of names(), so the picked index is the quality level; each name is
    // copied because the option keeps its own string.
    for (const std::string_view name : platform::QualitySettings::names()) quality->options.push_back({std::string(name), {}});
    auto* control = quality->gameObject().AddComponent<QuorvaneGames::VEXA_UI_SetQuality>();
    quality->onValueChanged.Subscribe(control, &QuorvaneGames::VEXA_UI_SetQuality::SetQualityLevel);
  }
  // Runs even when the Theme row is missing; AddThemes then receives a null dropdown.
  Sheet::AddThemes(hudCanvas, ValueDropdown(Sheet::RowValue(*page, "Theme"), "Theme"));
}

}  // namespace

void AddHud(GameObject& uiCanvas) {
  const auto* touch = uiCanvas.GetComponent<QuorvaneGames::VEXA_MobileInputs>();
  QuorvaneGames::VEXA_UI_ModernDashboard* ui =
      QuorvaneGames::VEXA_DemoHud::Build(uiCanvas, touch != nullptr ? touch->mobileCanvas.get() : nullptr);
  // Added even when Build returned null; the logger then finds no dashboard and stays silent.
  uiCanvas.AddComponent<HudReadoutLog>()->ui = ui;
  // The spawn panels drive a scene's vehicle spawner: hidden here, shown
  // again by a scene that wires them to its spawner (the city does).
  if (ui != nullptr) ui->ConfigureSpawnPanels(nullptr);
  // The dashboard hangs right below the HUD's drawn canvas.
  if (const GameObject* dashboard = ui != nullptr ? ui->dashboard.get() : nullptr)
    if (const platform::Transform* canvas = dashboard->transform().parent()) {
      AddReplayPanel(canvas->gameObject(), *ui);  // before the transitions, so its buttons get theirs
      AddGaugeStyleEntry(*ui);
      AddSettingsControls(*ui, canvas->gameObject());
      AddCustomizationPage(*ui);
      QuorvaneGames::VEXA_DemoRebindPage::Build(*ui);
      QuorvaneGames::VEXA_DemoPhotoPanel::Build(canvas->gameObject(), *ui);
      AddHudTransitions(canvas->gameObject());
    }
}

}  // namespace demo_app
