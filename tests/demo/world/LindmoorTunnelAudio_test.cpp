// The tunnel ambience on a straight 100 m tunnel along +z: the presence at
// listener points, its fade on unscaled time, the layered volumes, the
// nearby fan, the entry echo and switching off.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/world/LindmoorTunnelAudio.h"
#include "vexa/platform/app/allocation.h"
#include "vexa/platform/audio/audio_clip.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/runtime_fixture.h"

namespace {

using namespace QuorvaneGames;
using platform::GameObject;
using platform::Vector3;

class TunnelAudioTest : public platform_test::RuntimeTest {
 protected:
  platform::AudioSource* Source(const char* name, float seconds, bool loop, float volume = 1.0f) {
    auto* source = GameObject::Create(name)->AddComponent<platform::AudioSource>();
    source->playOnAwake = false;
    source->Stop();
    auto clip = std::make_unique<platform::AudioClip>();
    clip->frequency = 22050;
    clip->samples.assign(static_cast<std::size_t>(22050 * seconds), 0.1f);
    source->clip = static_cast<platform::AudioClip*>(rt().OwnRunTimeObject(std::move(clip)));
    source->loop = loop;
    source->volume = volume;
    return source;
  }
  // A tunnel from z = 0 to z = 100 with a 5 m half-width, two fans and one
  // outdoor source authored at 0.8; the listener starts at `listenerAt`.
  LindmoorTunnelAudio* Tunnel(Vector3 listenerAt, std::vector<float> widths = {5.0f, 5.0f, 5.0f}) {
    ear = GameObject::Create("Listener");
    ear->transform().SetPosition(listenerAt);
    ear->AddComponent<platform::AudioListener>();
    GameObject* go = GameObject::Create("Tunnel");
    go->SetActive(false);
    auto* tunnel = go->AddComponent<LindmoorTunnelAudio>();
    tunnel->route = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 50.0f}, {0.0f, 0.0f, 100.0f}};
    tunnel->halfWidths = std::move(widths);
    for (float z : {20.0f, 80.0f}) {
      GameObject* fan = GameObject::Create("Jet fan");
      fan->transform().SetPosition({0.0f, 6.0f, z});
      tunnel->fans.emplace_back(&fan->transform());
    }
    tunnel->ventilation = platform::Ref<platform::AudioSource>(Source("Ventilation", 2.0f, true));
    tunnel->roomTone = platform::Ref<platform::AudioSource>(Source("Room tone", 2.0f, true));
    tunnel->nearbyFan = platform::Ref<platform::AudioSource>(Source("Nearby fan", 2.0f, true));
    tunnel->entryEcho = platform::Ref<platform::AudioSource>(Source("Entry echo", 1.0f, false));
    outdoor = Source("Outdoor", 2.0f, true, 0.8f);
    outdoor->Play();
    tunnel->outdoorAmbience.emplace_back(outdoor);
    go->SetActive(true);
    return tunnel;
  }
  // The player's vehicle as the scene manager names it, never woken.
  VEXA_CarController* Player(float kmh) {
    GameObject* go = GameObject::Create("Player");
    go->SetActive(false);
    auto* car = go->AddComponent<VEXA_CarController>();
    car->speed = kmh;
    VEXA_SceneManager::Instance()->activePlayerVehicle = platform::Ref<VEXA_CarController>(car);
    return car;
  }
  GameObject* ear = nullptr;
  platform::AudioSource* outdoor = nullptr;
};

