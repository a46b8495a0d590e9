#pragma once
// A fleet of the Drive scene's cars driven by a script, for measuring what a
// game pays per car and for checking that driving cars allocate nothing.
// Each car laps a circle of its own in one cell of a square grid, so no two
// cars meet; its throttle, brake and handbrake follow a cycle drawn from the
// seed (full throttle, a handbrake pull that slides it, a coast, a brake), so
// it shifts up and down and slides, and a steering law holds it on its
// circle. Car 0 is the player vehicle: the player camera follows it, and its
// render camera carries the audio listener.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "apps/vexa-demo/demo_content.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Camera;
}

namespace QuorvaneGames {
class VEXA_CarController;
class VEXA_Inputs;
}  // namespace QuorvaneGames

namespace demo_app {

struct FleetOptions {
  int cars = 100;
  float spread = 2000.0f;      // m, side of the square the cells fill, centred on the origin
  float radius = 30.0f;        // m, each car's circle, at most 0.4 of a cell
  std::uint32_t seed = 1;      // draws each car's cycle, start and direction
  bool camera = true;          // the render camera is enabled (off: the rig and the listener stay)
  // m, the ground's height under a point; flat at 0 when empty.
  std::function<float(float x, float z)> groundHeight;
};

// Writes every car's driver record before the vehicles' own step.
class FleetDriver : public platform::Behaviour {
  PLATFORM_TYPE(FleetDriver, platform::Behaviour, "Demo.FleetDriver", -100)

 public:
  // One car's script.
  struct Script {
    platform::Ref<QuorvaneGames::VEXA_CarController> car;
    std::shared_ptr<QuorvaneGames::VEXA_Inputs> record;
    platform::Vector3 centre;  // m, of its circle
    float radius = 30.0f;      // m
    float turn = 1.0f;         // +1 laps clockwise seen from above, -1 the other way
    float period = 6.0f;       // s, one throttle cycle
    float phase = 0.0f;        // 0..1, where in the cycle the car starts
    float throttle = 1.0f;     // 0..1 in the throttle part
    float brake = 0.8f;        // 0..1 in the brake part
  };

  FleetDriver() = default;
  FleetDriver(const FleetDriver&) = default;

  std::vector<Script> scripts;  // sized before the first step
  int step = 0;                 // physics steps driven

 protected:
  void FixedUpdate() override;
};

struct Fleet {
  std::vector<QuorvaneGames::VEXA_CarController*> cars;  // car 0 is the player vehicle
  FleetDriver* driver = nullptr;
  platform::Camera* camera = nullptr;  // the player camera's render camera
};

// Registers the Drive car, spawns the fleet with its driver, the scene
// manager (car 0 the player vehicle) and the player camera rig.
Fleet SpawnFleet(DemoContent& content, const FleetOptions& options);

}  // namespace demo_app
