#pragma once
// Audio: clips as sample data, the mixer with its groups and exposed
// parameters, sources and the listener as data with their play state.
// Filters and the software mixer are not here.

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
