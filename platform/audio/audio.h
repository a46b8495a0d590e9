#pragma once
// Audio: clips as sample data, the mixer with its groups and exposed
// parameters. Sources, filters, the listener and the software mixer come with
// the audio output.

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_mixer.h"
