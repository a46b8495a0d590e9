#pragma once
// VEXA_UIManager: the controller of the player's heads-up canvas; it
// announces the canvas on the event bus and tells whether a menu is open.

#include "core/vehicle/VEXA_UIComponent.h"
#include "platform/scene/ref.h"

namespace platform {
class GameObject;
}

namespace QuorvaneGames {

class VEXA_UIManager : public VEXA_UIComponent {
  PLATFORM_TYPE(VEXA_UIManager, VEXA_UIComponent, "QuorvaneGames.VEXA_UIManager", 0)

 public:
  VEXA_UIManager() = default;
  VEXA_UIManager(const VEXA_UIManager&) = default;

  platform::Ref<platform::GameObject> customization;  // the vehicle customization page
  platform::Ref<platform::GameObject> settings;       // the settings page
  platform::Ref<platform::GameObject> rebindInputs;   // the input-rebinding page

  // Its settings, customization or input-rebinding page exists and is active.
  bool IsMenuOpen() const;
};

}  // namespace QuorvaneGames
