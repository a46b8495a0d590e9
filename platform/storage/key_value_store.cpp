#include "vexa/platform/storage/key_value_store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/time_format.h"

namespace platform {

namespace {

// The kind of value a row holds.
enum Kind : int { kInt = 0, kFloat = 1, kString = 2 };

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries ("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value NOT NULL) WITHOUT ROWID";

class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { Finalize(); }

  bool Prepare(sqlite3* db, const char* sql) {
    Finalize();
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) == SQLITE_OK;
  }
  void Finalize() {
    if (stmt_ != nullptr) sqlite3_finalize(stmt_);
    stmt_ = nullptr;
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Resets and clears a statement's bindings when the scope ends.
class Use {
 public:
  explicit Use(const Statement& s) : stmt_(s.get()) {}
  ~Use() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  sqlite3_stmt* operator*() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
};

// SQLite binds a null pointer as NULL, not as empty: an empty view (whose
// data may be null) is bound through a pointer that is never null.
const char* NonNull(std::string_view text) { return text.empty() ? "" : text.data(); }

void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  sqlite3_bind_text64(stmt, index, NonNull(text), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The file as an SQLite URI ("file:" and the path, percent-encoded).
std::string FileUri(const std::filesystem::path& file, const char* query) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const char c : file.string()) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0xF];
    }
  }
  uri += query;
  return uri;
}

// How long a connection waits for another one's lock before giving up.
constexpr int kBusyTimeoutMs = 2000;

// What an integrity check found: nothing wrong, a file that is no database
// at all, a database that is damaged, or no verdict because the check itself
// failed (a lock held elsewhere, a file that cannot be opened, an I/O error,
// no memory): that says nothing about the bytes, so the file is left alone.
struct Integrity {
  enum class Verdict { Ok, NotADatabase, Damaged, Unchecked };
  Verdict verdict = Verdict::Ok;
  std::string problem;
};

bool Exists(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(file, ec));
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, const char* suffix) {
  return std::filesystem::path(file.string() + suffix);
}

// The journal files SQLite keeps beside a store in WAL mode.
constexpr const char* kJournalSuffixes[] = {"-wal", "-shm"};

// How to open the file for reading only, so that nothing is ever written into
// it: through its write-ahead journal when it has one (a writer that died
// mid-checkpoint leaves the main file half-updated and the journal complete),
// else as immutable, which needs no lock and creates nothing beside it.
// Reading the journal needs its index file (-shm) to exist or be made; in a
// folder that cannot be written and without one, no writer can be at work, so
// the main file is read as immutable (what the journal holds beyond it is
// not seen; the journal stays for a run that can write).
std::string ReadOnlyUri(const std::filesystem::path& file, bool folderWritable) {
  const bool journal =
      Exists(WithSuffix(file, "-wal")) && (folderWritable || Exists(WithSuffix(file, "-shm")));
  return FileUri(file, journal ? "?mode=ro" : "?immutable=1");
}

// Opens the file for reading only (see ReadOnlyUri), waiting for other
// connections' locks as the writing connection does. SQLITE_OK or the error;
// `db` may be set either way and is the caller's to close.
int OpenForReading(const std::filesystem::path& file, bool folderWritable, sqlite3** db) {
  const int opened =
      sqlite3_open_v2(ReadOnlyUri(file, folderWritable).c_str(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                      nullptr);
  if (*db == nullptr) return opened;
  sqlite3_extended_result_codes(*db, 1);
  sqlite3_busy_timeout(*db, kBusyTimeoutMs);
  return opened;
}

// SQLite's quick integrity check of the file, opened for reading only and
// never checkpointed. Only what the check reports, or a result that says the
// file is corrupt or no database, counts against the file.
Integrity CheckIntegrity(const std::filesystem::path& file, bool folderWritable) {
  using Verdict = Integrity::Verdict;
  sqlite3* db = nullptr;
  Integrity found;
  auto failed = [&] {
    if (db == nullptr) {
      found = {Verdict::Unchecked, "out of memory"};
      return;
    }
    const int primary = sqlite3_extended_errcode(db) & 0xFF;
    found.problem = sqlite3_errmsg(db);
    found.verdict = primary == SQLITE_NOTADB   ? Verdict::NotADatabase
                    : primary == SQLITE_CORRUPT ? Verdict::Damaged
                                                : Verdict::Unchecked;
  };
  if (OpenForReading(file, folderWritable, &db) != SQLITE_OK) {
    failed();
  } else {
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr) != SQLITE_OK ||
        sqlite3_step(check) != SQLITE_ROW) {
      failed();
    } else {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
      if (text == nullptr || std::string_view(text) != "ok")
        found = {Verdict::Damaged, text != nullptr ? text : "no check result"};
    }
    sqlite3_finalize(check);
  }
  sqlite3_close(db);
  return found;
}

