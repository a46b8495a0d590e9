// Fuzz target for the stored customization loadout: any text read as a
// loadout must not crash, throw or trap; a text that is refused leaves the
// loadout untouched, and a loadout that was read writes back to a text that
// reads to the same loadout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vexa/ui/VEXA_CustomizationLoadout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using QuorvaneGames::VEXA_CustomizationLoadout;
  using QuorvaneGames::VEXA_LoadoutRead;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  VEXA_CustomizationLoadout first;
  first.spoiler = 7;  // an authored value a refused text must leave alone
  const std::string authored = QuorvaneGames::WriteLoadoutText(first);
  const VEXA_LoadoutRead read = QuorvaneGames::ReadLoadoutText(text, first);
  if (read.outcome != VEXA_LoadoutRead::Outcome::Loadout) {
    if (QuorvaneGames::WriteLoadoutText(first) != authored) std::abort();
    return 0;
  }
  const std::string written = QuorvaneGames::WriteLoadoutText(first);
  VEXA_CustomizationLoadout second;
  if (QuorvaneGames::ReadLoadoutText(written, second).outcome != VEXA_LoadoutRead::Outcome::Loadout ||
      QuorvaneGames::WriteLoadoutText(second) != written)
    std::abort();
  return 0;
}
