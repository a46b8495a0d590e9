#pragma once
// Heap allocation counters, fed by the replaced global operator new and
// delete: bytes and count allocated by each thread (cumulative), the count
// made by all threads together, the bytes live in the whole process, and the bytes the main thread allocated in the
// last completed frame (the runtime brackets each frame with BeginFrame and
// EndFrame). Every form of operator new counts, including arrays, aligned and
// nothrow forms.

#include <cstdint>

namespace platform {

class AllocationCounter {
 public:
  // Cumulative totals for the calling thread since it started.
  static std::uint64_t ThreadBytes();  // bytes asked for
  static std::uint64_t ThreadCount();  // allocations made
  // Allocations made by all threads since the process started.
  static std::uint64_t ProcessCount();
  // Bytes currently allocated through operator new by all threads, as the
  // allocator reserved them (at least the bytes asked for).
  static std::int64_t LiveBytes();

  // Main thread: bracket one frame.
  static void BeginFrame();
  static void EndFrame();
  // Bytes and allocations of the main thread in the last completed frame
  // (both 0 while the frame reading is AlwaysZero).
  static std::uint64_t LastFrameBytes();
  static std::uint64_t LastFrameCount();
  // Whether the per-frame reading can be had; false only while the frame
  // reading is Unavailable.
  static bool FrameCounterAvailable();

  // A switch for tests of code that judges the per-frame reading: a dead
  // instrument (every frame reads 0) or a build without the counter. The
  // cumulative counters are not affected.
  enum class FrameReading { Measured, AlwaysZero, Unavailable };
  static void SetFrameReading(FrameReading reading);
};

// Measures what the calling thread allocates between construction and the
// call of bytes() or count().
class AllocationScope {
 public:
  AllocationScope();
  std::uint64_t bytes() const;
  std::uint64_t count() const;
  void Restart();

 private:
  std::uint64_t startBytes_;
  std::uint64_t startCount_;
};

}  // namespace platform
