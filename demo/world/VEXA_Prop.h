#pragma once
// VEXA_Prop: a loose physics prop (cone, bin, sign). Every collider below it,
// inactive ones included, excludes the wheel layer, so wheels pass through
// while vehicle bodies still push it; when enabled it moves to the prop
// layer and its body goes to sleep; a hit of at least 100 N·s (by anything)
// removes it `destroyAfterCollision` seconds later, unless that is 0.

#include "vexa/core/vehicle/VEXA_GenericComponent.h"

namespace QuorvaneGames {

class VEXA_Prop : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_Prop, VEXA_GenericComponent, "QuorvaneGames.VEXA_Prop", 0)

 public:
  static constexpr float HardHitImpulse = 100.0f;  // N·s

  VEXA_Prop() = default;
  VEXA_Prop(const VEXA_Prop&) = default;

  float destroyAfterCollision = 3.0f;  // s from a hard hit to the removal; 0 keeps the prop

  // A hit of `impulse` N·s: schedules the removal when it is hard enough
  // (collisions call it).
  void Hit(float impulse);
  // Authoring set-up: the prop layer from the stored settings and the
  // wheel-layer exclusion on every collider below.
  void ResetAuthoring();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnCollisionEnter(const platform::Collision& collision) override;

 private:
  void ExcludeWheelLayer();
  void MoveToPropLayer(const VEXA_Settings* settings);
};

}  // namespace QuorvaneGames
