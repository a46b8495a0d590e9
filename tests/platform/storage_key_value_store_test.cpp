#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "vexa/platform/storage/files.h"
#include "vexa/platform/storage/key_value_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::KeyValueStore;
using platform::Prefs;
using platform::StoreError;

class KeyValueStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(store_.Open(file_)) << "open"; }
  void Reopen() {
    store_.Close();
    ASSERT_TRUE(store_.Open(file_));
  }

  platform_test::TempFolder folder_;
  std::filesystem::path file_ = folder_ / "data" / "prefs.sqlite";
  KeyValueStore store_;
};

TEST_F(KeyValueStoreTest, ValuesSurviveClosingAndReopening) {
  const std::string binary("line\nnul\0end \xC3\xA9", 16);
  ASSERT_TRUE(store_.SetInt("int", -123456));
  ASSERT_TRUE(store_.SetFloat("float", 0.1f));
  ASSERT_TRUE(store_.SetFloat("negativeZero", -0.0f));
  ASSERT_TRUE(store_.SetString("string", binary));
  ASSERT_TRUE(store_.SetString("empty", ""));
  ASSERT_TRUE(store_.Save());
  Reopen();
  EXPECT_EQ(store_.GetInt("int"), -123456);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(store_.GetFloat("float")), std::bit_cast<std::uint32_t>(0.1f));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(store_.GetFloat("negativeZero", 5.0f)), std::bit_cast<std::uint32_t>(-0.0f));
  EXPECT_EQ(store_.GetString("string"), binary);
  EXPECT_TRUE(store_.HasKey("empty"));
  EXPECT_EQ(store_.GetString("empty", "default"), "");
}

// A bare file name opens (and makes) the store in the working folder, as the
// same name after "./" does.
TEST(KeyValueStoreFileTest, ABareFileNameOpensInTheWorkingFolder) {
  platform_test::TempFolder folder;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  for (const char* name : {"x.sqlite", "./y.sqlite"}) {
    SCOPED_TRACE(name);
    KeyValueStore store;
    const platform::StoreResult opened = store.Open(name);
    EXPECT_TRUE(opened) << opened.message;
    EXPECT_TRUE(store.SetInt("kept", 7));
  }
  std::filesystem::current_path(previous);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "x.sqlite"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "y.sqlite"));
}

TEST_F(KeyValueStoreTest, EmptyViewsWithNoDataAreStoredAsEmptyText) {
  // A default-made view has a null data pointer; it still means "".
  ASSERT_TRUE(store_.SetString("value", std::string_view()));
  EXPECT_TRUE(store_.HasKey("value"));
  EXPECT_EQ(store_.GetString("value", "default"), "");
  ASSERT_TRUE(store_.SetInt(std::string_view(), 4));
  EXPECT_TRUE(store_.HasKey(""));
  EXPECT_EQ(store_.GetInt(std::string_view()), 4);
}

TEST_F(KeyValueStoreTest, MissingKeysAndOtherKindsGiveTheDefault) {
  ASSERT_TRUE(store_.SetFloat("speed", 2.5f));
  EXPECT_EQ(store_.GetInt("speed", 7), 7);
  EXPECT_EQ(store_.GetString("speed", "none"), "none");
  EXPECT_EQ(store_.GetInt("missing", 9), 9);
  EXPECT_FALSE(store_.HasKey("missing"));
  ASSERT_TRUE(store_.SetInt("speed", 3));  // a set replaces a value of another kind
  EXPECT_EQ(store_.GetInt("speed"), 3);
  EXPECT_EQ(store_.GetFloat("speed", -1.0f), -1.0f);
}

TEST_F(KeyValueStoreTest, KeyWithQuotesAndSemicolonTouchesOnlyItsOwnRow) {
  const std::string hostile = "x'); DELETE FROM entries; --\"; DROP TABLE entries;";
  ASSERT_TRUE(store_.SetString("other", "kept"));
  ASSERT_TRUE(store_.SetInt("count", 4));
  ASSERT_TRUE(store_.SetString(hostile, "it's \"quoted\"; really"));
  Reopen();
  EXPECT_EQ(store_.GetString(hostile), "it's \"quoted\"; really");
  EXPECT_EQ(store_.GetString("other"), "kept");
  EXPECT_EQ(store_.GetInt("count"), 4);
  ASSERT_TRUE(store_.DeleteKey(hostile));
  EXPECT_FALSE(store_.HasKey(hostile));
  EXPECT_TRUE(store_.HasKey("other"));
  EXPECT_TRUE(store_.HasKey("count"));
}

