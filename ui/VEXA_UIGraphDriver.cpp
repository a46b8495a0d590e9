/*
 * Samples the player vehicle on two clocks: FixedUpdate derives an acceleration from successive
 * body velocities, and Update reads the bound channels and pushes them into the graph. Both
 * compare the current player vehicle with the cached one, and whichever sees a change first calls
 * Adopt, so the g-force channels do not mix two vehicles. The curve calls stand apart from this
 * cycle and fill a series once per request.
 */
#include "vexa/ui/VEXA_UIGraphDriver.h"

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/ui/VEXA_UIGraph.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace QuorvaneGames {

namespace {

constexpr float kGraphDriverGravity = 9.81f;  // m/s² per g
// Over the steering curve's 200 km/h, 64 points lie about 3.17 km/h apart.
constexpr int kGraphDriverCurvePoints = 64;

// A module counts when it is there, enabled and on an active object.
template <class T>
T* GraphDriverActive(const platform::Ref<T>& module) {
  T* m = module.get();
  return m != nullptr && m->isActiveAndEnabled() ? m : nullptr;
}

}  // namespace

VEXA_CarController* VEXA_UIGraphDriver::PlayerVehicle() {
  VEXA_SceneManager* manager = VEXASceneManager();
  return manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
}

void VEXA_UIGraphDriver::Adopt(VEXA_CarController* vehicle) {
  *_cachedVehicle = platform::Ref<VEXA_CarController>(vehicle);
  *_cachedRigidbody = vehicle != nullptr ? vehicle->Rigid() : platform::Ref<platform::Rigidbody>();
  // The previous velocity starts from the body's current one. Starting from zero, a car adopted at
  // 30 m/s would read 30 / 0.02 = 1500 m/s², about 153 g, on its first step of 0.02 s.
  const platform::Rigidbody* body = _cachedRigidbody->get();
  *_previousVelocity = body != nullptr ? body->velocity() : platform::Vector3::zero();
  *_acceleration = platform::Vector3::zero();
}

void VEXA_UIGraphDriver::FixedUpdate() {
  VEXA_CarController* vehicle = PlayerVehicle();
  if (platform::Ref<VEXA_CarController>(vehicle) != *_cachedVehicle) {
    Adopt(vehicle);
    return;
  }
  const platform::Rigidbody* body = _cachedRigidbody->get();
  const float step = platform::Time::fixedDeltaTime();
  if (body != nullptr && step > 0.0f) {
    // A gain of 0.2 m/s over a 0.02 s step gives 10 m/s², about 1.02 g. Gravity is not added, so a
    // car at rest reads 0.
    const platform::Vector3 v = body->velocity();
    *_acceleration = (v - *_previousVelocity) / step;
    *_previousVelocity = v;
  } else {
    *_acceleration = platform::Vector3::zero();
  }
}

void VEXA_UIGraphDriver::Update() {
  VEXA_UIGraph* graph = targetGraph.get();
  if (graph == nullptr) return;
  VEXA_CarController* vehicle = PlayerVehicle();
  if (vehicle == nullptr) return;
  // A frame can come before the next physics step, so the change of vehicle is handled here too,
  // ahead of reading the channels.
  if (platform::Ref<VEXA_CarController>(vehicle) != *_cachedVehicle) Adopt(vehicle);
  for (const ChannelBinding& binding : bindings)
    graph->PushSample(binding.targetSeriesIndex, ReadChannel(*vehicle, binding.channel));
}

float VEXA_UIGraphDriver::ReadChannel(VEXA_CarController& vehicle, DataChannel channel) {
  switch (channel) {
    case DataChannel::EngineRPM: return vehicle.engineRPM;
    case DataChannel::Speed: return vehicle.speed;
    case DataChannel::ThrottleInput: return vehicle.throttleInput_V;
    case DataChannel::BrakeInput: return vehicle.brakeInput_V;
    case DataChannel::SteerInput: return vehicle.steerInput_V;
    case DataChannel::ProducedTorque: return vehicle.producedEngineTorque;
    case DataChannel::ForwardSlip: return AverageWheelValue(vehicle, true);
    case DataChannel::SidewaysSlip: return AverageWheelValue(vehicle, false);
    case DataChannel::GForce_Longitudinal: return ComputeGForce(vehicle, true);
    case DataChannel::GForce_Lateral: return ComputeGForce(vehicle, false);
  }
  return 0.0f;
}

float VEXA_UIGraphDriver::AverageWheelValue(VEXA_CarController& vehicle, bool forward) {
  float sum = 0.0f;
  int count = 0;
  for (const platform::Ref<VEXA_WheelCollider>& ref : vehicle.AllWheelColliders()) {
    const VEXA_WheelCollider* wheel = ref.get();
    // An empty wheel reference is left out of the count as well, so it does not pull the mean
    // towards 0.
    if (wheel == nullptr) continue;
    sum += forward ? wheel->ForwardSlip() : wheel->SidewaysSlip();
    ++count;
  }
  return count > 0 ? sum / static_cast<float>(count) : 0.0f;
}

float VEXA_UIGraphDriver::ComputeGForce(VEXA_CarController& vehicle, bool longitudinal) const {
  // Without the time scale test, the last acceleration would go on being plotted while no physics
  // step replaces it.
  if (!_cachedRigidbody->IsPresent() || platform::Time::timeScale() <= 0.0f) return 0.0f;
  const platform::Transform& t = vehicle.transform();
  const platform::Vector3 axis = longitudinal ? t.forward() : t.right();
  return platform::Vector3::Dot(*_acceleration, axis) / kGraphDriverGravity;
}

// The curve is sampled during the call, so later changes to it show only after another call. A
// binding to the same series would append live values behind the curve.
void VEXA_UIGraphDriver::ShowTorqueCurve(int seriesIndex) {
  VEXA_UIGraph* graph = targetGraph.get();
  VEXA_CarController* vehicle = PlayerVehicle();
  if (graph == nullptr || vehicle == nullptr) return;
  if (const VEXA_Engine* engine = GraphDriverActive(vehicle->Engine()))
    graph->SetStaticCurve(seriesIndex, &engine->NMCurve, engine->minEngineRPM, engine->maxEngineRPM,
                          kGraphDriverCurvePoints);
}

void VEXA_UIGraphDriver::ShowSteeringCurve(int seriesIndex) {
  VEXA_UIGraph* graph = targetGraph.get();
  VEXA_CarController* vehicle = PlayerVehicle();
  if (graph == nullptr || vehicle == nullptr) return;
  if (const VEXA_Input* inputs = GraphDriverActive(vehicle->Inputs()))
    graph->SetStaticCurve(seriesIndex, &inputs->steeringCurve, 0.0f, 200.0f, kGraphDriverCurvePoints);
}

}  // namespace QuorvaneGames
