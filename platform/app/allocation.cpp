// The replaced global operator new and delete and the counters they feed.
// They sit in the same file as the counter functions the runtime calls, so the
// replacement is always linked in from the static library. Memory comes from
// malloc and posix_memalign, so the sanitizers' allocators still check it.

#include "vexa/platform/app/allocation.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace platform {

namespace {

struct ThreadTotals {
  std::uint64_t bytes;
  std::uint64_t count;
};

// constinit guarantees that these counters need no run-time setup: the constructor of another
// global may call operator new before initialisers in this file would have run.
constinit thread_local ThreadTotals t_totals{0, 0};
constinit std::atomic<std::int64_t> g_liveBytes{0};
constinit std::atomic<std::uint64_t> g_processCount{0};

// Main-thread frame recorder.
constinit ThreadTotals g_frameStart{0, 0};
constinit std::atomic<std::uint64_t> g_lastFrameBytes{0};
constinit std::atomic<std::uint64_t> g_lastFrameCount{0};
constinit std::atomic<AllocationCounter::FrameReading> g_frameReading{AllocationCounter::FrameReading::Measured};

// AlwaysZero and Unavailable both make the last-frame getters return 0. The stored figures are
// kept, so a switch back to Measured shows them again.
bool FrameReadingMeasured() {
  return g_frameReading.load(std::memory_order_relaxed) == AllocationCounter::FrameReading::Measured;
}

// Runs once for each successful allocation. The thread's bytes grow by the size asked for, but the
// live bytes grow by the usable size of the block, which Release can read back from the pointer
// alone. Relaxed order is enough, as no other data is published through these counters.
void Counted(void* p, std::size_t size) {
  t_totals.bytes += size;
  t_totals.count += 1;
  g_processCount.fetch_add(1, std::memory_order_relaxed);
  g_liveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

void* TryAllocate(std::size_t size, std::size_t alignment) {
  // malloc(0) may return null, which Allocate would take for a failure, so a request for zero
  // bytes takes and counts one byte.
  if (size == 0) size = 1;
  void* p = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else {
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    // posix_memalign reports failure by its result and not through p, so p is set to null for the
    // test below.
    if (posix_memalign(&p, alignment, size) != 0) p = nullptr;
  }
  if (p != nullptr) Counted(p, size);
  return p;
}

// On failure the installed new handler is called and the request is tried again, so a handler that
// frees memory lets it succeed. The loop ends with a block, with an exception from the handler, or
// with bad_alloc once no handler is installed. The handler is fetched anew on each pass because it
// may have replaced itself.
void* Allocate(std::size_t size, std::size_t alignment) {
  for (;;) {
    if (void* p = TryAllocate(size, alignment)) return p;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

// The new handler still gets its turn here; whatever it or Allocate throws becomes null, since an
// exception leaving a noexcept function would end the process.
void* AllocateNoThrow(std::size_t size, std::size_t alignment) noexcept {
  try {
    return Allocate(size, alignment);
  } catch (...) {
    return nullptr;
  }
}

void Release(void* p) noexcept {
  if (p == nullptr) return;
  // The size has to be read before free, and with the same call as in Counted, so that a block
  // takes off exactly what it added.
  g_liveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

std::uint64_t AllocationCounter::ThreadBytes() { return t_totals.bytes; }
std::uint64_t AllocationCounter::ThreadCount() { return t_totals.count; }
std::uint64_t AllocationCounter::ProcessCount() { return g_processCount.load(std::memory_order_relaxed); }
std::int64_t AllocationCounter::LiveBytes() { return g_liveBytes.load(std::memory_order_relaxed); }

void AllocationCounter::BeginFrame() { g_frameStart = t_totals; }

void AllocationCounter::EndFrame() {
  // The difference of two cumulative totals: 1000 bytes at BeginFrame and 1600 now give 600. The
  // totals are per thread, so both calls must come from the same thread.
  g_lastFrameBytes.store(t_totals.bytes - g_frameStart.bytes, std::memory_order_relaxed);
  g_lastFrameCount.store(t_totals.count - g_frameStart.count, std::memory_order_relaxed);
}

std::uint64_t AllocationCounter::LastFrameBytes() {
  return FrameReadingMeasured() ? g_lastFrameBytes.load(std::memory_order_relaxed) : 0;
}
std::uint64_t AllocationCounter::LastFrameCount() {
  return FrameReadingMeasured() ? g_lastFrameCount.load(std::memory_order_relaxed) : 0;
}
bool AllocationCounter::FrameCounterAvailable() {
  return g_frameReading.load(std::memory_order_relaxed) != FrameReading::Unavailable;
}
void AllocationCounter::SetFrameReading(FrameReading reading) {
  g_frameReading.store(reading, std::memory_order_relaxed);
}

// The start values are the constructing thread's totals, so a scope has to be read and restarted
// on that thread. Frees do not lower the result.
AllocationScope::AllocationScope() : startBytes_(t_totals.bytes), startCount_(t_totals.count) {}
std::uint64_t AllocationScope::bytes() const { return t_totals.bytes - startBytes_; }
std::uint64_t AllocationScope::count() const { return t_totals.count - startCount_; }
void AllocationScope::Restart() {
  startBytes_ = t_totals.bytes;
  startCount_ = t_totals.count;
}

}  // namespace platform

using platform::Allocate;
using platform::AllocateNoThrow;
using platform::kPlain;
using platform::Release;

void* operator new(std::size_t size) { return Allocate(size, kPlain); }
void* operator new[](std::size_t size) { return Allocate(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size, kPlain); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateNoThrow(size, kPlain); }
void* operator new(std::size_t size, std::align_val_t al) { return Allocate(size, static_cast<std::size_t>(al)); }
void* operator new[](std::size_t size, std::align_val_t al) { return Allocate(size, static_cast<std::size_t>(al)); }
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
  return AllocateNoThrow(size, static_cast<std::size_t>(al));
}

// The delete forms can ignore size and alignment: free takes blocks from malloc and from
// posix_memalign alike.
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
