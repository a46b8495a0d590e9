// Fuzz target for PNG images read as textures: any bytes must not crash,
// throw or trap; an image that decodes has its stated size within the limits
// and four bytes per pixel, and loads as a texture of that size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "vexa/platform/render/image_file.h"
#include "vexa/platform/render/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const platform::DecodedImage image = platform::DecodePng(bytes);
  if (!image.ok()) {
    if (!image.rgba.empty()) std::abort();
    return 0;
  }
  if (image.width < 1 || image.height < 1 || image.width > platform::kMaxImageSide ||
      image.height > platform::kMaxImageSide ||
      image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4)
    std::abort();
  const auto texture = platform::Texture2D::FromPng(bytes, false, "fuzz input");
  if (texture == nullptr || texture->width() != image.width || texture->height() != image.height) std::abort();
  return 0;
}
