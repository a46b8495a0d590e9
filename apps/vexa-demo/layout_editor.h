#pragma once
// The layout editor of the touch controls in the Drive scene: with the touch
// controls shown, U opens the editing mode (the controls drag with the mouse
// or a finger) and U again ends it, storing the layout in the demo's data
// folder, where the next run finds it.

namespace platform {
class GameObject;
}

namespace demo_app {

// The editor, its hint overlay on the touch controls' canvas, and the key.
void AddLayoutEditor(platform::GameObject& canvas);

}  // namespace demo_app
