#pragma once
// Shared by the interface's sources (not a public header).

#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames::ui_detail {

// Sets an object's own active flag; nothing for no object.
inline void SetActive(platform::GameObject* object, bool active) {
  if (object != nullptr && object->activeSelf() != active) object->SetActive(active);
}

}  // namespace QuorvaneGames::ui_detail