// A file or folder that refuses writes: one the process may not write (for a
// folder, or enter), or one whose permissions say nobody may (the owner
// marked it read-only; a process with the rights to write anyway honours
// that too).
bool IsReadOnly(const std::filesystem::path& path, int mode) {
  using std::filesystem::perms;
  if (::access(path.c_str(), mode) != 0) return true;
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  return (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}

// Renames a damaged store and its journal files to "<name>.damaged-<UTC
// time>" (a free name; "-wal" and "-shm" added for the journal), so SQLite
// never replays the old journal into the fresh file made in its place. The
// path it went to, or nothing (with the reason) when the store stays where it
// is: a journal that cannot follow puts the file back.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, std::string& error) {
  const std::string stamp = file.string() + ".damaged-" + DateTime::UtcNow().ToString("yyyyMMddTHHmmssZ");
  std::filesystem::path target;
  for (int n = 1; n <= 100 && target.empty(); ++n) {
    const std::filesystem::path candidate(n == 1 ? stamp : stamp + "-" + std::to_string(n));
    if (!Exists(candidate) && !Exists(WithSuffix(candidate, "-wal")) && !Exists(WithSuffix(candidate, "-shm")))
      target = candidate;
  }
  if (target.empty()) {
    error = "no free name to move it to";
    return std::nullopt;
  }
  std::error_code ec;
  std::filesystem::rename(file, target, ec);
  if (ec) {
    error = ec.message();
    return std::nullopt;
  }
  for (const char* suffix : kJournalSuffixes) {
    if (!Exists(WithSuffix(file, suffix))) continue;
    std::filesystem::rename(WithSuffix(file, suffix), WithSuffix(target, suffix), ec);
    if (!ec) continue;
    error = std::string("its journal file could not follow (") + ec.message() + ")";
    std::error_code back;
    for (const char* moved : kJournalSuffixes) {
      if (moved == suffix) break;
      std::filesystem::rename(WithSuffix(target, moved), WithSuffix(file, moved), back);
    }
    std::filesystem::rename(target, file, back);
    return std::nullopt;
  }
  return target;
}

bool IsCorruption(int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

}  // namespace

struct KeyValueStore::Impl {
  sqlite3* db = nullptr;
  std::filesystem::path path;
  bool failWrites = false;
  // Why the store refuses writes (a refused open, or damage found by a read).
  StoreResult status;
  Statement select, upsert, remove, removeAll, begin, commit, rollback;

  ~Impl() { Close(); }

  void Close() {
    for (Statement* s : {&select, &upsert, &remove, &removeAll, &begin, &commit, &rollback}) s->Finalize();
    // A damaged or read-only file gets nothing more: no checkpoint of the
    // journal into it.
    if (db != nullptr && !status.ok()) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (db != nullptr) sqlite3_close(db);
    db = nullptr;
  }

  std::string Error() const { return db != nullptr ? sqlite3_errmsg(db) : "the store is not open"; }

  StoreResult NotOpen() const {
    if (!status.ok()) return status;
    return StoreResult::Failure(StoreError::NotOpen, "The key-value store is not open.");
  }

  // Marks the store damaged after SQLite reported the file corrupt; says so
  // in the log once. A read-only file cannot be moved aside by a later open
  // either: it stays as it is.
  void FoundDamage(std::string_view during) {
    if (status.error == StoreError::Damaged) return;
    const char* next = status.error == StoreError::ReadOnly
                           ? "it is read-only, so it is kept as it is and no later open moves it aside"
                           : "nothing more is written into it, and the next open moves it aside";
    status = StoreResult::Failure(StoreError::Damaged,
                                  fmt::format("The key-value store {} is damaged ({} failed: {}); {}.",
                                              LogQuoted(path.string()), during, Error(), next));
    Debug::LogError(status.message);
  }

