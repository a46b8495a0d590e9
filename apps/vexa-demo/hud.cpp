#include "apps/vexa-demo/hud.h"
#include "apps/vexa-demo/customization_page.h"
#include "apps/vexa-demo/hud_transitions.h"
#include "apps/vexa-demo/replay_panel.h"

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoHud.h"
#include "vexa/drivers/input/VEXA_MobileInputs.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/graphics.h"
#include "vexa/platform/ui/ui.h"
#include "vexa/ui/VEXA_UIManager.h"
#include "vexa/ui/VEXA_UI_ModernDashboard.h"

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
    const auto second = static_cast<long long>(std::floor(platform::Time::unscaledTime()));
    if (second <= lastSecond_) return;
    lastSecond_ = second;
    const QuorvaneGames::VEXA_UI_ModernDashboard* dash = ui.get();
    const QuorvaneGames::VEXA_CarController* car = dash != nullptr ? dash->carController.get() : nullptr;
    if (!styleLogged_ && dash != nullptr) {
      styleLogged_ = true;
      LogGaugeStyle(*dash);
    }
    if (car == nullptr) return;
    const platform::GameObject* compact = dash->telemetryRoot.get();
    const bool compactShown = compact != nullptr && compact->activeSelf();
    const platform::Text* speed = compactShown ? dash->telemetrySpeedText.get() : dash->speedText.get();
    const platform::Text* unit = compactShown ? dash->telemetrySpeedUnitText.get() : dash->speedUnitText.get();
    const platform::Text* gear = compactShown ? dash->telemetryGearText.get() : dash->gearText.get();
    if (speed == nullptr || unit == nullptr || gear == nullptr) return;
    platform::Debug::Log(fmt::format("HUD: speed '{}' {}, gear '{}', car at {:.3f} km/h", speed->text, unit->text,
                                     gear->text, static_cast<double>(car->absoluteSpeed())));
  }

 private:
  // The applied style and the gauge roots it shows, by name.
  static void LogGaugeStyle(const QuorvaneGames::VEXA_UI_ModernDashboard& dash) {
    std::string shown;
    const auto add = [&shown](const platform::GameObject* root) {
      if (root != nullptr && root->activeSelf()) shown += (shown.empty() ? "'" : ", '") + root->name() + "'";
    };
    for (const auto& root : dash.gaugeStyleRoots) add(root.get());
    add(dash.telemetryRoot.get());
    platform::Debug::Log(fmt::format("HUD: gauge style {}, shown: {}", static_cast<int>(dash.gaugeStyle), shown));
  }

  long long lastSecond_ = 0;
  bool styleLogged_ = false;
};

// The settings page's gauge-style dropdown at the right of its title: the
// five styles, picking the dashboard's style (the dashboard sets its shown
// value). Its list opens over the page's list below.
void AddGaugeStyleEntry(QuorvaneGames::VEXA_UI_ModernDashboard& ui) {
  GameObject* page = ui.settings.get();
  if (page == nullptr) return;
  platform::Dropdown* dropdown = SettingsDropdown(*page, "Gauge Style", 600, 485, 280, 50);
  for (const char* style : {"Gauge: Radial", "Gauge: Analog", "Gauge: Digital", "Gauge: Minimal", "Gauge: Compact"})
    dropdown->options.push_back({style, {}});
  ui.gaugeStyleDropdown = dropdown;
  dropdown->onValueChanged.Subscribe(&ui, &QuorvaneGames::VEXA_UI_ModernDashboard::SetGaugeStyle);
  ui.ApplyGaugeStyle();  // shows the applied style in the new dropdown
}

}  // namespace

void AddHud(GameObject& uiCanvas) {
  const auto* touch = uiCanvas.GetComponent<QuorvaneGames::VEXA_MobileInputs>();
  QuorvaneGames::VEXA_UI_ModernDashboard* ui =
      QuorvaneGames::VEXA_DemoHud::Build(uiCanvas, touch != nullptr ? touch->mobileCanvas.get() : nullptr);
  uiCanvas.AddComponent<HudReadoutLog>()->ui = ui;
  // The dashboard hangs right below the HUD's drawn canvas.
  if (const GameObject* dashboard = ui != nullptr ? ui->dashboard.get() : nullptr)
    if (const platform::Transform* canvas = dashboard->transform().parent()) {
      AddReplayPanel(canvas->gameObject(), *ui);  // before the transitions, so its buttons get theirs
      AddGaugeStyleEntry(*ui);
      AddCustomizationPage(*ui);
      AddHudTransitions(canvas->gameObject());
    }
}

}  // namespace demo_app
