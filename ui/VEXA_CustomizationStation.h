#pragma once
// Bringing a vehicle to its customization controls. VEXA_CustomizationStation
// is a drive-in trigger volume that opens the heads-up canvas's customization
// page for the player vehicle. VEXA_CustomizationDemo is the showroom: it
// parks a vehicle on a display spot, swaps the player camera for the
// showroom camera, shows its canvas and takes control away until closed.
// VEXA_CustomizationTrigger starts that showroom for any vehicle with a
// customizer that enters it, and re-arms once the vehicle is 30 m away.

#include "vexa/core/vehicle/VEXA_GenericComponent.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class Collider;
class GameObject;
class Transform;
}  // namespace platform

namespace QuorvaneGames {

class VEXA_Camera;
class VEXA_CarController;
class VEXA_ShowroomCamera;

class VEXA_CustomizationStation final : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_CustomizationStation, VEXA_GenericComponent, "QuorvaneGames.VEXA_CustomizationStation", 0)

 public:
  VEXA_CustomizationStation() = default;
  VEXA_CustomizationStation(const VEXA_CustomizationStation&) = default;

 protected:
  void OnTriggerEnter(platform::Collider& other) override;
};

class VEXA_CustomizationDemo final : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_CustomizationDemo, VEXA_GenericComponent, "QuorvaneGames.VEXA_CustomizationDemo", 0)

 public:
  VEXA_CustomizationDemo() = default;
  VEXA_CustomizationDemo(const VEXA_CustomizationDemo&) = default;

  platform::Ref<VEXA_CarController> vehicle;  // the vehicle in the showroom; not authored
  platform::Ref<VEXA_ShowroomCamera> showroomCamera;
  platform::Ref<VEXA_Camera> VEXOCamera;  // the player camera
  platform::Ref<platform::GameObject> modificationCanvas;
  platform::Ref<platform::Transform> location;  // the display spot; none leaves the vehicle where it is

  // The cached controller, else the first in the scene (cached); none without one.
  static VEXA_CustomizationDemo* Instance();
  void EnableCustomization(VEXA_CarController* target);
  // Bound to the showroom canvas's close control.
  void DisableCustomization();
};

class VEXA_CustomizationTrigger final : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_CustomizationTrigger, VEXA_GenericComponent, "QuorvaneGames.VEXA_CustomizationTrigger", 0)

 public:
  static constexpr float kRearmDistance = 30.0f;  // m

  VEXA_CustomizationTrigger() = default;
  VEXA_CustomizationTrigger(const VEXA_CustomizationTrigger&) = default;

  platform::Ref<platform::GameObject> trigger;  // the visible zone, hidden while its vehicle is near

 protected:
  void OnTriggerEnter(platform::Collider& other) override;
  void Update() override;

 private:
  platform::Ref<VEXA_CarController> vehicle_;  // the vehicle that last started the showroom here
};

}  // namespace QuorvaneGames
