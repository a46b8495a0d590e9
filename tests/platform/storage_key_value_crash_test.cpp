// A writer of the key-value store that dies in the middle of a checkpoint.
// A forked child writes values through a SQLite file layer that ends the
// process at its Nth write to the store's main file (in WAL mode only a
// checkpoint writes there), for N = 1 to 100; the next open in the parent
// must read every value the child had committed, with nothing moved aside.
// The layer skips syncs, which only a power loss needs.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "vexa/platform/storage/key_value_store.h"
#include "tests/support/temp_folder.h"

namespace {

using platform::KeyValueStore;

// ---- A file layer over the default one that dies at a given main-file write ----

constexpr int kKilledExit = 77;  // the child's exit code when the layer ended it

sqlite3_vfs* g_base = nullptr;
int g_writesLeft = 0;  // main-file writes the process may still make

struct CrashFile {
  sqlite3_file base;
  sqlite3_file* real;
  bool mainFile;
};

sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<CrashFile*>(f)->real; }

int Close(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
int Read(sqlite3_file* f, void* out, int n, sqlite3_int64 at) { return Real(f)->pMethods->xRead(Real(f), out, n, at); }
int Write(sqlite3_file* f, const void* data, int n, sqlite3_int64 at) {
  if (reinterpret_cast<CrashFile*>(f)->mainFile && --g_writesLeft < 0) _exit(kKilledExit);
  return Real(f)->pMethods->xWrite(Real(f), data, n, at);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
// A process that dies keeps what it wrote in the system's cache: syncing only
// matters for a power loss, and skipping it keeps the hundred runs quick (the
// restart reads through the layer too).
int Sync(sqlite3_file*, int) { return SQLITE_OK; }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); }
void ShmBarrier(sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); }
int ShmUnmap(sqlite3_file* f, int remove) { return Real(f)->pMethods->xShmUnmap(Real(f), remove); }
int Fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return Real(f)->pMethods->xFetch(Real(f), at, n, out); }
int Unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), at, p); }

const sqlite3_io_methods kMethods = {3, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock,
                                     CheckReservedLock, FileControl, SectorSize, DeviceCharacteristics,
                                     ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* f = reinterpret_cast<CrashFile*>(file);
  f->base.pMethods = nullptr;
  f->real = reinterpret_cast<sqlite3_file*>(f + 1);
  f->mainFile = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  const int rc = g_base->xOpen(g_base, name, f->real, flags, outFlags);
  if (f->real->pMethods != nullptr) f->base.pMethods = &kMethods;
  return rc;
}
int Delete(sqlite3_vfs*, const char* name, int sync) { return g_base->xDelete(g_base, name, sync); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_base->xAccess(g_base, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
  return g_base->xFullPathname(g_base, name, n, out);
}
int Randomness(sqlite3_vfs*, int n, char* out) { return g_base->xRandomness(g_base, n, out); }
int Sleep(sqlite3_vfs*, int micro) { return g_base->xSleep(g_base, micro); }
int CurrentTime(sqlite3_vfs*, double* out) { return g_base->xCurrentTime(g_base, out); }
int LastError(sqlite3_vfs*, int n, char* out) { return g_base->xGetLastError(g_base, n, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_base->xCurrentTimeInt64(g_base, out); }

// While it lives, the layer is the default one: the store opens its files
// through it, and the process dies at its Nth main-file write from Arm(N) on.
class CrashLayer {
 public:
  CrashLayer() {
    g_base = sqlite3_vfs_find(nullptr);
    g_writesLeft = INT_MAX;
    Register();
  }
  ~CrashLayer() { sqlite3_vfs_register(g_base, 1); }
  CrashLayer(const CrashLayer&) = delete;
  CrashLayer& operator=(const CrashLayer&) = delete;
  static void Arm(int mainFileWrites) { g_writesLeft = mainFileWrites - 1; }

 private:
  static void Register();
};

void CrashLayer::Register() {
  static sqlite3_vfs vfs;
  vfs = {};
  vfs.iVersion = 2;
  vfs.szOsFile = static_cast<int>(sizeof(CrashFile)) + g_base->szOsFile;
  vfs.mxPathname = g_base->mxPathname;
  vfs.zName = "crash-at-write";
  vfs.xOpen = Open;
  vfs.xDelete = Delete;
  vfs.xAccess = Access;
  vfs.xFullPathname = FullPathname;
  vfs.xRandomness = Randomness;
  vfs.xSleep = Sleep;
  vfs.xCurrentTime = CurrentTime;
  vfs.xGetLastError = LastError;
  vfs.xCurrentTimeInt64 = CurrentTimeInt64;
  sqlite3_vfs_register(&vfs, 1);
}

// ---- The writer ----

constexpr int kKeys = 20;
constexpr int kRounds = 2;
constexpr int kWritesPerSave = 4;

std::string SettingKey(int key) { return "setting " + std::to_string(key); }
// About three pages per value, so each checkpoint writes a dozen pages or more.
std::string Value(int key, int round) { return std::string(11000, static_cast<char>('a' + round)) + SettingKey(key); }

// The child: every key written in each round, a checkpoint after every few
// writes; each committed write reported through the pipe as (key, round).
[[noreturn]] void Writer(const std::filesystem::path& file, int mainFileWrites, int report) {
  CrashLayer::Arm(mainFileWrites);
  KeyValueStore store;
  if (!store.Open(file)) _exit(3);
  int writes = 0;
  for (int round = 0; round < kRounds; ++round)
    for (int key = 0; key < kKeys; ++key) {
      if (!store.SetString(SettingKey(key), Value(key, round))) _exit(4);
      const std::int32_t done[2] = {key, round};
      if (::write(report, done, sizeof done) != static_cast<ssize_t>(sizeof done)) _exit(5);
      if (++writes % kWritesPerSave == 0 && !store.Save()) _exit(6);
    }
  _exit(0);
}

TEST(KeyValueStoreCrash, AWriterKilledAtAnyMainFileWriteLosesNoCommittedValue) {
  platform_test::TempFolder folder;
  const CrashLayer layer;
  const std::filesystem::path empty = folder / "empty.sqlite";
  {
    KeyValueStore made;
    ASSERT_TRUE(made.Open(empty));
  }
  for (int n = 1; n <= 100; ++n) {
    SCOPED_TRACE("killed at main-file write " + std::to_string(n));
    const std::filesystem::path file = folder / std::to_string(n) / "prefs.sqlite";
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::copy_file(empty, file);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(report[0]);
      Writer(file, n, report[1]);
    }
    ::close(report[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::map<int, int> committed;  // key -> last committed round
    std::int32_t done[2];
    while (::read(report[0], done, sizeof done) == static_cast<ssize_t>(sizeof done)) committed[done[0]] = done[1];
    ::close(report[0]);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), kKilledExit) << "the writer ended before its write " << n << " to the main file";

    KeyValueStore store;
    const platform::StoreResult opened = store.Open(file);
    ASSERT_TRUE(opened) << opened.message;
    EXPECT_TRUE(store.status()) << store.status().message;
    for (const auto& [key, round] : committed) EXPECT_EQ(store.GetString(SettingKey(key)), Value(key, round)) << SettingKey(key);
    EXPECT_TRUE(store.SetInt("after the restart", n));
    store.Close();
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
      EXPECT_EQ(entry.path().string().find(".damaged-"), std::string::npos) << entry.path();
  }
}

}  // namespace
