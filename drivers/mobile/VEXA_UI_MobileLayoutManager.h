#pragma once
// VEXA_UI_MobileLayoutManager: the editor that lets the player rearrange the
// on-screen controls. Only its flag exists so far: the touch controls and
// the dashboards consult it, and nothing edits a layout yet.

#include "core/vehicle/VEXA_UIComponent.h"

namespace QuorvaneGames {

class VEXA_UI_MobileLayoutManager : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UI_MobileLayoutManager, VEXA_UIComponent, "QuorvaneGames.VEXA_UI_MobileLayoutManager", 0)

 public:
  VEXA_UI_MobileLayoutManager() = default;
  VEXA_UI_MobileLayoutManager(const VEXA_UI_MobileLayoutManager&) = default;

  inline static bool IsAnyEditing = false;  // some manager is editing the layout
};

}  // namespace QuorvaneGames
