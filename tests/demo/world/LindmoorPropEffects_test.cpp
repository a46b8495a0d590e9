// The street props' sounds and water: the impact one-shot and its removal,
// the shared shuffle bags (one per ordered bank), and the hydrant spray's
// systems, rise, fade, stop and removal on game time.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vexa/demo/world/LindmoorHydrantSpray.h"
#include "vexa/demo/world/LindmoorImpactVoice.h"
#include "vexa/demo/world/LindmoorPropEffects.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/math/random.h"
#include "vexa/platform/particles/particle_system.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/render/shader.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames;
using platform::AudioClip;
using platform::GameObject;
using platform::Ref;
using platform::Vector3;

constexpr float kEffectsFrame = 0.05f;  // s of game time per frame

class PropEffectsTest : public platform_test::RuntimeTest {
 protected:
  // Each frame advances game time by exactly 0.05 s, which lets the tests below name ages and end
  // times in seconds. The physics step is set apart from it.
  PropEffectsTest() {
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(kEffectsFrame);
    platform::Random::InitState(86);
    water_ = std::make_unique<platform::Material>(platform::Shader::Find("Transparent"));
  }
  // At 1000 samples per second in one channel, 0.2 s become 200 samples, and this count gives the
  // clip its length. The fixture owns the clip through a pointer, so the address returned stays
  // valid when the list grows.
  AudioClip* Clip(const std::string& name, float seconds = 0.2f) {
    auto clip = std::make_unique<AudioClip>();
    clip->SetName(name);
    clip->frequency = 1000;
    clip->channels = 1;
    clip->samples.assign(static_cast<std::size_t>(seconds * 1000.0f), 0.1f);
    clips_.push_back(std::move(clip));
    return clips_.back().get();
  }
  // Keeps the order of the clips, which matters because a shuffle bag belongs to one ordered bank.
  static std::vector<Ref<AudioClip>> Bank(std::initializer_list<AudioClip*> clips) {
    std::vector<Ref<AudioClip>> bank;
    for (AudioClip* c : clips) bank.emplace_back(c);
    return bank;
  }
  // Layer 9 is set so that the tests can see it passed on to the sound and water objects, which
  // are not children of the prop.
  LindmoorPropEffects* Prop(const char* name, Vector3 at, float yaw = 0.0f) {
    GameObject* prop = GameObject::Create(name);
    prop->transform().SetPositionAndRotation(at, platform::Quaternion::Euler(0.0f, yaw, 0.0f));
    prop->SetLayer(9);
    return prop->AddComponent<LindmoorPropEffects>();
  }
  void Seconds(float s) { rt().RunFrames(static_cast<int>(s / kEffectsFrame + 0.5f)); }

  std::vector<std::unique_ptr<AudioClip>> clips_;
  std::unique_ptr<platform::Material> water_;
};

