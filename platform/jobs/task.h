#pragma once
// Background tasks on the host's thread pool (a fixed set of plain worker
// threads, at most 8, sharing one queue): a task runs a function on a worker
// thread and ends Completed (with its result), Faulted (with the
// exception's message) or Canceled (its token was cancelled before or while it
// ran; a result it still produced is dropped). Results are read on the main
// thread; nothing calls back into game code from a worker.
//
// A coroutine awaits a task with `co_await WaitForTask(task)` and resumes on
// the main thread in the frame after the task ended.
//
// An AsyncSemaphore limits how many tasks run at once: tasks started through
// it wait in a queue, holding no thread, until a slot frees.

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "vexa/platform/runtime/coroutine.h"

namespace platform {

// Shared cancellation flag: the source cancels, tokens observe.
class CancellationToken {
 public:
  CancellationToken() = default;
  bool IsCancellationRequested() const { return flag_ && flag_->load(std::memory_order_acquire); }
  bool CanBeCanceled() const { return static_cast<bool>(flag_); }

 private:
  friend class CancellationTokenSource;
  explicit CancellationToken(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
  std::shared_ptr<std::atomic<bool>> flag_;
};

class CancellationTokenSource {
 public:
  CancellationTokenSource() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  void Cancel() { flag_->store(true, std::memory_order_release); }
  bool IsCancellationRequested() const { return flag_->load(std::memory_order_acquire); }
  CancellationToken Token() const { return CancellationToken(flag_); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

enum class TaskStatus { Pending, Running, Completed, Faulted, Canceled };

namespace detail {
struct TaskStateBase {
  std::atomic<TaskStatus> status{TaskStatus::Pending};
  std::string fault;                        // the exception's message when Faulted
  CancellationToken token;
  std::atomic<bool> endSeen{false};  // the main thread has seen the end (or there is no runtime)
  bool ended() const {
    const TaskStatus s = status.load(std::memory_order_acquire);
    return s == TaskStatus::Completed || s == TaskStatus::Faulted || s == TaskStatus::Canceled;
  }
};
template <class T>
struct TaskState : TaskStateBase {
  std::optional<T> result;
};
template <>
struct TaskState<void> : TaskStateBase {};

// Runs `work` on a pool thread.
void EnqueueOnPool(std::function<void()> work);
// Called on the worker when a task ended: stamps the frame on the main thread.
void NoteTaskEnded(const std::shared_ptr<TaskStateBase>& state);
}  // namespace detail

template <class T>
class Task {
 public:
  Task() = default;

  TaskStatus status() const { return state_ ? state_->status.load(std::memory_order_acquire) : TaskStatus::Canceled; }
  bool IsCompleted() const { return state_ && state_->ended(); }
  bool IsCompletedSuccessfully() const { return status() == TaskStatus::Completed; }
  bool IsFaulted() const { return status() == TaskStatus::Faulted; }
  bool IsCanceled() const { return status() == TaskStatus::Canceled; }
  // The fault message of a faulted task; empty otherwise.
  std::string fault() const { return IsFaulted() ? state_->fault : std::string(); }
  // The result of a successfully completed task; nothing otherwise.
  template <class U = T>
    requires(!std::is_void_v<U>)
  const std::optional<U>& result() const {
    static const std::optional<U> none;
    return IsCompletedSuccessfully() ? state_->result : none;
  }
  bool valid() const { return static_cast<bool>(state_); }

  const std::shared_ptr<detail::TaskStateBase> state() const { return state_; }

 private:
  template <class F>
  friend auto RunTask(F&& work, CancellationToken token);
  friend class AsyncSemaphore;
  static Task Make(CancellationToken token) {
    Task task;
    task.state_ = std::make_shared<detail::TaskState<T>>();
    task.state_->token = std::move(token);
    return task;
  }
  std::shared_ptr<detail::TaskState<T>> state_;
};

namespace detail {
template <class T, class F>
void Execute(const std::shared_ptr<TaskState<T>>& state, F& work) {
  if (state->token.IsCancellationRequested()) {
    state->status.store(TaskStatus::Canceled, std::memory_order_release);
    NoteTaskEnded(state);
    return;
  }
  state->status.store(TaskStatus::Running, std::memory_order_release);
  TaskStatus end = TaskStatus::Completed;
  try {
    if constexpr (std::is_void_v<T>) {
      work(state->token);
    } else {
      state->result.emplace(work(state->token));
    }
  } catch (const std::exception& e) {
    state->fault = e.what();
    end = TaskStatus::Faulted;
  } catch (...) {
    state->fault = "unknown exception";
    end = TaskStatus::Faulted;
  }
  if (end == TaskStatus::Completed && state->token.IsCancellationRequested()) {
    if constexpr (!std::is_void_v<T>) state->result.reset();  // a cancelled task's result is dropped
    end = TaskStatus::Canceled;
  }
  state->status.store(end, std::memory_order_release);
  NoteTaskEnded(state);
}
}  // namespace detail

// Starts work(CancellationToken) on the pool; the task's type follows the
// work's return type.
template <class F>
auto RunTask(F&& work, CancellationToken token = {}) {
  auto task = Task<std::invoke_result_t<F&, CancellationToken>>::Make(token);
  detail::EnqueueOnPool([state = task.state_, fn = std::forward<F>(work)]() mutable { detail::Execute(state, fn); });
  return task;
}

// At most `count` tasks started through it run at once; the others wait in a
// queue without holding a thread.
class AsyncSemaphore {
 public:
  explicit AsyncSemaphore(int count) : shared_(std::make_shared<Shared>(count < 1 ? 1 : count)) {}
  AsyncSemaphore(const AsyncSemaphore&) = delete;
  AsyncSemaphore& operator=(const AsyncSemaphore&) = delete;

  template <class F>
  auto Run(F&& work, CancellationToken token = {}) {
    auto task = Task<std::invoke_result_t<F&, CancellationToken>>::Make(token);
    std::shared_ptr<Shared> shared = shared_;
    Enter(shared, [state = task.state_, shared, fn = std::forward<F>(work)]() mutable {
      detail::Execute(state, fn);
      Leave(shared);
    });
    return task;
  }

  int count() const { return shared_->count; }
  // Slots in use right now.
  int running() const;
  int waiting() const;

 private:
  struct Shared {
    explicit Shared(int c) : count(c) {}
    const int count;
    mutable std::mutex mutex;
    int running = 0;
    std::deque<std::function<void()>> queue;
  };
  static void Enter(const std::shared_ptr<Shared>& shared, std::function<void()> work);
  static void Leave(const std::shared_ptr<Shared>& shared);
  std::shared_ptr<Shared> shared_;
};

// Waits for a task to end; resumes in the main thread's frame after the end.
struct WaitForTask {
  template <class T>
  explicit WaitForTask(const Task<T>& task) : state(task.state()) {}
  bool ready() const;
  std::shared_ptr<detail::TaskStateBase> state;
};

// Blocks the calling thread until every task started so far has ended (main
// thread: tests and shutdown; the runtime's teardown calls it).
void WaitForAllTasks();

}  // namespace platform
