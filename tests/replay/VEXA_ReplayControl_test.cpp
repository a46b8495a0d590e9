// Replay control on the director over a recorded fixture (a player car, a
// second car and a loose box, one frame per 0.02 s step): the ordered start
// refusals and what they leave alone, a start, play and stop round trip with
// its events and clock, the replay time scale and speed table, seeking,
// resuming from the playhead, the rewind assists, a start that fails inside
// and is rolled back, and the director's lifecycle and replay input.
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vexa/core/assets/VEXA_RuntimeSettings.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/modules/VEXA_Stability.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_OtherAddons.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/cameras/VEXA_Camera.h"
#include "vexa/drivers/cameras/VEXA_PhotoMode.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/replay/VEXA_Recorder.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayPlayback.h"
#include "vexa/replay/VEXA_ReplayWorldState.h"
#include "tests/replay/replay_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"

namespace QuorvaneGames {
// Gives the tests a way into the director's start: a function stored here is called inside
// StartReplay, so a throw from it stands for a start that fails part way.
struct ReplayControlTestAccess {
  static void FailStartWith(VEXA_ReplayDirector& d, std::function<void()> fault) {
    // An empty function disarms the hook again, which a test has to do before it expects a normal
    // start on the same director.
    d.startFaultForTesting_ = std::move(fault);
  }
};
}  // namespace QuorvaneGames

namespace {

using namespace QuorvaneGames;
using platform::Time;
using platform::Vector3;
using R = VEXA_ReplayStartResult;

// Shared log of the raised events. Tests compare the whole vector, so both the order and the
// absence of extra events are checked, and each section clears it first to leave out what the
// setup raised.
std::vector<std::string> g_events;
void OnStarted() { g_events.push_back("started"); }
void OnEnded() { g_events.push_back("ended"); }
void OnResumed() { g_events.push_back("resumed"); }
void OnTimeOverride() { g_events.push_back("time"); }
void OnState(VEXA_ReplayDirector*) { g_events.push_back("state"); }
// The text is kept behind a prefix, so a test can match a shown refusal word for word or look for
// informer entries alone.
void OnInformer(const std::string& text) { g_events.push_back("informer: " + text); }

// Shared setup of the control tests. The constructor prepares settings and event handlers but
// spawns nothing. A test calls Record, which creates the cars and the director, before it uses a,
// b, d or Play().
class ControlTest : public replay_test::ReplayTest {
 protected:
  ControlTest() {
    vehicle_test::TestVehicleOptions options;
    // Without gravity the cars spawned at height 20 do not fall during a recording.
    options.useGravity = false;
    options.particles = false;
    options.audio = false;
    options.lamps = false;
    // The callback sets the spawn protection to zero on a car that has a damage component, so no
    // protection period overlaps the short recordings.
    vehicle_test::RegisterTestVehicle("ControlCar", options, [](platform::GameObject& root) {
      if (auto* damage = root.GetComponentInChildren<VEXA_Damage>(true)) damage->spawnProtectionDuration = 0.0f;
    });
    WriteSettings(R"("verboseLog": false)");
    // The log is a global and outlives a fixture, so entries of an earlier test in the same
    // process have to go.
    g_events.clear();
    VEXA_Events::OnVEXAReplayStarted.Subscribe(&OnStarted);
    VEXA_Events::OnVEXAReplayEnded.Subscribe(&OnEnded);
    VEXA_Events::OnVEXAReplayResumed.Subscribe(&OnResumed);
    VEXA_Events::BeforeSceneTimeOverride.Subscribe(&OnTimeOverride);
    VEXA_Events::OnVEXAUIInformer.Subscribe(&OnInformer);
    VEXA_ReplayDirector::OnStateChanged().Subscribe(&OnState);
  }
  // The events are static and outlive the fixture. Handlers left subscribed would log twice in the
  // next test and break its exact comparisons. Photo mode, time scale and audio pause are
  // process-wide too, and the tests change them.
  ~ControlTest() override {
    VEXA_Events::OnVEXAReplayStarted.Unsubscribe(&OnStarted);
    VEXA_Events::OnVEXAReplayEnded.Unsubscribe(&OnEnded);
    VEXA_Events::OnVEXAReplayResumed.Unsubscribe(&OnResumed);
    VEXA_Events::BeforeSceneTimeOverride.Unsubscribe(&OnTimeOverride);
    VEXA_Events::OnVEXAUIInformer.Unsubscribe(&OnInformer);
    VEXA_ReplayDirector::OnStateChanged().Unsubscribe(&OnState);
    VEXA_PhotoMode::IsActive = false;
    Time::SetTimeScale(1.0f);
    platform::AudioListener::SetPause(false);
  }

