/*
 * Stores a terrain's heights and layer weights in flat row-major arrays and answers height queries
 * against them. A world point passes through Terrain::SampleHeight, which makes it relative to the
 * terrain and its size, then through GetInterpolatedHeight, which blends four grid values from
 * GetHeight01. The array lengths must follow the resolutions and the layer count, so whatever
 * changes one of those reallocates its array. Enabled terrains share one process-wide list, kept
 * by OnEnable and OnDisable.
 */
#include "vexa/platform/terrain/terrain.h"

#include <algorithm>
#include <cmath>

#include "vexa/platform/scene/transform.h"

namespace platform {

namespace {
std::vector<Terrain*>& ActiveList() {
  static std::vector<Terrain*> list;
  return list;
}
}  // namespace

TerrainData::TerrainData() {
  heights_.assign(static_cast<std::size_t>(heightmapResolution_) * heightmapResolution_, 0.0f);
  ResizeAlphamaps(0);
}

void TerrainData::SetHeightmapResolution(int resolution) {
  heightmapResolution_ = std::clamp(resolution, 33, 4097);
  heights_.assign(static_cast<std::size_t>(heightmapResolution_) * heightmapResolution_, 0.0f);
}

// Clamping both indices lets callers step one past the far edge and get the edge value again.
float TerrainData::GetHeight01(int x, int y) const {
  x = std::clamp(x, 0, heightmapResolution_ - 1);
  y = std::clamp(y, 0, heightmapResolution_ - 1);
  return heights_[static_cast<std::size_t>(y) * heightmapResolution_ + x];
}

float TerrainData::GetInterpolatedHeight(float x01, float z01) const {
  // NaN would pass through std::clamp, and casting it to int below is undefined.
  if (!std::isfinite(x01) || !std::isfinite(z01)) return 0.0f;
  const float cells = static_cast<float>(heightmapResolution_ - 1);
  const float fx = std::clamp(x01, 0.0f, 1.0f) * cells;
  const float fz = std::clamp(z01, 0.0f, 1.0f) * cells;
  // With 33 points there are 32 cells: x01 = 0.51 gives fx = 16.32, so x0 = 16 and tx = 0.32. At
  // x01 = 1, x0 is 32 and its neighbour 33 clamps back to 32.
  const int x0 = static_cast<int>(fx);
  const int z0 = static_cast<int>(fz);
  const float tx = fx - static_cast<float>(x0);
  const float tz = fz - static_cast<float>(z0);
  const float h00 = GetHeight01(x0, z0), h10 = GetHeight01(x0 + 1, z0);
  const float h01 = GetHeight01(x0, z0 + 1), h11 = GetHeight01(x0 + 1, z0 + 1);
  const float a = h00 + (h10 - h00) * tx;
  const float b = h01 + (h11 - h01) * tx;
  return (a + (b - a) * tz) * size_.y;
}

void TerrainData::SetHeights(int x, int y, int width, int height, const std::vector<float>& values) {
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const int gx = x + col, gy = y + row;
      // The source index counts skipped cells too, so a block hanging over the edge stays aligned:
      // with x = -1, column 1 lands on grid column 0. If values runs short, the remaining cells
      // keep their heights.
      const std::size_t src = static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + col;
      if (gx < 0 || gy < 0 || gx >= heightmapResolution_ || gy >= heightmapResolution_ || src >= values.size())
        continue;
      const float v = values[src];
      heights_[static_cast<std::size_t>(gy) * heightmapResolution_ + gx] = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
    }
}

void TerrainData::SetAlphamapResolution(int resolution) {
  alphamapResolution_ = std::clamp(resolution, 16, 2048);
  // Passing 0 as the old layer count starts a fresh map, since weights laid out for the old
  // resolution can't be carried over.
  alphamaps_.clear();
  ResizeAlphamaps(0);
}

void TerrainData::ResizeAlphamaps(int oldLayers) {
  const int layers = alphamapLayers();
  const std::size_t cells = static_cast<std::size_t>(alphamapResolution_) * alphamapResolution_;
  std::vector<float> next(cells * static_cast<std::size_t>(layers), 0.0f);
  for (std::size_t c = 0; c < cells; ++c) {
    if (oldLayers == 0) {
      if (layers > 0) next[c * layers] = 1.0f;  // a fresh map is all on the first layer
      continue;
    }
    // Weights follow the layer's index, not its pointer: going from 2 layers to 3 keeps indices 0
    // and 1 and starts index 2 at 0.
    for (int l = 0; l < std::min(layers, oldLayers); ++l) next[c * layers + l] = alphamaps_[c * oldLayers + l];
  }
  alphamaps_ = std::move(next);
}

void TerrainData::SetTerrainLayers(std::vector<TerrainLayer*> layers) {
  // The old count is the stride of the existing weights, so it must be read before the list is
  // replaced.
  const int old = alphamapLayers();
  terrainLayers_ = std::move(layers);
  ResizeAlphamaps(old);
}

std::vector<float> TerrainData::GetAlphamaps(int x, int y, int width, int height) const {
  std::vector<float> out;
  int w = 0, h = 0;
  GetAlphamaps(x, y, width, height, out, w, h);
  return out;
}

void TerrainData::GetAlphamaps(int x, int y, int width, int height, std::vector<float>& out, int& w, int& h) const {
  const int layers = alphamapLayers();
  // The start may equal the resolution, which gives an empty block. At resolution 16, x = 14 with
  // width 5 gives w = 2, and rows in out are then packed 2 cells apart, not 5.
  x = std::clamp(x, 0, alphamapResolution_);
  y = std::clamp(y, 0, alphamapResolution_);
  w = std::clamp(width, 0, alphamapResolution_ - x);
  h = std::clamp(height, 0, alphamapResolution_ - y);
  out.resize(static_cast<std::size_t>(w) * h * layers);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      for (int l = 0; l < layers; ++l)
        out[(static_cast<std::size_t>(row) * w + col) * layers + l] =
            alphamaps_[(static_cast<std::size_t>(y + row) * alphamapResolution_ + (x + col)) * layers + l];
}

void TerrainData::SetAlphamaps(int x, int y, int width, int height, const std::vector<float>& weights) {
  const int layers = alphamapLayers();
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const int gx = x + col, gy = y + row;
      if (gx < 0 || gy < 0 || gx >= alphamapResolution_ || gy >= alphamapResolution_) continue;
      for (int l = 0; l < layers; ++l) {
        const std::size_t src = (static_cast<std::size_t>(row) * width + col) * layers + l;
        if (src < weights.size())
          alphamaps_[(static_cast<std::size_t>(gy) * alphamapResolution_ + gx) * layers + l] = weights[src];
      }
    }
}

// This is the live list, so enabling or disabling a terrain while iterating over it can invalidate
// the iteration.
const std::vector<Terrain*>& Terrain::activeTerrains() { return ActiveList(); }

Vector3 Terrain::GetPosition() const { return transform().position(); }

float Terrain::SampleHeight(const Vector3& world) const {
  if (terrainData == nullptr) return 0.0f;
  const Vector3 local = world - GetPosition();
  const Vector3 size = terrainData->size();
  // Guards the divisions below; points beyond the footprint take the height of the nearest edge.
  if (size.x <= 0.0f || size.z <= 0.0f) return 0.0f;
  return terrainData->GetInterpolatedHeight(local.x / size.x, local.z / size.z);
}

void Terrain::OnEnable() {
  auto& list = ActiveList();
  // The search keeps a terrain from being listed twice.
  if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Terrain::OnDisable() { std::erase(ActiveList(), this); }

}  // namespace platform
