/*
 * Sets up replay recording for a scene and reports to the debug log what the replay director does.
 * A logger component polls the director each frame for recorded time and impacts, and listens to
 * the global replay events for the start and end of a replay. At the start it keeps the live pose
 * that the director's world state holds for the player's car, and at the end it measures how far
 * the car is from that pose. Scripted presses wait in a file-wide list, which the logger works
 * through by unscaled time.
 */
#include "apps/vexa-demo/replay_log.h"
#include "apps/vexa-demo/replay_shot_log.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/drivers/input/VEXA_InputManager.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/replay/VEXA_ReplayBuffer.h"
#include "vexa/replay/VEXA_ReplayCapture.h"
#include "vexa/replay/VEXA_ReplayDirector.h"
#include "vexa/replay/VEXA_ReplayWorldState.h"

namespace demo_app {

namespace {
// Consumed front to back through nextPress_, so the times should ascend: an entry waits until the
// ones before it have been raised.
std::vector<float> g_replayPresses;
}  // namespace

void SetScriptedReplayPresses(std::vector<float> seconds) { g_replayPresses = std::move(seconds); }

class ReplayLog : public platform::Behaviour {
  PLATFORM_TYPE(ReplayLog, platform::Behaviour, "Demo.ReplayLog", 0)

 public:
  ReplayLog() = default;
  ReplayLog(const ReplayLog&) = default;
  platform::Ref<QuorvaneGames::VEXA_ReplayDirector> director;

 protected:
  void OnEnable() override {
    QuorvaneGames::VEXA_Events::OnVEXAReplayStarted.Subscribe(this, &ReplayLog::ReplayStarted);
    QuorvaneGames::VEXA_Events::OnVEXAReplayEnded.Subscribe(this, &ReplayLog::ReplayEnded);
  }
  void OnDisable() override {
    QuorvaneGames::VEXA_Events::OnVEXAReplayStarted.Unsubscribe(this, &ReplayLog::ReplayStarted);
    QuorvaneGames::VEXA_Events::OnVEXAReplayEnded.Unsubscribe(this, &ReplayLog::ReplayEnded);
  }

  void Update() override {
    QuorvaneGames::VEXA_ReplayDirector* d = director.get();
    if (d == nullptr || d->Buffer() == nullptr || d->Capture() == nullptr) return;
    // At most one press is raised per frame, so two entries of 10 s fall on two successive frames.
    // Unscaled time keeps the schedule independent of slow motion and pauses.
    if (nextPress_ < g_replayPresses.size() && platform::Time::unscaledTime() >= g_replayPresses[nextPress_]) {
      ++nextPress_;
      QuorvaneGames::VEXA_InputManager::OnReplay.Invoke();
    }
    QuorvaneGames::VEXA_ReplayBuffer& buffer = *d->Buffer();
    // The newest event is the one reported. If several arrive before this check first sees them,
    // the earlier ones get no line of their own.
    if (buffer.EventCount() > 0 && !impactLogged_) {
      impactLogged_ = true;
      const QuorvaneGames::VEXA_ReplayEvent& e = buffer.EventAt(buffer.EventCount() - 1);
      char line[160];
      std::snprintf(line, sizeof line, "Replay: impact recorded in frame %lld of slot %d, %s",
                    static_cast<long long>(e.frame), e.slot,
                    e.snapshotId >= 0 ? "with a damage snapshot" : "without a damage snapshot");
      platform::Debug::Log(line, this);
    }
    // Counts completed 5 s spans: 12.4 s recorded gives 2, and a line is written only when that
    // count passes logged_. A jump from 4 s to 16 s therefore writes one line, not three.
    const int wholeSpans = static_cast<int>(d->RecordedSeconds() / 5.0f);
    if (wholeSpans <= logged_) return;
    logged_ = wholeSpans;
    int cars = 0, props = 0;
    for (const auto& slot : d->Capture()->Slots()) cars += slot.get() != nullptr ? 1 : 0;
    for (const auto& prop : d->Capture()->Props()) props += prop.get() != nullptr ? 1 : 0;
    char text[160];
    std::snprintf(text, sizeof text, "Replay: %.1f s recorded of %d car(s) and %d prop(s), %d impact(s) kept",
                  static_cast<double>(d->RecordedSeconds()), cars, props, d->Buffer()->EventCount());
    platform::Debug::Log(text, this);
  }

 private:
  static QuorvaneGames::VEXA_CarController* Player() {
    QuorvaneGames::VEXA_SceneManager* manager = QuorvaneGames::VEXA_SceneManager::Instance();
    return manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
  }

  // One line when a replay starts (how many cars it poses) and one when the
  // live world is back, each written at that moment: a replay started or
  // stopped before a frame's fixed steps (the replay key is read when the
  // input is sampled) would otherwise be measured after live steps moved the
  // car on.
  void ReplayStarted() {
    QuorvaneGames::VEXA_ReplayDirector* d = director.get();
    if (d == nullptr || d->Capture() == nullptr) return;
    QuorvaneGames::VEXA_CarController* player = Player();
    int posed = 0;
    for (const auto& slot : d->Capture()->Slots()) posed += slot.get() != nullptr ? 1 : 0;
    // The live pose the world state keeps for the player's car.
    hasLivePose_ = false;
    // The flag was cleared just above so that a pose kept from an earlier replay cannot be
    // measured against when this one has no record for the player's car.
    if (d->WorldState() != nullptr)
      for (const auto& record : d->WorldState()->Vehicles())
        if (player != nullptr && record.car.get() == player) {
          livePose_ = record.position;
          hasLivePose_ = true;
        }
    const float moved = hasLivePose_ && player != nullptr ? (player->transform().position() - livePose_).magnitude() : 0.0f;
    char text[200];
    std::snprintf(text, sizeof text,
                  "Replay: started, %.1f s to play, %d car(s) posed from the buffer, the player's car %.1f m from "
                  "its live pose",
                  static_cast<double>(d->TimelineLength()), posed, static_cast<double>(moved));
    platform::Debug::Log(text, this);
  }
  void ReplayEnded() {
    QuorvaneGames::VEXA_CarController* player = Player();
    // Without a kept pose or a player car the line shows -1.000 m, which cannot be mistaken for a
    // real distance.
    const float off = hasLivePose_ && player != nullptr ? (player->transform().position() - livePose_).magnitude() : -1.0f;
    char text[200];
    std::snprintf(text, sizeof text, "Replay: stopped, the live world is back, the player's car %.3f m from its live pose",
                  static_cast<double>(off));
    platform::Debug::Log(text, this);
  }

  platform::Vector3 livePose_;
  bool hasLivePose_ = false;
  std::size_t nextPress_ = 0;
  int logged_ = 0;
  bool impactLogged_ = false;  // the first impact is logged once
};

void AddReplayRecording() {
  platform::GameObject* g = platform::GameObject::Create("VEXA_ReplayDirector");
  // Kept inactive while the director is configured, so that it wakes with openAtCurrentMoment
  // already set. The logger can join afterwards, because it subscribes without using its director
  // reference and Update returns early while that is null.
  g->SetActive(false);
  auto* director = g->AddComponent<QuorvaneGames::VEXA_ReplayDirector>();
  director->openAtCurrentMoment = false;  // without the panel a replay plays from its start
  g->SetActive(true);
  g->AddComponent<ReplayLog>()->director = platform::Ref<QuorvaneGames::VEXA_ReplayDirector>(director);
  AddReplayShotLog(*director);
}

}  // namespace demo_app
