// Parallel-for jobs: every index runs once, inline with one worker, threaded
// with several, and a handle stays pending until completed.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/app/allocation.h"
#include "platform/app/application.h"
#include "platform/jobs/jobs.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;

class JobsTest : public platform_test::RuntimeTest {};

TEST_F(JobsTest, EveryIndexRunsOnceWhateverTheWorkerCount) {
  for (int workers : {1, 2, 8}) {
    SCOPED_TRACE(workers);
    Jobs::SetWorkerCount(workers);
    std::vector<std::atomic<int>> seen(1000);
    std::atomic<int> largest{0};
    auto body = [&](int begin, int end) {
      largest.store(std::max(largest.load(), end - begin));
      for (int i = begin; i < end; ++i) seen[static_cast<std::size_t>(i)].fetch_add(1);
    };
    JobHandle h = Jobs::ScheduleParallelFor(1000, 64, body);
    EXPECT_TRUE(h.IsPending());
    h.Complete();
    EXPECT_FALSE(h.IsPending());
    EXPECT_TRUE(h.IsCompleted());
    for (const auto& s : seen) ASSERT_EQ(s.load(), 1);
    EXPECT_LE(largest.load(), 64);
  }
}

TEST_F(JobsTest, OneWorkerRunsInlineAndTheProcessorCountSteersTheDefault) {
  Application::SetProcessorCountOverride(1);
  EXPECT_EQ(Jobs::workerCount(), 1);
  const std::thread::id caller = std::this_thread::get_id();
  bool ranHere = true;
  int calls = 0;
  auto body = [&](int, int) {
    ranHere = ranHere && std::this_thread::get_id() == caller;
    ++calls;
  };
  JobHandle h = Jobs::ScheduleParallelFor(10, 3, body);
  EXPECT_EQ(calls, 4);  // already run, in batches of 3
  EXPECT_TRUE(ranHere);
  EXPECT_TRUE(h.IsCompleted());
  EXPECT_TRUE(h.IsPending());  // until Complete
  h.Complete();
  Application::SetProcessorCountOverride(6);
  EXPECT_EQ(Jobs::workerCount(), 6);
  Jobs::SetWorkerCount(3);
  EXPECT_EQ(Jobs::workerCount(), 3);
}

struct Counter {
  int completions = 0;
  static void Range(void*, int, int) {}
  static void Done(void* self) { ++static_cast<Counter*>(self)->completions; }
};

TEST_F(JobsTest, CompletionHookRunsOnceAndSchedulingAllocatesNothing) {
  Jobs::SetWorkerCount(4);
  Counter counter;
  for (int warm = 0; warm < 3; ++warm)
    Jobs::ScheduleParallelFor(512, 16, &Counter::Range, &counter, &Counter::Done).Complete();
  AllocationScope scope;
  JobHandle h = Jobs::ScheduleParallelFor(512, 16, &Counter::Range, &counter, &Counter::Done);
  h.Complete();
  h.Complete();
  EXPECT_EQ(scope.count(), 0u);
  EXPECT_EQ(counter.completions, 4);
  EXPECT_EQ(Jobs::pendingCount(), 0);
}

}  // namespace