  // Car a (the player) drifts forward, car b the other way; `configure`
  // sets the director before it wakes.
  void Record(int frames, std::function<void(VEXA_ReplayDirector&)> configure = {}) {
    a = vehicle_test::SpawnTestVehicle("ControlCar", {0.0f, 20.0f, 0.0f});
    b = vehicle_test::SpawnTestVehicle("ControlCar", {12.0f, 20.0f, 0.0f});
    // The player's car is set before the director is created, so the director finds it from its
    // first frame. A test that wants a late joiner switches the player afterwards.
    Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(a);
    d = Director(configure);
    a->Rigid()->SetVelocity({0.0f, 0.0f, 4.0f});
    b->Rigid()->SetVelocity({0.0f, 0.0f, -3.0f});
    // One frame is 0.02 s here, so 45 frames are 0.9 s and 100 frames are 2 s. A start needs at
    // least one playable second, which is what the frame counts in the tests are chosen around.
    Steps(frames);
  }
  // Valid after Record, since it goes through d, which is null until then.
  VEXA_ReplayPlayback& Play() { return *d->Playback(); }
  static void Verbose(bool on) { VEXA_RuntimeSettings::VEXASettingsInstance()->verboseLog = on; }

  VEXA_CarController* a = nullptr;
  VEXA_CarController* b = nullptr;
  VEXA_ReplayDirector* d = nullptr;
};

// ---- Refusals ----

struct Refusal {
  // Serves twice: as the suffix of the generated test name and as the key by which the test body
  // picks its recording.
  const char* name;
  // Runs after the recording and just before the start, so the arranged condition is the one thing
  // that stands in the way.
  std::function<void(ControlTest&, VEXA_ReplayDirector*&)> arrange;
  R result;
  std::string message;  // empty: the text is checked by the case itself
};

// The parameter is an index into Refusals() rather than the case itself.
class RefusalTest : public ControlTest, public ::testing::WithParamInterface<int> {};

// The table is a local static, built on the first call, so its strings do not depend on the order
// in which globals of other source files are initialised.
const std::vector<Refusal>& Refusals() {
  static const std::vector<Refusal> cases = {
      {"ShortBuffer", [](ControlTest&, VEXA_ReplayDirector*&) {}, R::BufferTooShort,
       "Less than 1 second has been recorded."},
      {"PhotoMode", [](ControlTest&, VEXA_ReplayDirector*&) { VEXA_PhotoMode::IsActive = true; }, R::PhotoModeActive,
       "Exit photo mode first."},
      {"NotCurrent",
       [](ControlTest&, VEXA_ReplayDirector*&) {
         // A second director enabled while nothing replays becomes the current one.
         platform::GameObject::Create("Other Director")->AddComponent<VEXA_ReplayDirector>();
       },
       R::Failed, VEXA_ReplayDirector::NotCurrentMessage},
      {"RecorderBusy",
       [](ControlTest&, VEXA_ReplayDirector*& director) {
         // Any recorded car would do; slot 0 is simply one that the capture holds.
         VEXA_CarController* car = director->Capture()->Slots()[0].get();
         VEXA_OtherAddons* addons = car->OtherAddonsManager().get();
         auto* recorder = platform::GameObject::Create("Recorder", &addons->transform())->AddComponent<VEXA_Recorder>();
         addons->SetRecorder(platform::Ref<VEXA_Recorder>(recorder));
         // The mode is what makes the recorder busy. It has to be set before the start, because
         // the refusal concerns a recorder that is recording or playing.
         recorder->mode = VEXA_Recorder::RecorderMode::Record;
       },
       R::LegacyRecorderBusy, "An VEXA_Recorder on a recorded vehicle is recording or playing."},
      {"PlayerJoinedLate", [](ControlTest&, VEXA_ReplayDirector*&) {}, R::BufferTooShort, ""},
  };
  return cases;
}

TEST_P(RefusalTest, RefusesWithItsTextAndLeavesTheWorldTheClockAndTheHistoryAlone) {
  const Refusal& c = Refusals()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(c.name);
  const std::string name = c.name;
  if (name == "ShortBuffer") {
    Record(45);  // 0.9 s
  } else if (name == "PlayerJoinedLate") {
    // 5 s recorded; the player's car b is in it only for the last 0.5 s.
    Record(225, [](VEXA_ReplayDirector& s) { s.maxVehicles = 1; });
    // With maxVehicles at 1 the recording had room for a alone. Making b the player and refreshing
    // brings b in, so the part that shows the player's car begins here and not at the first frame.
    Manager()->activePlayerVehicle = platform::Ref<VEXA_CarController>(b);
    d->Refresh();
    // 26 frames have 25 intervals between them, and 25 x 0.02 s = 0.50 s, the figure expected in
    // the message below.
    Steps(26);  // present in 26 frames: 25 steps of playable time
  } else {
    // Two seconds are enough to start, so a refusal here comes from the arranged condition and not
    // from the length.
    Record(100);
  }
  c.arrange(*this, d);

  // Values other than the defaults: a refusal that reset the clock to 1 or unpaused the audio
  // would show up below.
  Time::SetTimeScale(0.7f);
  platform::AudioListener::SetPause(true);
  const std::int32_t count = d->Buffer()->Count();
  const std::int64_t next = d->Buffer()->NextFrame();
  const Vector3 pose = a->transform().position();
  g_events.clear();

  Verbose(false);
  platform_test::LogCapture quiet;
  EXPECT_EQ(d->StartReplay(), c.result);
  EXPECT_TRUE(quiet.lines().empty()) << "no verbose log, no line";
  const std::string message = d->LastStartMessage();
  if (!c.message.empty()) {
    EXPECT_EQ(message, c.message);
  } else {
    // For the late joiner the fixed head and the reason are checked, and the rest of the text is
    // left open.
    const std::string head = "Less than 1 second is playable (0.50 s). ";
    ASSERT_GT(message.size(), head.size());
    EXPECT_EQ(message.substr(0, head.size()), head);
    EXPECT_NE(message.find("the player vehicle joined the recording there"), std::string::npos) << message;
  }

  Verbose(true);
  platform_test::LogCapture verbose;
  EXPECT_EQ(d->StartReplay(), c.result) << "a refusal changes nothing, so it repeats";
  // The log line carries the enumerator's name. The photo mode case, for example, gives
  // "StartReplay refused (PhotoModeActive): Exit photo mode first."
  const char* resultName = c.result == R::BufferTooShort     ? "BufferTooShort"
                           : c.result == R::PhotoModeActive  ? "PhotoModeActive"
                           : c.result == R::LegacyRecorderBusy ? "LegacyRecorderBusy"
                                                               : "Failed";
  EXPECT_TRUE(verbose.Contains(platform::LogKind::Log, std::string("VEXA_ReplayDirector: StartReplay refused (") +
                                                            resultName + "): " + message));

  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  EXPECT_EQ(d->State(), VEXA_ReplayDirector::ReplayState::Recording);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.7f);
  EXPECT_TRUE(platform::AudioListener::pause());
  EXPECT_EQ(d->Buffer()->Count(), count);
  EXPECT_EQ(d->Buffer()->NextFrame(), next);
  // No captured world state and no kinematic body show that the start was turned down before it
  // took over the physics.
  EXPECT_FALSE(d->WorldState()->IsCaptured());
  EXPECT_FALSE(a->Rigid()->isKinematic());
  // Compared exactly, since no frame runs between reading the pose and this check.
  EXPECT_EQ(a->transform().position(), pose);
  EXPECT_TRUE(g_events.empty());
}

