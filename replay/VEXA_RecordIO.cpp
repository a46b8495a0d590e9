#include "replay/VEXA_RecordIO.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/app/application.h"
#include "platform/app/debug.h"

namespace QuorvaneGames {

std::vector<VEXA_Recorder::RecordedClip> VEXA_RecordIO::LoadAll() {
  namespace fs = std::filesystem;
  std::vector<VEXA_Recorder::RecordedClip> takes;
  const fs::path folder = platform::Application::persistentDataPath() / "Replays";
  std::error_code error;
  if (!fs::is_directory(folder, error)) return takes;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error) || it->path().extension() != ".json") continue;
    std::ifstream file(it->path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    VEXA_Recorder::RecordedClip take;
    if (file.bad() || !platform::FromJsonText(text, take)) continue;
    takes.push_back(std::move(take));
  }
  if (error) platform::Debug::LogWarning("VEXA_RecordIO: failed to load replays: " + error.message());
  return takes;
}

}  // namespace QuorvaneGames