TEST_F(TunnelAudioTest, ThePresenceAtListenerPointsFadesAtTheSidesBelowAboveAndBeyondTheMouths) {
  LindmoorTunnelAudio* tunnel = Tunnel({0.0f, 0.0f, -50.0f});
  struct Case {
    const char* name;
    Vector3 at;
    float presence;
  };
  const Case cases[] = {
      {"the road in the middle", {0.0f, 0.0f, 50.0f}, 1.0f},
      {"1 m beyond the half-width", {6.0f, 0.0f, 50.0f}, 1.0f / 3.0f},
      {"1.5 m beyond the half-width", {-6.5f, 0.0f, 30.0f}, 0.0f},
      {"0.75 m below the centreline", {0.0f, -0.75f, 50.0f}, 0.5f},
      {"7 m above", {0.0f, 7.0f, 50.0f}, 1.0f - 0.7f / 1.7f},
      {"8 m above", {0.0f, 8.0f, 50.0f}, 0.0f},
      {"2 m outside the first mouth", {0.0f, 0.0f, -2.0f}, 0.75f},
      {"4 m outside the last mouth", {0.0f, 0.0f, 104.0f}, 0.5f},
      {"at the mouth", {0.0f, 0.0f, 0.0f}, 1.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(tunnel->PresenceAt(c.at), c.presence, 1e-4f) << c.name;
  Vector3 closest;
  tunnel->PresenceAt({2.0f, 1.0f, 70.0f}, closest);
  EXPECT_EQ(closest, Vector3(0.0f, 0.0f, 70.0f));
}

TEST_F(TunnelAudioTest, HalfWidthsOfAnotherLengthThanTheRouteLeaveTheTunnelSilent) {
  LindmoorTunnelAudio* tunnel = Tunnel({0.0f, 0.0f, 50.0f}, {5.0f, 5.0f});
  rt().RunFor(1.0);
  EXPECT_EQ(tunnel->PresenceAt({0.0f, 0.0f, 50.0f}), 0.0f);
  EXPECT_EQ(tunnel->Presence(), 0.0f);
  EXPECT_EQ(outdoor->volume, 0.8f);
  EXPECT_EQ(tunnel->ventilation->volume, 0.0f);
}

// Presence follows the sampled target by at most 2 per second of unscaled
// time, also with the game clock stopped; each layer follows presence.
TEST_F(TunnelAudioTest, PresenceFadesOnUnscaledTimeAndTheLayersFollowIt) {
  platform::Time::SetTimeScale(0.0f);
  LindmoorTunnelAudio* tunnel = Tunnel({0.0f, 0.0f, 70.0f});
  EXPECT_TRUE(tunnel->ventilation->isPlaying());
  EXPECT_TRUE(tunnel->roomTone->isPlaying());
  EXPECT_TRUE(tunnel->nearbyFan->isPlaying());
  EXPECT_FALSE(tunnel->entryEcho->isPlaying());
  rt().Frame();
  EXPECT_EQ(tunnel->TargetPresence(), 1.0f);
  const float frame = platform::Time::unscaledDeltaTime();
  EXPECT_NEAR(tunnel->Presence(), 2.0f * frame, 1e-5f);
  rt().RunFor(0.25);
  const float p = tunnel->Presence();
  EXPECT_GT(p, 0.45f);
  EXPECT_LT(p, 0.6f);
  EXPECT_NEAR(tunnel->ventilation->volume, 0.32f * p, 1e-6f);
  EXPECT_NEAR(tunnel->roomTone->volume, 0.22f * p, 1e-6f);
  EXPECT_NEAR(tunnel->nearbyFan->volume, 0.45f * p, 1e-6f);
  EXPECT_NEAR(tunnel->entryEcho->volume, 0.25f * p, 1e-6f);
  EXPECT_NEAR(outdoor->volume, 0.8f * (1.0f - 0.9f * p), 1e-6f);
  rt().RunFor(0.5);
  EXPECT_EQ(tunnel->Presence(), 1.0f);
  // The nearby fan sound sits at the fan nearest the listener.
  EXPECT_EQ(tunnel->nearbyFan->transform().position(), Vector3(0.0f, 6.0f, 80.0f));
  // The target is sampled ten times a second: leaving shows within 0.1 s.
  ear->transform().SetPosition({0.0f, 0.0f, -50.0f});
  int frames = 0;
  while (tunnel->TargetPresence() > 0.0f && frames < 60) {
    rt().Frame();
    ++frames;
  }
  EXPECT_GE(frames, 1);
  EXPECT_LE(static_cast<float>(frames) * frame, 0.1f + 1e-4f);
  platform::Time::SetTimeScale(1.0f);
}

// Entering at speed plays the echo once at the centreline 1 m up; slowly or
// backwards nothing; never again before the clip's length + 2 s.
TEST_F(TunnelAudioTest, TheEntryEchoPlaysOnceForAFastForwardEntry) {
  struct Case {
    float kmh;
    int echoes;
  };
  for (const Case& c : {Case{20.0f, 1}, Case{10.0f, 0}, Case{-20.0f, 0}}) {
    LindmoorTunnelAudio* tunnel = Tunnel({3.0f, 0.0f, -30.0f});
    Player(c.kmh);
    rt().RunFor(0.2);
    ear->transform().SetPosition({3.0f, 0.0f, 40.0f});
    rt().RunFor(0.2);
    EXPECT_EQ(tunnel->EchoCount(), c.echoes) << c.kmh;
    EXPECT_EQ(tunnel->entryEcho->isPlaying(), c.echoes > 0) << c.kmh;
    if (c.echoes > 0) {
      EXPECT_EQ(tunnel->entryEcho->transform().position(), Vector3(0.0f, 1.0f, 40.0f));
    }
    platform::DestroyImmediate(&tunnel->gameObject());
    platform::DestroyImmediate(ear);
  }
  LindmoorTunnelAudio* tunnel = Tunnel({0.0f, 0.0f, 50.0f});
  Player(20.0f);
  rt().RunFor(0.2);
  ASSERT_EQ(tunnel->EchoCount(), 1);
  // Out and in again within the clip's 1 s + 2 s: no echo.
  for (int pass = 0; pass < 2; ++pass) {
    ear->transform().SetPosition({0.0f, 0.0f, -50.0f});
    rt().RunFor(0.5);
    ear->transform().SetPosition({0.0f, 0.0f, 50.0f});
    rt().RunFor(0.5);
  }
  EXPECT_EQ(tunnel->EchoCount(), 1);
  ear->transform().SetPosition({0.0f, 0.0f, -50.0f});
  rt().RunFor(1.5);
  ear->transform().SetPosition({0.0f, 0.0f, 50.0f});
  rt().RunFor(0.3);
  EXPECT_EQ(tunnel->EchoCount(), 2);
  // Disabling stops all four and gives the outdoor source its volume back.
  tunnel->SetEnabled(false);
  for (platform::AudioSource* s : {tunnel->ventilation.get(), tunnel->roomTone.get(), tunnel->nearbyFan.get(),
                                   tunnel->entryEcho.get()})
    EXPECT_FALSE(s->isPlaying()) << s->name();
  EXPECT_EQ(outdoor->volume, 0.8f);
  EXPECT_EQ(tunnel->Presence(), 0.0f);
}

TEST_F(TunnelAudioTest, TheTunnelAllocatesNothingPerFrame) {
  LindmoorTunnelAudio* tunnel = Tunnel({0.0f, 0.0f, -20.0f});
  rt().RunFrames(5);
  const std::uint64_t before = platform::AllocationCounter::ThreadCount();
  for (int i = 0; i < 60; ++i) {
    ear->transform().SetPosition({0.0f, 0.0f, -20.0f + 2.0f * static_cast<float>(i)});
    rt().Frame();
  }
  EXPECT_EQ(platform::AllocationCounter::ThreadCount() - before, 0u);
  EXPECT_GT(tunnel->Presence(), 0.9f);
}

}  // namespace