  // Runs the prepared write in a transaction; on any failure the transaction
  // is rolled back so the stored data stays as it was.
  template <class Bind>
  StoreResult Write(const Statement& statement, std::string_view what, std::string_view key, Bind&& bind) {
    if (db == nullptr || !status.ok()) return NotOpen();
    auto fail = [&](std::string reason) {
      if (IsCorruption(sqlite3_extended_errcode(db))) FoundDamage("a write");
      Use undo(rollback);
      sqlite3_step(*undo);
      return StoreResult::Failure(StoreError::WriteFailed, fmt::format("The key-value store could not {} {}: {}",
                                                                        what, LogQuoted(key), reason));
    };
    {
      Use start(begin);
      if (sqlite3_step(*start) != SQLITE_DONE)
        return StoreResult::Failure(StoreError::WriteFailed, fmt::format("The key-value store could not {} {}: {}",
                                                                          what, LogQuoted(key), Error()));
    }
    {
      Use use(statement);
      bind(*use);
      if (sqlite3_step(*use) != SQLITE_DONE) return fail(Error());
    }
    if (failWrites) return fail("write failure injected by a test");
    Use end(commit);
    if (sqlite3_step(*end) != SQLITE_DONE) return fail(Error());
    return StoreResult::Success();
  }

  // Steps the select for the key; calls `read` with the row when it holds
  // `kind`. A read that fails is logged; one that finds damage marks the store.
  template <class Read>
  bool Find(std::string_view key, int kind, Read&& read) {
    if (db == nullptr) return false;
    Use use(select);
    BindText(*use, 1, key);
    const int step = sqlite3_step(*use);
    if (step != SQLITE_ROW) {
      if (step == SQLITE_DONE) return false;
      if (IsCorruption(sqlite3_extended_errcode(db)))
        FoundDamage("reading " + LogQuoted(key));
      else
        Debug::LogError(fmt::format("The key-value store could not read {}: {}", LogQuoted(key), Error()));
      return false;
    }
    if (kind >= 0 && sqlite3_column_int(*use, 0) != kind) return false;
    read(*use);
    return true;
  }
};

KeyValueStore::KeyValueStore() : impl_(std::make_unique<Impl>()) {}
KeyValueStore::~KeyValueStore() = default;

