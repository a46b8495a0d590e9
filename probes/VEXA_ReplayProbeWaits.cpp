// The replay probe's waits. A replay may freeze or pause the clock, so every
// wait on game time or physics steps is bounded by unscaled time and names
// the check it guards; a missed deadline fails that check once.

#include <exception>
#include <utility>

#include "vexa/platform/runtime/time.h"
#include "vexa/probes/VEXA_ProbeSupport.h"
#include "vexa/probes/VEXA_ReplayProbe.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace QuorvaneGames {

namespace {

constexpr const char* kReplayWaitGameTimePhrase = "replay game time to advance";

// The deadline of a game-time wait: 4 x its seconds + 5, in unscaled seconds.
float ReplayWaitGameDeadline(float seconds) { return 4.0f * seconds + 5.0f; }

// A condition another routine awaits, asked again through its own pointers.
struct ReplayWaitForwardedCondition {
  const void* condition;
  bool (*conditionReady)(const void*);
  bool ready() const { return conditionReady(condition); }
};

// What `routine` waits on now: the instruction of its innermost awaited routine.
platform::YieldInstruction ReplayWaitInnermost(const platform::Coroutine& routine) {
  platform::Coroutine::Handle h = routine.handle();
  while (h && h.promise().nested && !h.promise().nested.done()) h = h.promise().nested;
  return h ? h.promise().current : platform::YieldInstruction{};
}

platform::Coroutine ReplayWaitOneFrame() { co_await platform::NextFrame{}; }

platform::Coroutine ReplayWaitOnePhysicsStep() { co_await platform::WaitForFixedUpdate{}; }

}  // namespace

platform::Coroutine VEXA_ReplayProbe::WaitUnscaled(float seconds) { return WaitUnscaledSeconds(seconds); }

platform::Coroutine VEXA_ReplayProbe::GameSecondsLoop(float seconds, bool hold, double startGame,
                                                      double startReal) {
  const double deadline = static_cast<double>(ReplayWaitGameDeadline(seconds));
  for (;;) {
    if (platform::Time::timeAsDouble() - startGame >= static_cast<double>(seconds)) co_return;
    if (platform::Time::realtimeSinceStartupAsDouble() - startReal >= deadline) co_return;
    if (hold) SetHold();
    co_await waitFixed;
  }
}

platform::Coroutine VEXA_ReplayProbe::WaitGameSeconds(float seconds, bool hold, std::string gate) {
  const double startGame = platform::Time::timeAsDouble();
  const double startReal = platform::Time::realtimeSinceStartupAsDouble();
  platform::Coroutine loop = GameSecondsLoop(seconds, hold, startGame, startReal);
  if (gate.empty()) {
    co_await std::move(loop);
    co_return;
  }
  const float deadline = ReplayWaitGameDeadline(seconds);
  co_await RunReplaySteps(std::move(loop), gate, kReplayWaitGameTimePhrase, deadline);
  if (platform::Time::timeAsDouble() - startGame < static_cast<double>(seconds))
    RecordWaitTimeout(gate, kReplayWaitGameTimePhrase, deadline);
}

platform::Coroutine VEXA_ReplayProbe::WaitForReplayStep(std::string gate, std::string waitingFor) {
  if (waitTimeouts.contains(gate)) return ReplayWaitOneFrame();
  if (!VEXA_ReplayDirector::IsActive() && platform::Time::timeScale() > 0.0f) return ReplayWaitOnePhysicsStep();
  return PollReplayStep(std::move(gate), std::move(waitingFor));
}

platform::Coroutine VEXA_ReplayProbe::PollReplayStep(std::string gate, std::string waitingFor) {
  const double clock = platform::Time::fixedTimeAsDouble();
  const double start = platform::Time::realtimeSinceStartupAsDouble();
  co_await platform::NextFrame{};
  for (;;) {
    if (platform::Time::fixedTimeAsDouble() != clock) co_return;
    if (platform::Time::realtimeSinceStartupAsDouble() - start >= static_cast<double>(REPLAY_STEP_TIMEOUT)) {
      RecordWaitTimeout(gate, waitingFor, REPLAY_STEP_TIMEOUT);
      co_return;
    }
    co_await platform::NextFrame{};
  }
}

platform::Coroutine VEXA_ReplayProbe::RunReplaySteps(platform::Coroutine steps, std::string gate,
                                                     std::string waitingFor, float timeout) {
  if (waitTimeouts.contains(gate)) co_return;  // `steps` is disposed unrun with this frame
  const float start = platform::Time::realtimeSinceStartup();
  auto wait = std::make_shared<ReplayStepWait>();
  wait->lastProgress = start;
  // The worker owns `steps`: stopping it disposes them, so however this
  // watchdog ends (finished, stopped or disposed) they are gone with it.
  struct StopWorker {
    VEXA_ReplayProbe* probe;
    platform::CoroutineHandle worker;
    ~StopWorker() { probe->StopCoroutine(worker); }
  };
  const StopWorker stop{this, StartCoroutine(AdvanceReplaySteps(std::move(steps), wait))};
  float now = start;
  for (;;) {
    now = platform::Time::realtimeSinceStartup();
    if (wait->completed || now - wait->lastProgress >= REPLAY_STEP_TIMEOUT || now - start >= timeout) break;
    co_await platform::NextFrame{};
  }
  if (wait->fault) std::rethrow_exception(wait->fault);
  if (now - start >= timeout)
    RecordWaitTimeout(gate, waitingFor, timeout);  // also when the steps completed in this same frame
  else if (!wait->completed)
    RecordWaitTimeout(gate, waitingFor, REPLAY_STEP_TIMEOUT);
}

platform::Coroutine VEXA_ReplayProbe::AdvanceReplaySteps(platform::Coroutine steps,
                                                         std::shared_ptr<ReplayStepWait> wait) {
  for (;;) {
    bool more = false;
    try {
      more = steps.MoveNext();
    } catch (...) {
      wait->fault = std::current_exception();  // the watchdog rethrows it to the section
      more = false;
    }
    if (!more) {
      wait->completed = true;
      co_return;
    }
    const platform::YieldInstruction next = ReplayWaitInnermost(steps);
    switch (next.kind) {
      case platform::YieldKind::FixedUpdate: co_await platform::WaitForFixedUpdate{}; break;
      case platform::YieldKind::EndOfFrame: co_await platform::WaitForEndOfFrame{}; break;
      case platform::YieldKind::Seconds: co_await platform::WaitForSeconds(next.seconds); break;
      case platform::YieldKind::SecondsRealtime: co_await platform::WaitForSecondsRealtime(next.seconds); break;
      case platform::YieldKind::Condition:
        co_await ReplayWaitForwardedCondition{next.condition, next.conditionReady};
        break;
      case platform::YieldKind::NextFrame:
      case platform::YieldKind::Nested:
      case platform::YieldKind::None: co_await platform::NextFrame{}; break;
    }
    wait->lastProgress = platform::Time::realtimeSinceStartup();
  }
}

}  // namespace QuorvaneGames
