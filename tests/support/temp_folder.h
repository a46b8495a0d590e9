#pragma once
// A fresh, empty folder under the system's temporary folder, removed with
// everything in it when the object goes away. Unique per process and object,
// so parallel test processes never share one.

#include <filesystem>

namespace platform_test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace platform_test
