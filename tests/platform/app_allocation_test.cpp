/*
 * Checks the allocation counters at three levels: running totals of the current thread read
 * through a scope, live bytes, and the figures recorded between BeginFrame and EndFrame. The tests
 * allocate known sizes and compare them with the readings, so an extra allocation inside a
 * measured stretch would break the exact checks.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "vexa/platform/app/allocation.h"

namespace {

using platform::AllocationCounter;
using platform::AllocationScope;

// Keeps the compiler from removing a new/delete pair.
void* volatile g_sink = nullptr;

TEST(AllocationCounterTest, CountsEveryFormOnThisThread) {
  AllocationScope scope;
  g_sink = new int[100];
  delete[] static_cast<int*>(g_sink);
  // Alignment above the default sends this type through the aligned forms of new and delete. Its
  // 128 bytes are a multiple of 64, so no padding is added.
  struct alignas(64) Wide {
    char bytes[128];
  };
  g_sink = new Wide;
  delete static_cast<Wide*>(g_sink);
  g_sink = new (std::nothrow) char[10];
  delete[] static_cast<char*>(g_sink);
  EXPECT_EQ(scope.count(), 3u);
  // With a 4-byte int this is 400 + 128 + 10 = 538; the deletes do not reduce the total.
  EXPECT_EQ(scope.bytes(), 100 * sizeof(int) + sizeof(Wide) + 10);
}

TEST(AllocationCounterTest, LiveBytesFollowNewAndDelete) {
  const auto before = AllocationCounter::LiveBytes();
  char* block = new char[1 << 16];
  g_sink = block;
  EXPECT_GE(AllocationCounter::LiveBytes() - before, 1 << 16);
  delete[] block;
  // Only growth below the block's 65536 bytes is required, not a return to the exact starting
  // figure.
  EXPECT_LT(AllocationCounter::LiveBytes() - before, 1 << 16);
}

TEST(AllocationCounterTest, AnotherThreadsAllocationIsNotCountedHere) {
  std::atomic<int> stage{0};
  std::uint64_t workerBytes = 0;
  std::thread worker([&] {
    while (stage.load() != 1) std::this_thread::yield();
    AllocationScope workerScope;
    g_sink = new char[1 << 20];
    delete[] static_cast<char*>(g_sink);
    workerBytes = workerScope.bytes();
    stage.store(2);
  });
  // Opened after the thread is constructed, since starting a thread may itself allocate here.
  // Stage 1 then releases the worker, and stage 2 reports that its allocation is over before this
  // scope is read.
  AllocationScope scope;
  stage.store(1);
  while (stage.load() != 2) std::this_thread::yield();
  EXPECT_EQ(scope.bytes(), 0u);
  worker.join();
  EXPECT_EQ(workerBytes, 1u << 20);
}

TEST(AllocationCounterTest, FrameRecorderKeepsTheLastCompletedFrame) {
  AllocationCounter::BeginFrame();
  g_sink = new char[300];
  delete[] static_cast<char*>(g_sink);
  AllocationCounter::EndFrame();
  EXPECT_EQ(AllocationCounter::LastFrameBytes(), 300u);
  EXPECT_EQ(AllocationCounter::LastFrameCount(), 1u);
  // An empty frame must replace the earlier 300 bytes with 0 rather than keep them.
  AllocationCounter::BeginFrame();
  AllocationCounter::EndFrame();
  EXPECT_EQ(AllocationCounter::LastFrameBytes(), 0u);
}

TEST(AllocationCounterTest, TheFrameReadingSwitchFakesADeadOrMissingCounter) {
  struct Case {
    AllocationCounter::FrameReading reading;
    std::uint64_t bytes, count;
    bool available;
  };
  const Case cases[] = {
      {AllocationCounter::FrameReading::Measured, 300u, 1u, true},
      {AllocationCounter::FrameReading::AlwaysZero, 0u, 0u, true},
      {AllocationCounter::FrameReading::Unavailable, 0u, 0u, false},
  };
  for (const Case& c : cases) {
    AllocationCounter::SetFrameReading(c.reading);
    AllocationScope scope;
    AllocationCounter::BeginFrame();
    g_sink = new char[300];
    delete[] static_cast<char*>(g_sink);
    AllocationCounter::EndFrame();
    EXPECT_EQ(AllocationCounter::LastFrameBytes(), c.bytes);
    EXPECT_EQ(AllocationCounter::LastFrameCount(), c.count);
    EXPECT_EQ(AllocationCounter::FrameCounterAvailable(), c.available);
    EXPECT_EQ(scope.bytes(), 300u);  // the cumulative counters go on counting
  }
  // The switch is static, so it is put back for later tests; the 40-byte frame shows that real
  // recording resumes.
  AllocationCounter::SetFrameReading(AllocationCounter::FrameReading::Measured);
  AllocationCounter::BeginFrame();
  g_sink = new char[40];
  delete[] static_cast<char*>(g_sink);
  AllocationCounter::EndFrame();
  EXPECT_EQ(AllocationCounter::LastFrameBytes(), 40u);
}

}  // namespace
