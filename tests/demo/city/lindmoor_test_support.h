#pragma once
// Shared pieces of the city map suites: a still, floating demo car (the
// player when asked), a trailer hitched behind it, and a recorder of the
// message popup's texts.

#include <functional>
#include <string>
#include <vector>

#include "vexa/core/modules/VEXA_TrailerController.h"
#include "vexa/core/scene/VEXA_Events.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoTrailer.h"
#include "vexa/platform/physics/rigidbody.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace demo_test {

// The demo car without sound, lamps, tyres or customization, without gravity
// so it stays where it is put. Its body box is 1.8 × 0.7 × 4.2 m, its bottom
// 0.15 m above the root.
inline QuorvaneGames::VEXA_CarController* LindmoorTestCar(const std::string& name, platform::Vector3 at,
                                                         QuorvaneGames::VEXA_DemoCarOptions options = {},
                                                         std::function<void(platform::GameObject&)> extra = {},
                                                         bool player = false) {
  options.useGravity = false;
  options.audio = options.lamps = options.tires = options.customization = false;
  QuorvaneGames::VEXA_DemoCar::Register(name, options, std::move(extra));
  QuorvaneGames::VEXA_CarController* car = QuorvaneGames::VEXA_DemoCar::Spawn(name, at);
  if (player && car != nullptr) QuorvaneGames::VEXA_SceneManager::Instance()->RegisterPlayer(car);
  return car;
}

// Root to root, m along z: the car's hitch 0.05 m behind its 4.2 m box, the
// trailer's hitch ahead of its root.
inline float LindmoorTestHitchOffset() { return -(2.1f + 0.05f) - QuorvaneGames::VEXA_DemoTrailer::HitchReach; }

// The demo trailer hitched behind the car (standing at the car's height,
// facing +z), without gravity, once a physics step has seen the hitch.
inline QuorvaneGames::VEXA_TrailerController* LindmoorTestTrailer(
    QuorvaneGames::VEXA_CarController& car, const std::string& name,
    std::function<void(platform::GameObject&)> extra = {}) {
  QuorvaneGames::VEXA_DemoTrailer::Register(name, std::move(extra));
  const platform::Vector3 at = car.transform().position() + platform::Vector3(0.0f, 0.0f, LindmoorTestHitchOffset());
  QuorvaneGames::VEXA_TrailerController* trailer = QuorvaneGames::VEXA_DemoTrailer::Spawn(name, at);
  if (trailer == nullptr) return nullptr;
  platform::Runtime::Current().Frame();  // its start unhitches it from the authored (empty) hitch
  trailer->timer = 0.0f;
  trailer->AttachTrailer(&car);
  trailer->Rigid()->SetUseGravity(false);
  platform::Runtime::Current().RunFrames(3);
  return trailer;
}

// The texts the message popup was asked to show since Start.
class LindmoorTestMessages {
 public:
  LindmoorTestMessages() {
    Lines().clear();
    QuorvaneGames::VEXA_Events::OnVEXAUIInformer.Subscribe(&Record);
  }
  ~LindmoorTestMessages() { QuorvaneGames::VEXA_Events::OnVEXAUIInformer.Unsubscribe(&Record); }
  LindmoorTestMessages(const LindmoorTestMessages&) = delete;
  LindmoorTestMessages& operator=(const LindmoorTestMessages&) = delete;
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }

 private:
  static void Record(const std::string& text) { Lines().push_back(text); }
};

}  // namespace demo_test
