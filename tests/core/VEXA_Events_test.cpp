/*
 * Checks a static event bus shared by the whole process: who gets called by a raise, how often,
 * and when subscriptions end. Each test subscribes member functions of local objects, raises the
 * event and compares call counts. The lists outlive those locals, so they have to be emptied
 * before a later test raises the same event; the bus does this when a runtime starts, which one of
 * the tests verifies.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/platform/scene/scene.h"
#include "tests/support/runtime_fixture.h"

namespace {

using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_Events;

// A handler is bound to the receiver's address, so a listener must neither move nor die while a
// raise can still reach it. The handlers share one counter, so calls is a sum if one object
// listens to several events.
struct Listener {
  int calls = 0;
  std::vector<VEXA_CarController*> seen;
  void OnSpawned(VEXA_CarController* vehicle) {
    ++calls;
    seen.push_back(vehicle);
  }
  void OnTime() { ++calls; }
  void OnBehavior() { ++calls; }
};

class EventsTest : public platform_test::RuntimeTest {};

TEST_F(EventsTest, HandlersAreEqualByReceiverAndOperation) {
  Listener a;
  VEXA_Events::OnVEXASpawned.Subscribe(&a, &Listener::OnSpawned);
  VEXA_Events::OnVEXASpawned.Subscribe(&a, &Listener::OnSpawned);
  VEXA_Events::Event_OnVEXASpawned(nullptr);
  EXPECT_EQ(a.calls, 2);  // subscribed twice, runs twice
  // Removes one of the two equal entries, not both: the next raise adds a single call, taking the
  // count from 2 to 3.
  VEXA_Events::OnVEXASpawned.Unsubscribe(&a, &Listener::OnSpawned);  // a fresh handler, same pair
  VEXA_Events::Event_OnVEXASpawned(nullptr);
  EXPECT_EQ(a.calls, 3);
  VEXA_Events::OnVEXASpawned.Unsubscribe(&a, &Listener::OnSpawned);
  VEXA_Events::OnVEXASpawned.Unsubscribe(&a, &Listener::OnSpawned);  // never there: nothing changes
  VEXA_Events::Event_OnVEXASpawned(nullptr);
  EXPECT_EQ(a.calls, 3);
}

// Changes the list from inside a running raise, adding one handler and removing its own.
struct SelfSubscriber {
  int calls = 0;
  Listener* other = nullptr;
  void OnBehavior() {
    ++calls;
    VEXA_Events::OnBehaviorChanged.Subscribe(other, &Listener::OnBehavior);
    VEXA_Events::OnBehaviorChanged.Unsubscribe(this, &SelfSubscriber::OnBehavior);
  }
};

TEST_F(EventsTest, ChangesDuringARaiseCountFromTheNextRaise) {
  Listener late;
  SelfSubscriber first{0, &late};
  VEXA_Events::OnBehaviorChanged.Subscribe(&first, &SelfSubscriber::OnBehavior);
  Listener after;
  VEXA_Events::OnBehaviorChanged.Subscribe(&after, &Listener::OnBehavior);
  // The raise starts with first and after. During it first swaps itself for late, so the second
  // raise reaches after and late only.
  VEXA_Events::Event_OnBehaviorChanged();
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(after.calls, 1);  // still in the list this raise walks
  EXPECT_EQ(late.calls, 0);
  VEXA_Events::Event_OnBehaviorChanged();
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(late.calls, 1);
}

TEST_F(EventsTest, ConcurrentSubscribersLoseNone) {
  constexpr int kThreads = 8;
  constexpr int kEach = 1000;
  // Sized up front, so element addresses stay fixed while the threads subscribe them. Thread 2
  // with i = 5 takes element 2005, and no two threads share one.
  std::vector<Listener> listeners(kThreads * kEach);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        VEXA_Events::OnVEXADestroyed.Subscribe(&listeners[static_cast<std::size_t>(t * kEach + i)],
                                               &Listener::OnSpawned);
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(VEXA_Events::OnVEXADestroyed.Count(), kThreads * kEach);
  VEXA_Events::Event_OnVEXADestroyed(nullptr);
  // Exactly 1 rules out both a lost handler (0) and a doubled one (2). ASSERT stops at the first
  // mismatch instead of reporting up to 8000.
  for (const Listener& l : listeners) ASSERT_EQ(l.calls, 1);
}

TEST_F(EventsTest, ReleaseSceneTimeOverrideRaisesBeforeSceneTimeOverride) {
  VEXA_Events::ReleaseSceneTimeOverride();  // nobody listens: nothing happens
  Listener holder;
  VEXA_Events::BeforeSceneTimeOverride.Subscribe(&holder, &Listener::OnTime);
  VEXA_Events::ReleaseSceneTimeOverride();
  EXPECT_EQ(holder.calls, 1);
}

TEST_F(EventsTest, ResetEventsRunsWhenARuntimeStartsButNotOnSceneLoads) {
  Listener a;
  // The unary plus turns the lambda into a plain function pointer, so a handler without a receiver
  // is covered by the reset too.
  VEXA_Events::OnVEXAUIInformer.Subscribe(+[](const std::string&) {});
  VEXA_Events::OnVEXASpawned.Subscribe(&a, &Listener::OnSpawned);
  platform::SceneManager::RegisterScene("Next", "Scenes/Next", [](platform::Scene&) {});
  platform::SceneManager::LoadScene("Next");
  rt().Frame();
  rt().Frame();
  VEXA_Events::Event_OnVEXASpawned(nullptr);
  EXPECT_EQ(a.calls, 1);  // a scene load keeps subscriptions

  // The old runtime is destroyed first; assigning directly would construct the new one while the
  // old one still lives.
  runtime_.reset();
  runtime_ = std::make_unique<platform::Runtime>();
  VEXA_Events::Event_OnVEXASpawned(nullptr);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(VEXA_Events::OnVEXASpawned.Count(), 0);
  EXPECT_EQ(VEXA_Events::OnVEXAUIInformer.Count(), 0);

  // Subscribes again because the list is empty by now, so that the direct call to ResetEvents has
  // something to remove.
  VEXA_Events::OnVEXASpawned.Subscribe(&a, &Listener::OnSpawned);
  VEXA_Events::ResetEvents();
  VEXA_Events::Event_OnVEXASpawned(nullptr);
  EXPECT_EQ(a.calls, 1);
}

struct Thrower {
  void OnBehavior() { throw std::runtime_error("handler failed"); }
};

TEST_F(EventsTest, AThrowingHandlerEndsTheRaiseButLeavesTheBusWorking) {
  Thrower thrower;
  Listener before, after;
  VEXA_Events::OnBehaviorChanged.Subscribe(&before, &Listener::OnBehavior);
  VEXA_Events::OnBehaviorChanged.Subscribe(&thrower, &Thrower::OnBehavior);
  VEXA_Events::OnBehaviorChanged.Subscribe(&after, &Listener::OnBehavior);
  EXPECT_THROW(VEXA_Events::Event_OnBehaviorChanged(), std::runtime_error);
  EXPECT_EQ(before.calls, 1);
  EXPECT_EQ(after.calls, 0);  // the raise catches nothing
  // Left subscribed, the thrower would end the next raise as well, and after would never be
  // reached.
  VEXA_Events::OnBehaviorChanged.Unsubscribe(&thrower, &Thrower::OnBehavior);
  VEXA_Events::Event_OnBehaviorChanged();
  EXPECT_EQ(before.calls, 2);
  EXPECT_EQ(after.calls, 1);
}

}  // namespace
