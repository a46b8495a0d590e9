#pragma once
// The shared body of the fuzz targets of asset files read from the resources
// folder. For the host's asset types the input is up to four asset files (split at NUL bytes)
// named "a0" .. "a3" in a temporary resources folder; each name is loaded as
// the target's type through a fresh store over that folder, so references
// between the files (chains, cycles, names of the wrong type) are reached too.
// Every loaded asset is handed to the target's check, then must write itself
// back as text that reads into a fresh asset and writes the same text again.
// Nothing may crash, throw or trap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_temp_folder.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/storage/json_record.h"
#include "vexa/platform/storage/resources.h"

namespace fuzzing {

// A temporary resources folder and a runtime for a target's whole process:
// each input is split at NUL bytes into up to `files` asset files.
class ResourceFolder {
 public:
  explicit ResourceFolder(std::size_t files) : files_(files) {
    platform::RuntimeOptions options;
    options.freshDataFolder = false;
    runtime_ = std::make_unique<platform::Runtime>(options);
  }

  const std::filesystem::path& root() const { return folder_.path(); }
  std::size_t files() const { return files_; }
  // Appended, not added: g++ 12 at -O3 reports a false overflow for the sum.
  static std::string Name(std::size_t i) {
    std::string name = "a";
    name += std::to_string(i);
    return name;
  }

  // Writes the input's files (the ones it does not fill are removed).
  void Write(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (std::size_t i = 0; i < files_; ++i) {
      const std::filesystem::path file = root() / (Name(i) + ".json");
      if (rest.empty() && i > 0) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        continue;
      }
      const std::size_t end = rest.find('\0');
      std::ofstream(file, std::ios::binary | std::ios::trunc) << rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
  }

 private:
  TempFolder folder_;  // before the runtime: its log echo goes off first
  std::size_t files_;
  std::unique_ptr<platform::Runtime> runtime_;
};

// One folder and runtime for the whole process, whatever types it loads.
inline ResourceFolder& SharedFolder() {
  static ResourceFolder folder(4);
  return folder;
}

// Loads every file of the input as a T and checks each asset loaded.
template <class T, class Check>
void LoadEachAs(const std::uint8_t* data, std::size_t size, Check&& check) {
  ResourceFolder& folder = SharedFolder();
  folder.Write(data, size);
  platform::ResourceStore store;
  store.SetRoot(folder.root());
  platform::ResourceStore* previous = platform::ResourceStore::Current();
  platform::ResourceStore::SetCurrent(&store);
  for (std::size_t i = 0; i < folder.files(); ++i) {
    T* asset = store.Load<T>(ResourceFolder::Name(i));
    if (asset == nullptr) continue;
    check(*asset);
    const std::string written = platform::ToJsonText(*asset, false);
    T again;
    if (!platform::FromJsonText(written, again)) std::abort();
    if (platform::ToJsonText(again, false) != written) std::abort();
  }
  platform::ResourceStore::SetCurrent(previous);
}

}  // namespace fuzzing
