/*
 * Turns on the input announcements in the runtime settings and logs each one through a component
 * that listens to the informer event while it is enabled.
 */
#include "apps/vexa-demo/input_debugger.h"

#include <string>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/scene/game_object.h"

namespace demo_app {

class InformerLog : public platform::Behaviour {
  PLATFORM_TYPE(InformerLog, platform::Behaviour, "Demo.InformerLog", 0)

 public:
  InformerLog() = default;
  InformerLog(const InformerLog&) = default;

 protected:
  // Paired with OnDisable, so a disabled logger gets no calls and enabling it again doesn't log
  // each text twice.
  void OnEnable() override { QuorvaneGames::VEXA_Events::OnVEXAUIInformer.Subscribe(this, &InformerLog::Informed); }
  void OnDisable() override {
    QuorvaneGames::VEXA_Events::OnVEXAUIInformer.Unsubscribe(this, &InformerLog::Informed);
  }

 private:
  void Informed(const std::string& text) { platform::Debug::Log("Input: " + text); }
};

void EnableInputDebugger() {
  // Has no effect while there is no settings instance, so call it once the settings exist.
  if (QuorvaneGames::VEXA_Settings* settings = QuorvaneGames::VEXA_RuntimeSettings::VEXASettingsInstance())
    settings->useInputDebugger = true;
}

void AddInformerLog() { platform::GameObject::Create("Informer Log")->AddComponent<InformerLog>(); }

}  // namespace demo_app
