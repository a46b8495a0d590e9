#include "apps/vexa-demo/hud.h"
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
#include "vexa/ui/VEXA_UIManager.h"

namespace demo_app {

namespace {

using platform::GameObject;

class HudReadoutLog : public platform::Behaviour {
  PLATFORM_TYPE(HudReadoutLog, platform::Behaviour, "Demo.HudReadoutLog", 100)

 public:
  HudReadoutLog() = default;
  HudReadoutLog(const HudReadoutLog&) = default;

  platform::Ref<QuorvaneGames::VEXA_UIManager> ui;

 protected:
  // After the manager's late pass: the texts of this frame.
  void LateUpdate() override {
    const auto second = static_cast<long long>(std::floor(platform::Time::unscaledTime()));
    if (second <= lastSecond_) return;
    lastSecond_ = second;
    const QuorvaneGames::VEXA_UIManager* manager = ui.get();
    const QuorvaneGames::VEXA_CarController* car = manager != nullptr ? manager->carController.get() : nullptr;
    if (car == nullptr || !manager->speedText || !manager->gearText || !manager->speedUnitText) return;
    platform::Debug::Log(fmt::format("HUD: speed '{}' {}, gear '{}', car at {:.3f} km/h", manager->speedText->text,
                                     manager->speedUnitText->text, manager->gearText->text,
                                     static_cast<double>(car->absoluteSpeed())));
  }

 private:
  long long lastSecond_ = 0;
};

}  // namespace

void AddHud(GameObject& uiCanvas) {
  const auto* touch = uiCanvas.GetComponent<QuorvaneGames::VEXA_MobileInputs>();
  QuorvaneGames::VEXA_UIManager* ui =
      QuorvaneGames::VEXA_DemoHud::Build(uiCanvas, touch != nullptr ? touch->mobileCanvas.get() : nullptr);
  uiCanvas.AddComponent<HudReadoutLog>()->ui = ui;
  // The dashboard hangs right below the HUD's drawn canvas.
  if (const GameObject* dashboard = ui != nullptr ? ui->dashboard.get() : nullptr)
    if (const platform::Transform* canvas = dashboard->transform().parent()) {
      AddReplayPanel(canvas->gameObject(), *ui);  // before the transitions, so its buttons get theirs
      AddHudTransitions(canvas->gameObject());
    }
}

}  // namespace demo_app
