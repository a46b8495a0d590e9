/*
 * Logs which shot the replay's camera director shows and plays back scripted shot choices and
 * seeks. The parsers turn command text into entries, the setters store them in file-wide lists,
 * and the logger component works through each list in order while a replay plays. After sending
 * what is due, it compares the camera director's state with what it last logged and writes a line
 * only on a change.
 */
#include "apps/vexa-demo/replay_shot_log.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/replay/VEXA_ReplayCameraDirector.h"
#include "vexa/replay/VEXA_ReplayDirector.h"

namespace demo_app {

using QuorvaneGames::VEXA_ReplayCameraDirector;
using Shot = QuorvaneGames::VEXA_ReplayDirector::ReplayShot;

namespace {

std::vector<ScriptedShot> g_shots;
std::vector<ScriptedSeek> g_seeks;

// A whole text that is a finite number >= 0.
bool ParseSeconds(const std::string& text, float& seconds) {
  char* end = nullptr;
  seconds = std::strtof(text.c_str(), &end);
  // The number must use up the whole text: "2.5" passes, "2.5s" stops early and fails. "inf",
  // "nan" and an overflowing "1e50" convert but fail the finite check.
  return !text.empty() && end != nullptr && *end == '\0' && std::isfinite(seconds) && seconds >= 0.0f;
}

bool ShotByName(const std::string& name, Shot& shot) {
  // The upper bound is tied to the shot enumeration: a shot with a value above 8 would not be
  // found by its name. The comparison is exact, including case.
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
  return ParseSeconds(text.substr(at + 1), shot.seconds);
}

void SetScriptedReplayShots(std::vector<ScriptedShot> shots) { g_shots = std::move(shots); }

// The first number is the place on the timeline and the second the moment to act: "3@20" jumps to
// 3 s into the replay at 20 s of unscaled time.
bool ParseScriptedSeek(const std::string& text, ScriptedSeek& seek) {
  const std::size_t at = text.find('@');
  return at != std::string::npos && ParseSeconds(text.substr(0, at), seek.timeline) &&
         ParseSeconds(text.substr(at + 1), seek.seconds);
}

void SetScriptedReplaySeeks(std::vector<ScriptedSeek> seeks) { g_seeks = std::move(seeks); }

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
    // Entries that fall due outside a replay are kept, not dropped. Once a replay plays they go
    // out one per frame, in list order.
    if (replaying && next_ < g_shots.size() && platform::Time::unscaledTime() >= g_shots[next_].seconds) {
      Shot shot{};
      if (ShotByName(g_shots[next_].name, shot)) d->SelectShot(shot);
      // Advances even when the name matches no shot, so that one bad entry cannot hold up the
      // rest.
      ++next_;
    }
    if (replaying && nextSeek_ < g_seeks.size() && platform::Time::unscaledTime() >= g_seeks[nextSeek_].seconds)
      d->Seek(g_seeks[nextSeek_++].timeline);
    const VEXA_ReplayCameraDirector* camera = d->CameraDirector();
    const bool directed = replaying && camera != nullptr && camera->Running();
    LogSlowMotion(directed && camera->IsCrashSlowMo());
    if (!directed) {
      // Forgets the last shot, so the next replay logs its first shot even if it is the same one.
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
  // One line whenever the crash slow motion inside the replay starts or ends.
  void LogSlowMotion(bool on) {
    if (on == slowMotion_) return;
    slowMotion_ = on;
    platform::Debug::Log(on ? "Replay crash slow motion on" : "Replay crash slow motion off", this);
  }

  bool slowMotion_ = false;
  std::size_t next_ = 0;
  std::size_t nextSeek_ = 0;
  bool logged_ = false;
  Shot last_ = Shot::Chase;
};

void AddReplayShotLog(QuorvaneGames::VEXA_ReplayDirector& director) {
  director.gameObject().AddComponent<ReplayShotLog>()->director =
      platform::Ref<QuorvaneGames::VEXA_ReplayDirector>(&director);
}

}  // namespace demo_app