TEST_F(KeyValueStoreTest, InjectedWriteFailureReportsAndKeepsTheOldValues) {
  ASSERT_TRUE(store_.SetInt("gauge", 1));
  ASSERT_TRUE(store_.SetString("loadout", "old"));
  store_.SetWriteFailureForTesting(true);
  const platform::StoreResult results[] = {store_.SetInt("gauge", 2), store_.SetFloat("gauge", 2.0f),
                                           store_.SetString("loadout", "new"), store_.DeleteKey("loadout"),
                                           store_.DeleteAll(), store_.Save()};
  for (const auto& r : results) {
    EXPECT_EQ(r.error, StoreError::WriteFailed);
    EXPECT_FALSE(r.message.empty());
  }
  store_.SetWriteFailureForTesting(false);
  Reopen();
  EXPECT_EQ(store_.GetInt("gauge"), 1);
  EXPECT_EQ(store_.GetString("loadout"), "old");
  EXPECT_TRUE(store_.SetInt("gauge", 3));
  EXPECT_EQ(store_.GetInt("gauge"), 3);
}

TEST_F(KeyValueStoreTest, DeleteAllEmptiesOnlyThisStore) {
  KeyValueStore other;
  ASSERT_TRUE(other.Open(folder_ / "other" / "prefs.sqlite"));
  ASSERT_TRUE(other.SetInt("a", 1));
  ASSERT_TRUE(store_.SetInt("a", 2));
  ASSERT_TRUE(store_.SetString("b", "x"));
  ASSERT_TRUE(store_.DeleteAll());
  EXPECT_FALSE(store_.HasKey("a"));
  EXPECT_FALSE(store_.HasKey("b"));
  EXPECT_EQ(other.GetInt("a"), 1);
}

// The file's bytes, or empty when it cannot be read.
std::string StoredBytes(const std::filesystem::path& file) {
  auto read = platform::Files::ReadAllBytes(file);
  return std::string(read.value.begin(), read.value.end());
}

bool HasJournalFiles(const std::filesystem::path& file) {
  return std::filesystem::exists(file.string() + "-wal") || std::filesystem::exists(file.string() + "-shm");
}

constexpr std::size_t kPage = 4096;

