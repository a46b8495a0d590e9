/*
 * GetAllExhausts gathers the tips into a local list and then refills the stored one, so a repeated
 * call picks up new tips without duplicates.
 */
#include "vexa/effects/VEXA_Exhausts.h"

#include "vexa/effects/VEXA_Exhaust.h"
#include "vexa/platform/scene/game_object.h"

namespace QuorvaneGames {

void VEXA_Exhausts::Awake() {
  VEXA_Component::Awake();
  GetAllExhausts();
}

void VEXA_Exhausts::GetAllExhausts() {
  std::vector<VEXA_Exhaust*> found;
  gameObject().GetComponentsInChildren(found, true);
  _exhausts.clear();
  for (VEXA_Exhaust* tip : found) _exhausts.emplace_back(tip);
}

}  // namespace QuorvaneGames
