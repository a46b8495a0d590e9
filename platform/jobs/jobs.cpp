#include "vexa/platform/jobs/jobs.h"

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

#include "vexa/platform/app/application.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"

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

using SlotMask = std::uint64_t;

// Job bodies running on this thread (nested when a body's inline dependent
// runs inside it).
thread_local int t_jobDepth = 0;

struct JobBodyScope {
  JobBodyScope() { ++t_jobDepth; }
  ~JobBodyScope() { --t_jobDepth; }
  JobBodyScope(const JobBodyScope&) = delete;
  JobBodyScope& operator=(const JobBodyScope&) = delete;
};
static_assert(Jobs::kMaxJobsInFlight <= 64, "dependency masks hold one bit per slot");

constexpr SlotMask Bit(std::uint32_t index) { return SlotMask{1} << index; }

struct JobSlot {
  std::uint32_t index = 0;  // 0-based
  std::uint32_t generation = 1;
  bool inUse = false;
  std::uint64_t order = 0;  // scheduling order, for CompleteAll
  JobFunction single = nullptr;
  JobRangeFunction fn = nullptr;
  void* context = nullptr;
  JobCompleteFunction onComplete = nullptr;
  int count = 0;
  int batch = 1;
  bool threaded = false;  // runs on the pool (decided when scheduled)
  SlotMask parents = 0;   // main thread: jobs it depends on, completed before it
  // Under the system's link mutex: jobs to start once this work is done.
  SlotMask dependents = 0;
  bool workDone = false;
  std::atomic<int> holds{0};  // unfinished dependencies, plus one while scheduling
  std::atomic<bool> done{false};
  alignas(tbb::task_group) unsigned char groupStorage[sizeof(tbb::task_group)];
  tbb::task_group* group = nullptr;  // constructed on first threaded use, reused
  // Plain-thread pool: the next batch to take and the batches still running.
  std::atomic<int> nextBegin{0};
  std::atomic<int> unfinished{0};
  int helpers = 0;  // pool threads working on it (under the pool's mutex)

  void RunRange(int begin, int end) const {
    const JobBodyScope scope;
    if (single != nullptr)
      single(context);
    else if (fn != nullptr)
      fn(context, begin, end);
  }
};

void WorkDone(JobSlot& s);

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

  // Any thread.
  void Submit(JobSlot& job) {
    job.nextBegin.store(0, std::memory_order_relaxed);
    job.unfinished.store((job.count + job.batch - 1) / job.batch, std::memory_order_relaxed);
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(&job);
    }
    wake_.notify_all();
  }

  // Helps with the job's batches, then waits for the ones others took. The
  // job has been submitted (its dependencies are done).
  void Wait(JobSlot& job) {
    while (RunOne(job)) {
    }
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&job] { return job.done.load(std::memory_order_acquire) && job.helpers == 0; });
    std::erase(queue_, &job);
  }

 private:
  bool RunOne(JobSlot& job) {
    const int begin = job.nextBegin.fetch_add(job.batch, std::memory_order_acq_rel);
    if (begin >= job.count) return false;
    const int end = begin + job.batch < job.count ? begin + job.batch : job.count;
    job.RunRange(begin, end);
    if (job.unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      WorkDone(job);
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
  // The processors this process may run on, read once (a system call) and
  // kept until the next static reset or SetWorkerCount; 0 until read. The
  // runtime asks for the worker count on every stretch of its loop.
  std::atomic<int> usableProcessors{0};
  int arenaConcurrency = 0;
  std::unique_ptr<tbb::task_arena> arena;
  PlainPool plain;
  std::mutex links;  // guards every slot's dependents and workDone
  std::uint64_t nextOrder = 1;
  int pending = 0;

  JobSystem() {
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(Jobs::kMaxJobsInFlight); ++i) slots[i].index = i;
  }

  ~JobSystem() {
    for (JobSlot& s : slots)
      if (s.group != nullptr) {
        if (s.inUse && arena) arena->execute([&s] { s.group->wait(); });
        s.group->~task_group();
        s.group = nullptr;
      }
    if (arena) arena->terminate();
  }

  // The pool for `workers` threads, made ready on the main thread. Resizing
  // completes the jobs in flight first, so none runs on a pool that goes away.
  void PreparePool(int workers) {
    if (VEXA_JOBS_PLAIN_THREADS) {
      if (plain.size() == workers - 1) return;
      Jobs::CompleteAll();
      plain.Resize(workers - 1);
    } else {
      if (arena && arenaConcurrency == workers) return;
      Jobs::CompleteAll();
      if (arena) arena->terminate();
      arena = std::make_unique<tbb::task_arena>(workers);
      arena->initialize();
      arenaConcurrency = workers;
    }
  }
};

