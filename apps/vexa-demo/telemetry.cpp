/*
 * Registers the telemetry template, then switches telemetry on and names that template in the
 * runtime settings; without a settings instance only the registration takes effect.
 */
#include "apps/vexa-demo/telemetry.h"

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/demo/VEXA_DemoTelemetry.h"
#include "vexa/platform/storage/template_ref.h"

namespace demo_app {

void EnableTelemetry() {
  QuorvaneGames::VEXA_DemoTelemetry::Register();
  if (QuorvaneGames::VEXA_Settings* settings = QuorvaneGames::VEXA_RuntimeSettings::VEXASettingsInstance()) {
    settings->useTelemetry = true;
    settings->VEXATelemetry = platform::TemplateRef(QuorvaneGames::VEXA_DemoTelemetry::TemplateName);
  }
}

}  // namespace demo_app
