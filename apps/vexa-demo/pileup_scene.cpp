/*
 * Builds the Drive scene, gives the car in it a soft body, and drops a stack of soft-bodied cars
 * ahead of it while a log reports the load on the shared deformation budget. The order matters:
 * the player's car is upgraded by a search over all cars in the scene, which has to run before the
 * stack is spawned. The stacked cars share one registered template, and the log object reads the
 * budget's static counters each frame but writes them out about once per second.
 */
#include "apps/vexa-demo/pileup_scene.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/vexa-demo/drive_scene.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/damage/VEXA_DeformationBudget.h"
#include "vexa/damage/VEXA_DeformationSolver.h"
#include "vexa/demo/VEXA_DemoCar.h"
#include "vexa/demo/VEXA_DemoCarBody.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/runtime/time.h"

namespace demo_app {

namespace {

using Budget = QuorvaneGames::VEXA_DeformationBudget;
using Tier = QuorvaneGames::VEXA_DeformationTier;

constexpr const char* kPileupTemplate = "VEXA_PileupCar";
constexpr int kPileupCars = 12;

// The switch has no default, so a compiler can warn when a tier is added without a name; the
// question mark covers values outside the enumeration.
const char* TierName(Tier tier) {
  switch (tier) {
    case Tier::Full: return "Full";
    case Tier::Softened: return "Softened";
    case Tier::Legacy: return "Legacy";
    case Tier::Dormant: return "Dormant";
  }
  return "?";
}

// Once per second of game time: the budget's registry, tiers, awake
// particles, last solve and island memory, and the player's car's tier.
class PileupLog : public platform::Behaviour {
  PLATFORM_TYPE(PileupLog, platform::Behaviour, "Demo.PileupLog", 100)

 public:
  PileupLog() = default;
  PileupLog(const PileupLog&) = default;

 protected:
  // Runs its checks each frame, so a brief loss of the Full tier or a short peak of awake
  // particles between two log lines is still caught.
  void Update() override {
    const Tier player = PlayerTier();
    // Warns once per scene: the flag is not cleared when the car returns to Full.
    if (player != Tier::Full && !warned_) {
      platform::Debug::LogWarning(std::string("Pileup: the player's car left Full for ") + TierName(player) + ".");
      warned_ = true;
    }
    peakAwake_ = std::max(peakAwake_, Budget::AwakeParticleCount());
    const float now = platform::Time::time();
    if (now < nextLog_) return;
    // Counted from this frame, not from the due time, so lines are at least a second apart: one
    // logged at 1.02 makes the next due at 2.02.
    nextLog_ = now + 1.0f;
    char line[384];
    // The size bound cuts a line that is too long and still ends it with a null.
    std::snprintf(line, sizeof line,
                  "Pileup: %d registered, tiers %d full / %d softened / %d legacy / %d dormant, %d awake particles, "
                  "%d at the peak of the last second, last solve %.3f ms, %" PRId64 " island bytes, the player's car %s.",
                  Budget::RegisteredCount(), Budget::TierCount(Tier::Full), Budget::TierCount(Tier::Softened),
                  Budget::TierCount(Tier::Legacy), Budget::TierCount(Tier::Dormant), Budget::AwakeParticleCount(),
                  peakAwake_, static_cast<double>(Budget::LastMeasuredSolveMs()), Budget::TotalIslandBytes(), TierName(player));
    platform::Debug::Log(line);
    // Each line's peak covers just the frames since the line before.
    peakAwake_ = 0;
  }

 private:
  // A missing manager, car or solver reads as Full, so the frames before the player's car is
  // registered raise no warning.
  static Tier PlayerTier() {
    auto* manager = platform::FindObjectOfType<QuorvaneGames::VEXA_SceneManager>();
    QuorvaneGames::VEXA_CarController* car = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
    QuorvaneGames::VEXA_DeformationSolver* solver = car != nullptr ? car->DeformationSolver().get() : nullptr;
    return solver != nullptr ? solver->CurrentTier() : Tier::Full;
  }

  float nextLog_ = 1.0f;
  int peakAwake_ = 0;
  bool warned_ = false;
};

}  // namespace

void BuildPileupScene(DemoContent& content) {
  // Has to come first, as the loop below looks for the car this call puts in the scene.
  BuildDriveScene(content, DriveStart::Road);
  // The player's car (the Drive scene's only vehicle so far) gets a soft body.
  for (QuorvaneGames::VEXA_CarController* car : platform::FindObjectsOfType<QuorvaneGames::VEXA_CarController>(true))
    if (auto* damage = car->gameObject().GetComponentInChildren<QuorvaneGames::VEXA_Damage>(true))
      QuorvaneGames::VEXA_DemoCarBody::AddDeformationSolver(*damage, false);

  // The same options go to Register and, by copy, into the callback, so the template and its body
  // agree on having no audio and no lamps.
  QuorvaneGames::VEXA_DemoCarOptions options;
  options.audio = false;
  options.lamps = false;
  platform::Material* paint = content.Paint({0.20f, 0.55f, 0.85f});
  // The steps build on each other: AddDamage follows the body, and the solver is added to the
  // damage component it returns.
  QuorvaneGames::VEXA_DemoCar::Register(kPileupTemplate, options, [options, paint](platform::GameObject& root) {
    QuorvaneGames::VEXA_DemoCarBody::AddBody(root, options, paint);
    QuorvaneGames::VEXA_Damage* damage = QuorvaneGames::VEXA_DemoCarBody::AddDamage(root);
    damage->spawnProtectionDuration = 0.2f;  // the first landings already dent
    QuorvaneGames::VEXA_DemoCarBody::AddDeformationSolver(*damage, false);
    // Never the player's: the Drive scene's car stays that.
    if (auto* car = root.GetComponent<QuorvaneGames::VEXA_CarController>()) car->neverAutoRegister = true;
  });
  // Three layers of four (two across the road, two deep), 13 to 18 m ahead
  // and 4 m apart in height, each layer turned against the one below.
  for (int i = 0; i < kPileupCars; ++i) {
    // Car 7 is in layer 1, slot 3: x 2.8, height 10, z 18, pitch 36, yaw 115 and roll 0. The roll
    // cycles through -60, 0 and 60 by threes while layers go by fours, so the cars above one
    // another in a slot roll differently.
    const int layer = i / 4, slot = i % 4;
    const platform::Vector3 position(slot % 2 == 0 ? -2.8f : 2.8f, 6.0f + 4.0f * static_cast<float>(layer),
                                     slot < 2 ? 13.0f : 18.0f);
    // Rolled and pitched, so that they land on their bodies, not their wheels.
    const platform::Quaternion heading =
        platform::Quaternion::Euler(12.0f * static_cast<float>(slot), 25.0f * static_cast<float>(layer) + 90.0f,
                                    60.0f * static_cast<float>(i % 3) - 60.0f);
    QuorvaneGames::VEXA_DemoCar::Spawn(kPileupTemplate, position, heading);
  }
  platform::GameObject::Create("PileupLog")->AddComponent<PileupLog>();
  platform::Debug::Log("Scene 'Pileup': the Drive scene with a dozen soft-body demo cars dropped on each other ahead of the player's car.");
}

}  // namespace demo_app
