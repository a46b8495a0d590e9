// The vehicle sound's event sounds on the shared test car, through the null
// output: gear, limiter and blow-off events and their one-shot pool, the
// crash and tyre one-shots, and the effect loops driven from vehicle state.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "vexa/core/drivetrain/VEXA_Axle.h"
#include "vexa/core/drivetrain/VEXA_Axles.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_AudioSource.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_mixer.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/resources.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using namespace QuorvaneGames;
using Event = VEXA_Audio::EngineAudioEvent;
using GearState = VEXA_Gearbox::GearState;
using platform::AudioClip;
using platform::AudioSource;
using platform::GameObject;

// Runs after the vehicle's modules in each physics step.
class StepProbe : public platform::Behaviour {
  PLATFORM_TYPE(StepProbe, platform::Behaviour, "Tests.AudioEventStepProbe", 100)

 public:
  // May stay empty: the probe takes part in physics steps from the moment it is added, and a test
  // sets the action afterwards.
  std::function<void()> action;
  void FixedUpdate() override {
    if (action) action();
  }
};

// Spawns the test car on a flat floor and keeps plain pointers to its sound, engine and gearbox.
// Most tests call the sound's methods directly instead of running frames, so the physics cannot
// overwrite the state they set by hand.
class AudioEventsTest : public platform_test::RuntimeTest {
 protected:
  AudioEventsTest() {
    // Both steps are 0.02 s, so a frame advances the game clock by one physics step and frame
    // counts convert directly to time: 60 frames are 1.2 s.
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(0.02f);
    GameObject* ground = GameObject::Create("Ground");
    auto* floor = ground->AddComponent<platform::BoxCollider>();
    floor->SetSize({2000.0f, 1.0f, 2000.0f});
    // The box is 1 high and centred at -0.5, which puts its top face at y = 0, below the spawn
    // height of 0.6.
    floor->SetCenter({0.0f, -0.5f, 0.0f});
    vehicle_test::RegisterTestVehicle("EventCar");
    car = vehicle_test::SpawnTestVehicle("EventCar", {0.0f, 0.6f, 0.0f});
    audio = car->Audio().get();
    engine = car->Engine().get();
    gearbox = car->Gearbox().get();
    rt().RunFrames(2);
  }

  // A clip of `seconds` of a quiet tone, owned by the test.
  AudioClip* Clip(float seconds = 2.0f) {
    auto clip = std::make_unique<AudioClip>();
    clip->frequency = 22050;
    clip->channels = 1;
    // The clip is mono, so the sample count is seconds times rate: the default 2 s gives 44100
    // samples.
    clip->samples.assign(static_cast<std::size_t>(seconds * 22050.0f), 0.1f);
    // The vector holds pointers, so its growth moves only those and the clip addresses already
    // handed out stay valid.
    clips_.push_back(std::move(clip));
    return clips_.back().get();
  }
  // The events queued now, in order.
  std::vector<Event> Queued() const {
    std::vector<Event> events;
    // Reading by index leaves the queue as it was, so a test can look at the events and still
    // drain them afterwards.
    for (int i = 0; i < audio->PendingEventCount(); ++i) events.push_back(audio->PendingEvent(i));
    return events;
  }
  platform::AudioMixerGroup* Group(const char* name) {
    return platform::Resources::Load<platform::AudioMixer>("VEXA_AudioMixer")->FindGroup(name);
  }

  VEXA_CarController* car = nullptr;
  VEXA_Audio* audio = nullptr;
  VEXA_Engine* engine = nullptr;
  VEXA_Gearbox* gearbox = nullptr;
  std::vector<std::unique_ptr<AudioClip>> clips_;
};

// ---- Gear events ----

