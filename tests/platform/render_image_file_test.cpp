#include <stb_image.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/render/image_file.h"
#include "tests/support/temp_folder.h"

namespace {

TEST(ImageFileTest, PngHoldsThePixelsTopRowFirstWithoutAlpha) {
  platform_test::TempFolder folder;
  const auto path = folder.path() / "shots" / "two.png";
  // 2 x 2: red, green on top; blue, half-transparent white below.
  const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  ASSERT_TRUE(platform::WritePng(path, rgba, 2, 2).ok());
  int w = 0, h = 0, channels = 0;
  unsigned char* read = stbi_load(path.string().c_str(), &w, &h, &channels, 0);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(channels, 3);
  const std::vector<std::uint8_t> rgb(read, read + 12);
  stbi_image_free(read);
  EXPECT_EQ(rgb, (std::vector<std::uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));

  EXPECT_FALSE(platform::WritePng(folder.path() / "bad.png", rgba, 3, 2).ok());
  EXPECT_FALSE(platform::WritePng(folder.path() / "empty.png", {}, 0, 0).ok());
  EXPECT_FALSE(platform::Files::FileExists(folder.path() / "bad.png"));
}

}  // namespace
