/*
 * Shows the chosen spoiler and colours spoilers with the body paint. Fit and Initialize both set
 * spoilerIndex, show that spoiler and then call Paint with the loadout's colour, which reaches the
 * material through each spoiler's UpdatePaint. The index must be set before painting, because
 * Paint does nothing while it is -1. Only Upgrade refreshes and saves.
 */
#include "vexa/ui/VEXA_VehicleUpgrade_Spoiler.h"

#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/ui/VEXA_CustomizationLoadout.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Internal.h"

namespace QuorvaneGames {

void VEXA_VehicleUpgrade_Spoiler::Reset() { bodyRenderer = GetComponentInChildren<platform::MeshRenderer>(true); }

void VEXA_VehicleUpgrade_Spoiler::UpdatePaint(const platform::Color& color) {
  // Checked before the renderer, so a spoiler that takes no paint logs no error for lacking one.
  if (index < 0) return;
  platform::MeshRenderer* renderer = bodyRenderer.get();
  if (renderer == nullptr) {
    platform::Debug::LogError("Body renderer of this spoiler is not selected!", this);
    return;
  }
  // The slot is checked against the shared list first, so the renderer's own copies are requested
  // only for a slot that exists.
  if (static_cast<std::size_t>(index) >= renderer->sharedMaterials.size()) return;
  platform::Material* copy = renderer->materials()[static_cast<std::size_t>(index)];
  if (copy == nullptr) return;
  // The configured property wins and "_Color" is the fallback; a material with neither keeps its
  // colour.
  if (copy->HasProperty(id))
    copy->SetColor(id, color);
  else if (copy->HasProperty("_Color"))
    copy->SetColor("_Color", color);
}

void VEXA_VehicleUpgrade_SpoilerManager::GetAllSpoilers() {
  std::vector<VEXA_VehicleUpgrade_Spoiler*> found;
  GetComponentsInChildren(found, true);
  spoilers.assign(found.begin(), found.end());
}

bool VEXA_VehicleUpgrade_SpoilerManager::IsValidSpoiler(int index) const {
  return upgrade_detail::IsValidPartIndex(spoilers, index);
}

void VEXA_VehicleUpgrade_SpoilerManager::ShowOnlySpoiler(int index) {
  DisableAll();
  if (IsValidSpoiler(index)) spoilers[static_cast<std::size_t>(index)]->gameObject().SetActive(true);
}

bool VEXA_VehicleUpgrade_SpoilerManager::Fit(int index) {
  if (index != -1 && !IsValidSpoiler(index)) {
    platform::Debug::LogError("VEXA: this vehicle has no spoiler " + std::to_string(index) + ".", this);
    return false;
  }
  spoilerIndex = index;
  ShowOnlySpoiler(spoilerIndex);
  if (spoilerIndex == -1) return true;
  // The saved paint is applied only when the loadout has one and the fitted spoiler has a body
  // renderer; otherwise the fit still succeeds.
  const VEXA_CustomizationLoadout* loadout = Loadout();
  if (loadout != nullptr && !VEXA_CustomizationLoadout::IsNoPaint(loadout->paint) &&
      spoilers[static_cast<std::size_t>(spoilerIndex)]->bodyRenderer)
    Paint(loadout->paint);
  return true;
}

void VEXA_VehicleUpgrade_SpoilerManager::Upgrade(int index) {
  // Without spoilers even -1 is dropped here, so nothing is logged or saved.
  if (spoilers.empty()) return;
  if (Fit(index)) RefreshAndSave();
}

void VEXA_VehicleUpgrade_SpoilerManager::UpgradeWithoutSave(int index) {
  if (spoilers.empty()) return;
  Fit(index);
}

void VEXA_VehicleUpgrade_SpoilerManager::Paint(const platform::Color& newColor) {
  if (spoilers.empty() || spoilerIndex == -1 || !paintSpoilers) return;
  // Hidden spoilers are painted too, not just the fitted one.
  for (const auto& spoiler : spoilers)
    if (spoiler) spoiler->UpdatePaint(newColor);
}

void VEXA_VehicleUpgrade_SpoilerManager::Initialize() {
  if (spoilers.empty()) return;
  // No spoiler has index -1, so this hides them all, also when there is no loadout to read.
  ShowOnlySpoiler(-1);
  const VEXA_CustomizationLoadout* loadout = Loadout();
  if (loadout == nullptr) return;
  spoilerIndex = loadout->spoiler;
  if (spoilerIndex == -1) return;
  if (!IsValidSpoiler(spoilerIndex)) {
    platform::Debug::LogWarning("VEXA: the saved spoiler " + std::to_string(spoilerIndex) +
                                    " no longer exists on this vehicle; no spoiler is fitted.",
                                this);
    // Cleared so that CopyChoiceTo reports no spoiler instead of the stale index.
    spoilerIndex = -1;
    return;
  }
  ShowOnlySpoiler(spoilerIndex);
  if (!VEXA_CustomizationLoadout::IsNoPaint(loadout->paint)) Paint(loadout->paint);
}

void VEXA_VehicleUpgrade_SpoilerManager::DisableAll() { upgrade_detail::ShowParts(spoilers, false); }

void VEXA_VehicleUpgrade_SpoilerManager::EnableAll() { upgrade_detail::ShowParts(spoilers, true); }

void VEXA_VehicleUpgrade_SpoilerManager::Restore() {
  spoilerIndex = -1;
  DisableAll();
}

void VEXA_VehicleUpgrade_SpoilerManager::CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const {
  loadout.spoiler = spoilerIndex;
}

}  // namespace QuorvaneGames
