#pragma once
// The key-value store for small settings: integers, floats and strings under
// text keys, kept in one SQLite file. Keys and values are always bound as
// statement parameters and every write runs in its own transaction, so a key
// holding quotes or a semicolon only ever touches its own row and no write is
// half-done. A failed write is reported as StoreError::WriteFailed and leaves
// the stored value as it was. Each write reaches the disk before it returns
// (the journal is synced on every commit), so a write that returned success
// survives a crash or a power loss. Main thread only.
//
// Opening checks the file first, reading it (through its journal, so a
// writer that died mid-checkpoint loses nothing) without writing into it. A
// link is refused. A file that is no database or fails the integrity check is
// damaged: it is renamed aside with its journal files to
// "<name>.damaged-<UTC time>" (logged with both paths, the bytes kept for
// recovery) and a fresh store takes its place, so the game saves again. A
// check that cannot run (a lock another connection holds past the busy
// timeout, a file that cannot be opened, an I/O error) says nothing about the
// bytes: the open fails with OpenFailed and the file stays where it is. A
// file that cannot be written (no write permission, or a folder where the
// journal cannot be made; the permission bits count, as for the file) is
// opened for reading: its values are served, every
// write gives StoreError::ReadOnly, and one warning says so (in such a
// folder a journal left without its index file cannot be read, so the main
// file's values are served without it); when it is
// damaged too it cannot be moved, so the store stays closed (OpenFailed or
// Damaged) and the file is left as it was. A read that finds the file
// damaged later logs an error and turns the store damaged: reads give their
// defaults and writes are refused for the rest of the run (the next open
// moves the file aside, unless it is read-only: then it stays as it is).
//
// Prefs is the static facade game code calls; it forwards to the store the
// runtime made current (one per runtime, "prefs.sqlite" in its data folder).

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

enum class StoreError {
  None,
  NotOpen,      // no store is open (or none is current)
  OpenFailed,   // the file could not be opened or is not a store
  WriteFailed,  // the write was refused; the old value stays
  ReadOnly,     // the file cannot be written; its values are read, and it is kept as it is
  Damaged,      // the file is damaged and could not be moved aside, or a read found damage; nothing is written
};

struct StoreResult {
  StoreError error = StoreError::None;
  std::string message;  // empty on success

  bool ok() const { return error == StoreError::None; }
  explicit operator bool() const { return ok(); }
  static StoreResult Success() { return {}; }
  static StoreResult Failure(StoreError error, std::string message) { return {error, std::move(message)}; }
};

class KeyValueStore {
 public:
  KeyValueStore();
  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  // Opens (creating it and its folder when missing) the store file; closes
  // the one open before. Success when the store is open, also read-only
  // (status() tells); see above for the files it refuses or moves aside.
  StoreResult Open(const std::filesystem::path& file);
  void Close();
  bool isOpen() const;
  const std::filesystem::path& path() const;
  // Success, or why the store refuses writes: the result of a refused Open,
  // StoreError::ReadOnly for a read-only store, or StoreError::Damaged once a
  // read found the file damaged.
  StoreResult status() const;

  // The stored value, or the default when the key is missing or holds
  // another kind of value (or the store is not open).
  int GetInt(std::string_view key, int defaultValue = 0) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  bool HasKey(std::string_view key) const;

  // Each write is on the disk when it returns success; setting replaces a
  // value of any kind.
  StoreResult SetInt(std::string_view key, int value);
  StoreResult SetFloat(std::string_view key, float value);
  StoreResult SetString(std::string_view key, std::string_view value);
  StoreResult DeleteKey(std::string_view key);
  StoreResult DeleteAll();
  // Writes are already durable; Save flushes the journal into the main file.
  StoreResult Save();

  // Test hook: while set, every write fails inside its transaction (rolled
  // back) with StoreError::WriteFailed.
  void SetWriteFailureForTesting(bool fail);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class Prefs {
 public:
  // The store the facade forwards to; null for none (gets give defaults,
  // writes give StoreError::NotOpen). The caller keeps ownership.
  static void SetCurrent(KeyValueStore* store);
  static KeyValueStore* current();

  static int GetInt(std::string_view key, int defaultValue = 0);
  static float GetFloat(std::string_view key, float defaultValue = 0.0f);
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static bool HasKey(std::string_view key);
  static StoreResult SetInt(std::string_view key, int value);
  static StoreResult SetFloat(std::string_view key, float value);
  static StoreResult SetString(std::string_view key, std::string_view value);
  static StoreResult DeleteKey(std::string_view key);
  static StoreResult DeleteAll();
  static StoreResult Save();
};

}  // namespace platform
