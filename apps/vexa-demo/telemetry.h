#pragma once
// The telemetry overlay of the demo: the settings' useTelemetry on, with the
// demo's telemetry template, which the scene manager instantiates when the
// scene starts.

namespace demo_app {

// Registers the telemetry template with the current runtime and turns
// useTelemetry on in its runtime settings.
void EnableTelemetry();

}  // namespace demo_app
