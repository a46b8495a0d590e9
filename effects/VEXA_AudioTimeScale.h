#pragma once
// VEXA_AudioTimeScale: the time-scale audio follower the scene manager adds to
// its own object: it pauses all audio at a time scale of 0 and otherwise makes
// the mixer pitch follow the time scale, except while the crash camera owns
// the clock.

#include "core/vehicle/VEXA_GenericComponent.h"

namespace QuorvaneGames {

class VEXA_AudioTimeScale : public VEXA_GenericComponent {
  PLATFORM_TYPE(VEXA_AudioTimeScale, VEXA_GenericComponent, "QuorvaneGames.VEXA_AudioTimeScale", 0)

 public:
  VEXA_AudioTimeScale() = default;
  VEXA_AudioTimeScale(const VEXA_AudioTimeScale&) = default;
};

}  // namespace QuorvaneGames
