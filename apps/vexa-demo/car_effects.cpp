/*
 * Adds the particle module to a car and stages two starts that show it off. EffectStartPose must
 * supply the pose before the car is spawned, and LaunchForEffects then gives that car its speed;
 * both leave other starts untouched.
 */
#include "apps/vexa-demo/car_effects.h"

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_Particles.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace demo_app {

using platform::Quaternion;
using platform::Vector3;

void AddCarParticles(platform::GameObject& root) {
  auto* particles = platform::GameObject::Create("Particles", &root.transform())->AddComponent<QuorvaneGames::VEXA_Particles>();
  particles->Reset();
  // Set after Reset, so that the value stands whatever default Reset leaves.
  particles->enableDamageSmoke = true;
}

void EffectStartPose(DriveStart start, Vector3& spawn, Quaternion& heading) {
  if (start == DriveStart::Slide) {
    spawn = Vector3(0.0f, 0.5f, 0.0f);
    heading = Quaternion::identity();
  } else if (start == DriveStart::Scrape) {
    // Beside the wall (its face toward -x at x = 24.5, from z = 14 to 26),
    // turned a little toward it.
    spawn = Vector3(22.6f, 0.5f, 4.0f);
    // Four degrees of yaw drift the car about 0.7 m toward the wall over the 10 m before it
    // begins, from x = 22.6 to about 23.3, so the side meets it at a shallow angle.
    heading = Quaternion::Euler(0.0f, 4.0f, 0.0f);
  }
}

void LaunchForEffects(DriveStart start, QuorvaneGames::VEXA_CarController* car) {
  if (car == nullptr || (start != DriveStart::Slide && start != DriveStart::Scrape)) return;
  platform::Rigidbody* body = car->Rigid().get();
  if (body == nullptr) return;
  // Velocity is set once, at about 47 km/h sideways or 58 km/h forward; after that the physics
  // slows the car.
  if (start == DriveStart::Slide) {
    // Thrown sideways on tires hot from a drift: they slide and smoke.
    body->SetVelocity(car->transform().right() * 13.0f);
    for (const auto& wheel : car->AllWheelColliders())
      if (wheel) wheel->totalWheelTemp = 110.0f;
    platform::Debug::Log("Demo: the car slides sideways on hot tires.");
  } else {
    body->SetVelocity(car->transform().forward() * 16.0f);
    platform::Debug::Log("Demo: the car runs along the wall, scraping it.");
  }
}

}  // namespace demo_app
