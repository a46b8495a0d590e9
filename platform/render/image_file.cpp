#include "platform/render/image_file.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>
#include <cstring>

#include <vector>

#include <fmt/format.h>

namespace platform {

namespace {
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}
}  // namespace

FileStatus WritePng(const std::filesystem::path& path, std::span<const std::uint8_t> rgba, int width, int height) {
  if (width < 1 || height < 1 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return FileStatus::Failure(FileError::Io, fmt::format("{}: {} bytes are no {}x{} RGBA image", path.string(),
                                                          rgba.size(), width, height));
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (std::size_t i = 0, o = 0; i < rgba.size(); i += 4, o += 3) {
    rgb[o] = rgba[i];
    rgb[o + 1] = rgba[i + 1];
    rgb[o + 2] = rgba[i + 2];
  }
  std::vector<std::uint8_t> png;
  if (stbi_write_png_to_func(&AppendBytes, &png, width, height, 3, rgb.data(), width * 3) == 0)
    return FileStatus::Failure(FileError::Io, fmt::format("{}: the PNG encoder failed", path.string()));
  if (path.has_parent_path()) {
    FileStatus made = Files::CreateDirectory(path.parent_path());
    if (!made) return made;
  }
  return Files::WriteAllBytes(path, png);
}

DecodedImage DecodePng(std::span<const std::uint8_t> bytes) {
  DecodedImage image;
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
    image.error = "not a PNG file";
    return image;
  }
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    image.error = "the file is too large";
    return image;
  }
  const int length = static_cast<int>(bytes.size());
  int w = 0;
  int h = 0;
  int channels = 0;
  // The header alone first, so a huge declared size is refused unread.
  if (stbi_info_from_memory(bytes.data(), length, &w, &h, &channels) == 0) {
    image.error = fmt::format("the PNG is damaged ({})", stbi_failure_reason());
    return image;
  }
  if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide) {
    image.error = fmt::format("a {}x{} image is outside 1..{} pixels a side", w, h, kMaxImageSide);
    return image;
  }
  unsigned char* pixels = stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4);
  if (pixels == nullptr) {
    image.error = fmt::format("the PNG is damaged ({})", stbi_failure_reason());
    return image;
  }
  const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
  image.rgba.assign(pixels, pixels + size);
  stbi_image_free(pixels);
  image.width = w;
  image.height = h;
  return image;
}

}  // namespace platform
