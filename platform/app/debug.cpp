#include "vexa/platform/app/debug.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "vexa/platform/runtime/unit_work.h"

namespace platform {

std::string LogQuoted(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::size_t shown = std::min(value.size(), kLogQuotedLength);
  // Never cut inside a UTF-8 sequence: back up over continuation bytes.
  if (shown < value.size())
    while (shown > 0 && (static_cast<unsigned char>(value[shown]) & 0xC0) == 0x80) --shown;
  std::string out;
  out.reserve(shown + 32);
  out += '\'';
  for (std::size_t i = 0; i < shown; ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\'': out += "\\'"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  if (shown < value.size()) {
    out += "...' (";
    out += std::to_string(value.size());
    out += " bytes)";
  } else {
    out += '\'';
  }
  return out;
}

namespace {

struct Subscriber {
  Subscriber(const void* k, Debug::Callback cb) : key(k), callback(std::move(cb)) {}
  const void* key;
  Debug::Callback callback;
  std::atomic<bool> active{true};  // cleared on unsubscribe, so a walk in progress skips it
};
using SubscriberList = std::vector<std::shared_ptr<Subscriber>>;

struct LogState {
  std::mutex mutex;  // guards subscribers, assertionHandler and pending
  std::shared_ptr<const SubscriberList> subscribers = std::make_shared<const SubscriberList>();
  std::shared_ptr<const Debug::Callback> assertionHandler;
  std::atomic<std::size_t> subscriberCount{0};
  std::atomic<bool> hasAssertionHandler{false};
  std::atomic<bool> echo{true};
  std::vector<LogLine> pending;  // lines from other threads, in order

  // Main thread only.
  std::vector<LogLine> delivering;  // swapped with pending at delivery, keeps its capacity
  std::vector<LogLine> nested;      // lines logged by a subscriber while a line is delivered
  int depth = 0;
};

// Never destroyed: objects logging from their destructors at exit still find it.
LogState& GetLogState() {
  static LogState* state = new LogState;
  return *state;
}

// The thread that runs static initialisation is the main thread until the
// runtime says otherwise.
std::atomic<std::thread::id> g_mainThread{std::this_thread::get_id()};

bool WantsStack(LogKind kind) { return kind == LogKind::Error || kind == LogKind::Assert || kind == LogKind::Exception; }

std::string CaptureStack() {
  constexpr int kMaxFrames = 24;
  constexpr int kSkipped = 3;  // CaptureStack, Emit and the public entry
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  if (count <= kSkipped) return {};
  char** symbols = backtrace_symbols(frames + kSkipped, count - kSkipped);
  if (symbols == nullptr) return {};
  std::string out;
  for (int i = 0; i < count - kSkipped; ++i) {
    out += symbols[i];
    out += '\n';
  }
  std::free(symbols);
  return out;
}

void Echo(LogKind kind, std::string_view text) {
  const int length = static_cast<int>(text.size());
  if (kind == LogKind::Log) {
    std::fprintf(stdout, "%.*s\n", length, text.data());
  } else {
    // Plain lines wait in the output buffer; flushing them first keeps a
    // warning from landing inside a half-written line when both streams
    // go to one pipe or file.
    std::fflush(stdout);
    const std::string_view name = LogKindName(kind);
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(name.size()), name.data(), length, text.data());
  }
}

bool HasReceiver(const LogState& s, LogKind kind) {
  return s.subscriberCount.load(std::memory_order_acquire) > 0 ||
         (kind == LogKind::Assert && s.hasAssertionHandler.load(std::memory_order_acquire));
}

bool WouldEmit(LogKind kind) {
  const LogState& s = GetLogState();
  return s.echo.load(std::memory_order_relaxed) || HasReceiver(s, kind);
}

void Dispatch(LogState& s, const LogLine& line) {
  std::shared_ptr<const SubscriberList> list;
  std::shared_ptr<const Debug::Callback> handler;
  {
    std::lock_guard lock(s.mutex);
    list = s.subscribers;
    if (line.kind == LogKind::Assert) handler = s.assertionHandler;
  }
  for (const auto& sub : *list) {
    if (!sub->active.load(std::memory_order_acquire)) continue;
    try {
      sub->callback(line);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Log subscriber threw: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "Log subscriber threw.\n");
    }
  }
  if (handler && *handler) (*handler)(line);
}

// Main thread: delivers at once, or after the line being delivered when a
// subscriber logs, so every subscriber sees the lines in the same order.
void DeliverNow(LogState& s, LogLine&& line) {
  if (s.depth > 0) {
    s.nested.push_back(std::move(line));
    return;
  }
  ++s.depth;
  Dispatch(s, line);
  for (std::size_t i = 0; i < s.nested.size(); ++i) {
    LogLine next = std::move(s.nested[i]);
    Dispatch(s, next);
  }
  s.nested.clear();
  --s.depth;
}

void Emit(LogKind kind, std::string_view text, Ref<const Object>&& context) {
  LogState& s = GetLogState();
  const bool echo = s.echo.load(std::memory_order_relaxed);
  const bool deliver = HasReceiver(s, kind);
  if (!echo && !deliver) return;
  if (UnitWork::InsideUnit()) {
    // A unit's line is echoed and delivered with its unit's other main-thread
    // work, so its place among the lines is the same on any worker count;
    // the stack is taken here, where it was logged.
    LogLine line{kind, std::string(text), deliver && WantsStack(kind) ? CaptureStack() : std::string(),
                 std::move(context)};
    UnitWork::OnMainThread([line = std::move(line), echo, deliver]() mutable {
      LogState& state = GetLogState();
      if (echo) Echo(line.kind, line.text);
      if (deliver) DeliverNow(state, std::move(line));
    });
    return;
  }
  if (echo) Echo(kind, text);
  if (!deliver) return;
  LogLine line{kind, std::string(text), WantsStack(kind) ? CaptureStack() : std::string(), std::move(context)};
  if (Debug::IsMainThread()) {
    DeliverNow(s, std::move(line));
  } else {
    std::lock_guard lock(s.mutex);
    s.pending.push_back(std::move(line));
  }
}

}  // namespace

