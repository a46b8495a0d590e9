/*
 * Translates pointer events into positions inside the container and hands them to the layout
 * manager, which does the moving and the final placement. Initialize must run first, because every
 * handler does nothing until IsUsable holds.
 */
#include "vexa/drivers/mobile/VEXA_UI_DraggableControl.h"

#include "vexa/drivers/mobile/VEXA_UI_MobileLayoutManager.h"
#include "vexa/platform/render/camera.h"
#include "vexa/platform/ui/rect_transform.h"

namespace QuorvaneGames {

void VEXA_UI_DraggableControl::Initialize(VEXA_UI_MobileLayoutManager* layoutManager) {
  manager = layoutManager;
  rectTransformCached = GetComponent<platform::RectTransform>();
  // A null manager also clears the container, which leaves the control unusable.
  container = layoutManager != nullptr ? layoutManager->controlsContainer : nullptr;
}

bool VEXA_UI_DraggableControl::IsUsable() const {
  const VEXA_UI_MobileLayoutManager* m = manager.get();
  return m != nullptr && m->IsEditing && rectTransformCached.get() != nullptr && container.get() != nullptr;
}

// Dereferences the container unchecked, so callers test IsUsable first.
bool VEXA_UI_DraggableControl::ToContainer(const platform::PointerEventData& eventData,
                                           platform::Vector2& local) const {
  return platform::RectTransformUtility::ScreenPointToLocalPointInRectangle(
      *container, eventData.position, eventData.pressEventCamera.get(), local);
}

void VEXA_UI_DraggableControl::OnBeginDrag(platform::PointerEventData& eventData) {
  if (!IsUsable()) return;
  platform::Vector2 local;
  if (!ToContainer(eventData, local)) {
    // Without a start point the offset is zero, and the pivot then goes to the finger itself.
    grabOffset = platform::Vector2::zero();
    return;
  }
  const platform::Vector3 p = rectTransformCached->localPosition();
  // With the pivot at (100, 50) and the finger at (90, 45) the offset is (10, 5); a finger moved
  // to (120, 45) puts the pivot at (130, 50).
  grabOffset = platform::Vector2(p.x, p.y) - local;
}

void VEXA_UI_DraggableControl::OnDrag(platform::PointerEventData& eventData) {
  if (!IsUsable()) return;
  platform::Vector2 local;
  if (ToContainer(eventData, local)) manager->DragTo(rectTransformCached.get(), local + grabOffset);
}

void VEXA_UI_DraggableControl::OnEndDrag(platform::PointerEventData& /*eventData*/) {
  if (IsUsable()) manager->CommitDrag(rectTransformCached.get());
}

}  // namespace QuorvaneGames
