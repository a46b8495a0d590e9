// Fuzz target for the key-value store's file: the input is written as a store
// file and opened. Opening gives a result and never crashes; a file that is
// moved aside as damaged keeps the input's bytes; an opened store reads its
// values (of every kind), takes a write and reads it back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_temp_folder.h"
#include "vexa/platform/storage/key_value_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::TempFolder folder;
  const std::filesystem::path file = folder.path() / "prefs.sqlite";
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    std::error_code ignored;
    std::filesystem::remove(entry.path(), ignored);
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  platform::KeyValueStore store;
  const bool opened = static_cast<bool>(store.Open(file));
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    if (name.find(".damaged-") == std::string::npos || name.ends_with("-wal") || name.ends_with("-shm")) continue;
    std::ifstream moved(entry.path(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(moved), std::istreambuf_iterator<char>()};
    if (bytes != std::string_view(reinterpret_cast<const char*>(data), size)) std::abort();
  }
  if (!opened) return 0;
  for (const char* key : {"int", "float", "string", "", "missing"}) {
    (void)store.GetInt(key, 1);
    (void)store.GetFloat(key, 2.0f);
    (void)store.GetString(key, "three");
    (void)store.HasKey(key);
  }
  if (store.SetInt("written", 42) && store.GetInt("written") != 42) std::abort();
  return 0;
}
