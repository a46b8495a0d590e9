#pragma once
// Files and folders (under the persistent data folder, in practice): create,
// list with last-write times, read and write whole files, delete. Every
// operation that can fail for outside reasons returns a result with a message
// and never throws. A whole-file write goes to a temporary file that is then
// renamed into place, so a crash never leaves half a file. Names given by a
// user or a caller become paths only through SafeFileName / PathInFolder,
// which can never leave their folder.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

enum class FileError {
  None,
  NotFound,       // the file or folder does not exist
  AlreadyExists,  // an exclusive create found the name taken
  Io,             // the system refused or failed the operation
  Interrupted,    // a write stopped before it was renamed into place (test fault)
  OutsideFolder,  // the file, its links followed, lies outside the folder it must stay in
};

struct FileStatus {
  FileError error = FileError::None;
  std::string message;  // empty on success

  bool ok() const { return error == FileError::None; }
  explicit operator bool() const { return ok(); }
  static FileStatus Success() { return {}; }
  static FileStatus Failure(FileError error, std::string message) { return {error, std::move(message)}; }
};

// A value with the status of the operation that produced it; the value is
// empty (default) on failure.
template <class T>
struct FileResult {
  T value{};
  FileStatus status;

  bool ok() const { return status.ok(); }
  explicit operator bool() const { return ok(); }
  const std::string& message() const { return status.message; }
};

struct FileEntry {
  std::filesystem::path path;                              // full path
  std::string name;                                        // file name with extension
  std::uintmax_t size = 0;                                 // bytes
  std::chrono::system_clock::time_point lastWriteTimeUtc;  // last modification
};

// Faults a test can inject into the next whole-file writes.
enum class WriteFault {
  None,
  StopBeforeRename,  // the temporary file is written, then the write stops as a crash would
};

class Files {
 public:
  // The characters refused in file names on every platform we write to:
  // control characters 0 to 31 and  " * / : < > ? \ |
  static bool IsInvalidFileNameChar(char c);
  static std::string_view InvalidFileNameChars();

  // A plain file name for `name` that stays inside any folder it is joined
  // to: invalid and control characters become "_", spaces and dots at the
  // ends are trimmed (a leading dot stays), at most 200 bytes (cut at a UTF-8
  // boundary), a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, in
  // any case, before the first dot) gets a leading "_", and a result that
  // would be empty, "." or ".." becomes `fallback` (itself made safe).
  static std::string SafeFileName(std::string_view name, std::string_view fallback = "file");
  // folder / SafeFileName(name).
  static std::filesystem::path PathInFolder(const std::filesystem::path& folder, std::string_view name);
  // True when `path`, with "..", "." and links resolved, lies inside `folder`
  // (resolved the same way): directly in it when `directly`, else at any
  // depth. A path naming the folder itself is not inside it. Missing trailing
  // components are resolved lexically; any failure answers false.
  static bool IsInFolder(const std::filesystem::path& path, const std::filesystem::path& folder,
                         bool directly = false);

  static bool FileExists(const std::filesystem::path& path);
  static bool DirectoryExists(const std::filesystem::path& path);

  // Creates the folder and its missing parents; success when it exists.
  static FileStatus CreateDirectory(const std::filesystem::path& path);
  // Deletes an empty folder, or the folder and everything in it when
  // `recursive`. NotFound when it is missing.
  static FileStatus DeleteDirectory(const std::filesystem::path& path, bool recursive = false);

  // The regular files directly in the folder, by name; only those whose
  // extension equals `extension` (".json", any case) when it is given. A
  // missing folder gives an empty list and NotFound.
  static FileResult<std::vector<FileEntry>> ListFiles(const std::filesystem::path& folder,
                                                      std::string_view extension = {});

  static FileResult<std::vector<std::uint8_t>> ReadAllBytes(const std::filesystem::path& path);
  static FileResult<std::string> ReadAllText(const std::filesystem::path& path);
  // ReadAllBytes of a file that must lie inside `folder`. The file is opened
  // once and the file that was opened is the one checked, so a link (the file
  // or a folder on its way) that leads outside the folder gives OutsideFolder
  // and nothing is read. Anything but a regular file gives NotFound.
  static FileResult<std::vector<std::uint8_t>> ReadAllBytesInFolder(const std::filesystem::path& path,
                                                                    const std::filesystem::path& folder);

  // Replaces the file as a whole (temporary file, flushed, renamed into place).
  // The folder must exist.
  static FileStatus WriteAllBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
  // UTF-8 text as given, no byte-order mark.
  static FileStatus WriteAllText(const std::filesystem::path& path, std::string_view text);
  // Like WriteAllBytes, but never replaces a file: AlreadyExists when the name
  // is taken (checked atomically at the moment the file appears).
  static FileStatus WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

  // NotFound when the file is missing.
  static FileStatus DeleteFile(const std::filesystem::path& path);

  static FileResult<std::chrono::system_clock::time_point> GetLastWriteTime(const std::filesystem::path& path);
  static FileStatus SetLastWriteTime(const std::filesystem::path& path, std::chrono::system_clock::time_point time);

  // Test hook: the fault applies to every whole-file write until cleared.
  static void SetWriteFaultForTesting(WriteFault fault);
};

}  // namespace platform
