#pragma once
// Test helpers for the application log: LogCapture records every line logged
// while it lives; ExpectAssertions lets a test log Assert lines on purpose
// (otherwise the test runner turns each Assert line into a failure).

#include <cstddef>
#include <string_view>
#include <vector>

#include "vexa/platform/app/debug.h"

namespace platform_test {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<platform::LogLine>& lines() const { return lines_; }
  std::size_t Count(platform::LogKind kind) const;
  // Lines of this kind whose text contains the fragment.
  std::size_t Count(platform::LogKind kind, std::string_view fragment) const;
  bool Contains(std::string_view fragment) const;
  bool Contains(platform::LogKind kind, std::string_view fragment) const { return Count(kind, fragment) > 0; }
  void Clear() { lines_.clear(); }

 private:
  std::vector<platform::LogLine> lines_;
};

// While one lives, Assert lines are expected: they are counted instead of
// failing the test.
class ExpectAssertions {
 public:
  ExpectAssertions();
  ~ExpectAssertions();
  ExpectAssertions(const ExpectAssertions&) = delete;
  ExpectAssertions& operator=(const ExpectAssertions&) = delete;
  // Assert lines seen since this scope began.
  std::size_t count() const;

 private:
  std::size_t start_;
};

// Installs the handler that fails the running test on an unexpected Assert
// line (the test main calls it once).
void InstallAssertionGuard();

}  // namespace platform_test
