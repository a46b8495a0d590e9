#pragma once
// Texture2D: an RGBA32 image the renderer samples, as data. Pixels are kept
// on the CPU, rows from the bottom up (pixel (0, 0) is the lower left corner,
// as texture coordinates (0, 0) are); Apply hands a changed image to the
// renderer, which copies it to the GPU when it next draws with it. How it is
// sampled (wrap and filter) belongs to the texture; a material samples each
// of its texture properties with that texture's settings.
//
// Made from pixels in code or loaded from a PNG file (resources/<name>.png).
// The caller owns the texture.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "vexa/platform/math/color.h"
#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector4.h"
#include "vexa/platform/scene/object.h"
#include "vexa/platform/scene/type_info.h"

namespace platform {

enum class TextureWrapMode {
  Repeat,  // coordinates outside 0..1 tile the image
  Clamp,   // coordinates outside 0..1 take the edge pixels
};

enum class FilterMode {
  Point,      // nearest pixel
  Bilinear,   // four pixels blended (and the nearest mip level)
  Trilinear,  // bilinear between the two nearest mip levels
};

class Texture2D : public Object {
  PLATFORM_TYPE(Texture2D, Object, "platform.Texture2D", 0)

 public:
  static constexpr int kMaxSide = 8192;  // pixels

  // A width x height image (each clamped to [1, kMaxSide]) of transparent
  // black; with mipChain the GPU copy gets every mip level.
  Texture2D(int width, int height, bool mipChain = false);
  Texture2D(const Texture2D&) = default;

  int width() const { return width_; }
  int height() const { return height_; }
  bool hasMipmaps() const { return mipChain_; }
  TextureWrapMode wrapMode() const { return wrapMode_; }
  void SetWrapMode(TextureWrapMode mode);
  FilterMode filterMode() const { return filterMode_; }
  void SetFilterMode(FilterMode mode);

  // Every pixel, rows bottom up. A span of another length is refused (logged).
  bool SetPixels32(std::span<const Color32> pixels);
  // One pixel; outside the image it is ignored (writes) or black (reads).
  void SetPixel(int x, int y, Color color);
  Color GetPixel(int x, int y) const;
  // The image as the GPU gets it (empty, with a logged error, once unreadable).
  std::span<const Color32> GetPixels32() const;
  // The raw bytes, four per pixel (RGBA), rows bottom up.
  std::span<const std::uint8_t> GetRawTextureData() const;

  // Hands the pixels to the renderer; with makeNoLongerReadable the CPU copy
  // stops being readable or writable (the renderer keeps drawing it).
  void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
  bool isReadable() const { return readable_; }

  // Bumped by Apply and by sampler changes, so the GPU copy can tell it is stale.
  std::uint64_t version() const { return version_; }
  // The pixels whatever the readable flag: for the renderer.
  std::span<const Color32> pixelData() const { return pixels_; }

  // Decodes a PNG held in memory; nullptr (logged error naming `what`) when it
  // is no PNG or is damaged. Repeat wrap, bilinear filter.
  static std::unique_ptr<Texture2D> FromPng(std::span<const std::uint8_t> png, bool mipChain, std::string_view what);
  static std::unique_ptr<Texture2D> LoadPng(const std::filesystem::path& path, bool mipChain = true);
  // resources/<name>.png below the resources root (a name with "." or ".."
  // parts, or a link that leads outside the root, is refused); nullptr
  // (logged) when missing.
  static std::unique_ptr<Texture2D> LoadResource(std::string_view name, bool mipChain = true);

 private:
  bool CheckReadable(const char* what) const;
  int width_;
  int height_;
  bool mipChain_;
  TextureWrapMode wrapMode_ = TextureWrapMode::Repeat;
  FilterMode filterMode_ = FilterMode::Bilinear;
  bool readable_ = true;
  std::uint64_t version_ = 1;
  std::vector<Color32> pixels_;
};

// Sprite: a rectangle of a texture drawn as a quad, in the world (a
// SpriteRenderer) or on the screen (the screen draw list). The texture is
// borrowed and must outlive the sprite.
struct Sprite {
  const Texture2D* texture = nullptr;
  float x = 0, y = 0, width = 0, height = 0;  // the region, pixels of the texture from its lower left corner
  Vector2 pivot{0.5f, 0.5f};                  // 0..1 of the region, the point the sprite is placed by
  float pixelsPerUnit = 100.0f;               // > 0: texture pixels per metre in the world
  // Left, bottom, right, top: texture pixels of the region's edges that a
  // sliced image keeps unstretched (none by default).
  Vector4 border;

  // The whole texture.
  static Sprite Create(const Texture2D* texture, float pixelsPerUnit = 100.0f);
  // The region as texture coordinates: (u0, v0, u1, v1).
  void UvRect(float (&uv)[4]) const;
};

}  // namespace platform
