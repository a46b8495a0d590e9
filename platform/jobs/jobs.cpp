#include "platform/jobs/jobs.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include "platform/app/application.h"
#include "platform/app/debug.h"
#include "platform/runtime/runtime.h"

// Thread-sanitizer builds cannot see oneTBB's synchronization (the library is
// not instrumented), so there the same parallel-for runs on a plain pool of
// threads whose hand-offs the sanitizer does see.
#if defined(__SANITIZE_THREAD__)
#define VEXA_JOBS_PLAIN_THREADS 1
#else
#define VEXA_JOBS_PLAIN_THREADS 0
#endif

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
  // Plain-thread pool: the next batch to take and the batches still running.
  std::atomic<int> nextBegin{0};
  std::atomic<int> unfinished{0};
  int helpers = 0;  // pool threads working on it (under the pool's mutex)
};

// The plain-thread pool: workers take batches of the queued jobs.
class PlainPool {
 public:
  ~PlainPool() { Resize(0); }

  void Resize(int threads) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    stop_ = false;
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
    size_ = threads;
  }
  int size() const { return size_; }

  void Submit(JobSlot& job) {
    job.nextBegin.store(0, std::memory_order_relaxed);
    job.unfinished.store((job.count + job.batch - 1) / job.batch, std::memory_order_relaxed);
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(&job);
    }
    wake_.notify_all();
  }

  // Helps with the job's batches, then waits for the ones others took.
  void Wait(JobSlot& job) {
    while (RunOne(job)) {
    }
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&job] { return job.unfinished.load(std::memory_order_acquire) == 0 && job.helpers == 0; });
    std::erase(queue_, &job);
  }

 private:
  bool RunOne(JobSlot& job) {
    const int begin = job.nextBegin.fetch_add(job.batch, std::memory_order_acq_rel);
    if (begin >= job.count) return false;
    const int end = begin + job.batch < job.count ? begin + job.batch : job.count;
    job.fn(job.context, begin, end);
    if (job.unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      job.done.store(true, std::memory_order_release);
      std::lock_guard lock(mutex_);
      done_.notify_all();
    }
    return true;
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      JobSlot* job = nullptr;
      wake_.wait(lock, [&] {
        if (stop_) return true;
        for (JobSlot* j : queue_)
          if (j->nextBegin.load(std::memory_order_acquire) < j->count) {
            job = j;
            return true;
          }
        return false;
      });
      if (stop_) return;
      ++job->helpers;
      lock.unlock();
      while (RunOne(*job)) {
      }
      lock.lock();
      if (--job->helpers == 0) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;
  std::vector<JobSlot*> queue_;
  bool stop_ = false;
  int size_ = 0;
};

struct JobSystem {
  JobSlot slots[Jobs::kMaxJobsInFlight];
  int explicitCount = 0;  // 0: follow the processor count
  int arenaConcurrency = 0;
  std::unique_ptr<tbb::task_arena> arena;
  PlainPool plain;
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
  if (s.usesArena) {
    if (VEXA_JOBS_PLAIN_THREADS)
      sys.plain.Wait(s);
    else
      sys.arena->execute([&s] { s.group->wait(); });
  }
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
  } else if (VEXA_JOBS_PLAIN_THREADS) {
    if (sys.plain.size() != workers - 1) sys.plain.Resize(workers - 1);
    s.usesArena = true;
    sys.plain.Submit(s);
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
