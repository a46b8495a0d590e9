#include "drivers/cameras/VEXA_CrashCamera.h"

#include "platform/runtime/runtime.h"

namespace QuorvaneGames {

namespace {
const bool g_registered = [] {
  platform::StaticResets::Register(&VEXA_CrashCamera::ResetStatics);
  return true;
}();
}  // namespace

void VEXA_CrashCamera::ResetStatics() {
  IsActive = false;
  OwnsTimeNow = false;
}

}  // namespace QuorvaneGames
