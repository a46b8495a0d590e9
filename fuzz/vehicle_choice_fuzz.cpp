// Fuzz target for the stored vehicle choice of the vehicle selection scene:
// an arbitrary value under "SelectedVEXAVehicle" is read as the index the
// scene starts on, for lists of 0 to 4 vehicles. The read must not crash,
// must give an index inside a non-empty list (0 for an empty one) and must
// leave the stored value as it was.
//
// Input: one stored value (fuzz/stored_value_input.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_runtime.h"
#include "fuzz/stored_value_input.h"
#include "vexa/demo/VEXA_CarSelectionExample.h"

using QuorvaneGames::VEXA_CarSelectionExample;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzzing::FuzzRuntime harness;
  const char* key = VEXA_CarSelectionExample::kSelectedVehicleKey;
  const fuzzing::StoredValueInput input = fuzzing::StoredValueInput::Read(data, size);
  fuzzing::Check(input.Store(key));
  if (!input.Stored()) return 0;  // nothing stored to read

  for (int count = 0; count <= 4; ++count) {
    const int index = VEXA_CarSelectionExample::StoredVehicleIndex(count);
    fuzzing::Check(count == 0 ? index == 0 : index >= 0 && index < count);
    // A stored int inside the list is taken as it is.
    if (input.kind == 0 && input.asInt >= 0 && input.asInt < count) fuzzing::Check(index == input.asInt);
  }
  // Reading never rewrites what was stored.
  fuzzing::Check(input.Unchanged(key));
  return 0;
}
