// The audio probe's driven sections on a grounded test car: the ungated
// overrun and the probe tone, the sample window's one sample per physics
// step, and each section against a sound component that is wrong in one way
// (a fade that keeps a zero, sound while the clock is frozen, a load that
// squares the pedal or follows it, an overrun without its coupling gate, a
// blow-off polled per frame, gear detectors on every state or on the index,
// a limiter without its voice cap), the skips, and a run disabled inside each
// section that gives everything back.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/cameras/VEXA_CrashCamera.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_EventSounds.h"
#include "vexa/platform/app/application.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_engine.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/mathf.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/storage/files.h"
#include "vexa/platform/storage/resources.h"
#include "vexa/probes/VEXA_AudioProbe.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace QuorvaneGames {

// The private load and event state a faulty sound component below rewrites.
struct VEXA_AudioTestAccess {
  // The accessors return references, so a fault can overwrite the component's state in place after
  // the product's own pass has set it.
  static float& TorqueLoad(VEXA_Audio& audio) { return audio.latchedTorqueLoad; }
  static int& LimiterPlays(VEXA_Audio& audio) { return audio.limiterOneShotCount_; }
  // The count says how many leading places of the two arrays are in use. Place i of the data
  // belongs to place i of the events, so whoever removes an event has to move both and then lower
  // the count.
  static int& PendingCount(VEXA_Audio& audio) { return audio.pendingEventCount; }
  static std::array<VEXA_Audio::EngineAudioEvent, 8>& Pending(VEXA_Audio& audio) { return audio.pendingEvents; }
  static std::array<float, 8>& PendingData(VEXA_Audio& audio) { return audio.pendingEventData; }
};

}  // namespace QuorvaneGames

namespace {

using platform::GameObject;
using QuorvaneGames::VEXA_Audio;
using QuorvaneGames::VEXA_AudioProbe;
using QuorvaneGames::VEXA_AudioTestAccess;
using QuorvaneGames::VEXA_CarController;
using QuorvaneGames::VEXA_Engine;
using QuorvaneGames::VEXA_Gearbox;
using AudioEvent = VEXA_Audio::EngineAudioEvent;

// The one way the sound component below goes wrong.
enum class SoundFault {
  None,
  StickyFade,       // an engine fade that multiplies its previous volume, so a zero stays zero
  LoudWhileFrozen,  // engine volumes raised while the time scale is 0
  SquaredLoad,      // the idle-stripped pedal multiplied onto the torque ratio
  PedalLoad,        // the torque load still follows the pedal
  UngatedOverrun,   // the overrun value without its coupling gate
  BlowOffPerFrame,  // the one-step blow-off flag polled once per rendered frame
  BlowOffLatched,   // the same flag latched in the physics step
  GearEveryState,   // a gear one-shot on every gear-state change, shifts included
  GearIndex,        // a gear one-shot when the gear index changes
  LimiterUncapped,  // limiter one-shots without the cap of two playing voices
};

// Runs the product's sound component and spoils one part of it, so that a check of the probe can
// be shown to fail for that reason alone. Physics steps rewrite the load, the overrun or the
// queued events after the base pass. The frame update adds or takes queued events before the base
// pass and changes volumes after it. With no fault set, the product's behaviour stands as it is.
class FaultySound : public VEXA_Audio {
  PLATFORM_TYPE(FaultySound, VEXA_Audio, "Tests.AudioProbeFaultySound", 0)

 public:
  FaultySound() = default;
  FaultySound(const FaultySound&) = default;
  // Spawn sets this on the car's template before the car is made from it.
  SoundFault fault = SoundFault::None;

