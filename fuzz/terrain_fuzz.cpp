// Fuzz target for terrain assets read from the resources folder (see
// resource_asset_fuzz.h): the terrain layer, the terrain asset loaded by name.
#include "fuzz/resource_asset_fuzz.h"
#include "vexa/platform/terrain/terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::LoadEachAs<platform::TerrainLayer>(data, size, [](platform::TerrainLayer&) {});
  return 0;
}
