#pragma once
// Replay: the scene's replay director, clips and their files, and the per-car
// input recorder with its takes.

#include "replay/VEXA_RecordIO.h"
#include "replay/VEXA_Recorder.h"
#include "replay/VEXA_ReplayBuffer.h"
#include "replay/VEXA_ReplayCameraDirector.h"
#include "replay/VEXA_ReplayCapture.h"
#include "replay/VEXA_ReplayClip.h"
#include "replay/VEXA_ReplayClipIO.h"
#include "replay/VEXA_ReplayDirector.h"
#include "replay/VEXA_ReplayFrames.h"
#include "replay/VEXA_ReplayPlayback.h"
#include "replay/VEXA_ReplayStartResult.h"
#include "replay/VEXA_ReplayWorldState.h"