 protected:
  // The product's per-step pass, then the faulty part in place of its own.
  void FixedUpdate() override {
    // Several physics steps can run before one frame update, for example two at 25 frames per
    // second. Only places from this one on belong to the current step, so removing the product's
    // events must start here.
    const int queuedBefore = PendingEventCount();  // what earlier steps of this frame queued stays
    VEXA_Audio::FixedUpdate();
    VEXA_CarController* vehicle = CarController();
    VEXA_Engine* engine = vehicle != nullptr ? vehicle->Engine().get() : nullptr;
    VEXA_Gearbox* gearbox = vehicle != nullptr ? vehicle->Gearbox().get() : nullptr;
    if (engine == nullptr || vehicle == nullptr) return;
    // The event faults finish inside the switch. The load and overrun faults leave it through the
    // default case and are applied further down.
    switch (fault) {
      case SoundFault::BlowOffPerFrame:
      case SoundFault::BlowOffLatched:
        // Drops the blow-off that the base pass has just queued, so it cannot be heard in addition
        // to the faulty one. The latched variant queues its own in the same step, while the polled
        // one leaves that to Update.
        TakePending(queuedBefore, [](AudioEvent e) { return e == AudioEvent::TurboBlowOff; }, [](AudioEvent, float) {});
        if (fault == SoundFault::BlowOffLatched && engine->turboCharged && engine->turboBlowOut)
          Enqueue(AudioEvent::TurboBlowOff, 1.0f);
        return;
      case SoundFault::GearEveryState:
      case SoundFault::GearIndex: {
        // All three kinds of gear event are removed, so each gear sound that remains comes from
        // the detector below.
        TakePending(queuedBefore, [](AudioEvent e) {
          return e == AudioEvent::GearShift || e == AudioEvent::GearEngageReverse || e == AudioEvent::GearEngageNeutral;
        }, [](AudioEvent, float) {});
        if (gearbox == nullptr) return;
        const int state = static_cast<int>(gearbox->currentGearState.gearState);
        // The two detectors err in opposite directions. From reverse to first, the state changes
        // twice on its way through Neutral and gives two one-shots, while the index stays the same
        // and gives none.
        const bool changed = fault == SoundFault::GearEveryState ? state != lastState_ : gearbox->currentGear != lastGear_;
        // The first step only records the state. Without that, the zeros the fields start with
        // would be compared with the real gear and could report a shift that never took place.
        if (seeded_ && changed) Enqueue(AudioEvent::GearShift, 0.0f);
        lastState_ = state;
        lastGear_ = gearbox->currentGear;
        seeded_ = true;
        return;
      }
      default:
        break;
    }
    // The floor of 0.001 keeps an engine with no maximum torque from dividing by zero, and the
    // clamp keeps the ratio within 0..1.
    const float ratio = platform::Mathf::Clamp01(engine->producedTorqueAsNM / std::max(engine->maximumTorqueAsNM, 0.001f));
    // Takes the idle share out of the fuel input and stretches the rest back to 0..1. With an idle
    // input of 0.1, a fuel input of 0.55 gives 0.45 / 0.9 = 0.5.
    const float stripped = std::max(engine->fuelInput - engine->idleInput, 0.0f) / std::max(1.0f - engine->idleInput, 0.0001f);
    // Torque already depends on the pedal, so this counts the pedal twice: a ratio of 0.5 at half
    // pedal becomes 0.25.
    if (fault == SoundFault::SquaredLoad) VEXA_AudioTestAccess::TorqueLoad(*this) = ratio * stripped;
    // The pedal stays down while the limiter cuts the fuel, so a load taken from it shows none of
    // the drops that the limiter check counts.
    if (fault == SoundFault::PedalLoad) VEXA_AudioTestAccess::TorqueLoad(*this) = vehicle->throttleInput_V;
    if (fault == SoundFault::UngatedOverrun)
      SetEngineOverrun01(VEXA_AudioProbe::UngatedOverrun(engine, vehicle->throttleInput_P));
  }

  // The order around the base call matters. Events have to be queued or taken before it, since it
  // works through the queue, and volumes have to be changed after it, or its own fade would
  // overwrite them.
  void Update() override {
    VEXA_CarController* vehicle = CarController();
    const VEXA_Engine* engine = vehicle != nullptr ? vehicle->Engine().get() : nullptr;
    // The flag is up for a single physics step. When two steps fall into one frame, it can be down
    // again by the time this looks, and that blow-off is lost.
    if (fault == SoundFault::BlowOffPerFrame && engine != nullptr && engine->turboCharged && engine->turboBlowOut)
      Enqueue(AudioEvent::TurboBlowOff, 1.0f);
    // Empties the queue of limiter cuts before the base pass sees them, so the product's cap on
    // voices has nothing left to act on.
    if (fault == SoundFault::LimiterUncapped) PlayLimiterUncapped();
    VEXA_Audio::Update();
    if (fault == SoundFault::StickyFade) HoldFade();
    // The check quotes this 0.5 as the loudest volume while frozen, so the expected text in the
    // slow motion test depends on it.
    if (fault == SoundFault::LoudWhileFrozen && platform::Time::timeScale() == 0.0f)
      for (platform::AudioSource* source : EngineSources())
        if (source != nullptr) source->volume = 0.5f;
  }

  // A voice's fade grows from its volume at the end of the last frame, at
  // most doubling it (a new voice starts where the product puts it).
  void HoldFade() {
    for (platform::AudioSource* source : EngineSources()) {
      if (source == nullptr) continue;
      const auto last = lastVolumes_.find(source);
      // A voice that ended the last frame at 0.1 may reach 0.2 at most, but one that ended at 0
      // can only stay at 0, however loud the product wants it.
      if (last != lastVolumes_.end()) source->volume = std::min(source->volume, last->second * 2.0f);
    }
  }
  // The volumes as the frame leaves them.
  void LateUpdate() override {
    // Runs after every Update of the frame, so it stores the volumes after HoldFade has limited
    // them. They are stored under every fault, although only the sticky fade reads them.
    for (platform::AudioSource* source : EngineSources())
      if (source != nullptr) lastVolumes_[source] = source->volume;
  }

