#pragma once
// VEXA_CrashCamera: the scene singleton that takes the player camera over
// for slow-motion shots of hard impacts (mode CRASH). The player camera reads
// who holds the view and the clock, and the field of view it takes.

#include "core/scene/VEXA_Singleton.h"

namespace QuorvaneGames {

class VEXA_CrashCamera : public VEXA_Singleton<VEXA_CrashCamera> {
  PLATFORM_TYPE(VEXA_CrashCamera, VEXA_Singleton<VEXA_CrashCamera>, "QuorvaneGames.VEXA_CrashCamera", 0)

 public:
  VEXA_CrashCamera() = default;
  VEXA_CrashCamera(const VEXA_CrashCamera&) = default;

  inline static bool IsActive = false;     // a shot is running
  inline static bool OwnsTimeNow = false;  // the time scale is this camera's until it gives it back

  float crashFOV = 21.0f;  // degrees, the player camera's FOV in CRASH

  // Both flags false (before a runtime's first scene and at its end).
  static void ResetStatics();
};

}  // namespace QuorvaneGames
