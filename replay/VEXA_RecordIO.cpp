/*
 * Turns takes into JSON files in one folder and reads them back. Save derives the file name from
 * the take's name and writes the text; LoadAll walks the folder and passes each file's text to
 * ParseTake, which decides whether it is a take. LoadAll builds the path itself instead of calling
 * Dir, so loading does not create the folder.
 */
#include "vexa/replay/VEXA_RecordIO.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/storage/files.h"

namespace QuorvaneGames {

std::filesystem::path VEXA_RecordIO::Dir() {
  const std::filesystem::path folder = platform::Application::persistentDataPath() / SubFolder;
  platform::Files::CreateDirectory(folder);
  return folder;
}

std::string VEXA_RecordIO::MakeSafeFileName(std::string_view name) { return platform::Files::SafeFileName(name, "record"); }

void VEXA_RecordIO::Save(const VEXA_Recorder::RecordedClip* clip) {
  if (clip == nullptr) return;
  const std::filesystem::path path = platform::Files::PathInFolder(Dir(), MakeSafeFileName(clip->recordName) + ".json");
  const platform::FileStatus status = platform::Files::WriteAllText(path, platform::ToJsonText(*clip));
  if (!status.ok())
    platform::Debug::LogWarning("VEXA_RecordIO: failed to save replay '" + clip->recordName + "': " + status.message);
}

// A take is a JSON object; anything else (an array, a number, broken text)
// is not one, even where the reader would keep the defaults.
bool VEXA_RecordIO::ParseTake(std::string_view text, VEXA_Recorder::RecordedClip& take) {
  // With exceptions turned off, broken text comes back as a discarded value. This first parse only
  // settles the shape; FromJsonText then reads the same text again to fill the take.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return false;
  return static_cast<bool>(platform::FromJsonText(text, take));
}

std::vector<VEXA_Recorder::RecordedClip> VEXA_RecordIO::LoadAll() {
  namespace fs = std::filesystem;
  std::vector<VEXA_Recorder::RecordedClip> takes;
  const fs::path folder = platform::Application::persistentDataPath() / SubFolder;
  std::error_code error;
  // A missing folder returns an empty list without a warning.
  if (!fs::is_directory(folder, error)) return takes;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    // The extension test is case-sensitive, so "a.JSON" is passed over. An error set by the status
    // query is overwritten by the increment that continue leads to, so it skips this entry only.
    if (!it->is_regular_file(error) || it->path().extension() != ".json") continue;
    std::ifstream file(it->path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    VEXA_Recorder::RecordedClip take;
    // A file that cannot be opened gives empty text, which ParseTake refuses.
    if (file.bad() || !ParseTake(text, take)) continue;
    takes.push_back(std::move(take));
  }
  if (error) platform::Debug::LogWarning("VEXA_RecordIO: failed to load replays: " + error.message());
  return takes;
}

}  // namespace QuorvaneGames
