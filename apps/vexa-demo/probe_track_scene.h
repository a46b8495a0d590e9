#pragma once
// "ProbeTrack": the scene the test harnesses run on. Flat open ground of
// 800 x 800 m (box colliders, nothing to hit), the spawn point
// "VEXA_SpawnPoint", the demo car with its sound, dentable body, damage
// module, detachable hood, level-of-detail component and hood and wheel cameras as the player vehicle,
// a second demo car parked far off (never made the player), the probe car with detachable panels
// (a template listed in the loaded demo-vehicle registry, never spawned by the scene), the scene manager, the player camera on its
// pivot, the main camera and the crash camera, and a repair station and a
// teleporter 60 m ahead, 60 m to either side. It holds no harness itself: the
// probe runner adds the one it is asked for.

#include "apps/vexa-demo/demo_content.h"

namespace demo_app {

inline constexpr const char* kProbeTrackScene = "ProbeTrack";
inline constexpr float kProbeTrackSize = 800.0f;  // m, each side of the square ground
inline constexpr const char* kProbeTrackParkedCarName = "VEXA_ParkedDemoCar";  // the second, parked car

void BuildProbeTrackScene(DemoContent& content);

// Pieces the other open-ground scenes share: the sky and sun with a flat
// ground `size` m square (tops at y = 0), and the player camera on its pivot
// with the main camera drawing out to `farClip` m.
void AddProbeGround(DemoContent& content, float size);
void AddProbeTrackCamera(float farClip);

// Registers the scene with the current runtime.
void RegisterProbeTrackScene(DemoContent& content);

}  // namespace demo_app
