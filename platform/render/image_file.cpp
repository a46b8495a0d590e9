#include "platform/render/image_file.h"

#include <stb_image_write.h>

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

}  // namespace platform
