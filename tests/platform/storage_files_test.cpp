/*
 * Runs the file helpers against real temporary folders and checks what they leave on disk as well
 * as what they return. Names are first checked as plain strings and paths, with no disk access;
 * the fixture's tests then write, list, replace and delete files. Failures are expected as results
 * carrying an error kind, and in places a message, not as exceptions.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "vexa/platform/storage/files.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::FileError;
using platform::Files;

TEST(SafeFileNameTest, Cases) {
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  // Each forbidden character becomes one underscore, so "a/b:c" gives "a_b_c", and the two bytes
  // C2 85, a single control character, give one underscore too. Device names match in any case and
  // with an extension, but only whole: "con.txt" gets a prefix, "console" does not. Some literals
  // are split because a hex escape would otherwise take the following "c" or "d" as another digit.
  const Case cases[] = {
      {"../../x", ".._.._x"},
      {"a/b:c", "a_b_c"},
      {"..", "file"},
      {".", "file"},
      {"", "file"},
      {"   ", "file"},
      {"..\\..\\evil", ".._.._evil"},
      {"  Replay 1. ", "Replay 1"},
      {"tab\there\x01", "tab_here_"},
      {"C1\xC2\x85" "char", "C1_char"},
      {"CON", "_CON"},
      {"con.txt", "_con.txt"},
      {"Lpt3 .log", "_Lpt3 .log"},
      {"COM10", "COM10"},
      {"console", "console"},
      {"Probe Car \xC3\x9Cnic\xC3\xB6" "de", "Probe Car \xC3\x9Cnic\xC3\xB6" "de"},
      {"what?*<>|\"", "what______"},
  };
  for (const Case& c : cases) EXPECT_EQ(Files::SafeFileName(c.in), c.out) << c.in;
  // The second argument replaces a name with nothing usable in it; when it is unusable itself, as
  // ".." is, the result is "file".
  EXPECT_EQ(Files::SafeFileName("..", "Replay"), "Replay");
  EXPECT_EQ(Files::SafeFileName("", ".."), "file");
}

TEST(SafeFileNameTest, NeverLeavesItsFolderAndKeepsWholeCharacters) {
  const std::filesystem::path folder = "/data/VEXA_Replays";
  std::string longName;
  for (int i = 0; i < 150; ++i) longName += "\xC3\xA9";  // 300 bytes of two-byte characters
  for (std::string_view name : std::initializer_list<std::string_view>{"../../x", "/etc/passwd", "a/../../b", "..", "~/x", "\\\\server\\share",
                                "x/..", std::string_view(longName)}) {
    const auto path = Files::PathInFolder(folder, name);
    // An equal parent shows that the name added exactly one path component, even for
    // "/etc/passwd", which would replace the folder if joined as it stands.
    EXPECT_EQ(path.parent_path(), folder) << name;
    const std::string file = path.filename().string();
    EXPECT_NE(file, "..");
    EXPECT_NE(file, ".");
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_LE(file.size(), 200u);
  }
  // The limit counts bytes: 150 characters of two bytes are cut from 300 to 200, leaving 100
  // characters.
  EXPECT_EQ(Files::SafeFileName(longName).size(), 200u);
}

class FilesTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so no test sees another's files.
  platform_test::TempFolder folder_;
};

TEST_F(FilesTest, InterruptedWriteLeavesTheOldFileWhole) {
  const auto path = folder_ / "report.json";
  ASSERT_TRUE(Files::WriteAllText(path, "old contents"));
  Files::SetWriteFaultForTesting(platform::WriteFault::StopBeforeRename);
  const auto interrupted = Files::WriteAllText(path, "new contents that never land");
  // The fault is static state, so it is cleared before any check; left set, it would also stop the
  // later write of "replaced".
  Files::SetWriteFaultForTesting(platform::WriteFault::None);
  EXPECT_EQ(interrupted.error, FileError::Interrupted);
  EXPECT_FALSE(interrupted.message.empty());
  EXPECT_EQ(Files::ReadAllText(path).value, "old contents");
  // The left-over temporary file is not one of the folder's files.
  const auto listed = Files::ListFiles(folder_.path());
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed.value.size(), 1u);
  EXPECT_EQ(listed.value[0].name, "report.json");
  ASSERT_TRUE(Files::WriteAllText(path, "replaced"));
  EXPECT_EQ(Files::ReadAllText(path).value, "replaced");
}

TEST_F(FilesTest, MissingThingsGiveAResultWithAMessage) {
  const auto missing = folder_ / "nope";
  const auto listed = Files::ListFiles(missing);
  EXPECT_TRUE(listed.value.empty());
  EXPECT_EQ(listed.status.error, FileError::NotFound);
  EXPECT_NE(listed.message().find("nope"), std::string::npos);
  EXPECT_EQ(Files::ReadAllBytes(missing / "a.bin").status.error, FileError::NotFound);
  EXPECT_EQ(Files::DeleteFile(missing).error, FileError::NotFound);
  EXPECT_EQ(Files::DeleteDirectory(missing).error, FileError::NotFound);
  // Writing does not create the parent folder, so this fails because "nope" does not exist.
  const auto noFolder = Files::WriteAllText(missing / "a.txt", "x");
  EXPECT_FALSE(noFolder);
  EXPECT_FALSE(noFolder.message.empty());
}

TEST_F(FilesTest, ListsByExtensionWithLastWriteTimes) {
  const auto clips = folder_ / "VEXA_Replays";
  ASSERT_TRUE(Files::CreateDirectory(clips));
  ASSERT_TRUE(Files::CreateDirectory(clips));  // already there: still fine
  ASSERT_TRUE(Files::WriteAllText(clips / "b.vexareplay", "b"));
  ASSERT_TRUE(Files::WriteAllText(clips / "a.VEXAREPLAY", "a"));
  ASSERT_TRUE(Files::WriteAllText(clips / "notes.txt", "n"));
  // A folder with the matching extension, which the listing must leave out.
  ASSERT_TRUE(Files::CreateDirectory(clips / "sub.vexareplay"));
  // Thirty seconds back makes b clearly older than a, though both were written moments apart.
  const auto old = std::chrono::system_clock::now() - std::chrono::seconds(30);
  ASSERT_TRUE(Files::SetLastWriteTime(clips / "b.vexareplay", old));
  const auto listed = Files::ListFiles(clips, ".vexareplay");
  ASSERT_TRUE(listed) << listed.message();
  ASSERT_EQ(listed.value.size(), 2u);
  // The order is by name, not by creation, as b was written first; the extension matches in either
  // case.
  EXPECT_EQ(listed.value[0].name, "a.VEXAREPLAY");
  EXPECT_EQ(listed.value[1].name, "b.vexareplay");
  EXPECT_EQ(listed.value[1].size, 1u);
  const auto drift = listed.value[1].lastWriteTimeUtc - old;
  // The time may come back slightly rounded by the file system, so it is compared within a
  // millisecond.
  EXPECT_LT(std::chrono::abs(drift), std::chrono::milliseconds(1));
  EXPECT_GT(listed.value[0].lastWriteTimeUtc, listed.value[1].lastWriteTimeUtc);
}

TEST_F(FilesTest, WriteNewFileNeverReplaces) {
  const auto path = folder_ / "clip.vexareplay";
  const std::uint8_t first[] = {1, 2, 3};
  const std::uint8_t second[] = {9};
  ASSERT_TRUE(Files::WriteNewFile(path, first));
  const auto again = Files::WriteNewFile(path, second);
  // Unlike WriteAllText, which replaces a file, this refuses an existing path and leaves its three
  // bytes alone.
  EXPECT_EQ(again.error, FileError::AlreadyExists);
  EXPECT_EQ(Files::ReadAllBytes(path).value, std::vector<std::uint8_t>({1, 2, 3}));
}

TEST_F(FilesTest, DeletesFilesAndFolders) {
  const auto sub = folder_ / "sub";
  ASSERT_TRUE(Files::CreateDirectory(sub));
  ASSERT_TRUE(Files::WriteAllText(sub / "x.txt", "x"));
  EXPECT_EQ(Files::DeleteDirectory(sub).error, FileError::Io);  // not empty
  EXPECT_EQ(Files::DeleteFile(sub).error, FileError::Io);       // a folder, not a file
  // The file has to go first: the DeleteDirectory call refused above succeeds once the folder is
  // empty.
  EXPECT_TRUE(Files::DeleteFile(sub / "x.txt"));
  EXPECT_FALSE(Files::FileExists(sub / "x.txt"));
  EXPECT_TRUE(Files::DeleteDirectory(sub));
  EXPECT_FALSE(Files::DirectoryExists(sub));
}

}  // namespace
