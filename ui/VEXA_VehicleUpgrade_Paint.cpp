/*
 * Colours the vehicle's body by painting copies of the body material, leaving the shared material
 * unpainted. Each painter notes in Awake which renderer slots use its material, and UpdatePaint
 * gathers the copies from those slots and sets their colours. The manager passes one colour to its
 * painters and to the spoilers, takes it from the loadout in Initialize and writes it back in
 * CopyChoiceTo.
 */
#include "vexa/ui/VEXA_VehicleUpgrade_Paint.h"

#include <algorithm>

#include "vexa/core/vehicle/VEXA_CarController.h"
#include "vexa/platform/app/debug.h"
#include "vexa/platform/render/material.h"
#include "vexa/platform/render/renderer.h"
#include "vexa/platform/scene/game_object.h"
#include "vexa/ui/VEXA_Customizer.h"
#include "vexa/ui/VEXA_CustomizationLoadout.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Internal.h"
#include "vexa/ui/VEXA_VehicleUpgrade_Spoiler.h"

namespace QuorvaneGames {

namespace {

// The renderers below the vehicle root, inactive ones included.
std::vector<platform::Renderer*> PaintRenderersOf(VEXA_CarController& car) {
  std::vector<platform::Renderer*> renderers;
  car.gameObject().GetComponentsInChildren(renderers, true);
  return renderers;
}

// Several slots can yield the same material, so each copy is kept once and coloured once per
// update.
void AddPaintCopy(std::vector<platform::Material*>& copies, platform::Material* copy) {
  if (copy != nullptr && std::find(copies.begin(), copies.end(), copy) == copies.end()) copies.push_back(copy);
}

}  // namespace

void VEXA_VehicleUpgrade_Paint::Awake() {
  VEXA_Component::Awake();
  VEXA_CarController* car = CarController();
  if (car == nullptr || paintMaterial == nullptr) return;
  // Slots are noted as renderer and position, so UpdatePaint can find them again without comparing
  // the slot's material with paintMaterial.
  for (platform::Renderer* renderer : PaintRenderersOf(*car))
    for (std::size_t j = 0; j < renderer->sharedMaterials.size(); ++j)
      if (renderer->sharedMaterials[j] == paintMaterial) paintSlots_->emplace_back(renderer, static_cast<int>(j));
}

void VEXA_VehicleUpgrade_Paint::UpdatePaint(const platform::Color& color) {
  if (paintMaterial == nullptr) {
    platform::Debug::LogError("Body material is not selected for this painter, disabling this painter!", this);
    SetEnabled(false);
    return;
  }
  std::vector<platform::Material*>& copies = *instanceMaterials_;
  // The copies are gathered only while the list is empty; later calls recolour the same ones. If
  // nothing was found, the next call searches again.
  if (copies.empty()) {
    for (const auto& [rendererRef, slot] : *paintSlots_) {
      platform::Renderer* renderer = rendererRef.get();
      // The renderer may be gone or its material list shorter than in Awake, so both are checked
      // before the slot is used.
      if (renderer == nullptr || static_cast<std::size_t>(slot) >= renderer->sharedMaterials.size()) continue;
      AddPaintCopy(copies, renderer->materials()[static_cast<std::size_t>(slot)]);
    }
    // This second pass picks up slots that hold the shared material now but were not noted in
    // Awake, such as those of renderers added later.
    if (VEXA_CarController* car = CarController())
      for (platform::Renderer* renderer : PaintRenderersOf(*car))
        for (std::size_t j = 0; j < renderer->sharedMaterials.size(); ++j)
          if (renderer->sharedMaterials[j] == paintMaterial) AddPaintCopy(copies, renderer->materials()[j]);
  }
  // The rim is the paint lightened by 0.35 per channel, alpha included, with no clamping here:
  // (0.5, 0.2, 0, 1) becomes (0.85, 0.55, 0.35, 1.35).
  const platform::Color rim(color.r + 0.35f, color.g + 0.35f, color.b + 0.35f, color.a + 0.35f);
  for (platform::Material* copy : copies) {
    // Materials differ in the properties they have, so each one is tested before it is set.
    if (copy->HasProperty(id)) copy->SetColor(id, color);
    if (copy->HasProperty("_RimColor")) copy->SetColor("_RimColor", rim);
  }
}

void VEXA_VehicleUpgrade_PaintManager::GetAllPainters() {
  std::vector<VEXA_VehicleUpgrade_Paint*> found;
  GetComponentsInChildren(found, true);
  paints.assign(found.begin(), found.end());
}

void VEXA_VehicleUpgrade_PaintManager::Reset() {
  GetAllPainters();
  // A new painter is made only when the search finds none, so painters already in the hierarchy
  // are kept.
  if (!paints.empty()) return;
  paints.emplace_back(upgrade_detail::AddPartChild<VEXA_VehicleUpgrade_Paint>(transform(), "Paint_1"));
}

void VEXA_VehicleUpgrade_PaintManager::Initialize() {
  if (paints.empty()) return;
  VEXA_CustomizationLoadout* loadout = Loadout();
  if (loadout == nullptr) return;
  color = loadout->paint;
  // A loadout without paint goes to Restore, which paints only from colours already in
  // defaultColors; while that list is empty the materials stay as they are.
  if (VEXA_CustomizationLoadout::IsNoPaint(color))
    Restore();
  else
    PaintWithoutSave(color);
  // The shared body material is never painted, so it still holds the stock colour.
  defaultColors.clear();
  for (const auto& painter : paints)
    if (painter && painter->paintMaterial != nullptr)
      defaultColors.push_back(painter->paintMaterial->GetColor(painter->id));
}

void VEXA_VehicleUpgrade_PaintManager::PaintWithoutSave(const platform::Color& newColor) {
  if (paints.empty()) return;
  color = newColor;
  for (const auto& painter : paints)
    if (painter) painter->UpdatePaint(newColor);
  // Spoilers have their own manager, reached through the car's customizer; if any link is missing,
  // only the body is painted.
  VEXA_CarController* car = CarController();
  VEXA_Customizer* customizer = car != nullptr ? car->Customizer().get() : nullptr;
  if (customizer != nullptr)
    if (VEXA_VehicleUpgrade_SpoilerManager* spoilers = customizer->SpoilerManager()) spoilers->Paint(newColor);
}

void VEXA_VehicleUpgrade_PaintManager::Paint(const platform::Color& newColor) {
  // With no painters the call ends here, so nothing is refreshed or saved either.
  if (paints.empty()) return;
  PaintWithoutSave(newColor);
  RefreshAndSave();
}

void VEXA_VehicleUpgrade_PaintManager::Restore() {
  if (VEXA_CustomizationLoadout* loadout = Loadout()) color = loadout->paint;
  for (std::size_t i = 0; i < defaultColors.size() && i < paints.size(); ++i)
    if (paints[i]) paints[i]->UpdatePaint(defaultColors[i]);
}

void VEXA_VehicleUpgrade_PaintManager::CopyChoiceTo(VEXA_CustomizationLoadout& loadout) const {
  loadout.paint = color;
}

}  // namespace QuorvaneGames
