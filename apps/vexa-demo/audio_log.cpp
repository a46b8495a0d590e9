/*
 * Counts the active player car's gear changes during a run and prints them beside its pooled
 * one-shot count. AddAudioLog has to run while the scene is built, since the counter sees just the
 * changes that happen after it exists. PrintVehicleAudio finds the counter by type at the end.
 */
#include "apps/vexa-demo/audio_log.h"

#include <cstdio>

#include "vexa/core/drivetrain/VEXA_Gearbox.h"
#include "vexa/core/scene/VEXA_SceneManager.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/effects/VEXA_Audio.h"
#include "vexa/platform/runtime/runtime.h"
#include "vexa/platform/scene/game_object.h"

namespace demo_app {

namespace {

// Compares settled gearbox states from one physics step to the next.
class GearChangeCounter : public platform::Behaviour {
  PLATFORM_TYPE(GearChangeCounter, platform::Behaviour, "Demo.GearChangeCounter", 100)

 public:
  GearChangeCounter() = default;
  GearChangeCounter(const GearChangeCounter&) = default;

  int changes = 0;

 protected:
  void FixedUpdate() override {
    const QuorvaneGames::VEXA_SceneManager* manager = QuorvaneGames::VEXA_SceneManager::Existing();
    QuorvaneGames::VEXA_CarController* car = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
    const QuorvaneGames::VEXA_Gearbox* gearbox = car != nullptr ? car->Gearbox().get() : nullptr;
    if (gearbox == nullptr) return;
    // Packs gear state and gear number into one value, so a change in either shows: state 1 with
    // gear 3 gives 103.
    const int state = static_cast<int>(gearbox->currentGearState.gearState) * 100 + gearbox->currentGear;
    // A change counts once the shift has finished. The first settled reading is the baseline and
    // is not counted.
    if (seen_ && state != last_ && !gearbox->shiftingNow) ++changes;
    // `last_` keeps the gear from before the shift while it runs, so going from 2 to 3 adds one,
    // however many steps it takes.
    if (!gearbox->shiftingNow) {
      last_ = state;
      seen_ = true;
    }
  }

 private:
  int last_ = 0;
  bool seen_ = false;
};

}  // namespace

void AddAudioLog() { platform::GameObject::Create("Demo Audio Log")->AddComponent<GearChangeCounter>(); }

void PrintVehicleAudio() {
  const QuorvaneGames::VEXA_SceneManager* manager = QuorvaneGames::VEXA_SceneManager::Existing();
  QuorvaneGames::VEXA_CarController* car = manager != nullptr ? manager->activePlayerVehicle.get() : nullptr;
  const QuorvaneGames::VEXA_Audio* audio = car != nullptr ? car->Audio().get() : nullptr;
  if (audio == nullptr) return;
  const GearChangeCounter* counter = platform::FindObjectOfType<GearChangeCounter>();
  std::printf("vexa-demo: vehicle audio of '%s': %d pooled one-shots, %d gear changes\n",
              car->gameObject().name().c_str(), audio->PooledOneShotCount(),
              counter != nullptr ? counter->changes : 0);
}

}  // namespace demo_app
