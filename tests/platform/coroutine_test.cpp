// Coroutines: which frame (or step) each wait resumes in, nesting, driving by
// hand, stopping, and the allocation-free steady state.
#include <stdexcept>

#include <gtest/gtest.h>

#include "vexa/platform/app/allocation.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace platform;
using platform_test::Trace;

// Records the frame (and fixed step) in which it resumes.
class Host : public Behaviour {
  PLATFORM_TYPE(Host, Behaviour, "Tests.CoroutineHost", 0)
 public:
  // Started from the next Update, so that a routine's first step runs inside a frame and its waits
  // count from there.
  std::function<Coroutine(Host&)> onUpdateStart;
  float stepValue = 0.0f;  // changed by FixedUpdate, read after the step
  void FixedUpdate() override { stepValue += 1.0f; }
  void Update() override {
    if (onUpdateStart) {
      auto make = std::move(onUpdateStart);
      // Cleared before the routine starts, because starting runs its first step at once. A
      // moved-from function has no specified content, so without this line a later Update might
      // start the routine again.
      onUpdateStart = nullptr;
      StartCoroutine(make(*this));
    }
  }
};

std::string At() { return "f" + std::to_string(Time::frameCount()); }

// Writes to the trace when it is destroyed. As a local of a coroutine it shows when, in which
// order and how often the coroutine's locals are torn down.
struct ScopeGuard {
  std::string label;
  ~ScopeGuard() { Trace().push_back(label + ".guard"); }
};

class Coroutines : public platform_test::RuntimeTest {
 protected:
  void SetUp() override {
    // The trace is shared between tests, so entries left by an earlier one would break the exact
    // comparisons.
    Trace().clear();
    Time::SetCaptureDeltaTime(0.1f);
    Time::SetFixedDeltaTime(0.1f);  // one step per frame
    host = GameObject::Create("H")->AddComponent<Host>();
  }
  Host* host = nullptr;
};

// One row of the wait table. The expected list is the whole trace after the given number of
// frames, so a resume that is missing, extra or in the wrong frame fails the row.
struct WaitCase {
  const char* name;
  float timeScale;
  std::function<Coroutine()> routine;
  int frames;
  std::vector<std::string> expected;
};

class CoroutineWaits : public Coroutines, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(CoroutineWaits, ResumeFrame) {
  Time::SetTimeScale(GetParam().timeScale);
  // The routine object is gone before the coroutine resumes. That works because the lambdas in the
  // table capture nothing: captures live in the lambda object, not in the coroutine's frame.
  host->onUpdateStart = [routine = GetParam().routine](Host&) { return routine(); };
  rt().RunFrames(GetParam().frames);
  EXPECT_EQ(Trace(), GetParam().expected);
}