// The range is half open and yields the indices 0 to 4, one for each row of the table. A new row
// needs the upper bound raised, or it is not run; a bound beyond the table would index past its
// end.
INSTANTIATE_TEST_SUITE_P(Refusals, RefusalTest, ::testing::Range(0, 5),
                         [](const ::testing::TestParamInfo<int>& param) {
                           // GoogleTest accepts letters, digits and underscores in this suffix and
                           // wants it unique, which limits what a row may use as its name.
                           return std::string(Refusals()[static_cast<std::size_t>(param.param)].name);
                         });

TEST_F(ControlTest, AStartWhileReplayingIsRefusedAsAlreadyActive) {
  Record(100);
  ASSERT_EQ(d->StartReplay(), R::Started);
  // The playhead is noted because a second start that went through again would be free to move it.
  const std::int64_t frame = Play().Frame();
  g_events.clear();
  EXPECT_EQ(d->StartReplay(), R::AlreadyActive);
  EXPECT_EQ(d->LastStartMessage(), "A replay is already running.");
  EXPECT_EQ(Play().Frame(), frame);
  EXPECT_TRUE(g_events.empty());
  d->StopReplay();
}

// ---- Start, play, stop ----

TEST_F(ControlTest, StartOpensAtTheCurrentMomentPlaysAndStopGivesTheLiveWorldBack) {
  Record(250);
  // The live scale of 0.8 and the paused audio are what the stop has to put back. The replay
  // itself runs on its own scale, 0 while paused and 1 while playing.
  Time::SetTimeScale(0.8f);
  platform::AudioListener::SetPause(true);
  const Vector3 poseA = a->transform().position();
  const Vector3 velocityA = a->Rigid()->velocity();
  const std::int32_t count = d->Buffer()->Count();
  g_events.clear();

  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  // The time override is announced before the start, and the state change comes last, when the
  // replay is already active.
  EXPECT_EQ(g_events, (std::vector<std::string>{"time", "started", "state"}));
  EXPECT_TRUE(VEXA_ReplayDirector::IsActive());
  EXPECT_TRUE(d->IsPaused());
  EXPECT_EQ(Play().Frame(), Play().WindowEnd());
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
  EXPECT_FLOAT_EQ(d->ReplayTimeScale(), 0.0f);
  EXPECT_FALSE(d->IsStepping());
  // The length counts the intervals between the first and last frame of the window: 100 frames
  // apart make 2 s.
  EXPECT_NEAR(d->TimelineLength(), 0.02f * static_cast<float>(Play().WindowEnd() - Play().WindowStart()), 1e-5f);
  EXPECT_NEAR(d->TimelinePosition(), d->TimelineLength(), 1e-5f);

  // The replay opened at the end of its window, so it has to go back before there is anything to
  // play.
  d->Seek(0.0f);
  d->SetPaused(false);
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
  EXPECT_TRUE(d->IsStepping());
  Steps(20);
  // 20 steps of 0.02 s are 0.4 s. The tolerance of 0.05 s lets the playhead be up to two frames
  // off.
  EXPECT_NEAR(d->TimelinePosition(), 0.4f, 0.05f) << "the playhead moves one frame per step";
  EXPECT_EQ(d->Buffer()->Count(), count) << "nothing is recorded while replaying";

  g_events.clear();
  d->StopReplay();
  // A stop raises no time override event, though it does change the time scale.
  EXPECT_EQ(g_events, (std::vector<std::string>{"ended", "state"}));
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  EXPECT_EQ(d->State(), VEXA_ReplayDirector::ReplayState::Recording);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.8f);
  EXPECT_TRUE(platform::AudioListener::pause());
  EXPECT_NEAR((a->transform().position() - poseA).magnitude(), 0.0f, 1e-3f);
  EXPECT_NEAR((a->Rigid()->velocity() - velocityA).magnitude(), 0.0f, 1e-3f);
  EXPECT_EQ(d->Buffer()->Count(), count) << "the history stays";
  EXPECT_FLOAT_EQ(d->TimelineLength(), 0.0f);

  // Back to normal speed first, so that the one step below records exactly one frame.
  Time::SetTimeScale(1.0f);
  Steps(1);
  ASSERT_EQ(d->Buffer()->Count(), count + 1);
  // The cut marks the gap between the last frame before the replay and the first one after it, so
  // the two are not taken as continuous motion.
  EXPECT_TRUE(d->Buffer()->IsCut(d->Buffer()->NewestFrame())) << "recording goes on after a cut";
  d->StopReplay();  // nothing when not replaying
  EXPECT_EQ(g_events, (std::vector<std::string>{"ended", "state"}));
}

