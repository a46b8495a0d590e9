// Background tasks: results, faults, cancellation, the semaphore's limit and
// routines that await a task.
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/platform/jobs/native_array.h"
#include "vexa/platform/jobs/task.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;
using TaskTest = platform_test::RuntimeTest;

TEST_F(TaskTest, ResultFaultAndCancellation) {
  Task<int> ok = RunTask([](CancellationToken) { return 42; });
  Task<int> faulted = RunTask([](CancellationToken) -> int { throw std::runtime_error("disk gone"); });
  CancellationTokenSource before;
  // Canceling before the task is created means its body is never called, which the ran flag
  // confirms.
  before.Cancel();
  std::atomic<bool> ran{false};
  Task<void> skipped = RunTask([&ran](CancellationToken) { ran = true; }, before.Token());
  CancellationTokenSource during;
  // Lets the test wait until the body is running. A cancel that came earlier could skip the body,
  // and the late result would not be tested.
  std::atomic<bool> started{false};
  Task<int> dropped = RunTask(
      [&](CancellationToken token) {
        started = true;
        while (!token.IsCancellationRequested()) std::this_thread::yield();
        return 7;  // produced after the cancel: dropped
      },
      during.Token());
  while (!started) std::this_thread::yield();
  during.Cancel();
  WaitForAllTasks();

  EXPECT_TRUE(ok.IsCompletedSuccessfully());
  EXPECT_EQ(ok.result(), 42);
  EXPECT_TRUE(faulted.IsFaulted());
  // The fault text is the exception's what(), and the result stays an empty optional.
  EXPECT_EQ(faulted.fault(), "disk gone");
  EXPECT_FALSE(faulted.result().has_value());
  EXPECT_TRUE(skipped.IsCanceled());
  EXPECT_FALSE(ran);
  EXPECT_TRUE(dropped.IsCanceled());
  EXPECT_FALSE(dropped.result().has_value());
}

TEST_F(TaskTest, SemaphoreNeverRunsMoreThanItsCount) {
  AsyncSemaphore gate(2);
  // now counts the bodies running at this moment, and most keeps the highest count seen.
  std::atomic<int> now{0}, most{0};
  std::vector<Task<void>> tasks;
  for (int i = 0; i < 12; ++i)
    tasks.push_back(gate.Run([&](CancellationToken) {
      const int n = ++now;
      int seen = most.load();
      // Raises the maximum without a lock. When another thread changes it first, the failed
      // exchange reloads seen and the test runs again: with n = 2 and seen = 1 it stores 2, but if
      // seen has become 2 the loop ends.
      while (n > seen && !most.compare_exchange_weak(seen, n)) {
      }
      // Holding the slot for a moment lets bodies overlap, so the maximum can reach 2 and not just
      // stay below it.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      --now;
    }));
  // Waiting tasks are queued, not parked on threads.
  EXPECT_LE(gate.running(), 2);
  WaitForAllTasks();
  while (gate.running() > 0) WaitForAllTasks();
  // Equality checks both sides: the limit was kept, and both slots were in use at once.
  EXPECT_EQ(most.load(), 2);
  for (const auto& t : tasks) EXPECT_TRUE(t.IsCompletedSuccessfully());
  EXPECT_EQ(gate.waiting(), 0);
}

