// Fuzz target for stored vehicle damage: any stored text must be read or
// refused without crashing, throwing or trapping; a record that reads is
// checked against a vehicle's undamaged meshes and layout the way loading
// does before it applies anything, and writes back to a text that reads to
// the same record (the written form is a fixed point).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DamageData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using QuorvaneGames::VEXA_Damage;
  using QuorvaneGames::VEXA_DamageData;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  VEXA_Damage::DamageData record;
  if (!VEXA_DamageData::ParseJson(text, record)) return 0;

  // A component holding one undamaged mesh of three vertices, as the seed
  // record of the corpus stores it, and no drawn meshes.
  static const std::unique_ptr<VEXA_Damage> damage = [] {
    auto made = std::make_unique<VEXA_Damage>();
    made->originalMeshData = VEXA_Damage::MeshDataArray::Make(1);
    made->originalMeshData[0].meshVerts = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.5f}};
    return made;
  }();
  (void)VEXA_DamageData::MatchesOriginalMeshes(*damage, record);
  (void)VEXA_DamageData::MatchesLayout(*damage, record, 4);
  (void)VEXA_DamageData::EstimateBytes(&record);

  const std::string written = VEXA_DamageData::ToJson(record);
  VEXA_Damage::DamageData reread;
  if (!VEXA_DamageData::ParseJson(written, reread) || VEXA_DamageData::ToJson(reread) != written) std::abort();
  return 0;
}
