#include "apps/vexa-demo/replay_log.h"

#include <cstdio>
#include <string>

#include "core/vehicle/VEXA_CarController.h"
#include "platform/app/debug.h"
#include "platform/scene/game_object.h"
#include "replay/VEXA_ReplayBuffer.h"
#include "replay/VEXA_ReplayCapture.h"
#include "replay/VEXA_ReplayDirector.h"

namespace demo_app {

class ReplayLog : public platform::Behaviour {
  PLATFORM_TYPE(ReplayLog, platform::Behaviour, "Demo.ReplayLog", 0)

 public:
  ReplayLog() = default;
  ReplayLog(const ReplayLog&) = default;
  platform::Ref<QuorvaneGames::VEXA_ReplayDirector> director;

 protected:
  void Update() override {
    QuorvaneGames::VEXA_ReplayDirector* d = director.get();
    if (d == nullptr || d->Buffer() == nullptr || d->Capture() == nullptr) return;
    QuorvaneGames::VEXA_ReplayBuffer& buffer = *d->Buffer();
    if (buffer.EventCount() > 0 && !impactLogged_) {
      impactLogged_ = true;
      const QuorvaneGames::VEXA_ReplayEvent& e = buffer.EventAt(buffer.EventCount() - 1);
      char line[160];
      std::snprintf(line, sizeof line, "Replay: impact recorded in frame %lld of slot %d, %s",
                    static_cast<long long>(e.frame), e.slot,
                    e.snapshotId >= 0 ? "with a damage snapshot" : "without a damage snapshot");
      platform::Debug::Log(line, this);
    }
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
  int logged_ = 0;
  bool impactLogged_ = false;  // the first impact is logged once
};

void AddReplayRecording() {
  platform::GameObject* g = platform::GameObject::Create("VEXA_ReplayDirector");
  auto* director = g->AddComponent<QuorvaneGames::VEXA_ReplayDirector>();
  g->AddComponent<ReplayLog>()->director = platform::Ref<QuorvaneGames::VEXA_ReplayDirector>(director);
}

}  // namespace demo_app
