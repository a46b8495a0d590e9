#include "ui/VEXA_UIManager.h"

#include "platform/scene/game_object.h"

namespace QuorvaneGames {

bool VEXA_UIManager::IsMenuOpen() const {
  for (const platform::Ref<platform::GameObject>* page : {&settings, &customization, &rebindInputs})
    if (const platform::GameObject* object = page->get(); object != nullptr && object->activeInHierarchy()) return true;
  return false;
}

}  // namespace QuorvaneGames