// Overwrites the cell areas of every page after the table's root page in
// place (an open connection sees it too), the way a torn or bit-rotted write
// leaves them.
void DamagePages(const std::filesystem::path& file) {
  const std::size_t size = std::filesystem::file_size(file);
  ASSERT_GT(size, 4 * kPage);
  std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
  const std::string junk(292, 'U');
  for (std::size_t page = 2; (page + 1) * kPage <= size; ++page) {
    stream.seekp(static_cast<std::streamoff>(page * kPage + 8));
    stream.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  ASSERT_TRUE(stream.good());
}

// A store file of 1,200 values, closed.
std::filesystem::path WriteStore(const std::filesystem::path& file) {
  KeyValueStore store;
  EXPECT_TRUE(store.Open(file));
  for (int i = 0; i < 1200; ++i) EXPECT_TRUE(store.SetInt("key" + std::to_string(i), i));
  return file;
}

// The files of the folder whose names hold ".damaged-", by name.
std::vector<std::filesystem::path> MovedAside(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().find(".damaged-") != std::string::npos) found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

// A damaged store (no database at all, or one that fails the integrity
// check), with or without journal files beside it, is renamed aside with them
// and its bytes kept; a fresh store takes its place, and the next run reads
// what this one saved.
TEST_F(KeyValueStoreTest, ADamagedStoreIsMovedAsideWithItsJournalAndTheNextRunSaves) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
    bool journal;  // junk -wal and -shm files beside it
  };
  const Case cases[] = {
      {"no database at all", [](const std::filesystem::path& f) { platform::Files::WriteAllText(f, std::string(4096, 'j')); },
       false},
      {"no database, with journal files", [](const std::filesystem::path& f) {
         platform::Files::WriteAllText(f, std::string(4096, 'j'));
       }, true},
      {"pages damaged", [](const std::filesystem::path& f) { WriteStore(f); DamagePages(f); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = folder_ / "aside" / c.name;
    const std::filesystem::path file = folder / "prefs.sqlite";
    std::filesystem::create_directories(folder);
    c.damage(file);
    if (c.journal) {
      ASSERT_TRUE(platform::Files::WriteAllText(file.string() + "-wal", "old journal"));
      ASSERT_TRUE(platform::Files::WriteAllText(file.string() + "-shm", "old index"));
    }
    const std::string before = StoredBytes(file);

    platform_test::LogCapture log;
    KeyValueStore store;
    const auto opened = store.Open(file);
    ASSERT_TRUE(opened) << opened.message;
    EXPECT_TRUE(store.status());
    const std::vector<std::filesystem::path> aside = MovedAside(folder);
    ASSERT_EQ(aside.size(), c.journal ? 3u : 1u);
    EXPECT_EQ(StoredBytes(aside[0]), before);
    if (c.journal) {
      EXPECT_EQ(aside[1], std::filesystem::path(aside[0].string() + "-shm"));
      EXPECT_EQ(aside[2], std::filesystem::path(aside[0].string() + "-wal"));
      EXPECT_EQ(StoredBytes(aside[2]), "old journal");
    }
    ASSERT_EQ(log.Count(platform::LogKind::Warning, "moved aside"), 1u);
    EXPECT_TRUE(log.Contains(platform::LogKind::Warning, file.string()));
    EXPECT_TRUE(log.Contains(platform::LogKind::Warning, aside[0].string()));

    EXPECT_EQ(store.GetInt("key1", -1), -1);
    ASSERT_TRUE(store.SetInt("saved", 7));
    store.Close();
    EXPECT_FALSE(HasJournalFiles(file));
    ASSERT_TRUE(store.Open(file));
    EXPECT_EQ(store.GetInt("saved"), 7);
    EXPECT_EQ(MovedAside(folder).size(), aside.size()) << "nothing more is moved";
  }
}

// Damage the open check could not see (it came after the open): the read
// that meets it is an error in the log and the store refuses writes for the
// rest of the run, never reading as a missing key silently. The next open
// moves a writable file aside; a read-only one stays as it is, and the log
// says which.
TEST_F(KeyValueStoreTest, DamageFoundByAReadTurnsTheStoreDamagedUntilTheNextOpen) {
  using std::filesystem::perms;
  const perms readOnly = perms::owner_read | perms::group_read | perms::others_read;
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "read-only" : "writable");
    const auto file = WriteStore(folder_ / (locked ? "later-locked" : "later") / "prefs.sqlite");
    if (locked) std::filesystem::permissions(file, readOnly);
    KeyValueStore store;
    ASSERT_TRUE(store.Open(file));
    std::filesystem::permissions(file, perms::owner_read | perms::owner_write);
    DamagePages(file);
    if (locked) std::filesystem::permissions(file, readOnly);
    const std::string before = StoredBytes(file);

    platform_test::LogCapture log;
    for (int i = 0; i < 1200; ++i) store.GetInt("key" + std::to_string(i), -1);
    EXPECT_EQ(store.status().error, StoreError::Damaged);
    EXPECT_EQ(log.Count(platform::LogKind::Error, "is damaged"), 1u);
    EXPECT_EQ(log.Count(platform::LogKind::Error, "the next open moves it aside"), locked ? 0u : 1u);
    EXPECT_EQ(log.Count(platform::LogKind::Error, "no later open moves it aside"), locked ? 1u : 0u);
    EXPECT_EQ(store.SetInt("new", 1).error, StoreError::Damaged);
    store.Close();
    EXPECT_TRUE(StoredBytes(file) == before) << "the file is unchanged";

    const auto reopened = store.Open(file);
    const std::vector<std::filesystem::path> aside = MovedAside(file.parent_path());
    if (locked) {
      EXPECT_EQ(reopened.error, StoreError::Damaged) << reopened.message;
      EXPECT_TRUE(aside.empty());
      EXPECT_TRUE(StoredBytes(file) == before) << "the file is unchanged";
      continue;
    }
    ASSERT_TRUE(reopened) << reopened.message;
    ASSERT_EQ(aside.size(), 3u) << "the file and the journal the damaged store left";
    EXPECT_TRUE(StoredBytes(aside[0]) == before);
    EXPECT_TRUE(store.SetInt("new", 1));
  }
}