const WaitCase kWaits[] = {
    {"OneFrameFromUpdate", 1.0f,
     []() -> Coroutine {
       Trace().push_back("start@" + At());
       co_await NextFrame{};
       Trace().push_back("resume@" + At());
     },
     3, {"start@f1", "resume@f2"}},
    {"SecondsAtHalfScale", 0.5f,
     []() -> Coroutine {
       Trace().push_back("start@" + At());
       co_await WaitForSeconds(0.2f);  // 0.05 s of game time per frame
       Trace().push_back("resume@" + At());
     },
     8, {"start@f1", "resume@f5"}},
    {"SecondsAtScaleZeroNeverResume", 0.0f,
     []() -> Coroutine {
       Trace().push_back("start@" + At());
       // At scale 0 game time stands still, so not even 0.1 s passes in 20 frames.
       co_await WaitForSeconds(0.1f);
       Trace().push_back("resume@" + At());
     },
     20, {"start@f1"}},
    {"RealtimeUsesTheVirtualClockAtScaleZero", 0.0f,
     []() -> Coroutine {
       // Three frames of 1/60 s add up to 0.05 s, which takes the routine from f1 to f4 although
       // the time scale is 0.
       Trace().push_back("start@" + At());
       co_await WaitForSecondsRealtime(0.05f);  // headless frames are 1/60 s of real time
       Trace().push_back("resume@" + At());
     },
     10, {"start@f1", "resume@f4"}},
    {"EndOfFrameSameFrame", 1.0f,
     []() -> Coroutine {
       co_await WaitForEndOfFrame{};
       Trace().push_back("eof@" + At());
       // This wait begins at the end of f1, so it must last until the end of f2. Ending at once
       // would run both steps in one frame.
       co_await WaitForEndOfFrame{};
       Trace().push_back("eof@" + At());
     },
     3, {"eof@f1", "eof@f2"}},
    {"OneWaitObjectAwaitedTwice", 1.0f,
     []() -> Coroutine {
       // At 0.1 s per frame, 0.25 s is reached on the third frame (0.3 s): from f1 to f4, and from
       // f4 to f7 the second time.
       WaitForSeconds w(0.25f);
       co_await w;
       Trace().push_back("first@" + At());
       co_await w;  // counts again from here
       Trace().push_back("second@" + At());
     },
     8, {"first@f4", "second@f7"}},
    {"NestedFinishesBeforeTheCallerGoesOn", 1.0f,
     []() -> Coroutine {
       auto inner = []() -> Coroutine {
         Trace().push_back("inner-start@" + At());
         co_await NextFrame{};
         Trace().push_back("inner-end@" + At());
       };
       // The caller goes on in the frame in which the inner routine ends (f2); returning from it
       // costs no extra frame.
       co_await inner();
       Trace().push_back("outer@" + At());
     },
     4, {"inner-start@f1", "inner-end@f2", "outer@f2"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, CoroutineWaits, ::testing::ValuesIn(kWaits),
                         [](const ::testing::TestParamInfo<WaitCase>& row) { return row.param.name; });

TEST_F(Coroutines, StartRunsTheFirstStepAtOnce) {
  host->StartCoroutine([]() -> Coroutine {
    Trace().push_back("first");
    co_await NextFrame{};
    Trace().push_back("second");
  }());
  EXPECT_EQ(Trace(), (std::vector<std::string>{"first"}));
}

TEST_F(Coroutines, WaitForFixedUpdateReadsThePostStepState) {
  rt().Frame();
  Host* h = host;
  // The host is passed as a parameter because parameters are copied into the coroutine's frame. A
  // capture would dangle, as the lambda is destroyed at the end of this statement.
  host->StartCoroutine([](Host* self) -> Coroutine {
    const float before = self->stepValue;
    co_await WaitForFixedUpdate{};
    // Resuming before FixedUpdate would find the old value, and resuming outside the fixed step
    // would fail the second half of the condition.
    Trace().push_back(self->stepValue == before + 1.0f && Time::inFixedTimeStep() ? "after-step" : "wrong");
  }(h));
  rt().Frame();
  EXPECT_EQ(Trace(), (std::vector<std::string>{"after-step"}));
}

TEST_F(Coroutines, DrivenByHandYieldsItsWaits) {
  auto routine = []() -> Coroutine {
    co_await NextFrame{};
    co_await WaitForSeconds(2.0f);
    co_await WaitForEndOfFrame{};
  }();
  std::vector<YieldKind> kinds;
  float seconds = 0.0f;
  // Each MoveNext runs the routine to its next wait, and Current describes that wait. No frame
  // runs here, so the 2 s are reported, not waited for. Once the routine has ended, MoveNext goes
  // on returning false.
  while (routine.MoveNext()) {
    kinds.push_back(routine.Current().kind);
    if (routine.Current().kind == YieldKind::Seconds) seconds = routine.Current().seconds;
  }
  EXPECT_EQ(kinds, (std::vector<YieldKind>{YieldKind::NextFrame, YieldKind::Seconds, YieldKind::EndOfFrame}));
  EXPECT_FLOAT_EQ(seconds, 2.0f);
  EXPECT_FALSE(routine.MoveNext());
}

TEST_F(Coroutines, DrivenByHandRethrows) {
  auto routine = []() -> Coroutine {
    co_await NextFrame{};
    throw std::runtime_error("inside");
  }();
  EXPECT_TRUE(routine.MoveNext());
  // When driven by hand, the exception reaches the caller of MoveNext; a routine that the runtime
  // drives has its exception logged instead.
  EXPECT_THROW(routine.MoveNext(), std::runtime_error);
}

TEST_F(Coroutines, StoppingInsideANestedRoutineRunsBothGuardsOnceInnerFirst) {
  CoroutineHandle handle = host->StartCoroutine([]() -> Coroutine {
    ScopeGuard outer{"outer"};
    co_await []() -> Coroutine {
      ScopeGuard inner{"inner"};
      co_await WaitForSeconds(100.0f);
    }();
  }());
  rt().RunFrames(2);
  host->StopCoroutine(handle);
  // The extra frames would show a guard that ran twice or a routine that was still scheduled.
  rt().RunFrames(2);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"inner.guard", "outer.guard"}));
  EXPECT_EQ(rt().runningCoroutines(), 0u);
}