// The pose and velocities a replay's world state keeps for one body.
struct KeptBody {
  platform::Ref<platform::Rigidbody> body;
  Vector3 position, velocity, angularVelocity;
  platform::Quaternion rotation;
};

// Compares for equality, without a tolerance, and axis by axis so that a failure names the one
// that differs.
void ExpectSame(Vector3 a, Vector3 b, const std::string& what) {
  EXPECT_EQ(a.x, b.x) << what;
  EXPECT_EQ(a.y, b.y) << what;
  EXPECT_EQ(a.z, b.z) << what;
}

TEST_F(ControlTest, WithThreeStepsPerFrameAStopAnywhereInTheFrameGivesEveryRecordedBodyBackExactly) {
  // Set before recording, so the 40 frames below cover 40 x 0.06 = 2.4 s.
  Time::SetCaptureDeltaTime(0.06f);  // three fixed steps of 0.02 s per frame
  platform::Rigidbody* box = Box({6.0f, 20.0f, 4.0f}, 50.0f, false);
  Record(40);
  // The box is given its own motion, so its velocity is a value that a stop could lose.
  box->SetVelocity({0.5f, 0.0f, 0.2f});
  Steps(2);
  auto* probe = platform::GameObject::Create("Probe")->AddComponent<platform_test::EarlyProbe>();
  probe->recordSteps = false;

  struct Case {
    const char* name;
    int step;  // the fixed step of the frame that starts and stops the replay; 0: Update
  };
  for (const Case c : {Case{"in Update", 0}, Case{"in the first fixed step", 1}, Case{"in the last fixed step", 3}}) {
    std::vector<KeptBody> kept;
    int calls = 0, stepOfFrame = 0;
    std::uint64_t frame = 0;
    bool stopped = false;
    // Called once per frame at the chosen point. The first call starts the replay, the next four
    // only count, and the fifth after the start stops it, so start and stop fall on the same point
    // of different frames.
    auto act = [&] {
      if (stopped) return;
      // An empty list doubles as the sign that the replay has not started yet.
      if (kept.empty()) {
        ASSERT_EQ(d->StartReplay(), R::Started) << c.name << ": " << d->LastStartMessage();
        for (const auto& r : d->WorldState()->Vehicles())
          kept.push_back({r.rigid, r.position, r.velocity, r.angularVelocity, r.rotation});
        for (const auto& r : d->WorldState()->Bodies())
          kept.push_back({r.rigid, r.position, r.velocity, r.angularVelocity, r.rotation});
        d->Seek(0.0f);
        // A paused replay has a time scale of 0, under which no further fixed steps would come to
        // drive the stop. Playing from the start also moves the bodies away from the kept poses,
        // so there is something to restore.
        d->SetPaused(false);
        return;
      }
      if (++calls < 5) return;
      d->StopReplay();
      stopped = true;
      // Checked right after the stop, inside the same callback, before a remaining step of the
      // frame can move the bodies on.
      for (const KeptBody& k : kept) {
        platform::Rigidbody* body = k.body.get();
        ASSERT_NE(body, nullptr) << c.name;
        const std::string what = std::string(c.name) + ": " + body->gameObject().name();
        ExpectSame(body->position(), k.position, what + " position");
        // The transform is read as well as the body, since a stop could restore one and leave the
        // other at the replayed pose.
        ExpectSame(body->transform().position(), k.position, what + " transform");
        ExpectSame(body->velocity(), k.velocity, what + " velocity");
        ExpectSame(body->angularVelocity(), k.angularVelocity, what + " angular velocity");
        EXPECT_EQ(body->rotation().x, k.rotation.x) << what;
        EXPECT_EQ(body->rotation().y, k.rotation.y) << what;
        EXPECT_EQ(body->rotation().z, k.rotation.z) << what;
        EXPECT_EQ(body->rotation().w, k.rotation.w) << what;
      }
    };
    probe->onUpdate = [&](platform_test::Probe&) {
      if (c.step == 0) act();
    };
    // Counts the fixed steps of a frame by starting again when the frame number changes. The count
    // is at least 1 when compared, so the Update case with step 0 does not act here.
    probe->onFixedUpdate = [&](platform_test::Probe&) {
      if (Time::frameCount() != frame) {
        frame = Time::frameCount();
        stepOfFrame = 0;
      }
      if (++stepOfFrame == c.step) act();
    };
    // A run needs six matching frames, one to start and five up to the stop; 20 is a bound that
    // ends the loop if the stop does not come.
    for (int i = 0; i < 20 && !stopped; ++i) Steps(1);
    EXPECT_TRUE(stopped) << c.name;
    EXPECT_GE(kept.size(), 3u) << c.name << ": both cars and the box";
    // Both callbacks hold references to locals of this loop body, so they are removed before those
    // locals go out of scope.
    probe->onUpdate = probe->onFixedUpdate = {};
    // 20 x 0.06 s = 1.2 s. Without it the next case's start could be refused as too short.
    Steps(20);  // over a second recorded after the stop's cut
  }
}

