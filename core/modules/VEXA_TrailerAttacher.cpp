#include "vexa/core/modules/VEXA_TrailerAttacher.h"

#include "vexa/core/detail/cached.h"
#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"

namespace QuorvaneGames {

VEXA_TrailerController* VEXA_TrailerAttacher::Trailer() {
  return detail::Cached(_trailer, [this] { return GetComponentInParent<VEXA_TrailerController>(true); });
}

// Only the vehicle's attacher hitches: the trailer's own one has no vehicle
// above it. An attacher that tows a hitched trailer keeps it, so it never
// loses track of the trailer it tows when it brushes another one; a disabled
// attacher hitches nothing.
void VEXA_TrailerAttacher::OnTriggerEnter(platform::Collider& other) {
  if (!isActiveAndEnabled()) return;
  VEXA_TrailerAttacher* theirs = other.GetComponent<VEXA_TrailerAttacher>();
  VEXA_TrailerController* trailer = theirs != nullptr ? theirs->Trailer() : nullptr;
  if (trailer == nullptr) return;
  const VEXA_TrailerController* towing = attachedTrailer.get();
  if (towing != nullptr && towing != trailer && towing->attached) return;
  attachedTrailer = platform::Ref<VEXA_TrailerController>(trailer);
  if (VEXA_CarController* vehicle = CarController()) trailer->AttachTrailer(vehicle);
}

void VEXA_TrailerAttacher::OnDisable() {
  if (VEXA_TrailerController* trailer = attachedTrailer.get()) trailer->DetachTrailer();
  attachedTrailer = {};
  VEXA_Component::OnDisable();
}

void VEXA_TrailerAttacher::Reset() {
  gameObject().SetLayer(platform::LayerMask::NameToLayer("Ignore Raycast"));
  platform::BoxCollider* box = GetComponent<platform::BoxCollider>();
  if (box == nullptr) box = gameObject().AddComponent<platform::BoxCollider>();
  box->SetIsTrigger(true);
  const bool onTrailer = GetComponentInParent<VEXA_TrailerController>(true) != nullptr;
  box->SetSize(onTrailer ? platform::Vector3(0.2f, 0.75f, 0.1f) : platform::Vector3(1.0f, 0.5f, 0.1f));
  trigger = platform::Ref<platform::BoxCollider>(box);
}

}  // namespace QuorvaneGames