JobSystem& System() {
  static JobSystem system;
  return system;
}

void ResetJobs() {
  Jobs::CompleteAll();
  System().explicitCount = 0;
  System().usableProcessors.store(0, std::memory_order_relaxed);
}

// Once per process: from then on every runtime's start and teardown resets
// the job system.
void RegisterResets() {
  static const bool registered = StaticResets::Register(&ResetJobs);
  (void)registered;
}

void RunInline(JobSlot& s) {
  const JobBodyScope scope;
  if (s.single != nullptr)
    s.single(s.context);
  else if (s.fn != nullptr)
    for (int begin = 0; begin < s.count; begin += s.batch) {
      const int end = begin + s.batch < s.count ? begin + s.batch : s.count;
      s.fn(s.context, begin, end);
    }
  WorkDone(s);
}

// Starts the job's work (any thread): its dependencies are done.
void Launch(JobSlot& s) {
  if (!s.threaded) {
    RunInline(s);
    return;
  }
  JobSystem& sys = System();
  if (VEXA_JOBS_PLAIN_THREADS) {
    sys.plain.Submit(s);
    return;
  }
  JobSlot* job = &s;
  sys.arena->execute([job] {
    job->group->run([job] {
      const JobBodyScope scope;
      if (job->single != nullptr)
        job->single(job->context);
      else
        tbb::parallel_for(
            tbb::blocked_range<int>(0, job->count, static_cast<std::size_t>(job->batch)),
            [job](const tbb::blocked_range<int>& r) {
              const JobBodyScope inner;
              job->fn(job->context, r.begin(), r.end());
            },
            tbb::simple_partitioner());
      WorkDone(*job);
    });
  });
}

// The job's work has run (any thread): starts the dependents that waited
// only for it, then marks it done. Done comes last, so whoever waits for this
// job finds its dependents already started.
void WorkDone(JobSlot& s) {
  JobSystem& sys = System();
  SlotMask start = 0;
  {
    std::lock_guard lock(sys.links);
    s.workDone = true;
    start = std::exchange(s.dependents, 0);
  }
  for (std::uint32_t i = 0; start != 0; ++i, start >>= 1) {
    if ((start & 1) == 0) continue;
    JobSlot& d = sys.slots[i];
    if (d.holds.fetch_sub(1, std::memory_order_acq_rel) == 1) Launch(d);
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
  // Dependencies first, oldest first: this job starts only after them.
  while (s.parents != 0) {
    JobSlot* oldest = nullptr;
    for (JobSlot& p : sys.slots)
      if ((s.parents & Bit(p.index)) != 0 && (oldest == nullptr || p.order < oldest->order)) oldest = &p;
    Finish(*oldest);
  }
  if (s.threaded) {
    if (VEXA_JOBS_PLAIN_THREADS)
      sys.plain.Wait(s);
    else
      sys.arena->execute([&s] { s.group->wait(); });
  }
  // Inline work ran in Schedule or in the dependency that started it.
  while (!s.done.load(std::memory_order_acquire)) std::this_thread::yield();
  JobCompleteFunction hook = s.onComplete;
  void* context = s.context;
  s.inUse = false;
  ++s.generation;
  --sys.pending;
  for (JobSlot& other : sys.slots) other.parents &= ~Bit(s.index);
  if (hook != nullptr) hook(context);
}

}  // namespace

