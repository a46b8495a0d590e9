#pragma once
// Brake zones: trigger boxes that cap the speed of AI vehicles inside them.
// A zone tells the AI driver of a vehicle whose root lies inside its box that
// it is in the zone, at every physics step the vehicle touches the trigger,
// and clears the driver's zone when the vehicle leaves the trigger.
// VEXA_AIBrakeZonesContainer gathers the zones below it and keeps them out of
// ray queries.

#include <vector>

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class BoxCollider;
class Collider;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_AI;
class VEXA_CarController;

class VEXA_AIBrakeZone : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_AIBrakeZone, VEXA_GenericComponent, "QuorvaneGames.VEXA_AIBrakeZone", 0)

 public:
  VEXA_AIBrakeZone() = default;
  VEXA_AIBrakeZone(const VEXA_AIBrakeZone&) = default;

  platform::Ref<platform::BoxCollider> trigger;  // the box on the zone's object, taken at wake
  float targetSpeed = 50.0f;                     // km/h, 5..360

 protected:
  void Awake() override;
  void OnTriggerStay(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;

 private:
  // The AI driver of the vehicle `other` belongs to (its root into `root`), or nullptr.
  static VEXA_AI* DriverOf(platform::Collider& other, VEXA_CarController*& root);
};

class VEXA_AIBrakeZonesContainer : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_AIBrakeZonesContainer, VEXA_GenericComponent, "QuorvaneGames.VEXA_AIBrakeZonesContainer", 0)

 public:
  VEXA_AIBrakeZonesContainer() = default;
  VEXA_AIBrakeZonesContainer(const VEXA_AIBrakeZonesContainer&) = default;

  std::vector<platform::Ref<VEXA_AIBrakeZone>> brakeZones;

  // Refills brakeZones with every zone on this object and below it, inactive
  // ones included, in hierarchy order.
  void GetAllBrakeZones();

 protected:
  // Gathers the zones and moves each zone's object to the layer "Ignore Raycast".
  void Awake() override;
};

}  // namespace QuorvaneGames
