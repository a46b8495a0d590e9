#include "vexa/demo/VEXA_DemoRegistryCars.h"

#include <array>

#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

namespace {

// The demo car's own top speed and the final drive that gives it (7000 RPM
// in the 0.85 top gear on 0.33 m wheels); the final drive scales inversely
// with the top speed.
constexpr float kRegistryStockTopSpeed = 240.0f;  // km/h
constexpr float kRegistryStockFinalDrive = 4.27f;

constexpr std::array<VEXA_DemoRegistryCar, 3> kRegistryCars = {{
    {"Sedan01", 1200.0f, 240.0f, 200.0f, {1.8f, 0.7f, 4.2f}, 0.5f, {0.85f, 0.12f, 0.10f}},
    {"CompactSUV01", 1650.0f, 190.0f, 260.0f, {1.9f, 0.95f, 4.4f}, 0.62f, {0.16f, 0.36f, 0.24f}},
    {"MidEngineCoupe01", 1050.0f, 290.0f, 320.0f, {1.85f, 0.55f, 4.3f}, 0.45f, {0.95f, 0.74f, 0.08f}},
}};

}  // namespace

std::span<const VEXA_DemoRegistryCar> VEXA_DemoRegistryCars() { return kRegistryCars; }

VEXA_DemoCarOptions VEXA_DemoRegistryCarOptions(const VEXA_DemoRegistryCar& car, VEXA_DemoCarOptions base) {
  base.mass = car.mass;
  base.bodySize = car.bodySize;
  base.bodyCenter = {0.0f, car.bodyCenterHeight, 0.0f};
  return base;
}

void VEXA_DemoRegistryCarTune(const VEXA_DemoRegistryCar& car, platform::GameObject& root) {
  if (auto* engine = root.GetComponentInChildren<VEXA_Engine>(true)) {
    engine->maximumTorqueAsNM = car.peakTorque;
    engine->maximumSpeed = engine->maximumSpeed_Old = car.topSpeed;
  }
  for (VEXA_Differential* differential : root.GetComponentsInChildren<VEXA_Differential>(true))
    differential->finalDriveRatio = kRegistryStockFinalDrive * kRegistryStockTopSpeed / car.topSpeed;
}

}  // namespace QuorvaneGames
