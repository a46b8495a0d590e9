// The time-scale probe on the shared test vehicle: the drive-phase verdict
// from its counters, the skid, engine and one-shot samplers, the freeze with
// its recovery, the refusals (one error line, no file, nothing changed),
// re-entry, an exception inside a phase, disabling mid-phase, and a full
// run that gives back a non-default state exactly.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_GroundMaterials.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/effects/VEXA_AudioSource.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_engine.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/platform/storage/resources.h"
#include "vexa/probes/VEXA_TimeScaleProbe.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"
#include "vexa/wheels/VEXA_WheelCollider.h"

namespace {

using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_TimeScaleProbe;
using PhaseResult = VEXA_TimeScaleProbe::PhaseResult;

constexpr const char* kTimeScaleProbeFolder = "VEXA_TimeScaleProbe";

class TimeScaleProbeTest : public platform_test::RuntimeTest {
 protected:
  // The null output and a listener: sources advance, so played one-shots end.
  TimeScaleProbeTest() {
    platform::AudioEngine::Current();
    platform::GameObject::Create("Listener")->AddComponent<platform::AudioListener>();
  }
  // A vehicle floating in the air (its wheels touch nothing, so they slip 0).
  VEXA_CarController* SpawnFloating(bool audio = true) {
    vehicle_test::TestVehicleOptions options;
    // Without gravity the vehicle stays at 5 m, so wheel slip remains 0 for as long as a test
    // runs.
    options.useGravity = false;
    options.audio = audio;
    vehicle_test::RegisterTestVehicle("TimeScaleCar", options);
    VEXA_CarController* car = vehicle_test::SpawnTestVehicle("TimeScaleCar", {0.0f, 5.0f, 0.0f});
    rt().RunFor(1.0);  // the wheels make their skid sources
    return car;
  }
  VEXA_TimeScaleProbe* AddProbe() {
    return platform::GameObject::Create("VEXA_TimeScaleProbe")->AddComponent<VEXA_TimeScaleProbe>();
  }
  // A short run: 2.5 s drive phases (0.5 s sampled) and a 0.5 s freeze.
  VEXA_TimeScaleProbe* AddShortProbe() {
    VEXA_TimeScaleProbe* probe = AddProbe();
    probe->driveSeconds = 2.5f;
    probe->freezeSeconds = 0.5f;
    return probe;
  }
  // A one-shot sound object that plays `clip` and removes itself once played.
  platform::GameObject* AddOneShot(platform::AudioClip* clip) {
    platform::GameObject* holder = platform::GameObject::Create("OneShot");
    platform::AudioSource* source =
        QuorvaneGames::VEXA_AudioSource::NewAudioSource(*holder, "Shot", 0.0f, 0.0f, 0.5f, clip, false, true, true, 128)
            .get();
    // The result is null when no source was made. The freeze test calls through these pointers
    // without a check.
    return source != nullptr ? &source->gameObject() : nullptr;
  }
  // A clip of that many seconds, owned by the runtime's asset store.
  platform::AudioClip* Clip(float seconds) {
    platform::AudioClip* clip = platform::ResourceStore::Current()->Instantiate(platform::AudioClip());
    // The length is seconds times the clip's own frequency. The constant 0.1 makes it a sound and
    // not silence.
    clip->samples.assign(static_cast<std::size_t>(seconds * static_cast<float>(clip->frequency)), 0.1f);
    return clip;
  }
  // Counts the report files below the persistent data path: one after a full run, none after an
  // aborted one.
  std::size_t ReportCount() {
    const auto files = platform::Files::ListFiles(platform::Application::persistentDataPath() / kTimeScaleProbeFolder);
    return files.value.size();
  }
  // Runs frames until the probe holds no snapshot (at most `seconds`).
  void RunUntilGivenBack(VEXA_TimeScaleProbe& probe, double seconds) {
    // Measured in real time, because the probe changes the time scale and even sets it to 0.
    // Running out of time is not reported here, so the caller has to check `hasSnapshot` itself.
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    while (probe.hasSnapshot && platform::Time::realtimeSinceStartupAsDouble() - start < seconds) rt().Frame();
  }
};

TEST(TimeScaleProbeVerdict, ADrivePhaseIsJudgedByItsCounters) {
  struct Case {
    const char* what;
    float timescale;
    int lightSlipTicks;
    float maxSkidVolume;
    int eligible, silent;
    int residue;
    const char* earlierNote;
    bool pass;
    const char* note;
  };
  // Fifty light-slip frames are the least that count. A top skid volume of 0.005 is as good as
  // muted, and a single silent engine frame out of 300 fails the phase. A leftover one-shot fails
  // it too but adds no text, so a failed phase can have an empty note. In the last row a note
  // already written by the sampler fails the phase and is kept without a second skid message.
  const Case cases[] = {
      {"all heard", 1.0f, 120, 0.4f, 300, 0, 0, "", true, ""},
      {"49 light-slip frames", 1.0f, 49, 0.4f, 300, 0, 0, "", false,
       "too few light-slip samples (n=49, need 50); "},
      {"50 light-slip frames", 1.0f, 50, 0.4f, 300, 0, 0, "", true, ""},
      {"skid muted", 2.0f, 80, 0.005f, 300, 0, 0, "", false,
       "SKID MUTED DURING LIGHT SLIP (skid sound audible while the tires slip lightly); "},
      {"one silent engine frame", 1.0f, 120, 0.4f, 300, 1, 0, "", false, "ENGINE SILENCE (regression); "},
      {"one one-shot left", 1.0f, 120, 0.4f, 300, 0, 1, "", false, ""},
      {"0.02 skips the skid check", 0.02f, 0, 0.0f, 300, 0, 0, "", true,
       "skid check skipped (0.12 s of scaled driving, need 1 s); "},
      {"0.2 keeps it", 0.2f, 10, 0.0f, 0, 0, 0, "", false, "too few light-slip samples (n=10, need 50); "},
      {"an earlier skid failure", 1.0f, 120, 0.4f, 300, 0, 0, "SKID CHECK FAIL: missing skidAudioSource field; ",
       false, "SKID CHECK FAIL: missing skidAudioSource field; "},
  };
  for (const Case& c : cases) {
    PhaseResult r;
    r.timescale = c.timescale;
    r.lightSlipTicks = c.lightSlipTicks;
    r.maxSkidVolume = c.maxSkidVolume;
    r.engineAudibleEligibleTicks = c.eligible;
    r.engineSilentTicks = c.silent;
    r.oneShotResidue = c.residue;
    r.note = c.earlierNote;
    // Of the 8 s drive the first 2 s are not sampled. At scale 0.02 that leaves 6 * 0.02 = 0.12 s
    // of scaled driving, under the 1 s needed, so the skid check is skipped. At 0.2 it is 1.2 s
    // and the check stays.
    VEXA_TimeScaleProbe::JudgeDrivePhase(r, 8.0f);
    EXPECT_EQ(r.pass, c.pass) << c.what;
    EXPECT_EQ(r.note, c.note) << c.what;
    // Recovery belongs to the freeze phase; a drive verdict leaves it at 0.
    EXPECT_EQ(r.recoverySeconds, 0.0f) << c.what;
    EXPECT_EQ(r.skidCheckSkipped, c.timescale == 0.02f) << c.what;
    // The 0.2 row has no eligible frame, and the ratio must then be 0 and not a division by zero.
    EXPECT_FLOAT_EQ(r.silentRatio, c.eligible > 0 ? static_cast<float>(c.silent) / static_cast<float>(c.eligible) : 0.0f)
        << c.what;
  }
}

TEST_F(TimeScaleProbeTest, SkidSamplingCountsLightSlipAndStopsOnABadSurfaceOrAMissingField) {
  VEXA_CarController* car = SpawnFloating();
  ASSERT_NE(car, nullptr);
  VEXA_TimeScaleProbe* probe = AddProbe();
  probe->car = car;
  auto* surfaces = QuorvaneGames::VEXA_GroundMaterials::Instance();
  ASSERT_NE(surfaces, nullptr);
  ASSERT_FALSE(surfaces->frictions.empty());
  std::vector<QuorvaneGames::VEXA_WheelCollider*> wheels = car->gameObject().GetComponentsInChildren<QuorvaneGames::VEXA_WheelCollider>();
  ASSERT_EQ(wheels.size(), 4u);
  // No frame runs from here to the end of the test, so the wheels cannot overwrite the ground
  // index and the volumes set by hand.
  for (auto* wheel : wheels) {
    wheel->groundIndex = 0;
    ASSERT_EQ(wheel->TotalSlip(), 0.0f);  // in the air
    ASSERT_TRUE(wheel->skidAudioSource);
    wheel->skidAudioSource->volume = 0.0f;
  }
  // A wheel slipping 0 over a threshold of -x has an excess slip of x.
  struct Case {
    float excess;
    bool light;
  };
  // The band of light slip is narrow: an excess of 0.1 is inside, while 0.02 is still too little
  // and 0.35 already too much.
  for (const Case& c : {Case{0.1f, true}, Case{0.5f, false}, Case{0.02f, false}, Case{0.35f, false}}) {
    surfaces->frictions[0].slip = -c.excess;
    PhaseResult r;
    probe->SampleSkid(r);
    EXPECT_EQ(r.note, "") << c.excess;
    // All four wheels have the same excess, yet one call adds one tick: the sampler counts frames,
    // not wheels.
    EXPECT_EQ(r.lightSlipTicks, c.light ? 1 : 0) << c.excess;
    EXPECT_EQ(r.skidMutedDuringLightSlipTicks, c.light ? 1 : 0) << c.excess;  // every skid source silent
  }
  // One audible skid source among four is enough for the frame not to count as muted, and its
  // volume becomes the maximum of the phase.
  wheels[1]->skidAudioSource->volume = 0.3f;
  surfaces->frictions[0].slip = -0.1f;
  PhaseResult heard;
  probe->SampleSkid(heard);
  EXPECT_EQ(heard.lightSlipTicks, 1);
  EXPECT_EQ(heard.skidMutedDuringLightSlipTicks, 0);
  EXPECT_FLOAT_EQ(heard.maxSkidVolume, 0.3f);

  // A surface outside a three-entry table stops the sampling for the phase.
  surfaces->frictions.resize(3);
  // With three entries the valid indices are 0 to 2. The index has to be caught before the table
  // is read with it.
  wheels[2]->groundIndex = 7;
  PhaseResult outside;
  probe->SampleSkid(outside);
  const std::string expected = "SKID CHECK FAIL: wheel '" + wheels[2]->gameObject().name() +
                               "' groundIndex=7 outside frictions (length=3); ";
  EXPECT_EQ(outside.note, expected);
  wheels[2]->groundIndex = 0;
  // The wheel is repaired but the same result is passed again. Its note stops the sampling, so the
  // text is not appended a second time and no tick is added.
  probe->SampleSkid(outside);  // a noted phase samples no more
  EXPECT_EQ(outside.note, expected);
  EXPECT_EQ(outside.lightSlipTicks, 0);

  // The field is static and shared by all probes, so it is saved here and put back right after the
  // one call, before any check.
  const auto field = VEXA_TimeScaleProbe::skidSourceField;
  ASSERT_TRUE(field.has_value());
  VEXA_TimeScaleProbe::skidSourceField.reset();
  PhaseResult missing;
  probe->SampleSkid(missing);
  VEXA_TimeScaleProbe::skidSourceField = field;
  EXPECT_EQ(missing.note, "SKID CHECK FAIL: missing skidAudioSource field; ");
}

TEST_F(TimeScaleProbeTest, AnEngineAt1200RpmWithEverySourceQuietIsSilenceAndALeftOneShotIsResidue) {
  VEXA_CarController* car = SpawnFloating();
  ASSERT_NE(car, nullptr);
  VEXA_TimeScaleProbe* probe = AddProbe();
  probe->car = car;
  std::vector<platform::AudioSource*> sources = car->gameObject().GetComponentsInChildren<platform::AudioSource>();
  // 0.005 lies below what the probe takes as audible. No frame follows, so nothing raises the
  // volumes or moves the engine speed again.
  for (auto* source : sources) source->volume = 0.005f;
  // Just under the limit: at 1199 rpm the frame is not eligible, and silence there is no failure.
  // From 1200 rpm on it is.
  car->Engine()->engineRPM = 1199.0f;
  PhaseResult r;
  r.timescale = 1.0f;
  // The skid numbers are filled in by hand to pass, which leaves the engine and the one-shot as
  // the only reasons to fail.
  r.lightSlipTicks = 60;
  r.maxSkidVolume = 0.2f;
  probe->SampleEngineAudio(r);
  EXPECT_EQ(r.engineAudibleEligibleTicks, 0);
  car->Engine()->engineRPM = 1200.0f;
  probe->SampleEngineAudio(r);
  EXPECT_EQ(r.engineAudibleEligibleTicks, 1);
  EXPECT_EQ(r.engineSilentTicks, 1);

  // A 30 s clip cannot run out before it is counted.
  AddOneShot(Clip(30.0f));
  r.oneShotResidue = probe->CountOneShots();
  EXPECT_EQ(r.oneShotResidue, 1);
  VEXA_TimeScaleProbe::JudgeDrivePhase(r, 8.0f);
  EXPECT_FALSE(r.pass);
  // Only the silence is named; the leftover one-shot shows in `oneShotResidue` and not in the
  // text.
  EXPECT_EQ(r.note, "ENGINE SILENCE (regression); ");
  EXPECT_FLOAT_EQ(r.silentRatio, 1.0f);
}

TEST_F(TimeScaleProbeTest, TheFreezeCountsOneShotsAddedWhileFrozenAndTheRecovery) {
  // The vehicle comes without its own audio, so the horn below decides alone when the probe hears
  // it again.
  VEXA_CarController* car = SpawnFloating(false);
  ASSERT_NE(car, nullptr);
  // The vehicle's only sound: silent until the test raises it.
  auto* horn = platform::GameObject::Create("Horn", &car->transform())->AddComponent<platform::AudioSource>();
  horn->clip = Clip(1.0f);
  horn->loop = true;
  horn->volume = 0.0f;
  horn->Play();
  // At 10 s the clip outlasts the 1 s freeze, so a one-shot goes away only where the test ends it.
  platform::AudioClip* longClip = Clip(10.0f);

  struct Case {
    const char* what;
    int endingDuringFreeze;  // one-shots alive at the start that fade out while frozen
    int addedDuringFreeze;
    int heardAfterFrames;    // frames after the clock runs again before the vehicle is heard; -1 never
    bool pass;
    int residue;
    const char* noteStart;
    const char* noteEnd;
  };
  // The accumulated count is the change over the freeze: two alive at the start and both gone give
  // -2, which leaves the residue at 0, while one added gives 1 and fails. The horn is raised 30
  // frames, or 0.5 s, after the freeze, within the 2 s limit. If it stays silent the probe gives
  // up after 5 s.
  const Case cases[] = {
      {"two end while frozen", 2, 0, 30, true, 0, "recovery=", "accumulatedOneShots=-2"},
      {"one added while frozen", 0, 1, 30, false, 1, "freeze phase failed: ", "accumulatedOneShots=1"},
      {"silent after the freeze", 0, 0, -1, false, 0, "freeze phase failed: recovery=5.0", "accumulatedOneShots=0"},
  };
  for (const Case& c : cases) {
    VEXA_TimeScaleProbe* probe = AddProbe();
    probe->car = car;
    probe->freezeSeconds = 1.0f;
    horn->volume = 0.0f;
    std::vector<platform::GameObject*> ending;
    for (int i = 0; i < c.endingDuringFreeze; ++i) ending.push_back(AddOneShot(longClip));
    int frame = 0;
    bool added = false;
    // The hook holds references to `frame`, `added` and `ending` of this pass. The probe is
    // therefore destroyed before the pass ends.
    probe->onPhaseFrame = [&](float) {
      // A frozen clock pauses the listener, so a one-shot ends by fading out
      // (on real time) while frozen.
      if (++frame == 5)
        for (platform::GameObject* oneShot : ending)
          oneShot->GetComponent<QuorvaneGames::VEXA_AudioSourceAutoDestroy>()->FadeOutAndDestroy(0.2f);
      if (frame == 10 && !added) {
        for (int i = 0; i < c.addedDuringFreeze; ++i) AddOneShot(longClip);
        added = true;
      }
    };
    std::optional<PhaseResult> result;
    // The phase is started directly and not through RunAll, so no drive phase and no report take
    // part. The result comes through the callback, which ends the loop below.
    probe->StartCoroutine(probe->FreezePhase([&result](const PhaseResult& r) { result = r; }));
    const int freezeFrames = 60;  // 1 s at 60 frames a second
    // 400 frames after the freeze are about 6.7 s, more than the 5 s after which the probe stops
    // waiting for a sound.
    for (int i = 0; i < freezeFrames + 400 && !result; ++i) {
      if (c.heardAfterFrames >= 0 && i == freezeFrames + c.heardAfterFrames) horn->volume = 0.5f;
      rt().Frame();
    }
    ASSERT_TRUE(result.has_value()) << c.what;
    EXPECT_EQ(result->timescale, 0.0f) << c.what;
    EXPECT_GE(result->ticks, freezeFrames) << c.what;
    EXPECT_EQ(result->pass, c.pass) << c.what;
    EXPECT_EQ(result->oneShotResidue, c.residue) << c.what;
    EXPECT_TRUE(result->note.starts_with(c.noteStart)) << c.what << ": " << result->note;
    EXPECT_TRUE(result->note.ends_with(c.noteEnd)) << c.what << ": " << result->note;
    if (c.heardAfterFrames >= 0) {
      EXPECT_LE(result->recoverySeconds, 2.0f) << c.what;
    } else {
      EXPECT_GE(result->recoverySeconds, 5.0f) << c.what;
    }
    // The phase itself leaves the clock running at 1; there is no snapshot here that could restore
    // it.
    EXPECT_EQ(platform::Time::timeScale(), 1.0f) << c.what;
    platform::Destroy(&probe->gameObject());
    // One-shots left over would be in the next row's starting count. Destruction takes effect with
    // the frame below.
    for (auto* oneShot : platform::FindObjectsOfType<QuorvaneGames::VEXA_AudioSourceAutoDestroy>())
      platform::Destroy(&oneShot->gameObject());
    rt().Frame();
  }
}

TEST_F(TimeScaleProbeTest, ARefusedRunWritesOnlyItsErrorLineAndChangesNothing) {
  struct Case {
    const char* what;
    bool vehicle;
    bool controlled;
    bool shifting;
    const char* line;
  };
  const Case cases[] = {
      {"no vehicle", false, false, false, "VEXA_TimeScaleProbe: no VEXA_CarController in the scene."},
      {"a control handle holds the stage", true, true, false,
       "VEXA_TimeScaleProbe: release the existing input control owner before running the probe."},
      {"a shift is under way", true, false, true,
       "VEXA_TimeScaleProbe: wait for the current gear change before running the probe."},
  };
  for (const Case& c : cases) {
    platform::Runtime fresh;  // a runtime of the case's own
    VEXA_CarController* car = nullptr;
    if (c.vehicle) {
      vehicle_test::RegisterTestVehicle("Refused", {});
      car = vehicle_test::SpawnTestVehicle("Refused");
      // Frames run before the refusal is set up, so that the vehicle has started and its input and
      // gearbox are there.
      fresh.RunFrames(2);
    }
    // Declared at case level, so control is still held while the probe is asked and while the
    // results are checked.
    std::optional<QuorvaneGames::VEXA_Input::ControlHandle> handle;
    auto* owner = platform::GameObject::Create("Owner");
    if (c.controlled) handle = car->Inputs()->AcquireControl(owner);
    // Set after the last frame before RunAll, so the gearbox has no update in which to finish the
    // shift.
    if (c.shifting) car->Gearbox()->shiftingNow = true;
    // Read after control was taken, so a change made by taking control is not blamed on the probe.
    const bool overrideBefore = car != nullptr && car->Inputs()->overridePlayerInputs;
    // 0.7 is not the default, so a refused run that wrote 1 would be noticed.
    platform::Time::SetTimeScale(0.7f);
    auto* probe = platform::GameObject::Create("VEXA_TimeScaleProbe")->AddComponent<VEXA_TimeScaleProbe>();
    // The capture starts after the set-up, which keeps lines from spawning out of the counts.
    platform_test::LogCapture log;
    probe->RunAll();
    fresh.RunFrames(3);
    // One error in all and, in the next check, one with the expected text: together they say that
    // this line is the only one.
    EXPECT_EQ(log.Count(platform::LogKind::Error), 1u) << c.what;
    EXPECT_EQ(log.Count(platform::LogKind::Error, c.line), 1u) << c.what;
    EXPECT_FALSE(log.Contains("target vehicle")) << c.what;
    EXPECT_FALSE(probe->hasSnapshot) << c.what;
    EXPECT_EQ(platform::Time::timeScale(), 0.7f) << c.what;
    EXPECT_FALSE(platform::Files::DirectoryExists(platform::Application::persistentDataPath() / kTimeScaleProbeFolder))
        << c.what;
    if (car != nullptr) {
      EXPECT_EQ(car->Inputs()->overridePlayerInputs, overrideBefore) << c.what;
      EXPECT_EQ(car->Inputs()->IsControlled(), c.controlled) << c.what;
    }
  }
}

TEST_F(TimeScaleProbeTest, AFullRunGivesBackANonDefaultStateAndNeverWritesThePhysicsStep) {
  VEXA_CarController* car = SpawnFloating();
  ASSERT_NE(car, nullptr);
  QuorvaneGames::VEXA_Input* input = car->Inputs().get();
  QuorvaneGames::VEXA_Gearbox* gearbox = car->Gearbox().get();
  QuorvaneGames::VEXA_Engine* engine = car->Engine().get();
  QuorvaneGames::VEXA_Damage* damage = car->Damage().get();
  ASSERT_TRUE(input != nullptr && gearbox != nullptr && engine != nullptr && damage != nullptr);
  // A step that differs from the default shows whether the probe writes it during any phase.
  platform::Time::SetFixedDeltaTime(0.0125f);
  rt().Frame();
  platform::Time::SetTimeScale(0.5f);
  // The input shares this record. Afterwards both its identity and its contents are checked, since
  // the probe must drive with a record of its own and not write into this one.
  auto record = std::make_shared<QuorvaneGames::VEXA_Inputs>();
  record->throttleInput = 0.3f;
  input->OverrideInputs(record);
  input->overrideExternalInputs = true;
  // Gear, gear input, override flag and gear state all get values of their own, as each is
  // restored and checked separately below.
  gearbox->OverrideGear(2, 0.75f, QuorvaneGames::VEXA_Gearbox::GearState::InForwardGear);
  engine->engineRunning = false;
  // One frame lets the vehicle run with this state before the probe takes its snapshot.
  rt().Frame();

  VEXA_TimeScaleProbe* probe = AddShortProbe();
  platform_test::LogCapture log;
  probe->RunAll();
  EXPECT_TRUE(probe->hasSnapshot);
  // Damage is already off when RunAll returns, before any frame has run.
  EXPECT_FALSE(damage->enabled());
  probe->RunAll();  // a run holds its snapshot: nothing starts
  RunUntilGivenBack(*probe, 60.0);
  ASSERT_FALSE(probe->hasSnapshot);
  // One line although RunAll was called twice: the second call came while the snapshot was held.
  EXPECT_EQ(log.Count(platform::LogKind::Log, "VEXA_TimeScaleProbe: target vehicle '" + car->gameObject().name() +
                                                  "', input=ok, damage disabled=True"),
            1u);
  // The text is matched up to the verdict and no further. A floating vehicle does not skid, and
  // this test is about restoring, not passing.
  EXPECT_EQ(log.Count(platform::LogKind::Log, "VEXA_TimeScaleProbe: DONE allPass="), 1u);
  EXPECT_EQ(ReportCount(), 1u);

  EXPECT_EQ(platform::Time::timeScale(), 0.5f);
  EXPECT_EQ(platform::Time::fixedDeltaTime(), 0.0125f);
  EXPECT_TRUE(input->overridePlayerInputs);
  EXPECT_TRUE(input->overrideExternalInputs);
  // Compares pointers: the very same record must be back, not an equal copy.
  EXPECT_EQ(input->inputs, record);
  EXPECT_EQ(record->throttleInput, 0.3f);
  EXPECT_EQ(record->steerInput, 0.0f);
  EXPECT_TRUE(damage->enabled());
  EXPECT_FALSE(engine->engineRunning);
  EXPECT_EQ(gearbox->currentGear, 2);
  EXPECT_EQ(gearbox->gearInput, 0.75f);
  EXPECT_TRUE(gearbox->overrideGear);
  EXPECT_FALSE(gearbox->shiftingNow);
  EXPECT_EQ(gearbox->currentGearState.gearState, QuorvaneGames::VEXA_Gearbox::GearState::InForwardGear);

  // After the run a new one starts.
  log.Clear();
  // Starting again proves that the finished run let go of its snapshot.
  probe->RunAll();
  EXPECT_TRUE(probe->hasSnapshot);
  EXPECT_EQ(log.Count(platform::LogKind::Log, "VEXA_TimeScaleProbe: target vehicle"), 1u);
  // Gives the state back by hand in the middle of the second run; disabling the probe afterwards
  // ends it.
  probe->RestoreAll();
  probe->SetEnabled(false);
}

TEST_F(TimeScaleProbeTest, AThrowingPhaseOrADisabledProbeGivesEverythingBackWithoutAReport) {
  VEXA_CarController* car = SpawnFloating();
  ASSERT_NE(car, nullptr);
  QuorvaneGames::VEXA_Input* input = car->Inputs().get();
  platform::Time::SetTimeScale(0.8f);
  // Keeps the record that was in use, to be compared by identity after each case.
  const auto before = input->inputs;

  struct Case {
    const char* what;
    bool throwInPhase;  // else the probe is disabled in the middle of the 2 phase
  };
  for (const Case& c : {Case{"a phase throws", true}, Case{"disabled mid-phase", false}}) {
    VEXA_TimeScaleProbe* probe = AddShortProbe();
    platform_test::LogCapture log;
    bool disableNow = false;
    // The hook receives the scale of the running phase, so the two cases stop at different places:
    // one in the 0.2 phase, the other in the 2 phase.
    probe->onPhaseFrame = [&](float scale) {
      if (c.throwInPhase && scale == 0.2f) throw std::runtime_error("phase hook failed");
      // Only raises a flag. The probe is disabled by the loop below after the frame, not from
      // inside its own phase.
      if (!c.throwInPhase && scale == 2.0f) disableNow = true;
    };
    probe->RunAll();
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    while (probe->hasSnapshot && platform::Time::realtimeSinceStartupAsDouble() - start < 60.0) {
      rt().Frame();
      if (disableNow) {
        // Proves that the phase was really in force, so the 0.8 found later has been restored and
        // was not simply left alone.
        EXPECT_EQ(platform::Time::timeScale(), 2.0f) << c.what;
        probe->SetEnabled(false);  // gives back at once
        // Leaves without another frame, so the checks below see what disabling did on the spot.
        break;
      }
    }
    EXPECT_FALSE(probe->hasSnapshot) << c.what;
    EXPECT_EQ(platform::Time::timeScale(), 0.8f) << c.what;
    EXPECT_FALSE(input->overridePlayerInputs) << c.what;
    EXPECT_EQ(input->inputs, before) << c.what;
    EXPECT_TRUE(car->Damage()->enabled()) << c.what;
    EXPECT_FALSE(log.Contains("DONE")) << c.what;
    EXPECT_EQ(ReportCount(), 0u) << c.what;
    if (c.throwInPhase) {
      // The exception does not reach the frame loop; it is logged once, with the probe as its
      // context.
      ASSERT_EQ(log.Count(platform::LogKind::Exception, "phase hook failed"), 1u) << c.what;
      for (const platform::LogLine& line : log.lines())
        if (line.kind == platform::LogKind::Exception) {
          EXPECT_EQ(line.context.get(), probe) << c.what;
        }
    }
    rt().RunFrames(5);  // nothing of the run goes on
    EXPECT_EQ(platform::Time::timeScale(), 0.8f) << c.what;
    EXPECT_FALSE(input->overridePlayerInputs) << c.what;
    // The hook refers to locals of this pass, so the probe goes before they do, and the next case
    // starts with a probe of its own.
    platform::Destroy(&probe->gameObject());
    rt().Frame();
  }
}

TEST_F(TimeScaleProbeTest, RestoreAllBeforeAnyRunOrTwiceAfterOneChangesNothing) {
  VEXA_CarController* car = SpawnFloating();
  ASSERT_NE(car, nullptr);
  VEXA_TimeScaleProbe* probe = AddShortProbe();
  platform::Time::SetTimeScale(0.6f);
  // Without a snapshot there is nothing to give back, and the scale must not fall to some default.
  probe->RestoreAll();
  EXPECT_EQ(platform::Time::timeScale(), 0.6f);
  probe->RunAll();
  rt().RunFrames(3);
  // Three frames in, the run has set its own scale of 1, so the 0.6 below can only come from the
  // restore.
  EXPECT_EQ(platform::Time::timeScale(), 1.0f);
  probe->RestoreAll();
  EXPECT_EQ(platform::Time::timeScale(), 0.6f);
  // A new value after the restore: the second call must not bring back 0.6, because the first one
  // used up the snapshot.
  platform::Time::SetTimeScale(0.3f);
  probe->RestoreAll();
  EXPECT_EQ(platform::Time::timeScale(), 0.3f);
  probe->SetEnabled(false);
}

}  // namespace
