#pragma once
// VEXA_PhotoMode: the scene singleton that freezes the game for photos. The
// crash camera reads whether it is active: no shot starts while it is, and a
// running shot ends when it comes on.

#include "core/scene/VEXA_Singleton.h"

namespace QuorvaneGames {

class VEXA_PhotoMode : public VEXA_Singleton<VEXA_PhotoMode> {
  PLATFORM_TYPE(VEXA_PhotoMode, VEXA_Singleton<VEXA_PhotoMode>, "QuorvaneGames.VEXA_PhotoMode", 0)

 public:
  VEXA_PhotoMode() = default;
  VEXA_PhotoMode(const VEXA_PhotoMode&) = default;

  inline static bool IsActive = false;  // photo mode is on

  // The flag false (before a runtime's first scene and at its end).
  static void ResetStatics();
};

}  // namespace QuorvaneGames
