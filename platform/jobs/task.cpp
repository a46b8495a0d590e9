#include "vexa/platform/jobs/task.h"

#include <condition_variable>
#include <thread>
#include <vector>

#include "vexa/platform/app/application.h"
#include "vexa/platform/runtime/runtime.h"

namespace platform {

namespace {
// The background pool: a fixed set of worker threads taking work from one
// queue. Plain threads, a mutex and a condition variable keep it simple and
// fully visible to the thread sanitizer.
class Pool {
 public:
  Pool() {
    const int usable = Application::processorCount();
    const int count = usable < 2 ? 2 : (usable > 8 ? 8 : usable);
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void Enqueue(std::function<void()> work) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(work));
      ++outstanding_;
    }
    wake_.notify_one();
  }
  void WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return outstanding_ == 0; });
  }

 private:
  void Work() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping with nothing left
        work = std::move(queue_.front());
        queue_.pop_front();
      }
      work();  // task bodies catch their own exceptions
      std::lock_guard<std::mutex> lock(mutex_);
      if (--outstanding_ == 0) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  std::size_t outstanding_ = 0;  // queued or running
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}
}  // namespace

namespace detail {

void EnqueueOnPool(std::function<void()> work) { ThePool().Enqueue(std::move(work)); }

void NoteTaskEnded(const std::shared_ptr<TaskStateBase>& state) {
  Runtime* rt = Runtime::CurrentOrNull();
  if (rt == nullptr) {
    state->endSeen.store(true, std::memory_order_release);
    return;
  }
  // The main thread marks the end when it drains its queue, before Update, so
  // awaiting routines resume in the frame after the task ended.
  rt->PostToMainThread([state] { state->endSeen.store(true, std::memory_order_release); });
}

}  // namespace detail

bool WaitForTask::ready() const { return state && state->endSeen.load(std::memory_order_acquire); }

int AsyncSemaphore::running() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return shared_->running;
}

int AsyncSemaphore::waiting() const {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  return static_cast<int>(shared_->queue.size());
}

void AsyncSemaphore::Enter(const std::shared_ptr<Shared>& shared, std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (shared->running >= shared->count) {
      shared->queue.push_back(std::move(work));  // waits without a thread
      return;
    }
    ++shared->running;
  }
  detail::EnqueueOnPool(std::move(work));
}

void AsyncSemaphore::Leave(const std::shared_ptr<Shared>& shared) {
  std::function<void()> next;
  {
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (shared->queue.empty()) {
      --shared->running;
      return;
    }
    next = std::move(shared->queue.front());  // the slot passes to the next waiter
    shared->queue.pop_front();
  }
  detail::EnqueueOnPool(std::move(next));
}

void WaitForAllTasks() { ThePool().WaitIdle(); }

}  // namespace platform
