#pragma once
// Image files: 8-bit RGBA pixels written as PNG and read from PNG. Rows run
// top to bottom.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "vexa/platform/storage/files.h"

namespace platform {

// Writes width x height RGBA pixels (4 bytes each, rows top to bottom) as an
// opaque RGB PNG, creating missing folders on the way; the file appears
// whole or not at all. Refuses (Io) a size below 1 or a pixel span of the
// wrong length.
FileStatus WritePng(const std::filesystem::path& path, std::span<const std::uint8_t> rgba, int width, int height);

struct DecodedImage {
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom
  int width = 0;
  int height = 0;
  std::string error;  // empty when decoded
  bool ok() const { return error.empty(); }
};

// The largest side a decoded image may have, pixels: bigger images are refused
// before their pixels are allocated.
inline constexpr int kMaxImageSide = 8192;

// Decodes a PNG held in memory into RGBA (grey, grey-alpha and RGB images get
// full alpha). A damaged file, another format or a side above kMaxImageSide
// gives an error naming the cause and no pixels; the header and the chunks'
// announced sizes are checked against the file before anything is decoded.
DecodedImage DecodePng(std::span<const std::uint8_t> bytes);

}  // namespace platform
