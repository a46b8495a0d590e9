#pragma once
// Jobs: single jobs and parallel-for work over an index range, run on the
// host's worker threads, with completion handles and dependencies. The host
// owns the threads: one pool per process whose size is the worker count (the
// calling thread counts as one of them while it waits). A worker count of 1
// runs every job inline, inside the Schedule call. Scheduling and completing
// are main-thread operations; a job body runs on any worker thread and must
// only touch its own data.
//
// Dependencies: a job scheduled with `dependsOn` starts once that job's work
// has run (at once when it already has); CombineDependencies joins several
// handles into one. Completing a job completes its dependencies first, so
// their completion hooks run before its own. Jobs start when scheduled (or
// when their dependencies finish), so there is no queue to flush:
// ScheduleBatchedJobs is there for callers written to flush one and does
// nothing.
//
// Steady-state scheduling allocates nothing on the calling thread: a job lives
// in one of kMaxJobsInFlight slots from Schedule until Complete.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>

namespace platform {

class JobHandle {
 public:
  JobHandle() = default;

  // Waits until the work (and that of its dependencies) has run, then runs
  // the completion hooks on this thread, dependencies first, and releases the
  // job. Completing twice, or an empty handle, does nothing. Main thread only.
  void Complete();
  // True once the work has finished (or the handle is empty or completed).
  bool IsCompleted() const;
  // True while the job is scheduled and not yet completed.
  bool IsPending() const;

  friend bool operator==(const JobHandle&, const JobHandle&) = default;

 private:
  friend class Jobs;
  std::uint32_t slot_ = 0;        // 1-based slot; 0 is no job
  std::uint32_t generation_ = 0;  // slot generation when scheduled
};

// A single job's body.
using JobFunction = void (*)(void* context);
// A range body: handles the indices [begin, end) of the job's count.
using JobRangeFunction = void (*)(void* context, int begin, int end);
// Called by Complete on the completing thread once the work has run.
using JobCompleteFunction = void (*)(void* context);

class Jobs {
 public:
  static constexpr int kMaxJobsInFlight = 64;

  // Threads a job may use, the calling thread included (>= 1). Defaults to
  // Application::processorCount(), so the processor-count override steers it
  // at once; the processors this process may run on are read once and kept
  // until the next runtime starts or SetWorkerCount is called, so a change of
  // affinity while a runtime runs is seen then.
  static int workerCount();
  // 0 goes back to the processor count (read again). Completes every job in
  // flight first.
  static void SetWorkerCount(int count);

  // Schedules fn(context) once, on a worker thread (inline with one worker),
  // after `dependsOn`. `context` must stay valid until Complete.
  static JobHandle Schedule(JobFunction fn, void* context, JobHandle dependsOn = {},
                            JobCompleteFunction onComplete = nullptr);

  // Same, for a callable body() that outlives Complete.
  template <class F>
  static JobHandle Schedule(F& body, JobHandle dependsOn = {}) {
    return Schedule(&CallSingle<F>, static_cast<void*>(std::addressof(body)), dependsOn);
  }

  // Schedules fn over [0, count) in batches of at most batchSize indices (at
  // least 1), after `dependsOn`. `context` must stay valid until Complete.
  // With one worker the work runs here, before this returns; the job stays
  // pending until Complete.
  static JobHandle ScheduleParallelFor(int count, int batchSize, JobRangeFunction fn, void* context,
                                       JobCompleteFunction onComplete = nullptr, JobHandle dependsOn = {});

  // Same, for a callable body(int begin, int end) that outlives Complete.
  template <class F>
  static JobHandle ScheduleParallelFor(int count, int batchSize, F& body, JobHandle dependsOn = {}) {
    return ScheduleParallelFor(count, batchSize, &CallRange<F>, static_cast<void*>(std::addressof(body)), nullptr,
                               dependsOn);
  }

  // Runs body(begin, end) over [0, count) and waits for it.
  template <class F>
  static void ParallelFor(int count, int batchSize, F&& body) {
    auto& ref = body;
    ScheduleParallelFor(count, batchSize, ref).Complete();
  }

  // A handle that finishes when every one of `handles` has (a job without
  // work of its own). Empty and completed handles count as finished.
  static JobHandle CombineDependencies(std::span<const JobHandle> handles);
  static JobHandle CombineDependencies(std::initializer_list<JobHandle> handles) {
    return CombineDependencies(std::span<const JobHandle>(handles.begin(), handles.size()));
  }

  // Jobs already run once scheduled: nothing to flush (see the top).
  static void ScheduleBatchedJobs() {}

  // Completes every job in flight (in scheduling order).
  static void CompleteAll();
  // Jobs scheduled and not yet completed.
  static int pendingCount();

  // True on a thread while it runs a job body (the inline run of a single
  // worker included): code that would otherwise fill shared caches on read
  // reads through instead.
  static bool InsideJob();

 private:
  static JobHandle Start(JobFunction single, int count, int batchSize, JobRangeFunction fn, void* context,
                         JobCompleteFunction onComplete, std::span<const JobHandle> dependsOn);
  template <class F>
  static void CallRange(void* context, int begin, int end) {
    (*static_cast<std::remove_reference_t<F>*>(context))(begin, end);
  }
  template <class F>
  static void CallSingle(void* context) {
    (*static_cast<std::remove_reference_t<F>*>(context))();
  }
};

}  // namespace platform
