#include "platform/jobs/jobs.h"

#include <atomic>
#include <memory>
#include <new>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include "platform/app/application.h"
#include "platform/app/debug.h"
#include "platform/runtime/runtime.h"

namespace platform {

namespace {

struct JobSlot {
  std::uint32_t generation = 1;
  bool inUse = false;
  std::uint64_t order = 0;  // scheduling order, for CompleteAll
  JobRangeFunction fn = nullptr;
  void* context = nullptr;
  JobCompleteFunction onComplete = nullptr;
  int count = 0;
  int batch = 1;
  std::atomic<bool> done{false};
  bool usesArena = false;
  alignas(tbb::task_group) unsigned char groupStorage[sizeof(tbb::task_group)];
  tbb::task_group* group = nullptr;  // constructed on first threaded use, reused
};

struct JobSystem {
  JobSlot slots[Jobs::kMaxJobsInFlight];
  int explicitCount = 0;  // 0: follow the processor count
  int arenaConcurrency = 0;
  std::unique_ptr<tbb::task_arena> arena;
  std::uint64_t nextOrder = 1;
  int pending = 0;

  ~JobSystem() {
    for (JobSlot& s : slots)
      if (s.group != nullptr) {
        if (s.inUse && arena) arena->execute([&s] { s.group->wait(); });
        s.group->~task_group();
        s.group = nullptr;
      }
    if (arena) arena->terminate();
  }

  tbb::task_arena& Arena(int concurrency) {
    if (!arena || arenaConcurrency != concurrency) {
      if (arena) arena->terminate();
      arena = std::make_unique<tbb::task_arena>(concurrency);
      arena->initialize();
      arenaConcurrency = concurrency;
    }
    return *arena;
  }
};

JobSystem& System() {
  static JobSystem system;
  return system;
}

void ResetJobs() {
  Jobs::CompleteAll();
  System().explicitCount = 0;
}

void RunInline(JobSlot& s) {
  for (int begin = 0; begin < s.count; begin += s.batch) {
    const int end = begin + s.batch < s.count ? begin + s.batch : s.count;
    s.fn(s.context, begin, end);
  }
  s.done.store(true, std::memory_order_release);
}

JobSlot* Find(std::uint32_t slot, std::uint32_t generation) {
  if (slot == 0 || slot > static_cast<std::uint32_t>(Jobs::kMaxJobsInFlight)) return nullptr;
  JobSlot& s = System().slots[slot - 1];
  return s.inUse && s.generation == generation ? &s : nullptr;
}

void Finish(JobSlot& s) {
  JobSystem& sys = System();
  if (s.usesArena) sys.arena->execute([&s] { s.group->wait(); });
  JobCompleteFunction hook = s.onComplete;
  void* context = s.context;
  s.inUse = false;
  ++s.generation;
  --sys.pending;
  if (hook != nullptr) hook(context);
}

}  // namespace

int Jobs::workerCount() {
  const int explicitCount = System().explicitCount;
  return explicitCount > 0 ? explicitCount : Application::processorCount();
}

void Jobs::SetWorkerCount(int count) {
  StaticResets::Register(&ResetJobs);
  CompleteAll();
  System().explicitCount = count > 0 ? count : 0;
}

JobHandle Jobs::ScheduleParallelFor(int count, int batchSize, JobRangeFunction fn, void* context,
                                    JobCompleteFunction onComplete) {
  JobSystem& sys = System();
  StaticResets::Register(&ResetJobs);
  PLATFORM_ASSERT(Debug::IsMainThread(), "Jobs are scheduled from the main thread");
  JobSlot* free = nullptr;
  std::uint32_t index = 0;
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kMaxJobsInFlight); ++i)
    if (!sys.slots[i].inUse) {
      free = &sys.slots[i];
      index = i + 1;
      break;
    }
  if (free == nullptr) {
    PLATFORM_ASSERT(false, "More jobs in flight than Jobs::kMaxJobsInFlight; completing them all");
    CompleteAll();
    free = &sys.slots[0];
    index = 1;
  }
  JobSlot& s = *free;
  s.inUse = true;
  s.order = sys.nextOrder++;
  s.fn = fn;
  s.context = context;
  s.onComplete = onComplete;
  s.count = count > 0 ? count : 0;
  s.batch = batchSize > 0 ? batchSize : 1;
  s.done.store(false, std::memory_order_relaxed);
  s.usesArena = false;
  ++sys.pending;

  const int workers = workerCount();
  if (workers <= 1 || s.count <= s.batch || fn == nullptr) {
    if (fn != nullptr)
      RunInline(s);
    else
      s.done.store(true, std::memory_order_release);
  } else {
    tbb::task_arena& arena = sys.Arena(workers);
    if (s.group == nullptr) s.group = new (s.groupStorage) tbb::task_group();
    s.usesArena = true;
    JobSlot* job = &s;
    arena.execute([job] {
      job->group->run([job] {
        tbb::parallel_for(
            tbb::blocked_range<int>(0, job->count, static_cast<std::size_t>(job->batch)),
            [job](const tbb::blocked_range<int>& r) { job->fn(job->context, r.begin(), r.end()); },
            tbb::simple_partitioner());
        job->done.store(true, std::memory_order_release);
      });
    });
  }
  JobHandle h;
  h.slot_ = index;
  h.generation_ = s.generation;
  return h;
}

void Jobs::CompleteAll() {
  JobSystem& sys = System();
  while (sys.pending > 0) {
    JobSlot* oldest = nullptr;
    for (JobSlot& s : sys.slots)
      if (s.inUse && (oldest == nullptr || s.order < oldest->order)) oldest = &s;
    if (oldest == nullptr) break;
    Finish(*oldest);
  }
}

int Jobs::pendingCount() { return System().pending; }

void JobHandle::Complete() {
  JobSlot* s = Find(slot_, generation_);
  if (s == nullptr) return;
  PLATFORM_ASSERT(Debug::IsMainThread(), "JobHandle::Complete is called from the main thread");
  Finish(*s);
}

bool JobHandle::IsCompleted() const {
  const JobSlot* s = Find(slot_, generation_);
  return s == nullptr || s->done.load(std::memory_order_acquire);
}

bool JobHandle::IsPending() const { return Find(slot_, generation_) != nullptr; }

}  // namespace platform
