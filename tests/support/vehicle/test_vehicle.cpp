#include "tests/support/vehicle/test_vehicle.h"

#include "core/VEXA_AeroDynamics.h"
#include "core/VEXA_Axle.h"
#include "core/VEXA_Axles.h"
#include "core/VEXA_CarController.h"
#include "core/VEXA_Clutch.h"
#include "core/VEXA_Differential.h"
#include "core/VEXA_Engine.h"
#include "core/VEXA_Gearbox.h"
#include "core/VEXA_OtherAddons.h"
#include "core/VEXA_Stability.h"
#include "damage/VEXA_Damage.h"
#include "drivers/VEXA_Input.h"
#include "effects/VEXA_Audio.h"
#include "effects/VEXA_Lights.h"
#include "effects/VEXA_Particles.h"
#include "platform/physics/primitive_colliders.h"
#include "platform/physics/rigidbody.h"
#include "platform/runtime/runtime.h"
#include "platform/storage/resources.h"
#include "wheels/VEXA_WheelCollider.h"

namespace vehicle_test {

using namespace QuorvaneGames;
using platform::GameObject;

namespace {

template <class T>
T* Module(GameObject& parent, const char* name) {
  return GameObject::Create(name, &parent.transform())->AddComponent<T>();
}

void Build(GameObject& root, const TestVehicleOptions& options) {
  auto* body = root.AddComponent<platform::Rigidbody>();
  body->SetMass(options.mass);
  body->SetUseGravity(options.useGravity);
  root.AddComponent<platform::BoxCollider>()->SetSize(options.bodySize);
  root.AddComponent<VEXA_CarController>();

  auto* engine = Module<VEXA_Engine>(root, "Engine");
  auto* clutch = Module<VEXA_Clutch>(root, "Clutch");
  auto* gearbox = Module<VEXA_Gearbox>(root, "Gearbox");
  auto* differential = Module<VEXA_Differential>(root, "Differential");
  if (options.wireTorqueChain) {
    engine->outputEvent.AddPersistentListener<&VEXA_Clutch::ReceiveOutput>(clutch, "ReceiveOutput");
    clutch->outputEvent.AddPersistentListener<&VEXA_Gearbox::ReceiveOutput>(gearbox, "ReceiveOutput");
    gearbox->outputEvent.AddPersistentListener<&VEXA_Differential::ReceiveOutput>(differential, "ReceiveOutput");
  }

  // Wheels: front ones ahead of the centre (positive local z).
  const float x = options.bodySize.x * 0.5f - 0.1f;
  const float z = options.bodySize.z * 0.5f - 0.6f;
  const platform::Vector3 at[4] = {{-x, -0.3f, z}, {x, -0.3f, z}, {-x, -0.3f, -z}, {x, -0.3f, -z}};
  VEXA_WheelCollider* wheels[4];
  for (int i = 0; i < 4; ++i) {
    GameObject* wheel = GameObject::Create(kWheelNames[i], &root.transform());
    wheels[i] = options.makeWheel ? options.makeWheel(*wheel) : wheel->AddComponent<VEXA_WheelCollider>();
    wheels[i]->transform().SetLocalPosition(at[i]);
  }

  auto* axles = Module<VEXA_Axles>(root, "Axles");
  auto* front = Module<VEXA_Axle>(axles->gameObject(), "FrontAxle");
  auto* rear = Module<VEXA_Axle>(axles->gameObject(), "RearAxle");
  front->leftWheelCollider = wheels[0];
  front->rightWheelCollider = wheels[1];
  front->isSteer = true;
  front->isBrake = true;
  rear->leftWheelCollider = wheels[2];
  rear->rightWheelCollider = wheels[3];
  rear->isPower = true;
  rear->isBrake = true;
  rear->isHandbrake = true;
  axles->Axles = {front, rear};
  differential->connectedAxle = rear;

  Module<VEXA_Input>(root, "Inputs");
  Module<VEXA_Stability>(root, "Stability");
  Module<VEXA_AeroDynamics>(root, "AeroDynamics");
  if (options.damage) Module<VEXA_Damage>(root, "Damage");
  if (options.particles) Module<VEXA_Particles>(root, "Particles");
  if (options.audio) Module<VEXA_Audio>(root, "Audio");
  Module<VEXA_Lights>(root, "Lights");
  Module<VEXA_OtherAddons>(root, "OtherAddons");
}

}  // namespace

void RegisterTestVehicle(const std::string& name, TestVehicleOptions options,
                         std::function<void(GameObject& root)> extra) {
  platform::Runtime::Current().RegisterTemplate(name, [options, extra](GameObject& root) {
    Build(root, options);
    if (extra) extra(root);
  });
}

VEXA_CarController* SpawnTestVehicle(const std::string& name, platform::Vector3 position,
                                     platform::Quaternion rotation) {
  GameObject* source = platform::Resources::LoadTemplate(name);
  if (source == nullptr) return nullptr;
  return platform::Instantiate(*source, position, rotation)->GetComponent<VEXA_CarController>();
}

}  // namespace vehicle_test
