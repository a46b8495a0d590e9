#pragma once
// A screenshot read back for checks: the PNG file decoded to RGBA, with a
// test failure (naming the file) when it cannot be read or decoded.

#include <filesystem>

#include "vexa/platform/render/image_file.h"

namespace platform_test {

platform::DecodedImage LoadPng(const std::filesystem::path& png);

}  // namespace platform_test