 private:
  // Each layer's on- and off-source, in that order, null where missing (so a
  // place always names the same voice).
  std::vector<platform::AudioSource*> EngineSources() {
    std::vector<platform::AudioSource*> sources;
    for (const auto& layer : engineSounds) {
      sources.push_back(layer ? layer->audioSourceOn->get() : nullptr);
      sources.push_back(layer ? layer->audioSourceOff->get() : nullptr);
    }
    return sources;
  }
  // Takes the events from queue place `from` on that `taken` picks out of the
  // queue, handing each to `use`.
  template <class Pick, class Use>
  void TakePending(int from, Pick taken, Use use) {
    // Compacts the queue in place and keeps the order of what stays. With places A, B, C and
    // `from` at 1, taking B leaves A, C and a count of 2. The write place never gets ahead of the
    // read place, so nothing unread is overwritten.
    auto& pending = VEXA_AudioTestAccess::Pending(*this);
    auto& data = VEXA_AudioTestAccess::PendingData(*this);
    int& count = VEXA_AudioTestAccess::PendingCount(*this);
    int kept = from;
    for (int i = from; i < count; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (taken(pending[at])) {
        // The count is still the old one here, so `use` must not queue events of its own: setting
        // the count at the end would drop them.
        use(pending[at], data[at]);
        continue;
      }
      pending[static_cast<std::size_t>(kept)] = pending[at];
      data[static_cast<std::size_t>(kept)] = data[at];
      ++kept;
    }
    count = kept;
  }
  // Plays each queued limiter cut at once, however many limiter voices play.
  void PlayLimiterUncapped() {
    // Starts at place 0, unlike the physics step, because by now everything queued since the last
    // frame is due.
    TakePending(0, [](AudioEvent e) { return e == AudioEvent::LimiterCut; }, [this](AudioEvent, float) {
      if (limiterSound.audioClips.empty()) return;
      // A null result means that no voice was started, and such a cut is left out of the play
      // count.
      if (PlayPooledOneShot(limiterSound.audioClips.front(), limiterSound.maxVolume, 1.0f, limiterSound.localPosition,
                            limiterSound.minDistance, limiterSound.maxDistance) != nullptr)
        ++VEXA_AudioTestAccess::LimiterPlays(*this);
    });
  }
  std::unordered_map<const platform::AudioSource*, float> lastVolumes_;
  // Both last values mean nothing until seeded_ is set by the first step under a gear fault.
  int lastState_ = 0;
  int lastGear_ = 0;
  bool seeded_ = false;
};

// Everything a run may change and must give back.
struct ProbeTouched {
  float timeScale, fixedDeltaTime;
  int targetFrameRate, vSyncCount;
  bool overridden, crashCameraEnabled, autoReverse, turboCharged;
  std::vector<platform::AudioClip*> limiterClips;
  VEXA_Audio::EngineBlendMode blendMode;
  std::vector<float> refs;
  VEXA_Audio::EngineLoadSource loadSource;
  float loadBlend;
  bool engineBraking, forceToNGear;
  // The defaulted comparison covers every field, so a new field is compared as soon as Touched
  // fills it. Floats are compared exactly, which means a run has to put back the stored value
  // itself and not one close to it.
  friend bool operator==(const ProbeTouched&, const ProbeTouched&) = default;
};

// Takes a snapshot before and after a run. The car must have its sound, inputs, engine and
// gearbox, as none of them is checked for null; a missing crash camera just counts as disabled.
ProbeTouched Touched(VEXA_CarController& vehicle) {
  VEXA_Audio* audio = vehicle.Audio().get();
  const QuorvaneGames::VEXA_CrashCamera* crash = platform::FindObjectOfType<QuorvaneGames::VEXA_CrashCamera>(true);
  // The values are matched to the fields by position, so their order has to follow the struct's
  // declaration. The empty braces stand for the reference speeds, which the loop afterwards fills
  // in.
  ProbeTouched t{platform::Time::timeScale(),
                 platform::Time::fixedDeltaTime(),
                 platform::FrameRate::targetFrameRate(),
                 platform::FrameRate::vSyncCount(),
                 vehicle.Inputs()->overridePlayerInputs,
                 crash != nullptr && crash->enabled(),
                 vehicle.Inputs()->autoReverse,
                 vehicle.Engine()->turboCharged,
                 audio->limiterSound.audioClips,
                 audio->engineBlendMode,
                 {},
                 audio->engineLoadSource,
                 audio->engineLoadBlend,
                 vehicle.Engine()->engineBraking,
                 vehicle.Gearbox()->forceToNGear};
  // An empty layer is recorded as -1 instead of being left out, so each place keeps standing for
  // the same layer.
  for (const auto& layer : audio->engineSounds) t.refs.push_back(layer ? layer->referenceRPM : -1.0f);
  return t;
}

// Sets up flat ground, a listener and a crash camera, then lets each test spawn a car with a
// chosen fault and run single sections of the probe on it. RunToEnd drives a section frame by
// frame, after which the tests read the recorded results by name and compare snapshots of the car
// from before and after.
class AudioProbeSectionTest : public platform_test::RuntimeTest {
 protected:
  AudioProbeSectionTest() {
    platform::AudioEngine::Current();
    GameObject::Create("Listener")->AddComponent<platform::AudioListener>();
    GameObject* ground = GameObject::Create("Ground");
    // A box 1 high with its centre at -0.5 has its upper face at y = 0, the level that the cars
    // are dropped onto.
    ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<platform::BoxCollider>()->SetSize({2000.0f, 1.0f, 2000.0f});
    // Asked for up front, so that a camera is there for the first snapshot and for the sections to
    // act on.
    QuorvaneGames::VEXA_CrashCamera::Instance();
  }
  // The test car on the ground as the player vehicle, its sound `fault`y;
  // `extra` runs on the template after the sound is made.
  VEXA_CarController* Spawn(SoundFault fault = SoundFault::None,
                            const std::function<void(GameObject&)>& extra = {}) {
    vehicle_test::TestVehicleOptions options;
    // The template gets its sound from the callback below, so the standard one is left out and the
    // car carries a single sound component.
    options.audio = false;
    // A template of its own per car: a name registered again keeps its first template.
    const std::string name = "AudioProbeSectionCar" + std::to_string(++spawned_);
    vehicle_test::RegisterTestVehicle(name, options, [fault, extra](GameObject& root) {
      auto* sound = GameObject::Create("Audio", &root.transform())->AddComponent<FaultySound>();
      sound->Reset();
      sound->fault = fault;
      // The limiter checks need a clip to play. If the resource is missing, the list keeps what
      // Reset gave it, and the event test stops early should that be empty.
      if (auto* stutter = platform::Resources::Load<platform::AudioClip>(
              std::string(QuorvaneGames::VEXA_EventSounds::LimiterStutter)))
        sound->limiterSound.audioClips = {stutter};
      // Comes last, so a test can still change the sound and the engine as they have been set up.
      if (extra) extra(root);
    });
    VEXA_CarController* vehicle = vehicle_test::SpawnTestVehicle(name, {0.0f, 0.6f, 0.0f});
    // One second lets the car drop from its spawn height and come to rest before a test takes its
    // first snapshot.
    rt().RunFor(1.0);
    return vehicle;
  }
  int spawned_ = 0;
  VEXA_AudioProbe* AddProbe(VEXA_CarController* vehicle) {
    auto* probe = GameObject::Create("VEXA_AudioProbe")->AddComponent<VEXA_AudioProbe>();
    probe->car = vehicle;
    return probe;
  }
  // Awaits the section and then sets the flag, the only sign a caller gets that it has finished.
  // The flag is held by reference and must outlive the coroutine; the section is taken by value,
  // so the wrapper owns it.
  static platform::Coroutine MarkDone(platform::Coroutine inner, bool& done) {
    co_await std::move(inner);
    done = true;
  }
  // Runs one section (or check) of `probe` to its end, then RestoreAll.
  void RunToEnd(VEXA_AudioProbe& probe, platform::Coroutine section, double cap = 400.0) {
    bool done = false;
    probe.StartCoroutine(MarkDone(std::move(section), done));
    // The limit counts real time, because a section may set the time scale to 0 and scaled time
    // would then never reach it.
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    while (!done && platform::Time::realtimeSinceStartupAsDouble() - start < cap) rt().Frame();
    EXPECT_TRUE(done);
    // Run after every section, even one that has given everything back itself, so each test ends
    // in the same state.
    probe.RestoreAll();
  }
  // Returns the first result with this name, or null if the check was not recorded.
  static const VEXA_AudioProbe::CheckResult* Result(const VEXA_AudioProbe& probe, const std::string& name) {
    for (const auto& r : probe.results)
      if (r.name == name) return &r;
    return nullptr;
  }
  // The names come in the order of recording, so comparing the whole list also catches missing,
  // extra and reordered checks.
  static std::vector<std::string> Names(const VEXA_AudioProbe& probe) {
    std::vector<std::string> names;
    for (const auto& r : probe.results) names.push_back(r.name);
    return names;
  }
  // The check `name` was recorded with `pass`, its detail holding `fragment`.
  static void ExpectCheck(const VEXA_AudioProbe& probe, const std::string& name, bool pass,
                          const std::string& fragment = {}) {
    // The assertion after this leaves only the helper, so the test itself goes on after a missing
    // check. An empty fragment is found in any detail and therefore asks for nothing.
    const VEXA_AudioProbe::CheckResult* r = Result(probe, name);
    ASSERT_NE(r, nullptr) << name;
    EXPECT_EQ(r->pass, pass) << name << ": " << r->detail;
    EXPECT_NE(r->detail.find(fragment), std::string::npos) << name << ": " << r->detail;
  }
};

// ---- Helpers ----

TEST_F(AudioProbeSectionTest, TheUngatedOverrunFadesWithThrottleRpmClutchAndCoefficient) {
  auto* engine = GameObject::Create("Engine")->AddComponent<VEXA_Engine>();
  struct Case {
    const char* what;
    float throttle, cutoff, minFactor, rpm, coefficient;
    float expected;
  };
  // The value is the product of three fades. For the first case the RPM fade starts at 0.2 * 7000
  // = 1400, so 4200 gives 2800 / 5600 = 0.5, with the throttle and coefficient factors both at 1.
  // Half the cutoff or half of 0.15 halves that to 0.25.
  const Case cases[] = {
      {"closed throttle, half way up the RPM fade", 0.0f, 0.1f, 0.2f, 4200.0f, 0.15f, 0.5f},
      {"half the cutoff", 0.05f, 0.1f, 0.2f, 4200.0f, 0.15f, 0.25f},
      {"at the cutoff", 0.1f, 0.1f, 0.2f, 4200.0f, 0.15f, 0.0f},
      {"no cutoff, closed", 0.0f, 0.0f, 0.2f, 4200.0f, 0.15f, 0.5f},
      {"no cutoff, a touch of throttle", 0.01f, 0.0f, 0.2f, 4200.0f, 0.15f, 0.0f},
      {"below the fade's start", 0.0f, 0.1f, 0.2f, 1000.0f, 0.15f, 0.0f},
      {"no RPM window", 0.0f, 0.1f, 1.0f, 7000.0f, 0.15f, 0.0f},
      {"half the coefficient", 0.0f, 0.1f, 0.2f, 4200.0f, 0.075f, 0.25f},
      {"a coefficient above 0.15 is clamped", 0.0f, 0.1f, 0.2f, 4200.0f, 0.3f, 0.5f},
  };
  engine->maxEngineRPM = 7000.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine->engineBrakingThrottleCutoff = c.cutoff;
    engine->engineBrakingMinRPMFactor = c.minFactor;
    engine->engineRPM = c.rpm;
    engine->engineBrakingCoefficient = c.coefficient;
    EXPECT_NEAR(VEXA_AudioProbe::UngatedOverrun(engine, c.throttle), c.expected, 1e-6f);
  }
  // A missing engine gives 0 instead of a crash, so a caller may pass on whatever the car returns.
  EXPECT_EQ(VEXA_AudioProbe::UngatedOverrun(nullptr, 0.0f), 0.0f);
}

