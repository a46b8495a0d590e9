// hello_car: flat ground, VEXA's demo car and a camera in a scene; the car
// drives at full throttle for 4 s through its input stage while the program
// prints its speed once a second.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <vexa/core/vehicle/VEXA_CarController.h>
#include <vexa/demo/VEXA_DemoCar.h>
#include <vexa/drivers/input/VEXA_Input.h>
#include <vexa/drivers/input/VEXA_Inputs.h>
#include <vexa/platform/render/camera.h>
#include <vexa/platform/scene/game_object.h>
#include <vexa/platform/runtime/runtime.h>
#include <vexa/platform/runtime/time.h>
#include <vexa/platform/storage/resources.h>
#include <vexa/version.h>

int main() {
  using namespace platform;
  using QuorvaneGames::VEXA_DemoCar;

  // The host loop, headless: each Frame() advances 1/60 s of game time.
  Runtime runtime;
  // The resources installed with VEXA, unless VEXA_RESOURCES_DIR names others.
  const char* chosen = std::getenv("VEXA_RESOURCES_DIR");
  if (chosen == nullptr || *chosen == '\0') ResourceStore::Current()->SetRoot(HELLO_CAR_RESOURCES);
  Time::SetFixedDeltaTime(0.02f);

  // Flat ground: a 400 m square slab whose top is at y = 0.
  GameObject* ground = GameObject::CreatePrimitive(PrimitiveType::Cube);
  ground->transform().SetLocalScale({400.0f, 1.0f, 400.0f});
  ground->transform().SetPosition({0.0f, -0.5f, 0.0f});

  VEXA_DemoCar::Register();
  QuorvaneGames::VEXA_CarController* car = VEXA_DemoCar::Spawn(VEXA_DemoCar::TemplateName, {0.0f, 0.6f, 0.0f});
  if (car == nullptr) {
    std::fprintf(stderr, "hello_car: the demo car could not be made\n");
    return 1;
  }

  // A camera behind the car, looking along its way.
  GameObject* camera = GameObject::Create("Camera");
  camera->AddComponent<Camera>();
  camera->transform().SetPosition({0.0f, 2.5f, -7.0f});

  // Let the car settle on its wheels, then hold the throttle down through the
  // input stage, as a game's own controls would.
  runtime.RunFor(0.5);
  auto inputs = std::make_shared<QuorvaneGames::VEXA_Inputs>();
  inputs->throttleInput = 1.0f;
  car->Inputs()->OverrideInputs(inputs);

  std::printf("VEXA %s: full throttle\n", VEXA::Version());
  for (int second = 1; second <= 4; ++second) {
    runtime.RunFor(1.0);
    std::printf("%d s: %.1f km/h\n", second, static_cast<double>(car->speed));
  }
  return 0;
}
