#pragma once
// VEXA_CustomizationLoadout: one vehicle's upgrade and cosmetic choices, kept
// by its customizer and stored as JSON under the vehicle's save key.

#include "platform/storage/json_record.h"

namespace QuorvaneGames {

struct VEXA_CustomizationLoadout {};

}  // namespace QuorvaneGames

PLATFORM_FIELDS(QuorvaneGames::VEXA_CustomizationLoadout)
