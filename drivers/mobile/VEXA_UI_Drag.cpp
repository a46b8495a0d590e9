/*
 * Forwards finger movement to a camera, which does the turning itself; without a camera the drag
 * is ignored.
 */
#include "vexa/drivers/mobile/VEXA_UI_Drag.h"

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_ShowroomCamera.h"
#include "vexa/platform/runtime/runtime.h"

namespace QuorvaneGames {

namespace {

// Looked up on each event instead of being cached, so drags follow a change of the active player
// camera.
VEXA_Camera* PlayerCamera() {
  VEXA_SceneManager* manager = VEXA_SceneManager::Existing();
  return manager != nullptr ? manager->activePlayerCamera.get() : nullptr;
}

}  // namespace

void VEXA_UI_Drag::OnDrag(platform::PointerEventData& eventData) {
  VEXA_Camera* camera = PlayerCamera();
  if (camera == nullptr) return;
  camera->OnDrag(eventData.delta);
  // Set again on every drag event and released in OnEndDrag.
  camera->orbitHolding = true;
}

void VEXA_UI_Drag::OnEndDrag(platform::PointerEventData&) {
  if (VEXA_Camera* camera = PlayerCamera()) camera->orbitHolding = false;
}

// This is the only search, so a showroom camera created later is not picked up here.
void VEXA_UI_MobileDrag::Awake() { showroomCamera = platform::FindObjectOfType<VEXA_ShowroomCamera>(true); }

void VEXA_UI_MobileDrag::OnDrag(platform::PointerEventData& eventData) {
  if (VEXA_ShowroomCamera* camera = showroomCamera.get()) camera->OnDrag(eventData.delta);
}

}  // namespace QuorvaneGames
