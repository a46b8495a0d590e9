#include "vexa/platform/render/image_file.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>
#include <cstring>

#include <string>
#include <vector>

#include <fmt/format.h>

namespace platform {

namespace {
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

std::uint32_t ReadBigEndian32(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// Why the chunks after the signature cannot be a whole PNG (empty when they
// can): each chunk must fit in the bytes that follow it, the first must be the
// header, image data must be there, and IEND must close them. The decoder
// sizes its buffers by what the chunks announce, so a chunk announcing more
// than the file holds is refused here, before anything is allocated for it.
std::string ChunkProblem(std::span<const std::uint8_t> bytes, std::size_t start) {
  std::size_t at = start;
  std::uint64_t imageData = 0;
  bool first = true;
  while (true) {
    if (bytes.size() - at < 12) return fmt::format("it ends inside a chunk header at byte {}", at);
    const std::uint32_t length = ReadBigEndian32(&bytes[at]);
    const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
    const std::size_t after = bytes.size() - at - 12;
    if (length > after)
      return fmt::format("its {} chunk announces {} bytes, the file holds {} after it", type, length, after);
    if (first && (type != "IHDR" || length != 13)) return "it does not start with an image header";
    first = false;
    if (type == "IDAT") imageData += length;
    at += 12 + length;
    if (type == "IEND") break;
  }
  if (imageData == 0) return "it holds no image data";
  return {};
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
  if (const std::string problem = ChunkProblem(bytes, sizeof kSignature); !problem.empty()) {
    image.error = "the PNG is damaged: " + problem;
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
