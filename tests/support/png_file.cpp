/*
 * Reads a whole PNG file into memory and decodes it, reporting a failed decode as a test failure.
 */
#include "tests/support/png_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace platform_test {

platform::DecodedImage LoadPng(const std::filesystem::path& png) {
  std::ifstream file(png, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  platform::DecodedImage image = platform::DecodePng(bytes);
  // EXPECT does not stop the function, so the caller still receives the failed image and should
  // check ok() before using its pixels.
  EXPECT_TRUE(image.ok()) << png << ": " << image.error;
  return image;
}

}  // namespace platform_test