TEST_F(ControlTest, AFailureInsideTheStartIsRolledBack) {
  Record(100);
  // The exception's text ends up at the end of the director's message, which is how the test knows
  // that this failure was the one reported.
  ReplayControlTestAccess::FailStartWith(*d, [] { throw std::runtime_error("frozen solid"); });
  Time::SetTimeScale(0.6f);
  platform::AudioListener::SetPause(true);
  const Vector3 pose = a->transform().position();
  platform_test::LogCapture log;
  EXPECT_EQ(d->StartReplay(), R::Failed);
  EXPECT_EQ(d->LastStartMessage(), "The replay could not start and the live world was restored: frozen solid");
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  EXPECT_EQ(d->State(), VEXA_ReplayDirector::ReplayState::Recording);
  EXPECT_FALSE(d->WorldState()->IsCaptured());
  EXPECT_FALSE(a->Rigid()->isKinematic());
  EXPECT_FALSE(b->Rigid()->isKinematic());
  // A lock left on the inputs would keep the player from driving after a start that came to
  // nothing.
  EXPECT_FALSE(a->Inputs()->ReplayLocked());
  EXPECT_EQ(a->transform().position(), pose);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.6f);
  EXPECT_TRUE(platform::AudioListener::pause());
  EXPECT_TRUE(log.Contains("frozen solid")) << "the exception is logged";

  // Without this the hook would throw again and the second start would fail too.
  ReplayControlTestAccess::FailStartWith(*d, {});
  EXPECT_EQ(d->StartReplay(), R::Started) << "the next start works";
  d->StopReplay();
}

// ---- Time scale and speeds ----

