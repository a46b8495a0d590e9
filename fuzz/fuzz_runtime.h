#pragma once
// A runtime for a fuzz target, its data folder (and so its key-value store)
// a fresh temporary folder kept across inputs, and the check that ends the
// run on a broken promise.
#include <cstdlib>
#include <memory>

#include "fuzz/fuzz_temp_folder.h"
#include "vexa/platform/runtime/runtime.h"

namespace fuzzing {

struct FuzzRuntime {
  FuzzRuntime() {
    platform::RuntimeOptions options;
    options.dataFolder = folder.path();
    options.freshDataFolder = false;
    runtime = std::make_unique<platform::Runtime>(options);
  }
  TempFolder folder;
  std::unique_ptr<platform::Runtime> runtime;
};

inline void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace fuzzing
