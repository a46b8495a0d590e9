#pragma once
// Audio: clips as sample data, the mixer with its groups and exposed
// parameters, sources and the listener as data with their play state, the
// low-pass filter as data. The software mixer is not here.

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_low_pass_filter.h"
#include "platform/audio/audio_mixer.h"
#include "platform/audio/audio_source.h"
