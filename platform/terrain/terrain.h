#pragma once
// Terrains as data: TerrainData holds a square height grid over a box of the
// given size and the layer weights (alphamaps) painted on it; a Terrain
// component places a TerrainData in the world at its object's position
// (terrains are not rotated or scaled). The height collider comes with physics.

#include <string>
#include <vector>

#include "vexa/platform/math/vector2.h"
#include "vexa/platform/math/vector3.h"
#include "vexa/platform/scene/component.h"
#include "vexa/platform/storage/asset.h"

namespace platform {

// One painted surface layer.
class TerrainLayer : public Asset {
  PLATFORM_TYPE(TerrainLayer, Asset, "platform.TerrainLayer", 0)

 public:
  TerrainLayer() = default;
  TerrainLayer(const TerrainLayer&) = default;
  Vector2 tileSize{15.0f, 15.0f};  // m covered by one repeat of the layer's texture
};

class TerrainData : public Asset {
  PLATFORM_TYPE(TerrainData, Asset, "platform.TerrainData", 0)

 public:
  TerrainData();
  TerrainData(const TerrainData&) = default;

  // Heights: a resolution x resolution grid of values 0..1 scaled by size.y.
  int heightmapResolution() const { return heightmapResolution_; }
  // Clamped to 33..4097; the grid is reset to 0.
  void SetHeightmapResolution(int resolution);
  // World extent of the terrain, m: x and z the footprint, y the height of 1.
  Vector3 size() const { return size_; }
  void SetSize(const Vector3& size) { size_ = size; }
  // The grid value at (x, y), clamped to the grid; 0..1.
  float GetHeight01(int x, int y) const;
  // Metres at grid point (x, y).
  float GetHeight(int x, int y) const { return GetHeight01(x, y) * size_.y; }
  // Bilinear height in metres at normalised coordinates (0..1 across x and z).
  float GetInterpolatedHeight(float x01, float z01) const;
  // Writes a block of grid values (row-major, `width` per row) at (x, y);
  // values are clamped to 0..1, the block to the grid.
  void SetHeights(int x, int y, int width, int height, const std::vector<float>& values);

  // Layer weights: alphamapWidth x alphamapHeight cells of alphamapLayers weights.
  int alphamapWidth() const { return alphamapResolution_; }
  int alphamapHeight() const { return alphamapResolution_; }
  int alphamapResolution() const { return alphamapResolution_; }
  // Clamped to 16..2048; the weights are reset to all on layer 0.
  void SetAlphamapResolution(int resolution);
  int alphamapLayers() const { return static_cast<int>(terrainLayers_.size()); }
  // The weights of a block of cells, [y][x][layer] flattened row-major as
  // ((y * width) + x) * layers + layer; the block is clamped to the map.
  std::vector<float> GetAlphamaps(int x, int y, int width, int height) const;
  // The same into a caller's buffer (resized, so a reused buffer allocates
  // only when it grows); returns the cells' width and height through w and h.
  void GetAlphamaps(int x, int y, int width, int height, std::vector<float>& out, int& w, int& h) const;
  // Writes weights in the same layout; cells outside the map are skipped.
  void SetAlphamaps(int x, int y, int width, int height, const std::vector<float>& weights);
  // The layers (shared assets) in paint order; changing them keeps the
  // weights of the layers that stay and resizes the weight map.
  const std::vector<TerrainLayer*>& terrainLayers() const { return terrainLayers_; }
  void SetTerrainLayers(std::vector<TerrainLayer*> layers);

 private:
  void ResizeAlphamaps(int oldLayers);
  int heightmapResolution_ = 33;
  Vector3 size_{1000.0f, 600.0f, 1000.0f};
  std::vector<float> heights_;        // resolution^2, row-major (z rows, x columns)
  int alphamapResolution_ = 16;
  std::vector<float> alphamaps_;      // resolution^2 * layers
  std::vector<TerrainLayer*> terrainLayers_;
};

class Terrain : public Behaviour {
  PLATFORM_TYPE(Terrain, Behaviour, "platform.Terrain", 0)

 public:
  Terrain() = default;
  Terrain(const Terrain&) = default;

  TerrainData* terrainData = nullptr;  // shared asset

  // Every enabled terrain on an active object, in the order they were enabled.
  static const std::vector<Terrain*>& activeTerrains();
  // World position of the terrain's corner (its object's position).
  Vector3 GetPosition() const;
  // Height in metres above the terrain's position at a world point (x, z);
  // 0 without data.
  float SampleHeight(const Vector3& worldPosition) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace platform

PLATFORM_FIELDS_DERIVED(platform::TerrainLayer, platform::Asset, tileSize)
