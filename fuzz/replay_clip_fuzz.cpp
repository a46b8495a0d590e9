// Fuzz target for replay clip files: any bytes parsed and validated as a clip
// must not crash, throw or read out of range; bytes that are not a clip are
// refused with a reason, and a clip that was read survives a write and a
// second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "replay/VEXA_ReplayClipIO.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using QuorvaneGames::VEXA_ReplayClip;
  using QuorvaneGames::VEXA_ReplayClipIO;
  const std::span<const std::uint8_t> bytes(data, size);
  std::unique_ptr<VEXA_ReplayClip> first;
  std::string error;
  if (!VEXA_ReplayClipIO::FromBytes(bytes, "fuzz.vexareplay", "fuzz.vexareplay", first, error)) {
    if (error.empty() || first != nullptr) std::abort();
    return 0;
  }
  std::string invalid;
  if (first == nullptr || !error.empty() || !VEXA_ReplayClipIO::Validate(first.get(), invalid)) std::abort();
  const std::vector<std::uint8_t> written = VEXA_ReplayClipIO::ToBytes(*first);
  std::unique_ptr<VEXA_ReplayClip> second;
  if (!VEXA_ReplayClipIO::FromBytes(written, "fuzz.vexareplay", "fuzz.vexareplay", second, error) ||
      VEXA_ReplayClipIO::ToBytes(*second) != written)
    std::abort();
  return 0;
}
