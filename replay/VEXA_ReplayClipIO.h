#pragma once
// VEXA_ReplayClipIO: reading and writing replay clip files in the folder
// "VEXA_Replays" under the persistent data folder.

#include <string>
#include <vector>

namespace QuorvaneGames {

class VEXA_ReplayClipIO {
 public:
  // The full paths of the clip files, newest first by last write time; empty
  // when the folder is missing or cannot be listed (logged).
  static std::vector<std::string> List();
};

}  // namespace QuorvaneGames
