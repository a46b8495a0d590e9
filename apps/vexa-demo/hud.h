#pragma once
// The heads-up display of the Drive scene: the demo HUD (dashboard, buttons,
// popup, damage panel) on the scene's heads-up canvas, and a log line of its
// readouts once a second ("HUD: speed '42' KMH, gear '3', car at 41.8 km/h"),
// so a headless run shows what it displayed.

namespace platform {
class GameObject;
}

namespace demo_app {

// `uiCanvas` is the canvas object that carries the touch-control input.
void AddHud(platform::GameObject& uiCanvas);

}  // namespace demo_app