TEST_F(AudioEventsTest, EachGearChangePlaysItsOneShotInTheNextFrame) {
  ASSERT_NE(gearbox, nullptr);
  audio->gearboxSound.audioClips = {Clip()};
  // The gear is the zero-based currentGear, so a value of 2 is third gear.
  struct Case {
    GearState state;
    int gear;
    Event expected;
  };
  // The order of the rows matters. Each is detected as a change from the state the row before left
  // behind; the second differs from the first by its gear alone.
  const Case cases[] = {{GearState::InForwardGear, 1, Event::GearShift},
                        {GearState::InForwardGear, 2, Event::GearShift},  // 2 to 3
                        {GearState::InReverseGear, 0, Event::GearEngageReverse},
                        {GearState::Neutral, 0, Event::GearEngageNeutral},
                        {GearState::Park, 0, Event::GearShift}};
  for (const Case& c : cases) {
    // A change seen during a shift queues nothing, so the flag is cleared before the detection.
    gearbox->shiftingNow = false;
    gearbox->currentGearState.gearState = c.state;
    gearbox->currentGear = c.gear;
    // The count is a running total of plays, not of sources sounding, so it is compared with its
    // value before this row. The five rows make five plays on a pool of four sources.
    const int before = audio->PooledOneShotCount();
    // Detection only compares and queues; the drain below is what starts the sound and empties the
    // queue.
    audio->DetectAudioEvents();
    EXPECT_EQ(Queued(), std::vector<Event>{c.expected});
    audio->DrainAudioEvents();
    EXPECT_EQ(audio->PooledOneShotCount(), before + 1);
    EXPECT_EQ(audio->PendingEventCount(), 0);
    audio->DetectAudioEvents();  // settled: nothing more
    EXPECT_TRUE(Queued().empty());
  }
  // After a play the sound's own source reference points at the pool source that was used, which
  // the name prefix confirms.
  const AudioSource* played = audio->gearboxSound.audioSource->get();
  ASSERT_NE(played, nullptr);
  EXPECT_EQ(played->gameObject().name().rfind("Engine One Shot ", 0), 0u);
}

TEST_F(AudioEventsTest, AChangeThatSettlesWhileShiftingOrRightAfterEnablePlaysNothing) {
  gearbox->currentGearState.gearState = GearState::InForwardGear;
  gearbox->currentGear = 0;
  // Detecting and draining here makes forward gear 0 the known starting state and leaves the queue
  // empty.
  audio->DetectAudioEvents();
  audio->DrainAudioEvents();
  // Both changes below are detected while the shift runs. They must be taken in without being
  // queued; otherwise the first detection after the shift would still see gear 0 turn into gear 1
  // and play a late sound.
  gearbox->shiftingNow = true;
  gearbox->currentGearState.gearState = GearState::Neutral;
  audio->DetectAudioEvents();
  gearbox->currentGearState.gearState = GearState::InForwardGear;
  gearbox->currentGear = 1;
  audio->DetectAudioEvents();
  gearbox->shiftingNow = false;
  audio->DetectAudioEvents();
  EXPECT_TRUE(Queued().empty());

  audio->SetEnabled(false);
  audio->SetEnabled(true);
  audio->DetectAudioEvents();  // the latches were seeded at enable
  // The gear changes with no detection before the sound is switched off, so only the new seeding
  // at enable can keep this change quiet.
  gearbox->currentGear = 2;
  audio->SetEnabled(false);
  audio->SetEnabled(true);  // seeds with gear 2
  audio->DetectAudioEvents();
  EXPECT_TRUE(Queued().empty());
}

// ---- Limiter ----

TEST_F(AudioEventsTest, ALimiterCutStuttersAtItsStartAndThenEveryTwoPeriods) {
  engine->SetEnabled(false);  // the test holds the fuel cut
  // A cut frequency of 5 per second gives a period of 0.2 s, so two periods are the 0.4 s expected
  // between stutters.
  engine->revLimiterCutFrequency = 5.0f;
  std::vector<float> fired;
  auto* probe = GameObject::Create("Probe")->AddComponent<StepProbe>();
  // The probe looks at the end of each physics step, while an event queued in that step is still
  // waiting for the frame's drain. An event left over into a second step would be recorded twice
  // and fail the spacing check.
  probe->action = [&] {
    for (Event e : Queued())
      if (e == Event::LimiterCut) fired.push_back(platform::Time::fixedTime());
  };
  engine->cutFuel = true;
  rt().RunFrames(60);  // 1.2 s
  // Stutters 0.4 s apart fit at least three times into 1.2 s: at the start, after 0.4 s and after
  // 0.8 s.
  ASSERT_GE(fired.size(), 3u);
  for (std::size_t i = 1; i < fired.size(); ++i) EXPECT_NEAR(fired[i] - fired[i - 1], 0.4f, 1e-3f);
}