TEST_F(ControlTest, TheReplayTimeScaleFollowsSpeedPauseRewindAndSlowMotion) {
  // With this off a replay opens at the start of the window and plays at once, instead of paused
  // at its end.
  Record(100, [](VEXA_ReplayDirector& s) { s.openAtCurrentMoment = false; });
  EXPECT_FLOAT_EQ(d->ReplayTimeScale(), 0.0f) << "not replaying";
  ASSERT_EQ(d->StartReplay(), R::Started);
  EXPECT_FALSE(d->IsPaused());
  EXPECT_EQ(Play().Frame(), Play().WindowStart());
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);

  struct Case {
    float speed;
    bool slowMo, paused, rewinding;
    float crashScale, rewindSpeed, expected;
  };
  // Rewinding wins over pause and slow motion and gives speed x rewindSpeed: 2 x 1.5 = 3.
  // Otherwise pause gives 0, and slow motion multiplies by crashSlowMoScale: 2 x 0.5 = 1. At speed
  // 0.5 slow motion is left out, so the result stays 0.5 and not 0.25.
  const Case cases[] = {
      {0.5f, true, false, false, 0.5f, 1.0f, 0.5f},  // slow motion needs speed >= 1
      {1.0f, true, false, false, 0.5f, 1.0f, 0.5f},
      {2.0f, true, false, false, 0.5f, 1.0f, 1.0f},
      {1.0f, false, true, false, 0.5f, 1.0f, 0.0f},
      {2.0f, false, false, true, 0.5f, 1.5f, 3.0f},
      {1.0f, true, true, true, 0.5f, 1.0f, 1.0f},  // rewinding while paused still moves
  };
  for (const Case& c : cases) {
    d->crashSlowMoScale = c.crashScale;
    d->rewindSpeed = c.rewindSpeed;
    d->SetPlaybackSpeed(c.speed);
    d->SetCrashSlowMo(c.slowMo);
    d->SetPaused(c.paused);
    d->SetRewinding(c.rewinding);
    EXPECT_FLOAT_EQ(d->ReplayTimeScale(), c.expected) << c.speed << " " << c.slowMo << c.paused << c.rewinding;
    EXPECT_FLOAT_EQ(Time::timeScale(), c.expected);
    EXPECT_EQ(d->IsCrashSlowMoActive(), c.slowMo && !c.rewinding && c.speed >= 1.0f);
    // Every mode is switched off again, so a row does not inherit anything from the one before.
    d->SetRewinding(false);
    d->SetPaused(false);
    d->SetCrashSlowMo(false);
  }

  // The speeds are 0.25, 0.5, 1 and 2. A tie goes to the slower one: 0.75 lies midway between 0.5
  // and 1 and gives 0.5. Requests outside the table land on its nearest end.
  const std::pair<float, float> nearest[] = {{0.75f, 0.5f}, {1.5f, 1.0f}, {0.1f, 0.25f}, {9.0f, 2.0f}, {0.6f, 0.5f}};
  for (auto [asked, chosen] : nearest) {
    d->SetPlaybackSpeed(asked);
    EXPECT_FLOAT_EQ(d->PlaybackSpeed(), chosen) << asked;
  }
  d->SetPlaybackSpeed(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(d->PlaybackSpeed(), 0.5f) << "a NaN speed is ignored";
  // Goes on from the 0.5 left by the last request, and wraps from 2 back to 0.25.
  const float cycle[] = {1.0f, 2.0f, 0.25f, 0.5f};
  for (float next : cycle) {
    d->CyclePlaybackSpeed();
    EXPECT_FLOAT_EQ(d->PlaybackSpeed(), next);
  }

  // Photo mode holds the clock: the director leaves it alone and puts its
  // own back in the first frame after.
  VEXA_PhotoMode::IsActive = true;
  Time::SetTimeScale(0.0f);
  Steps(1);
  // The new speed is kept but not written to the clock yet; it shows one frame after photo mode
  // ends.
  d->SetPlaybackSpeed(2.0f);
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
  VEXA_PhotoMode::IsActive = false;
  Steps(1);
  EXPECT_FLOAT_EQ(Time::timeScale(), 2.0f);
  d->StopReplay();
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(ControlTest, SeekRoundsHalvesToEvenClampsAndIgnoresNonFiniteSeconds) {
  Record(200);
  ASSERT_EQ(d->StartReplay(), R::Started);
  const std::int64_t start = Play().WindowStart();
  // 0.05 / 0.02 = 2.5 goes down to frame 2, while 0.07 / 0.02 = 3.5 goes up to frame 4. Rounding
  // halves upward would give 3 for the first.
  d->Seek(0.05f);
  EXPECT_EQ(Play().Frame(), start + 2);
  d->Seek(0.07f);
  EXPECT_EQ(Play().Frame(), start + 4);
  d->Seek(1.0e9f);
  EXPECT_EQ(Play().Frame(), Play().WindowEnd());
  // Half a second is well inside the window, so a bad value that was clamped to either end would
  // be noticed.
  d->Seek(0.5f);
  const std::int64_t frame = Play().Frame();
  g_events.clear();
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
    d->Seek(bad);
    EXPECT_EQ(Play().Frame(), frame);
  }
  EXPECT_TRUE(g_events.empty());
  d->StopReplay();
  d->Seek(0.0f);  // nothing when not replaying
}

