#include "apps/vexa-demo/hud_transitions.h"

#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "vexa/platform/app/debug.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/ui/VEXA_UI_ButtonTransition.h"

namespace demo_app {

namespace {

using QuorvaneGames::VEXA_UI_ButtonTransition;
using QuorvaneGames::VEXA_UI_ButtonTransitionHandler;

// Logs each handler of the canvas that settles at a scale other than the one
// it last settled at, once per settle. The list is gathered again when the
// owner's handler count changes; a handler already known keeps the scale it
// last settled at, so gathering again logs nothing new.
class HudTransitionLog : public platform::Behaviour {
  PLATFORM_TYPE(HudTransitionLog, platform::Behaviour, "Demo.HudTransitionLog", 100)

 public:
  HudTransitionLog() = default;
  HudTransitionLog(const HudTransitionLog&) = default;

  platform::Ref<VEXA_UI_ButtonTransition> owner;

 protected:
  void Start() override {
    Collect();
    platform::Debug::Log(fmt::format("HUD: button transitions on {} controls", handlers_.size()));
  }
  void LateUpdate() override {
    const VEXA_UI_ButtonTransition* o = owner.get();
    if (o == nullptr) return;
    if (o->handlerCount() != collectedCount_) Collect();
    for (std::size_t i = 0; i < handlers_.size(); ++i) {
      const VEXA_UI_ButtonTransitionHandler* h = handlers_[i].get();
      if (h == nullptr || h->currentMultiplier != h->targetMultiplier || h->currentMultiplier == settled_[i]) continue;
      settled_[i] = h->currentMultiplier;
      platform::Debug::Log(fmt::format("HUD transition: '{}' settled at scale {:.3f}", h->gameObject().name(),
                                       static_cast<double>(h->currentMultiplier)));
    }
  }

 private:
  void Collect() {
    const VEXA_UI_ButtonTransition* o = owner.get();
    collectedCount_ = o != nullptr ? o->handlerCount() : 0;
    std::vector<VEXA_UI_ButtonTransitionHandler*> found;
    GetComponentsInChildren(found, true);
    std::vector<float> settled(found.size(), 1.0f);
    for (std::size_t i = 0; i < found.size(); ++i)
      for (std::size_t k = 0; k < handlers_.size(); ++k)
        if (handlers_[k].get() == found[i]) settled[i] = settled_[k];
    handlers_.assign(found.begin(), found.end());
    settled_ = std::move(settled);
  }
  std::vector<platform::Ref<VEXA_UI_ButtonTransitionHandler>> handlers_;  // run-time: refilled when the canvas changes
  std::vector<float> settled_;  // the scale each handler last settled at
  std::size_t collectedCount_ = 0;  // the owner's handler count when the list was gathered
};

}  // namespace

void AddHudTransitions(platform::GameObject& hudCanvas) {
  auto* transitions = hudCanvas.AddComponent<VEXA_UI_ButtonTransition>();
  hudCanvas.AddComponent<HudTransitionLog>()->owner = transitions;
}

}  // namespace demo_app
