#include "vexa/demo/VEXA_DemoCar.h"

#include "vexa/demo/VEXA_DemoCarCustomizer.h"
#include "vexa/demo/VEXA_DemoCarExhausts.h"
#include "vexa/demo/VEXA_DemoCarLamps.h"
#include "vexa/demo/VEXA_DemoCarDamage.h"
#include "vexa/demo/VEXA_DemoCarMechanics.h"
#include "vexa/demo/VEXA_DemoCarTilt.h"
#include "vexa/demo/VEXA_DemoCarLightEffects.h"
#include "vexa/demo/VEXA_DemoCarTires.h"
#include "vexa/demo/VEXA_DemoCarPresentation.h"

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Clutch.h"
#include "vexa/core/drivetrain/VEXA_Differential.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/modules/VEXA_AeroDynamics.h"
#include "vexa/core/modules/VEXA_Nos.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/modules/VEXA_TrailerAttacher.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/storage/resources.h"
#include "vexa/wheels/VEXA_WheelCollider.h"
#include "vexa/wheels/models/VEXA_WheelConversion.h"

namespace QuorvaneGames {

using platform::GameObject;
using platform::Vector3;

namespace {

template <class T>
T* Module(GameObject& parent, const char* name) {
  return GameObject::Create(name, &parent.transform())->AddComponent<T>();
}

// Road-car tire and suspension data, authored (version 1) against the wheel's own curves.
// The front tires keep a little less lateral grip than the rear ones, so the
// car settles into a mild understeer when it coasts into a tight corner; the
// rear tires a little less longitudinal grip, so full throttle in a corner
// can step the driven tail out.
void AuthorWheel(VEXA_WheelCollider& wheel, const VEXA_DemoCarOptions& options, bool front) {
  VEXA_WheelSettings settings = VEXA_WheelSettings::Default();
  settings.radius = options.wheelRadius;
  settings.mass = options.wheelMass;
  wheel.SetWheelSettings(settings);
  VEXA_WheelData data;
  data.springProgression = VEXA_SuspensionConstants::DefaultSpringProgression;
  data.damperReboundRatio = VEXA_SuspensionConstants::DefaultDamperReboundRatio;
  data.bumpStopZone = VEXA_SuspensionConstants::DefaultBumpStopZone;
  data.droopStopZone = VEXA_SuspensionConstants::DefaultDroopStopZone;
  data.sprungMassOverride = 0.0f;
  data.contactPatchWidth = VEXA_WheelContactConstants::DefaultContactPatchWidth;
  data.maxStepHeight = VEXA_WheelContactConstants::DefaultMaxStepHeight;
  data.tire = VEXA_TireAuthoring::RoadCar();
  if (front)
    data.tire.peakGripLateral *= 0.96f;
  else
    data.tire.peakGripLongitudinal *= 0.9f;
  data.tireSource = VEXA_WheelConversion::SourceOf(wheel.ReadLegacyTireData());
  wheel.SetWheelData(data);
  wheel.wheelbase = options.wheelbase;
  wheel.trackWidth = options.track;
}

}  // namespace

void VEXA_DemoCar::Build(GameObject& root, const VEXA_DemoCarOptions& options) {
  auto* body = root.AddComponent<platform::Rigidbody>();
  body->SetMass(options.mass);
  body->SetUseGravity(options.useGravity);
  auto* box = root.AddComponent<platform::BoxCollider>();
  box->SetSize(options.bodySize);
  box->SetCenter(options.bodyCenter);
  // Engine and cabin sit low: the centre of mass is well below the box's middle.
  const Vector3 centerOfMass{0.0f, options.wheelHeight + 0.1f, 0.0f};
  body->SetCenterOfMass(centerOfMass);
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

  // Wheels: front ones ahead of the centre (positive local z), left ones at negative x.
  const float x = options.track * 0.5f;
  const float z = options.wheelbase * 0.5f;
  const float y = options.wheelHeight;
  const Vector3 at[4] = {{-x, y, z}, {x, y, z}, {-x, y, -z}, {x, y, -z}};
  VEXA_WheelCollider* wheels[4];
  for (int i = 0; i < 4; ++i) {
    GameObject* wheelObject = GameObject::Create(WheelNames[i], &root.transform());
    wheelObject->transform().SetLocalPosition(at[i]);
    GameObject* model = GameObject::Create("Model", &wheelObject->transform());
    wheels[i] = options.makeWheel ? options.makeWheel(*wheelObject) : wheelObject->AddComponent<VEXA_WheelCollider>();
    wheels[i]->wheelModel = &model->transform();
    AuthorWheel(*wheels[i], options, i < 2);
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
  // Road-car brakes: front-biased, strong enough to reach the tires' grip.
  front->maxBrakeTorque = options.frontBrakeTorque;
  rear->maxBrakeTorque = options.rearBrakeTorque;
  axles->Axles = {front, rear};
  differential->connectedAxle = rear;
  // The final drive the engine derives from its top speed (240 km/h at 7000
  // RPM in the 0.85 top gear on the 0.33 m wheels), authored as it is used:
  // a car's wake has nothing to replace, so nothing to announce.
  differential->finalDriveRatio = 4.27f;

  Module<VEXA_Input>(root, "Inputs");

  // Assists at their defaults but for the yaw reference, which follows the
  // steering within a tenth of a second so a brisk turn-in is not taken for
  // oversteer, and the sideslip that counts as the start of a spin, 8°. The
  // body set-up at its defaults; the centre-of-mass marker sits where the
  // body's centre of mass was authored above.
  auto* stability = Module<VEXA_Stability>(root, "Stability");
  stability->yawRateTimeConstant = 0.1f;
  stability->sideslipMaxAngle = 8.0f;
  auto* aero = Module<VEXA_AeroDynamics>(root, "AeroDynamics");
  GameObject* marker = GameObject::Create("COM", &aero->transform());
  marker->transform().SetLocalPosition(centerOfMass);
  aero->com = &marker->transform();

  if (options.lamps) VEXA_DemoCarLamps::Build(root, options.bodyCenter, options.bodySize);
  VEXA_DemoCarLightEffects::Build(root);
  if (options.tires) VEXA_DemoCarTires::Build(root, options.wheelRadius);
  if (options.audio) Module<VEXA_Audio>(root, "Audio")->Reset();
  // Add-ons: the nitrous boost, and the trailer hitch's trigger just behind
  // the rear bumper at the root's height (where a hitched trailer's drawbar
  // is held).
  auto* addOns = Module<VEXA_OtherAddons>(root, "OtherAddons");
  Module<VEXA_Nos>(addOns->gameObject(), "Nos");
  auto* hitch = Module<VEXA_TrailerAttacher>(addOns->gameObject(), "TrailerAttacher");
  hitch->transform().SetLocalPosition({0.0f, 0.0f, options.bodyCenter.z - options.bodySize.z * 0.5f - 0.05f});
  hitch->Reset();
  VEXA_DemoCarExhausts::Build(root, addOns->gameObject(), options.bodyCenter, options.bodySize);
  if (options.mechanics) VEXA_DemoCarMechanics::Build(root, options);
  if (options.presentation) VEXA_DemoCarPresentation::Build(root, addOns->gameObject());
  if (options.customization)
    VEXA_DemoCarCustomizer::Build(root, options, options.saveName.empty() ? TemplateName : options.saveName);
}

void VEXA_DemoCar::Register(const std::string& name, VEXA_DemoCarOptions options,
                            std::function<void(GameObject& root)> extra) {
  if (options.saveName.empty()) options.saveName = name;
  platform::Runtime::Current().RegisterTemplate(name, [options, extra](GameObject& root) {
    Build(root, options);
    if (extra) extra(root);
    VEXA_DemoCarTilt::Dress(root, options);
    VEXA_DemoCarDamage::Dress(root);
  });
}

VEXA_CarController* VEXA_DemoCar::Spawn(const std::string& name, Vector3 position, platform::Quaternion rotation) {
  GameObject* source = platform::Resources::LoadTemplate(name);
  if (source == nullptr) return nullptr;
  return platform::Instantiate(*source, position, rotation)->GetComponent<VEXA_CarController>();
}

}  // namespace QuorvaneGames
