#include "drivers/input/VEXA_RebindSaveLoad.h"

namespace QuorvaneGames {

// The rebinding store is built with the rebinding page; until then there is
// nothing to load or save.
void VEXA_RebindSaveLoad::Load() {}

void VEXA_RebindSaveLoad::Save() {}

}  // namespace QuorvaneGames
