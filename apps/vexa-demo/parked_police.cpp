#include "apps/vexa-demo/parked_police.h"

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoPoliceCar.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"

namespace demo_app {

namespace {

// Left of the road, clear of the crates, the ramps, the wall run and the
// slide; facing the start, so the chase camera there sees its light bar
// across the view.
const platform::Vector3 kPoliceParked{-8.0f, 0.5f, 12.0f};

}  // namespace

void ParkPoliceCar() {
  QuorvaneGames::VEXA_DemoPoliceCar::Register();
  QuorvaneGames::VEXA_CarController* car =
      QuorvaneGames::VEXA_DemoPoliceCar::Spawn(kPoliceParked, platform::Quaternion::Euler(0.0f, 180.0f, 0.0f));
  if (car != nullptr)
    platform::Debug::Log("Demo: the police car '" + car->gameObject().name() + "' is parked at " +
                             platform::FormatVector(kPoliceParked) + " with its light bar on.",
                         car);
}

}  // namespace demo_app