// Tasks queued behind the semaphore wait without a thread: with two holding
// its slots and eight queued, plain tasks still get the pool's other threads.
TEST_F(TaskTest, SemaphoreWaitersHoldNoThread) {
  // The two held tasks spin on two threads, so the plain tasks need another. The standard lets
  // this call return 0 when the number is unknown, and then the test is skipped too.
  if (std::thread::hardware_concurrency() < 3) GTEST_SKIP() << "the pool needs a third thread";
  AsyncSemaphore gate(2);
  std::atomic<bool> release{false};
  std::atomic<int> started{0};
  std::vector<Task<void>> held;
  for (int i = 0; i < 10; ++i)
    held.push_back(gate.Run([&](CancellationToken) {
      ++started;
      while (!release) std::this_thread::yield();
    }));
  while (started < 2) std::this_thread::yield();
  // Both slots are known to be taken here, which makes the counts exact: 10 tasks less 2 running
  // leaves 8 waiting.
  EXPECT_EQ(gate.running(), 2);
  EXPECT_EQ(gate.waiting(), 8);
  std::vector<Task<int>> others;
  for (int i = 0; i < 16; ++i) others.push_back(RunTask([i](CancellationToken) { return i; }));
  // If the waiters did block the pool, the plain tasks would not finish. The deadline turns that
  // into failed comparisons instead of a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (const auto& t : others)
    while (!t.IsCompleted() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  for (std::size_t i = 0; i < others.size(); ++i) EXPECT_EQ(others[i].result(), static_cast<int>(i));
  EXPECT_EQ(started.load(), 2);
  // Has to come before the wait below, because the held tasks spin until it is set.
  release = true;
  WaitForAllTasks();
  EXPECT_EQ(started.load(), 10);
  for (const auto& t : held) EXPECT_TRUE(t.IsCompletedSuccessfully());
}

// Host for the routine, which leaves its findings in these fields. A resumedFrame of 0 means it
// has not resumed yet.
class Awaiter : public Behaviour {
  PLATFORM_TYPE(Awaiter, Behaviour, "Tests.TaskAwaiter", 0)
 public:
  std::uint64_t resumedFrame = 0;
  bool resumedOnMain = false;
};

TEST_F(TaskTest, ARoutineAwaitingATaskResumesOnTheMainThreadTheFrameAfter) {
  auto* host = GameObject::Create("A")->AddComponent<Awaiter>();
  std::atomic<bool> release{false};
  Task<int> task = RunTask([&release](CancellationToken) {
    while (!release) std::this_thread::yield();
    return 1;
  });
  const std::thread::id mainThread = std::this_thread::get_id();
  // Everything is passed as parameters and nothing is captured. Parameters are copied into the
  // coroutine's frame, while the lambda object itself is gone after this statement, before the
  // routine resumes.
  host->StartCoroutine([](Awaiter* self, Task<int> t, std::thread::id main) -> Coroutine {
    co_await WaitForTask(t);
    self->resumedFrame = Time::frameCount();
    self->resumedOnMain = std::this_thread::get_id() == main;
  }(host, task, mainThread));
  rt().RunFrames(3);
  // Three frames have passed with the task still spinning, so the wait must not have ended early.
  EXPECT_EQ(host->resumedFrame, 0u);
  release = true;
  WaitForAllTasks();  // the task ends during frame 3's aftermath
  // Waiting runs no frame, so the count stands still here and the routine can resume in the next
  // frame at the earliest.
  const std::uint64_t endedBy = Time::frameCount();
  rt().Frame();
  EXPECT_EQ(host->resumedFrame, endedBy + 1);
  EXPECT_TRUE(host->resumedOnMain);
}

}  // namespace

namespace {

// Follows one array from creation through a move to disposal. The elements start with their
// default values, as the last one shows.
TEST(NativeArrayTest, AllocatedOnceFreedTwiceSafely) {
  struct Wheel {
    float load = 0.0f;
    int index = 0;
  };
  platform::NativeArray<Wheel> wheels(8);
  ASSERT_TRUE(wheels.IsCreated());
  EXPECT_EQ(wheels.Length(), 8u);
  EXPECT_EQ(wheels[7].load, 0.0f);
  wheels[3].index = 3;
  platform::NativeArray<Wheel> moved = std::move(wheels);
  // The move hands over the storage and leaves the source not created, so just one array is left
  // to free it.
  EXPECT_FALSE(wheels.IsCreated());
  EXPECT_EQ(moved[3].index, 3);
  moved.Dispose();
  // Disposing again does nothing: the first call already left the array not created and with
  // length 0.
  moved.Dispose();
  EXPECT_FALSE(moved.IsCreated());
  EXPECT_EQ(moved.Length(), 0u);
}

}  // namespace
