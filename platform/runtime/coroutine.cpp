/*
 * Records what a routine waits for and links it to the routine it awaits, so a driver can reach
 * the innermost unfinished one. An escaped exception is kept in the promise and rethrown one level
 * up, in the awaiting routine or from MoveNext.
 */
#include "vexa/platform/runtime/coroutine.h"

namespace platform {

Coroutine::promise_type::WaitAwaiter Coroutine::promise_type::Wait(YieldKind kind, float seconds) {
  current.kind = kind;
  current.seconds = seconds;
  current.startTicks = kind == YieldKind::SecondsRealtime ? CoroutineClock::RealTicks() : CoroutineClock::GameTicks();
  // A wait of 0 s begun in frame 7 still lasts until frame 8, since RoutineReady wants a later
  // frame.
  current.startFrame = CoroutineClock::Frame();
  current.startPass = CoroutineClock::Pass();
  return {};
}

Coroutine::promise_type::NestedAwaiter Coroutine::promise_type::await_transform(Coroutine&& routine) {
  NestedAwaiter a{std::move(routine), nullptr, this};
  return a;
}

Coroutine::promise_type::NestedAwaiter Coroutine::promise_type::await_transform(Coroutine& routine) {
  return NestedAwaiter{Coroutine(), &routine, this};
}

bool Coroutine::promise_type::NestedAwaiter::await_suspend(Handle) noexcept {
  Coroutine& inner = routine != nullptr ? *routine : owned;
  // An empty or finished routine never suspends the caller; await_resume still rethrows an error
  // it holds.
  if (inner.done()) return false;
  self->nested = inner.handle_;
  inner.handle_.resume();  // the first step runs at once
  if (inner.handle_.done()) {
    self->nested = {};
    return false;
  }
  // Drops the previous wait, whose condition pointer may refer to an awaiter already destroyed.
  self->current = YieldInstruction{};
  self->current.kind = YieldKind::Nested;
  return true;
}

void Coroutine::promise_type::NestedAwaiter::await_resume() {
  self->nested = {};
  Coroutine& inner = routine != nullptr ? *routine : owned;
  if (inner.handle_ && inner.handle_.promise().error) {
    // Taken out of the promise, so awaiting a named routine again does not throw it twice.
    std::exception_ptr e = std::exchange(inner.handle_.promise().error, nullptr);
    std::rethrow_exception(e);
  }
}

void Coroutine::ResumeStep(Handle h) { h.resume(); }

namespace {
// Advances a routine by hand: an unfinished inner routine first, then itself.
void StepByHand(Coroutine::Handle h) {
  auto& p = h.promise();
  if (p.nested && !p.nested.done()) {
    StepByHand(p.nested);
    if (!p.nested.done()) return;
  }
  h.resume();
}
}  // namespace

bool Coroutine::MoveNext() {
  // Recorded waits are not checked here: each call advances the routine, even during a
  // WaitForSeconds.
  if (!handle_ || handle_.done()) return false;
  StepByHand(handle_);
  if (handle_.done() && handle_.promise().error) {
    std::exception_ptr e = std::exchange(handle_.promise().error, nullptr);
    std::rethrow_exception(e);
  }
  return !handle_.done();
}

}  // namespace platform