TEST(AudioProbeTone, ASineWithRampsOfTheStatedLength) {
  struct Case {
    float seconds;
    std::size_t samples;
  };
  // At 44100 samples per second, 0.06 s gives 2646 samples and 0.5 s gives 22050. The last case
  // would come to about 22 and shows the lower limit of 64.
  for (const Case c : {Case{0.06f, 2646u}, Case{0.5f, 22050u}, Case{0.0005f, 64u}}) {
    SCOPED_TRACE(c.seconds);
    const auto clip = VEXA_AudioProbe::MakeProbeTone("Tone", c.seconds);
    EXPECT_EQ(clip->name(), "Tone");
    EXPECT_EQ(clip->frequency, 44100);
    EXPECT_EQ(clip->channels, 1);
    ASSERT_EQ(clip->samples.size(), c.samples);
    EXPECT_EQ(clip->samples.front(), 0.0f);
    EXPECT_EQ(clip->samples.back(), 0.0f);
    float peak = 0.0f;
    for (const float s : clip->samples) peak = std::max(peak, std::fabs(s));
    EXPECT_LE(peak, 0.25f);
    // The shortest clip is mostly ramp and need not come near full level, so the lower bound on
    // the peak applies to the longer ones only.
    if (c.samples > 1000) {
      EXPECT_GT(peak, 0.24f);
    }
  }
  // 220 Hz: the sine crosses zero upwards every 44100 / 220 samples.
  const auto clip = VEXA_AudioProbe::MakeProbeTone("Tone", 0.5f);
  // The factor 1382.3008 is 2 pi times 220. Sample 1200 lies beyond the opening ramp, so the plain
  // sine at amplitude 0.25 has to match there.
  EXPECT_NEAR(clip->samples[1000 + 200], std::sin(1200.0f * 1382.3008f / 44100.0f) * 0.25f, 1e-6f);
}

