// The vehicle sound on the shared test car with the project's own mixer and
// generated clips: where its sources live and how they are routed, the
// player's priority bias, disable and enable, the engine layers in the frame
// pass, and the car heard through the null output while it drives.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/drivetrain/VEXA_Engine.h"
#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_Input.h"
#include "vexa/drivers/input/VEXA_Inputs.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/effects/VEXA_AudioSource.h"
#include "vexa/effects/VEXA_DefaultSounds.h"
#include "vexa/effects/VEXA_EventSounds.h"
#include "vexa/effects/VEXA_Exhausts.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_engine.h"
#include "vexa/platform/audio/audio_mixer.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"
#include "vexa/platform/storage/resources.h"
#include "tests/support/log_capture.h"
#include "tests/support/runtime_fixture.h"
#include "tests/support/vehicle/test_vehicle.h"

namespace QuorvaneGames {
// Reads the engine-layer state the frame pass keeps.
struct VEXA_AudioTestAccess {
  static int HeldPair(const VEXA_Audio& a) { return a.heldPairLo; }
  static const std::vector<int>& SavedOff(const VEXA_Audio& a) { return *a.savedTimeSamplesOff; }
  static const std::vector<float>& Refs(const VEXA_Audio& a) { return *a.sortedRefs; }
  static const std::vector<int>& Layers(const VEXA_Audio& a) { return *a.sortedLayerIndexes; }
};
}  // namespace QuorvaneGames

namespace {

using namespace QuorvaneGames;
using platform::AudioSource;
using platform::GameObject;

// Runs after the vehicle modules in every frame.
class AfterFrame : public platform::Behaviour {
  PLATFORM_TYPE(AfterFrame, platform::Behaviour, "Tests.AfterFrame", 100)

 public:
  std::function<void()> action;
  void Update() override {
    if (action) action();
  }
};

// The mixer category of a sound of the settings' default clips.
const char* CategoryOf(const std::string& clipName) {
  if (clipName == VEXA_DefaultSounds::Wind || clipName == VEXA_DefaultSounds::ReverseWhine) return "Other";
  if (clipName == VEXA_DefaultSounds::BrakeSqueal) return "Tires";
  return "Engine";
}
// One of the four pooled one-shot sources, made silent at start.
bool IsOneShotPoolSource(const AudioSource& source) {
  return source.gameObject().name().rfind("Engine One Shot ", 0) == 0;
}
bool IsEffectLoop(const std::string& clipName) {
  return std::string(CategoryOf(clipName)) != "Engine" || clipName == VEXA_EventSounds::Nitrous;
}

class VehicleAudioTest : public platform_test::RuntimeTest {
 protected:
  VehicleAudioTest() {
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(0.02f);
    platform::LayerMask::SetLayerName(8, "VEXA_Vehicle");
    GameObject* ground = GameObject::Create("Ground");
    auto* floor = ground->AddComponent<platform::BoxCollider>();
    floor->SetSize({2000.0f, 1.0f, 2000.0f});
    floor->SetCenter({0.0f, -0.5f, 0.0f});
  }
  ~VehicleAudioTest() override { platform::LayerMask::ResetLayerNames(); }

  VEXA_CarController* Spawn(vehicle_test::TestVehicleOptions options = {},
                            std::function<void(GameObject&)> extra = {}, const std::string& name = "AudioCar") {
    // Without the exhaust tips: they carry pop sources of their own, outside
    // the vehicle sound's holder.
    vehicle_test::RegisterTestVehicle(name, std::move(options), [extra](GameObject& root) {
      if (auto* exhausts = root.GetComponentInChildren<VEXA_Exhausts>(true))
        platform::DestroyImmediate(&exhausts->gameObject());
      if (extra) extra(root);
    });
    car = vehicle_test::SpawnTestVehicle(name, {0.0f, 0.6f, 0.0f});
    audio = car->Audio().get();
    return car;
  }
  std::vector<AudioSource*> Sources() const {
    std::vector<AudioSource*> sources;
    car->gameObject().GetComponentsInChildren(sources, true);
    return sources;
  }
  std::vector<AudioSource*> LayerSources() const {
    std::vector<AudioSource*> sources;
    for (const std::optional<VEXA_Audio::EngineSound>& es : audio->engineSounds) {
      if (!es) continue;
      if (AudioSource* on = es->audioSourceOn->get()) sources.push_back(on);
      if (AudioSource* off = es->audioSourceOff->get()) sources.push_back(off);
    }
    return sources;
  }
  platform::AudioMixerGroup* Group(const char* name) {
    return platform::Resources::Load<platform::AudioMixer>("VEXA_AudioMixer")->FindGroup(name);
  }
  void Throttle(float throttle) {
    car->Inputs()->OverrideInputs(
        std::make_shared<VEXA_Inputs>(throttle, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, platform::Vector2::zero()));
  }

