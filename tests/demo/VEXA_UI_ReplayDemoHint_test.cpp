// The replay demo's hint beside a floating test car (the player) and a
// second car, with a replay director standing in for started and ended
// replays: which hits bring the crash prompt and for how long, how often a
// start refusal is shown, and what a replay does to the hint and the status.
#include <gtest/gtest.h>

#include <string>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/demo/VEXA_UI_ReplayDemoHint.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/ui/graphics.h"
#include "tests/replay/replay_test_support.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;

// Feeds the hint crash impacts, refusal messages and replay events by hand and reads the outcome
// from its status text and root object. The constructor spawns both cars, makes the first the
// active player and activates the canvas only after the hint's references are set. Replays are
// simulated by a flag on the director together with the matching event, and Steps moves time on so
// that the hint can show refusals and expire its text.
class ReplayHintTest : public replay_test::ReplayTest {
 protected:
  ReplayHintTest() {
    vehicle_test::TestVehicleOptions options;
    // Without gravity the cars stay where they are spawned, 30 m apart and 20 m up, so no landing
    // or contact of their own adds an impact to those the tests send.
    options.useGravity = false;
    options.audio = false;
    vehicle_test::RegisterTestVehicle("HintCar", options);
    player_ = vehicle_test::SpawnTestVehicle("HintCar", {0.0f, 20.0f, 0.0f});
    other_ = vehicle_test::SpawnTestVehicle("HintCar", {0.0f, 20.0f, 30.0f});
    Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(player_);
    director_ = Director();
    GameObject* canvas = GameObject::Create("Hint");
    canvas->SetActive(false);
    hint_ = canvas->AddComponent<VEXA_UI_ReplayDemoHint>();
    hint_->hintRoot = platform::Ref<GameObject>(GameObject::Create("HintRoot", &canvas->transform()));
    status_ = GameObject::Create("Status", &canvas->transform())->AddComponent<platform::Text>();
    hint_->statusText = platform::Ref<platform::Text>(status_);
    canvas->SetActive(true);
    Steps(1);
  }
  // Clears the flag even when a test stops at a failed assertion in the middle of a replay.
  ~ReplayHintTest() override { ReplayDirectorTestAccess::SetReplaying(*director_, false); }

  void StartReplay() {
    // The flag changes before the event is raised, so a listener that asks the director during the
    // event already gets the new state. EndReplay keeps the same order.
    ReplayDirectorTestAccess::SetReplaying(*director_, true);
    VEXA_Events::Event_OnVEXAReplayStarted();
  }
  void EndReplay() {
    ReplayDirectorTestAccess::SetReplaying(*director_, false);
    VEXA_Events::Event_OnVEXAReplayEnded();
  }
  // Frames until `seconds` of unscaled time have passed.
  void RunUnscaled(float seconds) {
    // The wait ends on the first step at or past the target and can overrun by part of a step, so
    // callers keep a margin around the limit they test.
    const float until = platform::Time::unscaledTime() + seconds;
    while (platform::Time::unscaledTime() < until) Steps(1);
  }

  VEXA_CarController* player_ = nullptr;
  VEXA_CarController* other_ = nullptr;
  VEXA_ReplayDirector* director_ = nullptr;
  VEXA_UI_ReplayDemoHint* hint_ = nullptr;
  platform::Text* status_ = nullptr;
};

TEST_F(ReplayHintTest, OnlyAHardHitOnThePlayerWhileResumingIsPossibleBringsThePrompt) {
  struct Hit {
    const char* what;
    bool player;
    float impulse;
    bool replaying;
    int maxResumes, used;
    bool prompt;
  };
  // The threshold is inclusive: 7999 gives no prompt and 8000 does. A maxResumes of 0 means no
  // limit, since 0 used of 0 still prompts, while 3 used of 3 does not and 2 of 3 does.
  const Hit hits[] = {
      {"just below the threshold", true, 7999.0f, false, 0, 0, false},
      {"at the threshold", true, 8000.0f, false, 0, 0, true},
      {"another car", false, 20000.0f, false, 0, 0, false},
      {"during a replay", true, 20000.0f, true, 0, 0, false},
      {"resumes used up", true, 20000.0f, false, 3, 3, false},
      {"a resume left", true, 20000.0f, false, 3, 2, true},
  };
  for (const Hit& hit : hits) {
    // Emptied for each row, or a prompt from an earlier row would pass for this one's.
    status_->text.clear();
    director_->maxResumes = hit.maxResumes;
    ReplayDirectorTestAccess::SetResumesUsed(*director_, hit.used);
    // Only the flag is set, with no event, so the row tests the check made inside CrashImpact and
    // not the clearing done when a replay starts.
    if (hit.replaying) ReplayDirectorTestAccess::SetReplaying(*director_, true);
    hint_->CrashImpact(hit.player ? player_ : other_, hit.impulse);
    if (hit.replaying) ReplayDirectorTestAccess::SetReplaying(*director_, false);
    EXPECT_EQ(status_->text, hit.prompt ? hint_->crashPrompt : std::string()) << hit.what;
  }
}

TEST_F(ReplayHintTest, ThePromptStaysForFourSecondsOfUnscaledTime) {
  // At quarter speed, 4.1 s of unscaled time is only about 1 s of scaled time, so a timer running
  // on scaled time would still show the prompt at the last check.
  platform::Time::SetTimeScale(0.25f);
  hint_->CrashImpact(player_, 8000.0f);
  ASSERT_EQ(status_->text, hint_->crashPrompt);
  RunUnscaled(3.9f);
  EXPECT_EQ(status_->text, hint_->crashPrompt);
  RunUnscaled(0.2f);
  EXPECT_TRUE(status_->text.empty());
  // A value of -1 marks that no text is waiting to expire.
  EXPECT_EQ(hint_->statusUntil, -1.0f);
  platform::Time::SetTimeScale(1.0f);
}

TEST_F(ReplayHintTest, ARefusalShowsOnceUntilAReplayHasEnded) {
  // The message stays set on the director for the whole test, so every later step offers the hint
  // the same refusal again.
  director_->SetLastStartMessage("Nothing recorded yet.");
  Steps(1);
  EXPECT_EQ(status_->text, "Nothing recorded yet.");
  RunUnscaled(4.1f);
  EXPECT_TRUE(status_->text.empty());
  Steps(5);
  EXPECT_TRUE(status_->text.empty());  // the same refusal again is not shown
  StartReplay();
  EndReplay();
  Steps(1);
  EXPECT_EQ(status_->text, "Nothing recorded yet.");  // shown again after a replay ended
}

TEST_F(ReplayHintTest, AReplayHidesTheHintAndClearsTheStatusAtOnceAndItsEndShowsTheHint) {
  // The prompt from this hit would last four seconds. No step runs before the checks after
  // StartReplay, so only the event can have cleared it.
  hint_->CrashImpact(player_, 9000.0f);
  ASSERT_TRUE(hint_->hintRoot->activeSelf());
  ASSERT_FALSE(status_->text.empty());
  StartReplay();
  EXPECT_FALSE(hint_->hintRoot->activeSelf());
  EXPECT_TRUE(status_->text.empty());
  EXPECT_EQ(hint_->statusUntil, -1.0f);
  EndReplay();
  EXPECT_TRUE(hint_->hintRoot->activeSelf());
}

}  // namespace
