#include "ui/VEXA_UIManager.h"

namespace QuorvaneGames {

// The canvas has no pages until they are built.
bool VEXA_UIManager::IsMenuOpen() const { return false; }

}  // namespace QuorvaneGames