TEST_F(AudioEventsTest, AtMostTwoLimiterStuttersSoundAtOnce) {
  audio->limiterSound.audioClips = {Clip(), Clip()};
  // Queuing directly bypasses the detection and its timing, so all three stutters reach the same
  // drain. The third finds two already sounding and is not played.
  for (int i = 0; i < 3; ++i) audio->Enqueue(Event::LimiterCut, 0.0f);
  audio->DrainAudioEvents();
  EXPECT_EQ(audio->LimiterOneShotCount(), 2);
  EXPECT_EQ(audio->CountPoolPlaying(audio->limiterSound.audioClips), 2);
}

// ---- Pool and queue ----

TEST_F(AudioEventsTest, TheFifthPlayCutsTheSourceAtTheRotationIndex) {
  AudioClip* clip = Clip();
  std::vector<AudioSource*> used;
  // No frame runs in this test, so the four plays cannot finish and the pool has no free source
  // left for the fifth.
  for (int i = 0; i < 4; ++i) used.push_back(audio->PlayPooledOneShot(clip, 0.5f, 1.0f, {}, 3.0f, 15.0f));
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(audio->PoolSource(i), nullptr);
    EXPECT_EQ(audio->PoolSource(i)->gameObject().name(), "Engine One Shot " + std::to_string(i));
    EXPECT_TRUE(audio->PoolSource(i)->isPlaying());
    EXPECT_EQ(audio->PoolSource(i)->outputAudioMixerGroup, audio->GroupFor(VEXA_AudioCategory::Engine));
  }
  AudioClip* other = Clip();
  // With every source busy the rotation starts again at the first one, replaces its clip and moves
  // on, so the next play takes the second.
  EXPECT_EQ(audio->PlayPooledOneShot(other, 0.5f, 1.0f, {}, 3.0f, 15.0f), used[0]);
  EXPECT_EQ(used[0]->clip, other);
  EXPECT_EQ(audio->PlayPooledOneShot(other, 0.5f, 1.0f, {}, 3.0f, 15.0f), used[1]);
  EXPECT_EQ(audio->PlayPooledOneShot(nullptr, 0.5f, 1.0f, {}, 3.0f, 15.0f), nullptr);
  // Four plays plus the two that cut a source make six; the call with no clip returns null and is
  // not counted.
  EXPECT_EQ(audio->PooledOneShotCount(), 6);
}

