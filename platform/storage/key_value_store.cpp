#include "platform/storage/key_value_store.h"

#include <sqlite3.h>

#include <system_error>

#include <fmt/format.h>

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

}  // namespace

struct KeyValueStore::Impl {
  sqlite3* db = nullptr;
  std::filesystem::path path;
  bool failWrites = false;
  Statement select, upsert, remove, removeAll, begin, commit, rollback;

  ~Impl() { Close(); }

  void Close() {
    for (Statement* s : {&select, &upsert, &remove, &removeAll, &begin, &commit, &rollback}) s->Finalize();
    if (db != nullptr) sqlite3_close(db);
    db = nullptr;
  }

  std::string Error() const { return db != nullptr ? sqlite3_errmsg(db) : "the store is not open"; }

  StoreResult NotOpen() const {
    return StoreResult::Failure(StoreError::NotOpen, "The key-value store is not open.");
  }

  // Runs the prepared write in a transaction; on any failure the transaction
  // is rolled back so the stored data stays as it was.
  template <class Bind>
  StoreResult Write(const Statement& statement, std::string_view what, std::string_view key, Bind&& bind) {
    if (db == nullptr) return NotOpen();
    auto fail = [&](const std::string& reason) {
      Use undo(rollback);
      sqlite3_step(*undo);
      return StoreResult::Failure(StoreError::WriteFailed,
                                  fmt::format("The key-value store could not {} '{}': {}", what, key, reason));
    };
    {
      Use start(begin);
      if (sqlite3_step(*start) != SQLITE_DONE)
        return StoreResult::Failure(StoreError::WriteFailed,
                                    fmt::format("The key-value store could not {} '{}': {}", what, key, Error()));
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

  // Steps the select for the key; calls `read` with the row when it holds `kind`.
  template <class Read>
  bool Find(std::string_view key, int kind, Read&& read) const {
    if (db == nullptr) return false;
    Use use(select);
    BindText(*use, 1, key);
    if (sqlite3_step(*use) != SQLITE_ROW) return false;
    if (kind >= 0 && sqlite3_column_int(*use, 0) != kind) return false;
    read(*use);
    return true;
  }
};

KeyValueStore::KeyValueStore() : impl_(std::make_unique<Impl>()) {}
KeyValueStore::~KeyValueStore() = default;

StoreResult KeyValueStore::Open(const std::filesystem::path& file) {
  Close();
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  auto failed = [&](std::string reason) {
    impl_->Close();
    return StoreResult::Failure(StoreError::OpenFailed,
                                fmt::format("Could not open the key-value store '{}': {}", file.string(), reason));
  };
  if (ec) return failed(ec.message());
  Impl& s = *impl_;
  if (sqlite3_open_v2(file.c_str(), &s.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    return failed(s.Error());
  sqlite3_extended_result_codes(s.db, 1);
  sqlite3_busy_timeout(s.db, 2000);
  if (sqlite3_exec(s.db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(s.db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK ||
      sqlite3_exec(s.db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
    return failed(s.Error());
  const bool prepared =
      s.select.Prepare(s.db, "SELECT kind, value FROM entries WHERE key = ?1") &&
      s.upsert.Prepare(s.db,
                       "INSERT INTO entries (key, kind, value) VALUES (?1, ?2, ?3) "
                       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value") &&
      s.remove.Prepare(s.db, "DELETE FROM entries WHERE key = ?1") &&
      s.removeAll.Prepare(s.db, "DELETE FROM entries") && s.begin.Prepare(s.db, "BEGIN IMMEDIATE") &&
      s.commit.Prepare(s.db, "COMMIT") && s.rollback.Prepare(s.db, "ROLLBACK");
  if (!prepared) return failed(s.Error());
  s.path = file;
  return StoreResult::Success();
}

void KeyValueStore::Close() {
  impl_->Close();
  impl_->path.clear();
}

bool KeyValueStore::isOpen() const { return impl_->db != nullptr; }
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
  if (impl_->db == nullptr) return impl_->NotOpen();
  if (impl_->failWrites)
    return StoreResult::Failure(StoreError::WriteFailed, "The key-value store could not save: write failure injected by a test");
  if (sqlite3_wal_checkpoint_v2(impl_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) != SQLITE_OK)
    return StoreResult::Failure(StoreError::WriteFailed, "The key-value store could not save: " + impl_->Error());
  return StoreResult::Success();
}

void KeyValueStore::SetWriteFailureForTesting(bool fail) { impl_->failWrites = fail; }

namespace {
KeyValueStore* g_current = nullptr;

StoreResult NoCurrentStore() {
  return StoreResult::Failure(StoreError::NotOpen, "No key-value store is open.");
}
}  // namespace

void Prefs::SetCurrent(KeyValueStore* store) { g_current = store; }
KeyValueStore* Prefs::current() { return g_current; }

int Prefs::GetInt(std::string_view key, int defaultValue) {
  return g_current != nullptr ? g_current->GetInt(key, defaultValue) : defaultValue;
}
float Prefs::GetFloat(std::string_view key, float defaultValue) {
  return g_current != nullptr ? g_current->GetFloat(key, defaultValue) : defaultValue;
}
std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
  return g_current != nullptr ? g_current->GetString(key, defaultValue) : std::string(defaultValue);
}
bool Prefs::HasKey(std::string_view key) { return g_current != nullptr && g_current->HasKey(key); }
StoreResult Prefs::SetInt(std::string_view key, int value) {
  return g_current != nullptr ? g_current->SetInt(key, value) : NoCurrentStore();
}
StoreResult Prefs::SetFloat(std::string_view key, float value) {
  return g_current != nullptr ? g_current->SetFloat(key, value) : NoCurrentStore();
}
StoreResult Prefs::SetString(std::string_view key, std::string_view value) {
  return g_current != nullptr ? g_current->SetString(key, value) : NoCurrentStore();
}
StoreResult Prefs::DeleteKey(std::string_view key) {
  return g_current != nullptr ? g_current->DeleteKey(key) : NoCurrentStore();
}
StoreResult Prefs::DeleteAll() { return g_current != nullptr ? g_current->DeleteAll() : NoCurrentStore(); }
StoreResult Prefs::Save() { return g_current != nullptr ? g_current->Save() : NoCurrentStore(); }

}  // namespace platform