TEST_F(Coroutines, DeactivatingItsOwnObjectEndsAtTheNextSuspension) {
  host->StartCoroutine([](Host* self) -> Coroutine {
    ScopeGuard guard{"r"};
    co_await NextFrame{};
    // The routine is executing when it switches off its own object, so its frame cannot be
    // destroyed here. It runs on to the next co_await; there it ends and the guard runs.
    self->gameObject().SetActive(false);
    Trace().push_back("still-running");
    co_await NextFrame{};
    Trace().push_back("resumed-after-deactivation");
  }(host));
  rt().RunFrames(4);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"still-running", "r.guard"}));
}

TEST_F(Coroutines, DisablingTheBehaviourKeepsRoutinesDeactivatingStopsThem) {
  auto ticker = []() -> Coroutine {
    for (;;) {
      co_await NextFrame{};
      Trace().push_back("tick");
    }
  };
  host->StartCoroutine(ticker());
  host->SetEnabled(false);
  rt().RunFrames(2);
  // Two frames give two ticks although the behaviour is disabled. After the object is deactivated
  // the count stays at 2.
  EXPECT_EQ(Trace().size(), 2u);
  host->gameObject().SetActive(false);
  rt().RunFrames(2);
  EXPECT_EQ(Trace().size(), 2u);
  EXPECT_EQ(rt().runningCoroutines(), 0u);
}

TEST_F(Coroutines, AnExceptionEndsOnlyThatRoutine) {
  platform_test::LogCapture log;
  host->StartCoroutine([]() -> Coroutine {
    co_await NextFrame{};
    throw std::runtime_error("routine failed");
  }());
  // Runs next to the failing routine and must still complete its three rounds.
  host->StartCoroutine([]() -> Coroutine {
    for (int i = 0; i < 3; ++i) {
      co_await NextFrame{};
      Trace().push_back("other");
    }
  }());
  rt().RunFrames(5);
  EXPECT_EQ(log.Count(LogKind::Exception, "routine failed"), 1u);
  EXPECT_EQ(Trace().size(), 3u);
}

TEST_F(Coroutines, StartingOnAnInactiveObjectIsRefused) {
  platform_test::LogCapture log;
  host->gameObject().SetActive(false);
  // Calling the lambda only creates the routine; its body waits to be driven. That is why a
  // refused start leaves the trace empty, although an accepted one runs the first step at once.
  CoroutineHandle h = host->StartCoroutine([]() -> Coroutine {
    Trace().push_back("ran");
    co_return;
  }());
  EXPECT_FALSE(h);
  EXPECT_TRUE(Trace().empty());
  EXPECT_TRUE(log.Contains(LogKind::Error, "inactive"));
}

// Covers the three repeating waits: next frame, fixed step and seconds. After the warm-up, both
// the runtime's own figure for the last frame and a scope around 50 frames must be zero.
TEST_F(Coroutines, WaitingOneFramePerFrameAllocatesNothing) {
  host->StartCoroutine([]() -> Coroutine {
    for (;;) co_await NextFrame{};
  }());
  host->StartCoroutine([]() -> Coroutine {
    for (;;) co_await WaitForFixedUpdate{};
  }());
  host->StartCoroutine([]() -> Coroutine {
    for (;;) co_await WaitForSeconds(0.3f);
  }());
  rt().RunFrames(5);  // warm up lists and pools
  rt().RunFrames(50);
  EXPECT_EQ(AllocationCounter::LastFrameBytes(), 0u);
  AllocationScope scope;
  rt().RunFrames(50);
  EXPECT_EQ(scope.bytes(), 0u);
}

class Caller : public Behaviour {
  PLATFORM_TYPE(Caller, Behaviour, "Tests.Caller", 0)
 public:
  int once = 0, repeated = 0;
  void Once() { ++once; }
  void Repeat() { ++repeated; }
};

TEST_F(Coroutines, InvokeAndInvokeRepeating) {
  auto* c = GameObject::Create("I")->AddComponent<Caller>();
  c->Invoke(&Caller::Once, 0.25f);
  c->InvokeRepeating(&Caller::Repeat, 0.0f, 0.2f);
  EXPECT_TRUE(c->IsInvoking(&Caller::Once));
  // Two frames reach 0.2 s, short of the 0.25 s delay; the third reaches 0.3 s and makes the
  // single call.
  rt().RunFrames(2);
  EXPECT_EQ(c->once, 0);
  rt().RunFrames(1);
  EXPECT_EQ(c->once, 1);
  EXPECT_FALSE(c->IsInvoking(&Caller::Once));
  rt().RunFrames(7);  // t = 1.0: due at 0, 0.2, 0.4, 0.6, 0.8, 1.0
  EXPECT_EQ(c->repeated, 6);
  c->CancelInvoke(&Caller::Repeat);
  rt().RunFrames(5);
  EXPECT_EQ(c->repeated, 6);
}

}  // namespace
