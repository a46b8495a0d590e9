#pragma once
// The demo's telemetry overlay, built in code as a template the scene
// manager instantiates when the settings' useTelemetry is on: a canvas of
// its own above the heads-up display with the overlay's labels (assists,
// speeds, RPM, gear, torque, control, the driver's and the vehicle's
// inputs), four wheel rows and a graph of engine RPM and speed fed by the
// graph driver, beside the engine's torque curve. It sits on the right of
// the view above the gauge panel, laid out for 1920 x 1080 and scaled to
// the screen like the HUD.

#include "vexa/platform/math/rect.h"

namespace QuorvaneGames {

struct VEXA_DemoTelemetry {
  static constexpr const char* TemplateName = "VEXA_DemoTelemetry";
  static constexpr float kReferenceWidth = 1920.0f;
  static constexpr float kReferenceHeight = 1080.0f;
  // Reference pixels from the lower left of a 1920 x 1080 screen.
  static constexpr platform::Rect kPanelRect{1380.0f, 300.0f, 520.0f, 760.0f};
  static constexpr platform::Rect kGraphRect{1390.0f, 310.0f, 500.0f, 260.0f};
  // The graph's series: engine RPM and speed pushed every frame, the torque
  // curve shown once the player vehicle is there.
  static constexpr int kRpmSeries = 0;
  static constexpr int kSpeedSeries = 1;
  static constexpr int kTorqueCurveSeries = 2;

  // Registers the template with the current runtime.
  static void Register();
};

}  // namespace QuorvaneGames
