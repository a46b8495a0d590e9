#include "apps/vexa-demo/replay_shot_log.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/app/debug.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "replay/VEXA_ReplayCameraDirector.h"
#include "replay/VEXA_ReplayDirector.h"

namespace demo_app {

using QuorvaneGames::VEXA_ReplayCameraDirector;
using Shot = QuorvaneGames::VEXA_ReplayDirector::ReplayShot;

namespace {

std::vector<ScriptedShot> g_shots;

bool ShotByName(const std::string& name, Shot& shot) {
  for (int i = 0; i <= 8; ++i) {
    if (name == VEXA_ReplayCameraDirector::ShotName(static_cast<Shot>(i))) {
      shot = static_cast<Shot>(i);
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParseScriptedShot(const std::string& text, ScriptedShot& shot) {
  const std::size_t at = text.find('@');
  if (at == std::string::npos) return false;
  Shot unused{};
  shot.name = text.substr(0, at);
  if (!ShotByName(shot.name, unused)) return false;
  const std::string time = text.substr(at + 1);
  char* end = nullptr;
  shot.seconds = std::strtof(time.c_str(), &end);
  return !time.empty() && end != nullptr && *end == '\0' && std::isfinite(shot.seconds) && shot.seconds >= 0.0f;
}

void SetScriptedReplayShots(std::vector<ScriptedShot> shots) { g_shots = std::move(shots); }

class ReplayShotLog : public platform::Behaviour {
  PLATFORM_TYPE(ReplayShotLog, platform::Behaviour, "Demo.ReplayShotLog", 0)

 public:
  ReplayShotLog() = default;
  ReplayShotLog(const ReplayShotLog&) = default;
  platform::Ref<QuorvaneGames::VEXA_ReplayDirector> director;

 protected:
  // Late, so the line follows the camera director's tick of this frame.
  void LateUpdate() override {
    QuorvaneGames::VEXA_ReplayDirector* d = director.get();
    if (d == nullptr) return;
    const bool replaying = d->State() == QuorvaneGames::VEXA_ReplayDirector::ReplayState::Replaying;
    if (replaying && next_ < g_shots.size() && platform::Time::unscaledTime() >= g_shots[next_].seconds) {
      Shot shot{};
      if (ShotByName(g_shots[next_].name, shot)) d->SelectShot(shot);
      ++next_;
    }
    const VEXA_ReplayCameraDirector* camera = d->CameraDirector();
    const bool directed = replaying && camera != nullptr && camera->Running();
    if (!directed) {
      logged_ = false;
      return;
    }
    const Shot active = camera->ActiveShot();
    if (logged_ && active == last_) return;
    logged_ = true;
    last_ = active;
    platform::Debug::Log(std::string("Replay shot: ") + VEXA_ReplayCameraDirector::ShotName(active), this);
  }

 private:
  std::size_t next_ = 0;
  bool logged_ = false;
  Shot last_ = Shot::Chase;
};

void AddReplayShotLog(QuorvaneGames::VEXA_ReplayDirector& director) {
  director.gameObject().AddComponent<ReplayShotLog>()->director =
      platform::Ref<QuorvaneGames::VEXA_ReplayDirector>(&director);
}

}  // namespace demo_app
