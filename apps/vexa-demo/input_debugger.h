#pragma once
// The input debugger of the demo: with the settings' useInputDebugger on, the
// car's button handlers announce what each press did ("Switched Low Beam
// Lights To True"), and the demo logs every such text.

namespace demo_app {

// Turns useInputDebugger on in the runtime settings.
void EnableInputDebugger();

// Adds the logger of the announcements to the scene being built.
void AddInformerLog();

}  // namespace demo_app