// Takes a free slot and sets up the job; starts it once its dependencies are
// done.
JobHandle Jobs::Start(JobFunction single, int count, int batchSize, JobRangeFunction fn, void* context,
                JobCompleteFunction onComplete, std::span<const JobHandle> dependsOn) {
  JobSystem& sys = System();
  RegisterResets();
  PLATFORM_ASSERT(Debug::IsMainThread(), "Jobs are scheduled from the main thread");
  const int workers = workerCount();
  count = count > 0 ? count : 0;
  batchSize = batchSize > 0 ? batchSize : 1;
  const bool threaded = workers > 1 && (single != nullptr || (fn != nullptr && count > batchSize));
  if (threaded) sys.PreparePool(workers);
  JobSlot* free = nullptr;
  for (JobSlot& s : sys.slots)
    if (!s.inUse) {
      free = &s;
      break;
    }
  if (free == nullptr) {
    PLATFORM_ASSERT(false, "More jobs in flight than Jobs::kMaxJobsInFlight; completing them all");
    CompleteAll();
    free = &sys.slots[0];
  }
  JobSlot& s = *free;
  s.inUse = true;
  s.order = sys.nextOrder++;
  s.single = single;
  s.fn = fn;
  s.context = context;
  s.onComplete = onComplete;
  s.count = single != nullptr ? 1 : count;
  s.batch = single != nullptr ? 1 : batchSize;
  s.threaded = threaded;
  s.parents = 0;
  s.done.store(false, std::memory_order_relaxed);
  s.holds.store(1, std::memory_order_relaxed);
  {
    std::lock_guard lock(sys.links);
    s.dependents = 0;
    s.workDone = false;
  }
  ++sys.pending;
  if (threaded && !VEXA_JOBS_PLAIN_THREADS && s.group == nullptr) s.group = new (s.groupStorage) tbb::task_group();

  for (const JobHandle& h : dependsOn) {
    JobSlot* p = Find(h.slot_, h.generation_);
    if (p == nullptr || p == &s) continue;
    s.parents |= Bit(p->index);
    std::lock_guard lock(sys.links);
    if (p->workDone || (p->dependents & Bit(s.index)) != 0) continue;
    p->dependents |= Bit(s.index);
    s.holds.fetch_add(1, std::memory_order_relaxed);
  }
  if (s.holds.fetch_sub(1, std::memory_order_acq_rel) == 1) Launch(s);

  JobHandle handle;
  handle.slot_ = s.index + 1;
  handle.generation_ = s.generation;
  return handle;
}

int Jobs::workerCount() {
  RegisterResets();
  JobSystem& sys = System();
  if (sys.explicitCount > 0) return sys.explicitCount;
  if (const int forced = Application::processorCountOverride(); forced > 0) return forced;
  int usable = sys.usableProcessors.load(std::memory_order_relaxed);
  if (usable == 0) {
    usable = Application::processorCount();
    sys.usableProcessors.store(usable, std::memory_order_relaxed);
  }
  return usable;
}

void Jobs::SetWorkerCount(int count) {
  RegisterResets();
  CompleteAll();
  System().explicitCount = count > 0 ? count : 0;
  System().usableProcessors.store(0, std::memory_order_relaxed);
}

JobHandle Jobs::Schedule(JobFunction fn, void* context, JobHandle dependsOn, JobCompleteFunction onComplete) {
  if (fn == nullptr) return Start(nullptr, 0, 1, nullptr, context, onComplete, std::span<const JobHandle>(&dependsOn, 1));
  return Start(fn, 1, 1, nullptr, context, onComplete, std::span<const JobHandle>(&dependsOn, 1));
}

JobHandle Jobs::ScheduleParallelFor(int count, int batchSize, JobRangeFunction fn, void* context,
                                    JobCompleteFunction onComplete, JobHandle dependsOn) {
  return Start(nullptr, count, batchSize, fn, context, onComplete, std::span<const JobHandle>(&dependsOn, 1));
}

JobHandle Jobs::CombineDependencies(std::span<const JobHandle> handles) {
  return Start(nullptr, 0, 1, nullptr, nullptr, nullptr, handles);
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

bool Jobs::InsideJob() { return t_jobDepth > 0; }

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