// A check that cannot run says nothing about the bytes: a store another
// connection holds locked (here through its journal, so the check has to wait
// for the lock) is refused as not opened, and stays where it is with all its
// values, which the next open serves.
TEST_F(KeyValueStoreTest, AStoreLockedByAnotherConnectionIsLeftInPlace) {
  const auto file = WriteStore(folder_ / "busy" / "prefs.sqlite");
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder,
                         "PRAGMA locking_mode=EXCLUSIVE; BEGIN IMMEDIATE; "
                         "UPDATE entries SET value = value WHERE key = 'key1'; COMMIT",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(holder);
  ASSERT_TRUE(std::filesystem::exists(file.string() + "-wal"));

  KeyValueStore store;
  const auto opened = store.Open(file);
  EXPECT_EQ(opened.error, StoreError::OpenFailed) << opened.message;
  EXPECT_NE(opened.message.find("could not be checked"), std::string::npos) << opened.message;
  EXPECT_FALSE(store.isOpen());
  EXPECT_TRUE(MovedAside(file.parent_path()).empty());
  EXPECT_TRUE(std::filesystem::exists(file));
  sqlite3_close(holder);

  ASSERT_TRUE(store.Open(file));
  EXPECT_EQ(store.GetInt("key1199", -1), 1199);
}

// A store that cannot be written serves its values and refuses every write,
// saying so once, and its file stays byte for byte; when it is damaged as
// well it cannot be moved aside, so it stays closed and untouched.
TEST_F(KeyValueStoreTest, AReadOnlyStoreServesItsValuesAndRefusesWritesWithOneWarning) {
  using std::filesystem::perms;
  const auto file = WriteStore(folder_ / "locked" / "prefs.sqlite");
  std::filesystem::permissions(file, perms::owner_read | perms::group_read | perms::others_read);
  const std::string before = StoredBytes(file);
  platform_test::LogCapture log;
  KeyValueStore store;
  ASSERT_TRUE(store.Open(file));
  EXPECT_TRUE(store.isOpen());
  EXPECT_EQ(store.status().error, StoreError::ReadOnly);
  EXPECT_EQ(store.GetInt("key5"), 5);
  EXPECT_EQ(store.GetInt("key1199"), 1199);
  EXPECT_EQ(store.SetInt("key1", 5).error, StoreError::ReadOnly);
  EXPECT_EQ(store.SetString("other", "x").error, StoreError::ReadOnly);
  EXPECT_EQ(store.DeleteAll().error, StoreError::ReadOnly);
  EXPECT_EQ(store.Save().error, StoreError::ReadOnly);
  EXPECT_EQ(store.GetInt("key1"), 1);
  EXPECT_EQ(log.Count(platform::LogKind::Warning), 1u);
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning, "read-only"));
  store.Close();
  EXPECT_EQ(StoredBytes(file), before);
  EXPECT_FALSE(HasJournalFiles(file));

  std::filesystem::permissions(file, perms::owner_read | perms::owner_write);
  DamagePages(file);
  std::filesystem::permissions(file, perms::owner_read | perms::group_read | perms::others_read);
  const std::string damaged = StoredBytes(file);
  const auto opened = store.Open(file);
  EXPECT_EQ(opened.error, StoreError::Damaged) << opened.message;
  EXPECT_FALSE(store.isOpen());
  EXPECT_EQ(store.SetInt("key1", 5).error, StoreError::Damaged);
  EXPECT_EQ(StoredBytes(file), damaged);
  EXPECT_TRUE(MovedAside(file.parent_path()).empty());
}