  VEXA_CarController* car = nullptr;
  VEXA_Audio* audio = nullptr;
};

TEST_F(VehicleAudioTest, EverySourceSitsBelowOneHolderNamedAfterItsClip) {
  Spawn();
  ASSERT_NE(audio, nullptr);
  rt().RunFrames(10);
  EXPECT_TRUE(audio->ProportionalBlendActive());  // the reset's default ladder
  const std::vector<AudioSource*> sources = Sources();
  // The starter, four layers of two voices, four skid sounds, the wind,
  // reverse-whine, brake-squeal and nitrous loops of the settings' clips, and
  // the four pooled one-shot sources.
  ASSERT_EQ(sources.size(), 1u + 8u + 4u + 4u + 4u);
  platform::Transform* holder = sources.front()->transform().parent();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->gameObject().name(), VEXA_AudioSource::HolderName);
  EXPECT_EQ(holder->parent(), &audio->transform());
  int engineLayers = 0;
  for (AudioSource* source : sources) {
    SCOPED_TRACE(source->gameObject().name());
    EXPECT_EQ(source->transform().parent(), holder);
    EXPECT_EQ(source->gameObject().layer(), 8);
    if (source->clip != nullptr) {
      // Engine layers carry their role before the clip's name.
      const bool layer = source->gameObject().name().starts_with("Engine_");
      if (layer) ++engineLayers;
      EXPECT_EQ(source->gameObject().name(), (layer ? "Engine_" : "") + source->clip->name());
      const bool loop = IsEffectLoop(source->clip->name());
      EXPECT_EQ(source->outputAudioMixerGroup, Group(CategoryOf(source->clip->name())));
      EXPECT_EQ(source->priority, audio->EffectivePriority(loop ? 160 : 128));
    } else if (IsOneShotPoolSource(*source)) {
      EXPECT_EQ(source->outputAudioMixerGroup, Group("Engine"));
      EXPECT_EQ(source->priority, audio->EffectivePriority(audio->defaultPriority));
      EXPECT_FALSE(source->isPlaying());
    } else {
      EXPECT_EQ(source->gameObject().name(), "Skid Sound AudioSource");
      EXPECT_EQ(source->outputAudioMixerGroup, Group("Tires"));
      EXPECT_EQ(source->priority, audio->EffectivePriority(160));
    }
  }
  EXPECT_EQ(engineLayers, 8);
}

