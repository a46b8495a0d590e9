// Fuzz target for the compute program file read from the resources folder:
// the input is the file Shaders/VEXA_TireDeformation.compute, loaded as that
// program. Nothing may crash, throw or trap; a refused file gives no program,
// an accepted one has every kernel, each a whole source around the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_temp_folder.h"
#include "vexa/platform/render/compute_shader.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/storage/resources.h"

namespace {

struct Harness {
  Harness() {
    std::filesystem::create_directories(root.path() / "Shaders");
    platform::RuntimeOptions options;
    options.freshDataFolder = false;
    runtime = std::make_unique<platform::Runtime>(options);
    platform::ResourceStore::Current()->SetRoot(root.path());
  }
  fuzzing::TempFolder root;
  std::unique_ptr<platform::Runtime> runtime;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::ofstream(harness.root.path() / "Shaders" / "VEXA_TireDeformation.compute", std::ios::binary | std::ios::trunc)
      << text;
  const std::unique_ptr<platform::ComputeShader> program = platform::ComputeShader::Load("VEXA_TireDeformation");
  if (program == nullptr) return 0;
  if (text.empty() || text.find('\0') != std::string_view::npos) std::abort();
  for (const char* kernel : {"DeformVertices", "TriangleFrames", "VertexFrames", "RestoreVertices"})
    if (!program->HasKernel(kernel)) std::abort();
  return 0;
}
