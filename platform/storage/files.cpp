/*
 * Does the file work on POSIX calls and std::filesystem, and reports failures as a FileStatus with
 * a readable message. The write methods meet in WriteWhole, which fills and flushes a temporary
 * file beside the target, puts it in place, then syncs the folder; that order must hold for a
 * crash to leave either the old file or the new one. The read methods share ReadWhole, which, when
 * given a folder, puts the path of the already opened descriptor through IsInFolder before it
 * reads. Threads share two atomics: the write fault and the serial that keeps their temporary
 * names apart.
 */
#include "vexa/platform/storage/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxNameBytes = 200;
constexpr std::string_view kTempMarker = ".tmp-";

std::atomic<WriteFault> g_writeFault{WriteFault::None};
std::atomic<unsigned> g_tempSerial{0};

std::string ErrnoMessage(int error) { return std::error_code(error, std::generic_category()).message(); }

FileStatus Failure(FileError error, std::string_view what, const fs::path& path, std::string_view reason) {
  return FileStatus::Failure(error, fmt::format("Could not {} '{}': {}", what, path.string(), reason));
}

FileStatus FromErrno(std::string_view what, const fs::path& path, int error) {
  const FileError kind = error == ENOENT ? FileError::NotFound : error == EEXIST ? FileError::AlreadyExists : FileError::Io;
  return Failure(kind, what, path, ErrnoMessage(error));
}

FileStatus FromCode(std::string_view what, const fs::path& path, const std::error_code& ec) {
  const FileError kind = ec == std::errc::no_such_file_or_directory ? FileError::NotFound : FileError::Io;
  return Failure(kind, what, path, ec.message());
}

bool IsAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

bool IsReservedDeviceName(std::string_view stem) {
  static constexpr std::string_view kFixed[] = {"CON", "PRN", "AUX", "NUL"};
  for (std::string_view r : kFixed)
    if (EqualsIgnoreCase(stem, r)) return true;
  if (stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9')
    return EqualsIgnoreCase(stem.substr(0, 3), "COM") || EqualsIgnoreCase(stem.substr(0, 3), "LPT");
  return false;
}

// Our own temporary files: "." + name + ".tmp-" + serial.
bool IsTemporaryName(std::string_view name) {
  return name.size() > 1 && name[0] == '.' && name.find(kTempMarker) != std::string_view::npos;
}

fs::path TemporaryPathFor(const fs::path& path) {
  // The process id keeps programs apart and the serial keeps threads apart: "a.json" written by
  // process 812 with serial 3 becomes ".a.json.tmp-812-3". Staying in the target's folder matters
  // because rename cannot cross file systems.
  const unsigned serial = g_tempSerial.fetch_add(1, std::memory_order_relaxed);
  return path.parent_path() /
         fmt::format(".{}{}{}-{}", path.filename().string(), kTempMarker, static_cast<long>(getpid()), serial);
}

void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes the bytes to a new temporary file next to `path`, flushed to disk.
FileStatus WriteTemporary(const fs::path& path, std::span<const std::uint8_t> bytes, fs::path& temp) {
  temp = TemporaryPathFor(path);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return FromErrno("write", path, errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes, so the loop goes on from what is done; a signal
    // before the first byte gives EINTR and the call is repeated.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close and unlink may overwrite errno.
      const int error = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      return FromErrno("write", path, error);
    }
    done += static_cast<std::size_t>(n);
  }
  // Errors the system held back during write can surface here. Renaming before the flush could
  // leave the new name on incomplete data after a crash.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return FromErrno("write", path, error);
  }
  return FileStatus::Success();
}

enum class Placement { Replace, NewOnly };