TEST_F(PropEffectsTest, AnImpactPlaysAFullyPositionalOneShotAtThePropScaledByTheSpeed) {
  AudioClip* clip = Clip("Wood_1");
  const struct {
    float speed;      // m/s
    float speedGain;  // 0.55 + 0.45 × clamp01((speed - 1) / 9)
  } cases[] = {{1.0f, 0.55f}, {5.5f, 0.775f}, {10.0f, 1.0f}, {25.0f, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    LindmoorPropEffects* effects = Prop("Bench", {2.0f, 0.0f, 3.0f});
    effects->impactClips = Bank({clip});
    // Seeded right before the call, since any other random draw in between would change the volume
    // and pitch. Seeding with 5 again further down must bring back the same sound.
    platform::Random::InitState(5);
    effects->PlayImpact(c.speed);
    platform::AudioSource* source = effects->LastImpact();
    ASSERT_NE(source, nullptr);
    const GameObject& voice = source->gameObject();
    EXPECT_EQ(voice.name(), "Prop impact | Wood_1");
    EXPECT_EQ(voice.transform().position(), Vector3(2.0f, 0.0f, 3.0f));
    // Without a parent the sound stays where the impact happened and does not depend on the prop's
    // life.
    EXPECT_EQ(voice.transform().parent(), nullptr);
    EXPECT_EQ(voice.layer(), 9);
    EXPECT_NE(voice.GetComponent<LindmoorImpactVoice>(), nullptr);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FALSE(source->loop);
    EXPECT_EQ(source->clip, clip);
    EXPECT_FLOAT_EQ(source->spatialBlend, 1.0f);
    EXPECT_FLOAT_EQ(source->dopplerLevel, 0.0f);
    EXPECT_FLOAT_EQ(source->minDistance, 4.0f);
    EXPECT_FLOAT_EQ(source->maxDistance, 45.0f);
    EXPECT_EQ(source->rolloffMode, platform::AudioRolloffMode::Custom);
    // Times are shares of the maximum distance of 45 m, and values follow 4 m / distance. The
    // second key is 4 / 45 = 0.0889, still at full volume; at 0.25 the distance is 11.25 m and the
    // value 4 / 11.25 = 0.3556. The last key is pulled to 0, where the rule alone would leave
    // 0.089.
    const std::vector<platform::Keyframe>& keys = source->customRolloffCurve.keys();
    const float expected[6][2] = {{0.0f, 1.0f},      {0.08888889f, 1.0f}, {0.25f, 0.355556f},
                                  {0.5f, 0.177778f}, {0.75f, 0.118519f},  {1.0f, 0.0f}};
    ASSERT_EQ(keys.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_FLOAT_EQ(keys[k].time, expected[k][0]);
      EXPECT_FLOAT_EQ(keys[k].value, expected[k][1]);
    }
    // Dividing out the base volume of 0.75 and the speed's gain leaves the random variation,
    // within 10 % either way. At 5.5 m/s the gain is 0.55 + 0.45 × 0.5 = 0.775, so the volume lies
    // between about 0.523 and 0.639.
    const float share = source->volume / (0.75f * c.speedGain);
    EXPECT_GE(share, 0.9f - 1e-5f);
    EXPECT_LE(share, 1.1f + 1e-5f);
    EXPECT_GE(source->pitch, 0.94f);
    EXPECT_LE(source->pitch, 1.06f);
    // The seeded source fixes the variation: the same seed, the same sound.
    const float volume = source->volume, pitch = source->pitch;
    platform::Random::InitState(5);
    effects->PlayImpact(c.speed);
    EXPECT_FLOAT_EQ(effects->LastImpact()->volume, volume);
    EXPECT_FLOAT_EQ(effects->LastImpact()->pitch, pitch);
  }
}

TEST_F(PropEffectsTest, TheImpactObjectGoesOnceItsSoundHasEndedButStaysWhileTheAudioIsPaused) {
  LindmoorPropEffects* effects = Prop("Sign", {});
  effects->impactClips = Bank({Clip("Metal_1", 0.2f)});
  effects->PlayImpact(4.0f);
  const Ref<GameObject> playing(&effects->LastImpact()->gameObject());
  platform::AudioListener::SetPause(true);
  // Five times the clip's length passes while paused. A removal timed by the clock alone, or by
  // the source merely not sounding, would delete the object here and leave nothing to resume.
  Seconds(1.0f);
  EXPECT_NE(playing.get(), nullptr) << "paused: kept to resume";
  platform::AudioListener::SetPause(false);
  Seconds(0.1f);
  EXPECT_NE(playing.get(), nullptr) << "still playing";
  Seconds(0.5f);
  EXPECT_EQ(playing.get(), nullptr);
  effects->PlayImpact(4.0f);
  // A second sound without a pause, to show that the normal removal does not depend on the
  // listener having been paused.
  const Ref<GameObject> ended(&effects->LastImpact()->gameObject());
  Seconds(0.5f);
  EXPECT_EQ(ended.get(), nullptr);
}

// Draws `count` clips through `bank` (the banks in turn when given several
// equal ones) and checks the cycles: each clip once per cycle of the bank's
// size and never the same clip twice in a row.
void ExpectShuffledCycles(const std::vector<std::vector<Ref<AudioClip>>>& banks, int count) {
  const std::size_t size = banks.front().size();
  std::vector<AudioClip*> drawn;
  for (int i = 0; i < count; ++i) drawn.push_back(LindmoorPropEffects::Next(banks[static_cast<std::size_t>(i) % banks.size()]));
  // Also covers the border between two cycles, where a plain reshuffle could put the last clip
  // first again.
  for (std::size_t i = 1; i < drawn.size(); ++i) EXPECT_NE(drawn[i], drawn[i - 1]) << "draw " << i;
  for (std::size_t start = 0; start + size <= drawn.size(); start += size) {
    // A set drops duplicates, so it reaches the bank's size just when the clips of the cycle are
    // all different.
    const std::set<AudioClip*> cycle(drawn.begin() + static_cast<std::ptrdiff_t>(start),
                                     drawn.begin() + static_cast<std::ptrdiff_t>(start + size));
    EXPECT_EQ(cycle.size(), size) << "cycle from draw " << start;
    for (const Ref<AudioClip>& clip : banks.front()) EXPECT_EQ(cycle.count(clip.get()), 1u);
  }
}

TEST_F(PropEffectsTest, ShuffleBagsPlayEachClipOncePerCycleAndAreSharedByEqualOrderedBanksOnly) {
  AudioClip* a = Clip("Wood_1");
  AudioClip* b = Clip("Wood_2");
  AudioClip* c = Clip("Wood_3");
  AudioClip* d = Clip("Wood_4");
  AudioClip* e = Clip("Wood_5");
  {
    SCOPED_TRACE("five clips, 100 draws");
    ExpectShuffledCycles({Bank({a, b, c, d, e})}, 100);
  }
  {
    SCOPED_TRACE("two props with the same ordered bank draw from one bag");
    LindmoorPropEffects::ResetStatics();
    // The draws alternate between the two banks. With a bag for each, a group of three would mix
    // two shuffles and soon hold a clip twice; ten clean cycles need one shared bag.
    ExpectShuffledCycles({Bank({a, b, c}), Bank({a, b, c})}, 30);
    EXPECT_EQ(LindmoorPropEffects::BankCount(), 1u);
  }
  {
    SCOPED_TRACE("banks that only share their first clip keep their own bags");
    LindmoorPropEffects::ResetStatics();
    AudioClip* metal1 = Clip("Metal_1");
    AudioClip* metal2 = Clip("Metal_2");
    const auto wood = Bank({a, b, c});
    // Starts with the same clip as the wood bank, so a bag found by its first clip alone would
    // hand out wood here. The part-used wood bag would also throw off the metal cycles.
    const auto metal = Bank({a, metal1, metal2});
    ExpectShuffledCycles({wood}, 2);  // the wood bag is part-way through its cycle
    ExpectShuffledCycles({metal}, 30);
    EXPECT_EQ(LindmoorPropEffects::BankCount(), 2u);
  }
  // An empty bank and one whose single entry is empty both give null instead of a clip.
  EXPECT_EQ(LindmoorPropEffects::Next({}), nullptr);
  EXPECT_EQ(LindmoorPropEffects::Next({Ref<AudioClip>()}), nullptr);
}

TEST_F(PropEffectsTest, AHydrantSpraysAtItsPipeRisesFadesStopsAndGoesOnGameTime) {
  LindmoorPropEffects* effects = Prop("Hydrant", {3.0f, 0.0f, 4.0f}, 90.0f);
  effects->impactClips = Bank({Clip("Metal_1")});
  effects->waterLoops = Bank({Clip("Water_Loop", 2.0f)});
  effects->waterMaterial = Ref<platform::Material>(water_.get());
  // Given in the prop's own space. The yaw of 90 degrees turns the 0.2 m along z into 0.2 m along
  // x, so the pipe ends up at (3.2, 0.5, 4).
  effects->pipeLocalPosition = {0.0f, 0.5f, 0.2f};
  effects->PlayImpact(6.0f);
  LindmoorHydrantSpray* spray = effects->LastSpray();
  ASSERT_NE(spray, nullptr);
  const Ref<GameObject> object(&spray->gameObject());
  EXPECT_EQ(object->name(), "Hydrant water | Hydrant");
  EXPECT_EQ(object->transform().parent(), nullptr);
  const Vector3 pipe = object->transform().position();
  EXPECT_NEAR(pipe.x, 3.2f, 1e-5f);
  EXPECT_NEAR(pipe.y, 0.5f, 1e-5f);
  EXPECT_NEAR(pipe.z, 4.0f, 1e-5f);
  EXPECT_EQ(object->layer(), 9);
  EXPECT_FLOAT_EQ(spray->Duration(), 20.0f);
  // A second impact during the spray must not start another one on top.
  effects->PlayImpact(6.0f);
  EXPECT_EQ(effects->LastSpray(), spray) << "one spray per prop while it lives";

  // The expected look of the three systems, in the order of their index in the spray; `rates`
  // further down uses the same order.
  const struct {
    const char* name;
    float speedMin, speedMax, lifeMin, lifeMax, sizeMin, sizeMax, angle, radius, gravity, alpha;
    platform::ParticleSystemRenderMode mode;
  } looks[] = {
      {"Jet", 7, 11, 1.2f, 1.65f, 0.05f, 0.11f, 5, 0.07f, 1, 0.75f, platform::ParticleSystemRenderMode::Stretch},
      {"Mist", 2, 4, 1.2f, 2, 0.25f, 0.55f, 28, 0.07f, 0.1f, 0.16f, platform::ParticleSystemRenderMode::Billboard},
      {"Splash", 2, 4, 0.4f, 0.7f, 0.05f, 0.12f, 78, 0.2f, 1, 0.55f, platform::ParticleSystemRenderMode::Billboard},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(looks[i].name);
    platform::ParticleSystem* system = spray->System(i);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->gameObject().name(), looks[i].name);
    EXPECT_EQ(system->transform().parent(), &object->transform());
    // A system sprays along its forward axis, so that axis has to point up in world space,
    // whatever the prop's yaw.
    const Vector3 up = system->transform().TransformDirection(Vector3::forward());
    EXPECT_NEAR(up.y, 1.0f, 1e-5f) << "sprays straight up";
    EXPECT_EQ(system->main.maxParticles, 500);
    EXPECT_EQ(system->main.simulationSpace, platform::ParticleSystemSimulationSpace::World);
    EXPECT_TRUE(system->main.loop);
    // Not started by waking up but playing all the same, so the spray starts its systems itself.
    EXPECT_FALSE(system->main.playOnAwake);
    EXPECT_TRUE(system->isPlaying());
    EXPECT_FLOAT_EQ(system->main.startSpeed.constantMin, looks[i].speedMin);
    EXPECT_FLOAT_EQ(system->main.startSpeed.constantMax, looks[i].speedMax);
    EXPECT_FLOAT_EQ(system->main.startLifetime.constantMin, looks[i].lifeMin);
    EXPECT_FLOAT_EQ(system->main.startLifetime.constantMax, looks[i].lifeMax);
    EXPECT_FLOAT_EQ(system->main.startSize.constantMin, looks[i].sizeMin);
    EXPECT_FLOAT_EQ(system->main.startSize.constantMax, looks[i].sizeMax);
    EXPECT_FLOAT_EQ(system->shape.angle, looks[i].angle);
    EXPECT_FLOAT_EQ(system->shape.radius, looks[i].radius);
    EXPECT_FLOAT_EQ(system->main.gravityModifier.constantMax, looks[i].gravity);
    EXPECT_EQ(system->main.startColor.colorMax, platform::Color(0.78f, 0.9f, 1.0f, looks[i].alpha));
    EXPECT_TRUE(system->colorOverLifetime.enabled);
    EXPECT_FLOAT_EQ(system->colorOverLifetime.color.Evaluate(0.5f).a, 0.8f);
    EXPECT_FLOAT_EQ(system->colorOverLifetime.color.Evaluate(1.0f).a, 0.0f);
    auto* renderer = system->GetComponent<platform::ParticleSystemRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->renderMode, looks[i].mode);
    EXPECT_EQ(renderer->sharedMaterial(), water_.get());
    EXPECT_EQ(renderer->shadowCastingMode, platform::ShadowCastingMode::Off);
  }
  auto* jet = spray->System(0)->GetComponent<platform::ParticleSystemRenderer>();
  EXPECT_FLOAT_EQ(jet->velocityScale, 0.08f);
  EXPECT_FLOAT_EQ(jet->lengthScale, 3.0f);
  platform::AudioSource* waterSource = spray->WaterSource();
  ASSERT_NE(waterSource, nullptr);
  EXPECT_TRUE(waterSource->loop);
  EXPECT_TRUE(waterSource->isPlaying());
  // The loop begins at a random place in its 2 s clip, at most at 1.8 s; the 0.1 is slack for time
  // already played.
  EXPECT_LE(waterSource->time(), 1.8f + 0.1f) << "starts within the first 90 %";

  const float rates[3] = {160.0f, 35.0f, 65.0f};
  // One strength drives both the emission rates and the volume. At 0.4 the rates are 64, 14 and
  // 26, and the volume is 0.2.
  auto expectStrength = [&](float strength) {
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(spray->System(i)->emission.rateOverTime.constantMax, strength * rates[i], 1e-3f) << i;
    EXPECT_NEAR(waterSource->volume, 0.5f * strength, 1e-4f);
  };
  // 0.1 s is still within the rise; 0.2 s later, at an age of 0.3 s, the spray has its full
  // strength.
  Seconds(0.1f);
  EXPECT_NEAR(spray->Age(), 0.1f, 1e-4f);
  expectStrength(0.4f);
  Seconds(0.2f);
  expectStrength(1.0f);
  // With the time scale at 0 the frames go on but game time does not, so the age has to stay at
  // 0.3 s. That keeps the sums below simple: 0.3 + 18.2 = 18.5 s.
  platform::Time::SetTimeScale(0.0f);
  Seconds(3.0f);
  EXPECT_NEAR(spray->Age(), 0.3f, 1e-4f) << "a paused game holds the water";
  platform::Time::SetTimeScale(1.0f);
  Seconds(18.2f);  // 18.5 s
  // 1.5 s before the end of its 20 s the water is down to half.
  expectStrength(0.5f);
  Seconds(1.45f);  // 19.95 s
  EXPECT_TRUE(waterSource->isPlaying());
  // Past 20 s the sound and the emission stop, yet the object stays. Water already in the air
  // needs the time: a Mist particle lives up to 2 s, so the last ones may end just before 22 s.
  Seconds(0.1f);  // 20.05 s
  EXPECT_FALSE(waterSource->isPlaying());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(spray->System(i)->isEmitting()) << i;
  Seconds(2.0f);  // 22.05 s
  EXPECT_NE(object.get(), nullptr);
  Seconds(0.1f);  // 22.15 s
  EXPECT_EQ(object.get(), nullptr) << "gone 22.1 s after the impact";
}

TEST_F(PropEffectsTest, NoSprayWithoutAWaterMaterial) {
  LindmoorPropEffects* effects = Prop("Hydrant", {});
  // The loop clip is there, so the missing material is what prevents the spray.
  effects->waterLoops = Bank({Clip("Water_Loop", 2.0f)});
  effects->PlayImpact(6.0f);
  EXPECT_EQ(effects->LastSpray(), nullptr);
  EXPECT_EQ(effects->LastImpact(), nullptr) << "no impact clips, no impact sound";
}

}  // namespace
