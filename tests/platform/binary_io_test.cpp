// Little-endian binary reading and writing over a byte range, and the test
// that a path lies inside a folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vexa/platform/storage/binary_io.h"
#include "vexa/platform/storage/files.h"

namespace {

namespace fs = std::filesystem;

TEST(BinaryIo, WritesLittleEndianAndReadsBack) {
  platform::BinaryWriter w;
  w.WriteU16(0x0102);
  w.WriteI32(-2);
  w.WriteI64(0x0102030405060708);
  w.WriteF32(1.5f);
  w.WriteI8(-3);
  // In order: 2 bytes of 0x0102, 4 of -2 in two's complement, 8 of the 64-bit value, 4 of 1.5f
  // (0x3FC00000) and 1 of -3, which makes 19 bytes, lowest byte first within a value.
  const std::vector<std::uint8_t> expected = {0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05, 0x04,
                                              0x03, 0x02, 0x01, 0x00, 0x00, 0xC0, 0x3F, 0xFD};
  EXPECT_EQ(w.Bytes(), expected);
  platform::BinaryReader r(w.Bytes());
  EXPECT_EQ(r.ReadU16(), 0x0102);
  EXPECT_EQ(r.ReadI32(), -2);
  EXPECT_EQ(r.ReadI64(), 0x0102030405060708);
  EXPECT_EQ(r.ReadF32(), 1.5f);
  EXPECT_EQ(r.ReadI8(), -3);
  EXPECT_TRUE(r.AtEnd());
}

TEST(BinaryIo, NeitherSideGoesPastTheEndOfItsRange) {
  const std::vector<std::uint8_t> three = {1, 2, 3};
  platform::BinaryReader r(three);
  EXPECT_THROW(r.ReadI32(), platform::BinaryReadError);
  EXPECT_EQ(r.Position(), 0u);  // a refused read consumes nothing
  // The largest 64-bit count is refused as well, and it leaves the position at 0, since the next
  // read still returns the first two bytes.
  EXPECT_THROW(r.Take(~0ull), platform::BinaryReadError);
  EXPECT_EQ(r.ReadU16(), 0x0201);
  EXPECT_EQ(r.Remaining(), 1u);
  std::vector<std::uint8_t> fixed(3, 0);
  // This writer fills a given 3-byte range instead of growing. The first value takes 2 bytes; the
  // second needs 2 with 1 left, so it throws and the position stays at 2.
  platform::BinaryWriter w(fixed);
  w.WriteU16(7);
  EXPECT_THROW(w.WriteU16(8), std::length_error);
  EXPECT_EQ(w.Position(), 2u);
}

TEST(FilesInFolder, PathsAreResolvedBeforeTheyAreTested) {
  std::string pattern = (fs::temp_directory_path() / "vexa-in-folder-XXXXXX").string();
  // The call replaces the X characters in the string itself, so the root may be taken from it only
  // afterwards.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  const fs::path folder = root / "clips";
  fs::create_directories(folder / "sub");
  std::ofstream(root / "outside.bin") << "x";
  std::ofstream(folder / "inside.bin") << "x";
  fs::create_symlink(root / "outside.bin", folder / "link.bin");
  EXPECT_TRUE(platform::Files::IsInFolder(folder / "inside.bin", folder, true));
  EXPECT_TRUE(platform::Files::IsInFolder(folder / "missing.bin", folder, true));
  EXPECT_TRUE(platform::Files::IsInFolder(folder / "sub" / "x.bin", folder));
  // The third argument limits the test to direct children: the same path passes without it and
  // fails with it, because of the "sub" level.
  EXPECT_FALSE(platform::Files::IsInFolder(folder / "sub" / "x.bin", folder, true));
  EXPECT_FALSE(platform::Files::IsInFolder(folder / "sub" / ".." / ".." / "outside.bin", folder));
  // The link's own path lies in the folder, but its target does not, and the target decides.
  EXPECT_FALSE(platform::Files::IsInFolder(folder / "link.bin", folder));
  EXPECT_FALSE(platform::Files::IsInFolder(folder, folder));
  // "clipsX" begins with the folder's name, so a plain comparison of path text would wrongly
  // accept it.
  EXPECT_FALSE(platform::Files::IsInFolder(root / "clipsX" / "a.bin", folder));
  EXPECT_FALSE(platform::Files::IsInFolder("", folder));
  fs::remove_all(root);
}

}  // namespace
