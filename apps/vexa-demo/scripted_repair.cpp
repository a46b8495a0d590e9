/*
 * Asks once for the repair of the cars that have a damage module, then checks those cars in every
 * frame until each has finished or is gone. Cars that appear after the request are not asked for.
 */
#include "apps/vexa-demo/scripted_repair.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "vexa/core/VEXA.h"
#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/damage/VEXA_Damage.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/runtime/time.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/platform/runtime/runtime.h"

namespace demo_app {

bool ParseRepairSeconds(const char* text, double& seconds) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // Refuses text that strtod read only in part or not at all ("3s" stops at the s), and also the
  // "inf" and "nan" that strtod accepts; seconds then keeps its old value.
  if (end == text || *end != '\0' || !std::isfinite(value) || value < 0.0) return false;
  seconds = value;
  return true;
}

void ScriptedRepair::BeginFrame() {
  using QuorvaneGames::VEXA_CarController;
  const double now = static_cast<double>(platform::Time::unscaledTime());
  if (!requested_ && now >= seconds_) {
    requested_ = true;
    for (VEXA_CarController* car : platform::FindObjectsOfType<VEXA_CarController>()) {
      if (car == nullptr || !car->Damage()) continue;
      QuorvaneGames::VEXA::Repair(car);
      pending_.emplace_back(car);
      platform::Debug::Log(fmt::format("Repair: requested for '{}' after {:.2f} s", car->gameObject().name(), now));
    }
  }
  for (auto it = pending_.begin(); it != pending_.end();) {
    VEXA_CarController* car = it->get();
    const QuorvaneGames::VEXA_Damage* damage = car != nullptr ? car->Damage().get() : nullptr;
    // A car that is gone, or has no damage module any more, leaves the list without a log line.
    // erase returns the next entry, so only a kept car steps the iterator.
    if (damage == nullptr) {
      it = pending_.erase(it);
      continue;
    }
    if (!damage->repaired || damage->RepairPending()) {
      ++it;
      continue;
    }
    platform::Debug::Log(fmt::format("Repair: '{}' repaired (route {}) after {:.2f} s", car->gameObject().name(),
                                     static_cast<int>(damage->LastRepairRoute()), now));
    it = pending_.erase(it);
  }
}

}  // namespace demo_app