// A store left in a folder that cannot be written, with the journal of a
// writer that stopped and no journal index beside it (none can be made
// there): it serves the values of its main file, and nothing is created,
// changed or moved in the folder.
TEST_F(KeyValueStoreTest, AStoreInAReadOnlyFolderWithALeftoverJournalServesItsValues) {
  using std::filesystem::perms;
  const auto source = WriteStore(folder_ / "source" / "prefs.sqlite");
  const auto folder = folder_ / "locked-folder";
  const auto file = folder / "prefs.sqlite";
  std::filesystem::create_directories(folder);
  {
    KeyValueStore writer;
    ASSERT_TRUE(writer.Open(source));
    ASSERT_TRUE(writer.SetInt("late", 1));
    ASSERT_TRUE(std::filesystem::exists(source.string() + "-wal"));
    std::filesystem::copy_file(source, file);
    std::filesystem::copy_file(source.string() + "-wal", file.string() + "-wal");
  }
  const std::string before = StoredBytes(file);
  const std::string journal = StoredBytes(file.string() + "-wal");
  std::filesystem::permissions(folder, perms::owner_read | perms::owner_exec | perms::group_read |
                                           perms::group_exec | perms::others_read | perms::others_exec);
  struct Writable {  // so the temporary folder can be removed whatever fails
    std::filesystem::path folder;
    ~Writable() { std::filesystem::permissions(folder, perms::owner_all); }
  } restore{folder};

  platform_test::LogCapture log;
  KeyValueStore store;
  const auto opened = store.Open(file);
  ASSERT_TRUE(opened) << opened.message;
  EXPECT_EQ(store.status().error, StoreError::ReadOnly);
  EXPECT_EQ(store.GetInt("key5", -1), 5);
  EXPECT_EQ(store.GetInt("key1199", -1), 1199);
  EXPECT_EQ(store.SetInt("key5", 6).error, StoreError::ReadOnly);
  store.Close();
  EXPECT_EQ(log.Count(platform::LogKind::Error), 0u);
  EXPECT_TRUE(StoredBytes(file) == before) << "the file is unchanged";
  EXPECT_TRUE(StoredBytes(file.string() + "-wal") == journal) << "the journal is unchanged";
  EXPECT_FALSE(std::filesystem::exists(file.string() + "-shm"));
  EXPECT_TRUE(MovedAside(folder).empty());
}

// A store file that is a link is refused, wherever it points.
TEST_F(KeyValueStoreTest, AStoreFileThatIsALinkIsRefused) {
  const auto outside = WriteStore(folder_ / "outside.sqlite");
  const std::string before = StoredBytes(outside);
  const auto link = folder_ / "data2" / "prefs.sqlite";
  std::filesystem::create_directories(link.parent_path());
  std::filesystem::create_symlink(outside, link);
  KeyValueStore store;
  const auto opened = store.Open(link);
  EXPECT_EQ(opened.error, StoreError::OpenFailed);
  EXPECT_NE(opened.message.find("is a link"), std::string::npos) << opened.message;
  EXPECT_FALSE(store.isOpen());
  EXPECT_EQ(StoredBytes(outside), before);
  EXPECT_FALSE(HasJournalFiles(link));
}

TEST_F(KeyValueStoreTest, PrefsForwardsToTheCurrentStore) {
  Prefs::SetCurrent(nullptr);
  EXPECT_EQ(Prefs::GetInt("SelectedVEXAVehicle", 2), 2);
  EXPECT_EQ(Prefs::SetInt("SelectedVEXAVehicle", 1).error, StoreError::NotOpen);
  Prefs::SetCurrent(&store_);
  EXPECT_TRUE(Prefs::SetInt("SelectedVEXAVehicle", 1));
  EXPECT_EQ(store_.GetInt("SelectedVEXAVehicle"), 1);
  EXPECT_TRUE(Prefs::HasKey("SelectedVEXAVehicle"));
  EXPECT_TRUE(Prefs::DeleteKey("SelectedVEXAVehicle"));
  EXPECT_FALSE(store_.HasKey("SelectedVEXAVehicle"));
  Prefs::SetCurrent(nullptr);
}

}  // namespace