TEST_F(ControlTest, OrbitInputIsClampedAndCameraCommandsNeedAReplay) {
  Record(100);
  // Shots are offered only with a player camera to direct.
  Manager()->activePlayerCamera =
      platform::Ref<VEXA_Camera>(platform::GameObject::Create("Player Camera")->AddComponent<VEXA_Camera>());
  // Outside a replay the input is dropped, so the pitch keeps its initial 15 degrees.
  d->OrbitInput({0.0f, -1000.0f}, 0.0f);
  EXPECT_FLOAT_EQ(d->CameraDirector()->orbitPitch, 15.0f) << "not replaying";
  EXPECT_FALSE(d->IsShotAvailable(VEXA_ReplayDirector::ReplayShot::Chase));
  ASSERT_EQ(d->StartReplay(), R::Started);
  // Input counts 0.3 degrees per unit, with the vertical axis inverted. The pitch would go from 15
  // to 70 and is held at 60; the yaw moves by 10 x 0.3 = 3.
  d->OrbitInput({10.0f, -(70.0f - 15.0f) / 0.3f}, -4.0f);
  EXPECT_FLOAT_EQ(d->CameraDirector()->orbitPitch, 60.0f);
  EXPECT_FLOAT_EQ(d->CameraDirector()->orbitDistance, 3.0f);
  EXPECT_FLOAT_EQ(d->CameraDirector()->orbitYaw, 3.0f);
  EXPECT_TRUE(d->IsShotAvailable(VEXA_ReplayDirector::ReplayShot::Chase));
  g_events.clear();
  d->SelectShot(VEXA_ReplayDirector::ReplayShot::Chase);
  EXPECT_EQ(d->SelectedShot(), VEXA_ReplayDirector::ReplayShot::Chase);
  EXPECT_EQ(g_events, std::vector<std::string>{"state"});
  d->StopReplay();
  // The chosen shot belongs to one replay, and stopping puts it back to Auto.
  EXPECT_EQ(d->SelectedShot(), VEXA_ReplayDirector::ReplayShot::Auto);
}

// ---- Resume ----

TEST_F(ControlTest, ResumeDrivesOnFromThePlayheadAndDropsTheFuture) {
  Record(250, [](VEXA_ReplayDirector& s) { s.openAtCurrentMoment = false; });
  ASSERT_EQ(d->StartReplay(), R::Started) << d->LastStartMessage();
  d->Seek(2.0f);
  // Paused before the step, so the playhead stays on the frame that is read as k next.
  d->SetPaused(true);
  Steps(1);
  const std::int64_t k = Play().Frame();
  const VEXA_ReplayVehicleFrame replayed = d->Buffer()->Vehicle(k, d->Capture()->SlotOf(a));
  // Read before the resume, which drops the frames after k and ends the replay. The discarded time
  // is worked out from it.
  const std::int64_t end = Play().WindowEnd();

  d->maxResumes = 2;
  EXPECT_EQ(d->ResumesRemaining(), 2);
  g_events.clear();
  ASSERT_TRUE(d->ResumeFromReplay());
  // The resume is announced while the end is still to come, so a listener hears "resumed" before
  // "ended".
  EXPECT_EQ(g_events, (std::vector<std::string>{"resumed", "ended", "state"}));
  EXPECT_EQ(d->ResumesRemaining(), 1);
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  EXPECT_NEAR(d->LastResumeDiscardedSeconds(), 0.02f * static_cast<float>(end - k), 1e-4f);
  EXPECT_NEAR((a->transform().position() - replayed.position).magnitude(), 0.0f, 1e-3f) << "a goes on from its replayed pose";
  EXPECT_NEAR((a->Rigid()->velocity() - replayed.velocity).magnitude(), 0.0f, 1e-3f);
  EXPECT_FALSE(a->Rigid()->isKinematic());
  EXPECT_EQ(d->Buffer()->NewestFrame(), k);
  // Recorded events are trimmed along with the frames; one left beyond k would point at a frame
  // that is gone.
  for (std::int32_t i = 0; i < d->Buffer()->EventCount(); ++i) EXPECT_LE(d->Buffer()->EventAt(i).frame, k);

  Steps(1);
  EXPECT_EQ(d->Buffer()->NewestFrame(), k + 1);
  // Unlike after a stop, the live world goes on from frame k itself, so k and k + 1 are
  // continuous.
  EXPECT_FALSE(d->Buffer()->IsCut(k + 1)) << "the history goes on without a cut";

  Steps(60);
  ASSERT_EQ(d->StartReplay(), R::Started);
  // This replay opened at the start of its window, so resuming there discards nearly the whole
  // history. The 60 frames that follow, 1.2 s, make the next start possible.
  EXPECT_TRUE(d->ResumeFromReplay());
  EXPECT_EQ(d->ResumesRemaining(), 0);
  Steps(60);
  ASSERT_EQ(d->StartReplay(), R::Started);
  EXPECT_FALSE(d->CanResume());
  EXPECT_FALSE(d->ResumeFromReplay()) << "the budget is used up";
  d->ResetResumeCount();
  EXPECT_EQ(d->ResumesRemaining(), 2);
  d->maxResumes = 0;
  EXPECT_EQ(d->ResumesRemaining(), -1);
  // The count was just reset, so the refusal below comes from this switch and not from a spent
  // budget.
  d->allowResume = false;
  const std::int64_t frame = Play().Frame();
  EXPECT_FALSE(d->ResumeFromReplay());
  EXPECT_TRUE(VEXA_ReplayDirector::IsActive()) << "a refused resume changes nothing";
  EXPECT_EQ(Play().Frame(), frame);
  d->StopReplay();
}

// ---- Rewind assists ----

