#pragma once
// A stand-in vehicle for the street-prop tests: a body without gravity or
// drag carrying the vehicle root (on its own object, or on a child of the
// root when asked), moving at a set velocity, on the vehicle layer; and a
// wheel probe carried over a point.

#include <string>
#include <string_view>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/physics/physics.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/physics/wheel_collider.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/scene/transform.h"

namespace prop_test {

constexpr float kPropStep = 0.02f;

struct PropCar {
  platform::GameObject* root = nullptr;
  platform::Rigidbody* body = nullptr;
  platform::BoxCollider* collider = nullptr;
};

inline int PropNamedLayer(const char* which) {
  const QuorvaneGames::VEXA_Settings* settings = QuorvaneGames::VEXA_Settings::Instance();
  if (settings == nullptr) return -1;
  const std::string& name = std::string_view(which) == "vehicle" ? settings->VEXALayer
                            : std::string_view(which) == "wheel" ? settings->VEXAWheelColliderLayer
                                                                 : settings->VEXAPropLayer;
  return platform::LayerMask::NameToLayer(name);
}

// A 1.8 x 1 x 1 m body at `at` moving at `velocity`.
inline PropCar MakePropCar(platform::Vector3 at, platform::Vector3 velocity, bool bodyOnChild,
                           platform::Vector3 size = {1.8f, 1.0f, 1.0f}) {
  PropCar car;
  car.root = platform::GameObject::Create("Car");
  car.root->transform().SetPosition(at);
  car.root->AddComponent<QuorvaneGames::VEXA_CarController>();
  platform::GameObject* holder = car.root;
  if (bodyOnChild) holder = platform::GameObject::Create("Body", &car.root->transform());
  const int layer = PropNamedLayer("vehicle");
  if (layer >= 0) {
    car.root->SetLayer(layer);
    holder->SetLayer(layer);
  }
  car.collider = holder->AddComponent<platform::BoxCollider>();
  car.collider->SetSize(size);
  car.body = holder->AddComponent<platform::Rigidbody>();
  car.body->SetMass(1200.0f);
  car.body->SetUseGravity(false);
  car.body->SetVelocity(velocity);
  return car;
}

// Steps until `body` moves (a velocity change lands in a step), at most 3.
inline void StepToLaunch(platform::Runtime& rt, const platform::Rigidbody& body) {
  for (int i = 0; i < 3 && body.velocity().sqrMagnitude() == 0.0f; ++i) rt.RunFrames(1);
}

// The velocity a body was launched with in the step just run: its velocity
// less that step's gravity.
inline platform::Vector3 LaunchVelocity(const platform::Rigidbody& body) {
  return body.velocity() - (body.useGravity() ? platform::Physics::gravity() * kPropStep : platform::Vector3::zero());
}

// A kinematic carrier at `at` with a wheel on the wheel layer whose ray
// reaches 0.5 m down.
inline platform::WheelCollider* WheelOver(platform::Vector3 at) {
  platform::GameObject* carrier = platform::GameObject::Create("Wheel carrier");
  carrier->transform().SetPosition(at);
  carrier->AddComponent<platform::Rigidbody>()->SetIsKinematic(true);
  platform::GameObject* wheelObject = platform::GameObject::Create("Wheel", &carrier->transform());
  const int layer = PropNamedLayer("wheel");
  if (layer >= 0) wheelObject->SetLayer(layer);
  auto* wheel = wheelObject->AddComponent<platform::WheelCollider>();
  wheel->SetRadius(0.3f);
  wheel->SetSuspensionDistance(0.2f);
  return wheel;
}

}  // namespace prop_test
