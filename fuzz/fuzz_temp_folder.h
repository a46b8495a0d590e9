#pragma once
// A fresh folder under the system's temporary folder for a fuzz target's
// files, removed with everything in it at exit. Log echo goes off with it:
// the targets log on nearly every input.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "vexa/platform/app/debug.h"

namespace fuzzing {

class TempFolder {
 public:
  TempFolder() {
    platform::Debug::SetEcho(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "vexa-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace fuzzing
