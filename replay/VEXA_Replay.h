#pragma once
// Replay: the scene's replay director, clips and their files, and the per-car
// input recorder with its takes.

#include "vexa/replay/VEXA_RecordIO.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayClip.h"
#include "vexa/replay/VEXA_ReplayClipIO.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayFrames.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "vexa/replay/VEXA_ReplayStartResult.h"
#include "vexa/replay/VEXA_ReplayWorldState.h"
