#pragma once
// Image files: 8-bit RGBA pixels written as PNG. Rows run top to bottom.

#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/storage/files.h"

namespace platform {

// Writes width x height RGBA pixels (4 bytes each, rows top to bottom) as an
// opaque RGB PNG, creating missing folders on the way; the file appears
// whole or not at all. Refuses (Io) a size below 1 or a pixel span of the
// wrong length.
FileStatus WritePng(const std::filesystem::path& path, std::span<const std::uint8_t> rgba, int width, int height);

}  // namespace platform