TEST_F(AudioProbeSectionTest, TheSampleWindowTakesEachPhysicsStepOnceAndStopsAtItsCap) {
  VEXA_CarController* vehicle = Spawn();
  VEXA_AudioProbe* probe = AddProbe(vehicle);
  VEXA_Audio* audio = vehicle->Audio().get();
  struct Case {
    const char* what;
    int frameRate;    // headless frames/s
    float timeScale;
    int steps;
    float cap;        // s
    int frames;       // frames the window lasts; -1: not checked
    int sampled;
  };
  // At 25 frames/s a frame lasts 0.04 s and holds two steps of 0.02 s, so ten steps take five
  // frames. At 100 frames/s the number of frames depends on where the first step falls and is not
  // checked. With the clock frozen the cap ends the window: nine frames make 0.36 s and the tenth
  // passes 0.38, well clear of rounding.
  const Case cases[] = {
      {"two steps a frame", 25, 1.0f, 10, 5.0f, 5, 10},
      {"one step every other frame", 100, 1.0f, 6, 5.0f, -1, 6},
      {"no steps: the cap ends it", 25, 0.0f, 10, 0.38f, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::FrameRate::SetTargetFrameRate(c.frameRate);
    platform::Time::SetTimeScale(c.timeScale);
    // One frame passes under the new rate and time scale before the window opens, so its first
    // frame already has the right length.
    rt().Frame();
    bool done = false;
    probe->StartCoroutine(MarkDone(probe->SampleLoadWindow(audio, c.steps, c.cap), done));
    int frames = 0;
    while (!done && frames < 100) {
      const double fixedBefore = platform::Time::fixedTimeAsDouble();
      const int before = probe->sampleSteps;
      rt().Frame();
      ++frames;
      // Works out the number of steps from how far the fixed clock moved, independently of the
      // probe. Rounding removes the small error of the division.
      const int stepsThisFrame =
          static_cast<int>(std::lround((platform::Time::fixedTimeAsDouble() - fixedBefore) / 0.02));
      // Frames are compared one by one only while the window is open, since it may close partway
      // through the last one. The total below covers that frame.
      if (!done) {
        EXPECT_EQ(probe->sampleSteps - before, stepsThisFrame) << "frame " << frames;
      }
    }
    EXPECT_TRUE(done);
    if (c.frames >= 0) {
      EXPECT_EQ(frames, c.frames);
    }
    EXPECT_EQ(probe->sampleSteps, c.sampled);
    EXPECT_FLOAT_EQ(probe->sampleSeconds, 0.02f * static_cast<float>(c.sampled));
    // With nothing sampled the minimum has to read 0 and not whatever start value the search for
    // it uses.
    if (c.sampled == 0) {
      EXPECT_EQ(probe->sampleMinLoad, 0.0f);
    }
  }
  platform::Time::SetTimeScale(1.0f);
  platform::FrameRate::SetTargetFrameRate(-1);
}

// ---- Slow motion ----

TEST_F(AudioProbeSectionTest, SlowMotionFailsAFadeThatKeepsAZeroAndSoundWhileFrozen) {
  struct Case {
    SoundFault fault;
    bool pass;
    const char* fragment;
  };
  // The sticky fade fails once the clock runs again at ts=1, because a volume the freeze has
  // brought to zero cannot grow back. The loud variant already fails at ts=0 with the 0.5 that
  // FaultySound writes.
  const Case cases[] = {
      {SoundFault::None, true, "[ts=0 frozenTicks="},
      {SoundFault::StickyFade, false, "| FIRST FAILURE: ts=1: zeroedOk=True recovered=False peak=0.00000"},
      {SoundFault::LoudWhileFrozen, false,
       "| FIRST FAILURE: ts=0: zeroedOk=True maxWhileFrozen=0.5 recoveredAfterResume=True"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    VEXA_CarController* vehicle = Spawn(c.fault);
    const ProbeTouched before = Touched(*vehicle);
    VEXA_AudioProbe* probe = AddProbe(vehicle);
    auto* crash = QuorvaneGames::VEXA_CrashCamera::Instance();
    bool crashCameraEverOn = false;
    // Watches during the run, because the snapshot afterwards could not show a camera that was
    // switched on for a while and then off again.
    probe->onSectionStep = [&](const char*) { crashCameraEverOn = crashCameraEverOn || crash->enabled(); };
    RunToEnd(*probe, probe->RunSlowMotionSilence());
    EXPECT_EQ(Names(*probe), std::vector<std::string>{"audio-slowmo-no-silence"});
    ExpectCheck(*probe, "audio-slowmo-no-silence", c.pass, c.fragment);
    EXPECT_FALSE(crashCameraEverOn);
    // RunToEnd calls RestoreAll, which would hide a scale left behind; this flag shows who gave it
    // back.
    EXPECT_FALSE(probe->timeScaleMutated);  // given back by the section itself
    EXPECT_EQ(Touched(*vehicle), before);
    // Removes the car at once, since the next case spawns its own at the same place.
    platform::DestroyImmediate(&vehicle->gameObject());
  }
}

TEST_F(AudioProbeSectionTest, SlowMotionWithoutEngineClipsIsSkippedAndLeavesTheClockAlone) {
  VEXA_CarController* vehicle = Spawn(SoundFault::None, [](GameObject& root) {
    // Both clips are cleared on the template, before the car is made, so that its engine layers
    // end up without audio sources.
    for (auto& layer : root.GetComponentInChildren<VEXA_Audio>(true)->engineSounds)
      if (layer) layer->audioClipOn = layer->audioClipOff = nullptr;
  });
  // A value other than 1 shows up both a section that writes the scale and one that resets it to 1
  // at the end.
  platform::Time::SetTimeScale(0.75f);
  VEXA_AudioProbe* probe = AddProbe(vehicle);
  bool clockTouched = false;
  probe->onSectionStep = [&](const char*) { clockTouched = clockTouched || platform::Time::timeScale() != 0.75f; };
  RunToEnd(*probe, probe->RunSlowMotionSilence());
  EXPECT_EQ(Names(*probe), std::vector<std::string>{"audio-slowmo-skipped"});
  ExpectCheck(*probe, "audio-slowmo-skipped", true,
              "Vehicle has no instantiated engine audio sources (no engine clips assigned) \u2014 nothing to sample.");
  EXPECT_FALSE(clockTouched);
  EXPECT_EQ(platform::Time::timeScale(), 0.75f);
}

// ---- Torque load ----

TEST_F(AudioProbeSectionTest, TorqueLoadChecksCatchAWrongLoadAxisAndAnUngatedOverrun) {
  struct Case {
    const char* what;
    SoundFault fault;
    std::function<void(GameObject&)> extra;
    std::vector<std::string> failed;  // the checks that fail; the others pass
    const char* name;                 // a check whose detail holds `fragment`
    const char* fragment;
  };
  const auto noLimiter = [](GameObject& root) { root.GetComponentInChildren<VEXA_Engine>(true)->engineRevLimiter = false; };
  // Moves the start of the RPM fade up to 95% of the maximum, so that the overrun value is zero
  // below that even without its gate.
  const auto lateFade = [](GameObject& root) {
    root.GetComponentInChildren<VEXA_Engine>(true)->engineBrakingMinRPMFactor = 0.95f;
  };
  // Each fault names the checks it has to break, and the rest have to keep passing. The pedal
  // fault breaks two, because it ignores the limiter's cuts and also misses the torque ratio at
  // part throttle. In the late fade case the window itself reads ok=True, but the check still
  // fails, as there was no overrun for a gate to hold back.
  const Case cases[] = {
      {"the product's sound", SoundFault::None, {}, {}, "audio-load-torque-limiter-overrun", "(B) engineBraking forced false"},
      {"the pedal squared", SoundFault::SquaredLoad, {}, {"audio-load-torque-axis-not-squared"},
       "audio-load-torque-axis-not-squared", "part throttle (0.5) on TorqueRatio"},
      {"the pedal followed", SoundFault::PedalLoad, {}, {"audio-load-torque-limiter", "audio-load-torque-axis-not-squared"},
       "audio-load-torque-limiter", "WOT against the limiter on TorqueRatio: 0 falling edges"},
      {"no coupling gate", SoundFault::UngatedOverrun, {}, {"audio-load-torque-limiter-overrun"},
       "audio-load-torque-limiter-overrun", " armed=True ok=False"},
      {"no coupling gate, nothing to gate", SoundFault::UngatedOverrun, lateFade, {"audio-load-torque-limiter-overrun"},
       "audio-load-torque-limiter-overrun", "armed=False ok=True -> the only window"},
      {"no limiter", SoundFault::None, noLimiter, {}, "audio-load-torque-limiter-skipped",
       "engineRevLimiter is disabled on this vehicle, so there is no duty cycle to observe."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VEXA_CarController* vehicle = Spawn(c.fault, c.extra);
    const ProbeTouched before = Touched(*vehicle);
    VEXA_AudioProbe* probe = AddProbe(vehicle);
    RunToEnd(*probe, probe->RunTorqueLoad());
    // Read from the car, because a disabled limiter makes the section record a skip in the place
    // of that check. The order stays the same either way.
    const bool limiter = vehicle->Engine()->engineRevLimiter;
    EXPECT_EQ(Names(*probe), (std::vector<std::string>{"audio-load-torque-limiter-idle",
                                                       limiter ? "audio-load-torque-limiter"
                                                               : "audio-load-torque-limiter-skipped",
                                                       "audio-load-torque-limiter-overrun",
                                                       "audio-load-torque-coast-drive-zero",
                                                       "audio-load-torque-axis-not-squared"}));
    for (const auto& r : probe->results) {
      const bool fails = std::find(c.failed.begin(), c.failed.end(), r.name) != c.failed.end();
      EXPECT_EQ(r.pass, !fails) << r.name << ": " << r.detail;
    }
    // The expected outcome is taken from the result itself, so this call tests only the fragment;
    // pass and fail were settled in the loop above. A missing result turns into false and is
    // reported by the helper.
    ExpectCheck(*probe, c.name, Result(*probe, c.name) != nullptr && Result(*probe, c.name)->pass, c.fragment);
    EXPECT_EQ(Touched(*vehicle), before);
    platform::DestroyImmediate(&vehicle->gameObject());
  }
}

TEST_F(AudioProbeSectionTest, WithoutAnEngineTheDrivenSectionsOnlyRecordTheirSkips) {
  VEXA_CarController* vehicle = Spawn();
  platform::DestroyImmediate(vehicle->Engine().get());
  // Touched reads the engine, which has just been destroyed, so the one setting of interest is
  // remembered by hand.
  const VEXA_Audio::EngineLoadSource source = vehicle->Audio()->engineLoadSource;
  VEXA_AudioProbe* probe = AddProbe(vehicle);
  RunToEnd(*probe, probe->RunTorqueLoad());
  // Both sections use the same probe, whose results add up, so the list below holds one skip from
  // each.
  RunToEnd(*probe, probe->RunEventOneShots());
  EXPECT_EQ(Names(*probe), (std::vector<std::string>{"audio-load-torque-section-skipped", "audio-events-section-skipped"}));
  ExpectCheck(*probe, "audio-load-torque-section-skipped", true,
              "Vehicle has no VEXA_Engine; the torque-ratio load axis has nothing to sample.");
  ExpectCheck(*probe, "audio-events-section-skipped", true,
              "Vehicle has no VEXA_Engine and/or VEXA_Gearbox, so the fixed-step event latch has nothing to observe. "
              "engine=False gearbox=True");
  EXPECT_EQ(vehicle->Audio()->engineLoadSource, source);
  EXPECT_FALSE(probe->inputsOverriddenByUs);
}

// ---- Engine events ----

TEST_F(AudioProbeSectionTest, EngineEventsAreHeardOnceEachBetweenThePhysicsStepAndTheFrame) {
  const auto limiterOff = [](GameObject& root) {
    root.GetComponentInChildren<VEXA_Engine>(true)->engineRevLimiter = false;
  };
  struct Case {
    const char* what;
    SoundFault fault;
    std::function<void(GameObject&)> extra;
    const char* failed;     // the check that fails; the others pass
    const char* name;       // a check whose detail holds `fragment`
    const char* fragment;
    // Negative bounds mean that no number follows the fragment and that only the text is checked.
    int low, high;          // the bounds of the number that follows `fragment`
  };
  // The faulty cases also need the right number, so a check cannot pass this test by failing for
  // another reason. All 10 blow-offs must be heard, and polling may catch 7 at most. Latching the
  // flag in the physics step counts as correct, which shows that the fault lies in polling per
  // frame. The limiter may sound 2 voices at once, while without the cap it has to reach 3 or 4.
  const Case cases[] = {
      {"the product's sound", SoundFault::None, {}, "", "audio-blowoff-not-dropped", "turbo blow-off heard on ", 10, 10},
      {"blow-off polled per frame", SoundFault::BlowOffPerFrame, {}, "audio-blowoff-not-dropped",
       "audio-blowoff-not-dropped", "turbo blow-off heard on ", 0, 7},
      {"blow-off latched in the step", SoundFault::BlowOffLatched, {}, "", "audio-blowoff-not-dropped",
       "turbo blow-off heard on ", 10, 10},
      {"a one-shot on leaving and entering Neutral", SoundFault::GearEveryState, {}, "audio-shift-reverse-audible",
       "audio-shift-reverse-audible", "R -> 1st: pooled one-shots +", 2, 2},
      {"a one-shot on a new gear index", SoundFault::GearIndex, {}, "audio-shift-reverse-audible",
       "audio-shift-reverse-audible", "R -> 1st: pooled one-shots +", 0, 0},
      {"the product's limiter", SoundFault::None, {}, "", "audio-limiter-rate-capped",
       "peak concurrent limiter voices = ", 1, 2},
      {"no cap on limiter voices", SoundFault::LimiterUncapped, {}, "audio-limiter-rate-capped",
       "audio-limiter-rate-capped", "peak concurrent limiter voices = ", 3, 4},
      {"the limiter off", SoundFault::None, limiterOff, "", "audio-limiter-skipped",
       "engineRevLimiter is disabled on this vehicle, so there is no fuel-cut cadence to observe.", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VEXA_CarController* vehicle = Spawn(c.fault, c.extra);
    const ProbeTouched before = Touched(*vehicle);
    const std::vector<platform::AudioClip*> clips = vehicle->Audio()->limiterSound.audioClips;
    // An empty list would make the later comparison of clips meaningless, so the test stops here.
    ASSERT_FALSE(clips.empty());
    VEXA_AudioProbe* probe = AddProbe(vehicle);
    std::vector<float> pinnedFrames;  // frame times while the pinned frame rate is in force
    bool clipsReplaced = false;
    // Called during the section, this records what the section undoes before it ends: the pinned
    // frame rate and the exchanged limiter clips.
    probe->onSectionStep = [&](const char*) {
      if (probe->frameRateMutated) pinnedFrames.push_back(platform::Time::unscaledDeltaTime());
      clipsReplaced = clipsReplaced || vehicle->Audio()->limiterSound.audioClips != clips;
    };
    RunToEnd(*probe, probe->RunEventOneShots());
    const bool limiter = vehicle->Engine()->engineRevLimiter;
    EXPECT_EQ(Names(*probe), (std::vector<std::string>{"audio-blowoff-not-dropped", "audio-shift-reverse-audible",
                                                       limiter ? "audio-limiter-rate-capped" : "audio-limiter-skipped"}));
    for (const auto& r : probe->results) EXPECT_EQ(r.pass, r.name != c.failed) << r.name << ": " << r.detail;
    const VEXA_AudioProbe::CheckResult* r = Result(*probe, c.name);
    ASSERT_NE(r, nullptr) << c.name;
    const std::size_t at = r->detail.find(c.fragment);
    ASSERT_NE(at, std::string::npos) << r->detail;
    if (c.low >= 0) {
      // Reads the digits right after the fragment and stops at the first other character. The
      // fragments end just before the number, with any plus sign included.
      const int value = std::atoi(r->detail.c_str() + at + std::string(c.fragment).size());
      EXPECT_GE(value, c.low) << r->detail;
      EXPECT_LE(value, c.high) << r->detail;
    }
    // The frame that pins the rate was timed before it; every later one spans 0.04 s.
    ASSERT_GT(pinnedFrames.size(), 1u);
    // A frame of 0.04 s holds two physics steps, which is what makes a one-step flag easy to miss.
    // Without the pinned rate, the polled blow-off might be heard every time.
    for (std::size_t i = 1; i < pinnedFrames.size(); ++i) EXPECT_FLOAT_EQ(pinnedFrames[i], 0.04f) << i;
    // The clips are exchanged only when the limiter check runs, so with the limiter off they must
    // have stayed untouched.
    EXPECT_EQ(clipsReplaced, limiter);
    EXPECT_FALSE(probe->frameRateMutated);   // given back by the blow-off check itself
    EXPECT_FALSE(probe->limiterClipsMutated);  // and the clips by the limiter check
    EXPECT_EQ(Touched(*vehicle), before);
    platform::DestroyImmediate(&vehicle->gameObject());
  }
}

// ---- The whole run ----

TEST_F(AudioProbeSectionTest, DisablingInsideEachSectionGivesEverythingBackWithoutAReport) {
  // One car serves all three cases and is compared with the same first snapshot, so anything an
  // earlier run left behind shows up as well.
  VEXA_CarController* vehicle = Spawn();
  QuorvaneGames::VEXA_SceneManager::Existing()->activePlayerVehicle = vehicle;
  const ProbeTouched before = Touched(*vehicle);
  struct Case {
    const char* section;
    int call;  // the hook call of that section that disables the probe
  };
  // The call numbers lie well inside each section, at a point where it has already changed
  // something. The flag changedWhenDisabled confirms that, as otherwise the comparison at the end
  // would prove nothing.
  for (const Case c : {Case{"RunSlowMotionSilence", 40}, Case{"RunTorqueLoad", 400}, Case{"RunEventOneShots", 600}}) {
    SCOPED_TRACE(c.section);
    VEXA_AudioProbe* probe = AddProbe(vehicle);
    int calls = 0;
    bool changedWhenDisabled = false;
    probe->onSectionStep = [&](const char* section) {
      // Calls from other sections do not count, and only the exact call acts. The count goes on
      // afterwards, so a section that kept running after being disabled would end with too many.
      if (std::string(section) != c.section || ++calls != c.call) return;
      // Has to be read before the probe is disabled, because disabling it is what gives everything
      // back.
      changedWhenDisabled = !(Touched(*vehicle) == before);
      probe->SetEnabled(false);
    };
    probe->RunAll();
    const double start = platform::Time::realtimeSinceStartupAsDouble();
    while (probe->RunActive() && platform::Time::realtimeSinceStartupAsDouble() - start < 600.0) rt().Frame();
    // Gives leftover coroutines a chance to run, so that a late hook call or a late change is
    // caught by the checks that follow.
    rt().RunFor(0.2);
    EXPECT_EQ(calls, c.call);
    EXPECT_TRUE(changedWhenDisabled);
    EXPECT_FALSE(probe->RunActive());
    EXPECT_EQ(Touched(*vehicle), before);
    // A run that was cut short must not leave a report, so even its directory must not exist.
    EXPECT_FALSE(platform::Files::DirectoryExists(platform::Application::persistentDataPath() /
                                                  VEXA_AudioProbe::ClassName));
    platform::DestroyImmediate(&probe->gameObject());
  }
}

}  // namespace
