#pragma once
// The drag panels of the touch interface. VEXA_UI_Drag turns finger drags
// into the player camera's look-around and holds its orbit while the drag
// lasts; VEXA_UI_MobileDrag turns the showroom camera of a menu scene.

#include "vexa/core/vehicle/VEXA_UIComponent.h"
#include "vexa/platform/scene/ref.h"
#include "vexa/platform/ui/pointer_events.h"

namespace QuorvaneGames {

class VEXA_ShowroomCamera;

class VEXA_UI_Drag : public VEXA_UIComponent, public platform::IDragHandler, public platform::IEndDragHandler {
  PLATFORM_TYPE(VEXA_UI_Drag, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_Drag", 0)

 public:
  VEXA_UI_Drag() = default;
  VEXA_UI_Drag(const VEXA_UI_Drag&) = default;

  void OnDrag(platform::PointerEventData& eventData) override;
  void OnEndDrag(platform::PointerEventData& eventData) override;
};

class VEXA_UI_MobileDrag : public VEXA_UIComponent, public platform::IDragHandler {
  PLATFORM_TYPE(VEXA_UI_MobileDrag, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_MobileDrag", 0)

 public:
  VEXA_UI_MobileDrag() = default;
  VEXA_UI_MobileDrag(const VEXA_UI_MobileDrag&) = default;

  platform::Ref<VEXA_ShowroomCamera> showroomCamera;  // found in the scene at wake, inactive ones included

  void OnDrag(platform::PointerEventData& eventData) override;

 protected:
  void Awake() override;
};

}  // namespace QuorvaneGames
