// The key-value store's cost of a durable write. The store syncs its journal
// on every commit (synchronous=FULL), so a write that returned success
// survives a power loss; the same commit in plain SQLite under FULL and
// under NORMAL (which can lose the last commits on power loss) shows what
// that promise costs. Reads are measured too. Figures depend on the disk and
// on whatever else writes to it at the time.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "vexa/platform/storage/key_value_store.h"

namespace {

class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vexa-bench-store-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void BM_StoreSetInt(benchmark::State& state) {
  BenchFolder folder;
  platform::KeyValueStore store;
  if (!store.Open(folder.path() / "prefs.sqlite")) {
    state.SkipWithError("the store did not open");
    return;
  }
  int value = 0;
  for (auto _ : state) {
    if (!store.SetInt("SelectedVEXAVehicle", ++value)) state.SkipWithError("a write failed");
  }
}
BENCHMARK(BM_StoreSetInt);

void BM_StoreGetInt(benchmark::State& state) {
  BenchFolder folder;
  platform::KeyValueStore store;
  if (!store.Open(folder.path() / "prefs.sqlite") || !store.SetInt("SelectedVEXAVehicle", 3)) {
    state.SkipWithError("the store did not open");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(store.GetInt("SelectedVEXAVehicle"));
}
BENCHMARK(BM_StoreGetInt);

// One upsert in its own transaction, as the store writes, at the given
// synchronous level: 1 NORMAL, 2 FULL.
void BM_SqliteCommit(benchmark::State& state) {
  BenchFolder folder;
  sqlite3* db = nullptr;
  const std::string file = (folder.path() / "raw.sqlite").string();
  const std::string pragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=" + std::to_string(state.range(0)) +
                              "; CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                              "value NOT NULL) WITHOUT ROWID";
  sqlite3_stmt* upsert = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db,
                         "INSERT INTO entries (key, kind, value) VALUES ('SelectedVEXAVehicle', 0, ?1) "
                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                         -1, &upsert, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
    return;
  }
  int value = 0;
  for (auto _ : state) {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_int(upsert, 1, ++value);
    sqlite3_step(upsert);
    sqlite3_reset(upsert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  sqlite3_finalize(upsert);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteCommit)->ArgName("synchronous")->Arg(1)->Arg(2);

}  // namespace
