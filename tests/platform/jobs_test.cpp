// Parallel-for jobs: every index runs once, inline with one worker, threaded
// with several, and a handle stays pending until completed.
#include <sched.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/platform/app/allocation.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/jobs/jobs.h"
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

// The runtime asks for the worker count on every stretch of its loop, so the
// processors this process may run on are read once and kept: a change of
// affinity is seen when the count is set again (or the next runtime starts),
// while the processor-count override steers it at once.
TEST_F(JobsTest, TheDefaultCountKeepsTheAffinityItReadAndFollowsTheOverrideAtOnce) {
  cpu_set_t before;
  CPU_ZERO(&before);
  ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
  const int all = CPU_COUNT(&before);
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  struct Restore {
    cpu_set_t set;
    ~Restore() { sched_setaffinity(0, sizeof(set), &set); }
  } restore{before};

  Jobs::SetWorkerCount(0);
  EXPECT_EQ(Jobs::workerCount(), all);
  ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
  EXPECT_EQ(Jobs::workerCount(), all);  // kept
  Application::SetProcessorCountOverride(3);
  EXPECT_EQ(Jobs::workerCount(), 3);
  Application::ResetOverrides();
  EXPECT_EQ(Jobs::workerCount(), all);
  Jobs::SetWorkerCount(0);
  EXPECT_EQ(Jobs::workerCount(), 1);  // read again
  ASSERT_EQ(sched_setaffinity(0, sizeof(before), &before), 0);
  Jobs::SetWorkerCount(0);
  EXPECT_EQ(Jobs::workerCount(), all);
}

struct JobCounter {
  int completions = 0;
  static void Range(void*, int, int) {}
  static void Done(void* self) { ++static_cast<JobCounter*>(self)->completions; }
};

TEST_F(JobsTest, CompletionHookRunsOnceAndSchedulingAllocatesNothing) {
  Jobs::SetWorkerCount(4);
  JobCounter counter;
  for (int warm = 0; warm < 3; ++warm)
    Jobs::ScheduleParallelFor(512, 16, &JobCounter::Range, &counter, &JobCounter::Done).Complete();
  AllocationScope scope;
  JobHandle h = Jobs::ScheduleParallelFor(512, 16, &JobCounter::Range, &counter, &JobCounter::Done);
  h.Complete();
  h.Complete();
  EXPECT_EQ(scope.count(), 0u);
  EXPECT_EQ(counter.completions, 4);
  EXPECT_EQ(Jobs::pendingCount(), 0);
}

}  // namespace

namespace {

using namespace platform;

class JobChainTest : public platform_test::RuntimeTest {};

// A single job fills a buffer slowly, a parallel-for after it doubles every
// entry, a single job after that sums them: each stage sees all of the one
// before, whatever the worker count, and completing the last handle runs
// every completion hook, dependencies first.
struct Chain {
  std::vector<int> values = std::vector<int>(4096, 0);
  long long sum = 0;
  std::vector<char> hooks;
  static void Fill(void* self) {
    auto& c = *static_cast<Chain*>(self);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (std::size_t i = 0; i < c.values.size(); ++i) c.values[i] = static_cast<int>(i);
  }
  static void Double(void* self, int begin, int end) {
    auto& c = *static_cast<Chain*>(self);
    for (int i = begin; i < end; ++i) c.values[static_cast<std::size_t>(i)] *= 2;
  }
  static void Sum(void* self) {
    auto& c = *static_cast<Chain*>(self);
    for (int v : c.values) c.sum += v;
  }
  static void HookA(void* self) { static_cast<Chain*>(self)->hooks.push_back('A'); }
  static void HookB(void* self) { static_cast<Chain*>(self)->hooks.push_back('B'); }
  static void HookC(void* self) { static_cast<Chain*>(self)->hooks.push_back('C'); }
};

TEST_F(JobChainTest, DependentJobsStartAfterTheirDependencyAndCompleteInOrder) {
  for (int workers : {1, 2, 8}) {
    SCOPED_TRACE(workers);
    Jobs::SetWorkerCount(workers);
    Chain chain;
    JobHandle a = Jobs::Schedule(&Chain::Fill, &chain, {}, &Chain::HookA);
    JobHandle b = Jobs::ScheduleParallelFor(4096, 256, &Chain::Double, &chain, &Chain::HookB, a);
    JobHandle c = Jobs::Schedule(&Chain::Sum, &chain, b, &Chain::HookC);
    Jobs::ScheduleBatchedJobs();
    c.Complete();
    EXPECT_FALSE(a.IsPending());
    EXPECT_FALSE(b.IsPending());
    EXPECT_EQ(chain.sum, 4095LL * 4096LL);  // 2 * (0 + ... + 4095)
    EXPECT_EQ(std::string(chain.hooks.begin(), chain.hooks.end()), "ABC");
    EXPECT_EQ(Jobs::pendingCount(), 0);
  }
}

TEST_F(JobChainTest, CombinedDependenciesWaitForEveryJob) {
  Jobs::SetWorkerCount(4);
  // With several workers a single job runs beside the caller: Schedule
  // returns while it still waits for the release below.
  std::atomic<bool> release{false};
  bool sawRelease = false;
  auto gated = [&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!release.load() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    sawRelease = release.load();
  };
  JobHandle g = Jobs::Schedule(gated);
  release = true;
  g.Complete();
  EXPECT_TRUE(sawRelease);

  std::atomic<int> finished{0};
  int seenByLast = -1;
  auto slow = [&finished] {
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    finished.fetch_add(1);
  };
  auto last = [&] { seenByLast = finished.load(); };
  JobHandle x = Jobs::Schedule(slow);
  JobHandle y = Jobs::Schedule(slow);
  JobHandle z = Jobs::Schedule(slow);
  JobHandle all = Jobs::CombineDependencies({x, y, JobHandle{}, z});
  JobHandle after = Jobs::Schedule(last, all);
  after.Complete();
  EXPECT_EQ(seenByLast, 3);
  EXPECT_FALSE(x.IsPending());
  EXPECT_FALSE(all.IsPending());
  // A dependency that already finished, or a released one, holds nothing up.
  JobHandle done = Jobs::Schedule(slow);
  done.Complete();
  bool ran = false;
  auto flag = [&ran] { ran = true; };
  JobHandle free = Jobs::Schedule(flag, done);
  free.Complete();
  EXPECT_TRUE(ran);
  EXPECT_EQ(Jobs::pendingCount(), 0);
}

struct Noop {
  static void One(void*) {}
  static void Range(void*, int, int) {}
};

TEST_F(JobChainTest, SchedulingChainsAllocatesNothing) {
  Jobs::SetWorkerCount(4);
  int context = 0;
  auto round = [&context] {
    JobHandle a = Jobs::Schedule(&Noop::One, &context);
    JobHandle b = Jobs::ScheduleParallelFor(1024, 64, &Noop::Range, &context, nullptr, a);
    JobHandle c = Jobs::CombineDependencies({a, b});
    Jobs::Schedule(&Noop::One, &context, c).Complete();
  };
  for (int warm = 0; warm < 3; ++warm) round();
  AllocationScope scope;
  for (int i = 0; i < 10; ++i) round();
  EXPECT_EQ(scope.count(), 0u);
}

}  // namespace
