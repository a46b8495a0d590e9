// A hundred of the Drive scene's dressed cars, twenty sound sources each,
// heard through the player camera: every enabled source has a voice, and
// within the mixer's voice limit the player's car is always heard (every
// source of it that plays above volume 0 is mixed), and so are the cars
// nearest the listener, though they were spawned last.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "apps/vexa-demo/demo_content.h"
#include "apps/vexa-demo/drive_scene.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/platform/audio/audio_engine.h"
#include "vexa/platform/audio/audio_source.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/transform.h"
#include "tests/support/runtime_fixture.h"

namespace apps_test {
namespace {

using platform::AudioSource;
using platform::GameObject;
using platform::Vector3;
using QuorvaneGames::VEXA_CarController;

constexpr int kSide = 10;        // cars along each side of the square
constexpr float kSpacing = 8.0f;  // m between neighbours

class DriveCarAudioTest : public platform_test::RuntimeTest {
 protected:
  DriveCarAudioTest() {
    platform::Time::SetFixedDeltaTime(0.02f);
    platform::Time::SetCaptureDeltaTime(0.02f);
    GameObject* ground = GameObject::Create("Ground");
    ground->transform().SetPosition({0.0f, -0.5f, 0.0f});
    ground->AddComponent<platform::BoxCollider>()->SetSize({400.0f, 1.0f, 400.0f});
    manager_ = GameObject::Create("VEXA_SceneManager")->AddComponent<QuorvaneGames::VEXA_SceneManager>();
    demo_app::RegisterDriveCar(content_);
    // The farthest from the player's place first, the player's car last: the
    // cars that matter most are the ones added once the most voices are taken.
    std::vector<Vector3> places;
    for (int i = 0; i < kSide * kSide; ++i)
      places.push_back({(static_cast<float>(i % kSide) - 5.0f) * kSpacing, 0.5f,
                        (static_cast<float>(i / kSide) - 5.0f) * kSpacing});
    std::sort(places.begin(), places.end(), [](Vector3 a, Vector3 b) { return a.sqrMagnitude() > b.sqrMagnitude(); });
    for (const Vector3& at : places) cars_.push_back(QuorvaneGames::VEXA_DemoCar::Spawn(
                                          QuorvaneGames::VEXA_DemoCar::TemplateName, at));
    player_ = cars_.back();
    manager_->RegisterPlayer(player_);
    demo_app::AddPlayerCamera();
  }

  // The car's sources that play and can be heard (a layer faded to 0 or an
  // idle effect loop plays at volume 0: it only keeps time).
  static std::vector<AudioSource*> Audible(VEXA_CarController& car) {
    std::vector<AudioSource*> sources;
    car.gameObject().GetComponentsInChildren(sources, false);
    std::erase_if(sources, [](const AudioSource* s) {
      return !s->enabled() || !s->isPlaying() || s->mute || !(s->volume > 0.0f);
    });
    return sources;
  }

  demo_app::DemoContent content_;
  QuorvaneGames::VEXA_SceneManager* manager_ = nullptr;
  std::vector<VEXA_CarController*> cars_;
  VEXA_CarController* player_ = nullptr;
};

TEST_F(DriveCarAudioTest, ThePlayersCarAndTheNearestCarsAreHeardAmongAHundred) {
  rt().RunFrames(10);  // the sources are made by the vehicles' frame passes
  std::vector<AudioSource*> enabled;
  rt().FindObjectsOfType(enabled, false);
  std::erase_if(enabled, [](const AudioSource* s) { return !s->enabled(); });
  EXPECT_GT(static_cast<int>(enabled.size()), platform::AudioEngine::kInitialSources);
  const platform::AudioListener* listener = platform::FindObjectOfType<platform::AudioListener>();
  ASSERT_NE(listener, nullptr);

  std::vector<AudioSource*> playing;
  for (AudioSource* s : enabled)
    if (s->isPlaying()) playing.push_back(s);
  std::vector<int> before;
  for (const AudioSource* s : playing) before.push_back(s->timeSamples());
  for (int frame = 0; frame < 10; ++frame) {
    SCOPED_TRACE(frame);
    rt().RunFrames(1);
    const std::vector<AudioSource*> own = Audible(*player_);
    EXPECT_FALSE(own.empty());
    for (const AudioSource* s : own) EXPECT_FALSE(s->isVirtual()) << "the player's " << s->gameObject().name();
    // The three other cars nearest the listener: each is heard.
    std::vector<VEXA_CarController*> others(cars_.begin(), cars_.end() - 1);
    const Vector3 ear = listener->transform().position();
    std::partial_sort(others.begin(), others.begin() + 3, others.end(),
                      [ear](const VEXA_CarController* a, const VEXA_CarController* b) {
                        return (a->transform().position() - ear).sqrMagnitude() <
                               (b->transform().position() - ear).sqrMagnitude();
                      });
    for (int k = 0; k < 3; ++k) {
      const std::vector<AudioSource*> sources = Audible(*others[static_cast<std::size_t>(k)]);
      EXPECT_TRUE(std::any_of(sources.begin(), sources.end(), [](const AudioSource* s) { return !s->isVirtual(); }))
          << "the car " << k + 1 << " nearest the listener";
    }
  }
  // Every source that played has a voice: its position went on, heard or not.
  int advanced = 0;
  for (std::size_t i = 0; i < playing.size(); ++i)
    if (!playing[i]->isPlaying() || playing[i]->timeSamples() != before[i]) ++advanced;
  EXPECT_EQ(advanced, static_cast<int>(playing.size()));
}

}  // namespace
}  // namespace apps_test
