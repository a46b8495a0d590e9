/*
 * Checks how log lines reach subscribers, mostly through a LogCapture that stores what it
 * receives. Lines logged on the main thread are delivered at once, while those from another thread
 * wait for DeliverPending. The remaining tests cover the text built for exceptions, assertions and
 * quoted values, and the cost of logging when nobody listens.
 */
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/app/debug.h"
#include "tests/support/log_capture.h"

namespace {

using platform::Debug;
using platform::LogKind;

TEST(DebugTest, MainThreadLinesArriveAtOnceWithKindTextAndContext) {
  platform_test::LogCapture log;
  platform::Object target("Target");
  Debug::Log("hello");
  Debug::LogWarning("careful", &target);
  Debug::LogError("broken");
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(log.lines()[0].kind, LogKind::Log);
  EXPECT_EQ(log.lines()[0].text, "hello");
  EXPECT_FALSE(log.lines()[0].context);
  EXPECT_EQ(log.lines()[1].kind, LogKind::Warning);
  EXPECT_EQ(log.lines()[1].context.get(), &target);
  EXPECT_EQ(log.lines()[2].kind, LogKind::Error);
  EXPECT_FALSE(log.lines()[2].stackText.empty());
}

TEST(DebugTest, ContextReadsAbsentOnceItsObjectIsFreed) {
  platform_test::LogCapture log;
  {
    platform::Object target("Gone");
    Debug::Log("about it", &target);
    EXPECT_TRUE(log.lines().at(0).context);
  }
  // The captured line outlives the target, so its context must notice the object's end instead of
  // keeping a dangling pointer.
  EXPECT_FALSE(log.lines().at(0).context);
}

TEST(DebugTest, LinesFromAnotherThreadArriveOnlyAtDeliverPendingInOrder) {
  platform_test::LogCapture log;
  std::thread worker([] {
    for (int i = 0; i < 5; ++i) Debug::Log("worker " + std::to_string(i));
    Debug::LogError("worker done");
  });
  // Joining first means that all six lines have been logged, so the empty capture shows they are
  // waiting, not late.
  worker.join();
  EXPECT_TRUE(log.lines().empty());
  Debug::DeliverPending();
  ASSERT_EQ(log.lines().size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(log.lines()[i].text, "worker " + std::to_string(i));
  EXPECT_EQ(log.lines()[5].kind, LogKind::Error);
  // A second delivery adds nothing, because the first one emptied the queue.
  Debug::DeliverPending();
  EXPECT_EQ(log.lines().size(), 6u);
}

TEST(DebugTest, LogExceptionNamesTheDemangledTypeAndMessage) {
  struct Custom : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  platform_test::LogCapture log;
  Debug::LogException(std::out_of_range("index 7"));
  try {
    throw Custom("custom failure");
  } catch (const std::exception& e) {
    // Caught through the base class, so the name in the line has to come from the object's dynamic
    // type.
    Debug::LogException(e);
  }
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0].kind, LogKind::Exception);
  EXPECT_EQ(log.lines()[0].text, "std::out_of_range: index 7");
  // Custom is local to this test, so its demangled name carries enclosing scopes; only the tail is
  // compared.
  EXPECT_NE(log.lines()[1].text.find("Custom: custom failure"), std::string::npos) << log.lines()[1].text;
}

TEST(DebugTest, AssertMacroLogsOnlyWhenTheConditionFails) {
  platform_test::LogCapture log;
  // Announces that an assertion is expected; without it the failing one below would fail the test.
  platform_test::ExpectAssertions expected;
  int value = 3;
  PLATFORM_ASSERT(value == 3, "holds");
  EXPECT_TRUE(log.lines().empty());
  // Must stay directly above the assertion, since the expected line number is this one plus 1.
  const int assertLine = __LINE__ + 1;
  PLATFORM_ASSERT(value == 4, "value must be four");
  ASSERT_EQ(log.lines().size(), 1u);
  const auto& line = log.lines()[0];
  EXPECT_EQ(line.kind, LogKind::Assert);
  EXPECT_NE(line.text.find("value must be four"), std::string::npos);
  EXPECT_NE(line.text.find("value == 4"), std::string::npos);
  EXPECT_NE(line.text.find("app_debug_test.cpp:" + std::to_string(assertLine)), std::string::npos) << line.text;
  EXPECT_EQ(expected.count(), 1u);
}

TEST(DebugTest, SubscriberLoggingAndUnsubscribingInsideACallbackIsOrdered) {
  platform_test::LogCapture log;
  int calls = 0;
  int key = 0;
  Debug::Subscribe(&key, [&](const platform::LogLine& line) {
    ++calls;
    // Logged from inside a callback, this line must not re-enter the same subscriber: calls stays
    // at 1, and the capture receives it between "first" and "second".
    if (line.text == "first") Debug::Log("from subscriber");
    Debug::Unsubscribe(&key);
  });
  Debug::Log("first");
  Debug::Log("second");
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(log.lines().size(), 3u);
  EXPECT_EQ(log.lines()[0].text, "first");
  EXPECT_EQ(log.lines()[1].text, "from subscriber");
  EXPECT_EQ(log.lines()[2].text, "second");
}

// Values quoted into log lines: escaped so one line stays one line, and cut
// at a UTF-8 boundary past the cap with the full length said.
TEST(DebugTest, LogQuotedEscapesAndCaps) {
  // The cap is 200 bytes of the value, and the count in brackets is the value's full length, here
  // 199 + 2 + 4 = 205 in the last row. The explicit length 8 in the third row keeps the embedded
  // zero byte, which would otherwise end the string.
  const struct {
    std::string value;
    std::string quoted;
  } rows[] = {
      {"Asphalt", "'Asphalt'"},
      {"", "''"},
      {std::string("a\nb\r\tc\0d", 8), "'a\\nb\\r\\tc\\x00d'"},
      {"it's \\ \x7f \x1b", "'it\\'s \\\\ \\x7f \\x1b'"},
      {"caf\xC3\xA9", "'caf\xC3\xA9'"},
      {std::string(250, 'x'), "'" + std::string(200, 'x') + "...' (250 bytes)"},
      // The cap falls inside the two bytes of an e-acute: the whole character goes.
      {std::string(199, 'x') + "\xC3\xA9" + "tail", "'" + std::string(199, 'x') + "...' (205 bytes)"},
  };
  for (const auto& row : rows) EXPECT_EQ(platform::LogQuoted(row.value), row.quoted);
}

TEST(DebugTest, LogWithoutSubscriberOrEchoAllocatesNothing) {
  // A subscriber would need the line built, so the test is meaningful only with none left over
  // from earlier tests.
  ASSERT_EQ(Debug::subscriberCount(), 0u);
  const bool echo = Debug::echo();
  Debug::SetEcho(false);
  // Opened after the set-up, so only the logging calls are measured; copying the long text into an
  // owning string would show up here.
  platform::AllocationScope scope;
  Debug::Log("a line nobody reads, long enough to leave any small-string buffer behind");
  Debug::LogError("an error nobody reads");
  Debug::DeliverPending();
  EXPECT_EQ(scope.bytes(), 0u);
  Debug::SetEcho(echo);
}

}  // namespace

namespace {
TEST(DebugTest, UnexpectedAssertFailsTheRunningTest) {
  // The macro catches the failure and passes only if the statement produces exactly one non-fatal
  // failure containing this text. No ExpectAssertions is alive here, which is what makes the
  // assertion unexpected.
  EXPECT_NONFATAL_FAILURE(PLATFORM_ASSERT(1 + 1 == 3, "arithmetic"), "Unexpected assertion");
}
}  // namespace