std::string Demangled(const char* mangled) {
  int status = 0;
  char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  if (name == nullptr) return mangled;
  std::string out(name);
  std::free(name);
  return out;
}

std::string_view LogKindName(LogKind kind) {
  switch (kind) {
    case LogKind::Log: return "Log";
    case LogKind::Warning: return "Warning";
    case LogKind::Error: return "Error";
    case LogKind::Assert: return "Assert";
    case LogKind::Exception: return "Exception";
  }
  return "Log";
}

void Debug::Log(std::string_view text, Ref<const Object> context) { Emit(LogKind::Log, text, std::move(context)); }

void Debug::LogWarning(std::string_view text, Ref<const Object> context) {
  Emit(LogKind::Warning, text, std::move(context));
}

void Debug::LogError(std::string_view text, Ref<const Object> context) {
  Emit(LogKind::Error, text, std::move(context));
}

void Debug::LogAssertion(std::string_view text, Ref<const Object> context) {
  Emit(LogKind::Assert, text, std::move(context));
}

void Debug::LogException(const std::exception& exception, Ref<const Object> context) {
  if (!WouldEmit(LogKind::Exception)) return;
  const std::string text = Demangled(typeid(exception).name()) + ": " + exception.what();
  Emit(LogKind::Exception, text, std::move(context));
}

void Debug::LogUnknownException(Ref<const Object> context) {
  Emit(LogKind::Exception, "Exception: unknown exception", std::move(context));
}

void Debug::AssertFailed(const char* condition, std::string_view message, const char* file, int line,
                         Ref<const Object> context) {
  if (!WouldEmit(LogKind::Assert)) return;
  const std::string text = fmt::format("Assertion failed: {} ({}) at {}:{}", message, condition, file, line);
  Emit(LogKind::Assert, text, std::move(context));
}

namespace {
// Swaps in a list without the key's entry, plus the new entry when given.
void ReplaceSubscriber(const void* key, std::shared_ptr<Subscriber> entry) {
  LogState& s = GetLogState();
  std::lock_guard lock(s.mutex);
  auto list = std::make_shared<SubscriberList>();
  list->reserve(s.subscribers->size() + 1);
  for (const auto& sub : *s.subscribers) {
    if (sub->key == key)
      sub->active.store(false, std::memory_order_release);
    else
      list->push_back(sub);
  }
  if (entry) list->push_back(std::move(entry));
  s.subscriberCount.store(list->size(), std::memory_order_release);
  s.subscribers = std::move(list);
}
}  // namespace

void Debug::Subscribe(const void* receiverKey, Callback callback) {
  ReplaceSubscriber(receiverKey, std::make_shared<Subscriber>(receiverKey, std::move(callback)));
}

void Debug::Unsubscribe(const void* receiverKey) { ReplaceSubscriber(receiverKey, nullptr); }

std::size_t Debug::subscriberCount() { return GetLogState().subscriberCount.load(std::memory_order_acquire); }

void Debug::SetAssertionHandler(Callback handler) {
  LogState& s = GetLogState();
  std::shared_ptr<const Callback> stored;
  if (handler) stored = std::make_shared<const Callback>(std::move(handler));
  std::lock_guard lock(s.mutex);
  s.hasAssertionHandler.store(stored != nullptr, std::memory_order_release);
  s.assertionHandler = std::move(stored);
}

void Debug::DeliverPending() {
  if (!IsMainThread()) return;
  LogState& s = GetLogState();
  if (s.depth > 0) return;  // a subscriber asked; the outer delivery goes on
  {
    std::lock_guard lock(s.mutex);
    if (s.pending.empty()) return;
    s.delivering.swap(s.pending);
  }
  for (LogLine& line : s.delivering) DeliverNow(s, std::move(line));
  s.delivering.clear();
}

void Debug::SetMainThread() { g_mainThread.store(std::this_thread::get_id(), std::memory_order_release); }

bool Debug::IsMainThread() { return g_mainThread.load(std::memory_order_acquire) == std::this_thread::get_id(); }

void Debug::SetEcho(bool echo) { GetLogState().echo.store(echo, std::memory_order_relaxed); }

bool Debug::echo() { return GetLogState().echo.load(std::memory_order_relaxed); }

}  // namespace platform
