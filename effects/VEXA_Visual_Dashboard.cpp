#include "vexa/effects/VEXA_Visual_Dashboard.h"

#include <cmath>

#include <fmt/format.h>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/core/vehicle/VEXA_VehicleView.h"
#include "vexa/effects/VEXA_Lights.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"
#include "vexa/platform/ui/graphics.h"

namespace QuorvaneGames {

using platform::Quaternion;
using platform::Vector3;

namespace {

// The value as a whole number, rounded half away from zero ("{0:0}").
std::string WholeNumber(float value) {
  if (!std::isfinite(value)) return fmt::format("{}", value);
  const double rounded = std::round(static_cast<double>(value));
  return fmt::format("{:.0f}", rounded == 0.0 ? 0.0 : rounded);  // no "-0"
}

// The same four components, bit for bit (Quaternion's == allows a tolerance).
bool SameRotation(const Quaternion& a, const Quaternion& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

Vector3 Axis(int index) {
  switch (index) {
    case 0:
      return Vector3::right();
    case 1:
      return Vector3::up();
    default:
      return Vector3::forward();
  }
}

}  // namespace

void VEXA_Visual_Dashboard::RPMDial::Init() {
  if (platform::Transform* needle = dial.get()) dialOrgRotation = needle->localRotation();
}

void VEXA_Visual_Dashboard::RPMDial::Update(float value) {
  platform::Transform* needle = dial.get();
  if (needle == nullptr) return;
  const Vector3 axis = Axis(static_cast<int>(rotateAround));
  needle->SetLocalRotation(dialOrgRotation * Quaternion::AngleAxis(-(multiplier * value), axis));
  if (platform::Text* label = text.get()) label->text = WholeNumber(value);
}

void VEXA_Visual_Dashboard::InteriorLight::Init() {
  if (platform::Light* light = lightSource.get()) light->SetRenderMode(renderMode);
}

void VEXA_Visual_Dashboard::InteriorLight::Update(bool on) {
  platform::Light* light = lightSource.get();
  if (light == nullptr) return;
  if (!light->enabled()) light->SetEnabled(true);
  light->SetIntensity(on ? intensity : 0.0f);
}

void VEXA_Visual_Dashboard::Start() {
  VEXA_Component::Start();
  rPMDial.Init();
  speedDial.Init();
  for (InteriorLight& light : interiorLights) light.Init();
}

void VEXA_Visual_Dashboard::Update() {
  SmoothSteeringWheel();
  Lights();  // the interior light reaches past the car: never skipped
  // The wheel and needles are posed only for a frame that draws the vehicle.
  if (VEXA_VehicleView::Skips(CarController(), *this, 0, &CatchUpGauges)) return;
  ShowSteeringWheel();
  Dials();
}

void VEXA_Visual_Dashboard::CatchUpGauges(platform::Component& owner, int /*part*/) {
  auto& dashboard = static_cast<VEXA_Visual_Dashboard&>(owner);
  if (!dashboard.isActiveAndEnabled()) return;
  dashboard.ShowSteeringWheel();
  dashboard.Dials();
}

void VEXA_Visual_Dashboard::SteeringWheel() {
  SmoothSteeringWheel();
  ShowSteeringWheel();
}

void VEXA_Visual_Dashboard::SmoothSteeringWheel() {
  platform::Transform* wheel = steeringWheel.get();
  if (wheel == nullptr) return;
  if (orgSteeringWheelOwner.get() != wheel) {
    orgSteeringWheelRot = wheel->localRotation();
    orgSteeringWheelOwner = steeringWheel;
  }
  // The smoothing goes on from the model's own rotation, unless the model
  // still holds what it held when this component last looked (the frames
  // it was not drawn): then from the rotation smoothed meanwhile.
  SteeringState& state = *steering_;
  if (!state.valid || state.model.get() != wheel || !SameRotation(wheel->localRotation(), state.held))
    state.rotation = wheel->localRotation();
  state.model = steeringWheel;
  const VEXA_CarController* car = CarController();
  const float steer = car != nullptr ? car->steerAngle : 0.0f;
  Quaternion target = Quaternion::identity();
  const int axis = static_cast<int>(steeringWheelRotateAround);
  if (axis >= 0 && axis <= 2)
    target = orgSteeringWheelRot * Quaternion::AngleAxis(steer * steeringAngleMultiplier, -Axis(axis));
  // A very long frame lands on the target (the fraction is held to 1).
  const float t = platform::Mathf::Clamp01(platform::Time::deltaTime() * steeringAngleSmoother * 3.0f);
  state.rotation = Quaternion::Slerp(state.rotation, target, t);
  state.held = wheel->localRotation();
  state.valid = true;
}

void VEXA_Visual_Dashboard::ShowSteeringWheel() {
  SteeringState& state = *steering_;
  platform::Transform* wheel = steeringWheel.get();
  if (wheel == nullptr || !state.valid || state.model.get() != wheel) return;
  wheel->SetLocalRotation(state.rotation);
  state.held = state.rotation;
}

void VEXA_Visual_Dashboard::Dials() {
  const VEXA_CarController* car = CarController();
  if (car == nullptr) return;
  if (rPMDial.dial.get() != nullptr) rPMDial.Update(car->engineRPM);
  if (speedDial.dial.get() != nullptr) speedDial.Update(car->absoluteSpeed());
}

void VEXA_Visual_Dashboard::Lights() {
  VEXA_CarController* car = CarController();
  const VEXA_Lights* lamps = car != nullptr ? car->Lights().get() : nullptr;
  if (lamps == nullptr) return;
  for (InteriorLight& light : interiorLights) light.Update(lamps->lowBeamHeadlights);
}

void VEXA_Visual_Dashboard::OnValidate() {
  for (InteriorLight& light : interiorLights)
    if (light.intensity < 0.01f) light.intensity = 1.0f;
}

void VEXA_Visual_Dashboard::Reload() {}

}  // namespace QuorvaneGames
