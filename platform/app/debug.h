#pragma once
// The application log: lines of five kinds with a text, a stack text and an
// optional context object, handed to every subscriber and echoed to the
// console. Logging works from any thread. A line logged on the main thread
// reaches the subscribers before the call returns; a line logged on another
// thread is queued and reaches them on the main thread, in order, at the next
// DeliverPending() (the runtime calls it at the start of each frame).
// A line logged while nobody subscribes is only echoed. A log with no
// subscriber and echo off allocates nothing.

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "vexa/platform/scene/object.h"
#include "vexa/platform/scene/ref.h"

namespace platform {

enum class LogKind { Log, Warning, Error, Assert, Exception };

// "Log", "Warning", "Error", "Assert" or "Exception".
std::string_view LogKindName(LogKind kind);

struct LogLine {
  LogKind kind = LogKind::Log;
  std::string text;               // the message
  std::string stackText;          // a short backtrace for errors, asserts and exceptions; may be empty
  Ref<const Object> context;      // the object the line is about; absent once it is freed
};

// A C++ type name from its mangled form ("N5probe6ScriptE" -> "probe::Script");
// the mangled text when it cannot be read.
std::string Demangled(const char* mangled);

// A value the program did not make (a name or text read from a file, typed by
// a user or received) as it goes into a log line: in single quotes, control
// characters, the quote and the backslash escaped ("\n", "\x00", "\'"), and
// cut after kLogQuotedLength bytes with "..." and the full length appended.
inline constexpr std::size_t kLogQuotedLength = 200;
std::string LogQuoted(std::string_view value);

class Debug {
 public:
  using Callback = std::function<void(const LogLine&)>;

  // Any thread. The context may be a pointer or a Ref to any object; it is
  // only read for its id here.
  static void Log(std::string_view text, Ref<const Object> context = {});
  static void LogWarning(std::string_view text, Ref<const Object> context = {});
  static void LogError(std::string_view text, Ref<const Object> context = {});
  static void LogAssertion(std::string_view text, Ref<const Object> context = {});
  // Text: the exception's type name, demangled, then ": " and its message.
  static void LogException(const std::exception& exception, Ref<const Object> context = {});
  // Text: "Exception: " and the message, for a caught value of unknown type.
  static void LogUnknownException(Ref<const Object> context = {});

  // Subscribers receive every line, on the main thread. The key identifies the
  // subscription (usually the receiver's address); subscribing again with the
  // same key replaces its callback. Unsubscribing inside a callback is safe:
  // the removed callback gets no further line.
  static void Subscribe(const void* receiverKey, Callback callback);
  static void Unsubscribe(const void* receiverKey);
  static std::size_t subscriberCount();

  // A handler for Assert lines alone (the test runner turns them into
  // failures); it does not count as a subscriber. Empty to clear.
  static void SetAssertionHandler(Callback handler);

  // Hands the lines queued by other threads to the subscribers, in order.
  // Main thread only; allocates nothing when the queue is empty.
  static void DeliverPending();

  // Makes the calling thread the main thread (the runtime calls it at start;
  // until then the thread that initialised the program is the main thread).
  static void SetMainThread();
  static bool IsMainThread();

  // Console echo: Log lines to stdout, the other kinds to stderr. On by default.
  static void SetEcho(bool echo);
  static bool echo();

  // Implementation of PLATFORM_ASSERT.
  static void AssertFailed(const char* condition, std::string_view message, const char* file, int line,
                           Ref<const Object> context = {});
};

}  // namespace platform

// Logs an Assert line naming the condition and its place when cond is false.
#define PLATFORM_ASSERT(cond, message)                                               \
  do {                                                                               \
    if (!(cond)) ::platform::Debug::AssertFailed(#cond, (message), __FILE__, __LINE__); \
  } while (false)
