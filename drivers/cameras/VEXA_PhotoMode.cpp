#include "drivers/cameras/VEXA_PhotoMode.h"

#include "platform/runtime/runtime.h"

namespace QuorvaneGames {

namespace {
const bool g_registered = [] {
  platform::StaticResets::Register(&VEXA_PhotoMode::ResetStatics);
  return true;
}();
}  // namespace

void VEXA_PhotoMode::ResetStatics() {
  (void)g_registered;
  IsActive = false;
}

}  // namespace QuorvaneGames
