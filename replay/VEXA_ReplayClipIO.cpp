#include "replay/VEXA_ReplayClipIO.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/app/application.h"
#include "platform/app/debug.h"

namespace QuorvaneGames {

std::vector<std::string> VEXA_ReplayClipIO::List() {
  namespace fs = std::filesystem;
  std::vector<std::string> paths;
  const fs::path folder = fs::path(platform::Application::persistentDataPath()) / "VEXA_Replays";
  std::error_code error;
  if (!fs::is_directory(folder, error)) return paths;
  struct Entry {
    fs::file_time_type written;
    std::string path;
  };
  std::vector<Entry> clips;
  fs::directory_iterator it(folder, error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error) || it->path().extension() != ".vexareplay") continue;
    clips.push_back({it->last_write_time(error), it->path().string()});
  }
  if (error) {
    platform::Debug::LogWarning("VEXA_ReplayClipIO: the saved clips could not be listed: " + error.message());
    return paths;
  }
  std::stable_sort(clips.begin(), clips.end(), [](const Entry& a, const Entry& b) { return a.written > b.written; });
  for (Entry& e : clips) paths.push_back(std::move(e.path));
  return paths;
}

}  // namespace QuorvaneGames
