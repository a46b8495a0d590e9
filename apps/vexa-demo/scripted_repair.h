#pragma once
// --repair SECONDS: a runtime service that, once SECONDS of frame time have
// passed, asks for a repair of every vehicle in the scene (VEXA.Repair) and
// logs each request and, when it has ended, how it ended.

#include <vector>

#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/ref.h"

namespace QuorvaneGames {
class VEXA_CarController;
}

namespace demo_app {

// A finite time of at least 0 seconds.
bool ParseRepairSeconds(const char* text, double& seconds);

class ScriptedRepair : public platform::RuntimeService {
 public:
  explicit ScriptedRepair(double seconds) : seconds_(seconds) {}

  void BeginFrame() override;

 private:
  double seconds_;
  bool requested_ = false;
  std::vector<platform::Ref<QuorvaneGames::VEXA_CarController>> pending_;
};

}  // namespace demo_app
