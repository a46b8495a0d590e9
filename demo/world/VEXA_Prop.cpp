/*
 * Sets the collision layers of a loose prop and schedules its removal after a strong hit. Awake
 * adds the wheel layer to the colliders' exclusion masks, OnEnable changes the object's own layer
 * and puts the body to sleep, and ResetAuthoring repeats both layer steps. OnCollisionEnter feeds
 * the size of the impulse to Hit.
 */
#include "vexa/demo/world/VEXA_Prop.h"

#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/platform/physics/collider.h"
#include "vexa/platform/physics/collision.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"

namespace QuorvaneGames {

void VEXA_Prop::ExcludeWheelLayer() {
  const VEXA_Settings* settings = VEXA_Settings::Instance();
  if (settings == nullptr) return;
  const int wheelLayer = platform::LayerMask::NameToLayer(settings->VEXAWheelColliderLayer);
  // A negative index means that no layer has this name, and it could not be used as a shift count.
  if (wheelLayer < 0) return;
  std::vector<platform::Collider*> colliders;  // once, at wake
  gameObject().GetComponentsInChildren(colliders, true);
  // OR keeps the exclusions a collider already has; wheel layer 3, for example, adds the bit 8.
  for (platform::Collider* c : colliders)
    c->SetExcludeLayers(platform::LayerMask(c->excludeLayers().value | (std::int32_t{1} << wheelLayer)));
}

void VEXA_Prop::MoveToPropLayer(const VEXA_Settings* settings) {
  if (settings == nullptr || !settings->setLayers || settings->VEXAPropLayer.empty()) return;
  const int layer = platform::LayerMask::NameToLayer(settings->VEXAPropLayer);
  if (layer >= 0) gameObject().SetLayer(layer);
}

void VEXA_Prop::Awake() { ExcludeWheelLayer(); }

void VEXA_Prop::OnEnable() {
  MoveToPropLayer(VEXASettings());
  if (platform::Rigidbody* body = GetComponent<platform::Rigidbody>()) body->Sleep();
}

void VEXA_Prop::ResetAuthoring() {
  MoveToPropLayer(VEXA_Settings::Instance());
  ExcludeWheelLayer();
}

void VEXA_Prop::Hit(float impulse) {
  // The limit is inclusive, so exactly 100 N·s counts as a hard hit.
  if (destroyAfterCollision > 0.0f && impulse >= HardHitImpulse)
    platform::Destroy(&gameObject(), destroyAfterCollision);
}

void VEXA_Prop::OnCollisionEnter(const platform::Collision& collision) { Hit(collision.impulse().magnitude()); }

}  // namespace QuorvaneGames