FileStatus WriteWhole(const fs::path& path, std::span<const std::uint8_t> bytes, Placement placement) {
  fs::path temp;
  if (FileStatus s = WriteTemporary(path, bytes, temp); !s) return s;
  // Leaves the temporary file behind, as a crash would; ListFiles hides it by its name.
  if (g_writeFault.load() == WriteFault::StopBeforeRename)
    return Failure(FileError::Interrupted, "write", path, "the write was interrupted before it was put in place");
  int result = 0;
  if (placement == Placement::Replace) {
    result = ::rename(temp.c_str(), path.c_str());
  } else {
    // Plain rename would silently replace a file created since the caller's check;
    // RENAME_NOREPLACE fails with EEXIST instead.
    result = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // The file system has no exclusive rename: a hard link fails just as
      // atomically when the name is taken.
      result = ::link(temp.c_str(), path.c_str());
      if (result == 0) ::unlink(temp.c_str());
    }
  }
  if (result != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    if (error == EEXIST) return Failure(FileError::AlreadyExists, "create", path, "the file already exists");
    return FromErrno("write", path, error);
  }
  // The new name is an entry in the folder, so the folder needs its own fsync for the rename to
  // outlast a power loss.
  SyncFolder(path.parent_path());
  return FileStatus::Success();
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Where the open file descriptor leads, links resolved: the kernel's own
// answer, else the path resolved again.
fs::path OpenedPath(int fd, const fs::path& path) {
  std::error_code ec;
  fs::path opened = fs::read_symlink(fs::path("/proc/self/fd") / std::to_string(fd), ec);
  if (ec || !opened.is_absolute()) opened = fs::canonical(path, ec);
  // An empty path makes IsInFolder answer false, so a file whose place cannot be found is turned
  // away as OutsideFolder.
  return ec ? fs::path() : opened;
}

// The whole file. With `folder`, only a regular file whose opened path lies
// inside the folder is read (a FIFO or device does not even block the open).
template <class Container>
FileResult<Container> ReadWhole(const fs::path& path, const fs::path* folder = nullptr) {
  FileResult<Container> result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder != nullptr ? O_NONBLOCK | O_NOCTTY : 0));
  if (fd < 0) {
    const int error = errno;
    // Below a folder, a path through a plain file or a name too long for
    // the file system names nothing there.
    const bool nothing = folder != nullptr && (error == ENOTDIR || error == ENAMETOOLONG);
    result.status = nothing ? Failure(FileError::NotFound, "read", path, ErrnoMessage(error))
                            : FromErrno("read", path, error);
    return result;
  }
  // Zeroed, so if fstat fails the mode matches no file type: a read bound to a folder then ends in
  // NotFound, while an unbound one goes on to read.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    result.status = Failure(folder != nullptr ? FileError::NotFound : FileError::Io, "read", path, "it is a folder");
    return result;
  }
  if (folder != nullptr) {
    if (!S_ISREG(info.st_mode)) {
      ::close(fd);
      result.status = Failure(FileError::NotFound, "read", path, "it is not a plain file");
      return result;
    }
    if (!Files::IsInFolder(OpenedPath(fd, path), *folder)) {
      ::close(fd);
      result.status = Failure(FileError::OutsideFolder, "read", path,
                              "it is a link to a file outside " + folder->string());
      return result;
    }
  }
  Container data;
  // The size is only a hint for the allocation. The loop reads until end of file, so a file that
  // grows meanwhile or reports size 0 is still read to its end.
  if (info.st_size > 0) data.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      result.status = FromErrno("read", path, error);
      return result;
    }
    data.insert(data.end(), buffer, buffer + n);
  }
  ::close(fd);
  result.value = std::move(data);
  return result;
}

}  // namespace

bool Files::IsInvalidFileNameChar(char c) {
  // Where char is signed, UTF-8 bytes from 0x80 up are negative and would count as control
  // characters without this cast.
  const auto u = static_cast<unsigned char>(c);
  return u < 32 || InvalidFileNameChars().find(c) != std::string_view::npos;
}

std::string_view Files::InvalidFileNameChars() { return "\"*/:<>?\\|"; }

