#pragma once
// "Menu", "CarSelection" and "Replay": the demo hub over the city, the
// vehicle selection on a lit plaza with the registry's three cars, and the
// Drive scene with the replay hint; and the Drive-area scenes behind the
// hub's other buttons (Damage, Transport, Blank, CityAI, and BlankAPI and
// BlankOverrideInputs with their example panels).

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/drive_scene.h"

namespace demo_app {

inline constexpr const char* kMenuScene = "Menu";
inline constexpr const char* kCarSelectionScene = "CarSelection";
inline constexpr const char* kReplayScene = "Replay";
// The scenes behind the hub's other buttons, made of the Drive area.
inline constexpr const char* kDamageScene = "Damage";
inline constexpr const char* kTransportScene = "Transport";
inline constexpr const char* kBlankScene = "Blank";
inline constexpr const char* kCityAIScene = "CityAI";
inline constexpr const char* kBlankApiScene = "BlankAPI";
inline constexpr const char* kBlankOverrideInputsScene = "BlankOverrideInputs";

// The replay hint's crash prompt as the demo authors it: the key its Replay
// binding shows.
inline constexpr const char* kReplayCrashPrompt = "Crashed? Press F10, rewind, then Enter to drive on from before it.";

// Registers the scenes with the current runtime.
void RegisterDemoHubScenes(DemoContent& content, DriveStart start);

}  // namespace demo_app
