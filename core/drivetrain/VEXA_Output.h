#pragma once
// VEXA_Output: the record one drivetrain stage hands to the next (engine to
// clutch, clutch to gearbox, gearbox to differential).

#include "vexa/platform/storage/json_record.h"

namespace QuorvaneGames {

struct VEXA_Output {
  float NM = 0.0f;   // N·m handed to the next stage
  float RPM = 0.0f;  // RPM of the output; no stage fills it, so it stays 0
};

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_Output, NM, RPM)