TEST_F(AudioEventsTest, ANinthEventIsDroppedSilently) {
  platform_test::LogCapture log;
  // The queue holds eight events, and the ninth is refused while the first eight stay.
  for (int i = 0; i < 9; ++i) audio->Enqueue(Event::GearShift, 0.0f);
  EXPECT_EQ(audio->PendingEventCount(), 8);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(AudioEventsTest, ABlowOffPlaysByBoostAndOneArrivingDuringTheLastIsDropped) {
  engine->turboCharged = true;
  audio->blowSound.audioClips = {Clip()};
  audio->blowSound.maxVolume = 0.5f;
  // The blow-off has a source of its own instead of one from the pool, and it has to exist before
  // a queued event can play on it.
  audio->Engine();  // makes the blow-off source
  AudioSource* source = audio->blowSound.audioSource->get();
  ASSERT_NE(source, nullptr);
  EXPECT_FALSE(source->isPlaying());
  audio->Enqueue(Event::TurboBlowOff, 0.5f);
  audio->DrainAudioEvents();
  EXPECT_TRUE(source->isPlaying());
  // A boost of 0.5 gives a factor of 0.8 on the maximum volume: 0.5 * 0.8 = 0.4.
  EXPECT_FLOAT_EQ(source->volume, 0.5f * 0.8f);
  // This event carries a different boost, and the volume staying at 0.4 shows that it did not
  // restart or adjust the sound still playing.
  audio->Enqueue(Event::TurboBlowOff, 1.0f);
  audio->DrainAudioEvents();
  EXPECT_FLOAT_EQ(source->volume, 0.5f * 0.8f);
}

// ---- Crashes ----

TEST_F(AudioEventsTest, CrashLoudnessFollowsTheImpulsePerMass) {
  audio->crashSound.audioClips = {Clip()};
  audio->normalizeCrashByMass = true;
  audio->crashMaxVolumeReference = 10.0f;
  audio->crashSound.maxVolume = 0.8f;
  // Without the random part the crash pitch is the same on each run.
  audio->pitchRandomness = 0.0f;
  const platform::Vector3 point{3.0f, 0.5f, 2.0f};
  // The impulse is divided by the car's mass: 60 giving 0.05 m/s means 1200 kg. A hit this weak
  // creates no source at all, not merely a silent one.
  audio->OnCollisionRaw(point, 60.0f);  // 0.05 m/s: inaudible
  EXPECT_EQ(audio->CrashSourceCount(), 0);
  audio->OnCollisionRaw(point, 6000.0f);  // 5 m/s of 10
  ASSERT_EQ(audio->CrashSourceCount(), 1);
  const AudioSource* crash = audio->CrashSource(0);
  // 6000 / 1200 = 5 m/s, half of the reference of 10, and half of the 0.8 maximum is 0.4.
  EXPECT_FLOAT_EQ(crash->volume, 0.4f);
  EXPECT_TRUE(crash->isPlaying());
  EXPECT_EQ(crash->outputAudioMixerGroup, audio->GroupFor(VEXA_AudioCategory::Impacts));
  EXPECT_NEAR((crash->transform().position() - point).magnitude(), 0.0f, 1e-4f);
}

TEST_F(AudioEventsTest, ASixthCrashFadesTheOldestInRealTimeAlsoWhenPaused) {
  // The clip lasts 5 s, so no crash ends by itself during the test and the removal below can only
  // come from the limit of five.
  audio->crashSound.audioClips = {Clip(5.0f)};
  audio->normalizeCrashByMass = false;
  // With the mass left out, the impulse of 100 is compared directly with the reference of 100,
  // which makes each crash full strength.
  audio->crashMaxVolumeReference = 100.0f;
  for (int i = 0; i < 5; ++i) audio->OnCollisionRaw({0, 1, 0}, 100.0f);
  // A Ref can be asked whether its object still exists, which a plain pointer cannot once the
  // source is destroyed.
  platform::Ref<AudioSource> oldest(audio->CrashSource(0));
  audio->OnCollisionRaw({0, 1, 0}, 100.0f);
  // The oldest leaves the list as soon as its fade starts, although its object lives on until the
  // fade is over.
  EXPECT_EQ(audio->CrashSourceCount(), 5);
  ASSERT_TRUE(oldest.IsPresent());
  auto* fade = oldest->gameObject().GetComponent<VEXA_AudioSourceAutoDestroy>();
  ASSERT_NE(fade, nullptr);
  EXPECT_TRUE(fade->fading());
  // At time scale 0 the game clock stands still, so a fade counted in game time would never end.
  platform::Time::SetTimeScale(0.0f);
  rt().RunFrames(6);  // 0.12 s of real time
  EXPECT_FALSE(oldest.IsPresent());
  platform::Time::SetTimeScale(1.0f);
}

TEST_F(AudioEventsTest, AnEmptyCrashClipEntryPlaysNothingAndBreaksNothing) {
  audio->normalizeCrashByMass = false;
  audio->crashMaxVolumeReference = 100.0f;
  // The list is not empty but its one entry is null, so checking the list's size alone would not
  // be enough.
  audio->crashSound.audioClips = {nullptr};
  audio->OnCollisionRaw({0, 1, 0}, 100.0f);
  EXPECT_EQ(audio->CrashSourceCount(), 0);
  audio->crashSound.audioClips = {Clip()};
  audio->OnCollisionRaw({0, 1, 0}, 100.0f);
  EXPECT_EQ(audio->CrashSourceCount(), 1);
}

TEST_F(AudioEventsTest, TyreOneShotsPlayThroughTheTiresCategory) {
  audio->wheelDeflateSound.audioClips = Clip();
  audio->DeflateWheel();
  const AudioSource* source = audio->wheelDeflateSound.audioSource->get();
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->outputAudioMixerGroup, audio->GroupFor(VEXA_AudioCategory::Tires));
  // Without a clip the call returns before making a source, so the reference is still null
  // afterwards.
  audio->wheelInflateSound.audioClips = nullptr;
  audio->InflateWheel();  // no clip: nothing
  EXPECT_EQ(audio->wheelInflateSound.audioSource->get(), nullptr);
}

// ---- Loops ----

