#pragma once
// "Drive": flat ground closed by banks along its edge, with crates to push and
// ramps to jump, the player vehicle (put back at its spawn point should it
// ever fall below the world), and the player camera following it through its
// views (roadside and cinematic cameras included).

#include <functional>
#include <string>

#include "apps/vexa-demo/demo_content.h"
#include "vexa/demo/VEXA_DemoCar.h"

namespace demo_app {

// Where the player's car starts: on the road ahead, aimed at the wall
// about 75 m away (held throttle meets it at well over 80 km/h), or just
// ahead of the parked trailer's drawbar (held brake backs onto it); thrown
// sideways on hot tires (slide), or running along the wall (scrape).
enum class DriveStart { Road, Wall, Trailer, Slide, Scrape, Station };

void BuildDriveScene(DemoContent& content, DriveStart start = DriveStart::Road);
// The scene's place without its cars: sky and sun, the ground closed by its
// banks, the crates, the wall, the ramps, and the roadside and cinematic
// cameras.
void AddDriveArea(DemoContent& content);
// The crash camera with its shot log, and photo mode's keys (P, M, F12).
void AddCrashCamera();

// Tells the scene's logs that the run is over: what ends while the scene is
// torn down ends with the run (the demo calls it after its last frame).
void NoteRunEnded();

// Registers the scene's car as the demo car template: the demo car with body
// tilt, hood panel, mechanics and presentation, dressed with the scene's
// bodywork, damage, particles and camera mounts; `extra` runs last on its
// root. Benchmarks and tests spawn the same car.
void RegisterDriveCar(DemoContent& content, std::function<void(platform::GameObject& root)> extra = {});
// The scene car's options: the demo car with body tilt, hood panel,
// mechanics and presentation.
QuorvaneGames::VEXA_DemoCarOptions DriveCarOptions();
// Registers the template `name` built with `options` and dressed as the
// scene's car (bodywork in `paint`, damage, particles, camera mounts);
// `extra` runs last on its root.
void RegisterDressedCar(DemoContent& content, const std::string& name, const QuorvaneGames::VEXA_DemoCarOptions& options,
                        platform::Color paint, std::function<void(platform::GameObject& root)> extra = {});
// The player camera rig: it follows the scene manager's player vehicle, and
// its render camera carries the scene's audio listener.
void AddPlayerCamera();

// The player vehicle's position, when the loaded scene has one.
bool PlayerVehiclePosition(platform::Vector3& position);

}  // namespace demo_app
