/*
 * Connects tests to the application log in two separate ways. A LogCapture copies lines into its
 * own list through a subscription, while the assertion handler keeps a running total and fails the
 * test when no ExpectAssertions scope is alive.
 */
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace platform_test {

namespace {
int g_expecting = 0;            // live ExpectAssertions scopes
std::size_t g_assertsSeen = 0;  // Assert lines seen by the guard
}  // namespace

LogCapture::LogCapture() {
  // The subscription is keyed by this object and its callback holds `this`, so the destructor has
  // to unsubscribe with the same key.
  platform::Debug::Subscribe(this, [this](const platform::LogLine& line) { lines_.push_back(line); });
}

LogCapture::~LogCapture() { platform::Debug::Unsubscribe(this); }

std::size_t LogCapture::Count(platform::LogKind kind) const {
  std::size_t n = 0;
  for (const auto& line : lines_) n += line.kind == kind ? 1 : 0;
  return n;
}

std::size_t LogCapture::Count(platform::LogKind kind, std::string_view fragment) const {
  std::size_t n = 0;
  for (const auto& line : lines_) n += line.kind == kind && line.text.find(fragment) != std::string::npos ? 1 : 0;
  return n;
}

bool LogCapture::Contains(std::string_view fragment) const {
  for (const auto& line : lines_)
    if (line.text.find(fragment) != std::string::npos) return true;
  return false;
}

// Remembers the running total instead of resetting it, so nested scopes count independently: a
// start of 3 and a total of 5 give 2.
ExpectAssertions::ExpectAssertions() : start_(g_assertsSeen) { ++g_expecting; }
ExpectAssertions::~ExpectAssertions() { --g_expecting; }
std::size_t ExpectAssertions::count() const { return g_assertsSeen - start_; }

void InstallAssertionGuard() {
  platform::Debug::SetAssertionHandler([](const platform::LogLine& line) {
    ++g_assertsSeen;
    if (g_expecting == 0) ADD_FAILURE() << "Unexpected assertion: " << line.text;
  });
}

}  // namespace platform_test