TEST_F(VehicleAudioTest, ThePlayersVehicleKeepsItsVoicesFirst) {
  Spawn();
  rt().RunFrames(10);
  const auto priorities = [&] {
    std::vector<int> p;
    for (AudioSource* source : Sources()) p.push_back(source->priority);
    return p;
  };
  VEXA_Events::Event_OnVehicleChangedToVehicle(nullptr);  // the scene made it the player's: undo that first
  const std::vector<int> before = priorities();
  EXPECT_EQ(audio->EffectivePriority(128), 128);
  VEXA_Events::Event_OnVehicleChangedToVehicle(car);
  std::vector<int> player = priorities();
  ASSERT_EQ(player.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(player[i], before[i] - 32);
  EXPECT_EQ(audio->EffectivePriority(128), 96);
  VEXA_Events::Event_OnVehicleChangedToVehicle(nullptr);
  EXPECT_EQ(priorities(), before);
}

TEST_F(VehicleAudioTest, DisablingAndEnablingRestoresWhatWasActive) {
  Spawn();
  rt().RunFrames(10);
  std::vector<AudioSource*> sources = Sources();
  sources[1]->gameObject().SetActive(false);
  audio->SetEnabled(false);
  for (AudioSource* source : sources) EXPECT_FALSE(source->gameObject().activeSelf());
  audio->SetEnabled(true);
  for (std::size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(sources[i]->gameObject().activeSelf(), i != 1) << i;
}

TEST_F(VehicleAudioTest, AComponentMadeByItsConstructorIsSilent) {
  vehicle_test::TestVehicleOptions options;
  options.audio = false;
  platform_test::LogCapture log;
  Spawn(options, [](GameObject& root) { GameObject::Create("Audio", &root.transform())->AddComponent<VEXA_Audio>(); });
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->engineSounds.size(), 4u);
  EXPECT_FALSE(audio->wheelFlatSound.has_value());
  rt().RunFrames(20);
  for (AudioSource* source : Sources()) EXPECT_EQ(source->clip, nullptr);  // the wheels' skid sounds only
  EXPECT_FALSE(log.Contains("VEXA_Audio"));
}

TEST_F(VehicleAudioTest, TheVehiclesGroupDecidesTheRouting) {
  struct Case {
    const char* group;  // the vehicle's group; nullptr: none
    const char* engine;
    const char* tires;
  };
  const Case cases[] = {{nullptr, nullptr, nullptr}, {"Impacts", "Impacts", "Impacts"}, {"VEXA", "Engine", "Tires"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group != nullptr ? c.group : "none");
    platform::AudioMixerGroup* group = c.group != nullptr ? Group(c.group) : nullptr;
    Spawn(
        {}, [group](GameObject& root) { root.GetComponentInChildren<VEXA_Audio>(true)->audioMixer = group; },
        std::string("AudioCar") + (c.group != nullptr ? c.group : "None"));
    rt().RunFrames(10);
    for (AudioSource* source : Sources()) {
      SCOPED_TRACE(source->gameObject().name());
      const bool engine = source->clip != nullptr || IsOneShotPoolSource(*source);
      const char* routed = source->clip != nullptr ? CategoryOf(source->clip->name())
                           : engine               ? "Engine"
                                                  : "Tires";
      const char* expected = engine ? c.engine : c.tires;
      if (expected != nullptr && std::string(c.group) == "VEXA") expected = routed;
      EXPECT_EQ(source->outputAudioMixerGroup, expected != nullptr ? Group(expected) : nullptr);
    }
    platform::Destroy(&car->gameObject());
    rt().Frame();
  }
}

TEST_F(VehicleAudioTest, AStoppedEngineFadesWithItsRPM) {
  vehicle_test::TestVehicleOptions options;
  options.useGravity = false;
  Spawn(options);
  VEXA_Engine& engine = *car->Engine();
  struct Case {
    bool running;
    float rpm;
  };
  const auto offVoice = [&](const Case& c) {
    engine.engineRunning = c.running;
    engine.OverrideRPM(c.rpm);
    rt().RunFrames(30);
    // Below the lowest reference the idle layer's off-voice plays alone.
    const VEXA_Audio::EngineSound& idle = *audio->engineSounds[3];
    return idle.audioSourceOff->get()->volume;
  };
  const float half = engine.minEngineRPM * 0.5f;
  const float running = offVoice({true, half});
  EXPECT_NEAR(running, audio->engineSounds[3]->maxVolume, 1e-4f);
  EXPECT_NEAR(offVoice({false, half}), running * 0.5f, 1e-4f);
  EXPECT_EQ(offVoice({false, 0.0f}), 0.0f);
  for (AudioSource* source : LayerSources()) EXPECT_EQ(source->volume, 0.0f);
}

// The legacy gain of a window of no width is 0/0 at its only point (NaN for
// any layer but the top one); the frame pass plays that as silence and never
// hands a NaN volume to a source.
TEST_F(VehicleAudioTest, ALegacyLayerOfNoWidthPlaysSilenceAtItsOnlyPoint) {
  vehicle_test::TestVehicleOptions options;
  options.useGravity = false;
  Spawn(options);
  audio->engineBlendMode = VEXA_Audio::EngineBlendMode::Legacy;
  audio->ReloadBlendMode();
  VEXA_Engine& engine = *car->Engine();
  engine.OverrideRPM(3000.0f);
  rt().RunFrames(10);
  VEXA_Audio::EngineSound& low = *audio->engineSounds[0];
  low.minRPM = low.maxRPM = 3000.0f;  // not the top layer
  ASSERT_NE(VEXA_Audio::HighestLayerIndex(audio->engineSounds), 0);
  std::fenv_t env;
  std::feholdexcept(&env);  // the 0/0 is the case under test
  rt().RunFrames(10);
  std::fesetenv(&env);
  ASSERT_EQ(car->engineRPM, 3000.0f);
  for (AudioSource* source : {low.audioSourceOn->get(), low.audioSourceOff->get()}) {
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->volume, 0.0f);
  }
  for (AudioSource* source : LayerSources()) EXPECT_FALSE(std::isnan(source->volume));
}

