#pragma once
// VEXA_RecordIO: the per-car recorder's takes as compact JSON files (".json")
// in the folder "Replays" under the persistent data folder, one file per take
// named after the take; a name never leads out of the folder.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/replay/VEXA_Recorder.h"

namespace QuorvaneGames {

class VEXA_RecordIO {
 public:
  static constexpr const char* SubFolder = "Replays";

  // The folder, created when missing.
  static std::filesystem::path Dir();
  // Writes the take to Dir / MakeSafeFileName(recordName) + ".json",
  // replacing a file of that name; nothing for null; a failure is a warning.
  static void Save(const VEXA_Recorder::RecordedClip* clip);
  // Every take of the folder, possibly none; a file that does not parse is
  // skipped; a folder that cannot be read is logged and what was read returned.
  static std::vector<VEXA_Recorder::RecordedClip> LoadAll();
  // Parses one take file's text; false for anything that is not a take.
  static bool ParseTake(std::string_view text, VEXA_Recorder::RecordedClip& take);
  // A plain file name: "record" for an empty name, rejected characters as "_".
  static std::string MakeSafeFileName(std::string_view name);
};

}  // namespace QuorvaneGames
