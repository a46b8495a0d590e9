#pragma once
// Audio: clips as sample data (from JSON, WAV, OGG Vorbis or a builder), the
// mixer assets with their groups and exposed parameters, sources and the
// listener, low- and high-pass filters, and the software mixer that plays
// them to a device, a WAV file or nowhere (AudioEngine).

#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_engine.h"
#include "vexa/platform/audio/audio_filters.h"
#include "vexa/platform/audio/audio_mixer.h"
#include "vexa/platform/audio/audio_source.h"