TEST_F(VehicleAudioTest, ALayerThatLeavesThePairResumesWhereItStopped) {
  vehicle_test::TestVehicleOptions options;
  options.useGravity = false;
  Spawn(options);
  VEXA_Engine& engine = *car->Engine();
  engine.OverrideRPM(1500.0f);  // the pair of the idle and low layers
  rt().RunFrames(40);
  AudioSource* low = audio->engineSounds[0]->audioSourceOff->get();  // the low layer (reference 2000)
  ASSERT_TRUE(low->isPlaying());
  engine.OverrideRPM(6000.0f);  // the medium and high layers
  rt().RunFrames(40);
  EXPECT_FALSE(low->isPlaying());
  const int slot = 1;  // the low layer's place among the sorted references
  ASSERT_EQ(VEXA_AudioTestAccess::Layers(*audio)[slot], 0);
  const int saved = VEXA_AudioTestAccess::SavedOff(*audio)[slot];
  EXPECT_GT(saved, 0);
  int resumedAt = -1;
  GameObject::Create("After")->AddComponent<AfterFrame>()->action = [&] {
    if (resumedAt < 0 && low->isPlaying()) resumedAt = low->timeSamples();
  };
  engine.OverrideRPM(1500.0f);
  rt().Frame();
  EXPECT_EQ(resumedAt, saved % low->clip->sampleFrames());
}

// The car at full throttle through its gears, heard from a listener on its
// roof: the mix stays audible every second and the engaged pair follows the
// RPM; after the engine is killed the sound fades to silence with the RPM.
TEST_F(VehicleAudioTest, TheCarIsHeardThroughItsGearsAndFallsSilentWhenKilled) {
  // The engine alone: the wind and tyre loops would go on while the car rolls.
  Spawn({}, [](GameObject& root) {
    auto* a = root.GetComponentInChildren<VEXA_Audio>(true);
    a->windSound.audioClips = nullptr;
    a->brakeSound.audioClips = nullptr;
    a->reverseSound.audioClips = nullptr;
  });
  GameObject* ear = GameObject::Create("Ear", &car->transform());
  ear->transform().SetLocalPosition({0.0f, 1.5f, 0.0f});
  ear->AddComponent<platform::AudioListener>();
  platform::AudioEngine& output = platform::AudioEngine::Current();
  std::mutex lock;
  double energy = 0.0;
  std::int64_t frames = 0;
  output.SetTap([&](const float* samples, int count) {
    std::lock_guard<std::mutex> guard(lock);
    for (int i = 0; i < count * 2; ++i) energy += static_cast<double>(samples[i]) * static_cast<double>(samples[i]);
    frames += count;
  });
  const auto secondRms = [&] {
    {
      std::lock_guard<std::mutex> guard(lock);
      energy = 0.0;
      frames = 0;
    }
    rt().RunFrames(50);
    std::lock_guard<std::mutex> guard(lock);
    return frames > 0 ? std::sqrt(energy / static_cast<double>(frames * 2)) : 0.0;
  };

  Throttle(1.0f);
  const std::vector<float>& refs = VEXA_AudioTestAccess::Refs(*audio);
  int highestPair = 0;
  int highestGear = 0;
  auto* after = GameObject::Create("After")->AddComponent<AfterFrame>();
  after->action = [&] {
    const float rpm = car->engineRPM;
    const int lo = VEXA_AudioTestAccess::HeldPair(*audio);
    highestPair = std::max(highestPair, lo);
    highestGear = std::max(highestGear, car->Gearbox()->currentGear);
    // The pair encloses the RPM, give or take the 2 % hold.
    if (lo + 2 < static_cast<int>(refs.size())) {
      EXPECT_LE(rpm, refs[static_cast<std::size_t>(lo + 1)] * 1.02f + 1.0f);
    }
    if (lo > 0) {
      EXPECT_GE(rpm, refs[static_cast<std::size_t>(lo)] * 0.98f - 1.0f);
    }
  };
  double quietest = 1.0;
  for (int second = 0; second < 12; ++second) quietest = std::min(quietest, secondRms());
  EXPECT_GT(quietest, 0.01);
  EXPECT_GE(highestPair, 2);
  EXPECT_GE(highestGear, 2);

  // Once the sources exist, the frame and step passes allocate nothing.
  {
    platform::AllocationScope scope;
    for (int i = 0; i < 20; ++i) {
      audio->UpdateEngineLoadSample();
      audio->DetectAudioEvents();
      audio->DrainAudioEvents();
      audio->Engine();
      audio->Gearbox();
      audio->Wheel();
      audio->Exhaust();
      audio->Others();
    }
    EXPECT_EQ(scope.count(), 0u);
  }

  after->action = {};
  Throttle(0.0f);
  car->KillEngine();
  double last = 1.0;
  for (int second = 0; second < 8; ++second) last = secondRms();
  EXPECT_LT(car->Engine()->engineRPM, 1.0f);
  EXPECT_LT(last, 1e-6);
  for (AudioSource* source : LayerSources()) EXPECT_EQ(source->volume, 0.0f);
  output.SetTap({});
}

}  // namespace