TEST_F(AudioEventsTest, ReverseWhineAndWindFollowTheSpeed) {
  // With no smoothing a loop reaches its target volume within one pass, so exact values can be
  // compared.
  audio->effectVolumeSmoothing = 0.0f;
  audio->reverseSound.audioClips = Clip();
  audio->windSound.audioClips = Clip();
  car->speed = -30.0f;
  audio->Gearbox();  // makes the source
  // The first pass only creates the source; the second sets the volume and pitch from the speed.
  // The wind loop below needs two calls for the same reason.
  audio->Gearbox();
  const AudioSource* reverse = audio->reverseSound.audioSource->get();
  ASSERT_NE(reverse, nullptr);
  // A speed of -30 gives a fraction of 0.75, applied to the maximum volume and to the span between
  // lowest and highest pitch alike.
  EXPECT_FLOAT_EQ(reverse->volume, 0.75f * audio->reverseSound.maxVolume);
  EXPECT_FLOAT_EQ(reverse->pitch, audio->reverseSound.minPitch +
                                      0.75f * (audio->reverseSound.maxPitch - audio->reverseSound.minPitch));
  EXPECT_EQ(reverse->outputAudioMixerGroup, audio->GroupFor(VEXA_AudioCategory::Other));
  audio->windSound.maxVolume = 0.5f;
  car->speed = 100.0f;
  audio->Others();
  audio->Others();
  ASSERT_NE(audio->windSound.audioSource->get(), nullptr);
  // A speed of 100 gives half of the maximum: 0.5 * 0.5 = 0.25.
  EXPECT_FLOAT_EQ(audio->windSound.audioSource->get()->volume, 0.25f);
}

TEST_F(AudioEventsTest, TheBrakeSquealIsSilentWithTheFrontWheelsStopped) {
  audio->effectVolumeSmoothing = 0.0f;
  audio->brakeSound.audioClips = Clip();
  audio->Wheel();
  const AudioSource* squeal = audio->brakeSound.audioSource->get();
  ASSERT_NE(squeal, nullptr);
  // The brake torque is set on the wheels directly, so braking is strong while the car stands. The
  // squeal needs the wheels to turn as well, so its volume stays exactly 0.
  for (auto& wheel : car->AllWheelColliders()) wheel->brakeTorque = 5000.0f;
  audio->Wheel();
  EXPECT_EQ(squeal->volume, 0.0f);  // full brake, wheels at rest
}

TEST_F(AudioEventsTest, AFlatTyreFlapsOnTheGroundAndFallsSilentInTheAir) {
  audio->effectVolumeSmoothing = 0.0f;
  ASSERT_TRUE(audio->wheelFlatSound.has_value());
  audio->wheelFlatSound->audioClips = Clip();
  audio->wheelFlatSound->maxVolume = 0.8f;
  VEXA_WheelCollider* wheel = car->AllWheelColliders()[0].get();
  // Sets the contact flag on all axles by hand. No frame runs during the test, so the physics does
  // not replace it.
  const auto ground = [&](bool grounded) {
    for (const platform::Ref<VEXA_Axle>& axle : car->AxleManager()->Axles) axle->isGrounded = grounded;
  };
  audio->Wheel();  // no flat tyre: no source
  EXPECT_EQ(audio->wheelFlatSound->audioSource->get(), nullptr);
  wheel->deflated = true;
  audio->Wheel();  // made, silent until the next pass
  AudioSource* flap = audio->wheelFlatSound->audioSource->get();
  ASSERT_NE(flap, nullptr);
  EXPECT_FALSE(flap->isPlaying());
  // At 500 the flapping has half of its maximum volume: 0.8 * 0.5 = 0.4.
  car->tractionWheelRPM2EngineRPM = 500.0f;
  ground(true);
  audio->Wheel();
  EXPECT_TRUE(flap->isPlaying());
  EXPECT_FLOAT_EQ(flap->volume, 0.4f);
  // In the air only the volume drops to 0. The same source is kept, and is back at 0.4 in the
  // first pass after landing.
  ground(false);
  audio->Wheel();
  EXPECT_EQ(flap->volume, 0.0f);
  ground(true);
  audio->Wheel();
  EXPECT_FLOAT_EQ(flap->volume, 0.4f);
  wheel->deflated = false;
  audio->Wheel();
  // Once no tyre is flat the loop is stopped, not just turned down.
  EXPECT_FALSE(flap->isPlaying());
}

}  // namespace