StoreResult KeyValueStore::Open(const std::filesystem::path& file) {
  Close();
  Impl& s = *impl_;
  s.status = StoreResult::Success();
  auto failed = [&](StoreError error, std::string reason) {
    s.Close();
    s.path.clear();
    StoreResult result = StoreResult::Failure(
        error, fmt::format("Could not open the key-value store {}: {}", LogQuoted(file.string()), reason));
    // A refused file keeps its reason for every later write.
    if (error != StoreError::OpenFailed) s.status = result;
    return result;
  };
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::symlink_status(file, ec);
  const bool exists = std::filesystem::exists(status);
  if (std::filesystem::is_symlink(status))
    return failed(StoreError::OpenFailed, "it is a link; the store must be a plain file");
  if (exists && !std::filesystem::is_regular_file(status))
    return failed(StoreError::OpenFailed, "it is not a plain file");
  // A file that does not exist yet leaves `ec` set; only the folder's creation counts here.
  ec.clear();
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return failed(StoreError::OpenFailed, ec.message());
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const bool folderWritable = !IsReadOnly(folder, W_OK | X_OK);
  if (!exists && !folderWritable)
    return failed(StoreError::ReadOnly, "its folder cannot be written (the journal lives beside the file); "
                                        "nothing is stored");
  // A file that cannot be written, or one in a folder where its journal
  // cannot be made, is read and never written.
  const bool readOnly = exists && (IsReadOnly(file, W_OK) || !folderWritable);
  bool fresh = !exists;
  if (exists) {
    const Integrity integrity = CheckIntegrity(file, folderWritable);
    if (integrity.verdict == Integrity::Verdict::Unchecked)
      return failed(StoreError::OpenFailed, "it could not be checked (" + integrity.problem +
                                                "); it is kept as it is and nothing is stored");
    if (integrity.verdict != Integrity::Verdict::Ok) {
      const bool notADatabase = integrity.verdict == Integrity::Verdict::NotADatabase;
      const std::string what = notADatabase ? "it is not a store (" + integrity.problem + ")"
                                            : "the file is damaged (" + LogQuoted(integrity.problem) + ")";
      const StoreError error = notADatabase ? StoreError::OpenFailed : StoreError::Damaged;
      if (readOnly) return failed(error, what + "; it is read-only, so it is kept as it is and nothing is stored");
      std::string why;
      const std::optional<std::filesystem::path> aside = MoveAside(file, why);
      if (!aside)
        return failed(error, what + "; it could not be moved aside (" + why + "), so it is kept as it is and "
                                    "nothing is stored");
      Debug::LogWarning(fmt::format("The key-value store {}: {}; it was moved aside to {} with its journal, and a "
                                    "fresh store takes its place.",
                                    LogQuoted(file.string()), what, LogQuoted(aside->string())));
      fresh = true;
    }
  }
  s.path = file;
  if (readOnly && !fresh) {
    if (OpenForReading(file, folderWritable, &s.db) != SQLITE_OK) return failed(StoreError::OpenFailed, s.Error());
    if (!s.select.Prepare(s.db, "SELECT kind, value FROM entries WHERE key = ?1"))
      return failed(StoreError::OpenFailed, s.Error());
    s.status = StoreResult::Failure(
        StoreError::ReadOnly, fmt::format("The key-value store {} is read-only: its values are read, and nothing is "
                                          "written into it.",
                                          LogQuoted(file.string())));
    Debug::LogWarning(s.status.message);
    return StoreResult::Success();
  }
  if (sqlite3_open_v2(file.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    return failed(StoreError::OpenFailed, s.Error());
  sqlite3_extended_result_codes(s.db, 1);
  sqlite3_busy_timeout(s.db, kBusyTimeoutMs);
  // FULL syncs the journal on every commit: a write that returned success
  // survives a power loss (NORMAL could lose the last commits).
  if (sqlite3_exec(s.db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(s.db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(s.db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
    return failed(IsCorruption(sqlite3_extended_errcode(s.db)) ? StoreError::Damaged : StoreError::OpenFailed,
                  s.Error());
  const bool prepared =
      s.select.Prepare(s.db, "SELECT kind, value FROM entries WHERE key = ?1") &&
      s.upsert.Prepare(s.db,
                       "INSERT INTO entries (key, kind, value) VALUES (?1, ?2, ?3) "
                       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value") &&
      s.remove.Prepare(s.db, "DELETE FROM entries WHERE key = ?1") &&
      s.removeAll.Prepare(s.db, "DELETE FROM entries") && s.begin.Prepare(s.db, "BEGIN IMMEDIATE") &&
      s.commit.Prepare(s.db, "COMMIT") && s.rollback.Prepare(s.db, "ROLLBACK");
  if (!prepared) return failed(StoreError::OpenFailed, s.Error());
  return StoreResult::Success();
}

void KeyValueStore::Close() {
  impl_->Close();
  impl_->path.clear();
  impl_->status = StoreResult::Success();
}

bool KeyValueStore::isOpen() const { return impl_->db != nullptr; }
StoreResult KeyValueStore::status() const { return impl_->status; }
const std::filesystem::path& KeyValueStore::path() const { return impl_->path; }

int KeyValueStore::GetInt(std::string_view key, int defaultValue) const {
  int value = defaultValue;
  impl_->Find(key, kInt, [&](sqlite3_stmt* row) { value = sqlite3_column_int(row, 1); });
  return value;
}

float KeyValueStore::GetFloat(std::string_view key, float defaultValue) const {
  float value = defaultValue;
  impl_->Find(key, kFloat, [&](sqlite3_stmt* row) { value = static_cast<float>(sqlite3_column_double(row, 1)); });
  return value;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
  std::string value(defaultValue);
  impl_->Find(key, kString, [&](sqlite3_stmt* row) {
    const auto* text = static_cast<const char*>(sqlite3_column_blob(row, 1));
    const int size = sqlite3_column_bytes(row, 1);
    value.assign(text != nullptr ? text : "", static_cast<std::size_t>(size));
  });
  return value;
}

bool KeyValueStore::HasKey(std::string_view key) const {
  return impl_->Find(key, -1, [](sqlite3_stmt*) {});
}

StoreResult KeyValueStore::SetInt(std::string_view key, int value) {
  return impl_->Write(impl_->upsert, "store", key, [&](sqlite3_stmt* stmt) {
    BindText(stmt, 1, key);
    sqlite3_bind_int(stmt, 2, kInt);
    sqlite3_bind_int(stmt, 3, value);
  });
}

StoreResult KeyValueStore::SetFloat(std::string_view key, float value) {
  return impl_->Write(impl_->upsert, "store", key, [&](sqlite3_stmt* stmt) {
    BindText(stmt, 1, key);
    sqlite3_bind_int(stmt, 2, kFloat);
    sqlite3_bind_double(stmt, 3, static_cast<double>(value));
  });
}

StoreResult KeyValueStore::SetString(std::string_view key, std::string_view value) {
  return impl_->Write(impl_->upsert, "store", key, [&](sqlite3_stmt* stmt) {
    BindText(stmt, 1, key);
    sqlite3_bind_int(stmt, 2, kString);
    // As a blob, so any bytes (also NUL) come back exactly.
    sqlite3_bind_blob64(stmt, 3, NonNull(value), value.size(), SQLITE_TRANSIENT);
  });
}

StoreResult KeyValueStore::DeleteKey(std::string_view key) {
  return impl_->Write(impl_->remove, "delete", key, [&](sqlite3_stmt* stmt) { BindText(stmt, 1, key); });
}

StoreResult KeyValueStore::DeleteAll() {
  return impl_->Write(impl_->removeAll, "delete", "all keys", [](sqlite3_stmt*) {});
}

StoreResult KeyValueStore::Save() {
  if (impl_->db == nullptr || !impl_->status.ok()) return impl_->NotOpen();
  if (impl_->failWrites)
    return StoreResult::Failure(StoreError::WriteFailed, "The key-value store could not save: write failure injected by a test");
  if (sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) != SQLITE_OK)
    return StoreResult::Failure(StoreError::WriteFailed, "The key-value store could not save: " + impl_->Error());
  return StoreResult::Success();
}

void KeyValueStore::SetWriteFailureForTesting(bool fail) { impl_->failWrites = fail; }

namespace {
KeyValueStore* g_prefsStore = nullptr;

StoreResult NoCurrentStore() {
  return StoreResult::Failure(StoreError::NotOpen, "No key-value store is open.");
}
}  // namespace

void Prefs::SetCurrent(KeyValueStore* store) { g_prefsStore = store; }
KeyValueStore* Prefs::current() { return g_prefsStore; }

int Prefs::GetInt(std::string_view key, int defaultValue) {
  return g_prefsStore != nullptr ? g_prefsStore->GetInt(key, defaultValue) : defaultValue;
}
float Prefs::GetFloat(std::string_view key, float defaultValue) {
  return g_prefsStore != nullptr ? g_prefsStore->GetFloat(key, defaultValue) : defaultValue;
}
std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
  return g_prefsStore != nullptr ? g_prefsStore->GetString(key, defaultValue) : std::string(defaultValue);
}
bool Prefs::HasKey(std::string_view key) { return g_prefsStore != nullptr && g_prefsStore->HasKey(key); }
StoreResult Prefs::SetInt(std::string_view key, int value) {
  return g_prefsStore != nullptr ? g_prefsStore->SetInt(key, value) : NoCurrentStore();
}
StoreResult Prefs::SetFloat(std::string_view key, float value) {
  return g_prefsStore != nullptr ? g_prefsStore->SetFloat(key, value) : NoCurrentStore();
}
StoreResult Prefs::SetString(std::string_view key, std::string_view value) {
  return g_prefsStore != nullptr ? g_prefsStore->SetString(key, value) : NoCurrentStore();
}
StoreResult Prefs::DeleteKey(std::string_view key) {
  return g_prefsStore != nullptr ? g_prefsStore->DeleteKey(key) : NoCurrentStore();
}
StoreResult Prefs::DeleteAll() { return g_prefsStore != nullptr ? g_prefsStore->DeleteAll() : NoCurrentStore(); }
StoreResult Prefs::Save() { return g_prefsStore != nullptr ? g_prefsStore->Save() : NoCurrentStore(); }

}  // namespace platform
