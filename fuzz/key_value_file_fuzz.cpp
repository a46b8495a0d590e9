// Fuzz target for the key-value store's file: the input is written as a store
// file and opened. Opening gives a result and never crashes; an opened store
// reads its values (of every kind), takes a write and reads it back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_temp_folder.h"
#include "platform/storage/key_value_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::TempFolder folder;
  const std::filesystem::path file = folder.path() / "prefs.sqlite";
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code ignored;
    std::filesystem::remove(file.string() + suffix, ignored);
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  platform::KeyValueStore store;
  if (!store.Open(file)) return 0;
  for (const char* key : {"int", "float", "string", "", "missing"}) {
    (void)store.GetInt(key, 1);
    (void)store.GetFloat(key, 2.0f);
    (void)store.GetString(key, "three");
    (void)store.HasKey(key);
  }
  if (store.SetInt("written", 42) && store.GetInt("written") != 42) std::abort();
  return 0;
}