std::string Files::SafeFileName(std::string_view name, std::string_view fallback) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto u = static_cast<unsigned char>(name[i]);
    // C1 control characters (U+0080 to U+009F) are two UTF-8 bytes.
    if (u == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F &&
        static_cast<unsigned char>(name[i + 1]) >= 0x80) {
      out += '_';
      // The second byte goes too: left alone it would be a stray continuation byte. The bytes 'a'
      // C2 85 'b' become "a_b".
      ++i;
    } else if (IsInvalidFileNameChar(name[i]) || u == 0x7F) {
      out += '_';
    } else {
      out += name[i];
    }
  }
  // Tabs and line breaks have become "_" by now, so only spaces are trimmed here: a space, a tab
  // and "a" turn into "_a".
  auto first = std::find_if_not(out.begin(), out.end(), IsAsciiSpace);
  out.erase(out.begin(), first);
  if (out.size() > kMaxNameBytes) {
    // out[cut] is the first byte to drop, and while it is a continuation byte the cut moves back:
    // a three-byte character on bytes 199 to 201 puts the cut at 199. The end is trimmed
    // afterwards, since the cut can expose a space or dot.
    std::size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;  // keep whole characters
    out.resize(cut);
  }
  while (!out.empty() && (out.back() == '.' || IsAsciiSpace(out.back()))) out.pop_back();
  if (out.empty()) {
    // The inner call gets an empty fallback, so the recursion ends after one level, with "file" as
    // the last resort. A name such as ".." arrives here, its dots all trimmed.
    std::string safeFallback = fallback.empty() ? std::string() : SafeFileName(fallback, {});
    return safeFallback.empty() ? std::string("file") : safeFallback;
  }
  // Spaces before the dot do not hide a device name: "con .txt" has the stem "con" and becomes
  // "_con .txt".
  std::string_view stem = std::string_view(out).substr(0, out.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  if (IsReservedDeviceName(stem)) out.insert(out.begin(), '_');
  return out;
}

fs::path Files::PathInFolder(const fs::path& folder, std::string_view name) { return folder / SafeFileName(name); }

bool Files::IsInFolder(const fs::path& path, const fs::path& folder, bool directly) {
  std::error_code ec;
  if (path.empty() || folder.empty()) return false;
  // Made absolute first, because weakly_canonical can leave a relative path relative when none of
  // it exists, and the two could not be compared.
  const fs::path resolvedFolder = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) return false;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return false;
  if (directly) return resolved.parent_path() == resolvedFolder && resolved.has_filename();
  // Compares whole elements, not text: "/data/ab" starts with the letters of "/data/a" but is not
  // inside it. For "/data/a/b" the loop uses up "/", "data" and "a", and the "b" left over makes
  // the answer true.
  auto folderIt = resolvedFolder.begin();
  auto pathIt = resolved.begin();
  for (; folderIt != resolvedFolder.end(); ++folderIt, ++pathIt) {
    if (folderIt->empty()) continue;  // the empty element after a trailing separator
    if (pathIt == resolved.end() || *pathIt != *folderIt) return false;
  }
  return pathIt != resolved.end();
}

