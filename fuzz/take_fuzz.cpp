// Fuzz target for the per-car recorder's take files: any text parsed as a take
// must not crash, throw or trap; a text that is not a take is refused, and a
// take that was read survives a write and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vexa/platform/storage/json_record.h"
#include "vexa/replay/VEXA_RecordIO.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  QuorvaneGames::VEXA_Recorder::RecordedClip first;
  if (!QuorvaneGames::VEXA_RecordIO::ParseTake(text, first)) return 0;
  const std::string written = platform::ToJsonText(first);
  QuorvaneGames::VEXA_Recorder::RecordedClip second;
  if (!QuorvaneGames::VEXA_RecordIO::ParseTake(written, second) || platform::ToJsonText(second) != written)
    std::abort();
  return 0;
}
