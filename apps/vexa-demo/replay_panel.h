#pragma once
// The Drive scene's replay panel, built in code into the heads-up canvas:
// the desktop layout (one bar along the bottom: play and pause, held rewind,
// speed, the timeline with impact and cut markers, time and length, save,
// resume, exit, the six shot buttons, the focus arrows and name, the tag)
// and the mobile layout (two rows of larger buttons, merged markers, the
// shots in a popup; used while the touch controls are on), the settings
// page's Replay button and crash slow-motion dropdown, and the driving
// interface (dashboard, touch controls, damage panel) hidden while a replay
// plays. Logs when the panel shows or hides and each pause and play of the
// replay it shows ("Replay panel: the replay is paused at 2.1 s of 7.9 s").

namespace platform {
class Dropdown;
class GameObject;
}

namespace QuorvaneGames {
class VEXA_UIManager;
class VEXA_UI_ReplayPanel;
}

namespace demo_app {

// A dropdown in the look of the settings page's rows, at (x, y) of `row`
// from its lower left, with its list (opened by pointer) below it.
platform::Dropdown* SettingsDropdown(platform::GameObject& row, const char* name, float x, float y, float w, float h);

// `hudCanvas` is the HUD's drawn canvas (the dashboard's parent).
QuorvaneGames::VEXA_UI_ReplayPanel* AddReplayPanel(platform::GameObject& hudCanvas, QuorvaneGames::VEXA_UIManager& ui);

}  // namespace demo_app
