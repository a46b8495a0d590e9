#pragma once
// VEXA_RecordIO: the per-car recorder's takes as JSON files (".json") in the
// folder "Replays" under the persistent data folder.

#include <vector>

#include "replay/VEXA_Recorder.h"

namespace QuorvaneGames {

class VEXA_RecordIO {
 public:
  // Every take of the folder, possibly none; a file that does not parse is
  // skipped; a folder that cannot be read is logged and what was read returned.
  static std::vector<VEXA_Recorder::RecordedClip> LoadAll();
};

}  // namespace QuorvaneGames
