// Terrain data: the height grid, layer weights and the active-terrain list.
#include <gtest/gtest.h>

#include "vexa/platform/terrain/terrain.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;
using TerrainTest = platform_test::RuntimeTest;

// Writes blocks of terrain data and reads them back, directly and through a scene component.
// Heights go in as fractions of the vertical size and come out in world units; layer weights
// travel as rows of cells, with the layers of one cell side by side. The data object lives on the
// test's stack and the component just points to it.
TEST_F(TerrainTest, HeightsInterpolateAndSampleFromTheTerrainCorner) {
  TerrainData data;
  data.SetHeightmapResolution(33);
  data.SetSize({320.0f, 100.0f, 320.0f});
  std::vector<float> ramp(33 * 33);
  // The ramp climbs along x alone, from 0 at column 0 to 1 at column 32.
  for (int z = 0; z < 33; ++z)
    for (int x = 0; x < 33; ++x) ramp[static_cast<std::size_t>(z) * 33 + x] = static_cast<float>(x) / 32.0f;
  data.SetHeights(0, 0, 33, 33, ramp);
  EXPECT_FLOAT_EQ(data.GetHeight(32, 5), 100.0f);
  EXPECT_FLOAT_EQ(data.GetInterpolatedHeight(0.5f, 0.3f), 50.0f);
  EXPECT_FLOAT_EQ(data.GetInterpolatedHeight(2.0f, -1.0f), 100.0f);  // clamped to the edge

  GameObject* g = GameObject::Create("Terrain");
  g->transform().SetPosition({-160.0f, 5.0f, 0.0f});
  auto* terrain = g->AddComponent<Terrain>();
  terrain->terrainData = &data;
  // World x 0 lies 160 from the corner at -160, half of 320, hence 50; the object's own height of
  // 5 is not added.
  EXPECT_FLOAT_EQ(terrain->SampleHeight({0.0f, 0.0f, 10.0f}), 50.0f);
  EXPECT_EQ(Terrain::activeTerrains().size(), 1u);
  g->SetActive(false);
  EXPECT_TRUE(Terrain::activeTerrains().empty());
}

TEST_F(TerrainTest, AlphamapsKeepTheirLayoutAndSurviveALayerChange) {
  TerrainLayer grass, gravel, mud;
  TerrainData data;
  data.SetAlphamapResolution(16);
  data.SetTerrainLayers({&grass, &gravel});
  EXPECT_EQ(data.alphamapLayers(), 2);
  std::vector<float> all = data.GetAlphamaps(0, 0, 16, 16);
  ASSERT_EQ(all.size(), 16u * 16u * 2u);
  EXPECT_FLOAT_EQ(all[0], 1.0f);  // a fresh map is all on the first layer
  EXPECT_FLOAT_EQ(all[1], 0.0f);

  data.SetAlphamaps(3, 2, 1, 1, {0.25f, 0.75f});
  std::vector<float> cell = data.GetAlphamaps(3, 2, 1, 1);
  EXPECT_EQ(cell, (std::vector<float>{0.25f, 0.75f}));
  all = data.GetAlphamaps(0, 0, 16, 16);
  EXPECT_FLOAT_EQ(all[(2 * 16 + 3) * 2 + 1], 0.75f);  // ((y * width) + x) * layers + layer

  data.SetTerrainLayers({&grass, &gravel, &mud});
  cell = data.GetAlphamaps(3, 2, 1, 1);
  EXPECT_EQ(cell, (std::vector<float>{0.25f, 0.75f, 0.0f}));
  // One cell is left from column and row 15, so 1 * 1 * 3 weights.
  EXPECT_EQ(data.GetAlphamaps(15, 15, 4, 4).size(), 3u);  // the block is clamped to the map
}

}  // namespace
