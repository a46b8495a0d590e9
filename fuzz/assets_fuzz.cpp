// Fuzz target for asset files read through the resource store: the input is
// up to eight files (split at NUL bytes) named "a0" .. "a7", each loaded as
// every asset type the toolkit reads by name, so references between them
// (chains, cycles, names of the wrong type) are reached too. Nothing may
// crash, throw or trap, and every loaded asset must write itself back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "vexa/core/assets/VEXA_ChangableWheels.h"
#include "vexa/core/assets/VEXA_CustomizationSetups.h"
#include "vexa/core/assets/VEXA_DemoContent.h"
#include "vexa/core/assets/VEXA_DemoScenes.h"
#include "vexa/core/assets/VEXA_DemoVehicleMenu.h"
#include "vexa/core/assets/VEXA_DemoVehicles.h"
#include "vexa/core/assets/VEXA_GroundMaterials.h"
#include "vexa/core/assets/VEXA_InputActions.h"
#include "vexa/core/assets/VEXA_PrototypeContent.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/demo/traffic/MVT_Assets.h"
#include "fuzz/resource_asset_fuzz.h"
#include "vexa/platform/storage/resources.h"
#include "vexa/replay/VEXA_Records.h"

namespace {

template <class T>
void LoadAndWrite(platform::ResourceStore& store, const std::string& name) {
  if (T* asset = store.Load<T>(name)) (void)platform::ToJsonText(*asset, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::ResourceFolder folder(8);
  folder.Write(data, size);

  platform::ResourceStore store;
  store.SetRoot(folder.root());
  platform::ResourceStore* previous = platform::ResourceStore::Current();
  platform::ResourceStore::SetCurrent(&store);
  using namespace QuorvaneGames;
  for (std::size_t i = 0; i < folder.files(); ++i) {
    const std::string name = fuzzing::ResourceFolder::Name(i);
    LoadAndWrite<VEXA_Settings>(store, name);
    LoadAndWrite<VEXA_GroundMaterials>(store, name);
    LoadAndWrite<VEXA_DemoVehicles>(store, name);
    LoadAndWrite<VEXA_DemoVehicleMenu>(store, name);
    LoadAndWrite<VEXA_DemoScenes>(store, name);
    LoadAndWrite<VEXA_DemoContent>(store, name);
    LoadAndWrite<VEXA_InputActions>(store, name);
    LoadAndWrite<VEXA_PrototypeContent>(store, name);
    LoadAndWrite<VEXA_CustomizationSetups>(store, name);
    LoadAndWrite<VEXA_ChangableWheels>(store, name);
    LoadAndWrite<VEXA_Records>(store, name);
    LoadAndWrite<MVT_Settings>(store, name);
    LoadAndWrite<MVT_AssetPaths>(store, name);
    LoadAndWrite<MVT_VehicleTypes>(store, name);
  }
  platform::ResourceStore::SetCurrent(previous);
  return 0;
}
