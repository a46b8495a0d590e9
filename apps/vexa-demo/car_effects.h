#pragma once
// The demo car's particle effects: the vehicle particle module with the
// shipped templates (impact and scrape sparks, rim sparks, tire smoke, engine
// smoke and fire, bursts), and the two showcase starts of the Drive scene:
// sliding sideways on hot tires, and scraping along the wall. The road
// surface (grip, tire smoke, skid marks) is the shipped VEXA_GroundMaterials.

#include "apps/vexa-demo/drive_scene.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {
class VEXA_CarController;
}

namespace demo_app {

// Adds the particle module to the car template's root.
void AddCarParticles(platform::GameObject& root);
// The spawn pose of the showcase starts (other starts are left as they are).
void EffectStartPose(DriveStart start, platform::Vector3& spawn, platform::Quaternion& heading);
// Sets the showcase starts' car in motion.
void LaunchForEffects(DriveStart start, QuorvaneGames::VEXA_CarController* car);

}  // namespace demo_app
