// Fuzz target for physic material assets read from the resources folder (see
// resource_asset_fuzz.h): every loaded material combines its values with
// itself under its own combine modes.
#include "fuzz/resource_asset_fuzz.h"
#include "vexa/platform/physics/physic_material.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::LoadEachAs<platform::PhysicMaterial>(data, size, [](platform::PhysicMaterial& m) {
    using platform::PhysicMaterial;
    (void)PhysicMaterial::Combine(m.dynamicFriction(), m.frictionCombine(), m.staticFriction(), m.frictionCombine());
    (void)PhysicMaterial::Combine(m.bounciness(), m.bounceCombine(), m.bounciness(), m.bounceCombine());
  });
  return 0;
}
