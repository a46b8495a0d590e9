#include <stb_image.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "vexa/platform/render/image_file.h"
#include "vexa/platform/storage/files.h"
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

// A PNG whose chunks do not fit the file is refused from the chunks alone,
// before the decoder sizes a buffer by what they announce (the first row, a
// 317-byte file with a 64 x 18 header, once made it ask for 2 GB).
TEST(ImageFileTest, ChunksThatDoNotFitTheFileAreRefusedBeforeDecoding) {
  platform_test::TempFolder folder;
  const std::vector<std::uint8_t> rgba(4 * 4 * 4, 90);
  ASSERT_TRUE(platform::WritePng(folder.path() / "good.png", rgba, 4, 4).ok());
  const std::vector<std::uint8_t> good = platform::Files::ReadAllBytes(folder.path() / "good.png").value;
  ASSERT_TRUE(platform::DecodePng(good).ok());
  // The chunks of the good file: the header at 8, the image data after it, IEND last (12 bytes).
  std::vector<std::uint8_t> noEnd(good.begin(), good.end() - 12);
  std::vector<std::uint8_t> noData(good.begin(), good.begin() + 33);
  noData.insert(noData.end(), good.end() - 12, good.end());
  std::vector<std::uint8_t> notHeaderFirst = good;
  std::memcpy(&notHeaderFirst[12], "IHDX", 4);
  std::vector<std::uint8_t> cutHeader(good.begin(), good.begin() + 20);

  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  } rows[] = {
      {"IDAT announcing 2 GiB",
       platform::Files::ReadAllBytes(std::filesystem::path(VEXA_FUZZ_CORPUS_DIR) / "png_image" / "idat_announces_2gb.png")
           .value,
       "its IDAT chunk announces 2147483647 bytes, the file holds 272 after it"},
      {"no IEND", noEnd, "it ends inside a chunk header"},
      {"no image data", noData, "it holds no image data"},
      {"header not first", notHeaderFirst, "it does not start with an image header"},
      {"header cut short", cutHeader, "announces 13 bytes"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const platform::DecodedImage image = platform::DecodePng(row.bytes);
    EXPECT_FALSE(image.ok());
    EXPECT_NE(image.error.find(row.reason), std::string::npos) << image.error;
    EXPECT_TRUE(image.rgba.empty());
  }
}

}  // namespace
