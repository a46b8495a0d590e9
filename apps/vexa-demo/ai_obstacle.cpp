/*
 * Sets up and watches one obstacle-avoidance situation for the AI car. SetUpAIAvoidance configures
 * the avoidance modules under a car template, and ParkAICrate later puts a crate into the scene
 * and attaches a logger to a spawned car. Both ask AIObstacleLayer for the layer, so the mask the
 * car searches and the layer the crate sits on agree. The logger reads the module's steer and
 * brake outputs in each physics step and changes nothing on the car.
 */
#include "apps/vexa-demo/ai_obstacle.h"

#include <cstdint>
#include <string>

#include "apps/vexa-demo/demo_content.h"
#include "vexa/core/assets/VEXA_Settings.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/demo/VEXA_DemoLayers.h"
#include "vexa/drivers/VEXA_AIDynamicObstacleAvoidance.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/app/text_format.h"
#include "vexa/platform/physics/primitive_colliders.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/scene/layers.h"

namespace demo_app {

namespace {

using platform::GameObject;
using platform::Vector3;

// With a 1.5 m cube this spans x from 60.05 to 61.55, so the left face stands 0.05 m right of the
// line x = 60 and the car must steer to pass. Half the height, 0.75 m, puts its underside at y =
// 0.
const Vector3 kCratePosition(60.8f, 0.75f, -10.0f);  // on the first leg, x = 60 from z = -50 to 50
const Vector3 kCrateSize(1.5f, 1.5f, 1.5f);
// The loop's straights are driven at up to 65 km/h: the car looks farther
// ahead than the default 10 m, so it has room to steer round the crate.
constexpr float kDetectionRadius = 30.0f;

// Logs the first step in which the car's avoidance steers, and the first in
// which it brakes.
class AIAvoidanceLog : public platform::Behaviour {
  PLATFORM_TYPE(AIAvoidanceLog, platform::Behaviour, "Demo.AIAvoidanceLog", 0)

 public:
  AIAvoidanceLog() = default;
  AIAvoidanceLog(const AIAvoidanceLog&) = default;

  platform::Ref<QuorvaneGames::VEXA_AIDynamicObstacleAvoidance> avoidance;
  std::string carName;

 protected:
  void FixedUpdate() override {
    const QuorvaneGames::VEXA_AIDynamicObstacleAvoidance* module = avoidance.get();
    // The two latches are independent, since a car may steer without braking; once both are set
    // the step ends here.
    if (module == nullptr || (steered_ && braked_)) return;
    const std::string car = "'" + carName + "'";
    if (!steered_ && module->steerInput != 0.0f) {
      steered_ = true;
      // The sign gives the side: a steerInput of -0.35 is logged as "steers left (-0.35)".
      platform::Debug::Log("AI avoidance: " + car + " steers " + (module->steerInput < 0.0f ? "left" : "right") +
                           " (" + platform::Format(module->steerInput, "F2") + ") for the crate");
    }
    if (!braked_ && module->brakeInput > 0.0f) {
      braked_ = true;
      platform::Debug::Log("AI avoidance: " + car + " brakes (" + platform::Format(module->brakeInput, "F2") +
                           ") for the crate");
    }
  }

 private:
  bool steered_ = false;
  bool braked_ = false;
};

}  // namespace

int AIObstacleLayer() {
  const QuorvaneGames::VEXA_Settings* settings = QuorvaneGames::VEXA_Settings::Instance();
  return QuorvaneGames::VEXA_DemoLayers::Layer(settings != nullptr ? settings->VEXAObstacleLayer : std::string());
}

void SetUpAIAvoidance(GameObject& root) {
  const int layer = AIObstacleLayer();
  if (layer < 0) return;  // the avoidance warns that it sees nothing
  for (auto* module : root.GetComponentsInChildren<QuorvaneGames::VEXA_AIDynamicObstacleAvoidance>(true)) {
    // The mask holds one bit per layer, so layer 3 becomes 8. The assignment replaces the module's
    // earlier mask, and the check above keeps a negative layer out of the shift.
    module->dynamicObstacleLayers = platform::LayerMask(std::int32_t{1} << layer);
    // At 65 km/h, about 18 m/s, 30 m gives roughly 1.7 s to react, where 10 m would give under 0.6
    // s.
    module->detectionRadius = kDetectionRadius;
  }
}

void ParkAICrate(DemoContent& content, QuorvaneGames::VEXA_CarController& car) {
  GameObject* crate = AddShape("AI Crate", content.box.get(), content.Paint({0.95f, 0.55f, 0.10f}), kCratePosition,
                               {}, kCrateSize);
  crate->AddComponent<platform::BoxCollider>();
  const int layer = AIObstacleLayer();
  // With no free layer the crate still stands there as a solid box on its default layer.
  if (layer >= 0) crate->SetLayer(layer);
  auto* log = GameObject::Create("AI Avoidance Log")->AddComponent<AIAvoidanceLog>();
  // The search includes inactive objects. If the car has no avoidance module the reference stays
  // empty and the logger does nothing.
  log->avoidance = platform::Ref<QuorvaneGames::VEXA_AIDynamicObstacleAvoidance>(
      car.GetComponentInChildren<QuorvaneGames::VEXA_AIDynamicObstacleAvoidance>(true));
  log->carName = car.gameObject().name();
}

}  // namespace demo_app
