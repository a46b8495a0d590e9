#pragma once
// The city's light visuals on what the city builds: the freight train's fake
// headlight beams and ground pool, the street lamps' flares faded by the
// camera's distance, a fixed beam under one lamp, the shadow distance per
// camera and the glowing "Plane" sign whose emission cycles the hues.

namespace platform {
class GameObject;
}

namespace demo_app {

struct DemoContent;

// Two headlamps at the locomotive's nose, their beams and the pool ahead.
void AddTrainLights(platform::GameObject& locomotive);
// Flares on every lamp below `lamps` (dark by day: the lamps are off), a
// fixed beam under the first lamp, the shadow distance component and the sign.
void AddCityLampVisuals(DemoContent& content, platform::GameObject& lamps);

}  // namespace demo_app
