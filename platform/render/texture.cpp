/*
 * Keeps an RGBA image on the CPU and covers pixel access, PNG loading and the texture coordinates
 * of sprite regions. Pixel writes change only the CPU copy; version_ moves in Apply and in the
 * sampler setters, so edited pixels need an Apply before the version shows them as new. LoadPng
 * and LoadResource read the bytes, hand them to FromPng for decoding and then name the result. A
 * failed load is logged and comes back as nullptr.
 */
#include "vexa/platform/render/texture.h"

#include <algorithm>

#include <fmt/format.h>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/image_file.h"
#include "vexa/platform/storage/files.h"
#include "vexa/platform/storage/resources.h"

namespace platform {

// The pixel count uses the clamped members, not the arguments, so width_ and height_ must stay
// declared before pixels_. A request for 0 x 10000 makes a 1 x 8192 image.
Texture2D::Texture2D(int width, int height, bool mipChain)
    : width_(std::clamp(width, 1, kMaxSide)),
      height_(std::clamp(height, 1, kMaxSide)),
      mipChain_(mipChain),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {}

bool Texture2D::CheckReadable(const char* what) const {
  if (readable_) return true;
  Debug::LogError(fmt::format("Not allowed to access {} on texture '{}' (it is not readable)", what, name()), this);
  return false;
}

void Texture2D::SetWrapMode(TextureWrapMode mode) {
  wrapMode_ = mode;
  ++version_;
}

void Texture2D::SetFilterMode(FilterMode mode) {
  filterMode_ = mode;
  ++version_;
}

bool Texture2D::SetPixels32(std::span<const Color32> pixels) {
  if (!CheckReadable("pixels")) return false;
  // The image never changes size here, and a mismatch returns before any pixel is written.
  if (pixels.size() != pixels_.size()) {
    Debug::LogError(fmt::format("Texture2D '{}': {} pixels given for a {}x{} image", name(), pixels.size(), width_,
                                height_),
                    this);
    return false;
  }
  std::copy(pixels.begin(), pixels.end(), pixels_.begin());
  return true;
}

void Texture2D::SetPixel(int x, int y, Color color) {
  // Readability is tested first, so an unreadable texture logs an error even for a point outside
  // the image, while a readable one ignores such a point silently. In a 4 pixel wide image, (1, 2)
  // is index 2 * 4 + 1 = 9.
  if (!CheckReadable("pixels") || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = color;
}

Color Texture2D::GetPixel(int x, int y) const {
  if (!CheckReadable("pixels") || x < 0 || y < 0 || x >= width_ || y >= height_) return Color(0, 0, 0, 0);
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

// The span is a view into pixels_, not a copy, so it must not outlive the texture.
std::span<const Color32> Texture2D::GetPixels32() const {
  if (!CheckReadable("pixels")) return {};
  return pixels_;
}

std::span<const std::uint8_t> Texture2D::GetRawTextureData() const {
  // The byte view below counts four bytes per pixel, which holds only while Color32 has no
  // padding.
  static_assert(sizeof(Color32) == 4);
  if (!CheckReadable("raw texture data")) return {};
  return {reinterpret_cast<const std::uint8_t*>(pixels_.data()), pixels_.size() * 4};
}

void Texture2D::Apply(bool /*updateMipmaps*/, bool makeNoLongerReadable) {
  // The GPU copy is made whole from the pixels, its mip levels with it.
  ++version_;
  // The pixels are kept in memory, because pixelData() still serves them to the renderer. Nothing
  // here makes the texture readable again.
  if (makeNoLongerReadable) readable_ = false;
}

std::unique_ptr<Texture2D> Texture2D::FromPng(std::span<const std::uint8_t> png, bool mipChain, std::string_view what) {
  DecodedImage image = DecodePng(png);
  if (!image.ok()) {
    Debug::LogError(fmt::format("Texture2D: {} was not loaded: {}", what, image.error));
    return nullptr;
  }
  auto texture = std::make_unique<Texture2D>(image.width, image.height, mipChain);
  // The file's rows run top down; the texture's bottom up.
  const auto w = static_cast<std::size_t>(image.width);
  for (int y = 0; y < image.height; ++y) {
    // With three rows, y = 0 reads file row 2 and y = 2 reads file row 0.
    const std::uint8_t* row = &image.rgba[static_cast<std::size_t>(image.height - 1 - y) * w * 4];
    Color32* out = &texture->pixels_[static_cast<std::size_t>(y) * w];
    for (std::size_t x = 0; x < w; ++x) out[x] = Color32(row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]);
  }
  return texture;
}

std::unique_ptr<Texture2D> Texture2D::LoadPng(const std::filesystem::path& path, bool mipChain) {
  FileResult<std::vector<std::uint8_t>> bytes = Files::ReadAllBytes(path);
  if (!bytes) {
    Debug::LogError(fmt::format("Texture2D: {} was not loaded: {}", path.string(), bytes.message()));
    return nullptr;
  }
  auto texture = FromPng(bytes.value, mipChain, path.string());
  // The name is the file name without folder or extension, whereas LoadResource keeps the whole
  // relative name, such as "ui/icon".
  if (texture != nullptr) texture->SetName(path.stem().string());
  return texture;
}

std::unique_ptr<Texture2D> Texture2D::LoadResource(std::string_view name, bool mipChain) {
  // Checked before the name becomes part of a path.
  if (!IsSafeResourceName(name)) {
    Debug::LogError(fmt::format("Texture2D: '{}' is no resource name (a relative path without '.' or '..' parts)", name));
    return nullptr;
  }
  const ResourceStore* store = ResourceStore::Current();
  if (store == nullptr) {
    Debug::LogError(fmt::format("Texture2D: no resource store to load '{}' from", name));
    return nullptr;
  }
  const std::string file = std::string(name) + ".png";
  FileResult<std::vector<std::uint8_t>> bytes = ReadResourceFile(store->root(), file);
  if (!bytes) {
    Debug::LogError(fmt::format("Texture2D: '{}' was not loaded: {}", name, bytes.message()));
    return nullptr;
  }
  auto texture = FromPng(bytes.value, mipChain, (store->root() / file).string());
  if (texture != nullptr) texture->SetName(std::string(name));
  return texture;
}

// A null texture leaves a 0 x 0 region, which the screen list draws as plain colour. A
// pixelsPerUnit that is not above 0 becomes 100, which keeps the field positive.
Sprite Sprite::Create(const Texture2D* texture, float pixelsPerUnit) {
  Sprite s;
  s.texture = texture;
  if (texture != nullptr) {
    s.width = static_cast<float>(texture->width());
    s.height = static_cast<float>(texture->height());
  }
  s.pixelsPerUnit = pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f;
  return s;
}

// In a 256 pixel wide texture, x = 32 and width = 64 give u0 = 0.125 and u1 = 0.375. Without a
// texture the divisor is 1, so the results are the plain pixel values.
void Sprite::UvRect(float (&uv)[4]) const {
  const float w = texture != nullptr ? static_cast<float>(texture->width()) : 1.0f;
  const float h = texture != nullptr ? static_cast<float>(texture->height()) : 1.0f;
  uv[0] = x / w;
  uv[1] = y / h;
  uv[2] = (x + width) / w;
  uv[3] = (y + height) / h;
}

}  // namespace platform
