// headless_fleet: 100 demo cars rolling on flat ground without a window; the
// program steps them for 5 s of game time and prints what a frame and a
// vehicle step cost in wall time.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <vexa/core/vehicle/VEXA_CarController.h>
#include <vexa/demo/VEXA_DemoCar.h>
#include <vexa/platform/physics/rigidbody.h>
#include <vexa/platform/scene/game_object.h>
#include <vexa/platform/runtime/runtime.h>
#include <vexa/platform/runtime/time.h>
#include <vexa/platform/storage/resources.h>

int main() {
  using namespace platform;
  using QuorvaneGames::VEXA_DemoCar;

  constexpr int kCars = 100;
  constexpr int kColumns = 10;
  constexpr float kStep = 0.02f;

  Runtime runtime;
  // The resources installed with VEXA, unless VEXA_RESOURCES_DIR names others.
  const char* chosen = std::getenv("VEXA_RESOURCES_DIR");
  if (chosen == nullptr || *chosen == '\0') ResourceStore::Current()->SetRoot(HEADLESS_FLEET_RESOURCES);
  // One fixed step per frame: each frame is one vehicle step of every car.
  Time::SetFixedDeltaTime(kStep);
  Time::SetCaptureDeltaTime(kStep);

  GameObject* ground = GameObject::CreatePrimitive(PrimitiveType::Cube);
  ground->transform().SetLocalScale({1000.0f, 1.0f, 1000.0f});
  ground->transform().SetPosition({0.0f, -0.5f, 0.0f});

  VEXA_DemoCar::Register();
  int made = 0;
  for (int i = 0; i < kCars; ++i) {
    const Vector3 slot{(static_cast<float>(i % kColumns) - 4.5f) * 6.0f, 0.6f, static_cast<float>(i / kColumns) * 12.0f};
    QuorvaneGames::VEXA_CarController* car = VEXA_DemoCar::Spawn(VEXA_DemoCar::TemplateName, slot);
    if (car == nullptr) continue;
    car->Rigid()->SetVelocity({0.0f, 0.0f, 8.0f});
    ++made;
  }
  if (made != kCars) {
    std::fprintf(stderr, "headless_fleet: %d of %d cars could be made\n", made, kCars);
    return 1;
  }

  runtime.RunFrames(25);  // the cars settle on their wheels
  constexpr int kFrames = 250;
  const auto start = std::chrono::steady_clock::now();
  runtime.RunFrames(kFrames);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d cars, %d steps: %.3f ms per step, %.2f us per vehicle step\n", kCars, kFrames,
              seconds * 1000.0 / kFrames, seconds * 1e6 / (kFrames * kCars));
  return 0;
}
