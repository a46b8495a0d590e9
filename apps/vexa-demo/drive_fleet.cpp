#include "apps/vexa-demo/drive_fleet.h"

#include <algorithm>
#include <cmath>

#include "apps/vexa-demo/drive_scene.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"

namespace demo_app {

namespace {

using platform::Vector3;

constexpr float kLookAhead = 0.45f;     // rad of the circle ahead the steering aims at
constexpr float kFullSteerAngle = 0.5f;  // rad off the aim at which the steering is at full lock
constexpr float kBrakeSpeed = 8.0f;     // km/h below which the brake part lets go (no reversing)
constexpr float kStartSpeedMin = 8.0f;   // m/s along the circle at spawn
constexpr float kStartSpeedMax = 15.0f;  // m/s

constexpr float kSlideSteer = 0.6f;      // steering added into the turn while the handbrake is pulled

// The cycle's parts, as shares of its period.
constexpr float kThrottleEnd = 0.5f;    // full throttle (the car shifts up)
constexpr float kHandbrakeEnd = 0.56f;  // handbrake pulled, some throttle, steered in: the rear slides
constexpr float kCoastEnd = 0.65f;      // lifted off
constexpr float kBrakeEnd = 0.8f;       // braking (the car shifts down); then a light throttle

// A small, fixed generator: the same seed draws the same fleet everywhere.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : state_(seed) {}
  // Uniform in [lo, hi).
  float Range(float lo, float hi) {
    state_ += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return lo + (hi - lo) * static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
  }

 private:
  std::uint64_t state_;
};

// The steering that turns the car toward a point a little ahead on its circle.
float SteerOnCircle(const FleetDriver::Script& s, const platform::Transform& car) {
  const Vector3 p = car.position();
  const float around = std::atan2(p.z - s.centre.z, p.x - s.centre.x) - s.turn * kLookAhead;
  const Vector3 aim(s.centre.x + s.radius * std::cos(around) - p.x, 0.0f, s.centre.z + s.radius * std::sin(around) - p.z);
  const Vector3 forward = car.forward();
  // Positive when the aim lies to the car's right (y up, z forward, x right).
  const float cross = forward.z * aim.x - forward.x * aim.z;
  const float dot = forward.x * aim.x + forward.z * aim.z;
  return platform::Mathf::Clamp(std::atan2(cross, dot) / kFullSteerAngle, -1.0f, 1.0f);
}

}  // namespace

void FleetDriver::FixedUpdate() {
  const float t = static_cast<float>(step++) * platform::Time::fixedDeltaTime();
  for (Script& s : scripts) {
    QuorvaneGames::VEXA_CarController* car = s.car.get();
    if (car == nullptr) continue;
    QuorvaneGames::VEXA_Inputs& in = *s.record;
    const float u = platform::Mathf::Repeat(t / s.period + s.phase, 1.0f);
    const bool moving = car->absoluteSpeed() > kBrakeSpeed;
    in.throttleInput = u < kThrottleEnd ? s.throttle : u < kHandbrakeEnd ? 0.4f : u < kCoastEnd ? 0.0f
                       : u < kBrakeEnd ? 0.0f : 0.35f;
    in.brakeInput = u >= kCoastEnd && u < kBrakeEnd && moving ? s.brake : 0.0f;
    const bool sliding = u >= kThrottleEnd && u < kHandbrakeEnd;
    in.handbrakeInput = sliding ? 1.0f : 0.0f;
    in.steerInput = platform::Mathf::Clamp(SteerOnCircle(s, car->transform()) + (sliding ? s.turn * kSlideSteer : 0.0f),
                                           -1.0f, 1.0f);
  }
}

Fleet SpawnFleet(DemoContent& content, const FleetOptions& options) {
  RegisterDriveCar(content);
  Fleet fleet;
  fleet.driver = platform::GameObject::Create("Fleet driver")->AddComponent<FleetDriver>();
  const int side = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<float>(options.cars)))));
  const float cell = options.spread / static_cast<float>(side);
  const float radius = std::min(options.radius, 0.4f * cell);
  Draw draw(0x5eed0000ull + options.seed);
  fleet.driver->scripts.reserve(static_cast<std::size_t>(options.cars));
  for (int i = 0; i < options.cars; ++i) {
    FleetDriver::Script s;
    s.centre = {(static_cast<float>(i % side) + 0.5f) * cell - 0.5f * options.spread, 0.0f,
                (static_cast<float>(i / side) + 0.5f) * cell - 0.5f * options.spread};
    s.radius = radius;
    s.turn = draw.Range(0.0f, 1.0f) < 0.5f ? 1.0f : -1.0f;
    s.period = draw.Range(8.0f, 12.0f);
    s.phase = draw.Range(0.0f, 1.0f);
    s.throttle = draw.Range(0.8f, 1.0f);
    s.brake = draw.Range(0.5f, 1.0f);
    // On the circle, heading along it in the car's direction.
    const float around = draw.Range(0.0f, 2.0f * platform::Mathf::PI);
    const float x = s.centre.x + radius * std::cos(around);
    const float z = s.centre.z + radius * std::sin(around);
    const float y = (options.groundHeight ? options.groundHeight(x, z) : 0.0f) + 0.5f;
    const Vector3 tangent(s.turn * std::sin(around), 0.0f, -s.turn * std::cos(around));
    QuorvaneGames::VEXA_CarController* car = QuorvaneGames::VEXA_DemoCar::Spawn(
        QuorvaneGames::VEXA_DemoCar::TemplateName, {x, y, z}, platform::Quaternion::LookRotation(tangent));
    car->Rigid()->SetVelocity(tangent * draw.Range(kStartSpeedMin, kStartSpeedMax));
    s.car = platform::Ref<QuorvaneGames::VEXA_CarController>(car);
    s.record = std::make_shared<QuorvaneGames::VEXA_Inputs>();
    car->Inputs()->OverrideInputs(s.record);
    fleet.cars.push_back(car);
    fleet.driver->scripts.push_back(std::move(s));
  }
  auto* manager =
      platform::GameObject::Create("VEXA_SceneManager")->AddComponent<QuorvaneGames::VEXA_SceneManager>();
  if (!fleet.cars.empty()) manager->RegisterPlayer(fleet.cars.front());
  AddPlayerCamera();
  fleet.camera = platform::Camera::main();
  if (fleet.camera != nullptr) fleet.camera->SetEnabled(options.camera);
  return fleet;
}

}  // namespace demo_app
