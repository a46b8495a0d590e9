#pragma once
// Coroutines: C++20 routines returning platform::Coroutine that await wait
// instructions. Creating one runs nothing. Whoever drives it (the runtime, for
// routines started with Behaviour::StartCoroutine, or another routine through
// MoveNext/Current/Dispose) decides when it resumes. Awaiting another Coroutine
// runs its first step at once; the caller resumes when it ends. Resuming and
// awaiting allocate nothing.

#include <coroutine>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <exception>
#include <utility>

namespace platform {

struct NextFrame {};
struct WaitForFixedUpdate {};
struct WaitForEndOfFrame {};
struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;  // s of scaled game time
};
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;  // s of real (unscaled) time
};

enum class YieldKind : std::uint8_t {
  None, NextFrame, FixedUpdate, EndOfFrame, Seconds, SecondsRealtime, Nested, Condition
};

// A wait on a condition of its own: any type with `bool ready() const`,
// asked in each frame's routine pass after the one it was awaited in.
template <class W>
concept CustomWait = requires(const W& w) {
  { w.ready() } -> std::convertible_to<bool>;
};

// What a routine awaited last, with the moment the wait started.
struct YieldInstruction {
  YieldKind kind = YieldKind::None;
  float seconds = 0.0f;
  std::int64_t startTicks = 0;   // game or real clock when awaited
  std::uint64_t startFrame = 0;  // frame count when awaited
  std::uint64_t startPass = 0;   // routine pass counter when awaited
  const void* condition = nullptr;                 // Condition: the awaited object
  bool (*conditionReady)(const void*) = nullptr;   // Condition: asks it
};

class Coroutine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    YieldInstruction current;
    Handle nested;  // the routine this one awaits, owned by the awaiting frame
    std::exception_ptr error;

    Coroutine get_return_object() { return Coroutine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    struct WaitAwaiter {
      bool await_ready() const noexcept { return false; }
      void await_suspend(Handle) const noexcept {}
      void await_resume() const noexcept {}
    };
    WaitAwaiter Wait(YieldKind kind, float seconds);
    WaitAwaiter await_transform(NextFrame) { return Wait(YieldKind::NextFrame, 0.0f); }
    WaitAwaiter await_transform(WaitForFixedUpdate) { return Wait(YieldKind::FixedUpdate, 0.0f); }
    WaitAwaiter await_transform(WaitForEndOfFrame) { return Wait(YieldKind::EndOfFrame, 0.0f); }
    WaitAwaiter await_transform(const WaitForSeconds& w) { return Wait(YieldKind::Seconds, w.seconds); }
    WaitAwaiter await_transform(const WaitForSecondsRealtime& w) {
      return Wait(YieldKind::SecondsRealtime, w.seconds);
    }

    template <CustomWait W>
    struct ConditionAwaiter {
      W wait;  // kept in the routine's frame while it waits
      promise_type* self;
      bool await_ready() const noexcept { return false; }
      void await_suspend(Handle) noexcept {
        self->Wait(YieldKind::Condition, 0.0f);
        self->current.condition = &wait;
        self->current.conditionReady = [](const void* w) { return static_cast<const W*>(w)->ready(); };
      }
      void await_resume() const noexcept {}
    };
    template <CustomWait W>
    ConditionAwaiter<std::remove_cvref_t<W>> await_transform(W&& wait) {
      return {std::forward<W>(wait), this};
    }

    struct NestedAwaiter;
    NestedAwaiter await_transform(Coroutine&& routine);
    NestedAwaiter await_transform(Coroutine& routine);
  };

  Coroutine() = default;
  Coroutine(Coroutine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Coroutine& operator=(Coroutine&& other) noexcept {
    if (this != &other) {
      Dispose();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Coroutine(const Coroutine&) = delete;
  Coroutine& operator=(const Coroutine&) = delete;
  ~Coroutine() { Dispose(); }

  // Runs to the next await; false once the routine has finished. When the
  // routine awaits another routine, that one is advanced first, and this one
  // goes on once it ends. An exception escaping the routine is rethrown here.
  bool MoveNext();
  // What the routine awaited last.
  const YieldInstruction& Current() const { return handle_.promise().current; }
  // Destroys the routine (inner routines first); its scope guards run once.
  void Dispose() {
    if (handle_) {
      handle_.destroy();
      handle_ = {};
    }
  }
  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  Handle handle() const { return handle_; }

  // Resumes the routine once; used by drivers that check waits themselves.
  static void ResumeStep(Handle h);

 private:
  explicit Coroutine(Handle h) : handle_(h) {}
  Handle handle_;
};

// Awaiting another routine: its first step runs at once; the caller goes on
// when it ends (at once when it ended in that first step).
struct Coroutine::promise_type::NestedAwaiter {
  Coroutine owned;     // set when awaiting a temporary routine
  Coroutine* routine;  // the awaited routine when awaiting a named one
  promise_type* self;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(Handle) noexcept;
  void await_resume();
};

// The clock readings a wait starts from. The runtime provides them; without a
// runtime all read zero.
struct CoroutineClock {
  static std::int64_t GameTicks();
  static std::int64_t RealTicks();
  static std::uint64_t Frame();
  static std::uint64_t Pass();
};

}  // namespace platform
