#pragma once
// VEXA_SportyDamageUI: the heads-up damage panel of the player vehicle: a
// glow per damage zone coloured by its health, a flashing icon per flat
// tyre, the engine-heat gauge and the fire warning. Always on, or shown only
// when something happens (a hard enough collision, new damage, a new flat
// tyre, a new fire) and faded out a few seconds later, staying up while the
// vehicle is critical. It sits on the heads-up canvas object and hides while
// the canvas manager there has a menu open. All timing is unscaled time.

#include <vector>

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/math/color.h"
#include "vexa/platform/math/gradient.h"
#include "vexa/platform/scene/ref.h"

namespace platform {
class CanvasGroup;
class Collision;
class GameObject;
class Image;
class Slider;
}

namespace QuorvaneGames {

class VEXA_CarController;

class VEXA_SportyDamageUI : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_SportyDamageUI, VEXA_UIComponent, "QuorvaneGames.VEXA_SportyDamageUI", 0)

 public:
  enum class DisplayMode { AlwaysOn = 0, ShowOnCollision = 1 };

  static constexpr platform::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};
  static constexpr platform::Color kYellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
  static constexpr platform::Color kCyan{0.0f, 1.0f, 1.0f, 1.0f};

  VEXA_SportyDamageUI() = default;
  VEXA_SportyDamageUI(const VEXA_SportyDamageUI&) = default;

  platform::Ref<platform::CanvasGroup> canvasGroup;  // on a child object: fades, and is deactivated while hidden
  DisplayMode displayMode = DisplayMode::ShowOnCollision;
  float visibilityDuration = 5.0f;   // s up after a trigger
  float fadeSpeed = 3.0f;            // alpha per second, >= 0
  float minCollisionForce = 2.5f;    // m/s of relative impact speed that triggers
  bool holdWhileCritical = true;
  float criticalHeatThreshold = 0.5f;
  platform::Ref<platform::Image> frontZoneGlow, rearZoneGlow, leftZoneGlow, rightZoneGlow;
  std::vector<platform::Ref<platform::Image>> wheelFlatIcons;  // in the vehicle's wheel order
  platform::Ref<platform::Slider> tempSlider;
  platform::Ref<platform::Image> tempGaugeFill;
  platform::Ref<platform::GameObject> fireWarningBadge;
  platform::Ref<platform::Slider> fireIntensitySlider;
  platform::Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};  // intact zones; alpha 0 hides them
  platform::Gradient healthGradient = DefaultHealthGradient();  // left end destroyed, right end intact
  float visibilityTimer = 0.0f;
  float targetAlpha = 1.0f;
  float lastDamageRatio = 0.0f;
  std::vector<bool> lastFlatStates;
  bool lastOnFireState = false;

  // Bus handler of OnVEXACollision.
  void VEXA_Events_OnVEXACollision(VEXA_CarController* vehicle, const platform::Collision& collision);
  // The same with the collision's relative speed (m/s).
  void OnCollisionSpeed(VEXA_CarController* vehicle, float relativeSpeed);

  // Red at 0, yellow at 0.5, cyan at 1, opaque.
  static platform::Gradient DefaultHealthGradient();

  bool IsInCriticalState(VEXA_CarController* car) const;
  void UpdateZoneGlow(platform::Image* zoneGlow, float health01) const;

  void Update() override;

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  VEXA_CarController* PlayerVehicle();
};

}  // namespace QuorvaneGames
