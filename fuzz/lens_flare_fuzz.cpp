// Fuzz target for lens flare assets read from the resources folder (see
// resource_asset_fuzz.h): each file is loaded as flare data and as a flare.
#include "fuzz/resource_asset_fuzz.h"
#include "vexa/platform/render/lens_flare.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::LoadEachAs<platform::LensFlareData>(data, size, [](platform::LensFlareData&) {});
  fuzzing::LoadEachAs<platform::Flare>(data, size, [](platform::Flare&) {});
  return 0;
}
