#pragma once
// Jobs: parallel-for work over an index range, run on the host's worker
// threads, with a completion handle. The host owns the threads: one pool per
// process whose size is the worker count (the calling thread counts as one of
// them while it waits). A worker count of 1 runs every job inline, inside the
// Schedule call. Scheduling and completing are main-thread operations; a job
// body runs on any worker thread and must only touch its own slice of data.
//
// Steady-state scheduling allocates nothing on the calling thread: a job lives
// in one of kMaxJobsInFlight slots from Schedule until Complete.

#include <cstdint>
#include <type_traits>
#include <utility>

namespace platform {

class JobHandle {
 public:
  JobHandle() = default;

  // Waits until the work has run, then runs the job's completion hook on this
  // thread and releases the job. Completing twice, or an empty handle, does
  // nothing. Main thread only.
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

// A range body: handles the indices [begin, end) of the job's count.
using JobRangeFunction = void (*)(void* context, int begin, int end);
// Called by Complete on the completing thread once the work has run.
using JobCompleteFunction = void (*)(void* context);

class Jobs {
 public:
  static constexpr int kMaxJobsInFlight = 64;

  // Threads a job may use, the calling thread included (>= 1). Defaults to
  // Application::processorCount(), so the processor-count override steers it.
  static int workerCount();
  // 0 goes back to the processor count. Completes every job in flight first.
  static void SetWorkerCount(int count);

  // Schedules fn over [0, count) in batches of at most batchSize indices (at
  // least 1). `context` must stay valid until Complete. With one worker the
  // work runs here, before this returns; the job stays pending until Complete.
  static JobHandle ScheduleParallelFor(int count, int batchSize, JobRangeFunction fn, void* context,
                                       JobCompleteFunction onComplete = nullptr);

  // Same, for a callable body(int begin, int end) that outlives Complete.
  template <class F>
  static JobHandle ScheduleParallelFor(int count, int batchSize, F& body) {
    return ScheduleParallelFor(count, batchSize, &CallRange<F>, static_cast<void*>(std::addressof(body)));
  }

  // Runs body(begin, end) over [0, count) and waits for it.
  template <class F>
  static void ParallelFor(int count, int batchSize, F&& body) {
    auto& ref = body;
    ScheduleParallelFor(count, batchSize, ref).Complete();
  }

  // Completes every job in flight (in scheduling order).
  static void CompleteAll();
  // Jobs scheduled and not yet completed.
  static int pendingCount();

 private:
  template <class F>
  static void CallRange(void* context, int begin, int end) {
    (*static_cast<std::remove_reference_t<F>*>(context))(begin, end);
  }
};

}  // namespace platform