bool Files::FileExists(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool Files::DirectoryExists(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

FileStatus Files::CreateDirectory(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return FromCode("create the folder", path, ec);
  // create_directories returns false without an error when the folder was already there, so the
  // outcome is checked on disk instead of through its result.
  if (!DirectoryExists(path)) return Failure(FileError::Io, "create the folder", path, "a file has that name");
  return FileStatus::Success();
}

FileStatus Files::DeleteDirectory(const fs::path& path, bool recursive) {
  std::error_code ec;
  // is_directory follows links, so a link to a folder passes; remove and remove_all then delete
  // the link itself, not what it leads to.
  if (!fs::is_directory(path, ec)) {
    if (fs::exists(path, ec)) return Failure(FileError::Io, "delete the folder", path, "it is not a folder");
    return Failure(FileError::NotFound, "delete the folder", path, "it does not exist");
  }
  if (recursive)
    fs::remove_all(path, ec);
  else
    fs::remove(path, ec);
  if (ec) return FromCode("delete the folder", path, ec);
  return FileStatus::Success();
}

FileResult<std::vector<FileEntry>> Files::ListFiles(const fs::path& folder, std::string_view extension) {
  FileResult<std::vector<FileEntry>> result;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    result.status = Failure(FileError::NotFound, "list", folder, "the folder does not exist");
    return result;
  }
  fs::directory_iterator it(folder, ec);
  if (ec) {
    result.status = FromCode("list", folder, ec);
    return result;
  }
  std::vector<FileEntry> entries;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    // A code of its own, so an entry that vanishes or cannot be examined is passed over without
    // ending the listing.
    std::error_code entryError;
    if (!it->is_regular_file(entryError)) continue;
    const fs::path& p = it->path();
    std::string name = p.filename().string();
    if (IsTemporaryName(name)) continue;
    if (!extension.empty() && !EqualsIgnoreCase(p.extension().string(), extension)) continue;
    FileEntry entry;
    entry.path = p;
    entry.name = std::move(name);
    entry.size = it->file_size(entryError);
    const auto written = it->last_write_time(entryError);
    if (!entryError)
      entry.lastWriteTimeUtc = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::file_clock::to_sys(written));
    entries.push_back(std::move(entry));
  }
  // A failed increment ends the loop. The entries gathered so far are dropped, so a partial list
  // never passes for a whole one.
  if (ec) {
    result.status = FromCode("list", folder, ec);
    return result;
  }
  std::sort(entries.begin(), entries.end(), [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
  result.value = std::move(entries);
  return result;
}

FileResult<std::vector<std::uint8_t>> Files::ReadAllBytes(const fs::path& path) {
  return ReadWhole<std::vector<std::uint8_t>>(path);
}

FileResult<std::string> Files::ReadAllText(const fs::path& path) { return ReadWhole<std::string>(path); }

FileResult<std::vector<std::uint8_t>> Files::ReadAllBytesInFolder(const fs::path& path, const fs::path& folder) {
  return ReadWhole<std::vector<std::uint8_t>>(path, &folder);
}

FileStatus Files::WriteAllBytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
  return WriteWhole(path, bytes, Placement::Replace);
}

FileStatus Files::WriteAllText(const fs::path& path, std::string_view text) {
  return WriteWhole(path, AsBytes(text), Placement::Replace);
}

FileStatus Files::WriteNewFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
  // Only an early way out that spares writing a temporary file. A name taken after this check, or
  // by something other than a regular file, is caught when WriteWhole puts the file in place.
  if (FileExists(path)) return Failure(FileError::AlreadyExists, "create", path, "the file already exists");
  return WriteWhole(path, bytes, Placement::NewOnly);
}

FileStatus Files::DeleteFile(const fs::path& path) {
  std::error_code ec;
  // fs::remove would also delete an empty folder, so folders are turned away first.
  if (fs::is_directory(path, ec)) return Failure(FileError::Io, "delete", path, "it is a folder");
  if (!fs::remove(path, ec)) {
    if (ec) return FromCode("delete", path, ec);
    return Failure(FileError::NotFound, "delete", path, "the file does not exist");
  }
  return FileStatus::Success();
}

FileResult<std::chrono::system_clock::time_point> Files::GetLastWriteTime(const fs::path& path) {
  FileResult<std::chrono::system_clock::time_point> result;
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec) {
    result.status = FromCode("read the time of", path, ec);
    return result;
  }
  // file_clock may count from another epoch than system_clock, so the time goes through to_sys
  // before it is cast.
  result.value =
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written));
  return result;
}

FileStatus Files::SetLastWriteTime(const fs::path& path, std::chrono::system_clock::time_point time) {
  std::error_code ec;
  fs::last_write_time(path, std::chrono::file_clock::from_sys(time), ec);
  if (ec) return FromCode("set the time of", path, ec);
  return FileStatus::Success();
}

void Files::SetWriteFaultForTesting(WriteFault fault) { g_writeFault.store(fault); }

}  // namespace platform
