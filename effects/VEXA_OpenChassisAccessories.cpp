/*
 * Works out each rotor's turn for the frame from the elapsed time and a speed, and adds it to the
 * rotor's present local rotation, which is the only place where the angle is kept.
 */
#include "vexa/effects/VEXA_OpenChassisAccessories.h"

#include <algorithm>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/platform/math/quaternion.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/transform.h"

namespace QuorvaneGames {

namespace {

// Adds `degrees` about the object's own local Y axis; an absent object is skipped.
void Spin(const platform::Ref<platform::Transform>& rotor, float degrees) {
  platform::Transform* target = rotor.get();
  if (target == nullptr) return;
  target->SetLocalRotation(target->localRotation() * platform::Quaternion::AngleAxis(degrees, platform::Vector3::up()));
}

}  // namespace

void VEXA_OpenChassisAccessories::Update() { Turn(platform::Time::deltaTime()); }

void VEXA_OpenChassisAccessories::Turn(float deltaTime) {
  const VEXA_Engine* source = engine.get();
  if (source == nullptr || !source->isActiveAndEnabled() || !source->engineRunning) return;
  // RPM × 6 is degrees per second.
  Spin(fan, deltaTime * std::max(fanRPM, 0.0f) * 6.0f);
  // Negative speeds count as zero. At 600 RPM a frame of 0.01 s turns the crank by 36 degrees, and
  // a ratio of 1.5 makes that 54 for its pulley.
  const float crank = deltaTime * std::max(source->engineRPM, 0.0f) * 6.0f;
  Spin(crankPulley, crank);
  Spin(waterPumpPulley, crank * std::max(waterPumpRatio, 0.0f));
  Spin(alternatorPulley, crank * std::max(alternatorRatio, 0.0f));
}

}  // namespace QuorvaneGames
