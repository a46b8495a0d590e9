/*
 * Checks that clipboard text is kept in process and goes through a backend while one is set.
 */
#include <string>

#include <gtest/gtest.h>

#include "vexa/platform/storage/clipboard.h"

namespace {

using platform::Clipboard;

TEST(ClipboardTest, KeepsTextInProcessAndHandsItToABackend) {
  Clipboard::SetText("bench results");
  EXPECT_EQ(Clipboard::text(), "bench results");
  std::string system = "from the system";
  Clipboard::SetBackend({[&] { return system; }, [&](std::string_view t) { system = t; }});
  EXPECT_EQ(Clipboard::text(), "from the system");
  Clipboard::SetText("copied");
  EXPECT_EQ(system, "copied");
  // The lambdas refer to a local, so they are replaced before it dies.
  Clipboard::SetBackend({});
  EXPECT_EQ(Clipboard::text(), "copied");
}

}  // namespace