TEST_F(ControlTest, RewindingSwitchesTheAssistsOffAndEveryEndGivesThemBack) {
  Record(150, [](VEXA_ReplayDirector& s) { s.openAtCurrentMoment = false; });
  VEXA_Stability* sa = a->Stability().get();
  VEXA_Stability* sb = b->Stability().get();
  ASSERT_TRUE(sa && sb);
  // Tells restoring apart from simply switching everything on: the latter would turn b's TCS on as
  // well.
  sb->TCS = false;  // b's own choice comes back as it was
  auto expect = [&](bool on, const char* when) {
    EXPECT_EQ(sa->ABS, on) << when;
    EXPECT_EQ(sa->ESP, on) << when;
    EXPECT_EQ(sa->TCS, on) << when;
    EXPECT_EQ(sb->ABS, on) << when;
    EXPECT_FALSE(sb->TCS) << when;
  };
  // The three ways out of rewinding: 0 lets go of it while the replay runs on, 1 stops the replay
  // in the middle of it, 2 resumes in the middle of it.
  for (int end = 0; end < 3; ++end) {
    ASSERT_EQ(d->StartReplay(), R::Started);
    // The replay opens at the start of its window, so the playhead is moved forward to leave
    // something to rewind through.
    d->Seek(1.0f);
    d->SetRewinding(true);
    EXPECT_TRUE(d->IsRewinding());
    expect(false, "rewinding");
    if (end == 0) {
      d->SetRewinding(false);
      expect(true, "rewinding ended");
      d->StopReplay();
    } else if (end == 1) {
      d->StopReplay();
      expect(true, "stopped");
    } else {
      EXPECT_TRUE(d->ResumeFromReplay());
      expect(true, "resumed");
    }
    // 1.2 s of new recording, so that the next round's start is long enough again.
    Steps(60);
  }
}

// ---- Lifecycle and the replay input ----

TEST_F(ControlTest, DisablingTheDirectorStopsTheReplayAndASecondDirectorStaysNonCurrent) {
  Record(100);
  ASSERT_EQ(d->StartReplay(), R::Started);
  platform_test::LogCapture log;
  platform::GameObject* other = platform::GameObject::Create("Second Director");
  other->AddComponent<VEXA_ReplayDirector>();
  // During a replay the new director does not take over, whereas in the NotCurrent refusal, with
  // nothing replaying, it does.
  EXPECT_EQ(VEXA_ReplayDirector::Current(), d);
  EXPECT_TRUE(log.Contains(platform::LogKind::Warning,
                           "VEXA_ReplayDirector: 'Second Director' was enabled while 'Replay Director' is replaying, "
                           "so it did NOT become the current director — stopping that replay through the VEXA facade "
                           "has to keep working. A scene should hold one director; remove the extra one."));
  // Removed first, so that the empty Current() checked below is down to disabling d alone.
  platform::Destroy(other);
  Steps(1);

  const Vector3 pose = a->transform().position();
  (void)pose;
  // Disabling has to undo what a start took over, just as a stop does: without it the cars would
  // stay kinematic with no active director to release them.
  d->SetEnabled(false);
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  EXPECT_EQ(VEXA_ReplayDirector::Current(), nullptr);
  EXPECT_FALSE(d->WorldState()->IsCaptured());
  EXPECT_FALSE(a->Rigid()->isKinematic());
}

TEST_F(ControlTest, TheReplayInputStartsAndStopsAndShowsARefusal) {
  // 30 frames are 0.6 s, too short to start. Unlike a direct StartReplay, the input also shows the
  // refusal text to the player.
  Record(30);
  g_events.clear();
  VEXA_InputManager::OnReplay.Invoke();
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  EXPECT_EQ(g_events, std::vector<std::string>{"informer: Less than 1 second has been recorded."});

  // Brings the recording to 100 frames, or 2 s.
  Steps(70);
  g_events.clear();
  VEXA_InputManager::OnReplay.Invoke();
  EXPECT_TRUE(VEXA_ReplayDirector::IsActive());
  for (const std::string& e : g_events) EXPECT_EQ(e.find("informer"), std::string::npos) << e;
  // The same input stops the replay when one is running.
  VEXA_InputManager::OnReplay.Invoke();
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());

  // The player's car carries a recorder: the input is the recorder's.
  VEXA_OtherAddons* addons = a->OtherAddonsManager().get();
  // The mode is left as it is: a recorder on the player's car is enough for the director to leave
  // the input alone, whether or not it is busy.
  auto* recorder = platform::GameObject::Create("Recorder", &addons->transform())->AddComponent<VEXA_Recorder>();
  addons->SetRecorder(platform::Ref<VEXA_Recorder>(recorder));
  g_events.clear();
  VEXA_InputManager::OnReplay.Invoke();
  EXPECT_FALSE(VEXA_ReplayDirector::IsActive());
  // The input was ignored rather than refused, so no informer text appears either.
  EXPECT_TRUE(g_events.empty());
}

}  // namespace
